#include "engine/base/Trace.h"

#include <cmath>

#include <nlohmann/json.hpp>

namespace stage::trace {

namespace {
Sink g_sink;
long g_frame = 0;
double g_seconds = 0;

nlohmann::ordered_json toJson(const Value& value) {
    return std::visit([](const auto& v) { return nlohmann::ordered_json(v); }, value.data());
}
}  // namespace

Fields::Fields(std::initializer_list<Field> fields) {
    for (const Field& f : fields) {
        bool seen = false;
        for (const Field& kept : items_) seen = seen || kept.key == f.key;
        if (!seen) items_.push_back(f);
    }
}

Value& Fields::operator[](std::string_view key) {
    for (Field& f : items_)
        if (f.key == key) return f.value;
    return items_.emplace_back(std::string(key), Value()).value;
}

void setSink(Sink sink) { g_sink = std::move(sink); }
bool enabled() { return static_cast<bool>(g_sink); }

void setClock(long frame, double seconds) {
    g_frame = frame;
    g_seconds = seconds;
}

void emit(const char* ev, const Fields& fields) {
    if (!g_sink) return;
    nlohmann::ordered_json line = nlohmann::ordered_json::object();
    line["t"] = std::round(g_seconds * 1000.0) / 1000.0;
    line["f"] = g_frame;
    line["ev"] = ev;
    for (const Field& f : fields.items()) line[f.key] = toJson(f.value);
    // Hostile strings (store values, metadata) may not be valid UTF-8: replace rather than throw.
    g_sink(line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace stage::trace
