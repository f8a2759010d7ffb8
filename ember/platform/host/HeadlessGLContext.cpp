/*
 * Builds a surfaceless EGL context step by step and takes it apart again. create() runs init(),
 * which finds the display, chooses a configuration, makes the pbuffer and then the context, makes
 * it current and checks that GL answers. Each handle goes into its member as soon as it exists, so
 * when a step fails the destructor frees just what was made. The context is bound per thread: GL
 * calls act on whichever context the calling thread last made current.
 */
#include "ember/platform/host/HeadlessGLContext.h"

#include <EGL/eglext.h>
#include <GLES2/gl2.h>

#include <cstring>

#include "ember/platform/host/HostLog.h"

namespace ember::host {

namespace {

// Matches whole words of a space-separated list. A plain strstr would find "EGL_KHR_image" inside
// "EGL_KHR_image_base"; here the character after the match is "_", so the search goes on behind
// it.
bool hasExtension(const char* list, const char* name) {
    // EGL answers null instead of a list when it does not support client extensions.
    if (!list) return false;
    const size_t length = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += length) {
        // The test for the start of the list comes first, so p[-1] is not read in front of it.
        const bool startsWord = p == list || p[-1] == ' ';
        const bool endsWord = p[length] == '\0' || p[length] == ' ';
        if (startsWord && endsWord) return true;
    }
    return false;
}

EGLint configAttrib(EGLDisplay display, EGLConfig config, EGLint attribute) {
    // Stays 0 when the query fails, which can't equal the 8 bits init() looks for.
    EGLint value = 0;
    eglGetConfigAttrib(display, config, attribute, &value);
    return value;
}

}  // namespace

std::unique_ptr<HeadlessGLContext> HeadlessGLContext::create(int width, int height,
                                                             const HeadlessGLContext* share) {
    std::unique_ptr<HeadlessGLContext> context(new HeadlessGLContext());
    // A failed init() destroys the half-built object on return, and its destructor releases the
    // handles made so far.
    if (!context->init(width, height, share)) return nullptr;
    return context;
}

void HeadlessGLContext::clearCurrent() {
    // Works on whatever EGL context the thread has current, whether or not this class made it.
    // Without one EGL reports no display and nothing is left to unbind.
    EGLDisplay display = eglGetCurrentDisplay();
    if (display != EGL_NO_DISPLAY) eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

bool HeadlessGLContext::init(int width, int height, const HeadlessGLContext* share) {
    if (width <= 0 || height <= 0) {
        log("Headless GL: the surface size %d x %d is not positive", width, height);
        return false;
    }
    // Client extensions belong to EGL itself and are asked for without a display; the platform
    // must be known before a display of it can be requested.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!hasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
        log("Headless GL: EGL has no surfaceless platform (EGL_MESA_platform_surfaceless is missing)");
        return false;
    }
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        log("Headless GL: EGL offers no eglGetPlatformDisplayEXT");
        return false;
    }
    _display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (_display == EGL_NO_DISPLAY) {
        log("Headless GL: no surfaceless EGL display (error 0x%04X)", eglGetError());
        return false;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(_display, &major, &minor)) {
        log("Headless GL: eglInitialize failed (error 0x%04X)", eglGetError());
        // Marks the display as unusable, so that the destructor returns at once instead of making
        // calls on a display that was not initialised.
        _display = EGL_NO_DISPLAY;
        return false;
    }

    // Every size asked for explicitly: a 5-6-5 request would be answered with a 10-bit configuration.
    const EGLint configRequest[] = {EGL_SURFACE_TYPE,
                                    EGL_PBUFFER_BIT,
                                    EGL_RENDERABLE_TYPE,
                                    EGL_OPENGL_ES2_BIT,
                                    EGL_RED_SIZE,
                                    8,
                                    EGL_GREEN_SIZE,
                                    8,
                                    EGL_BLUE_SIZE,
                                    8,
                                    EGL_ALPHA_SIZE,
                                    8,
                                    EGL_DEPTH_SIZE,
                                    24,
                                    EGL_STENCIL_SIZE,
                                    8,
                                    EGL_NONE};
    EGLConfig configs[64];
    EGLint count = 0;
    // EGL reports success even when nothing matches, so the count needs its own test.
    if (!eglChooseConfig(_display, configRequest, configs, 64, &count) || count == 0) {
        log("Headless GL: no EGL configuration with RGBA 8888, depth 24 and stencil 8 for ES 2 pbuffers");
        return false;
    }
    // The chooser sorts deeper colour first; take the first exact 8-8-8-8.
    EGLConfig config = nullptr;
    // Requested sizes are minimums to EGL, so deeper channels match as well and each channel has
    // to be compared again. No later candidate is looked at once one fits.
    for (EGLint i = 0; i < count && !config; ++i) {
        if (configAttrib(_display, configs[i], EGL_RED_SIZE) == 8 &&
            configAttrib(_display, configs[i], EGL_GREEN_SIZE) == 8 &&
            configAttrib(_display, configs[i], EGL_BLUE_SIZE) == 8 &&
            configAttrib(_display, configs[i], EGL_ALPHA_SIZE) == 8)
            config = configs[i];
    }
    if (!config) {
        log("Headless GL: no EGL configuration with exactly 8 bits per colour channel");
        return false;
    }

    const EGLint surfaceRequest[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    _surface = eglCreatePbufferSurface(_display, config, surfaceRequest);
    if (_surface == EGL_NO_SURFACE) {
        log("Headless GL: no %d x %d pbuffer (error 0x%04X)", width, height, eglGetError());
        return false;
    }
    // eglCreateContext makes a context for the API bound on this thread, so OpenGL ES is bound
    // first in case other code chose desktop GL.
    if (!eglBindAPI(EGL_OPENGL_ES_API)) {
        log("Headless GL: EGL has no OpenGL ES API (error 0x%04X)", eglGetError());
        return false;
    }
    const EGLint contextRequest[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    // With a share context, textures, buffers and shaders are visible in both, and they outlive
    // whichever of the two is destroyed first.
    _context = eglCreateContext(_display, config, share ? share->_context : EGL_NO_CONTEXT, contextRequest);
    if (_context == EGL_NO_CONTEXT) {
        log("Headless GL: no OpenGL ES 2 context (error 0x%04X)", eglGetError());
        return false;
    }
    _width = width;
    _height = height;
    // glGetString and glViewport need a current context. It is left current, as create() promises.
    if (!makeCurrent()) return false;

    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // Compares the nine characters of the prefix only: "OpenGL ES 3.2" passes, since a driver may
    // answer a request for version 2 with a later compatible one.
    if (!version || std::strncmp(version, "OpenGL ES", 9) != 0) {
        log("Headless GL: the context reports no OpenGL ES version (%s)", version ? version : "none");
        return false;
    }
    glViewport(0, 0, width, height);
    return true;
}

// The pbuffer serves for both drawing and reading, so glReadPixels on the default framebuffer
// returns what was drawn there.
bool HeadlessGLContext::makeCurrent() {
    if (!eglMakeCurrent(_display, _surface, _surface, _context)) {
        log("Headless GL: eglMakeCurrent failed (error 0x%04X)", eglGetError());
        return false;
    }
    return true;
}

HeadlessGLContext::~HeadlessGLContext() {
    if (_display == EGL_NO_DISPLAY) return;
    // Another context that is current stays so.
    const bool current = _context != EGL_NO_CONTEXT && eglGetCurrentContext() == _context;
    // EGL puts off destroying a context that is still current, so it is unbound first. The same
    // flag guards eglReleaseThread below, which would otherwise detach another context from this
    // thread.
    if (current) eglMakeCurrent(_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (_context != EGL_NO_CONTEXT) eglDestroyContext(_display, _context);
    if (_surface != EGL_NO_SURFACE) eglDestroySurface(_display, _surface);
    // The display stays initialised for the life of the process: it is one per process anyway, and
    // terminating it unloads Mesa's driver while the driver still holds memory of its own.
    if (current) eglReleaseThread();
}

}  // namespace ember::host
