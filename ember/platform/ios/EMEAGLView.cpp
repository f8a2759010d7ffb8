/*
 * Shows the engine's drawing in a host view and brings that view's touches, text and keyboard news
 * back to the engine. An inner Surface receives the host's callbacks and forwards them to
 * EMEAGLView, which passes touches to the director's GL view and text to the IME dispatcher. An
 * EMES2Renderer holds the framebuffers: layoutSubviews sizes them and records the pixel size in
 * _size, which swapBuffers and the coordinate conversions rely on, so a layout has to come before
 * either. Keyboard notifications are converted to design units and also decide whether a new touch
 * ends text entry.
 */
#include "ember/platform/ios/EMEAGLView.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <new>

#include "ember/core/IMEDispatcher.h"
#include "ember/core/IMEKeyboardNotificationInfo.h"
#include "ember/core/Log.h"
#include "ember/loop/Director.h"
#include "ember/loop/GLView.h"
#include "ember/platform/host/Application.h"
#include "ember/platform/host/Display.h"
#include "ember/platform/host/GLContext.h"
#include "ember/platform/host/Keyboard.h"
#include "ember/platform/host/KeyboardNotifications.h"
#include "ember/platform/host/NotificationCenter.h"
#include "ember/platform/host/View.h"
#include "ember/platform/ios/EMES2Renderer.h"
#include "ember/platform/ios/EMWindow.h"
#include "ember/platform/ios/GLViewImpl.h"
#include "ember/renderer/GLExtensions.h"

namespace ember {

namespace {

constexpr unsigned kRGBA8 = 0x8058;
constexpr unsigned kRGB565 = 0x8D62;
// The platform's small system font size, in points.
constexpr float kSmallSystemFontSize = 12.0f;

// glGetError also clears the error it returns, so a reported error does not turn up again at a
// later check.
void printGLError(const char* method, int line) {
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) log("OpenGL error 0x%04X in %s %d\n", error, method, line);
}

host::Rect toHost(const Rect& r) {
    return host::Rect{r.origin.x, r.origin.y, r.size.width, r.size.height};
}

Rect fromHost(const host::Rect& r) {
    return Rect(r.x, r.y, r.width, r.height);
}

}  // namespace

// The platform's view behind the engine's: it hands layout, touches and text to its owner.
class EMEAGLView::Surface : public host::View {
public:
    Surface(EMEAGLView* owner, const host::Rect& frame, std::shared_ptr<host::Display> display)
        : host::View(frame, std::move(display)), _owner(owner) {}

    void touchesBegan(const std::vector<const host::Touch*>& touches) override {
        _owner->touchesBegan(points(touches));
    }
    void touchesMoved(const std::vector<const host::Touch*>& touches) override {
        _owner->touchesMoved(points(touches));
    }
    void touchesEnded(const std::vector<const host::Touch*>& touches) override {
        _owner->touchesEnded(points(touches));
    }
    void touchesCancelled(const std::vector<const host::Touch*>& touches) override {
        _owner->touchesCancelled(points(touches));
    }

    // The answer comes from the owner, which also drops unfinished composed text when asked.
    bool canBecomeFirstResponder() override { return _owner->canBecomeFirstResponder(); }
    bool takesTextInput() const override { return true; }
    void insertText(const std::string& text) override { _owner->insertText(text); }
    void deleteBackward() override { _owner->deleteBackward(); }
    void setMarkedText(const std::string& text) override { _owner->setMarkedText(text); }
    void unmarkText() override { _owner->unmarkText(); }

protected:
    void layoutSubviews() override { _owner->layoutSubviews(); }
    void didMoveToWindow() override { _owner->didMoveToWindow(); }

private:
    // Touches arrive in screen coordinates and leave in this view's own points; the ids are kept
    // so that the engine can follow a finger from call to call.
    std::vector<TouchPoint> points(const std::vector<const host::Touch*>& touches) const {
        std::vector<TouchPoint> out;
        for (const host::Touch* touch : touches) {
            TouchPoint point;
            point.id = touch->id;
            convertFromScreen(touch->x, touch->y, &point.x, &point.y);
            out.push_back(point);
        }
        return out;
    }

    // A plain back pointer: the owner holds this surface in a unique_ptr and resets it in its
    // destructor, so the owner outlives it.
    EMEAGLView* _owner;
};

// ---- Creation ----

EMEAGLView* EMEAGLView::viewWithFrame(const Rect& frame) {
    // The shorter overloads fill in defaults and end in the full one: RGB565 colour, no depth
    // buffer, no preserved back buffer, no multisampling.
    return viewWithFrame(frame, host::kColorFormatRGB565, 0);
}

EMEAGLView* EMEAGLView::viewWithFrame(const Rect& frame, const std::string& pixelFormat) {
    return viewWithFrame(frame, pixelFormat, 0);
}

EMEAGLView* EMEAGLView::viewWithFrame(const Rect& frame, const std::string& pixelFormat, unsigned depthFormat) {
    return viewWithFrame(frame, pixelFormat, depthFormat, false, nullptr, false, 0);
}

// A new view starts with one reference. A failed init releases it and gives null; a successful one
// hands it to the autorelease pool, so a caller that wants to keep the view must retain it.
EMEAGLView* EMEAGLView::viewWithFrame(const Rect& frame, const std::string& pixelFormat, unsigned depthFormat,
                                      bool preserveBackbuffer, host::GLContext* sharegroup, bool multiSampling,
                                      unsigned numberOfSamples, std::shared_ptr<host::Display> display) {
    auto* view = new (std::nothrow) EMEAGLView();
    if (!view) return nullptr;
    if (!view->initWithFrame(frame, pixelFormat, depthFormat, preserveBackbuffer, sharegroup, multiSampling,
                             numberOfSamples, std::move(display))) {
        view->release();
        return nullptr;
    }
    view->autorelease();
    return view;
}

bool EMEAGLView::initWithFrame(const Rect& frame, const std::string& pixelFormat, unsigned depthFormat,
                               bool preserveBackbuffer, host::GLContext* sharegroup, bool multiSampling,
                               unsigned numberOfSamples, std::shared_ptr<host::Display> display) {
    // The surface is made first because the GL set-up below configures it and asks it for its
    // display.
    _surface = std::make_unique<Surface>(this, toHost(frame), std::move(display));
    _isUseUITextField = true;
    _pixelFormat = pixelFormat;
    _depthFormat = depthFormat;
    _multiSampling = multiSampling;
    _requestedSamples = numberOfSamples;
    _preserveBackbuffer = preserveBackbuffer;
    _hasMarkedText = false;
    if (!setupSurfaceWithSharegroup(sharegroup)) return false;
    _originalRect = frame;
    _keyboardShowNotification.reset();
    // The surface has the screen's full pixel resolution.
    _surface->setContentScaleFactor(_surface->getDisplay()->getScale());
    return true;
}

bool EMEAGLView::setupSurfaceWithSharegroup(host::GLContext* sharegroup) {
    _surface->setOpaque(true);
    _surface->setDrawableProperties(_preserveBackbuffer, _pixelFormat);
    _renderer = EMES2Renderer::create(_depthFormat, convertPixelFormat(_pixelFormat), sharegroup, _multiSampling,
                                      _requestedSamples, _surface->getDisplay());
    if (!_renderer) {
        // A program cannot go on without its surface: a running application ends with this message.
        host::Application::shared().fail("OpenGL ES 2.O is required.");
        return false;
    }
    _context = _renderer->context();
    // This flag alone does not switch discarding on: swapBuffers also needs the extension's
    // function pointer.
    _discardFramebufferSupported = true;
    printGLError("EMEAGLView::setupSurfaceWithSharegroup", __LINE__);
    return true;
}

EMEAGLView::~EMEAGLView() {
    // The observers go first because their callbacks capture this and would otherwise call into a
    // destroyed view. The surface then goes before the renderer, the reverse of the order in which
    // they were made.
    host::NotificationCenter::defaultCenter().removeObserver(this);
    _surface.reset();
    _renderer.reset();
}

// ---- Geometry ----

int EMEAGLView::getWidth() const {
    return _surface->getDrawableWidth();
}

int EMEAGLView::getHeight() const {
    return _surface->getDrawableHeight();
}

// Only the exact 565 name gives 16-bit colour; an empty or unknown name falls to RGBA8.
unsigned EMEAGLView::convertPixelFormat(const std::string& pixelFormat) {
    return pixelFormat == "EAGLColorFormat565" ? kRGB565 : kRGBA8;
}

// Takes the share of the bounds and applies it to the pixel size: with bounds of 400 x 240 at the
// origin and a _size of 800 x 480, the point (100, 60) becomes (200, 120). The bounds must not be
// empty, since their width and height are divisors.
Vec2 EMEAGLView::convertPointFromViewToSurface(const Vec2& point) const {
    const host::Rect bounds = _surface->getBounds();
    return Vec2((point.x - bounds.x) / bounds.width * _size.width,
                (point.y - bounds.y) / bounds.height * _size.height);
}

Rect EMEAGLView::convertRectFromViewToSurface(const Rect& rect) const {
    const host::Rect bounds = _surface->getBounds();
    // The origin is shifted by the bounds' origin before it is scaled; the width and height are
    // lengths and are only scaled.
    return Rect((rect.origin.x - bounds.x) / bounds.width * _size.width,
                (rect.origin.y - bounds.y) / bounds.height * _size.height,
                rect.size.width * _size.width / bounds.width, rect.size.height * _size.height / bounds.height);
}

Rect EMEAGLView::getFrame() const {
    return fromHost(_surface->getFrame());
}

void EMEAGLView::setFrame(const Rect& frame) {
    _surface->setFrame(toHost(frame));
}

Rect EMEAGLView::getBounds() const {
    return fromHost(_surface->getBounds());
}

float EMEAGLView::getContentScaleFactor() const {
    return _surface->getContentScaleFactor();
}

void EMEAGLView::setContentScaleFactor(float scale) {
    _surface->setContentScaleFactor(scale);
}

bool EMEAGLView::isMultipleTouchEnabled() const {
    return _surface->isMultipleTouchEnabled();
}

void EMEAGLView::setMultipleTouchEnabled(bool enabled) {
    _surface->setMultipleTouchEnabled(enabled);
}

host::View* EMEAGLView::getHostView() const {
    return _surface.get();
}

void EMEAGLView::removeFromSuperview() {
    _surface->removeFromSuperview();
    // The window's reference goes last: it may be the view's last.
    if (EMWindow* window = _window) window->viewLeft(this);
}

// ---- Layout and presenting ----

void EMEAGLView::setNeedsLayout() {
    _surface->setNeedsLayout();
}

void EMEAGLView::layoutIfNeeded() {
    _surface->layoutIfNeeded();
}

void EMEAGLView::layoutSubviews() {
    // The renderer's resize works on GL objects, so this view's context has to be current first.
    // _size is read after the resize, since it must match the buffers that now exist.
    host::GLContext::setCurrentContext(_context);
    _renderer->resizeFromLayer(*_surface);
    _size = _renderer->backingSize();
    // A resized surface never shows stale content: the director draws into it at once, when it draws
    // into this view.
    if (_glView) {
        Director* director = Director::getInstance();
        if (director && director->getOpenGLView() == _glView) director->drawScene();
    }
}

// Finishes a frame in a fixed order: resolve the multisampled colour, discard what is no longer
// needed, present the colour renderbuffer, then bind the multisampled framebuffer again.
// Discarding before the resolve would lose the picture.
void EMEAGLView::swapBuffers() {
    const GLsizei width = static_cast<GLsizei>(_size.width);
    const GLsizei height = static_cast<GLsizei>(_size.height);
    if (_multiSampling) {
        // A scissor test left on by the frame would clip the blit to its box and leave the rest of
        // the screen unresolved. It is switched back on afterwards so that the engine finds the
        // state it set.
        const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
        if (scissor) glDisable(GL_SCISSOR_TEST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, _renderer->msaaFrameBuffer());
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, _renderer->defaultFrameBuffer());
        // Source and destination rectangles are identical because OpenGL ES 3 allows no scaling or
        // offset when the source is multisampled.
        glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        if (scissor) glEnable(GL_SCISSOR_TEST);
    }
    // Telling the driver that these contents are finished with spares tile-based GPUs from writing
    // them back to memory. It is only a hint, so the frame is right without it.
    const auto discard = glExtensionFunctions().discardFramebufferEXT;
    if (_discardFramebufferSupported && discard) {
        if (_multiSampling) {
            const GLenum attachments[] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT};
            // The multisampled colour has been resolved and can go. The count picks how much of
            // the array is used: 2 with a depth buffer, 1 for colour alone.
            discard(GL_READ_FRAMEBUFFER, _depthFormat ? 2 : 1, attachments);
        } else if (_depthFormat) {
            // Without multisampling the colour buffer is what gets presented below, so only depth
            // may be discarded.
            const GLenum attachments[] = {GL_DEPTH_ATTACHMENT};
            discard(GL_FRAMEBUFFER, 1, attachments);
        }
    }
    // What is shown is the colour buffer, whatever the frame bound last.
    glBindRenderbuffer(GL_RENDERBUFFER, _renderer->colorRenderBuffer());
    _context->presentRenderbuffer(GL_RENDERBUFFER);
    // The blit left the read and draw targets split between the two framebuffers. The next frame
    // has to draw into the multisampled one, so both are bound back to it.
    if (_multiSampling) glBindFramebuffer(GL_FRAMEBUFFER, _renderer->msaaFrameBuffer());
}

// ---- Touches ----

void EMEAGLView::touchesBegan(const std::vector<TouchPoint>& touches) {
    // A new touch while the keyboard is up first takes the focus from an edit field, and is still
    // passed on to the engine afterwards.
    if (_isKeyboardShown) handleTouchesAfterKeyboardShow();
    passTouches(Phase::BEGAN, touches);
}

void EMEAGLView::touchesMoved(const std::vector<TouchPoint>& touches) {
    passTouches(Phase::MOVED, touches);
}

void EMEAGLView::touchesEnded(const std::vector<TouchPoint>& touches) {
    passTouches(Phase::ENDED, touches);
}

void EMEAGLView::touchesCancelled(const std::vector<TouchPoint>& touches) {
    passTouches(Phase::CANCELLED, touches);
}

// Splits the touches into the parallel arrays the GL view expects, in pixels: x = 100 at a content
// scale of 2 is sent as 200. Touches past kMaxTouchesPerCall are dropped, since the arrays have a
// fixed size.
void EMEAGLView::passTouches(Phase phase, const std::vector<TouchPoint>& touches) {
    intptr_t ids[kMaxTouchesPerCall] = {};
    float xs[kMaxTouchesPerCall] = {};
    float ys[kMaxTouchesPerCall] = {};
    const float scale = getContentScaleFactor();
    int count = 0;
    for (const TouchPoint& touch : touches) {
        if (count == kMaxTouchesPerCall) break;
        ids[count] = touch.id;
        xs[count] = touch.x * scale;
        ys[count] = touch.y * scale;
        ++count;
    }
    GLView* view = Director::getInstance()->getOpenGLView();
    // The director may have no view, for instance before one is set, and an empty list is not
    // reported.
    if (!view || count == 0) return;
    switch (phase) {
        case Phase::BEGAN:
            view->handleTouchesBegin(count, ids, xs, ys);
            break;
        case Phase::MOVED:
            view->handleTouchesMove(count, ids, xs, ys);
            break;
        case Phase::ENDED:
            view->handleTouchesEnd(count, ids, xs, ys);
            break;
        case Phase::CANCELLED:
            view->handleTouchesCancel(count, ids, xs, ys);
            break;
    }
}

// ---- Text input ----

bool EMEAGLView::canBecomeFirstResponder() {
    // Being asked for the focus starts text entry afresh, so leftover composed text is dropped
    // whatever the answer is. The answer is no until becomeFirstResponder has cleared
    // _isUseUITextField.
    _markedText.clear();
    _hasMarkedText = false;
    return !_isUseUITextField;
}

bool EMEAGLView::becomeFirstResponder() {
    // The flag has to change before the request, because canBecomeFirstResponder answers with its
    // opposite and would otherwise refuse the focus.
    _isUseUITextField = false;
    return _surface->becomeFirstResponder();
}

bool EMEAGLView::resignFirstResponder() {
    // Puts the flag back, so the view refuses the focus until becomeFirstResponder is called
    // again.
    _isUseUITextField = true;
    return _surface->resignFirstResponder();
}

bool EMEAGLView::isFirstResponder() const {
    return _surface->isFirstResponder();
}

void EMEAGLView::insertText(const std::string& text) {
    // Inserted text takes the place of any composition in progress; keeping the marked text would
    // let a later unmarkText insert it as well.
    _markedText.clear();
    _hasMarkedText = false;
    IMEDispatcher::getInstance()->dispatchInsertText(text.data(), text.size());
}

void EMEAGLView::deleteBackward() {
    // Drops the whole composition and still sends one delete to the engine.
    _markedText.clear();
    _hasMarkedText = false;
    IMEDispatcher::getInstance()->dispatchDeleteBackward();
}

// Text being composed is only held here and is not dispatched; it reaches the engine when
// unmarkText commits it. An empty string means that no composition is going on.
void EMEAGLView::setMarkedText(const std::string& text) {
    _markedText = text;
    _hasMarkedText = !text.empty();
}

void EMEAGLView::unmarkText() {
    if (!_hasMarkedText) return;
    // The text is moved out and the state cleared before the dispatch, so a listener that calls
    // back finds no composition. With "ni" marked, the first call inserts "ni" once and a second
    // returns at the check above.
    const std::string text = std::move(_markedText);
    _markedText.clear();
    _hasMarkedText = false;
    IMEDispatcher::getInstance()->dispatchInsertText(text.data(), text.size());
}

// ---- The keyboard ----

void EMEAGLView::didMoveToWindow() {
    // Registers once, on the first arrival in a window. Leaving a window or moving to another
    // changes nothing, so no notification is handled twice; the registration lasts until the
    // destructor.
    if (_observing || !_surface->getWindow()) return;
    _observing = true;
    host::NotificationCenter& center = host::NotificationCenter::defaultCenter();
    for (const char* name : {host::kKeyboardWillShowNotification, host::kKeyboardDidShowNotification,
                             host::kKeyboardWillHideNotification, host::kKeyboardDidHideNotification}) {
        // The last argument is the key under which the destructor removes all four observers at
        // once.
        center.addObserver(
            name, [this](const host::Notification& notification) { onUIKeyboardNotification(notification); },
            this);
    }
}

// Example in portrait: a 320 x 480 view at the screen's origin, a content scale of 2 and view
// scales of 2. A keyboard at y = 264 with height 216 gets y = 480 - 264 - 216 = 0, the bottom
// edge. Its 320 points of width become 640 pixels and then 320 design units.
void EMEAGLView::keyboardFrames(const host::Notification& notification, Rect* begin, Rect* end,
                                float* duration) const {
    // 1. The frames in the view's points.
    const host::Rect screen = _surface->getScreenFrame();
    host::Rect b = host::Keyboard::frameOf(notification.userInfo, host::kKeyboardFrameBeginUserInfoKey);
    host::Rect e = host::Keyboard::frameOf(notification.userInfo, host::kKeyboardFrameEndUserInfoKey);
    // The notification gives screen coordinates; subtracting the view's place on the screen makes
    // them relative to the view.
    b.x -= screen.x;
    b.y -= screen.y;
    e.x -= screen.x;
    e.y -= screen.y;
    // A notification without a duration counts as an immediate change of 0 seconds.
    const host::PlistObject* seconds = notification.userInfo.find(host::kKeyboardAnimationDurationUserInfoKey);
    *duration = seconds ? static_cast<float>(seconds->doubleValue()) : 0.0f;
    float viewWidth = screen.width;
    float viewHeight = screen.height;

    // 2. The origin to the bottom left, by orientation before system version 8, always upright since.
    host::Application& application = host::Application::shared();
    // stof reads only the leading number, so "7.1.2" counts as 7.1 and uses the real orientation,
    // while "8.0" goes through the portrait case.
    const int orientation = std::stof(application.getSystemVersion()) < 8.0f
                                ? application.getStatusBarOrientation()
                                : static_cast<int>(host::Application::PORTRAIT);
    for (host::Rect* r : {&b, &e}) {
        switch (orientation) {
            case host::Application::PORTRAIT:
                r->y = viewHeight - r->y - r->height;
                break;
            case host::Application::PORTRAIT_UPSIDE_DOWN:
                // With the screen upside down, y already counts from the edge that the user sees
                // as the bottom, so only x has to be mirrored.
                r->x = viewWidth - (r->x + r->width);
                break;
            case host::Application::LANDSCAPE_RIGHT:
                // The frame is still in portrait axes, so the long side lies in height; swapping
                // sizes and coordinates turns it into the landscape axes.
                std::swap(r->width, r->height);
                std::swap(r->x, r->y);
                break;
            case host::Application::LANDSCAPE_LEFT: {
                std::swap(r->width, r->height);
                // x is overwritten before y needs it, and r->height is by now the old width.
                // Example: in a 320 x 480 view, the frame x = 158, y = 0, 162 x 480 becomes 480 x
                // 162 at (0, 320 - 158 - 162) = (0, 0).
                const float oldX = r->x;
                r->x = r->y;
                r->y = viewWidth - oldX - r->height;
                break;
            }
            default:
                break;
        }
    }
    if (orientation == host::Application::LANDSCAPE_RIGHT || orientation == host::Application::LANDSCAPE_LEFT)
        std::swap(viewWidth, viewHeight);

    // 3. In pixels; 4. the part of the design area below the screen; 5. in design units.
    const float scale = getContentScaleFactor();
    for (host::Rect* r : {&b, &e}) {
        r->x *= scale;
        r->y *= scale;
        r->width *= scale;
        r->height *= scale;
    }
    GLView* view = Director::getInstance()->getOpenGLView();
    const float offset = view ? view->getViewportRect().origin.y : 0.0f;
    if (offset < 0.0f) {
        b.y += offset;
        b.height -= offset;
        e.height -= offset;
    }
    // Without a GL view the scales are 1, so the frames come out in pixels and nothing is divided
    // by a missing scale.
    const float scaleX = view ? view->getScaleX() : 1.0f;
    const float scaleY = view ? view->getScaleY() : 1.0f;
    *begin = Rect(b.x / scaleX, b.y / scaleY, b.width / scaleX, b.height / scaleY);
    *end = Rect(e.x / scaleX, e.y / scaleY, e.width / scaleX, e.height / scaleY);
}

// The frames are converted once and used for all four notifications; the name then picks the
// dispatcher call and the state that changes with it.
void EMEAGLView::onUIKeyboardNotification(const host::Notification& notification) {
    IMEKeyboardNotificationInfo info;
    keyboardFrames(notification, &info.begin, &info.end, &info.duration);
    IMEDispatcher* dispatcher = IMEDispatcher::getInstance();
    const float viewHeight = _surface->getFrame().height;
    if (notification.name == host::kKeyboardWillShowNotification) {
        // A copy is kept so that doAnimationWhenAnotherEditBeClicked can post it again later. It
        // is stored before the dispatch, so listeners already find it in place.
        setKeyboardShowNotification(&notification);
        dispatcher->dispatchKeyboardWillShow(info);
    } else if (notification.name == host::kKeyboardDidShowNotification) {
        dispatcher->dispatchKeyboardDidShow(info);
        _caretRect = info.end;
        _caretRect.origin.y = viewHeight - (info.end.origin.y + info.end.size.height + kSmallSystemFontSize);
        _caretRect.size.height = 0;
        // Set only once the keyboard is fully up and cleared once it is fully gone, so a touch
        // during the slide in does not yet end text entry.
        _isKeyboardShown = true;
    } else if (notification.name == host::kKeyboardWillHideNotification) {
        dispatcher->dispatchKeyboardWillHide(info);
    } else if (notification.name == host::kKeyboardDidHideNotification) {
        _caretRect = Rect();
        dispatcher->dispatchKeyboardDidHide(info);
        _isKeyboardShown = false;
    }
}

// Looks only at direct subviews and stops at the first that has the focus. Returning at once also
// keeps the loop from going on over a list that giving up the focus may have changed.
void EMEAGLView::handleTouchesAfterKeyboardShow() {
    for (host::View* subview : _surface->getSubviews()) {
        if (subview->isFirstResponder()) {
            subview->resignFirstResponder();
            return;
        }
    }
}

void EMEAGLView::doAnimationWhenKeyboardMoveWithDuration(float /*duration*/, float distance) {
    GLView* view = Director::getInstance()->getOpenGLView();
    const float scaleY = view ? view->getScaleY() : 1.0f;
    // Design units become pixels through scaleY, then points through the content scale: a distance
    // of 200 with a scaleY of 1.5 and a content scale of 2 moves the view by 150. Negative
    // distances count as 0.
    const float moved = std::max(distance, 0.0f) * scaleY / getContentScaleFactor();
    // This screen does not animate views: the view is where the move ends at once.
    Rect frame = _originalRect;
    // The move starts from the original frame, not the current one, so repeated calls do not add
    // up and a distance of 0 brings the view back.
    frame.origin.y -= moved;
    setFrame(frame);
}

void EMEAGLView::doAnimationWhenAnotherEditBeClicked() {
    if (!_keyboardShowNotification) return;
    // Copied before posting because the post can come back to onUIKeyboardNotification, which
    // replaces the stored notification and would destroy the one whose fields are being read.
    const host::Notification kept = *_keyboardShowNotification;
    host::NotificationCenter::defaultCenter().post(kept.name, kept.object, kept.userInfo);
}

void EMEAGLView::setKeyboardShowNotification(const host::Notification* notification) {
    // Stores its own copy, so the caller's notification may go away afterwards; null clears the
    // stored one and makes a replay do nothing.
    _keyboardShowNotification = notification ? std::make_unique<host::Notification>(*notification) : nullptr;
}

}  // namespace ember
