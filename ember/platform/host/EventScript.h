#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ember/platform/host/DisplayEvent.h"

namespace ember::host {

// What happens to a run, refresh by refresh: one event a line, "frame N" (the refresh, from 1) then
// the event. Blank lines and lines starting with # are skipped.
//
//   frame 60 down id=1 x=600 y=240     a finger touches the screen (points; id names the finger)
//   frame 61 move id=1 x=610 y=240     ... moves, is lifted, or is cancelled
//   frame 62 up id=1 x=610 y=240
//   frame 63 cancel id=1 x=610 y=240
//   frame 70 resign | active           the application loses or regains its activity
//   frame 71 background | foreground   ... goes to the background and comes back
//   frame 72 interruption begin | end  the audio session is interrupted, and the interruption ends
//   frame 80 text "é"                  typed text (UTF-8; \" and \\ inside the quotes)
//   frame 81 mark "ni"                 an input method composes, then commits what it composed
//   frame 82 unmark
//   frame 83 backspace
//   frame 90 accel x=0.5 y=0 z=-0.87   the accelerometer reads this from now on (in g)
//   frame 91 orientation 3             the interface turns (1 portrait, 2 upside down, 3 landscape
//                                      right, 4 landscape left)
//   frame 100 screenshot [shot.png]    the frame presented next is written to the screenshot folder
//                                      (default name frame-0100.png; a plain file name ending .png)
//   frame 120 quit                     the application is asked to quit
class EventScript {
public:
    EventScript() = default;

    // Reads the file; false, with a log line naming the line and what is wrong, for a file that
    // cannot be read or a line that is not an event (the script is then unchanged).
    bool load(const std::string& path);
    // Lines as in a file; `origin` names them in log lines.
    bool parse(const std::string& text, const std::string& origin);

    // The events of refresh `frame`, in the order of their lines.
    std::vector<DisplayEvent> eventsAt(uint64_t frame) const;
    bool empty() const { return _events.empty(); }
    // The last refresh that has an event (0 when none has).
    uint64_t lastFrame() const { return _events.empty() ? 0 : _events.rbegin()->first; }

    // A plain file name for a screenshot: letters, digits, '.', '_' and '-', ending ".png", not
    // starting with '.'.
    static bool isScreenshotName(const std::string& name);

private:
    std::map<uint64_t, std::vector<DisplayEvent>> _events;
};

}  // namespace ember::host
