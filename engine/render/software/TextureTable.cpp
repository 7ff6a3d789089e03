#include "engine/render/software/TextureTable.h"

#include <SDL.h>

#include "engine/base/Log.h"
#include "engine/core/TextureCache.h"

namespace stage {

TextureTable::~TextureTable() { clear(); }

SDL_Texture* TextureTable::get(const std::shared_ptr<Texture>& image) {
    if (!image) return nullptr;
    auto it = entries_.find(image.get());
    if (it != entries_.end()) {
        if (it->second.image.lock() == image) return it->second.texture;
        // Same address, different image: the old one was released and its memory reused.
        if (it->second.texture) SDL_DestroyTexture(it->second.texture);
        entries_.erase(it);
    }
    const DecodedImage* px = image->pixels();
    if (!px) return nullptr;
    // A surface over the image's own buffer, not a copy: SDL copies it into the texture.
    SDL_Texture* tex = nullptr;
    if (SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(px->rgba.get()), px->width,
                                                            px->height, 32, px->width * 4, SDL_PIXELFORMAT_RGBA32)) {
        tex = SDL_CreateTextureFromSurface(renderer_, s);
        SDL_FreeSurface(s);
    }
    ++made_;
    if (!tex) STAGE_LOGW("RENDER", "cannot make a texture of %s: %s", image->path().c_str(), SDL_GetError());
    else {
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
        // Art is drawn scaled (backgrounds at 2x, the exact-fit stretch): smooth it rather than show pixels.
        SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
    }
    entries_[image.get()] = Entry{image, tex};
    // The texture holds its own copy: the image's goes until another renderer asks for it.
    if (tex) image->releasePixels();
    return tex;
}

void TextureTable::prune() {
    std::erase_if(entries_, [](auto& kv) {
        if (!kv.second.image.expired()) return false;
        if (kv.second.texture) SDL_DestroyTexture(kv.second.texture);
        return true;
    });
}

void TextureTable::clear() {
    for (auto& [key, e] : entries_)
        if (e.texture) SDL_DestroyTexture(e.texture);
    entries_.clear();
}

}  // namespace stage
