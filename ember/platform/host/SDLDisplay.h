#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ember/platform/host/Display.h"

struct SDL_Window;

namespace ember::host {

// Whether a window system is reachable (a display or a Wayland socket is named, or SDL was told to
// use a video driver of its own).
bool isDisplayAvailable();

// The screen as a window of the window system, over SDL2: width x height points at `scale` pixels
// a point, with OpenGL ES 3 contexts through EGL. A context draws into frame buffers of its own;
// presenting copies the colour buffer into the window's frame buffer (at the top left, pixel for
// pixel) and swaps. The mouse is one finger of the touch screen and SDL's finger events the others
// (the events SDL makes up from the one for the other are dropped, so a tap stays one touch); losing
// the focus resigns the application's activity, minimising sends it to the background.
class SDLDisplay : public Display {
public:
    // Null, with a log line, when there is no window system, no window or no ES 3 context.
    static std::shared_ptr<SDLDisplay> create(const std::string& title, float width, float height, float scale);

    ~SDLDisplay() override;

    bool isHeadless() const override { return false; }
    void* createContext(void* share) override;
    void destroyContext(void* context) override;
    bool makeCurrent(void* context) override;
    bool present(unsigned framebuffer, int width, int height) override;

    void start() override;
    void waitForRefresh() override;
    void pollEvents(std::vector<DisplayEvent>* events) override;
    void setTextInputActive(bool active) override;
    bool openURL(const std::string& url) override;

    SDL_Window* getNativeWindow() const { return _window; }
    // The window's frame buffer in pixels.
    void getDrawableSize(int* width, int* height) const;

private:
    SDLDisplay(float width, float height, float scale);
    bool init(const std::string& title);
    void pollWindowEvent(const void* event, std::vector<DisplayEvent>* events);
    // A point of the window (in the window system's units) in points.
    void toPoints(float x, float y, float* px, float* py) const;

    SDL_Window* _window = nullptr;
    // The context made with the window, kept so that the window's frame buffer stays reachable.
    void* _firstContext = nullptr;
    bool _mouseDown = false;
    bool _minimised = false;
    double _nextRefreshTime = 0.0;
};

}  // namespace ember::host
