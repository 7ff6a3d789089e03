// Logcat-like diagnostic lines: "D/tag: message" on standard error, or wherever the host's build sends them.
#pragma once

namespace stage {

enum class LogLevel { Debug, Info, Warn, Error };

// printf-style; a trailing newline is added.
void logLine(LogLevel level, const char* tag, const char* fmt, ...) __attribute__((format(printf, 3, 4)));

// Where lines go instead of standard error (null: back to standard error). Set by the host before the first
// line; the message comes without a trailing newline.
using LogSink = void (*)(LogLevel level, const char* tag, const char* message);
void setLogSink(LogSink sink);

// Quiet mode drops every line (the runner is quiet unless --verbose).
void setLogQuiet(bool quiet);
bool logQuiet();

}  // namespace stage

#define STAGE_LOGD(tag, ...) ::stage::logLine(::stage::LogLevel::Debug, tag, __VA_ARGS__)
#define STAGE_LOGW(tag, ...) ::stage::logLine(::stage::LogLevel::Warn, tag, __VA_ARGS__)
#define STAGE_LOGE(tag, ...) ::stage::logLine(::stage::LogLevel::Error, tag, __VA_ARGS__)
