#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ember/core/Rect.h"
#include "ember/core/Ref.h"
#include "ember/core/Size.h"
#include "ember/core/Vec2.h"

namespace ember {

namespace host {
class Display;
class GLContext;
class View;
struct Notification;
}  // namespace host

class EMESRenderer;
class EMWindow;
class GLViewImpl;

// The view the engine draws into: a view of the screen whose drawable is the OpenGL ES 2 surface of
// its renderer (EMES2Renderer). Layout resizes the surface and draws a frame at once; presenting
// resolves the multisampled frame first when there is one; the view's touches go to the director's GL
// view in surface pixels. It is also the text-input client of the on-screen keyboard: typed text,
// backspaces and committed compositions go to the input-method dispatcher, and the keyboard's frames
// reach its delegates in design units. Frames are in points, origin at the top left. Main thread
// only.
class EMEAGLView : public Ref {
public:
    // One touch of a call: the touch's identifier and its point in the view, in points.
    struct TouchPoint {
        intptr_t id = 0;
        float x = 0.0f;
        float y = 0.0f;
    };
    // Touches taken from one call; the others of the call are ignored.
    static constexpr int kMaxTouchesPerCall = 10;

    // Autoreleased views; null, with a log line, when no OpenGL ES 2 surface can be made. The short
    // forms: RGB565 (or the given format), no depth buffer, no retained backing, no share group, no
    // multisampling.
    static EMEAGLView* viewWithFrame(const Rect& frame);
    static EMEAGLView* viewWithFrame(const Rect& frame, const std::string& pixelFormat);
    static EMEAGLView* viewWithFrame(const Rect& frame, const std::string& pixelFormat, unsigned depthFormat);
    // Drawing goes to `display`, the main display when null.
    static EMEAGLView* viewWithFrame(const Rect& frame, const std::string& pixelFormat, unsigned depthFormat,
                                     bool preserveBackbuffer, host::GLContext* sharegroup, bool multiSampling,
                                     unsigned numberOfSamples, std::shared_ptr<host::Display> display = nullptr);

    ~EMEAGLView() override;

    // The surface size in pixels: bounds truncated, times the content scale factor, truncated again.
    int getWidth() const;
    int getHeight() const;
    // The surface after the last layout.
    const Size& surfaceSize() const { return _size; }
    const std::string& pixelFormat() const { return _pixelFormat; }
    unsigned depthFormat() const { return _depthFormat; }
    host::GLContext* getContext() const { return _context; }
    EMESRenderer* getRenderer() const { return _renderer.get(); }
    bool isMultiSampling() const { return _multiSampling; }
    void setMultiSampling(bool multiSampling) { _multiSampling = multiSampling; }

    // "EAGLColorFormat565" gives GL_RGB565, any other name GL_RGBA8_OES.
    static unsigned convertPixelFormat(const std::string& pixelFormat);
    Vec2 convertPointFromViewToSurface(const Vec2& point) const;
    Rect convertRectFromViewToSurface(const Rect& rect) const;

    // Resizes the renderer's buffers to the view and draws a frame at once (even while the director's
    // animation is stopped; the frame does not drain the autorelease pool). It runs on the main run
    // loop's next pass after the view is made, resized, rescaled or moved.
    void layoutSubviews();
    void setNeedsLayout();
    void layoutIfNeeded();
    // Resolves a multisampled frame, discards what the next frame does not need and presents.
    void swapBuffers();

    Rect getFrame() const;
    void setFrame(const Rect& frame);
    Rect getBounds() const;
    float getContentScaleFactor() const;
    void setContentScaleFactor(float scale);
    bool isMultipleTouchEnabled() const;
    void setMultipleTouchEnabled(bool enabled);
    // Leaves the window, which lets the view go.
    void removeFromSuperview();

    // At most kMaxTouchesPerCall of them go to the director's GL view, in surface pixels.
    void touchesBegan(const std::vector<TouchPoint>& touches);
    void touchesMoved(const std::vector<TouchPoint>& touches);
    void touchesEnded(const std::vector<TouchPoint>& touches);
    void touchesCancelled(const std::vector<TouchPoint>& touches);

    // Text input. The view takes the keyboard only while no text field of the platform has it
    // (becomeFirstResponder clears that flag, resignFirstResponder sets it).
    bool canBecomeFirstResponder();
    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const;
    bool isUseUITextField() const { return _isUseUITextField; }
    bool hasText() const { return false; }
    // Drops the composition, then hands the UTF-8 bytes and their length to the dispatcher.
    void insertText(const std::string& text);
    void deleteBackward();
    void setMarkedText(const std::string& text);
    // The composition, when there is one, is inserted, then dropped.
    void unmarkText();
    bool hasMarkedText() const { return _hasMarkedText; }
    const std::string& getMarkedText() const { return _markedText; }
    const Rect& caretRectForPosition() const { return _caretRect; }
    Rect firstRectForRange() const { return Rect(); }

    // The keyboard's notifications: its frames in design units go to the dispatcher's delegates.
    void onUIKeyboardNotification(const host::Notification& notification);
    // Before a touch begins while the keyboard shows: a subview holding the keyboard gives it up.
    void handleTouchesAfterKeyboardShow();
    // Slides the view up by the distance (design units), from its frame at creation.
    void doAnimationWhenKeyboardMoveWithDuration(float duration, float distance);
    // The kept will-show notification is posted again.
    void doAnimationWhenAnotherEditBeClicked();
    bool isKeyboardShown() const { return _isKeyboardShown; }
    const host::Notification* keyboardShowNotification() const { return _keyboardShowNotification.get(); }
    void setKeyboardShowNotification(const host::Notification* notification);

    // The platform's view behind it.
    host::View* getHostView() const;

private:
    friend class EMWindow;
    friend class GLViewImpl;
    class Surface;

    EMEAGLView() = default;
    bool initWithFrame(const Rect& frame, const std::string& pixelFormat, unsigned depthFormat,
                       bool preserveBackbuffer, host::GLContext* sharegroup, bool multiSampling,
                       unsigned numberOfSamples, std::shared_ptr<host::Display> display);
    bool setupSurfaceWithSharegroup(host::GLContext* sharegroup);
    void didMoveToWindow();
    // Which of the four the touches go to.
    enum class Phase { BEGAN, MOVED, ENDED, CANCELLED };
    void passTouches(Phase phase, const std::vector<TouchPoint>& touches);
    // The keyboard's frames in design units (steps 1 to 5 of a keyboard notification).
    void keyboardFrames(const host::Notification& notification, Rect* begin, Rect* end, float* duration) const;

    std::unique_ptr<EMESRenderer> _renderer;
    host::GLContext* _context = nullptr;
    std::string _pixelFormat;
    unsigned _depthFormat = 0;
    bool _preserveBackbuffer = false;
    Size _size;
    bool _discardFramebufferSupported = false;
    unsigned _requestedSamples = 0;
    bool _isUseUITextField = true;
    std::string _markedText;
    bool _hasMarkedText = false;
    Rect _caretRect;
    Rect _originalRect;
    std::unique_ptr<host::Notification> _keyboardShowNotification;
    bool _isKeyboardShown = false;
    bool _multiSampling = false;
    bool _observing = false;

    std::unique_ptr<Surface> _surface;
    EMWindow* _window = nullptr;     // holds the view while it is in it
    GLViewImpl* _glView = nullptr;   // the GL view wrapping it, if any
};

}  // namespace ember
