// A fresh engine per test: temporary writable folder, the given asset root, the director ready to run.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/backends/headless/HeadlessPlatform.h"
#include "engine/base/Trace.h"
#include "engine/core/Director.h"
#include "engine/core/Engine.h"
#include "engine/scene/Scene.h"
#include "engine/services/HostPreferences.h"

namespace testing_support {

class EngineFixture : public ::testing::Test {
protected:
    ~EngineFixture() override {
        std::error_code ec;
        if (!dataDir_.empty()) std::filesystem::remove_all(dataDir_, ec);
    }
    void SetUp() override { startEngine(); }
    void TearDown() override { stopEngine(); }

    // The platform is headless unless one is given.
    void startEngine(const std::string& assetRoot = "", int w = 960, int h = 640,
                     std::unique_ptr<stage::Platform> platform = nullptr) {
        if (dataDir_.empty()) {
            dataDir_ = (std::filesystem::temp_directory_path() /
                        ("cake_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++)))
                           .string();
            std::filesystem::remove_all(dataDir_);
        }
        stage::EngineConfig c;
        c.assetRoot = assetRoot.empty() ? std::string(CAKE_ASSET_DIR) : assetRoot;
        c.writableDir = dataDir_;
        c.hostPreferences = hostPreferences_;
        if (!platform) platform = std::make_unique<stage::HeadlessPlatform>(stage::Size(float(w), float(h)));
        stage::Engine::start(c, std::move(platform));
        auto view = std::make_unique<stage::View>("test", stage::Size(float(w), float(h)));
        view->setDesignResolutionSize(960, 640, stage::ResolutionPolicy::ExactFit);
        stage::Engine::get().director().setOpenGLView(std::move(view));
        stage::Engine::get().director().setAnimationInterval(1.0f / 30);
        trace_.clear();
        stage::trace::setSink([this](const std::string& line) { trace_.push_back(line); });
    }

    void stopEngine() {
        stage::trace::setSink({});
        stage::Engine::shutdown();
    }

    // Starts the engine again on the same writable folder (a "next run" of the app).
    void restartEngine() {
        stopEngine();
        startEngine();
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) stage::Engine::get().director().mainLoop();
    }
    void seconds(double s) { frames(static_cast<int>(s * 30 + 0.5)); }
    long frame() const { return stage::Engine::get().director().frameCount(); }

    // Trace lines with the given event name.
    std::vector<std::string> events(const std::string& ev) const {
        std::vector<std::string> out;
        for (const auto& l : trace_)
            if (l.find("\"ev\":\"" + ev + "\"") != std::string::npos) out.push_back(l);
        return out;
    }

    std::string dataDir_;
    std::vector<std::string> trace_;
    // Set before the engine starts: the host's own preference store (none: the library's file).
    std::function<std::unique_ptr<stage::HostPreferences>()> hostPreferences_;
    static inline int counter_ = 0;
};

// The same with an empty scene running, for tests that put their nodes on stage.
class SceneFixture : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        scene_ = stage::Scene::create();
        stage::Engine::get().director().runWithScene(scene_);
    }
    std::shared_ptr<stage::Scene> scene_;
};

}  // namespace testing_support
