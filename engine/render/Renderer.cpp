/*
 * Draws the current scene through an SDL renderer and reads the result back as pixels or a PNG. A
 * frame clears the target, picks the scene, builds the matrix from design units to output pixels
 * and walks the nodes in draw order. Painting a node appends quads to shared vertex and index
 * lists, which a flush sends as one batch with one texture and then empties, so quads must be
 * flushed before the texture changes. The SDL renderer is borrowed and must outlive this object.
 */
#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/Engine.h"
#include "engine/core/TextureCache.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/WebView.h"

namespace stage {

namespace {

constexpr Size kDefaultDesign{960, 640};

// Clamped before the cast so the result fits a byte, and rounded to nearest: 0.5 gives 127.5,
// stored as 128.
uint8_t toByte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// Only alpha takes the opacity: alpha 128 at opacity 0.5 gives 64, with the colour channels left
// unmultiplied.
SDL_Color tint(Color c, float opacity) {
    return {c.r, c.g, c.b, toByte(opacity * (c.a / 255.0f))};
}

}  // namespace

Renderer::Renderer(SDL_Renderer* target) : target_(target), textures_(target) {}

Renderer::~Renderer() {
    // The disc is held outside the texture cache, so clearing the cache does not free it.
    textures_.clear();
    if (disc_) SDL_DestroyTexture(disc_);
}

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

bool Renderer::renderFrame() {
    if (!target_) return false;
    SDL_SetRenderDrawBlendMode(target_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(target_, 0, 0, 0, 255);
    SDL_RenderClear(target_);
    // With no engine the black frame still counts as drawn.
    if (!Engine::running()) return true;
    textures_.prune();

    Director& director = Engine::get().director();
    Size design = director.openGLView() ? director.openGLView()->designResolutionSize() : kDefaultDesign;
    if (design.width <= 0 || design.height <= 0) design = kDefaultDesign;
    // A 960x640 design on a 1920x1280 output scales x by 2 and y by -2, then adds 1280 to y:
    // design (0, 0) lands at (0, 1280), the bottom left.
    float w = static_cast<float>(outputWidth()), h = static_cast<float>(outputHeight());
    // Exact fit, each axis on its own; design y grows upwards, screen y downwards.
    Affine screen{w / design.width, 0, 0, -h / design.height, 0, h};

    Scene* scene = director.runningScene();
    // The scenes swap at the midpoint: progress 0.49 still shows the running one, 0.5 the incoming
    // one. A null scene leaves the frame black.
    if (director.inTransition() && director.fadeProgress() >= 0.5f) scene = director.incomingScene();
    if (scene) drawTree(*scene, screen);

    if (float black = director.fadeBlackness(); black > 0) {
        SDL_SetRenderDrawBlendMode(target_, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(target_, 0, 0, 0, toByte(black));
        SDL_RenderFillRect(target_, nullptr);
    }
    return true;
}

// The first cast that fits wins, so a new kind derived from one of these must be tested ahead of
// its base to get its own drawing.
void Renderer::drawTree(Node& root, const Affine& screen) {
    for (const DrawItem& item : drawOrder(root)) {
        if (item.opacity <= 0) continue;
        // The few node kinds that paint; every other node is only a group.
        if (auto* s = dynamic_cast<const Sprite*>(item.node)) drawSprite(*s, item, screen);
        else if (auto* p = dynamic_cast<const ProgressTimer*>(item.node)) drawProgress(*p, item, screen);
        else if (auto* ps = dynamic_cast<const ParticleSystem*>(item.node)) drawParticles(*ps, item, screen);
        else if (auto* wv = dynamic_cast<const WebView*>(item.node)) drawWebView(*wv, item, screen);
    }
}

void Renderer::quad(const Affine& m, Rect r, float u0, float v0, float u1, float v1, SDL_Color c) {
    // Indices count from the start of the whole batch: the second quad has base 4 and adds 4, 5, 6
    // and 4, 6, 7, two triangles sharing a diagonal.
    int base = static_cast<int>(vertices_.size());
    auto vert = [&](float x, float y, float u, float v) {
        Vec2 p = m.apply({x, y});
        vertices_.push_back(SDL_Vertex{{p.x, p.y}, c, {u, v}});
    };
    // Node space has y up: the rect's bottom edge takes the texture's bottom row (v1).
    vert(r.minX(), r.maxY(), u0, v0);
    vert(r.maxX(), r.maxY(), u1, v0);
    vert(r.maxX(), r.minY(), u1, v1);
    vert(r.minX(), r.minY(), u0, v1);
    for (int i : {0, 1, 2, 0, 2, 3}) indices_.push_back(base + i);
}

void Renderer::flush(SDL_Texture* tex) {
    if (!indices_.empty())
        SDL_RenderGeometry(target_, tex, vertices_.data(), static_cast<int>(vertices_.size()), indices_.data(),
                           static_cast<int>(indices_.size()));
    vertices_.clear();
    indices_.clear();
}

void Renderer::drawSprite(const Sprite& s, const DrawItem& item, const Affine& screen) {
    Size cs = s.contentSize();
    if (cs.width <= 0 || cs.height <= 0) return;
    SDL_Texture* tex = textures_.get(s.texture());
    if (!tex) return;  // a missing image draws nothing
    float u0 = 0, u1 = 1;
    // Mirrors the picture by swapping texture edges, leaving the corners where they are.
    if (s.flippedX()) std::swap(u0, u1);
    quad(screen * item.world, Rect(0, 0, cs.width, cs.height), u0, 0, u1, 1, tint(s.color(), item.opacity));
    flush(tex);
}

void Renderer::drawProgress(const ProgressTimer& p, const DrawItem& item, const Affine& screen) {
    // Only the bar kind is drawn; nothing in the game uses the radial one.
    const Sprite* s = p.sprite();
    if (p.type() != ProgressTimer::Type::Bar || !s) return;
    Size cs = p.contentSize();
    Rect r = p.visibleRect();
    // Also keeps the divisions by the content size below away from zero.
    if (cs.width <= 0 || cs.height <= 0 || r.size.width <= 0 || r.size.height <= 0) return;
    SDL_Texture* tex = textures_.get(s->texture());
    if (!tex) return;
    // The picture is cut, not squeezed: 25 of 100 units visible from the left gives u 0 to 0.25,
    // or 1 to 0.75 when flipped.
    float u0 = r.minX() / cs.width, u1 = r.maxX() / cs.width;
    if (s->flippedX()) u0 = 1 - u0, u1 = 1 - u1;
    // Texture v runs down while node y runs up: the lowest 10 of 40 units give v 0.75 to 1.
    float v0 = 1 - r.maxY() / cs.height, v1 = 1 - r.minY() / cs.height;
    quad(screen * item.world, r, u0, v0, u1, v1, tint(s->color(), item.opacity * (s->opacity() / 255.0f)));
    flush(tex);
}

void Renderer::drawParticles(const ParticleSystem& ps, const DrawItem& item, const Affine& screen) {
    const ParticleSim* sim = ps.sim();
    if (!sim || sim->particles().empty()) return;
    SDL_Texture* tex = ps.texture() ? textures_.get(ps.texture()) : discTexture();
    if (!tex) return;
    // Particles live in the emitter's parent space: a trail stays where it was laid.
    Affine m = screen * item.parentWorld;
    for (const Particle& p : sim->particles()) {
        if (p.size <= 0) continue;
        float half = p.size / 2;
        SDL_Color c{toByte(p.color.r), toByte(p.color.g), toByte(p.color.b), toByte(p.color.a * item.opacity)};
        // An alpha that rounds to 0 would add nothing, so its quad is spared.
        if (c.a == 0) continue;
        Affine local;  // the particle's own square: centred on it, turned clockwise by its rotation
        if (p.rotation != 0) {
            // A positive angle in y-up space turns anticlockwise, hence the minus: rotation 90
            // gives a = 0, b = -1, pointing the square's x axis down.
            float rad = -p.rotation * std::numbers::pi_v<float> / 180.0f;
            local.a = std::cos(rad), local.b = std::sin(rad), local.c = -local.b, local.d = local.a;
        }
        local.tx = p.position.x, local.ty = p.position.y;
        quad(m * local, Rect(-half, -half, p.size, p.size), 0, 0, 1, 1, c);
    }
    // Blend mode belongs to the texture, which sprites may share through the cache. It has to be
    // set before the flush and put back after it, or they would be drawn additively too.
    if (ps.additive()) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_ADD);
    flush(tex);
    if (ps.additive()) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
}

void Renderer::drawWebView(const WebView& wv, const DrawItem& item, const Affine& screen) {
    // No browser on the desktop: a blank page with a thin border marks where the page would be.
    Size cs = wv.contentSize();
    if (cs.width <= 0 || cs.height <= 0) return;
    Affine m = screen * item.world;
    // Capped at half of each side so the inner rect never turns negative: a page 2 units wide gets
    // a border of 1 and an inner width of 0.
    float border = std::min({1.5f, cs.width / 2, cs.height / 2});
    quad(m, Rect(0, 0, cs.width, cs.height), 0, 0, 1, 1, tint({160, 160, 160, 255}, item.opacity));
    quad(m, Rect(border, border, cs.width - 2 * border, cs.height - 2 * border), 0, 0, 1, 1,
         tint({255, 255, 255, 255}, item.opacity));
    flush(nullptr);
}

// Kept after the first success; a failure leaves it null, so the next call tries again.
SDL_Texture* Renderer::discTexture() {
    if (disc_) return disc_;
    constexpr int n = 32;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, n, n, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    // White, opaque in the middle, fading to nothing at the rim.
    auto* px = static_cast<uint8_t*>(s->pixels);
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            // Pixel centres mapped to -1..1: column 0 gives -0.96875 and column 31 gives 0.96875,
            // so the disc is symmetric.
            float dx = (x + 0.5f) / n * 2 - 1, dy = (y + 0.5f) / n * 2 - 1;
            float d = std::sqrt(dx * dx + dy * dy);
            // Full alpha up to distance 0.4, half at 0.7 and none from 1 on, which clears the
            // corners.
            float t = std::clamp((d - 0.4f) / 0.6f, 0.0f, 1.0f);
            // Rows are stepped by the surface's pitch, which may exceed the 128 bytes of pixels.
            uint8_t* p = px + y * s->pitch + x * 4;
            p[0] = p[1] = p[2] = 255;
            p[3] = toByte(1 - t * t * (3 - 2 * t));
        }
    }
    disc_ = SDL_CreateTextureFromSurface(target_, s);
    SDL_FreeSurface(s);
    if (disc_) SDL_SetTextureBlendMode(disc_, SDL_BLENDMODE_BLEND);
    else STAGE_LOGW("RENDER", "cannot make the particle disc: %s", SDL_GetError());
    return disc_;
}

Image Renderer::readPixels() const {
    Image img;
    if (!target_) return img;
    int w = outputWidth(), h = outputHeight();
    if (w <= 0 || h <= 0) return img;
    img.width = w;
    img.height = h;
    img.pixels.resize(size_t(w) * size_t(h));
    // RGBA32 means R, G, B, A in memory order on any byte order, as Image expects; the row pitch
    // of w * 4 relies on Color being four bytes.
    if (SDL_RenderReadPixels(target_, nullptr, SDL_PIXELFORMAT_RGBA32, img.pixels.data(), w * 4) != 0) {
        STAGE_LOGW("RENDER", "cannot read the frame back: %s", SDL_GetError());
        // A fresh Image, because the one filled in above already has its size and would pass
        // valid() without holding the frame.
        return {};
    }
    return img;
}

bool Renderer::savePNG(const std::string& path) const { return writePNG(readPixels(), path); }

}  // namespace stage
