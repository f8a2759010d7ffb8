#pragma once

#include <memory>

namespace ember::host {

class Display;
class View;

// The colour formats a view's drawable may have (the names are the system's own).
inline constexpr const char* kColorFormatRGB565 = "EAGLColorFormat565";
inline constexpr const char* kColorFormatRGBA8 = "EAGLColorFormatRGBA8";

// A rendering context as the device's GL framework hands it out: an OpenGL ES context of a display,
// current on the main thread or not, which gives the render buffer bound to it its storage from a
// view's drawable and presents that render buffer on the display. Main thread only.
class GLContext {
public:
    enum class API { OPENGL_ES2 = 2 };

    // A context on the display (the main one when null), sharing its objects with `sharegroup` when
    // that is not null; null, with a log line, when none can be made.
    static std::unique_ptr<GLContext> create(API api, GLContext* sharegroup = nullptr,
                                             std::shared_ptr<Display> display = nullptr);
    // Makes the context current (null: none); false when the display refuses.
    static bool setCurrentContext(GLContext* context);
    static GLContext* currentContext();

    // No longer current if it was.
    ~GLContext();
    GLContext(const GLContext&) = delete;
    GLContext& operator=(const GLContext&) = delete;

    // Storage for the render buffer bound to `target`: the drawable's size in pixels (the view's
    // bounds times its content scale) and its colour format. False when the size is not positive.
    bool renderbufferStorage(unsigned target, const View& drawable);
    // Shows the render buffer bound to `target` on the display; every frame buffer and render buffer
    // binding, and the scissor test, are as they were afterwards.
    bool presentRenderbuffer(unsigned target);

    API getAPI() const { return _api; }
    Display& getDisplay() const { return *_display; }

private:
    GLContext() = default;

    API _api = API::OPENGL_ES2;
    std::shared_ptr<Display> _display;
    void* _native = nullptr;
    // The frame buffer through which a presented render buffer is read.
    unsigned _presentFramebuffer = 0;
};

}  // namespace ember::host
