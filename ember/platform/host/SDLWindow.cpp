/*
 * Keeps an SDL window with an OpenGL ES 2 context for a caller that owns it through a unique_ptr
 * and draws into it. create returns an object only after init has made both window and context, so
 * the other methods use _window without checking it. The caller polls events, receives the mouse
 * as touches through its callback, draws and swaps. The destructor is the single place where
 * window and context are freed, after a failed init too.
 */
#include "ember/platform/host/SDLWindow.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <new>

#include "ember/platform/host/HostLog.h"

namespace ember::host {

namespace {

// A variable set to an empty string counts as not set.
bool named(const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value;
}

// SDL's video and its GL library come up once and stay for the life of the process: letting them go
// with the last window terminates the EGL display, which unloads the GL driver while the driver
// still holds memory of its own.
bool startVideo() {
    // Runs once for the process; a failed start is remembered and not tried again.
    static const bool started = [] {
        // OpenGL ES through EGL, so that the engine's GLES entry points reach the window's context.
        SDL_SetHint(SDL_HINT_OPENGL_ES_DRIVER, "1");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            log("SDL view: no video (%s)", SDL_GetError());
            return false;
        }
        // This extra load keeps SDL's count of library users above zero after the last window has
        // gone.
        if (SDL_GL_LoadLibrary(nullptr) != 0) {
            log("SDL view: no GL library (%s)", SDL_GetError());
            // Gives back the video subsystem taken above, so a failed start holds nothing.
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            return false;
        }
        return true;
    }();
    return started;
}

}  // namespace

// Looks at the environment only and contacts no display, so create can still return null after
// this returned true.
bool isDisplayAvailable() {
    return named("DISPLAY") || named("WAYLAND_DISPLAY") || named("SDL_VIDEODRIVER");
}

std::unique_ptr<SDLWindow> SDLWindow::create(const std::string& name, int width, int height,
                                             const ContextBits& bits) {
    // The constructor is private, which std::make_unique could not reach. When init fails, the
    // unique_ptr deletes the half-made object and the destructor frees what it had got.
    std::unique_ptr<SDLWindow> window(new (std::nothrow) SDLWindow());
    if (!window || !window->init(name, width, height, bits)) return nullptr;
    return window;
}

bool SDLWindow::init(const std::string& name, int width, int height, const ContextBits& bits) {
    if (width <= 0 || height <= 0) {
        log("SDL view: the window size %d x %d is not positive", width, height);
        return false;
    }
    if (!startVideo()) return false;
    // These must come before SDL_CreateWindow, which picks the window's pixel format from them;
    // the context made afterwards takes its version and profile from them.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, bits.red);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, bits.green);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, bits.blue);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, bits.alpha);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, bits.depth);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, bits.stencil);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

    // The size is in window units. On a high DPI display the drawable can be larger, which is why
    // getDrawableSize exists apart from the size asked for here.
    _window = SDL_CreateWindow(name.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!_window) {
        log("SDL view: no window (%s)", SDL_GetError());
        return false;
    }
    _context = SDL_GL_CreateContext(_window);
    if (!_context) {
        log("SDL view: no OpenGL ES 2 context (%s)", SDL_GetError());
        // _window stays set here on purpose: create drops the object, and its destructor destroys
        // the window.
        return false;
    }
    // Must precede the swap interval, which applies to the current context.
    SDL_GL_MakeCurrent(_window, static_cast<SDL_GLContext>(_context));
    // The host loop paces the frames; the swap must not wait for the display as well.
    SDL_GL_SetSwapInterval(0);
    return true;
}

// Either pointer may be null after a failed init. The context is deleted first, while its window
// still exists.
SDLWindow::~SDLWindow() {
    if (_context) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(_context));
    if (_window) SDL_DestroyWindow(_window);
}

void SDLWindow::swapBuffers() {
    SDL_GL_SwapWindow(_window);
}

void SDLWindow::getDrawableSize(int* width, int* height) const {
    SDL_GL_GetDrawableSize(_window, width, height);
}

// Window units times drawable size over window size: y = 150 in a window 600 high with a drawable
// of 1200 gives 150 * 1200 / 600 = 300. The product is a float, so no fraction is cut off, and a
// zero window size passes the value through unscaled.
void SDLWindow::toPixels(int x, int y, float* px, float* py) const {
    int windowWidth = 1, windowHeight = 1, pixelWidth = 1, pixelHeight = 1;
    SDL_GetWindowSize(_window, &windowWidth, &windowHeight);
    SDL_GL_GetDrawableSize(_window, &pixelWidth, &pixelHeight);
    *px = windowWidth > 0 ? static_cast<float>(x) * pixelWidth / windowWidth : static_cast<float>(x);
    *py = windowHeight > 0 ? static_cast<float>(y) * pixelHeight / windowHeight : static_cast<float>(y);
}

// Empties the queue in one call and runs onTouch on the calling thread, in the order of the
// events. With an empty onTouch the queue is still drained and the state of the button and the
// close request still kept.
void SDLWindow::pollEvents(const TouchHandler& onTouch) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        float x = 0, y = 0;
        switch (event.type) {
            case SDL_QUIT:
                _shouldClose = true;
                break;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_CLOSE) _shouldClose = true;
                break;
            case SDL_MOUSEBUTTONDOWN:
                // Other buttons, and a second press during a touch, are ignored, so BEGAN is not
                // repeated before ENDED.
                if (event.button.button != SDL_BUTTON_LEFT || _mouseDown) break;
                _mouseDown = true;
                toPixels(event.button.x, event.button.y, &x, &y);
                if (onTouch) onTouch(TouchPhase::BEGAN, x, y);
                break;
            case SDL_MOUSEMOTION:
                // Without a held button there is no touch to move.
                if (!_mouseDown) break;
                toPixels(event.motion.x, event.motion.y, &x, &y);
                if (onTouch) onTouch(TouchPhase::MOVED, x, y);
                break;
            case SDL_MOUSEBUTTONUP:
                // Only a release that closes a begun touch is reported.
                if (event.button.button != SDL_BUTTON_LEFT || !_mouseDown) break;
                _mouseDown = false;
                toPixels(event.button.x, event.button.y, &x, &y);
                if (onTouch) onTouch(TouchPhase::ENDED, x, y);
                break;
            default:
                break;
        }
    }
}

}  // namespace ember::host
