// Ending the process from inside the game (the exit dialog's "yes").
#pragma once

#include <functional>

namespace stage {

// Records the exit in the trace, writes the settings store back, then ends the process at once with the
// status. Tests install their own ender to stay alive.
[[noreturn]] void terminateProcess(int code);

// The ender runs after the store is written; it must not return (throwing is allowed).
void setProcessEnder(std::function<void(int code)> ender);

}  // namespace stage
