// Shared driver of the flavour selection and the activity board tests: the game's search paths, the store
// observed, scenes started directly, fades waited out, node centres and trace lines read back.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Director.h"
#include "engine/core/Engine.h"
#include "engine/core/FileUtils.h"
#include "engine/scene/Node.h"
#include "game/activities/ActivityBoard.h"
#include "game/activities/CakeSelection.h"
#include "game/assets/RequiredAssets.h"
#include "tests/support/GameFixture.h"

namespace testing_support {

class SelectionScenes : public GameFixture {
protected:
    using Phase = stage::EventDispatcher::TouchPhase;

    void SetUp() override {
        GameFixture::SetUp();
        prepare();
    }
    // A new engine on an emptied writable folder: the next case of a table starts from a fresh install.
    void freshRun() {
        stopEngine();
        std::error_code ec;
        std::filesystem::remove_all(dataDir_, ec);
        startEngine();
        prepare();
    }
    void prepare() {
        for (const auto& d : cake::assetSearchPaths()) stage::Engine::get().files().addSearchPath(d);
        observeStore();
    }

    stage::Director& director() { return stage::Engine::get().director(); }

    // The layer of the running scene, if it is a T.
    template <class T>
    T* running() {
        return dynamic_cast<T*>(layer());
    }
    // The layer of the scene fading in, if it is a T.
    template <class T>
    T* incoming() {
        auto* s = director().incomingScene();
        return s && !s->children().empty() ? dynamic_cast<T*>(s->children().front().get()) : nullptr;
    }

    // Runs T as the first scene: it enters and finishes its entrance at once, between frames.
    template <class T>
    T* start() {
        director().runWithScene(T::createScene());
        return running<T>();
    }
    cake::GamePlaySceneCakeSelection* startSelection() { return start<cake::GamePlaySceneCakeSelection>(); }
    // The flavour selection after its intro step, every cake selectable.
    cake::GamePlaySceneCakeSelection* startChoosing() {
        auto* s = startSelection();
        frames(31);
        return s;
    }
    cake::GamePlayScenceSelection* startBoard() { return start<cake::GamePlayScenceSelection>(); }
    // The board after its second intro step, every board open.
    cake::GamePlayScenceSelection* startOpenBoard() {
        auto* b = startBoard();
        frames(101);
        return b;
    }

    // Frames until no fade is running; returns how many it took (-1 when it never ends).
    int settle(int limit = 200) {
        for (int n = 0; n < limit; ++n) {
            if (!director().inTransition()) return n;
            frames(1);
        }
        return -1;
    }

    void tapNode(const stage::Node* n) {
        ASSERT_NE(n, nullptr);
        stage::Vec2 p = centre(n);
        tap(p.x, p.y);
    }

    // Trace lines from a mark on, parsed; with an event name, only those events.
    size_t mark() const { return trace_.size(); }
    std::vector<nlohmann::json> since(size_t from, const std::string& ev = "") const {
        std::vector<nlohmann::json> out;
        for (size_t i = from; i < trace_.size(); ++i) {
            auto j = nlohmann::json::parse(trace_[i], nullptr, false);
            if (!j.is_discarded() && (ev.empty() || j.value("ev", "") == ev)) out.push_back(j);
        }
        return out;
    }
    // Compact names of what happened since a mark: "scene:X", "anim:NAME", "effect:FILE", "stop_all",
    // "store:KEY=VALUE", in order.
    std::vector<std::string> happenings(size_t from) const {
        std::vector<std::string> out;
        for (const auto& j : since(from)) {
            std::string ev = j.value("ev", "");
            if (ev == "scene") out.push_back("scene:" + j["name"].get<std::string>());
            else if (ev == "anim") out.push_back("anim:" + j["name"].get<std::string>());
            else if (ev == "effect") out.push_back("effect:" + j["file"].get<std::string>());
            else if (ev == "effect_stop_all") out.push_back("stop_all");
            else if (ev == "store") out.push_back("store:" + j["key"].get<std::string>() + "=" + j["value"].dump());
        }
        return out;
    }
    std::vector<std::string> scenesSince(size_t from) const {
        std::vector<std::string> out;
        for (const auto& j : since(from, "scene")) out.push_back(j["name"]);
        return out;
    }
};

}  // namespace testing_support
