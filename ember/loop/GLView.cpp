/*
 * Fits a design-sized area onto the screen and turns platform touches into touch events in design
 * units. updateDesignResolution derives two scales and a viewport rectangle from the screen size,
 * design size and policy; the viewport, scissor and touch conversions all read them, so both sizes
 * must be set first. Touches pass through a table shared by all views, which keeps one Touch
 * object from begin to end or cancel. The table has no lock, so these calls belong on the thread
 * that runs the director.
 */
#include "ember/loop/GLView.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "ember/core/EventTouch.h"
#include "ember/core/Touch.h"
#include "ember/loop/Director.h"
#include "ember/renderer/Viewport.h"
#include "ember/scene/Camera.h"
#include "ember/scene/EventDispatcher.h"

namespace ember {

namespace {

GLContextAttributes contextAttributes = {5, 6, 5, 0, 16, 0};

// The touch table, shared by every view: a touch per used slot (one reference each), the mask of
// used slots and the platform identifier of each touch down. An identifier is in the map exactly when
// its slot's bit is set and the slot holds a touch.
Touch* touchSlots[EventTouch::MAX_TOUCHES] = {};
// One bit per slot, so EventTouch::MAX_TOUCHES must not exceed 32.
uint32_t usedTouchSlots = 0;
std::map<intptr_t, int>& touchIdToSlot() {
    static std::map<intptr_t, int> map;
    return map;
}

// Takes the lowest clear bit and marks it used at once: with slots 0, 1 and 3 taken it returns 2.
// A slot number is reused once its touch ends. Returns -1 when every slot is taken.
int takeFreeTouchSlot() {
    for (int slot = 0; slot < EventTouch::MAX_TOUCHES; ++slot) {
        const uint32_t bit = 1u << slot;
        if (!(usedTouchSlots & bit)) {
            usedTouchSlots |= bit;
            return slot;
        }
    }
    return -1;
}

// The handlers' event lives on their stack, so it is valid only until the handler returns.
void dispatchTouches(EventTouch* event) {
    if (EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher())
        dispatcher->dispatchEvent(event);
}

}  // namespace

GLView::~GLView() = default;

void GLView::setGLContextAttributes(const GLContextAttributes& attributes) {
    contextAttributes = attributes;
}

GLContextAttributes GLView::getGLContextAttributes() {
    return contextAttributes;
}

void GLView::setFrameSize(float width, float height) {
    // Stores the sizes only, replacing any earlier design size; the scales and the viewport
    // rectangle stay as they were until updateDesignResolution runs.
    _designResolutionSize = _screenSize = Size(width, height);
}

// ---- Design resolution ----

void GLView::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
    // A zero side leaves the old size and policy in force.
    if (width == 0.0f || height == 0.0f) return;
    _designResolutionSize.setSize(width, height);
    _resolutionPolicy = policy;
    updateDesignResolution();
}

void GLView::updateDesignResolution() {
    if (!(_screenSize.width > 0 && _screenSize.height > 0 && _designResolutionSize.width > 0 &&
          _designResolutionSize.height > 0))
        return;

    _scaleX = _screenSize.width / _designResolutionSize.width;
    _scaleY = _screenSize.height / _designResolutionSize.height;

    // Worked with a 1920x1080 screen and a 960x640 design, where the scales start as 2 and 1.6875.
    switch (_resolutionPolicy) {
        case ResolutionPolicy::FILL:
            // Scale 2 gives a 1920x1280 viewport, so the design's top and bottom are cut off.
            _scaleX = _scaleY = std::max(_scaleX, _scaleY);
            break;
        case ResolutionPolicy::FIT:
            // Scale 1.6875 gives a 1620x1080 viewport with a 150 pixel bar on each side.
            _scaleX = _scaleY = std::min(_scaleX, _scaleY);
            break;
        case ResolutionPolicy::FIXED_HEIGHT:
            _scaleX = _scaleY;
            // 1920 / 1.6875 is rounded up to 1138, so the viewport is never narrower than the
            // screen. The scale depends on the height alone, so running this again on the derived
            // width gives the same result.
            _designResolutionSize.width = std::ceil(_screenSize.width / _scaleX);
            break;
        case ResolutionPolicy::FIXED_WIDTH:
            _scaleY = _scaleX;
            _designResolutionSize.height = std::ceil(_screenSize.height / _scaleY);
            break;
        // The two scales stay independent, so the design is stretched over the whole screen.
        default:
            break;
    }

    const float viewportWidth = _designResolutionSize.width * _scaleX;
    const float viewportHeight = _designResolutionSize.height * _scaleY;
    // Centred, so the margins on opposite sides are equal; the origin turns negative where the
    // viewport is larger than the screen (y is -100 in the FILL example).
    _viewPortRect.setRect((_screenSize.width - viewportWidth) / 2, (_screenSize.height - viewportHeight) / 2,
                          viewportWidth, viewportHeight);

    Director* director = Director::getInstance();
    // Must precede setGLDefaultValues, which applies a projection that depends on the window size.
    director->_winSizeInPoints = _designResolutionSize;
    director->_isStatusLabelUpdated = true;
    director->setGLDefaultValues();
}

Size GLView::getVisibleSize() const {
    // Only FILL crops the design: in the example above 960x540 of 960x640 stays visible, starting
    // at y = (640 - 540) / 2 = 50.
    if (_resolutionPolicy == ResolutionPolicy::FILL)
        return Size(_screenSize.width / _scaleX, _screenSize.height / _scaleY);
    return _designResolutionSize;
}

Vec2 GLView::getVisibleOrigin() const {
    if (_resolutionPolicy == ResolutionPolicy::FILL)
        return Vec2((_designResolutionSize.width - _screenSize.width / _scaleX) / 2,
                    (_designResolutionSize.height - _screenSize.height / _scaleY) / 2);
    return Vec2(0, 0);
}

Rect GLView::getVisibleRect() const {
    return Rect(getVisibleOrigin(), getVisibleSize());
}

// ---- Viewport and scissor ----

void GLView::setViewportInPoints(float x, float y, float w, float h) {
    // The cameras apply it when they render.
    Camera::setDefaultViewport(Viewport(x * _scaleX + _viewPortRect.origin.x,
                                        y * _scaleY + _viewPortRect.origin.y, w * _scaleX, h * _scaleY));
}

void GLView::setScissorInPoints(float x, float y, float w, float h) {
    // Sets the box only; it clips nothing unless GL_SCISSOR_TEST is enabled. The casts drop
    // fractions, so getScissorRect may return slightly different values.
    glScissor(static_cast<GLint>(x * _scaleX + _viewPortRect.origin.x),
              static_cast<GLint>(y * _scaleY + _viewPortRect.origin.y), static_cast<GLsizei>(w * _scaleX),
              static_cast<GLsizei>(h * _scaleY));
}

bool GLView::isScissorEnabled() {
    return glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
}

Rect GLView::getScissorRect() const {
    // Reads the box back from GL, so it needs a current context, and undoes the conversion of
    // setScissorInPoints.
    GLint box[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    return Rect((box[0] - _viewPortRect.origin.x) / _scaleX, (box[1] - _viewPortRect.origin.y) / _scaleY,
                box[2] / _scaleX, box[3] / _scaleY);
}

// ---- Touches ----

void GLView::handleTouchesBegin(int num, intptr_t ids[], float xs[], float ys[]) {
    EventTouch event;
    std::vector<Touch*> touches;
    auto& idToSlot = touchIdToSlot();
    for (int i = 0; i < num; ++i) {
        // An identifier already down, or repeated within this call, keeps its first touch.
        if (idToSlot.count(ids[i])) continue;
        const int slot = takeFreeTouchSlot();
        // With the table full the touch is dropped; it never enters the map, so its later moves
        // and end are ignored too.
        if (slot < 0) continue;
        Touch* touch = new Touch();
        touchSlots[slot] = touch;
        // Screen pixels to design units: with origin x 150 and scale 1.6875, x = 825 becomes 675 /
        // 1.6875 = 400.
        touch->setTouchInfo(slot, (xs[i] - _viewPortRect.origin.x) / _scaleX,
                            (ys[i] - _viewPortRect.origin.y) / _scaleY);
        idToSlot.emplace(ids[i], slot);
        touches.push_back(touch);
    }
    if (touches.empty()) return;
    event.setTouches(touches);
    event.setEventCode(EventTouch::EventCode::BEGAN);
    dispatchTouches(&event);
}

void GLView::handleTouchesMove(int num, intptr_t ids[], float xs[], float ys[]) {
    EventTouch event;
    std::vector<Touch*> touches;
    auto& idToSlot = touchIdToSlot();
    for (int i = 0; i < num; ++i) {
        auto found = idToSlot.find(ids[i]);
        if (found == idToSlot.end()) continue;
        Touch* touch = touchSlots[found->second];
        if (!touch) continue;
        touch->setTouchInfo(found->second, (xs[i] - _viewPortRect.origin.x) / _scaleX,
                            (ys[i] - _viewPortRect.origin.y) / _scaleY);
        touches.push_back(touch);
    }
    if (touches.empty()) return;
    event.setTouches(touches);
    event.setEventCode(EventTouch::EventCode::MOVED);
    dispatchTouches(&event);
}

void GLView::handleTouchesEnd(int num, intptr_t ids[], float xs[], float ys[]) {
    handleTouchesEndOrCancel(EventTouch::EventCode::ENDED, num, ids, xs, ys);
}

void GLView::handleTouchesCancel(int num, intptr_t ids[], float xs[], float ys[]) {
    handleTouchesEndOrCancel(EventTouch::EventCode::CANCELLED, num, ids, xs, ys);
}

// Ending and cancelling differ only in the event code. Each known touch gets its last position and
// leaves the table.
void GLView::handleTouchesEndOrCancel(EventTouch::EventCode eventCode, int num, intptr_t ids[], float xs[],
                                      float ys[]) {
    EventTouch event;
    std::vector<Touch*> touches;
    auto& idToSlot = touchIdToSlot();
    for (int i = 0; i < num; ++i) {
        auto found = idToSlot.find(ids[i]);
        if (found == idToSlot.end()) continue;
        const int slot = found->second;
        Touch* touch = touchSlots[slot];
        if (touch) {
            touch->setTouchInfo(slot, (xs[i] - _viewPortRect.origin.x) / _scaleX,
                                (ys[i] - _viewPortRect.origin.y) / _scaleY);
            touches.push_back(touch);
        }
        touchSlots[slot] = nullptr;
        usedTouchSlots &= ~(1u << slot);
        // Erasing here also means an identifier repeated in this call is not found again, so its
        // touch is released once.
        idToSlot.erase(found);
    }
    if (touches.empty()) return;
    event.setTouches(touches);
    event.setEventCode(eventCode);
    // The slots are already free, but the references are dropped only after the dispatch, so the
    // touches stay alive while listeners run.
    dispatchTouches(&event);
    // The table's references; a listener keeping a touch past its end retains it.
    for (Touch* touch : touches) touch->release();
}

}  // namespace ember
