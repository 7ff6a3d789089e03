/*
 * Pairs an SDL surface with a software renderer drawing into it; if either cannot be made,
 * renderer_ stays null, which valid() reports.
 */
#include "engine/render/SoftwareTarget.h"

#include <SDL.h>

#include "engine/base/Log.h"

namespace stage {

SoftwareTarget::SoftwareTarget(int width, int height) : width_(width), height_(height) {
    if (width <= 0 || height <= 0) {
        STAGE_LOGE("RENDER", "bad software target size %dx%d", width, height);
        return;
    }
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (surface_) renderer_ = SDL_CreateSoftwareRenderer(surface_);
    if (!renderer_) STAGE_LOGE("RENDER", "no software renderer %dx%d: %s", width, height, SDL_GetError());
}

SoftwareTarget::~SoftwareTarget() {
    // The renderer draws into the surface, so it goes first; either may be null after a failed
    // constructor.
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
}

}  // namespace stage
