/*
 * Creates an OpenGL ES 2 context with its frame buffers and keeps their storage in step with the
 * view they are shown in. Creation only makes and attaches names; storage is first allocated by
 * resizeFromLayer, which sizes the colour buffer from the view, reads the pixel size back and
 * gives it to the multisampled and depth buffers. The steps share the GL binding points: whichever
 * frame buffer one step leaves bound is the one the next attaches to or checks. A name of 0 means
 * the object was not made, which lets the destructor clean up after a creation that stopped
 * halfway.
 */
#include "ember/platform/ios/EMES2Renderer.h"

#include <GLES3/gl3.h>

#include <cstdint>
#include <cstdio>
#include <new>

#include "ember/core/Log.h"
#include "ember/platform/host/GLContext.h"
#include "ember/platform/host/View.h"

namespace ember {

namespace {

constexpr unsigned kDepth24Stencil8 = 0x88F0;

// Logs one pending error and clears it, since glGetError resets the flag it returns. It only
// reports: callers carry on, and their result does not depend on it.
void printGLError(const char* method, int line) {
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) log("OpenGL error 0x%04X in %s %d\n", error, method, line);
}

}  // namespace

std::unique_ptr<EMES2Renderer> EMES2Renderer::create(unsigned depthFormat, unsigned pixelFormat,
                                                     host::GLContext* sharegroup, bool multiSampling,
                                                     unsigned numberOfSamples,
                                                     std::shared_ptr<host::Display> display) {
    // The constructor is private, so std::make_unique cannot reach it. When init fails, the
    // pointer going out of scope runs the destructor, which deletes whatever names were already
    // made.
    std::unique_ptr<EMES2Renderer> renderer(new (std::nothrow) EMES2Renderer());
    if (!renderer ||
        !renderer->init(depthFormat, pixelFormat, sharegroup, multiSampling, numberOfSamples, std::move(display)))
        return nullptr;
    return renderer;
}

bool EMES2Renderer::init(unsigned depthFormat, unsigned pixelFormat, host::GLContext* sharegroup,
                         bool multiSampling, unsigned numberOfSamples, std::shared_ptr<host::Display> display) {
    // The context must be current before any gl call below, as each one acts on the current
    // context.
    _context = host::GLContext::create(host::GLContext::API::OPENGL_ES2, sharegroup, std::move(display));
    if (!_context || !host::GLContext::setCurrentContext(_context.get())) {
        log("EMES2Renderer: no OpenGL ES 2 context could be made current");
        return false;
    }
    _depthFormat = depthFormat;
    _pixelFormat = pixelFormat;
    _multiSampling = multiSampling;

    glGenFramebuffers(1, &_defaultFramebuffer);
    if (!_defaultFramebuffer) {
        log("Can't create default frame buffer");
        return false;
    }
    glGenRenderbuffers(1, &_colorRenderbuffer);
    if (!_colorRenderbuffer) {
        log("Can't create default render buffer");
        return false;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, _defaultFramebuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, _colorRenderbuffer);
    // The attachment is by name and made before the buffer has storage. Later resizes replace that
    // storage under the same name, so the colour buffer is never attached again.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _colorRenderbuffer);

    if (_multiSampling) {
        GLint maxSamples = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
        // The request is capped at what the context supports: with a maximum of 4, asking for 8
        // gives 4 and asking for 2 gives 2. A negative maximum counts as 0, which keeps the cast
        // to unsigned from turning it into a huge limit.
        _samplesToUse = maxSamples < 0 ? 0u
                        : static_cast<unsigned>(maxSamples) < numberOfSamples ? static_cast<unsigned>(maxSamples)
                                                                              : numberOfSamples;
        glGenFramebuffers(1, &_msaaFramebuffer);
        if (!_msaaFramebuffer) {
            log("Can't create default MSAA frame buffer");
            return false;
        }
        // Leaves the multisampled frame buffer bound on return, in place of the default one bound
        // above, so the bound frame buffer is the one frames are drawn into.
        glBindFramebuffer(GL_FRAMEBUFFER, _msaaFramebuffer);
    }
    printGLError("EMES2Renderer::init", __LINE__);
    return true;
}

// Restores the caller's context afterwards if it was a different one; if this context was current,
// or none was, none is current at the end. The context goes last because deleting the names needs
// it.
EMES2Renderer::~EMES2Renderer() {
    if (!_context) return;
    // The names are the context's: delete them with it current.
    host::GLContext* previous = host::GLContext::currentContext();
    host::GLContext::setCurrentContext(_context.get());
    if (_defaultFramebuffer) glDeleteFramebuffers(1, &_defaultFramebuffer);
    if (_msaaFramebuffer) glDeleteFramebuffers(1, &_msaaFramebuffer);
    if (_colorRenderbuffer) glDeleteRenderbuffers(1, &_colorRenderbuffer);
    if (_depthBuffer) glDeleteRenderbuffers(1, &_depthBuffer);
    if (_msaaColorbuffer) glDeleteRenderbuffers(1, &_msaaColorbuffer);
    _defaultFramebuffer = _msaaFramebuffer = _colorRenderbuffer = _depthBuffer = _msaaColorbuffer = 0;
    if (previous && previous != _context.get()) {
        host::GLContext::setCurrentContext(previous);
    } else {
        host::GLContext::setCurrentContext(nullptr);
    }
    _context.reset();
}

bool EMES2Renderer::resizeFromLayer(const host::View& layer) {
    // The depth buffer and the completeness check go with the frame buffer frames are drawn into.
    if (!_multiSampling) glBindFramebuffer(GL_FRAMEBUFFER, _defaultFramebuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, _colorRenderbuffer);
    // The colour buffer takes its size and format from the view, not from arguments here, so the
    // size has to be read back before the other buffers can be allocated to match.
    _context->renderbufferStorage(GL_RENDERBUFFER, layer);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &_backingWidth);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &_backingHeight);

    if (_multiSampling && !resizeMultisampleBuffer()) return false;
    printGLError("EMES2Renderer::resizeFromLayer", __LINE__);
    if (_depthFormat && !resizeDepthBuffer()) return false;
    printGLError("EMES2Renderer::resizeFromLayer", __LINE__);
    // Checks the frame buffer that frames are drawn into. With multisampling this is a second
    // check, which now covers the depth attachment too.
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

// Needs the backing size already read. The colour buffer is made anew on each resize, unlike the
// depth buffer, which keeps its name, and so it must be attached again each time. The multisampled
// frame buffer stays bound for resizeDepthBuffer.
bool EMES2Renderer::resizeMultisampleBuffer() {
    if (_msaaColorbuffer) {
        glDeleteRenderbuffers(1, &_msaaColorbuffer);
        // Zeroed at once so that no deleted name is left behind if making the new one fails.
        _msaaColorbuffer = 0;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, _msaaFramebuffer);
    glGenRenderbuffers(1, &_msaaColorbuffer);
    if (!_msaaColorbuffer) {
        log("Can't create MSAA color buffer");
        return false;
    }
    glBindRenderbuffer(GL_RENDERBUFFER, _msaaColorbuffer);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, static_cast<GLsizei>(_samplesToUse), _pixelFormat,
                                     _backingWidth, _backingHeight);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _msaaColorbuffer);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        log("EMES2Renderer::resizeFromLayer: the multisampled frame buffer is not complete");
        return false;
    }
    return true;
}

// Makes the buffer on first use; later calls only replace its storage, at the current backing
// size.
bool EMES2Renderer::resizeDepthBuffer() {
    if (!_depthBuffer) {
        glGenRenderbuffers(1, &_depthBuffer);
        if (!_depthBuffer) {
            log("Can't create depth buffer");
            return false;
        }
    }
    glBindRenderbuffer(GL_RENDERBUFFER, _depthBuffer);
    if (_multiSampling) {
        // The sample count must equal that of the multisampled colour buffer, or the frame buffer
        // would be incomplete.
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, static_cast<GLsizei>(_samplesToUse), _depthFormat,
                                         _backingWidth, _backingHeight);
    } else {
        glRenderbufferStorage(GL_RENDERBUFFER, _depthFormat, _backingWidth, _backingHeight);
    }
    // The depth buffer goes with the frame buffer bound: the multisampled one when there is one.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _depthBuffer);
    // A combined format holds both parts in one buffer, so the same name is attached a second time
    // as stencil. Other depth formats get no stencil attachment.
    if (_depthFormat == kDepth24Stencil8)
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, _depthBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, _colorRenderbuffer);
    return true;
}

// In pixels, as read back at the last resize; 0 by 0 before the first one.
Size EMES2Renderer::backingSize() const {
    return Size(static_cast<float>(_backingWidth), static_cast<float>(_backingHeight));
}

std::string EMES2Renderer::description() const {
    char text[96];
    // Only the low 32 bits of the address are printed, padded to at least eight digits:
    // 0x12345abcd shows as 0x2345abcd. The longest possible text, with two 11-character numbers,
    // fits well within the 96 bytes.
    std::snprintf(text, sizeof text, "<EMES2Renderer = 0x%08llx | size = %ix%i>",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(this)) & 0xFFFFFFFFull,
                  _backingWidth, _backingHeight);
    return text;
}

}  // namespace ember
