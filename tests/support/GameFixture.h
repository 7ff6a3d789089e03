// The game launched in-process as the host does it (native entry, surface attributes, launch), with
// helpers to touch, press keys and read the trace and the store.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Application.h"
#include "engine/core/NativeEntry.h"
#include "engine/core/Process.h"
#include "engine/events/EventDispatcher.h"
#include "engine/scene/Scene.h"
#include "engine/services/SettingsStore.h"
#include "engine/services/StoreTrace.h"
#include "tests/support/EngineFixture.h"

namespace testing_support {

// Thrown by the process ender so that a test survives the game ending the process.
struct ProcessEnded {
    int code;
};

class GameFixture : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        stage::setProcessEnder([](int code) { throw ProcessEnded{code}; });
    }
    void TearDown() override {
        stage::setProcessEnder({});
        EngineFixture::TearDown();
    }

    // Records every store write in the trace, as the runner does.
    void observeStore() { stage::traceStoreWrites(stage::Engine::get().store()); }

    void launch() {
        observeStore();
        stage_android_app_init(nullptr);
        auto* app = stage::Application::getInstance();
        ASSERT_NE(app, nullptr);
        app->initGLContextAttrs();
        ASSERT_TRUE(app->applicationDidFinishLaunching());
    }

    stage::SettingsStore& store() { return stage::Engine::get().store(); }
    // The centre of a node's world box, where the runner's tap-node touches it.
    static stage::Vec2 centre(const stage::Node* n) { return n->worldBoundingBox().center(); }
    stage::Scene* scene() { return stage::Engine::get().director().runningScene(); }
    // The running scene's layer (its first child).
    stage::Node* layer() {
        auto* s = scene();
        return (s && !s->children().empty()) ? s->children().front().get() : nullptr;
    }

    void touch(stage::EventDispatcher::TouchPhase phase, stage::Vec2 design) {
        stage::Vec2 view = stage::Engine::get().director().convertToUI(design);
        if (phase == stage::EventDispatcher::TouchPhase::Began) touch_ = std::make_unique<stage::Touch>(0, view);
        else if (touch_) touch_->moveTo(view);
        else touch_ = std::make_unique<stage::Touch>(0, view);
        stage::Engine::get().events().dispatchTouch(phase, *touch_);
    }
    void tap(float x, float y) {
        touch(stage::EventDispatcher::TouchPhase::Began, {x, y});
        touch(stage::EventDispatcher::TouchPhase::Ended, {x, y});
    }
    void key(int code) { stage::Engine::get().events().dispatchKeyReleased(static_cast<stage::KeyCode>(code)); }

    // Indexes of trace lines, from index `from` on, that contain every given piece, in order of appearance.
    std::vector<size_t> find(const std::vector<std::string>& pieces, size_t from = 0) const {
        std::vector<size_t> out;
        for (size_t i = from; i < trace_.size(); ++i) {
            bool all = true;
            for (const auto& p : pieces) all = all && trace_[i].find(p) != std::string::npos;
            if (all) out.push_back(i);
        }
        return out;
    }
    // How many such lines there are.
    size_t count(const std::vector<std::string>& pieces, size_t from = 0) const { return find(pieces, from).size(); }
    // The store writes, as "key=value" strings, in order.
    std::vector<std::string> storeWrites() const {
        std::vector<std::string> out;
        for (const auto& l : trace_) {
            auto j = nlohmann::json::parse(l, nullptr, false);
            if (j.is_discarded() || j.value("ev", "") != "store") continue;
            out.push_back(j["key"].get<std::string>() + "=" + j["value"].dump());
        }
        return out;
    }

    std::unique_ptr<stage::Touch> touch_;
};

}  // namespace testing_support
