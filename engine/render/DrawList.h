// One frame as a list of screen-space quads, in paint order, grouped into runs that share an image and a blend
// mode. Built from the director's state once per frame; every renderer paints it as it stands, so the software
// and GPU pictures come from the same geometry.
#pragma once

#include <memory>
#include <vector>

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"

namespace stage {

class Node;
class ParticleSystem;
class ProgressTimer;
class Sprite;
class Texture;
class WebView;
struct DrawItem;

// One corner of a quad: where it lands on the target (pixels), its tint, and where it reads its image (0..1).
struct DrawVertex {
    Vec2 position;
    Color color;
    Vec2 uv;
};

enum class Blend : uint8_t {
    Alpha,  // source over: rgb = src * a + dst * (1 - a)
    Add,    // additive particles: rgb = src * a + dst, destination alpha kept
};

// Quads [firstQuad, firstQuad + quadCount) drawn with one image (null: plain colour) and one blend mode.
struct DrawRun {
    std::shared_ptr<Texture> texture;
    Blend blend = Blend::Alpha;
    int firstQuad = 0;
    int quadCount = 0;
};

class DrawList {
public:
    DrawList();
    ~DrawList();
    DrawList(const DrawList&) = delete;
    DrawList& operator=(const DrawList&) = delete;

    // Empties the list, then lays out the director's current frame for a width x height target (exact fit).
    // Nothing when the engine is not running.
    void build(int width, int height);

    // Forgets the frame (keeping the memory): a list must not keep images alive past the frame it drew.
    void clear() {
        vertices_.clear();
        runs_.clear();
    }

    // Four vertices a quad, in screen pixels (origin top left): top left, top right, bottom right, bottom left
    // of the texture; texture coordinates 0..1 of the run's image, v down.
    const std::vector<DrawVertex>& vertices() const { return vertices_; }
    const std::vector<DrawRun>& runs() const { return runs_; }
    int quadCount() const { return static_cast<int>(vertices_.size() / 4); }

    // The soft white disc that particles without a texture use; made once per list.
    const std::shared_ptr<Texture>& disc();

private:
    // Design space to the target's pixels, exact fit.
    static Affine screenTransform(int width, int height);
    void drawTree(Node& root, const Affine& screen);
    void drawSprite(const Sprite& s, const DrawItem& item, const Affine& screen);
    void drawProgress(const ProgressTimer& p, const DrawItem& item, const Affine& screen);
    void drawParticles(const ParticleSystem& ps, const DrawItem& item, const Affine& screen);
    void drawWebView(const WebView& w, const DrawItem& item, const Affine& screen);
    // Appends a node-space rectangle mapped through `m`, textured with (u0, v0)-(u1, v1), to the run of
    // `texture` and `blend` (a new run when the last one differs).
    void quad(const std::shared_ptr<Texture>& texture, Blend blend, const Affine& m, Rect r, float u0, float v0,
              float u1, float v1, Color c);

    // Reused between frames so that building allocates nothing in the steady state.
    std::vector<DrawVertex> vertices_;
    std::vector<DrawRun> runs_;
    std::shared_ptr<Texture> disc_;
};

}  // namespace stage
