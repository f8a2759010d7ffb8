#pragma once

#include "ember/platform/host/View.h"

namespace ember::host {

// The root of a view tree on the screen; the key window receives the screen's touches, each going to
// the front-most view under it. Main thread only.
class Window : public View {
public:
    explicit Window(const Rect& frame, std::shared_ptr<Display> display = nullptr);
    ~Window() override;

    // The window becomes the key window.
    void makeKeyAndVisible();
    bool isKeyWindow() const { return getKeyWindow() == this; }
    // Null until a window becomes key, and after it goes.
    static Window* getKeyWindow();
};

}  // namespace ember::host
