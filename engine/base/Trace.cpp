#include "engine/base/Trace.h"

#include <cmath>

namespace stage::trace {

namespace {
Sink g_sink;
long g_frame = 0;
double g_seconds = 0;
}  // namespace

void setSink(Sink sink) { g_sink = std::move(sink); }
bool enabled() { return static_cast<bool>(g_sink); }

void setClock(long frame, double seconds) {
    g_frame = frame;
    g_seconds = seconds;
}

void emit(const char* ev, const Fields& fields) {
    if (!g_sink) return;
    Fields line = Fields::object();
    line["t"] = std::round(g_seconds * 1000.0) / 1000.0;
    line["f"] = g_frame;
    line["ev"] = ev;
    for (auto it = fields.begin(); it != fields.end(); ++it) line[it.key()] = it.value();
    // Hostile strings (store values, metadata) may not be valid UTF-8: replace rather than throw.
    g_sink(line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace stage::trace
