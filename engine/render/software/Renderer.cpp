#include "engine/render/software/Renderer.h"

#include <algorithm>
#include <cstddef>

#include "engine/base/Log.h"
#include "engine/core/TextureCache.h"

namespace stage {

Renderer::Renderer(SDL_Renderer* target) : target_(target), textures_(target) {}

Renderer::~Renderer() = default;

int Renderer::outputWidth() const {
    int w = 0, h = 0;
    if (target_) SDL_GetRendererOutputSize(target_, &w, &h);
    return w;
}

int Renderer::outputHeight() const {
    int w = 0, h = 0;
    if (target_) SDL_GetRendererOutputSize(target_, &w, &h);
    return h;
}

namespace {

static_assert(sizeof(Color) == sizeof(SDL_Color) && offsetof(Color, a) == offsetof(SDL_Color, a),
              "the draw list's colours go to SDL as they are");

// An opaque image at full alpha covers what is under it whatever the blend: copying it is the same picture,
// and SDL's software copy is much cheaper than its blend (a full-screen background is most of a light
// scene's frame).
bool copiesOver(const DrawRun& run, const DrawVertex* first, int quads) {
    return run.blend == Blend::Alpha && run.texture && run.texture->opaque() &&
           std::all_of(first, first + size_t(quads) * 4, [](const DrawVertex& v) { return v.color.a == 255; });
}

// Whether a quad is an upright rectangle (edges along the axes, in either of its two windings) that holds the
// whole w x h target.
bool coversTarget(const DrawVertex* q, int w, int h) {
    auto x = [q](int i) { return q[i].position.x; };
    auto y = [q](int i) { return q[i].position.y; };
    bool upright = (y(0) == y(1) && y(2) == y(3) && x(0) == x(3) && x(1) == x(2)) ||
                   (x(0) == x(1) && x(2) == x(3) && y(0) == y(3) && y(1) == y(2));
    return upright && std::min(x(0), x(2)) <= 0 && std::max(x(0), x(2)) >= float(w) && std::min(y(0), y(2)) <= 0 &&
           std::max(y(0), y(2)) >= float(h);
}

}  // namespace

bool Renderer::renderFrame() {
    stats_ = {};
    if (!target_) return false;
    textures_.prune();
    size_t made = textures_.made();
    int width = outputWidth(), height = outputHeight();
    list_.build(width, height);
    stats_.quads = list_.quadCount();

    const auto& runs = list_.runs();
    const auto& vertices = list_.vertices();
    bool cleared = false;
    // The list already joins neighbouring quads of one image and blend mode: a run is one call.
    for (const DrawRun& run : runs) {
        SDL_Texture* tex = run.texture ? textures_.get(run.texture) : nullptr;
        if (run.texture && !tex) continue;  // an image SDL could not take draws nothing
        const int quads = run.quadCount;
        const DrawVertex* first = &vertices[size_t(run.firstQuad) * 4];
        bool copy = copiesOver(run, first, quads);
        // The black under the first picture only shows where that picture does not reach.
        if (!cleared && !(copy && coversTarget(first, width, height))) clear();
        cleared = true;
        if (indices_.size() < size_t(quads) * 6) {
            for (int q = static_cast<int>(indices_.size() / 6); q < quads; ++q)
                for (int k : {0, 1, 2, 0, 2, 3}) indices_.push_back(q * 4 + k);
        }
        SDL_BlendMode mode = copy                      ? SDL_BLENDMODE_NONE
                             : run.blend == Blend::Add ? SDL_BLENDMODE_ADD
                                                       : SDL_BLENDMODE_BLEND;
        if (tex) SDL_SetTextureBlendMode(tex, mode);
        else SDL_SetRenderDrawBlendMode(target_, mode);
        // The draw list's vertices as they stand: positions, colours (SDL's byte order) and image coordinates.
        constexpr int stride = sizeof(DrawVertex);
        SDL_RenderGeometryRaw(target_, tex, &first->position.x, stride,
                              reinterpret_cast<const SDL_Color*>(&first->color), stride, &first->uv.x, stride,
                              quads * 4, indices_.data(), quads * 6, sizeof(int));
        ++stats_.drawCalls;
    }
    if (!cleared) clear();
    list_.clear();
    stats_.textureUploads = static_cast<int>(textures_.made() - made);
    return true;
}

void Renderer::clear() {
    SDL_SetRenderDrawBlendMode(target_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(target_, 0, 0, 0, 255);
    SDL_RenderClear(target_);
}

Image Renderer::readPixels() const {
    Image img;
    if (!target_) return img;
    int w = outputWidth(), h = outputHeight();
    if (w <= 0 || h <= 0) return img;
    img.width = w;
    img.height = h;
    img.pixels.resize(size_t(w) * size_t(h));
    if (SDL_RenderReadPixels(target_, nullptr, SDL_PIXELFORMAT_RGBA32, img.pixels.data(), w * 4) != 0) {
        STAGE_LOGW("RENDER", "cannot read the frame back: %s", SDL_GetError());
        return {};
    }
    return img;
}

}  // namespace stage
