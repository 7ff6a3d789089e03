#include "engine/platform/HostRecording.h"

#include "engine/core/Director.h"
#include "engine/core/Engine.h"
#include "engine/platform/DesignGrid.h"

namespace stage {

bool HostRecording::start(const HostOptions& o, std::string& error) {
    script_.close();
    if (o.record.empty()) return true;
    // The options a replay needs to see what the session saw, as they would be typed.
    std::string args;
    for (const auto& [name, value] : o.settings)
        args.append(" --set ").append(ScriptRecorder::shellWord(std::string(name).append("=").append(value)));
    if (!o.assets.empty()) args.append(" --assets ").append(ScriptRecorder::shellWord(o.assets));
    // The store the session started from is the host's; a replay starts from an empty one.
    // (The host's build has named the data folder by now.)
    const std::string note = "the session started from the store its host kept (in " + o.data +
                             " or its HostPreferences); if that was not empty, replay with --data on a copy of it";
    return script_.open(o.record, "libcakegame.so under a Java host", args, note, error);
}

Vec2 HostRecording::touch(EventDispatcher::TouchPhase phase, int pointer, Vec2 pixels) {
    if (!active()) return pixels;
    const View* view = Engine::get().director().openGLView();
    GridTouch t = view ? snapToDesignGrid(*view, pixels) : GridTouch{pixels, pixels};
    script_.touch(phase, pointer, t.design);
    return t.pixels;
}

void HostRecording::surfaceChanged(int width, int height) {
    // Touches are written in design points, which a replay's own screen maps back the same.
    if (active())
        script_.comment("the surface became " + std::to_string(width) + "x" + std::to_string(height) + " here");
}

}  // namespace stage
