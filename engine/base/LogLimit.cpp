#include "engine/base/LogLimit.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

namespace stage {

namespace {

struct Spell {
    double last = 0;
    unsigned held = 0;
};

// Refusals may come from any thread (that is often what they refuse).
struct Limiter {
    std::mutex mutex;
    std::function<double()> clock;
    // By tag, then kind: as many as the code names. Looked up without making a string, since a flood of
    // refusals is exactly when this runs most.
    std::map<std::string, std::map<std::string, Spell, std::less<>>, std::less<>> kinds;
};

Limiter& limiter() {
    static Limiter* l = new Limiter;  // never destroyed: a refusal may be logged from a static destructor
    return *l;
}

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

void logLimited(LogLevel level, const char* tag, const char* kind, const char* fmt, ...) {
    Limiter& l = limiter();
    unsigned held = 0;
    {
        std::lock_guard<std::mutex> lock(l.mutex);
        const double now = l.clock ? l.clock() : steadySeconds();
        auto byTag = l.kinds.find(std::string_view(tag));
        if (byTag == l.kinds.end()) byTag = l.kinds.emplace(tag, std::map<std::string, Spell, std::less<>>()).first;
        auto it = byTag->second.find(std::string_view(kind));
        const bool fresh = it == byTag->second.end();
        if (fresh) it = byTag->second.emplace(kind, Spell()).first;
        Spell& s = it->second;
        if (!fresh && now - s.last < 1.0) {
            ++s.held;
            return;
        }
        held = s.held;
        s = {now, 0};
    }
    char buf[900];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (held) logLine(level, tag, "%s (%u more held back)", buf, held);
    else logLine(level, tag, "%s", buf);
}

void setLogLimitClock(std::function<double()> clock) {
    Limiter& l = limiter();
    std::lock_guard<std::mutex> lock(l.mutex);
    l.clock = std::move(clock);
    l.kinds.clear();
}

}  // namespace stage
