#pragma once

#include <string>
#include <vector>

#include "ember/core/Log.h"

namespace ember::test {

// Collects the log lines written while it lives (through the log's console hook), handing them on to
// the hook it found (the director's console), and gives that hook back at the end.
class LogCapture {
public:
    LogCapture() {
        previous() = ember::getLogConsoleHook();
        if (previous() == &record) previous() = nullptr;
        lines().clear();
        ember::setLogConsoleHook(&record);
    }
    ~LogCapture() { ember::setLogConsoleHook(previous()); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::string>& all() const { return lines(); }
    size_t count() const { return lines().size(); }
    std::string first() const { return lines().empty() ? std::string() : lines().front(); }
    void clear() { lines().clear(); }

private:
    static std::vector<std::string>& lines() {
        static std::vector<std::string> l;
        return l;
    }
    static ember::LogConsoleHook& previous() {
        static ember::LogConsoleHook hook = nullptr;
        return hook;
    }
    static void record(const char* line) {
        lines().push_back(line);
        if (ember::LogConsoleHook next = previous()) next(line);
    }
};

}  // namespace ember::test
