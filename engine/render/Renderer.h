// The one draw path: paints the director's scene graph on an SDL renderer (a window's, or a software one),
// stretched to the target by exact fit. Sprites, progress bars, particles and web-view placeholders; the
// fade through black between scenes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <SDL.h>

#include "engine/base/Geometry.h"
#include "engine/render/DrawOrder.h"
#include "engine/render/Image.h"
#include "engine/render/TextureTable.h"

namespace stage {

class Node;
class ParticleSystem;
class ProgressTimer;
class Sprite;
class WebView;

class Renderer {
public:
    explicit Renderer(SDL_Renderer* target);  // not owned; must outlive this renderer
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Draws the current frame: the running scene, or during a fade the outgoing scene (first half) or the
    // incoming one (second half) under a black veil. False when there is no target.
    bool renderFrame();
    // What the target holds now; invalid when it cannot be read.
    Image readPixels() const;
    // The current target contents as PNG (see writePNG).
    bool savePNG(const std::string& path) const;

    int outputWidth() const;
    int outputHeight() const;
    size_t cachedTextures() const { return textures_.size(); }

private:
    void drawTree(Node& root, const Affine& screen);
    void drawSprite(const Sprite& s, const DrawItem& item, const Affine& screen);
    void drawProgress(const ProgressTimer& p, const DrawItem& item, const Affine& screen);
    void drawParticles(const ParticleSystem& ps, const DrawItem& item, const Affine& screen);
    void drawWebView(const WebView& w, const DrawItem& item, const Affine& screen);
    // Queues a node-space rectangle mapped through `m`, textured with the texture rect (u0, v0)-(u1, v1), v down.
    void quad(const Affine& m, Rect r, float u0, float v0, float u1, float v1, SDL_Color c);
    // Draws what was queued with one texture (null: plain colour) and empties the queue.
    void flush(SDL_Texture* tex);
    SDL_Texture* discTexture();

    SDL_Renderer* target_;
    TextureTable textures_;
    SDL_Texture* disc_ = nullptr;
    // Reused between frames so that drawing allocates nothing in the steady state.
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
};

}  // namespace stage
