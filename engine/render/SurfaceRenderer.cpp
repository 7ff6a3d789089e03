/*
 * Routes drawing and read-back by one piece of state, gpu_: when it is null, both go to the shared
 * offscreen target. Only surfaceChanged() sets it, so until that runs with an ES 2 context
 * current, frames are drawn in software. A GPU renderer that fails to start is dropped at once.
 */
#include "engine/render/SurfaceRenderer.h"

#include "engine/base/Log.h"
#include "engine/render/Offscreen.h"
#include "engine/render/Renderer.h"
#include "engine/render/gles/GlesContext.h"
#include "engine/render/gles/GlesRenderer.h"

namespace stage {

SurfaceRenderer::SurfaceRenderer() = default;
SurfaceRenderer::~SurfaceRenderer() = default;

void SurfaceRenderer::surfaceChanged(int width, int height) {
    if (!glesContextCurrent()) {
        if (gpu_) STAGE_LOGW("RENDER", "no OpenGL ES 2 context on the new surface: drawing in software");
        gpu_.reset();
        return;
    }
    // Same context, new size: keep the uploaded pictures. A new context (the host recreated it) starts afresh.
    if (gpu_ && gpu_->ownsCurrentContext()) {
        gpu_->resize(width, height);
        return;
    }
    // The old renderer, if there is one, is destroyed after the new one is built; finding another
    // context current, it forgets its GL names without deleting them.
    gpu_ = std::make_unique<GlesRenderer>(width, height);
    if (!gpu_->valid()) {
        STAGE_LOGW("RENDER", "the GPU renderer cannot start: drawing in software");
        gpu_.reset();
    }
}

FrameRenderer* SurfaceRenderer::current() const {
    if (gpu_) return gpu_.get();
    return offscreenRenderer();
}

bool SurfaceRenderer::draw() {
    FrameRenderer* r = current();
    return r && r->renderFrame();
}

bool SurfaceRenderer::readARGB(uint32_t* out, size_t count) const {
    if (!gpu_) return readOffscreenARGB(out, count);
    if (!out || count < size_t(gpu_->outputWidth()) * size_t(gpu_->outputHeight())) return false;
    Image img = gpu_->readPixels();
    if (!img.valid()) return false;
    for (size_t i = 0; i < img.pixels.size(); ++i) {
        const Color& c = img.pixels[i];
        // Opaque red (a 255, r 255, g 0, b 0) becomes 0xFFFF0000.
        out[i] = uint32_t(c.a) << 24 | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b);
    }
    return true;
}

}  // namespace stage
