/*
 * Supplies the headless platform's audio: each call makes a fresh recorder the caller owns.
 */
#include "engine/backends/headless/HeadlessPlatform.h"

#include "engine/backends/headless/HeadlessAudio.h"

namespace stage {

std::unique_ptr<AudioBackend> HeadlessPlatform::createAudio() { return std::make_unique<HeadlessAudio>(); }

}  // namespace stage
