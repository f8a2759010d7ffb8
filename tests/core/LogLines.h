#pragma once

#include <string>
#include <vector>

#include "ember/core/Log.h"

namespace ember::test {

// Collects the log lines written while it lives (through the log's console hook; standard output
// still receives them). One at a time.
class LogLines {
public:
    LogLines() {
        storage().clear();
        ember::setLogConsoleHook(&record);
    }
    ~LogLines() { ember::setLogConsoleHook(nullptr); }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;

    const std::vector<std::string>& lines() const { return storage(); }
    void clear() { storage().clear(); }

private:
    static std::vector<std::string>& storage() {
        static std::vector<std::string> lines;
        return lines;
    }
    static void record(const char* line) { storage().emplace_back(line); }
};

}  // namespace ember::test
