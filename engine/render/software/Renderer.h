// The software renderer (and the desktop window's SDL one): paints the frame's DrawList on an SDL renderer,
// one SDL_RenderGeometry call a run. Shots and captures always come from it, so pictures are the same
// whichever renderer shows the game.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <SDL.h>

#include "engine/render/DrawList.h"
#include "engine/render/FrameRenderer.h"
#include "engine/render/Image.h"
#include "engine/render/software/TextureTable.h"

namespace stage {

class Renderer : public FrameRenderer {
public:
    explicit Renderer(SDL_Renderer* target);  // not owned; must outlive this renderer
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    const char* name() const override { return "software"; }
    bool renderFrame() override;
    Image readPixels() const override;

    int outputWidth() const override;
    int outputHeight() const override;
    size_t cachedTextures() const override { return textures_.size(); }

private:
    void clear();  // opaque black

    SDL_Renderer* target_;
    TextureTable textures_;
    DrawList list_;
    std::vector<int> indices_;  // 0 1 2 0 2 3 for each quad, offset by 4 a quad; grown on demand
};

}  // namespace stage
