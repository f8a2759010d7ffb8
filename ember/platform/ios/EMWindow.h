#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ember/core/Rect.h"

namespace ember {

namespace host {
class Window;
}

class EMEAGLView;

// A window of the screen holding the program's views (the device's window): the key window receives
// the screen's touches. It holds a reference to each view it shows until the view leaves it. Frames
// in points, origin at the top left. Main thread only.
class EMWindow {
public:
    // The main screen's bounds in points and its pixels per point.
    static Rect getMainScreenBounds();
    static float getMainScreenScale();
    // Whether the main screen is the virtual one (no window system, on the virtual clock).
    static bool isMainScreenHeadless();
    // The next frame the main screen shows is written as a PNG to `path` (a failure is logged).
    static void captureNextFrame(const std::string& path);

    explicit EMWindow(const Rect& frame);
    // Lets its views go.
    ~EMWindow();
    EMWindow(const EMWindow&) = delete;
    EMWindow& operator=(const EMWindow&) = delete;

    // The view goes on top of the others (retained).
    void addSubview(EMEAGLView* view);
    // The window becomes the key window and shows.
    void makeKeyAndVisible();
    bool isKeyWindow() const;
    const std::vector<EMEAGLView*>& getSubviews() const { return _views; }

private:
    friend class EMEAGLView;
    // The view has left the window: its reference goes.
    void viewLeft(EMEAGLView* view);

    std::unique_ptr<host::Window> _window;
    std::vector<EMEAGLView*> _views;
};

}  // namespace ember
