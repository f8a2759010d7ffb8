/*
 * Formats each message into a temporary heap buffer, prints it as one line and passes the same
 * text to an optional hook. The hook is one process-wide atomic pointer, so threads can set and
 * read it without a lock.
 */
#include "ember/core/Log.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ember {

namespace {

constexpr size_t kLogBufferSize = 16384;

std::atomic<LogConsoleHook>& consoleHook() {
    static std::atomic<LogConsoleHook> hook{nullptr};
    return hook;
}

}  // namespace

void setLogConsoleHook(LogConsoleHook hook) { consoleHook().store(hook); }

LogConsoleHook getLogConsoleHook() { return consoleHook().load(); }

void logv(const char* format, va_list args) {
    char* buffer = static_cast<char*>(std::malloc(kLogBufferSize));
    if (!buffer) return;

    va_list copy;
    va_copy(copy, args);
    // At most 16380 characters and a terminator are written, which leaves room in the 16384 bytes
    // for the line break.
    int written = std::vsnprintf(buffer, kMaxLogLength + 1, format ? format : "", copy);
    va_end(copy);
    if (written < 0) {
        // A format error does not go away with a bigger buffer: say so instead of looping.
        std::snprintf(buffer, kLogBufferSize, "(log: invalid format \"%.200s\")", format ? format : "");
    }

    // Measured again because written counts the message before it was cut.
    const size_t length = std::strlen(buffer);
    buffer[length] = '\n';
    std::fwrite(buffer, 1, length + 1, stdout);
    std::fflush(stdout);
    buffer[length] = '\0';

    if (LogConsoleHook hook = consoleHook().load()) hook(buffer);
    std::free(buffer);
}

void log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    logv(format, args);
    va_end(args);
}

}  // namespace ember
