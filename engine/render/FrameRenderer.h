// What draws a frame of the director's scene graph, whichever device does it: the software renderer (shots,
// captures, hosts without a GPU) or the GLES 2 one. Both paint the same DrawList, so nothing above a renderer
// knows which one runs.
#pragma once

#include <cstddef>
#include <string>

#include "engine/render/Image.h"

namespace stage {

// Counted over the last renderFrame(): what costs time on a phone's GPU.
struct FrameStats {
    int drawCalls = 0;       // draw submissions (the clear not counted)
    int textureUploads = 0;  // images (or atlas pages) handed to the device
    int quads = 0;           // quads in the draw list
};

class FrameRenderer {
public:
    virtual ~FrameRenderer() = default;

    // "software" or "gles2", for log lines and benchmarks.
    virtual const char* name() const = 0;
    // Draws the current frame: the running scene, or during a fade the outgoing scene (first half) or the
    // incoming one (second half) under a black veil. False when there is nothing to draw into.
    virtual bool renderFrame() = 0;
    // What the target holds now, rows from the top; invalid when it cannot be read.
    virtual Image readPixels() const = 0;
    // The current target contents as PNG (see writePNG).
    bool savePNG(const std::string& path) const { return writePNG(readPixels(), path); }

    virtual int outputWidth() const = 0;
    virtual int outputHeight() const = 0;
    // Device textures held for the engine's images.
    virtual size_t cachedTextures() const = 0;
    const FrameStats& lastFrame() const { return stats_; }

protected:
    FrameStats stats_;
};

}  // namespace stage
