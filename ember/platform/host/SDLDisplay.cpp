/*
 * Shows frames in an SDL window and turns SDL's events into the display's own. create() checks the
 * size, starts video, opens the window and makes a first context that lives as long as the window.
 * Frames drawn elsewhere reach the screen through present(), which copies and swaps without
 * waiting. Pacing is separate: start() sets the first due time and waitForRefresh() sleeps until
 * the next. pollEvents() empties SDL's queue, and the state kept between calls lets it drop
 * unmatched mouse and restore events.
 */
#include "ember/platform/host/SDLDisplay.h"

#include <GLES3/gl3.h>
#include <SDL2/SDL.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <new>
#include <thread>

#include "ember/platform/host/HostLog.h"

namespace ember::host {

namespace {

// The mouse's one finger.
constexpr intptr_t kMouseTouchId = -1;

// A variable that is set but empty counts as not set.
bool named(const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value;
}

// Seconds on a clock that never goes backwards, so a change of the system time cannot upset the
// pacing. Only differences between two readings mean anything.
double steadyNow() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// SDL's video and its GL library come up once and stay for the life of the process: letting them go
// with the last window terminates the EGL display, which unloads the GL driver while the driver
// still holds memory of its own.
bool startVideo() {
    // The static keeps the first attempt's result, failure included: a later call returns it
    // without trying again.
    static const bool started = [] {
        // OpenGL ES through EGL, so that the engine's GLES entry points reach the window's context.
        SDL_SetHint(SDL_HINT_OPENGL_ES_DRIVER, "1");
        // A touch must not also arrive as the mouse, nor the mouse as a touch.
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            log("SDLDisplay: no video (%s)", SDL_GetError());
            return false;
        }
        // Loading the library here holds a reference beyond those of the windows, so destroying
        // the last window does not unload it.
        if (SDL_GL_LoadLibrary(nullptr) != 0) {
            log("SDLDisplay: no GL library (%s)", SDL_GetError());
            // Gives back the video start above, so that a failure leaves nothing held.
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            return false;
        }
        return true;
    }();
    return started;
}

}  // namespace

bool isDisplayAvailable() {
    return named("DISPLAY") || named("WAYLAND_DISPLAY") || named("SDL_VIDEODRIVER");
}

SDLDisplay::SDLDisplay(float width, float height, float scale) : Display(width, height, scale) {}

std::shared_ptr<SDLDisplay> SDLDisplay::create(const std::string& title, float width, float height,
                                               float scale) {
    // Written as a negated condition so that NaN, for which every comparison is false, is refused
    // too. The limit is in pixels: 8200 points at scale 2 make 16400 and are refused. Passing it
    // also means the sizes fit the int conversions in init().
    if (!(width >= 1 && height >= 1 && scale >= 1 && width * scale <= 16384 && height * scale <= 16384)) {
        log("SDLDisplay: a screen of %g x %g points at scale %g cannot be made", width, height, scale);
        return nullptr;
    }
    // std::make_shared cannot reach the private constructor, hence the plain new. If init() fails
    // halfway, the destructor releases what was made.
    std::shared_ptr<SDLDisplay> display(new (std::nothrow) SDLDisplay(width, height, scale));
    if (!display || !display->init(title)) return nullptr;
    return display;
}

bool SDLDisplay::init(const std::string& title) {
    if (!startVideo()) return false;
    // The conversion drops a fraction of a pixel: 320.5 points at scale 1.5 are 480.75 pixels and
    // give 480.
    const int pixelWidth = static_cast<int>(_width * _scale);
    const int pixelHeight = static_cast<int>(_height * _scale);
    _window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, pixelWidth,
                               pixelHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    if (!_window) {
        log("SDLDisplay: no window (%s)", SDL_GetError());
        return false;
    }
    _firstContext = createContext(nullptr);
    return _firstContext != nullptr;
}

// The context goes before the window it was made for. Both checks matter because init() may have
// stopped before making either. Text input is state of SDL as a whole, not of the window, so it is
// switched off here as well.
SDLDisplay::~SDLDisplay() {
    if (_firstContext) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(_firstContext));
    if (_window) SDL_DestroyWindow(_window);
    SDL_StopTextInput();
}

// Makes a context, leaves it current on the calling thread and returns it, or returns null on
// failure. With a share, the share context becomes current first, and stays so if the creation
// fails.
void* SDLDisplay::createContext(void* share) {
    // ES 3 for the blit that presents and for multisampled storage; the engine itself speaks ES 2.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    // The window's own buffer only receives the finished colour image from present(), so it asks
    // for no alpha, depth or stencil.
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // SDL takes the context to share with from whichever is current, not from an argument, which
    // is why the next line switches to it. The attribute persists between calls, so it is also set
    // back to 0 for an unshared context.
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, share ? 1 : 0);
    if (share) SDL_GL_MakeCurrent(_window, static_cast<SDL_GLContext>(share));
    SDL_GLContext context = SDL_GL_CreateContext(_window);
    if (!context) {
        log("SDLDisplay: no OpenGL ES 3 context (%s)", SDL_GetError());
        return nullptr;
    }
    SDL_GL_MakeCurrent(_window, context);
    // The application paces the refreshes; the swap must not wait for the display as well.
    SDL_GL_SetSwapInterval(0);
    return context;
}

void SDLDisplay::destroyContext(void* context) {
    if (!context) return;
    if (context == _firstContext) return;  // the window's own, kept until the window goes
    // A current context is released first, so that the thread is not left with a deleted one.
    if (SDL_GL_GetCurrentContext() == context) SDL_GL_MakeCurrent(_window, nullptr);
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context));
}

// A null context leaves the calling thread with none current.
bool SDLDisplay::makeCurrent(void* context) {
    if (SDL_GL_MakeCurrent(_window, static_cast<SDL_GLContext>(context)) != 0) {
        log("SDLDisplay: the context cannot be made current (%s)", SDL_GetError());
        return false;
    }
    return true;
}

void SDLDisplay::getDrawableSize(int* width, int* height) const {
    SDL_GL_GetDrawableSize(_window, width, height);
}

// Copies the colour of framebuffer, a name in the current context, to the window and swaps. Both
// frame buffer bindings are 0 afterwards, so the caller must bind its own again before drawing.
bool SDLDisplay::present(unsigned framebuffer, int width, int height) {
    int windowWidth = 0, windowHeight = 0;
    getDrawableSize(&windowWidth, &windowHeight);
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    // The scissor box would clip the blit as it does drawing. The test is switched on again below
    // if it was on.
    if (scissor) glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Pixel for pixel, the frame's top row at the window's top.
    glBlitFramebuffer(0, 0, width, height, 0, windowHeight - height, width, windowHeight, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // Comes before the swap, while the back buffer still holds the frame; its contents are
    // undefined afterwards.
    presented(windowWidth, windowHeight);
    if (scissor) glEnable(GL_SCISSOR_TEST);
    SDL_GL_SwapWindow(_window);
    return glGetError() == GL_NO_ERROR;
}

void SDLDisplay::start() {
    // The first refresh is due at once, so the first wait does not sleep.
    _nextRefreshTime = steadyNow();
}

void SDLDisplay::waitForRefresh() {
    // Real refreshes keep their own pace; a late one is not made up for.
    const double now = steadyNow();
    if (_nextRefreshTime > now)
        std::this_thread::sleep_for(std::chrono::duration<double>(_nextRefreshTime - now));
    // The due time advances from itself, so oversleeping does not add up. The lower bound limits
    // the catching up: with an interval of 0.02, a refresh due at 1.00 but reached at 1.50 moves
    // the due time to 1.48, not 1.02, and at most about one refresh follows without a wait.
    _nextRefreshTime = std::fmax(_nextRefreshTime + kRefreshInterval, steadyNow() - kRefreshInterval);
}

// Goes from window units to pixels, then to points. In a window 1000 units and 1500 pixels wide at
// scale 3, x = 200 is pixel 300 and point 100. A window of zero size skips the first step, which
// would divide by zero.
void SDLDisplay::toPoints(float x, float y, float* px, float* py) const {
    int windowWidth = 1, windowHeight = 1, pixelWidth = 1, pixelHeight = 1;
    SDL_GetWindowSize(_window, &windowWidth, &windowHeight);
    SDL_GL_GetDrawableSize(_window, &pixelWidth, &pixelHeight);
    *px = (windowWidth > 0 ? x * pixelWidth / windowWidth : x) / _scale;
    *py = (windowHeight > 0 ? y * pixelHeight / windowHeight : y) / _scale;
}

// raw must point to an SDL_Event of type SDL_WINDOWEVENT, as only its window member is read.
// Window events without a counterpart here append nothing.
void SDLDisplay::pollWindowEvent(const void* raw, std::vector<DisplayEvent>* events) {
    const SDL_WindowEvent& window = static_cast<const SDL_Event*>(raw)->window;
    DisplayEvent event;
    switch (window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            event.kind = DisplayEvent::Kind::QUIT;
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            event.kind = DisplayEvent::Kind::RESIGN_ACTIVE;
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            event.kind = DisplayEvent::Kind::BECOME_ACTIVE;
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            _minimised = true;
            event.kind = DisplayEvent::Kind::ENTER_BACKGROUND;
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
            // SDL also reports these when a window first appears or leaves the maximised state.
            // Only the first one after a minimise counts as a return to the foreground.
            if (!_minimised) return;
            _minimised = false;
            event.kind = DisplayEvent::Kind::ENTER_FOREGROUND;
            break;
        default:
            return;
    }
    events->push_back(event);
}

void SDLDisplay::pollEvents(std::vector<DisplayEvent>* events) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        DisplayEvent event;
        switch (e.type) {
            case SDL_QUIT:
                event.kind = DisplayEvent::Kind::QUIT;
                events->push_back(event);
                break;
            case SDL_WINDOWEVENT:
                pollWindowEvent(&e, events);
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
                // A press while already down, or a release without a press, is dropped, so the
                // mouse's touches alternate between down and up.
                if ((e.type == SDL_MOUSEBUTTONDOWN) == _mouseDown) break;
                _mouseDown = e.type == SDL_MOUSEBUTTONDOWN;
                event.kind = _mouseDown ? DisplayEvent::Kind::TOUCH_DOWN : DisplayEvent::Kind::TOUCH_UP;
                event.touchId = kMouseTouchId;
                toPoints(static_cast<float>(e.button.x), static_cast<float>(e.button.y), &event.x, &event.y);
                events->push_back(event);
                break;
            case SDL_MOUSEMOTION:
                // Movement with the button up is no touch, since a finger that is not on the
                // screen has no position.
                if (e.motion.which == SDL_TOUCH_MOUSEID || !_mouseDown) break;
                event.kind = DisplayEvent::Kind::TOUCH_MOVE;
                event.touchId = kMouseTouchId;
                toPoints(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y), &event.x, &event.y);
                events->push_back(event);
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP:
                if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
                event.kind = e.type == SDL_FINGERDOWN   ? DisplayEvent::Kind::TOUCH_DOWN
                             : e.type == SDL_FINGERUP ? DisplayEvent::Kind::TOUCH_UP
                                                      : DisplayEvent::Kind::TOUCH_MOVE;
                // Finger ids count from 0; the mouse keeps -1.
                event.touchId = static_cast<intptr_t>(e.tfinger.fingerId) + 1;
                // SDL gives finger positions as fractions of the window, so they scale straight to
                // points without toPoints(): 0.5 on a display 400 points wide is 200.
                event.x = e.tfinger.x * _width;
                event.y = e.tfinger.y * _height;
                events->push_back(event);
                break;
            case SDL_TEXTINPUT:
                event.kind = DisplayEvent::Kind::TEXT;
                event.text = e.text.text;
                events->push_back(event);
                break;
            case SDL_TEXTEDITING:
                // Text an input method is still composing, which later events may replace;
                // SDL_TEXTINPUT brings the committed text.
                event.kind = DisplayEvent::Kind::MARKED_TEXT;
                event.text = e.edit.text;
                events->push_back(event);
                break;
            case SDL_KEYDOWN:
                // Other keys are ignored because typed characters arrive as SDL_TEXTINPUT. A held
                // backspace repeats its key-down, and each repeat is passed on.
                if (e.key.keysym.sym != SDLK_BACKSPACE || !SDL_IsTextInputActive()) break;
                event.kind = DisplayEvent::Kind::BACKSPACE;
                events->push_back(event);
                break;
            default:
                break;
        }
    }
}

void SDLDisplay::setTextInputActive(bool active) {
    if (active) {
        SDL_StartTextInput();
    } else {
        SDL_StopTextInput();
    }
}

// True means that the system accepted the request, not that the page was opened.
bool SDLDisplay::openURL(const std::string& url) {
    if (url.empty()) return false;
    if (SDL_OpenURL(url.c_str()) != 0) {
        log("SDLDisplay::openURL: %s cannot be opened (%s)", url.c_str(), SDL_GetError());
        return false;
    }
    return true;
}

}  // namespace ember::host
