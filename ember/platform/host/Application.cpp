/*
 * Drives a run from launch to exit status. Each refresh gathers display and script events, turns
 * them into life-cycle, text and touch calls, then drains the run loop and fires the display
 * links; endIfDone decides whether another follows. Touches take a two-stage path: handleTouch
 * records the finger in _touches and queues it in _batch, and flushTouches hands the queue to the
 * view. Life-cycle changes step through _state, and a step that does not fit the current state is
 * ignored. launch has to come before refresh, and finish reads the status that the run left in
 * _failed.
 */
#include "ember/platform/host/Application.h"

#include "ember/platform/host/ApplicationDelegate.h"
#include "ember/platform/host/ApplicationNotifications.h"
#include "ember/platform/host/AudioSession.h"
#include "ember/platform/host/Display.h"
#include "ember/platform/host/DisplayLink.h"
#include "ember/platform/host/HostLog.h"
#include "ember/platform/host/MotionManager.h"
#include "ember/platform/host/NotificationCenter.h"
#include "ember/platform/host/RunLoop.h"
#include "ember/platform/host/View.h"
#include "ember/platform/host/Window.h"

namespace ember::host {

namespace {

// Refreshes a quitting application waits for its display links to go.
constexpr uint64_t kTerminationRefreshes = 10;

void notify(const char* name) {
    NotificationCenter::defaultCenter().post(name, &Application::shared());
}

}  // namespace

Application& Application::shared() {
    static Application* application = new Application();  // outlives the views that leave it at exit
    return *application;
}

int Application::run(ApplicationDelegate* delegate, const Options& options) {
    // An unreadable script leaves _failed false, so finish would report 0 here; its result is
    // dropped and 1 returned, but it still clears the state.
    if (!launch(delegate, options)) {
        finish();
        return 1;
    }
    while (refresh()) {
    }
    return finish();
}

bool Application::launch(ApplicationDelegate* delegate, const Options& options) {
    _delegate = delegate;
    _options = options;
    _script = EventScript();
    _display = Display::main();
    _running = true;
    _terminating = false;
    _failed = false;
    _hadLinks = false;
    // The counters and flags start afresh, so a second run in the same process does not inherit
    // the status or the touches of the first.
    _refreshes = 0;
    _terminatingRefreshes = 0;
    _touches.clear();
    _batch.clear();
    if (!options.scriptPath.empty() && !_script.load(options.scriptPath)) return false;
    std::string lines;
    for (const std::string& line : options.scriptLines) lines += line + "\n";
    if (!lines.empty() && !_script.parse(lines, "the options")) return false;

    _display->start();
    // becomeActive does nothing unless the state is INACTIVE, so this makes the delegate hear
    // didBecomeActive after didFinishLaunching.
    _state = State::INACTIVE;
    if (_delegate && !_delegate->didFinishLaunching()) {
        log("Application::launch: the program did not finish launching");
        // The failure does not return early: activation and the end of the turn still happen, then
        // endIfDone stops the run before its first refresh.
        _failed = true;
    }
    becomeActive();
    // The launch is the run loop's first turn.
    RunLoop::main().endTurn();
    endIfDone();
    return true;
}

bool Application::refresh() {
    if (!_running) return false;
    _display->waitForRefresh();
    // Counted before the script is asked, so the first refresh takes the script's events for 1,
    // not 0.
    ++_refreshes;
    std::vector<DisplayEvent> events;
    _display->pollEvents(&events);
    const std::vector<DisplayEvent> scripted = _script.eventsAt(_refreshes);
    // Scripted events go after the display's, so on one refresh a real touch is handled before a
    // scripted one.
    events.insert(events.end(), scripted.begin(), scripted.end());
    handleEvents(events);
    // Posted functions (layouts among them) and timers, then the frame.
    RunLoop::main().drain();
    DisplayLink::refresh();
    // Checked after the display links have fired, so the last counted refresh still draws: with
    // frames = 3 the third frame is complete before terminate is called.
    if (_options.frames && _refreshes >= _options.frames && !_terminating) terminate();
    // What the refresh changed in the user defaults is saved together.
    RunLoop::main().endTurn();
    endIfDone();
    return _running;
}

void Application::endIfDone() {
    const bool links = DisplayLink::activeCount() > 0;
    if (_failed) {
        _running = false;
    } else if (_terminating) {
        // Called once a refresh, so the count is one of refreshes. With links that stay, counts 1
        // to 10 let the run go on and the eleventh ends it; without links it ends at once.
        if (!links || ++_terminatingRefreshes > kTerminationRefreshes) _running = false;
    } else if (_hadLinks && !links) {
        // The program's frame loop is gone for good (its director ended itself).
        _running = false;
    }
    _hadLinks = links;
}

int Application::finish() {
    RunLoop::main().endTurn();
    // _display is set by launch and dropped below, so a finish without a launch, or a second one,
    // has no display to stop.
    const bool wasStarted = _display != nullptr;
    _touches.clear();
    _batch.clear();
    _running = false;
    _delegate = nullptr;
    if (wasStarted) _display->stop();
    _display = nullptr;
    _state = State::ACTIVE;
    return _failed ? 1 : 0;
}

void Application::terminate() {
    // The flag is set before the delegate is called, so a terminate from inside willTerminate
    // returns here and the program is told once a run.
    if (!_running || _terminating) return;
    _terminating = true;
    if (_delegate) _delegate->willTerminate();
    notify(kApplicationWillTerminateNotification);
}

void Application::fail(const std::string& message) {
    log("%s", message.c_str());
    // Outside a run the message is only logged; the status of a finished run stays as it was.
    if (_running) _failed = true;
}

int Application::getStatusBarOrientation() const {
    // 0 means not set, as the orientations start at 1. Without one the screen's shape decides, and
    // a square screen counts as portrait.
    if (_orientation) return _orientation;
    const std::shared_ptr<Display> display = _display ? _display : Display::main();
    return display->getWidth() > display->getHeight() ? LANDSCAPE_RIGHT : PORTRAIT;
}

bool Application::isPad() const {
    const std::shared_ptr<Display> display = _display ? _display : Display::main();
    // The shorter side makes the answer independent of rotation: 1024 x 768 and 768 x 1024 both
    // give 768, a pad, while 1136 x 640 gives 640, which is not.
    const float shorter = display->getWidth() < display->getHeight() ? display->getWidth() : display->getHeight();
    return shorter >= 768.0f;
}

bool Application::openURL(const std::string& url) {
    const std::shared_ptr<Display> display = _display ? _display : Display::main();
    return display->openURL(url);
}

// ---- Life cycle ----

void Application::resignActive() {
    if (_state != State::ACTIVE) return;
    // Done while the state is still ACTIVE, so views get their cancellations before the delegate
    // hears of the change.
    cancelAllTouches();
    _state = State::INACTIVE;
    if (_delegate) _delegate->willResignActive();
    notify(kApplicationWillResignActiveNotification);
}

void Application::becomeActive() {
    if (_state != State::INACTIVE) return;
    _state = State::ACTIVE;
    if (_delegate) _delegate->didBecomeActive();
    notify(kApplicationDidBecomeActiveNotification);
}

void Application::enterBackground() {
    // An active application passes through INACTIVE, with that step's delegate call and
    // notification, before BACKGROUND. One already in the background is stopped by the check
    // below.
    resignActive();
    if (_state != State::INACTIVE) return;
    _state = State::BACKGROUND;
    if (_delegate) _delegate->didEnterBackground();
    notify(kApplicationDidEnterBackgroundNotification);
}

void Application::enterForeground() {
    if (_state != State::BACKGROUND) return;
    _state = State::INACTIVE;
    if (_delegate) _delegate->willEnterForeground();
    notify(kApplicationWillEnterForegroundNotification);
    becomeActive();
}

// ---- Events ----

void Application::handleEvents(const std::vector<DisplayEvent>& events) {
    for (const DisplayEvent& event : events) handleEvent(event);
    // Whatever the last event left in the batch goes out now, so no touch waits for the next
    // refresh.
    flushTouches();
}

void Application::handleEvent(const DisplayEvent& event) {
    using Kind = DisplayEvent::Kind;
    switch (event.kind) {
        case Kind::TOUCH_DOWN:
        case Kind::TOUCH_MOVE:
        case Kind::TOUCH_UP:
        case Kind::TOUCH_CANCEL:
            handleTouch(event);
            return;
        default:
            break;
    }
    // Queued touches are delivered before any other event takes effect, which keeps the order of
    // arrival: a touch down followed by QUIT reaches its view before willTerminate.
    flushTouches();
    switch (event.kind) {
        case Kind::RESIGN_ACTIVE:
            resignActive();
            break;
        case Kind::BECOME_ACTIVE:
            becomeActive();
            break;
        case Kind::ENTER_BACKGROUND:
            enterBackground();
            break;
        case Kind::ENTER_FOREGROUND:
            enterForeground();
            break;
        case Kind::INTERRUPTION_BEGIN:
            AudioSession::sharedInstance().raiseInterruptionBegin();
            break;
        case Kind::INTERRUPTION_END:
            AudioSession::sharedInstance().raiseInterruptionEnd();
            break;
        case Kind::ACCELERATION:
            MotionManager::setDeviceAcceleration(event.ax, event.ay, event.az);
            break;
        case Kind::ORIENTATION:
            _orientation = event.orientation;
            break;
        case Kind::SCREENSHOT:
            if (_display) _display->captureNextPresent(_options.screenshotFolder + "/" + event.text);
            break;
        case Kind::QUIT:
            terminate();
            break;
        default:
            handleText(event);
            break;
    }
}

void Application::handleText(const DisplayEvent& event) {
    View* responder = View::getFirstResponder();
    // Text with no responder to take it is dropped, not kept for a later one.
    if (!responder || !responder->takesTextInput()) return;
    switch (event.kind) {
        case DisplayEvent::Kind::TEXT:
            responder->insertText(event.text);
            break;
        case DisplayEvent::Kind::MARKED_TEXT:
            responder->setMarkedText(event.text);
            break;
        case DisplayEvent::Kind::UNMARK_TEXT:
            responder->unmarkText();
            break;
        case DisplayEvent::Kind::BACKSPACE:
            responder->deleteBackward();
            break;
        default:
            break;
    }
}

void Application::handleTouch(const DisplayEvent& event) {
    Touch touch;
    if (event.kind == DisplayEvent::Kind::TOUCH_DOWN) {
        // A finger that lands while the application is not active, or whose identifier is still
        // held, is ignored.
        if (_state != State::ACTIVE || _touches.count(event.touchId)) return;
        Window* window = Window::getKeyWindow();
        View* view = window ? window->hitTest(event.x, event.y) : nullptr;
        // The bare window takes no touches; a finger that hits no view inside it is not recorded.
        if (!view || view == window) return;
        if (!view->isMultipleTouchEnabled()) {
            for (const auto& [id, active] : _touches) {
                if (active.view == view) return;  // the first finger owns the view until it ends
            }
        }
        touch.id = event.touchId;
        touch.view = view;
        touch.phase = Touch::Phase::BEGAN;
    } else {
        auto it = _touches.find(event.touchId);
        // Moves and ends of a finger whose down was ignored or cancelled stop here, so a view does
        // not get an end without its beginning.
        if (it == _touches.end()) return;
        touch = it->second;
        touch.phase = event.kind == DisplayEvent::Kind::TOUCH_MOVE ? Touch::Phase::MOVED
                      : event.kind == DisplayEvent::Kind::TOUCH_UP ? Touch::Phase::ENDED
                                                                   : Touch::Phase::CANCELLED;
    }
    touch.x = event.x;
    touch.y = event.y;
    if (touch.phase == Touch::Phase::ENDED || touch.phase == Touch::Phase::CANCELLED) {
        // The finger leaves the map now, though its ENDED or CANCELLED copy waits in the batch, so
        // the same identifier can go down again within the refresh.
        _touches.erase(touch.id);
    } else {
        _touches[touch.id] = touch;
    }
    // Every entry of a batch shares phase and view, so comparing the front is enough. Two downs on
    // one view followed by a move give one touchesBegan with two touches, then a new batch for the
    // move.
    if (!_batch.empty() && (_batch.front().phase != touch.phase || _batch.front().view != touch.view))
        flushTouches();
    _batch.push_back(touch);
}

void Application::flushTouches() {
    if (_batch.empty()) return;
    // The queue is moved to a local before the view is called, so a handler that leads back to
    // cancelAllTouches or forgetView changes _batch, not the vector the pointers refer to. Those
    // pointers last until this method returns.
    const std::vector<Touch> batch = std::move(_batch);
    _batch.clear();
    std::vector<const Touch*> touches;
    for (const Touch& t : batch) touches.push_back(&t);
    View* view = batch.front().view;
    switch (batch.front().phase) {
        case Touch::Phase::BEGAN:
            view->touchesBegan(touches);
            break;
        case Touch::Phase::MOVED:
            view->touchesMoved(touches);
            break;
        case Touch::Phase::ENDED:
            view->touchesEnded(touches);
            break;
        case Touch::Phase::CANCELLED:
            view->touchesCancelled(touches);
            break;
    }
}

void Application::cancelAllTouches() {
    // Pending downs and moves go out first, so a view sees a touch begin before it is cancelled.
    flushTouches();
    while (!_touches.empty()) {
        Touch touch = _touches.begin()->second;
        // Erased before any view is called, and the loop starts from begin() again, so a handler
        // that alters _touches leaves no stale iterator.
        _touches.erase(_touches.begin());
        touch.phase = Touch::Phase::CANCELLED;
        if (!_batch.empty() && _batch.front().view != touch.view) flushTouches();
        _batch.push_back(touch);
    }
    flushTouches();
}

void Application::forgetView(const View* view) {
    // Both containers hold the view's raw pointer, so both must be purged; an entry left behind
    // would later be used to call a view that is gone.
    for (auto it = _touches.begin(); it != _touches.end();) {
        it = it->second.view == view ? _touches.erase(it) : std::next(it);
    }
    std::vector<Touch> kept;
    for (const Touch& t : _batch) {
        if (t.view != view) kept.push_back(t);
    }
    _batch = std::move(kept);
}

}  // namespace ember::host
