// A fresh engine on the test's own asset folder, for tests that draw: images written into that folder as
// PNG files, and sprites of them shown on the running scene.
#pragma once

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Color.h"
#include "engine/core/Director.h"
#include "engine/core/Engine.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/TempAssets.h"

namespace testing_support {

class DrawingFixture : public EngineFixture {
protected:
    // A w x h PNG whose left half is `left` and right half `right`.
    void image(const std::string& name, int w, int h, stage::Color left, stage::Color right) const {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                reinterpret_cast<stage::Color*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch)[x] =
                    x < w / 2 ? left : right;
        auto path = std::filesystem::path(assets_.path()) / name;
        std::filesystem::create_directories(path.parent_path());
        ASSERT_EQ(IMG_SavePNG(s, path.c_str()), 0) << IMG_GetError();
        SDL_FreeSurface(s);
    }
    void image(const std::string& name, int w, int h, stage::Color c) const { image(name, w, h, c, c); }

    static std::shared_ptr<stage::Sprite> sprite(const std::string& name, stage::Vec2 at) {
        auto s = stage::Sprite::create(name);
        s->setPosition(at);
        return s;
    }

    // The running scene, holding only the given nodes (a second scene would start a fade).
    stage::Scene* show(std::vector<std::shared_ptr<stage::Node>> nodes) {
        stage::Director& d = stage::Engine::get().director();
        if (!d.runningScene()) d.runWithScene(stage::Scene::create());
        stage::Scene* scene = d.runningScene();
        scene->removeAllChildren();
        for (auto& n : nodes) scene->addChild(n);
        return scene;
    }

    TempAssets assets_;
};

}  // namespace testing_support
