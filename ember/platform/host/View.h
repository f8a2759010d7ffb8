#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ember/platform/host/GLContext.h"
#include "ember/platform/host/Rect.h"
#include "ember/platform/host/Touch.h"

namespace ember::host {

class Display;
class Window;

// A rectangle of the screen that draws and takes touches and typed text: the stand-in for the device's
// view. Its frame is in its superview's points; its drawable (the surface GL draws into) is its
// bounds times its content scale, in pixels. Layout is never immediate: a view that needs one (made,
// resized, rescaled, moved into a window) is laid out on the next pass of the main run loop. Views do
// not own each other: a view leaves its superview and its subviews when it goes. Main thread only.
class View {
public:
    // Drawing goes to `display`, the main display when null.
    explicit View(const Rect& frame, std::shared_ptr<Display> display = nullptr);
    virtual ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    const Rect& getFrame() const { return _frame; }
    void setFrame(const Rect& frame);
    // (0, 0, frame width, frame height).
    Rect getBounds() const { return Rect{0, 0, _frame.width, _frame.height}; }
    float getContentScaleFactor() const { return _contentScale; }
    void setContentScaleFactor(float scale);

    bool isMultipleTouchEnabled() const { return _multipleTouch; }
    void setMultipleTouchEnabled(bool enabled) { _multipleTouch = enabled; }
    bool isOpaque() const { return _opaque; }
    void setOpaque(bool opaque) { _opaque = opaque; }

    // The drawable: its size in pixels (bounds truncated, times the content scale, truncated again),
    // its colour format and whether its content survives a present.
    int getDrawableWidth() const;
    int getDrawableHeight() const;
    const std::string& getDrawableColorFormat() const { return _colorFormat; }
    bool isRetainedBacking() const { return _retainedBacking; }
    void setDrawableProperties(bool retainedBacking, const std::string& colorFormat);
    const std::shared_ptr<Display>& getDisplay() const { return _display; }

    View* getSuperview() const { return _superview; }
    Window* getWindow() const;
    const std::vector<View*>& getSubviews() const { return _subviews; }
    // The view goes on top of the others; it leaves its former superview first.
    void addSubview(View* view);
    void removeFromSuperview();
    // The frame in the screen's points.
    Rect getScreenFrame() const;
    // A point of the screen in the view's points.
    void convertFromScreen(float x, float y, float* vx, float* vy) const;
    // The front-most view under the point of the screen (this one when no subview is), or null.
    View* hitTest(float x, float y);

    void setNeedsLayout();
    // Lays the view out now when it needs it.
    void layoutIfNeeded();
    bool needsLayout() const { return _needsLayout; }

    // Touches of this view, in the order they arrived.
    virtual void touchesBegan(const std::vector<const Touch*>& /*touches*/) {}
    virtual void touchesMoved(const std::vector<const Touch*>& /*touches*/) {}
    virtual void touchesEnded(const std::vector<const Touch*>& /*touches*/) {}
    virtual void touchesCancelled(const std::vector<const Touch*>& /*touches*/) {}

    // The responder that receives typed text. Becoming it shows the keyboard when the view takes text
    // input; resigning hides it.
    static View* getFirstResponder();
    virtual bool canBecomeFirstResponder() { return false; }
    virtual bool becomeFirstResponder();
    virtual bool resignFirstResponder();
    bool isFirstResponder() const { return getFirstResponder() == this; }
    // Text input, for views that take it.
    virtual bool takesTextInput() const { return false; }
    virtual void insertText(const std::string& /*text*/) {}
    virtual void deleteBackward() {}
    virtual void setMarkedText(const std::string& /*text*/) {}
    virtual void unmarkText() {}

protected:
    virtual void layoutSubviews() {}
    virtual void didMoveToWindow() {}

private:
    void moved();

    Rect _frame;
    float _contentScale = 1.0f;
    bool _multipleTouch = false;
    bool _opaque = false;
    bool _retainedBacking = false;
    std::string _colorFormat = kColorFormatRGBA8;
    std::shared_ptr<Display> _display;
    View* _superview = nullptr;
    std::vector<View*> _subviews;
    bool _needsLayout = false;
    // Shared with the pending layout pass, which does nothing once the view is gone.
    std::shared_ptr<View*> _self;
};

}  // namespace ember::host
