/*
 * Ends the process in a fixed order, with a last step that a host can replace by one that throws.
 */
#include "engine/core/Process.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "engine/base/Trace.h"
#include "engine/core/Engine.h"

namespace stage {

namespace {
std::function<void(int)> g_ender;
}

void setProcessEnder(std::function<void(int)> ender) { g_ender = std::move(ender); }

void endGameByThrowing() {
    setProcessEnder([](int code) { throw GameEnded{code}; });
}

void terminateProcess(int code) {
    trace::emit("exit", {{"code", code}});
    if (Engine::running()) Engine::get().saveStore();
    if (g_ender) g_ender(code);
    // _exit writes out no stdio buffers, so pending output is flushed first.
    std::fflush(nullptr);
    _exit(code);
}

}  // namespace stage
