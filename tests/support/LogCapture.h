#pragma once

#include <string>
#include <vector>

#include "ember/core/Log.h"

namespace ember::test {

// Collects the log lines written while it lives (through the log's console hook), then gives the hook
// back to whoever had it.
class LogCapture {
public:
    LogCapture() : _previous(ember::getLogConsoleHook()) {
        lines().clear();
        ember::setLogConsoleHook(&record);
    }
    ~LogCapture() { ember::setLogConsoleHook(_previous); }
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
    static void record(const char* line) { lines().push_back(line); }

    ember::LogConsoleHook _previous;
};

}  // namespace ember::test
