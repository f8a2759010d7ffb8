#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ember/platform/host/DisplayEvent.h"

namespace ember::host {

// The device's screen with its GL and its input, for one back end: a window of the window system
// (SDLDisplay) or a virtual screen without one (HeadlessDisplay). The screen has a size in points and
// a scale (pixels per point); it refreshes 60 times a second. Everything above it (views, contexts,
// display links, the application) is the same for both. Main thread only.
class Display {
public:
    static constexpr double kRefreshInterval = 1.0 / 60;

    virtual ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    // The display programs draw on: a headless screen of 800 x 480 points until a program sets one.
    static std::shared_ptr<Display> main();
    // Null puts the default headless display back.
    static void setMain(std::shared_ptr<Display> display);

    virtual bool isHeadless() const = 0;
    float getWidth() const { return _width; }
    float getHeight() const { return _height; }
    float getScale() const { return _scale; }

    // An OpenGL ES context (the back end's newest ES; the engine speaks ES 2), sharing its objects with
    // `share` when that is not null; null, with a log line, when none can be made.
    virtual void* createContext(void* share) = 0;
    virtual void destroyContext(void* context) = 0;
    // Null makes no context current.
    virtual bool makeCurrent(void* context) = 0;
    // Shows the colour buffer of `framebuffer` (width x height pixels) on the screen; a screenshot
    // that is due is taken of it. The caller restores its own bindings.
    virtual bool present(unsigned framebuffer, int width, int height) = 0;

    // The run begins (the window shows, the clock starts) and ends.
    virtual void start() {}
    virtual void stop() {}
    // Until the next refresh: the virtual clock moves on by one, or the real one is waited for.
    virtual void waitForRefresh() = 0;
    // The window system's events since the last poll.
    virtual void pollEvents(std::vector<DisplayEvent>* events) = 0;
    // Typed text is wanted (a text field has the keyboard) or no longer.
    virtual void setTextInputActive(bool /*active*/) {}
    virtual bool openURL(const std::string& url);

    // The next presented frame is written as a PNG to `path`.
    void captureNextPresent(const std::string& path) { _capturePath = path; }
    bool isCapturePending() const { return !_capturePath.empty(); }
    int getPresentCount() const { return _presents; }

protected:
    Display(float width, float height, float scale);

    // Counts the present and writes the pending screenshot from the bound read frame buffer.
    void presented(int width, int height);

    float _width;
    float _height;
    float _scale;

private:
    std::string _capturePath;
    int _presents = 0;
};

}  // namespace ember::host
