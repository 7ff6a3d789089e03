// The run trace: one JSON object per line, {"t": seconds, "f": frame, "ev": name, ...fields}.
// Engine services and the game report what they were asked to do; the runner decides where it goes.
#pragma once

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

namespace stage::trace {

using Fields = nlohmann::ordered_json;
using Sink = std::function<void(const std::string& line)>;

void setSink(Sink sink);  // empty sink turns the trace off
bool enabled();
void setClock(long frame, double seconds);  // the director stamps every frame
void emit(const char* ev, const Fields& fields = Fields::object());

}  // namespace stage::trace
