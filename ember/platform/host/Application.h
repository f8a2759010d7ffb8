#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ember/platform/host/DisplayEvent.h"
#include "ember/platform/host/EventScript.h"
#include "ember/platform/host/Touch.h"

namespace ember::host {

class ApplicationDelegate;
class Display;
class View;

// The running application on the main display: it launches the program, then refreshes 60 times a
// second until it is quit. Each refresh waits for the display (or moves the headless clock on), takes
// the display's events and the script's events of that refresh, drains the main run loop (posted
// functions, layouts, timers), fires the display links and ends the run loop's turn (where the user
// defaults save what the refresh changed). The launch and the end of the run end a turn too.
//
// Touches go to the front-most view of the key window under them and stay with that view until they
// end; a view without multiple touch takes one finger at a time (the first, until it ends). Losing
// the activity or going to the background cancels every touch. Typed text goes to the first
// responder. Main thread only.
class Application {
public:
    enum class State { ACTIVE, INACTIVE, BACKGROUND };
    // Interface orientations.
    enum Orientation { PORTRAIT = 1, PORTRAIT_UPSIDE_DOWN = 2, LANDSCAPE_RIGHT = 3, LANDSCAPE_LEFT = 4 };

    struct Options {
        // A script of events (see EventScript); none when empty.
        std::string scriptPath;
        // More script lines, after the file's.
        std::vector<std::string> scriptLines;
        // Where screenshots go.
        std::string screenshotFolder = ".";
        // The run is quit after this many refreshes; 0 for no limit.
        uint64_t frames = 0;
    };

    static Application& shared();

    // launch, refresh until the run ends, finish. 0, or 1 when the script cannot be read, the launch
    // failed or fail() was called.
    int run(ApplicationDelegate* delegate, const Options& options);

    // Step by step: the launch (the script is read, the display starts, the delegate launches and the
    // application becomes active); false when the script cannot be read.
    bool launch(ApplicationDelegate* delegate, const Options& options);
    // One refresh; false once the run has ended (then nothing happens).
    bool refresh();
    // The end of the run: the display stops, touches are forgotten. The run's status.
    int finish();

    bool isRunning() const { return _running; }
    uint64_t getRefreshCount() const { return _refreshes; }
    State getState() const { return _state; }

    // Quitting: the delegate's willTerminate and its notification; the run ends when the display links
    // are gone (or a few refreshes later).
    void terminate();
    // The run ends after the current step, with status 1 and the message in the log.
    void fail(const std::string& message);

    // The display's events, as if they had come in this refresh.
    void handleEvents(const std::vector<DisplayEvent>& events);
    // A view that goes: its touches are forgotten without a word.
    void forgetView(const View* view);
    std::size_t getActiveTouchCount() const { return _touches.size(); }

    // The interface's orientation: landscape right on a screen wider than high, portrait otherwise,
    // until set.
    int getStatusBarOrientation() const;
    void setStatusBarOrientation(int orientation) { _orientation = orientation; }
    // A pad when the screen's shorter side is 768 points or more.
    bool isPad() const;
    std::string getSystemVersion() const { return "9.0"; }
    bool openURL(const std::string& url);

private:
    Application() = default;

    void handleEvent(const DisplayEvent& event);
    void handleTouch(const DisplayEvent& event);
    void handleText(const DisplayEvent& event);
    void flushTouches();
    void cancelAllTouches();
    void resignActive();
    void becomeActive();
    void enterBackground();
    void enterForeground();
    void endIfDone();

    ApplicationDelegate* _delegate = nullptr;
    std::shared_ptr<Display> _display;
    EventScript _script;
    Options _options;
    State _state = State::ACTIVE;
    bool _running = false;
    bool _terminating = false;
    bool _failed = false;
    bool _hadLinks = false;
    uint64_t _refreshes = 0;
    uint64_t _terminatingRefreshes = 0;
    int _orientation = 0;

    std::map<intptr_t, Touch> _touches;
    // Touches of one phase for one view, gathered into one call.
    std::vector<Touch> _batch;
};

}  // namespace ember::host
