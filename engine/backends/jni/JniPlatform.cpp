#include "engine/backends/jni/JniPlatform.h"

#include "engine/backends/headless/HeadlessAudio.h"
#include "engine/backends/sdl/MixerAudio.h"
#include "engine/base/Log.h"
#include "engine/render/Offscreen.h"
#include "engine/render/Renderer.h"

namespace stage {

void JniPlatform::resize(Size pixels) {
    surface_ = pixels;
    drawn_ = false;
}

void JniPlatform::draw() {
    Renderer* r = offscreenRenderer();
    drawn_ = r && r->renderFrame();
}

bool JniPlatform::readPixels(uint32_t* out, size_t count) const {
    if (!drawn_) return false;
    return readOffscreenARGB(out, count);
}

std::unique_ptr<AudioBackend> JniPlatform::createAudio() {
    // The desktop's sound device when one opens; a machine without one records the calls like headless.
    std::unique_ptr<AudioBackend> real = MixerAudio::tryCreate();
    return real ? std::move(real) : std::make_unique<HeadlessAudio>();
}

bool JniPlatform::openURL(const std::string& url) {
    // The host interface has no call for it: the request is in the trace and the log, nothing opens.
    STAGE_LOGW("JNI", "no way to open %s under a Java host", url.c_str());
    return false;
}

}  // namespace stage
