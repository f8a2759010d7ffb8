#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

#include "ember/core/Color.h"
#include "ember/core/Ref.h"

namespace ember {

class GLView;
class UnmaskedClear;

namespace experimental {

class RenderTargetBase;
class RenderTargetDepthStencil;

// A GL frame buffer object with its colour and depth-stencil targets. The default one wraps the
// frame buffer the platform bound for the screen. Every frame buffer is in a registry, so that the
// director can clear them all at the start of a frame.
class FrameBuffer : public Ref {
public:
    // The screen's frame buffer: made on the first call with a GL view from the frame buffer bound
    // at that moment, autoreleased; null without a view.
    static FrameBuffer* getDefault(GLView* view);
    // Binds the default frame buffer when there is one.
    static void bindDefault();
    // Clears every frame buffer of the registry, as clear does.
    static void clearAll();
    // The frame buffer bound last through this class; null when none was.
    static FrameBuffer* getBound();

    // A frame buffer of its own, of the given pixel size, autoreleased; fid orders cameras that draw
    // into it. Null (logged) when GL gives no frame buffer.
    static FrameBuffer* create(uint8_t fid, uint32_t width, uint32_t height);

    ~FrameBuffer() override;

    // Binds it, making the attachments first when they changed; gives the frame buffer's status.
    GLenum bind();
    // Clears colour, depth and stencil to the clear values, every pixel of them whatever write masks
    // and scissor test are set (which stay as they were), then binds the default frame buffer. The
    // screen's frame buffer tells the renderer of the environment the depth it cleared to.
    void clear();
    // Whether the depth still holds the clear value everywhere: true from clear until something is
    // drawn into the frame buffer.
    bool isDepthAtClearValue() const { return _depthAtClearValue; }
    void noteDepthWritten() { _depthAtClearValue = false; }

    // Retained; the attachments are made at the next bind.
    void attachRenderTarget(RenderTargetBase* renderTarget);
    void attachDepthStencilTarget(RenderTargetDepthStencil* depthStencilTarget);
    RenderTargetBase* getRenderTarget() const { return _rt; }
    RenderTargetDepthStencil* getDepthStencilTarget() const { return _rtDepthStencil; }

    void setClearColor(const Color4F& color) { _clearColor = color; }
    const Color4F& getClearColor() const { return _clearColor; }
    // Another clear depth than the one cleared to: the depth no longer holds the clear value.
    void setClearDepth(float depth) {
        if (depth != _clearDepth) _depthAtClearValue = false;
        _clearDepth = depth;
    }
    float getClearDepth() const { return _clearDepth; }
    void setClearStencil(int8_t stencil) { _clearStencil = stencil; }
    int8_t getClearStencil() const { return _clearStencil; }

    GLuint getFBO() const { return _fbo; }
    uint8_t getFID() const { return _fid; }
    uint32_t getWidth() const { return _width; }
    uint32_t getHeight() const { return _height; }
    bool isDefaultFBO() const { return _isDefault; }


protected:
    FrameBuffer();
    // clear, with the masks and the scissor test already opened.
    void clearUnmasked(const UnmaskedClear& unmasked);

    GLuint _fbo = 0;
    bool _fboBindingDirty = true;
    uint8_t _fid = 0;
    Color4F _clearColor = Color4F(0.0f, 0.0f, 0.0f, 1.0f);
    float _clearDepth = 1.0f;
    int8_t _clearStencil = 0;
    uint32_t _width = 0;
    uint32_t _height = 0;
    RenderTargetBase* _rt = nullptr;
    RenderTargetDepthStencil* _rtDepthStencil = nullptr;
    bool _isDefault = false;
    bool _depthAtClearValue = false;
};

}  // namespace experimental
}  // namespace ember
