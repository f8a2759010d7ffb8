#pragma once

#include <GLES2/gl2.h>

#include "ember/renderer/RenderTargetBase.h"

namespace ember::experimental {

// A colour target backed by an RGBA texture of 8 bits a channel, which can be sampled afterwards.
class RenderTarget : public RenderTargetBase {
public:
    // Autoreleased; null (logged) when the texture cannot be made.
    static RenderTarget* create(uint32_t width, uint32_t height);

    ~RenderTarget() override;

    // The GL texture name.
    GLuint getTextureName() const { return _texture; }

protected:
    RenderTarget(uint32_t width, uint32_t height) : RenderTargetBase(Type::Texture2D, width, height) {}
    bool init();

    GLuint _texture = 0;
};

}  // namespace ember::experimental
