#pragma once

#include <functional>
#include <memory>
#include <string>

struct SDL_Window;

namespace ember::host {

// Whether a window system is reachable (a display or a Wayland socket is named, or SDL was told to
// use a video driver of its own).
bool isDisplayAvailable();

// A window with an OpenGL ES 2 context, over SDL2: the stand-in for the device's screen. The mouse
// acts as the one finger of the touch screen (the left button down is the touch).
class SDLWindow {
public:
    // The sizes in bits of the context's colour channels and buffers.
    struct ContextBits {
        int red = 5;
        int green = 6;
        int blue = 5;
        int alpha = 0;
        int depth = 16;
        int stencil = 0;
    };

    enum class TouchPhase { BEGAN, MOVED, ENDED };
    // A phase of the mouse's touch at a point of the drawable, in pixels (origin at the top left).
    using TouchHandler = std::function<void(TouchPhase phase, float x, float y)>;

    // A window of width x height pixels titled `name`, its context current. Null, with a log line,
    // when there is no display or no ES 2 context.
    static std::unique_ptr<SDLWindow> create(const std::string& name, int width, int height,
                                             const ContextBits& bits);

    ~SDLWindow();
    SDLWindow(const SDLWindow&) = delete;
    SDLWindow& operator=(const SDLWindow&) = delete;

    void swapBuffers();
    // The size of the drawable, in pixels.
    void getDrawableSize(int* width, int* height) const;
    // Turns the window's pending events into touches; a close request is remembered for shouldClose.
    void pollEvents(const TouchHandler& onTouch);
    bool shouldClose() const { return _shouldClose; }
    SDL_Window* getNativeWindow() const { return _window; }

private:
    SDLWindow() = default;
    bool init(const std::string& name, int width, int height, const ContextBits& bits);
    // A point of the window (in window units) in drawable pixels.
    void toPixels(int x, int y, float* px, float* py) const;

    SDL_Window* _window = nullptr;
    void* _context = nullptr;
    bool _mouseDown = false;
    bool _shouldClose = false;
};

}  // namespace ember::host
