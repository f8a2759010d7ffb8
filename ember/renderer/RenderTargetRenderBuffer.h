#pragma once

#include <GLES2/gl2.h>

#include "ember/renderer/RenderTargetBase.h"

namespace ember::experimental {

// A colour target backed by a render buffer (RGBA4444: the one four-channel colour format every
// ES 2 context has).
class RenderTargetRenderBuffer : public RenderTargetBase {
public:
    // Autoreleased; null (logged) when the buffer cannot be made.
    static RenderTargetRenderBuffer* create(uint32_t width, uint32_t height);

    ~RenderTargetRenderBuffer() override;

    GLuint getBuffer() const { return _colorBuffer; }

protected:
    RenderTargetRenderBuffer(uint32_t width, uint32_t height)
        : RenderTargetBase(Type::RenderBuffer, width, height) {}
    bool init();

    GLuint _colorBuffer = 0;
};

}  // namespace ember::experimental
