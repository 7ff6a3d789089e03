// The run trace: one JSON object per line, {"t": seconds, "f": frame, "ev": name, ...fields}.
// Engine services and the game report what they were asked to do; the runner decides where it goes.
// The JSON writer stays in Trace.cpp: a caller only names its fields, in the order they are written.
#pragma once

#include <concepts>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace stage::trace {

// One field's value: a string, a bool, a whole number (signed or not) or a floating-point number.
class Value {
public:
    using Data = std::variant<std::string, bool, std::int64_t, std::uint64_t, double>;

    Value() = default;
    Value(std::string s) : data_(std::move(s)) {}
    Value(std::string_view s) : data_(std::string(s)) {}
    Value(const char* s) : data_(std::string(s ? s : "")) {}
    Value(bool b) : data_(b) {}
    template <std::signed_integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>) Value(T n) : data_(static_cast<std::int64_t>(n)) {}
    template <std::unsigned_integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>) Value(T n) : data_(static_cast<std::uint64_t>(n)) {}
    template <std::floating_point T>
    Value(T x) : data_(static_cast<double>(x)) {}

    const Data& data() const { return data_; }

private:
    Data data_;
};

struct Field {
    Field(std::string k, Value v) : key(std::move(k)), value(std::move(v)) {}
    std::string key;
    Value value;
};

// Fields in the order they were given; a key given twice keeps its first place and its first value,
// and assigning through operator[] replaces the value in place.
class Fields {
public:
    Fields() = default;
    Fields(std::initializer_list<Field> fields);
    static Fields object() { return {}; }

    Value& operator[](std::string_view key);  // appends the key when it is new
    const std::vector<Field>& items() const { return items_; }

private:
    std::vector<Field> items_;
};

using Sink = std::function<void(const std::string& line)>;

void setSink(Sink sink);  // empty sink turns the trace off
bool enabled();
void setClock(long frame, double seconds);  // the director stamps every frame
void emit(const char* ev, const Fields& fields = Fields::object());

// Where a host sends the trace: a file, or standard output for "-", a line each, and every line also to an
// observer if there is one. Open installs the sink; close turns the trace off, then closes the file (the
// destructor does so when it was opened).
class File {
public:
    File() = default;
    ~File() {
        if (opened_) close();
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // False when the file cannot be made. An empty name with no observer leaves the trace off. With
    // `flushEachLine` a reader following the file (or a host ending the process) always has whole lines.
    // A write that fails later (a full disk, a size limit) is logged once; the lines after it are dropped.
    bool open(const std::string& name, bool append, bool flushEachLine, Sink observer = {});
    // False when some line could not be written (already logged).
    bool close();
    // True once a line could not be written.
    bool failed() const;

private:
    struct Output;
    std::shared_ptr<Output> out_;  // shared with the sink
    bool opened_ = false;
};

}  // namespace stage::trace
