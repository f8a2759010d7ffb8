/*
 * Turns a text script into events keyed by refresh number. parse() takes the text line by line,
 * reads the frame number, and hands the rest to parseEvent(), which picks the kind from the first
 * word and reads that kind's arguments. The helpers share one cursor per line, so words must be
 * read in order. Errors travel back as a message, and the first one ends the parse.
 */
#include "ember/platform/host/EventScript.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "ember/platform/host/FileManager.h"
#include "ember/platform/host/HostLog.h"

namespace ember::host {

namespace {

using Kind = DisplayEvent::Kind;

// A cursor over one script line that only moves forward. A carriage return counts as a blank, so
// files with CRLF line ends read the same as others.
struct Line {
    std::string text;
    size_t at = 0;

    void skipBlanks() {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r')) ++at;
    }
    // Moves the cursor past blanks as a side effect; parse() relies on this when it looks for # at
    // the cursor.
    bool atEnd() {
        skipBlanks();
        return at >= text.size();
    }
    std::string word() {
        skipBlanks();
        const size_t start = at;
        while (at < text.size() && text[at] != ' ' && text[at] != '\t' && text[at] != '\r') ++at;
        return text.substr(start, at - start);
    }
    // A quoted string; false when the quotes do not close.
    bool quoted(std::string* out) {
        skipBlanks();
        if (at >= text.size() || text[at] != '"') return false;
        ++at;
        out->clear();
        while (at < text.size()) {
            const char c = text[at++];
            if (c == '"') return true;
            if (c == '\\' && at < text.size()) {
                const char next = text[at++];
                if (next != '"' && next != '\\') return false;
                *out += next;
            } else {
                *out += c;
            }
        }
        return false;
    }
};

bool toNumber(const std::string& text, double* out) {
    if (text.empty()) return false;
    char* end = nullptr;
    // strtod sets errno on a range error but never clears it, so an old value would reject a good
    // number.
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    // The whole text must be the number: "12x" fails on *end, "1e999" on errno, and "inf" and
    // "nan" on the finite test.
    if (errno || !end || *end || !std::isfinite(value)) return false;
    *out = value;
    return true;
}

// key=value words into numbers; false for a word that is not one of `keys` or not a number.
bool keyedNumbers(Line& line, const std::vector<std::string>& keys, std::vector<double>* values,
                  std::string* error) {
    // NAN marks a key not seen yet. toNumber() refuses NaN, so a value from the script cannot be
    // mistaken for a missing one. The keys may come in a different order, and a repeated key keeps
    // its last value.
    values->assign(keys.size(), NAN);
    while (!line.atEnd()) {
        const std::string word = line.word();
        const size_t equals = word.find('=');
        if (equals == std::string::npos) {
            *error = "\"" + word + "\" is not key=value";
            return false;
        }
        const std::string key = word.substr(0, equals);
        size_t index = 0;
        while (index < keys.size() && keys[index] != key) ++index;
        double value = 0;
        if (index == keys.size() || !toNumber(word.substr(equals + 1), &value)) {
            *error = "\"" + word + "\" is not a number for one of the keys";
            return false;
        }
        (*values)[index] = value;
    }
    for (size_t i = 0; i < keys.size(); ++i) {
        if (std::isnan((*values)[i])) {
            *error = "\"" + keys[i] + "\" is missing";
            return false;
        }
    }
    return true;
}

bool touchEvent(Line& line, DisplayEvent* event, std::string* error) {
    std::vector<double> v;
    if (!keyedNumbers(line, {"id", "x", "y"}, &v, error)) return false;
    // The bound keeps the id well inside intptr_t, even one of 32 bits, before the cast.
    if (v[0] != std::floor(v[0]) || std::fabs(v[0]) > 1e9) {
        *error = "the touch id is not a whole number";
        return false;
    }
    event->touchId = static_cast<intptr_t>(v[0]);
    event->x = static_cast<float>(v[1]);
    event->y = static_cast<float>(v[2]);
    return true;
}

// "interruption" gives the begin kind for both forms; parseEvent() changes it once it has read the
// next word.
bool simpleKind(const std::string& word, Kind* kind) {
    static const std::pair<const char*, Kind> kinds[] = {
        {"down", Kind::TOUCH_DOWN},           {"move", Kind::TOUCH_MOVE},
        {"up", Kind::TOUCH_UP},               {"cancel", Kind::TOUCH_CANCEL},
        {"resign", Kind::RESIGN_ACTIVE},      {"active", Kind::BECOME_ACTIVE},
        {"background", Kind::ENTER_BACKGROUND}, {"foreground", Kind::ENTER_FOREGROUND},
        {"text", Kind::TEXT},                 {"mark", Kind::MARKED_TEXT},
        {"unmark", Kind::UNMARK_TEXT},        {"backspace", Kind::BACKSPACE},
        {"accel", Kind::ACCELERATION},        {"orientation", Kind::ORIENTATION},
        {"screenshot", Kind::SCREENSHOT},     {"quit", Kind::QUIT},
        {"interruption", Kind::INTERRUPTION_BEGIN},
    };
    for (const auto& [name, k] : kinds) {
        if (word == name) {
            *kind = k;
            return true;
        }
    }
    return false;
}

// The event after "frame N": false, with the reason, when it is not one.
bool parseEvent(Line& line, uint64_t frame, DisplayEvent* event, std::string* error) {
    const std::string name = line.word();
    if (!simpleKind(name, &event->kind)) {
        *error = name.empty() ? "no event after the frame" : "\"" + name + "\" is no event";
        return false;
    }
    // Touches and accelerations return directly, because keyedNumbers() has already read to the
    // end of the line. The other kinds break out to the check for leftover words below the switch.
    switch (event->kind) {
        case Kind::TOUCH_DOWN:
        case Kind::TOUCH_MOVE:
        case Kind::TOUCH_UP:
        case Kind::TOUCH_CANCEL:
            return touchEvent(line, event, error);
        case Kind::TEXT:
        case Kind::MARKED_TEXT:
            if (!line.quoted(&event->text)) {
                *error = "the text is not in closed double quotes";
                return false;
            }
            break;
        case Kind::INTERRUPTION_BEGIN: {
            const std::string which = line.word();
            if (which != "begin" && which != "end") {
                *error = "an interruption begins or ends";
                return false;
            }
            if (which == "end") event->kind = Kind::INTERRUPTION_END;
            break;
        }
        case Kind::ACCELERATION: {
            std::vector<double> v;
            if (!keyedNumbers(line, {"x", "y", "z"}, &v, error)) return false;
            event->ax = v[0];
            event->ay = v[1];
            event->az = v[2];
            return true;
        }
        case Kind::ORIENTATION: {
            double value = 0;
            if (!toNumber(line.word(), &value) || value != std::floor(value) || value < 1 || value > 4) {
                *error = "the orientation is 1, 2, 3 or 4";
                return false;
            }
            event->orientation = static_cast<int>(value);
            break;
        }
        case Kind::SCREENSHOT: {
            char name[32];
            // Frame 7 gives frame-0007.png. Longer numbers are not cut to four digits: the largest
            // frame parse() accepts has 13, which makes 23 characters and fits the buffer.
            std::snprintf(name, sizeof name, "frame-%04llu.png", static_cast<unsigned long long>(frame));
            event->text = line.atEnd() ? std::string(name) : line.word();
            if (!EventScript::isScreenshotName(event->text)) {
                *error = "\"" + event->text + "\" is not a plain file name ending .png";
                return false;
            }
            break;
        }
        default:
            break;
    }
    if (!line.atEnd()) {
        *error = "more after the event than it takes";
        return false;
    }
    return true;
}

}  // namespace

bool EventScript::isScreenshotName(const std::string& name) {
    // Five characters is the shortest name possible: one before ".png". With the first-character
    // rule and no slash in the allowed set, a name cannot lead out of the folder it is joined to.
    if (name.size() < 5 || name.size() > 200 || name[0] == '.') return false;
    if (name.compare(name.size() - 4, 4, ".png") != 0) return false;
    for (const char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '.' || c == '_' || c == '-';
        if (!plain) return false;
    }
    return true;
}

bool EventScript::load(const std::string& path) {
    std::vector<uint8_t> bytes;
    std::string reason;
    if (!FileManager::defaultManager().contentsAtPath(path, bytes, &reason)) {
        log("EventScript::load: %s cannot be read: %s", path.c_str(), reason.c_str());
        return false;
    }
    return parse(std::string(bytes.begin(), bytes.end()), path);
}

bool EventScript::parse(const std::string& text, const std::string& origin) {
    // Lines are added to a copy that replaces the script only after the last one has passed, so a
    // bad line leaves the script as it was. Starting from the present events means a second parse
    // adds to the first.
    std::map<uint64_t, std::vector<DisplayEvent>> events = _events;
    std::istringstream lines(text);
    std::string raw;
    int number = 0;
    while (std::getline(lines, raw)) {
        ++number;
        Line line{raw, 0};
        if (line.atEnd() || line.text[line.at] == '#') continue;
        std::string error;
        double frame = 0;
        DisplayEvent event;
        // The tests run from left to right, and each word() call takes the next word, so their
        // order matters. The upper bound keeps the number exact in a double and in range for the
        // cast. Since strtod reads it, "1e2" is frame 100.
        if (line.word() != "frame" || !toNumber(line.word(), &frame) || frame < 1 || frame > 1e12 ||
            frame != std::floor(frame)) {
            error = "a line starts with \"frame N\", N a refresh from 1";
        } else {
            // The result can be ignored because parseEvent() fills in the error wherever it
            // returns false; the test below looks at that text.
            parseEvent(line, static_cast<uint64_t>(frame), &event, &error);
        }
        if (!error.empty()) {
            log("EventScript: %s:%d: %s", origin.c_str(), number, error.c_str());
            return false;
        }
        // Appending keeps events of one frame in line order, even when lines for other frames
        // stand between them.
        events[static_cast<uint64_t>(frame)].push_back(event);
    }
    _events = std::move(events);
    return true;
}

// Looks the frame up with find() rather than [], which would insert an empty entry and so change
// empty() and lastFrame().
std::vector<DisplayEvent> EventScript::eventsAt(uint64_t frame) const {
    auto it = _events.find(frame);
    return it == _events.end() ? std::vector<DisplayEvent>() : it->second;
}

}  // namespace ember::host
