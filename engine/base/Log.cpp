/*
 * Formats a printf-style message into a stack buffer and passes it to the installed sink, or to
 * standard error without one. Quiet mode is tested first, so a dropped line costs no formatting.
 */
#include "engine/base/Log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace stage {

namespace {
std::atomic<bool> g_quiet{false};
std::atomic<LogSink> g_sink{nullptr};
}  // namespace

void setLogSink(LogSink sink) { g_sink = sink; }

void setLogQuiet(bool quiet) { g_quiet = quiet; }
bool logQuiet() { return g_quiet; }

void logLine(LogLevel level, const char* tag, const char* fmt, ...) {
    if (g_quiet) return;
    static const char kLetters[] = {'D', 'I', 'W', 'E'};
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    // Text beyond 1023 characters is cut, and the buffer still ends with a null.
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    // One load serves both the test and the call, so a sink cleared meanwhile by another thread
    // cannot be called as null.
    if (LogSink sink = g_sink) return sink(level, tag, buf);
    std::fprintf(stderr, "%c/%s: %s\n", kLetters[static_cast<int>(level)], tag, buf);
}

}  // namespace stage
