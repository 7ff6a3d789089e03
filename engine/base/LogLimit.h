// Refusals that a careless or hostile host can repeat at any rate (calls off the rendering thread, touches
// beyond the table, sizes out of range): one line per kind a second keeps the log readable and cheap. The
// first line after a held-back spell says how many were held back.
#pragma once

#include <functional>

#include "engine/base/Log.h"

namespace stage {

// As logLine, at most once a second per (tag, kind); `kind` names the refusal, a fixed string.
void logLimited(LogLevel level, const char* tag, const char* kind, const char* fmt, ...)
    __attribute__((format(printf, 4, 5)));

// Tests: the clock the limiter reads, in seconds (empty: the steady clock); every kind is forgotten.
void setLogLimitClock(std::function<double()> clock);

}  // namespace stage

#define STAGE_LOGE_LIMITED(tag, kind, ...) ::stage::logLimited(::stage::LogLevel::Error, tag, kind, __VA_ARGS__)
#define STAGE_LOGW_LIMITED(tag, kind, ...) ::stage::logLimited(::stage::LogLevel::Warn, tag, kind, __VA_ARGS__)
