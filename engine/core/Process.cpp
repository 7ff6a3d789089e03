/*
 * Ends the process, or hands the exit to an installed ender, once a running engine's settings are
 * written.
 */
#include "engine/core/Process.h"

#include <unistd.h>

#include <csignal>  // with sigaction, which POSIX adds to it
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
    // A throwing ender leaves here. Without one, _exit skips atexit handlers and stdio buffers,
    // hence the flush.
    if (g_ender) g_ender(code);
    std::fflush(nullptr);
    _exit(code);
}

void ignoreFileSizeSignal() {
    struct sigaction now {};
    if (sigaction(SIGXFSZ, nullptr, &now) != 0) return;
    // With SA_SIGINFO the handler is in sa_sigaction, so the flag is tested before sa_handler is
    // read.
    if ((now.sa_flags & SA_SIGINFO) || now.sa_handler != SIG_DFL) return;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, nullptr);
}

}  // namespace stage
