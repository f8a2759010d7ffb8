#pragma once

#include <string>

#include "ember/core/GLView.h"

struct SDL_Window;

namespace ember::host {

// A GL view in a window: an SDL window with an OpenGL ES 2 context made from the GL context
// attributes. The mouse acts as one touch (the left button down is the touch); closing the window
// asks the director to end.
class SDLGLView : public GLView {
public:
    // A window of width x height pixels titled `name`, its context current; autoreleased. Null, with
    // a log line, when there is no display or no ES 2 context.
    static SDLGLView* create(const std::string& name, int width, int height);

    ~SDLGLView() override;

    // Closes the window and gives up the reference the director took.
    void end() override;
    bool isGLReady() override { return _context != nullptr; }
    void swapBuffers() override;
    void setKeyboardVisible(bool) override {}
    bool shouldClose() override { return _shouldClose; }
    // Turns the window's events into touches; a close request is remembered for shouldClose.
    void pollEvents() override;
    void* getNativeView() const override { return _window; }

private:
    SDLGLView() = default;
    bool init(const std::string& name, int width, int height);
    void destroyWindow();
    // A point of the window (in window units) in surface pixels.
    void toPixels(int x, int y, float* px, float* py) const;

    SDL_Window* _window = nullptr;
    void* _context = nullptr;
    bool _mouseDown = false;
    bool _shouldClose = false;
};

}  // namespace ember::host
