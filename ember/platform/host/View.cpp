/*
 * Keeps a tree of views linked by plain pointers and runs hit testing, coordinate conversion,
 * deferred layout and first-responder changes over it. A change of size, scale or superview goes
 * through setNeedsLayout, which raises a flag and posts a pass to the main run loop;
 * layoutIfNeeded lowers the flag and calls the layoutSubviews hook. The first responder is one
 * pointer shared by the whole program, and changing it also shows or hides the keyboard.
 */
#include "ember/platform/host/View.h"

#include <algorithm>

#include "ember/platform/host/Application.h"
#include "ember/platform/host/Display.h"
#include "ember/platform/host/Keyboard.h"
#include "ember/platform/host/RunLoop.h"
#include "ember/platform/host/Window.h"

namespace ember::host {

namespace {

View* g_firstResponder = nullptr;

}  // namespace

View::View(const Rect& frame, std::shared_ptr<Display> display)
    : _frame(frame), _display(display ? std::move(display) : Display::main()), _self(std::make_shared<View*>(this)) {
    setNeedsLayout();
}

View::~View() {
    *_self = nullptr;
    Application::shared().forgetView(this);
    if (g_firstResponder == this) {
        g_firstResponder = nullptr;
        Keyboard::hide();
    }
    removeFromSuperview();
    for (View* subview : _subviews) subview->_superview = nullptr;
}

void View::setFrame(const Rect& frame) {
    if (frame == _frame) return;
    const bool resized = frame.width != _frame.width || frame.height != _frame.height;
    _frame = frame;
    if (resized) setNeedsLayout();
}

void View::setContentScaleFactor(float scale) {
    // Written as a negation so that NaN is refused along with zero and negative scales.
    if (!(scale > 0) || scale == _contentScale) return;
    _contentScale = scale;
    setNeedsLayout();
}

int View::getDrawableWidth() const {
    // Truncating before scaling matters: width 100.9 at scale 1.5 gives 100 * 1.5 = 150, not 151.
    return static_cast<int>(static_cast<float>(static_cast<int>(_frame.width)) * _contentScale);
}

int View::getDrawableHeight() const {
    return static_cast<int>(static_cast<float>(static_cast<int>(_frame.height)) * _contentScale);
}

void View::setDrawableProperties(bool retainedBacking, const std::string& colorFormat) {
    _retainedBacking = retainedBacking;
    _colorFormat = colorFormat;
}

Window* View::getWindow() const {
    const View* view = this;
    while (view->_superview) view = view->_superview;
    return const_cast<Window*>(dynamic_cast<const Window*>(view));
}

void View::addSubview(View* view) {
    if (!view || view == this) return;
    // Re-adding a view to its present superview therefore brings it to the front.
    view->removeFromSuperview();
    _subviews.push_back(view);
    view->_superview = this;
    view->moved();
}

void View::removeFromSuperview() {
    if (!_superview) return;
    auto& siblings = _superview->_subviews;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    _superview = nullptr;
    moved();
}

void View::moved() {
    setNeedsLayout();
    didMoveToWindow();
    for (View* subview : _subviews) subview->moved();
}

Rect View::getScreenFrame() const {
    Rect frame = _frame;
    for (const View* up = _superview; up; up = up->_superview) {
        frame.x += up->_frame.x;
        frame.y += up->_frame.y;
    }
    return frame;
}

void View::convertFromScreen(float x, float y, float* vx, float* vy) const {
    const Rect frame = getScreenFrame();
    *vx = x - frame.x;
    *vy = y - frame.y;
}

View* View::hitTest(float x, float y) {
    float vx = 0, vy = 0;
    convertFromScreen(x, y, &vx, &vy);
    // A subview is reachable only inside its superview's bounds, since a miss here ends the search
    // of the whole branch.
    if (!getBounds().contains(vx, vy)) return nullptr;
    // The last subview added is the front-most, so the search runs backwards.
    for (auto it = _subviews.rbegin(); it != _subviews.rend(); ++it) {
        if (View* hit = (*it)->hitTest(x, y)) return hit;
    }
    return this;
}

void View::setNeedsLayout() {
    if (_needsLayout) return;
    _needsLayout = true;
    std::weak_ptr<View*> self = _self;
    RunLoop::main().post([self] {
        std::shared_ptr<View*> alive = self.lock();
        if (alive && *alive) (*alive)->layoutIfNeeded();
    });
}

void View::layoutIfNeeded() {
    if (!_needsLayout) return;
    // Lowered before the hook runs, so that a request made inside layoutSubviews posts a new pass
    // instead of being lost.
    _needsLayout = false;
    layoutSubviews();
}

View* View::getFirstResponder() {
    return g_firstResponder;
}

bool View::becomeFirstResponder() {
    if (g_firstResponder == this) return true;
    if (!canBecomeFirstResponder()) return false;
    // An override may refuse to resign, which leaves the old responder in place.
    if (g_firstResponder && !g_firstResponder->resignFirstResponder()) return false;
    g_firstResponder = this;
    if (takesTextInput()) Keyboard::show(*this);
    return true;
}

bool View::resignFirstResponder() {
    if (g_firstResponder != this) return true;
    g_firstResponder = nullptr;
    Keyboard::hide();
    return true;
}

}  // namespace ember::host
