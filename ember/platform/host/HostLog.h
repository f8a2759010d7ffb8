#pragma once

namespace ember::host {

// Receives each log line of the host, without its line break.
using LogSink = void (*)(const char* line);

// The host's log: formats printf-style and hands the line to the sink; without one the line goes to
// standard output, flushed. The platform layer installs a sink that passes the lines on to the
// engine's log.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Null puts standard output back.
void setLogSink(LogSink sink);

}  // namespace ember::host
