#include "engine/render/DrawList.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/Director.h"
#include "engine/core/Engine.h"
#include "engine/core/TextureCache.h"
#include "engine/render/DrawOrder.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/WebView.h"

namespace stage {

namespace {

constexpr Size kDefaultDesign{960, 640};

uint8_t toByte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

Color tint(Color c, float opacity) { return {c.r, c.g, c.b, toByte(opacity * (c.a / 255.0f))}; }

const std::shared_ptr<Texture> kPlain;  // runs of plain colour carry no image

}  // namespace

DrawList::DrawList() = default;
DrawList::~DrawList() = default;

Affine DrawList::screenTransform(int width, int height) {
    Director& director = Engine::get().director();
    Size design = director.openGLView() ? director.openGLView()->designResolutionSize() : kDefaultDesign;
    if (design.width <= 0 || design.height <= 0) design = kDefaultDesign;
    float w = static_cast<float>(width), h = static_cast<float>(height);
    // Each axis on its own; design y grows upwards, screen y downwards.
    return Affine{w / design.width, 0, 0, -h / design.height, 0, h};
}

void DrawList::build(int width, int height) {
    clear();
    if (!Engine::running() || width <= 0 || height <= 0) return;
    Director& director = Engine::get().director();
    Scene* scene = director.runningScene();
    if (director.inTransition() && director.fadeProgress() >= 0.5f) scene = director.incomingScene();
    if (scene) drawTree(*scene, screenTransform(width, height));
    if (float black = director.fadeBlackness(); black > 0)
        quad(kPlain, Blend::Alpha, Affine::identity(), Rect(0, 0, float(width), float(height)), 0, 0, 1, 1,
             {0, 0, 0, toByte(black)});
}

void DrawList::drawTree(Node& root, const Affine& screen) {
    for (const DrawItem& item : drawOrder(root)) {
        if (item.opacity <= 0) continue;
        // The few node kinds that paint; every other node is only a group.
        if (auto* s = dynamic_cast<const Sprite*>(item.node)) drawSprite(*s, item, screen);
        else if (auto* p = dynamic_cast<const ProgressTimer*>(item.node)) drawProgress(*p, item, screen);
        else if (auto* ps = dynamic_cast<const ParticleSystem*>(item.node)) drawParticles(*ps, item, screen);
        else if (auto* wv = dynamic_cast<const WebView*>(item.node)) drawWebView(*wv, item, screen);
    }
}

void DrawList::quad(const std::shared_ptr<Texture>& texture, Blend blend, const Affine& m, Rect r, float u0, float v0,
                    float u1, float v1, Color c) {
    int index = quadCount();
    if (runs_.empty() || runs_.back().texture != texture || runs_.back().blend != blend)
        runs_.push_back(DrawRun{texture, blend, index, 0});
    ++runs_.back().quadCount;
    auto vert = [&](float x, float y, float u, float v) {
        Vec2 p = m.apply({x, y});
        vertices_.push_back(DrawVertex{{p.x, p.y}, c, {u, v}});
    };
    // Node space has y up: the rect's bottom edge takes the texture's bottom row (v1).
    vert(r.minX(), r.maxY(), u0, v0);
    vert(r.maxX(), r.maxY(), u1, v0);
    vert(r.maxX(), r.minY(), u1, v1);
    vert(r.minX(), r.minY(), u0, v1);
}

void DrawList::drawSprite(const Sprite& s, const DrawItem& item, const Affine& screen) {
    Size cs = s.contentSize();
    if (cs.width <= 0 || cs.height <= 0) return;
    // A missing image draws nothing. Whether its pixels are sound is the renderer's question: asking here
    // would wait for the decode even where the list is only looked at.
    if (!s.texture()) return;
    float u0 = 0, u1 = 1;
    if (s.flippedX()) std::swap(u0, u1);
    quad(s.texture(), Blend::Alpha, screen * item.world, Rect(0, 0, cs.width, cs.height), u0, 0, u1, 1,
         tint(s.color(), item.opacity));
}

void DrawList::drawProgress(const ProgressTimer& p, const DrawItem& item, const Affine& screen) {
    // Only the bar kind is drawn; nothing in the game uses the radial one.
    const Sprite* s = p.sprite();
    if (p.type() != ProgressTimer::Type::Bar || !s) return;
    Size cs = p.contentSize();
    Rect r = p.visibleRect();
    if (cs.width <= 0 || cs.height <= 0 || r.size.width <= 0 || r.size.height <= 0) return;
    if (!s->texture()) return;
    float u0 = r.minX() / cs.width, u1 = r.maxX() / cs.width;
    if (s->flippedX()) u0 = 1 - u0, u1 = 1 - u1;
    float v0 = 1 - r.maxY() / cs.height, v1 = 1 - r.minY() / cs.height;
    quad(s->texture(), Blend::Alpha, screen * item.world, r, u0, v0, u1, v1,
         tint(s->color(), item.opacity * (s->opacity() / 255.0f)));
}

void DrawList::drawParticles(const ParticleSystem& ps, const DrawItem& item, const Affine& screen) {
    const ParticleSim* sim = ps.sim();
    if (!sim || sim->particles().empty()) return;
    const std::shared_ptr<Texture>& tex = ps.texture() ? ps.texture() : disc();
    if (!tex) return;
    Blend blend = ps.additive() ? Blend::Add : Blend::Alpha;
    // Particles live in the emitter's parent space: a trail stays where it was laid.
    Affine m = screen * item.parentWorld;
    for (const Particle& p : sim->particles()) {
        if (p.size <= 0) continue;
        float half = p.size / 2;
        Color c{toByte(p.color.r), toByte(p.color.g), toByte(p.color.b), toByte(p.color.a * item.opacity)};
        if (c.a == 0) continue;
        Affine local;  // the particle's own square: centred on it, turned clockwise by its rotation
        if (p.rotation != 0) {
            float rad = -p.rotation * std::numbers::pi_v<float> / 180.0f;
            local.a = std::cos(rad), local.b = std::sin(rad), local.c = -local.b, local.d = local.a;
        }
        local.tx = p.position.x, local.ty = p.position.y;
        quad(tex, blend, m * local, Rect(-half, -half, p.size, p.size), 0, 0, 1, 1, c);
    }
}

void DrawList::drawWebView(const WebView& wv, const DrawItem& item, const Affine& screen) {
    // No browser on the desktop: a blank page with a thin border marks where the page would be.
    Size cs = wv.contentSize();
    if (cs.width <= 0 || cs.height <= 0) return;
    Affine m = screen * item.world;
    float border = std::min({1.5f, cs.width / 2, cs.height / 2});
    quad(kPlain, Blend::Alpha, m, Rect(0, 0, cs.width, cs.height), 0, 0, 1, 1,
         tint({160, 160, 160, 255}, item.opacity));
    quad(kPlain, Blend::Alpha, m, Rect(border, border, cs.width - 2 * border, cs.height - 2 * border), 0, 0, 1, 1,
         tint({255, 255, 255, 255}, item.opacity));
}

const std::shared_ptr<Texture>& DrawList::disc() {
    if (disc_) return disc_;
    constexpr int n = 32;
    DecodedImage px;
    px.width = px.height = n;
    px.rgba = std::make_unique<uint8_t[]>(size_t(n) * n * 4);
    // White, opaque in the middle, fading to nothing at the rim.
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            float dx = (x + 0.5f) / n * 2 - 1, dy = (y + 0.5f) / n * 2 - 1;
            float d = std::sqrt(dx * dx + dy * dy);
            float t = std::clamp((d - 0.4f) / 0.6f, 0.0f, 1.0f);
            uint8_t* p = px.rgba.get() + (size_t(y) * n + size_t(x)) * 4;
            p[0] = p[1] = p[2] = 255;
            p[3] = toByte(1 - t * t * (3 - 2 * t));
        }
    }
    disc_ = std::make_shared<Texture>("(particle disc)", std::move(px));
    return disc_;
}

}  // namespace stage
