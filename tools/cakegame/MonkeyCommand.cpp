// cakegame monkey: random touches, drags, back keys and lifecycle calls, with checks after every event.
#include <cstdio>
#include <random>
#include <string>

#include "engine/core/Director.h"
#include "engine/core/Engine.h"
#include "engine/core/Process.h"
#include "engine/events/EventDispatcher.h"
#include "engine/scene/Scene.h"
#include "tools/cakegame/Commands.h"
#include "tools/cakegame/Host.h"

namespace cakegame {

namespace {

// The game ended the process (the exit dialog's "yes"): the monkey starts the game again.
struct GameEnded {
    int code;
};

// What must hold after every event, whatever the player did.
bool invariantsHold(std::string& why) {
    stage::Director& d = stage::Engine::get().director();
    if (!d.runningScene()) {
        why = "no running scene";
        return false;
    }
    if (d.runningScene()->children().empty()) {
        why = "the running scene has no layer";
        return false;
    }
    if (!d.inTransition() && !stage::Engine::get().events().isEnabled()) {
        why = "input is off outside a scene change";
        return false;
    }
    return true;
}

}  // namespace

int monkeyCommand(const Options& options) {
    std::mt19937 rng(options.seed);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    stage::setProcessEnder([](int code) { throw GameEnded{code}; });
    int done = 0, restarts = 0;
    Options o = options;
    while (done < options.events) {
        Host host(o);
        o.traceAppend = true;  // one trace across the restarts
        std::string why;
        if (!host.launch(why)) {
            std::fprintf(stderr, "cakegame monkey: %s\n", why.c_str());
            return 1;
        }
        host.frames(7 * 30);  // past the loading screen
        try {
            for (; done < options.events; ++done) {
                int kind = std::uniform_int_distribution<int>(0, 99)(rng);
                stage::Vec2 a(uniform(0, 960), uniform(0, 640)), b(uniform(0, 960), uniform(0, 640));
                if (kind < 55) {
                    host.touch(stage::EventDispatcher::TouchPhase::Began, a);
                    host.touch(stage::EventDispatcher::TouchPhase::Ended, a);
                } else if (kind < 85) {
                    host.touch(stage::EventDispatcher::TouchPhase::Began, a);
                    int steps = std::uniform_int_distribution<int>(1, 20)(rng);
                    for (int i = 1; i <= steps; ++i) {
                        host.touch(stage::EventDispatcher::TouchPhase::Moved, a + (b - a) * (float(i) / steps));
                        host.frames(1);
                    }
                    host.touch(kind < 80 ? stage::EventDispatcher::TouchPhase::Ended
                                         : stage::EventDispatcher::TouchPhase::Cancelled, b);
                } else if (kind < 92) {
                    host.key(kind % 2 ? 6 : 7);
                } else if (kind < 94) {
                    host.background();
                    host.frames(5);
                    host.foreground();
                } else {
                    host.key(static_cast<int>(uniform(0, 200)));
                }
                host.frames(std::uniform_int_distribution<int>(1, 45)(rng));
                if (!invariantsHold(why)) {
                    std::fprintf(stderr, "cakegame monkey: after event %d (seed %u): %s\n", done, options.seed,
                                 why.c_str());
                    return 1;
                }
            }
        } catch (const GameEnded& e) {
            ++done;
            ++restarts;
            if (e.code != 0) {
                std::fprintf(stderr, "cakegame monkey: the game ended with status %d\n", e.code);
                return 1;
            }
        }
    }
    stage::setProcessEnder({});
    std::printf("cakegame monkey: %d events, seed %u, %d restarts after the exit dialog: no crash\n", done,
                options.seed, restarts);
    return 0;
}

}  // namespace cakegame
