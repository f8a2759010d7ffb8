#pragma once

#include <memory>
#include <string>

#include "ember/platform/ios/EMESRenderer.h"

namespace ember {

// The view's OpenGL ES 2 context with its frame buffers: the default frame buffer and its colour
// render buffer (whose storage is the view's drawable), an optional multisampled frame buffer with its
// own colour buffer that frames are drawn into and resolved from, and an optional depth buffer, also
// the stencil buffer when its format is the combined depth 24 / stencil 8. The engine takes the frame
// buffer bound when the view is attached as its default. Main thread, the context current.
class EMES2Renderer : public EMESRenderer {
public:
    // A context on the display (the main one when null) with its frame buffers, current; no storage
    // yet (the view's first layout resizes). Null, with a log line, when no context can be made current
    // or a frame buffer cannot be made.
    static std::unique_ptr<EMES2Renderer> create(unsigned depthFormat, unsigned pixelFormat,
                                                 host::GLContext* sharegroup, bool multiSampling,
                                                 unsigned numberOfSamples,
                                                 std::shared_ptr<host::Display> display = nullptr);

    // Deletes the buffers and the context (no longer current).
    ~EMES2Renderer() override;

    bool resizeFromLayer(const host::View& layer) override;
    Size backingSize() const override;
    // "<EMES2Renderer = 0x0000abcd | size = 640x1136>".
    std::string description() const override;
    host::GLContext* context() const override { return _context.get(); }
    unsigned colorRenderBuffer() const override { return _colorRenderbuffer; }
    unsigned defaultFrameBuffer() const override { return _defaultFramebuffer; }
    unsigned msaaFrameBuffer() const override { return _msaaFramebuffer; }
    unsigned msaaColorBuffer() const override { return _msaaColorbuffer; }
    unsigned depthBuffer() const { return _depthBuffer; }
    unsigned samplesToUse() const { return _samplesToUse; }
    bool isMultiSampling() const { return _multiSampling; }

private:
    EMES2Renderer() = default;
    bool init(unsigned depthFormat, unsigned pixelFormat, host::GLContext* sharegroup, bool multiSampling,
              unsigned numberOfSamples, std::shared_ptr<host::Display> display);
    bool resizeMultisampleBuffer();
    bool resizeDepthBuffer();

    int _backingWidth = 0;
    int _backingHeight = 0;
    unsigned _samplesToUse = 0;
    bool _multiSampling = false;
    unsigned _depthFormat = 0;
    unsigned _pixelFormat = 0;
    unsigned _defaultFramebuffer = 0;
    unsigned _colorRenderbuffer = 0;
    unsigned _depthBuffer = 0;
    unsigned _msaaFramebuffer = 0;
    unsigned _msaaColorbuffer = 0;
    std::unique_ptr<host::GLContext> _context;
};

}  // namespace ember
