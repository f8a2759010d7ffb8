#pragma once

#include <cstdarg>

namespace ember {

// Longest message a log line keeps; a longer one is cut.
constexpr int kMaxLogLength = 16380;

// Formats printf-style, appends a line break, writes the line to standard output and flushes it,
// then hands it to the log console when one is installed.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logv(const char* format, va_list args);

// The console that receives every log line (without its line break) besides standard output.
// Installed by whoever owns a console (the director); logging itself never creates one.
using LogConsoleHook = void (*)(const char* line);
void setLogConsoleHook(LogConsoleHook hook);
LogConsoleHook getLogConsoleHook();

}  // namespace ember
