#pragma once

#include <memory>
#include <string>

#include "ember/core/GLView.h"

namespace ember {

namespace host {
class SDLWindow;
}

// A GL view in a window: the host's SDL window with an OpenGL ES 2 context made from the GL context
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
    bool isGLReady() override { return _window != nullptr; }
    void swapBuffers() override;
    void setKeyboardVisible(bool) override {}
    bool shouldClose() override { return _shouldClose; }
    // Turns the window's events into touches; a close request is remembered for shouldClose.
    void pollEvents() override;
    void* getNativeView() const override;

private:
    SDLGLView();
    bool init(const std::string& name, int width, int height);

    std::unique_ptr<host::SDLWindow> _window;
    bool _shouldClose = false;
};

}  // namespace ember
