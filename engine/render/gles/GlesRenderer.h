// The GPU renderer: paints the frame's DrawList with OpenGL ES 2 into the framebuffer of the context that is
// current (a host's surface). Quads are already in screen pixels; one shader tints a texel by the vertex
// colour. Images live in a GlesAtlas, so runs of quads that share a page and a blend mode go out as one draw.
// Make and use it with one GLES 2 context current on the calling thread. Destroyed while another context (or
// none) is current, it leaves the GL objects to their context, which releases them when it goes.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/DrawList.h"
#include "engine/render/FrameRenderer.h"
#include "engine/render/gles/GlesAtlas.h"

namespace stage {

class Scene;

class GlesRenderer : public FrameRenderer {
public:
    // Draws into the framebuffer bound now (the host's surface: usually 0), width x height pixels.
    GlesRenderer(int width, int height);
    ~GlesRenderer() override;
    GlesRenderer(const GlesRenderer&) = delete;
    GlesRenderer& operator=(const GlesRenderer&) = delete;

    // False when no GLES 2 context was current or the shaders did not build (logged).
    bool valid() const { return program_ != 0; }
    // Whether the context current now is the one this renderer was made with.
    bool ownsCurrentContext() const;
    // The surface changed size.
    void resize(int width, int height);

    const char* name() const override { return "gles2"; }
    bool renderFrame() override;
    // glReadPixels of the surface, rows from the top. Call before the host swaps its buffers.
    Image readPixels() const override;
    int outputWidth() const override { return width_; }
    int outputHeight() const override { return height_; }
    size_t cachedTextures() const override { return atlas_.size(); }
    int atlasPages() const { return atlas_.pageCount(); }
    const GlesAtlas& atlas() const { return atlas_; }

private:
    struct Vertex {
        float x, y;
        uint8_t r, g, b, a;
        float u, v;
    };
    bool build();
    // Paints list_ (not empty).
    void draw();
    // Uploads the pictures of a scene that arrives (the first one, or one fading in), in the frame it arrives
    // (waiting for their decodes), all on one page when they fit: no frame of the fade uploads anything, and
    // the scene's quads share one texture.
    void prepare(Scene* incoming);

    int width_, height_;
    void* context_ = nullptr;  // the EGL context the GL objects belong to
    int framebuffer_ = 0;
    unsigned program_ = 0, vbo_ = 0, ibo_ = 0;
    int locScale_ = -1, locTexture_ = -1;
    GlesAtlas atlas_;
    DrawList list_;
    const Scene* prepared_ = nullptr;
    std::vector<Vertex> vertices_;
    std::vector<unsigned> runTextures_;  // the page of each run, 0 when it has none
};

}  // namespace stage
