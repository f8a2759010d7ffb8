#pragma once

#include <EGL/egl.h>

#include <memory>

namespace ember::host {

// An OpenGL ES 2 context without a window: EGL on Mesa's surfaceless platform, drawing into a pbuffer
// of the requested size with 8-bit red, green, blue and alpha, a 24-bit depth and an 8-bit stencil
// buffer. Tests, tools and benchmarks draw into it and read the pixels back.
class HeadlessGLContext {
public:
    // A context made current on the calling thread, sharing its objects with `share` when that is not
    // null, or null with a log line saying what is missing (no EGL platform, no matching
    // configuration, no ES 2 context, no usable GL).
    static std::unique_ptr<HeadlessGLContext> create(int width, int height,
                                                     const HeadlessGLContext* share = nullptr);
    // No headless context is current on the calling thread any more.
    static void clearCurrent();

    ~HeadlessGLContext();
    HeadlessGLContext(const HeadlessGLContext&) = delete;
    HeadlessGLContext& operator=(const HeadlessGLContext&) = delete;

    bool makeCurrent();

    int getWidth() const { return _width; }
    int getHeight() const { return _height; }
    EGLDisplay getDisplay() const { return _display; }

private:
    HeadlessGLContext() = default;
    bool init(int width, int height, const HeadlessGLContext* share);

    EGLDisplay _display = EGL_NO_DISPLAY;
    EGLSurface _surface = EGL_NO_SURFACE;
    EGLContext _context = EGL_NO_CONTEXT;
    int _width = 0;
    int _height = 0;
};

}  // namespace ember::host
