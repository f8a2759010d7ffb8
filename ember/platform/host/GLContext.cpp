/*
 * Wraps the native contexts of a display and records which one is current, moving that record
 * together with the display's own state. A render buffer gets its storage from a view's drawable,
 * is drawn into by the caller and is then handed to the display through a private frame buffer.
 * The record is a plain pointer without a lock, so all calls must come from one thread.
 */
#include "ember/platform/host/GLContext.h"

#include <GLES3/gl3.h>

#include <cmath>
#include <new>
#include <string>

#include "ember/platform/host/Display.h"
#include "ember/platform/host/HostLog.h"
#include "ember/platform/host/View.h"

namespace ember::host {

namespace {

// Does not own the context; the destructor clears it so that it never outlives what it points to.
GLContext* g_current = nullptr;

GLint integer(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

}  // namespace

std::unique_ptr<GLContext> GLContext::create(API api, GLContext* sharegroup, std::shared_ptr<Display> display) {
    // A share group brings its own display when none is named, so only a display passed explicitly
    // can fail the check below.
    if (!display) display = sharegroup ? sharegroup->_display : Display::main();
    if (sharegroup && sharegroup->_display != display) {
        log("GLContext::create: a share group of another display cannot be shared");
        return nullptr;
    }
    std::unique_ptr<GLContext> context(new (std::nothrow) GLContext());
    if (!context) return nullptr;
    context->_api = api;
    context->_display = std::move(display);
    context->_native = context->_display->createContext(sharegroup ? sharegroup->_native : nullptr);
    if (!context->_native) return nullptr;
    // The display made it current: so say all who ask.
    g_current = context.get();
    return context;
}

GLContext::~GLContext() {
    // Frame buffers are not shared between contexts, so this one can be deleted by name only while
    // its context is current. Otherwise it goes with the native context.
    if (g_current == this) {
        if (_presentFramebuffer) glDeleteFramebuffers(1, &_presentFramebuffer);
        _display->makeCurrent(nullptr);
        g_current = nullptr;
    }
    _display->destroyContext(_native);
}

bool GLContext::setCurrentContext(GLContext* context) {
    if (!context) {
        // Null carries no display, so the release goes through the display of the context that was
        // current.
        if (g_current) g_current->_display->makeCurrent(nullptr);
        g_current = nullptr;
        return true;
    }
    // The record changes only once the display has agreed; after a refusal the previous context
    // still counts as current.
    if (!context->_display->makeCurrent(context->_native)) return false;
    g_current = context;
    return true;
}

GLContext* GLContext::currentContext() {
    return g_current;
}

bool GLContext::renderbufferStorage(unsigned target, const View& drawable) {
    const int width = drawable.getDrawableWidth();
    const int height = drawable.getDrawableHeight();
    if (width <= 0 || height <= 0) return false;
    // Any format other than RGB565 gets eight bits per channel with alpha.
    const bool rgb565 = drawable.getDrawableColorFormat() == kColorFormatRGB565;
    glRenderbufferStorage(target, rgb565 ? GL_RGB565 : GL_RGBA8, width, height);
    return glGetError() == GL_NO_ERROR;
}

bool GLContext::presentRenderbuffer(unsigned target) {
    if (g_current != this) {
        log("GLContext::presentRenderbuffer: the context is not current");
        return false;
    }
    const GLint renderbuffer = integer(GL_RENDERBUFFER_BINDING);
    if (target != GL_RENDERBUFFER || renderbuffer == 0) return false;
    GLint width = 0, height = 0;
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &height);
    if (width <= 0 || height <= 0) return false;

    // Reading and drawing may use different frame buffers, and the bind to GL_FRAMEBUFFER below
    // replaces both, so each is saved and restored on its own.
    const GLint readFramebuffer = integer(GL_READ_FRAMEBUFFER_BINDING);
    const GLint drawFramebuffer = integer(GL_DRAW_FRAMEBUFFER_BINDING);
    // Made at the first present and reused, with the render buffer attached anew each time because
    // another may be bound by then.
    if (!_presentFramebuffer) glGenFramebuffers(1, &_presentFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, _presentFramebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                              static_cast<GLuint>(renderbuffer));
    const bool shown = _display->present(_presentFramebuffer, width, height);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFramebuffer));
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(renderbuffer));
    return shown;
}

}  // namespace ember::host
