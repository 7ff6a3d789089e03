/*
 * Passes each surface size and each draw on to one renderer, and keeps the last draw's result in
 * drawn_, which decides whether pixels may be copied out.
 */
#include "engine/backends/jni/JniPlatform.h"

#include "engine/base/Log.h"
#include "engine/services/AudioEngine.h"

namespace stage {

JniPlatform::JniPlatform(Size surface, SurfaceRenderer::Software software, MakeAudio audio)
    : surface_(surface), renderer_(software), makeAudio_(audio) {
    // Sent here as in resize(), so the renderer has a size before the first draw.
    renderer_.surfaceChanged(static_cast<int>(surface.width), static_cast<int>(surface.height));
}

void JniPlatform::resize(Size pixels) {
    surface_ = pixels;
    drawn_ = false;
    renderer_.surfaceChanged(static_cast<int>(pixels.width), static_cast<int>(pixels.height));
}

// A draw that fails clears the flag as well, so an older picture is not handed out as the current
// frame.
void JniPlatform::draw() { drawn_ = renderer_.draw(); }

bool JniPlatform::readPixels(uint32_t* out, size_t count) const {
    if (!drawn_) return false;
    return renderer_.readARGB(out, count);
}

std::unique_ptr<AudioBackend> JniPlatform::createAudio() { return makeAudio_ ? makeAudio_() : nullptr; }

FrameRenderer* JniPlatform::pictureRenderer() { return renderer_.pictures(); }

bool JniPlatform::openURL(const std::string& url) {
    // The host interface has no call for it: the request is in the trace and the log, nothing opens.
    STAGE_LOGW("JNI", "no way to open %s under a Java host", url.c_str());
    return false;
}

}  // namespace stage
