#include "engine/backends/jni/JniPlatform.h"

#include "engine/backends/headless/HeadlessAudio.h"
#include "engine/backends/openal/OpenAlAudio.h"
#include "engine/base/Log.h"

namespace stage {

JniPlatform::JniPlatform(Size surface) : surface_(surface) {
    renderer_.surfaceChanged(static_cast<int>(surface.width), static_cast<int>(surface.height));
}

void JniPlatform::resize(Size pixels) {
    surface_ = pixels;
    drawn_ = false;
    renderer_.surfaceChanged(static_cast<int>(pixels.width), static_cast<int>(pixels.height));
}

void JniPlatform::draw() { drawn_ = renderer_.draw(); }

bool JniPlatform::readPixels(uint32_t* out, size_t count) const {
    if (!drawn_) return false;
    return renderer_.readARGB(out, count);
}

std::unique_ptr<AudioBackend> JniPlatform::createAudio() {
    // The host's sound device through OpenAL; only when this process has taken it already, the calls are
    // recorded as headless.
    std::unique_ptr<AudioBackend> real = OpenAlAudio::tryCreate();
    return real ? std::move(real) : std::make_unique<HeadlessAudio>();
}

bool JniPlatform::openURL(const std::string& url) {
    // The host interface has no call for it: the request is in the trace and the log, nothing opens.
    STAGE_LOGW("JNI", "no way to open %s under a Java host", url.c_str());
    return false;
}

}  // namespace stage
