#pragma once

#include <GLES2/gl2.h>

#include "ember/renderer/RenderTargetBase.h"

namespace ember::experimental {

// A depth and stencil target backed by one packed render buffer (24-bit depth, 8-bit stencil), or a
// 16-bit depth buffer without stencil where packed depth-stencil is not available.
class RenderTargetDepthStencil : public RenderTargetBase {
public:
    // Autoreleased; null (logged) when the buffer cannot be made.
    static RenderTargetDepthStencil* create(uint32_t width, uint32_t height);

    ~RenderTargetDepthStencil() override;

    GLuint getDepthStencilBuffer() const { return _depthStencilBuffer; }
    // Whether the buffer has a stencil part.
    bool hasStencil() const { return _hasStencil; }

protected:
    RenderTargetDepthStencil(uint32_t width, uint32_t height)
        : RenderTargetBase(Type::RenderBuffer, width, height) {}
    bool init();

    GLuint _depthStencilBuffer = 0;
    bool _hasStencil = false;
};

}  // namespace ember::experimental
