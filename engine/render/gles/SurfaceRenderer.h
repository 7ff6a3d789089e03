// What draws a host's surface. When the host has made an OpenGL ES 2 context current on its rendering thread
// before it hands over the surface (as Android's GLSurfaceView does), frames go to that context's framebuffer
// through the GPU renderer; otherwise they are drawn by the software renderer the host's build brings (the
// renderer of shots, into its own target), or not at all in a build without one. Either way the last frame
// can be copied out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace stage {

class FrameRenderer;
class GlesRenderer;

class SurfaceRenderer {
public:
    // The software renderer at the screen's size, made on demand; null where the build has none.
    using Software = FrameRenderer* (*)();

    explicit SurfaceRenderer(Software software);
    ~SurfaceRenderer();
    SurfaceRenderer(const SurfaceRenderer&) = delete;
    SurfaceRenderer& operator=(const SurfaceRenderer&) = delete;

    // The surface appeared or changed size (pixels): the renderer is chosen again from the context current now.
    void surfaceChanged(int width, int height);
    bool usesGpu() const { return gpu_ != nullptr; }
    // Draws the frame that has just run. False when nothing could draw it.
    bool draw();
    // The last drawn frame as ARGB values (a Java int of Color.getRGB()), rows from the top. False before a
    // frame was drawn or when `count` is smaller than the surface. On the GPU, call it before the buffers swap.
    bool readARGB(uint32_t* out, size_t count) const;
    // The renderer that drew the last frame; null before the first, or when nothing can draw.
    FrameRenderer* current() const;
    // What draws photos: the software renderer where there is one, so that pictures are the same whichever
    // renderer shows the game; else the GPU, read back from the host's surface.
    FrameRenderer* pictures() const;

private:
    Software software_;
    std::unique_ptr<GlesRenderer> gpu_;
};

}  // namespace stage
