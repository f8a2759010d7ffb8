/*
 * Formats each line into a buffer of fixed size and passes it to the installed sink or to standard
 * output.
 */
#include "ember/platform/host/HostLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace ember::host {

namespace {

// A line longer than this is cut.
constexpr int kMaxLineLength = 16380;

// A function-local static, so logging works even during the static initialisation of other units.
std::atomic<LogSink>& sink() {
    static std::atomic<LogSink> installed{nullptr};
    return installed;
}

}  // namespace

void setLogSink(LogSink newSink) {
    sink().store(newSink);
}

void log(const char* format, ...) {
    std::string line(kMaxLineLength + 1, '\0');
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(line.data(), line.size(), format ? format : "", args);
    va_end(args);
    if (written < 0) {
        line = std::string("(log: invalid format \"") + (format ? format : "") + "\")";
    } else {
        // vsnprintf returns the length the whole text would have had: 20000 is cut to 16380, while
        // 12 shrinks the buffer to 12 characters.
        line.resize(static_cast<size_t>(written) < line.size() ? static_cast<size_t>(written) : line.size() - 1);
    }

    if (LogSink installed = sink().load()) {
        installed(line.c_str());
        return;
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

}  // namespace ember::host
