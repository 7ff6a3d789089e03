#include "engine/render/gles/SurfaceRenderer.h"

#include "engine/base/Log.h"
#include "engine/render/gles/GlesContext.h"
#include "engine/render/gles/GlesRenderer.h"

namespace stage {

namespace {

// ARGB8888 is one 32-bit value a pixel with alpha in the top byte: a Java int of Color.getRGB().
uint32_t argb(const Color& c) {
    return uint32_t(c.a) << 24 | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b);
}

}  // namespace

SurfaceRenderer::SurfaceRenderer(Software software) : software_(software) {}
SurfaceRenderer::~SurfaceRenderer() = default;

void SurfaceRenderer::surfaceChanged(int width, int height) {
    const char* fallback = software_ ? "drawing in software" : "nothing is drawn";
    if (!glesContextCurrent()) {
        if (gpu_ || !software_) STAGE_LOGW("RENDER", "no OpenGL ES 2 context on the new surface: %s", fallback);
        gpu_.reset();
        return;
    }
    // Same context, new size: keep the uploaded pictures. A new context (the host recreated it) starts afresh.
    if (gpu_ && gpu_->ownsCurrentContext()) {
        gpu_->resize(width, height);
        return;
    }
    gpu_ = std::make_unique<GlesRenderer>(width, height);
    if (!gpu_->valid()) {
        STAGE_LOGW("RENDER", "the GPU renderer cannot start: %s", fallback);
        gpu_.reset();
    }
}

FrameRenderer* SurfaceRenderer::current() const {
    if (gpu_) return gpu_.get();
    return software_ ? software_() : nullptr;
}

FrameRenderer* SurfaceRenderer::pictures() const {
    if (software_) return software_();
    return gpu_.get();
}

bool SurfaceRenderer::draw() {
    FrameRenderer* r = current();
    return r && r->renderFrame();
}

bool SurfaceRenderer::readARGB(uint32_t* out, size_t count) const {
    const FrameRenderer* r = current();
    if (!r || !out || count < size_t(r->outputWidth()) * size_t(r->outputHeight())) return false;
    Image img = r->readPixels();
    if (!img.valid()) return false;
    // A screen shows no transparency; software blending rounds the target's alpha a little below opaque here
    // and there.
    const uint32_t opaque = gpu_ ? 0 : 0xFF000000u;
    for (size_t i = 0; i < img.pixels.size(); ++i) out[i] = argb(img.pixels[i]) | opaque;
    return true;
}

}  // namespace stage
