#include "engine/render/software/SoftwareTarget.h"

#include <SDL.h>

#include "engine/base/LogLimit.h"
#include "engine/base/PixelSize.h"

namespace stage {

SoftwareTarget::SoftwareTarget(int width, int height) : width_(width), height_(height) {
    // SDL keeps the byte count in an int: the size is checked in 64 bits before SDL works with it.
    if (!surfaceSizeOk(width, height) || !pixelBufferBytes(width, height, 4)) {
        STAGE_LOGE_LIMITED("RENDER", "bad target", "bad software target size %dx%d", width, height);
        return;
    }
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (surface_) renderer_ = SDL_CreateSoftwareRenderer(surface_);
    if (!renderer_) STAGE_LOGE("RENDER", "no software renderer %dx%d: %s", width, height, SDL_GetError());
}

SoftwareTarget::~SoftwareTarget() {
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
}

}  // namespace stage
