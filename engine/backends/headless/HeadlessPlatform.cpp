/*
 * Makes the headless platform's sound and picture backends here, keeping their headers out of the
 * class's own.
 */
#include "engine/backends/headless/HeadlessPlatform.h"

#include "engine/backends/headless/HeadlessAudio.h"
#include "engine/render/software/Offscreen.h"
#include "engine/render/software/Renderer.h"

namespace stage {

// Each call hands the caller a fresh recorder with an empty call list.
std::unique_ptr<AudioBackend> HeadlessPlatform::createAudio() { return std::make_unique<HeadlessAudio>(); }

FrameRenderer* HeadlessPlatform::pictureRenderer() { return offscreenRenderer(); }

}  // namespace stage
