// Ending the process from inside the game (the exit dialog's "yes").
#pragma once

#include <functional>

namespace stage {

// Records the exit in the trace, writes the settings store back, then ends the process at once with the
// status. A host that must outlive the game installs an ender that throws instead.
[[noreturn]] void terminateProcess(int code);

// The ender runs after the store is written; it must not return (throwing is allowed).
void setProcessEnder(std::function<void(int code)> ender);

// What the ender of endGameByThrowing throws: the game has ended itself with this status.
struct GameEnded {
    int code;
};

// Installs an ender that throws GameEnded, for a host that catches it where it called into the game.
void endGameByThrowing();

// A write past the file-size limit (ulimit -f) then fails with EFBIG like a full disk, instead of the signal
// ending the process. Every host calls it first; a handler someone else installed is left in place.
void ignoreFileSizeSignal();

}  // namespace stage
