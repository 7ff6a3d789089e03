#include "engine/core/TextureCache.h"

#include <SDL.h>
#include <SDL_image.h>

#include "engine/base/Log.h"
#include "engine/core/FileUtils.h"

namespace stage {

Texture::Texture(std::string path, SDL_Surface* rgba) : path_(std::move(path)), surface_(rgba) {
    if (surface_) {
        width_ = surface_->w;
        height_ = surface_->h;
    }
}

Texture::~Texture() {
    if (surface_) SDL_FreeSurface(surface_);
}

std::shared_ptr<Texture> decodeImage(const std::string& bytes, const std::string& label, std::string* error) {
    if (bytes.empty()) {
        if (error) *error = "empty file";
        return nullptr;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    SDL_Surface* raw = rw ? IMG_Load_RW(rw, 1) : nullptr;
    if (!raw) {
        if (error) *error = IMG_GetError();
        return nullptr;
    }
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    if (!rgba) {
        if (error) *error = SDL_GetError();
        return nullptr;
    }
    return std::make_shared<Texture>(label, rgba);
}

std::shared_ptr<Texture> TextureCache::addImage(const std::string& name) {
    std::string path = files_.fullPathFor(name);
    if (path.empty()) {
        STAGE_LOGW("TEXTURE", "image not found: %s", name.c_str());
        return nullptr;
    }
    if (auto it = cache_.find(path); it != cache_.end()) return it->second;
    auto bytes = files_.readFile(path);
    std::string error;
    auto tex = bytes ? decodeImage(*bytes, path, &error) : nullptr;
    if (!tex) {
        STAGE_LOGW("TEXTURE", "cannot decode %s: %s", name.c_str(), error.c_str());
        return nullptr;
    }
    cache_[path] = tex;
    return tex;
}

void TextureCache::removeUnusedTextures() {
    std::erase_if(cache_, [](const auto& kv) { return kv.second.use_count() == 1; });
}

}  // namespace stage
