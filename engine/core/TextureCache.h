// Decoded images by full path. A texture stays cached while a node holds it or until it is unused and
// the cache is emptied.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "engine/base/Geometry.h"

struct SDL_Surface;

namespace stage {

class FileUtils;

class Texture {
public:
    Texture(std::string path, SDL_Surface* rgba);  // takes ownership of the surface
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    const std::string& path() const { return path_; }
    int width() const { return width_; }
    int height() const { return height_; }
    Size size() const { return {static_cast<float>(width_), static_cast<float>(height_)}; }
    SDL_Surface* surface() const { return surface_; }  // RGBA32 pixels

private:
    std::string path_;
    SDL_Surface* surface_;
    int width_ = 0, height_ = 0;
};

// Decodes PNG (or any SDL_image format) bytes; null with a reason on failure. Pure: easy to fuzz.
std::shared_ptr<Texture> decodeImage(const std::string& bytes, const std::string& label, std::string* error);

class TextureCache {
public:
    explicit TextureCache(const FileUtils& files) : files_(files) {}
    // Null (and one log line naming the file) when the image is missing or cannot be decoded.
    std::shared_ptr<Texture> addImage(const std::string& name);
    void removeUnusedTextures();
    void removeAllTextures() { cache_.clear(); }
    size_t size() const { return cache_.size(); }

private:
    const FileUtils& files_;
    std::unordered_map<std::string, std::shared_ptr<Texture>> cache_;
};

}  // namespace stage
