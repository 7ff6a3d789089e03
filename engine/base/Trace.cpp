#include "engine/base/Trace.h"

#include <cerrno>
#include <cmath>
#include <cstring>

#include <nlohmann/json.hpp>

#include "engine/base/Log.h"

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

// The file behind a host's sink. A failed write is logged once: a full disk would otherwise fail every line.
struct File::Output {
    std::FILE* file = nullptr;
    std::string name;
    bool owned = false;  // not standard output
    bool failed = false;

    void fail() {
        if (failed) return;
        failed = true;
        const int err = errno;
        STAGE_LOGE("TRACE", "cannot write the trace %s: %s; the lines from here on are lost",
                   owned ? name.c_str() : "on standard output", std::strerror(err));
    }
    void write(const std::string& line, bool flush) {
        if (failed) return;
        if (std::fwrite(line.data(), 1, line.size(), file) != line.size() || std::fputc('\n', file) == EOF ||
            (flush && std::fflush(file) != 0))
            fail();
    }
    // The last buffered lines reach the file here, so a full disk may show only now.
    void finish() {
        if (!file) return;
        const int status = owned ? std::fclose(file) : std::fflush(file);
        file = nullptr;
        if (status != 0) fail();
    }
};

bool File::open(const std::string& name, bool append, bool flushEachLine, Sink observer) {
    if (opened_) close();
    opened_ = true;
    out_ = std::make_shared<Output>();
    out_->name = name;
    if (name == "-") {
        out_->file = stdout;
    } else if (!name.empty()) {
        out_->file = std::fopen(name.c_str(), append ? "a" : "w");
        if (!out_->file) return false;
        out_->owned = true;
    }
    if (!out_->file && !observer) return true;
    setSink([out = out_, flushEachLine, observer = std::move(observer)](const std::string& line) {
        if (out->file) out->write(line, flushEachLine);
        if (observer) observer(line);
    });
    return true;
}

bool File::close() {
    setSink({});
    bool ok = true;
    if (out_) {
        out_->finish();
        ok = !out_->failed;
        out_.reset();
    }
    opened_ = false;
    return ok;
}

bool File::failed() const { return out_ && out_->failed; }

}  // namespace stage::trace
