#pragma once

#include <string>
#include <vector>

#include "ember/core/Log.h"

namespace ember::test {

// Collects the log lines written while it lives (through the log's console hook).
class LogCapture {
public:
    LogCapture() {
        lines().clear();
        ember::setLogConsoleHook(&record);
    }
    ~LogCapture() { ember::setLogConsoleHook(nullptr); }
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
};

}  // namespace ember::test
