#include "engine/base/Trace.h"

#include <cmath>

#include <nlohmann/json.hpp>

namespace stage::trace {

namespace {
// Made on first use and never destroyed: a sink may be set, or turned off, from the constructors and
// destructors of other static objects (a host's trace file), whatever the order of files.
Sink& sink() {
    static Sink* s = new Sink;
    return *s;
}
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

void setSink(Sink s) { sink() = std::move(s); }
bool enabled() { return static_cast<bool>(sink()); }

void setClock(long frame, double seconds) {
    g_frame = frame;
    g_seconds = seconds;
}

void emit(const char* ev, const Fields& fields) {
    const Sink& out = sink();
    if (!out) return;
    nlohmann::ordered_json line = nlohmann::ordered_json::object();
    line["t"] = std::round(g_seconds * 1000.0) / 1000.0;
    line["f"] = g_frame;
    line["ev"] = ev;
    for (const Field& f : fields.items()) line[f.key] = toJson(f.value);
    // Hostile strings (store values, metadata) may not be valid UTF-8: replace rather than throw.
    out(line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

bool File::open(const std::string& name, bool append, bool flushEachLine, Sink observer) {
    if (opened_) close();
    opened_ = true;
    if (name == "-") {
        out_ = stdout;
    } else if (!name.empty()) {
        out_ = std::fopen(name.c_str(), append ? "a" : "w");
        if (!out_) return false;
        owned_ = true;
    }
    if (!out_ && !observer) return true;
    setSink([out = out_, flushEachLine, observer = std::move(observer)](const std::string& line) {
        if (out) {
            std::fwrite(line.data(), 1, line.size(), out);
            std::fputc('\n', out);
            if (flushEachLine) std::fflush(out);
        }
        if (observer) observer(line);
    });
    return true;
}

void File::close() {
    setSink({});
    if (out_ && owned_) std::fclose(out_);
    else if (out_) std::fflush(out_);
    out_ = nullptr;
    owned_ = false;
    opened_ = false;
}

}  // namespace stage::trace
