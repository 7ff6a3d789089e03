#include "engine/render/Image.h"

#include <SDL.h>
#include <SDL_image.h>
#include <unistd.h>

#include <cstdio>

#include "engine/base/Log.h"

namespace stage {

static_assert(sizeof(Color) == 4, "Color must match SDL_PIXELFORMAT_RGBA32");

bool writePNG(const Image& image, const std::string& path) {
    if (!image.valid() || path.empty()) {
        STAGE_LOGW("RENDER", "nothing to write to '%s'", path.c_str());
        return false;
    }
    // The pixels are only read; SDL's API wants a mutable pointer.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<Color*>(image.pixels.data()), image.width,
                                                        image.height, 32, image.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) {
        STAGE_LOGW("RENDER", "cannot write %s: %s", path.c_str(), SDL_GetError());
        return false;
    }
    std::string temp = path + ".tmp" + std::to_string(::getpid());
    bool ok = IMG_SavePNG(s, temp.c_str()) == 0;
    if (!ok) STAGE_LOGW("RENDER", "cannot write %s: %s", path.c_str(), IMG_GetError());
    SDL_FreeSurface(s);
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0) {
        STAGE_LOGW("RENDER", "cannot write %s: rename failed", path.c_str());
        ok = false;
    }
    if (!ok) std::remove(temp.c_str());
    return ok;
}

}  // namespace stage
