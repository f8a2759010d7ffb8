/*
 * Opens one SDL window with an OpenGL ES 2 context and passes the mouse to the engine as touches.
 * init goes from SDL's video to the GL attributes, the window, the context and last the frame
 * size, each step needing the ones before it. After that the caller's loop alternates pollEvents
 * and swapBuffers. A null _window means the view is closed, and both of those then do nothing.
 * _mouseDown carries the touch from one poll to the next, so that begin, move and end reach the
 * engine in order.
 */
#include "ember/platform/host/SDLGLView.h"

#include <SDL2/SDL.h>

#include <cstdint>
#include <new>

#include "ember/platform/host/HostLog.h"

namespace ember::host {

namespace {

// The mouse's one touch.
constexpr intptr_t kMouseTouchId = 1;

// SDL's video and its GL library come up once and stay for the life of the process: letting them go
// with the last window terminates the EGL display, which unloads the GL driver while the driver
// still holds memory of its own.
bool startVideo() {
    // The initializer runs on the first call only, and its result is kept: after a failure later
    // calls return false at once and do not try again.
    static const bool started = [] {
        // OpenGL ES through EGL, so that the engine's GLES entry points reach the window's context.
        SDL_SetHint(SDL_HINT_OPENGL_ES_DRIVER, "1");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            log("SDL view: no video (%s)", SDL_GetError());
            return false;
        }
        // Null picks SDL's default library. SDL counts these loads, and this one is never given
        // back, so the count stays above zero when a window is destroyed.
        if (SDL_GL_LoadLibrary(nullptr) != 0) {
            log("SDL view: no GL library (%s)", SDL_GetError());
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            return false;
        }
        return true;
    }();
    return started;
}

}  // namespace

// Construction and init are separate because init can fail. A failed view goes through release
// rather than delete, and a good one is autoreleased, so a caller that wants to keep it must hold
// a reference of its own.
SDLGLView* SDLGLView::create(const std::string& name, int width, int height) {
    auto* view = new (std::nothrow) SDLGLView();
    if (!view) return nullptr;
    if (!view->init(name, width, height)) {
        view->release();
        return nullptr;
    }
    view->autorelease();
    return view;
}

bool SDLGLView::init(const std::string& name, int width, int height) {
    if (width <= 0 || height <= 0) {
        log("SDL view: the window size %d x %d is not positive", width, height);
        return false;
    }
    if (!startVideo()) return false;
    const GLContextAttributes attributes = getGLContextAttributes();
    // SDL reads these attributes when it creates the window and the context, so they must all be
    // set before SDL_CreateWindow; setting them later would not change this window.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, attributes.redBits);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, attributes.greenBits);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, attributes.blueBits);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, attributes.alphaBits);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, attributes.depthBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, attributes.stencilBits);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

    // With high DPI allowed, width and height are window units, and the drawable behind them may
    // have more pixels.
    _window = SDL_CreateWindow(name.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!_window) {
        log("SDL view: no window (%s)", SDL_GetError());
        return false;
    }
    _context = SDL_GL_CreateContext(_window);
    if (!_context) {
        log("SDL view: no OpenGL ES 2 context (%s)", SDL_GetError());
        // Clears _window as well, so the destructor that follows from release finds nothing left
        // to destroy.
        destroyWindow();
        return false;
    }
    // The swap interval belongs to the current context, so the context has to be made current
    // first.
    SDL_GL_MakeCurrent(_window, static_cast<SDL_GLContext>(_context));
    // The host loop paces the frames; the swap must not wait for the display as well.
    SDL_GL_SetSwapInterval(0);

    int pixelWidth = width, pixelHeight = height;
    // The frame is sized in real pixels, the unit toPixels gives for touches: an 800 x 600 window
    // at scale 2 has a 1600 x 1200 frame.
    SDL_GL_GetDrawableSize(_window, &pixelWidth, &pixelHeight);
    setFrameSize(static_cast<float>(pixelWidth), static_cast<float>(pixelHeight));
    setViewName(name);
    return true;
}

SDLGLView::~SDLGLView() {
    destroyWindow();
}

// The context goes before the window it draws to. Both pointers are cleared, so end followed by
// the destructor destroys them once.
void SDLGLView::destroyWindow() {
    if (!_window) return;
    if (_context) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(_context));
    _context = nullptr;
    SDL_DestroyWindow(_window);
    _window = nullptr;
}

// The window is closed first because release may delete this object; no member may be touched
// after it.
void SDLGLView::end() {
    destroyWindow();
    release();
}

void SDLGLView::swapBuffers() {
    if (_window) SDL_GL_SwapWindow(_window);
}

// Scales by drawable size over window size: x = 100 in a window 800 wide with a drawable of 1600
// gives 100 * 1600 / 800 = 200. The cast to float comes first, so the division keeps fractions. A
// window size of zero leaves the coordinate unscaled.
void SDLGLView::toPixels(int x, int y, float* px, float* py) const {
    int windowWidth = 1, windowHeight = 1, pixelWidth = 1, pixelHeight = 1;
    SDL_GetWindowSize(_window, &windowWidth, &windowHeight);
    SDL_GL_GetDrawableSize(_window, &pixelWidth, &pixelHeight);
    *px = windowWidth > 0 ? static_cast<float>(x) * pixelWidth / windowWidth : static_cast<float>(x);
    *py = windowHeight > 0 ? static_cast<float>(y) * pixelHeight / windowHeight : static_cast<float>(y);
}

void SDLGLView::pollEvents() {
    if (!_window) return;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        intptr_t id = kMouseTouchId;
        float x = 0, y = 0;
        switch (event.type) {
            case SDL_QUIT:
                // Only noted here; the window stays open until end or the destructor runs.
                _shouldClose = true;
                break;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_CLOSE) _shouldClose = true;
                break;
            case SDL_MOUSEBUTTONDOWN:
                // A press while the touch is already down is dropped, so one touch never begins
                // twice.
                if (event.button.button != SDL_BUTTON_LEFT || _mouseDown) break;
                _mouseDown = true;
                toPixels(event.button.x, event.button.y, &x, &y);
                handleTouchesBegin(1, &id, &x, &y);
                break;
            case SDL_MOUSEMOTION:
                // Motion with no button held is hovering, which a touch screen does not have.
                if (!_mouseDown) break;
                toPixels(event.motion.x, event.motion.y, &x, &y);
                handleTouchesMove(1, &id, &x, &y);
                break;
            case SDL_MOUSEBUTTONUP:
                // A release whose press was not taken as a touch is dropped, so each end has its
                // begin.
                if (event.button.button != SDL_BUTTON_LEFT || !_mouseDown) break;
                _mouseDown = false;
                toPixels(event.button.x, event.button.y, &x, &y);
                handleTouchesEnd(1, &id, &x, &y);
                break;
            default:
                break;
        }
    }
}

}  // namespace ember::host
