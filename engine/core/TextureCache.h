// Decoded images by full path. A texture stays cached while a node holds it or until it is unused and
// the cache is emptied (by the game between scenes, and by the director when a fade ends).
//
// Only PNG is read, and only up to kMaxImageSide on each side (see Image.h). The cache reads a file and its
// header on the calling thread, so a texture's size is known at once, and decodes the pixels on worker
// threads: the images of a scene decode side by side while the scene is still being built. The pixels are
// handed over on the main thread, the first time `pixels()` are asked for (the first draw), which waits
// for the decode if it has not finished, or does it there if no worker has started it.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/render/Image.h"

namespace stage {

class FileUtils;
class DecodePool;
struct DecodeJob;

class Texture {
public:
    Texture(std::string path, DecodedImage pixels);
    Texture(std::string path, ImageSize size, std::shared_ptr<DecodeJob> job);  // pixels still being decoded
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    const std::string& path() const { return path_; }
    int width() const { return width_; }
    int height() const { return height_; }
    Size size() const { return {static_cast<float>(width_), static_cast<float>(height_)}; }
    // RGBA pixels, rows from the top, tightly packed; null when the image data turned out damaged. Main thread
    // only: may wait for the decode, or decode the file again after releasePixels().
    const DecodedImage* pixels() const;
    // Waits for the decode and takes its pixels, without decoding again pixels that were released.
    void finishDecode() const;
    bool decoded() const { return !job_; }  // pixels handed over (or found damaged)
    // Drops the CPU copy of the pixels (a renderer has them on its device), keeping the file's bytes so that
    // pixels() can decode them again. Does nothing for a texture not read from a file.
    void releasePixels() const;
    bool holdsPixels() const { return pixels_.rgba != nullptr; }
    // Every pixel fully opaque, as far as known: false until the pixels are handed over.
    bool opaque() const { return opaque_; }

private:
    void adopt(DecodedImage pixels) const;

    std::string path_;
    int width_ = 0, height_ = 0;
    mutable std::shared_ptr<DecodeJob> job_;
    mutable DecodedImage pixels_;  // no buffer: damaged, released, or not handed over yet
    mutable std::string bytes_;    // the file, once decoded; empty when there is nothing to decode again
    mutable bool opaque_ = false;
};

// Decodes PNG bytes at once; null with a reason on failure. Pure: easy to fuzz.
std::shared_ptr<Texture> decodeImage(const std::string& bytes, const std::string& label, std::string* error);

class TextureCache {
public:
    explicit TextureCache(const FileUtils& files);
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // Null (and one log line naming the file) when the image is missing, not a PNG or too large. A file
    // whose header is sound but whose data is damaged gives a texture of the header's size that draws
    // nothing (and one log line when its pixels are first needed).
    std::shared_ptr<Texture> addImage(const std::string& name);
    // Loads an image, if needed, and holds it for as long as the cache lives: for pictures that every scene
    // shows again, so that emptying the unused ones between scenes does not drop them.
    void keepImage(const std::string& name);
    void removeUnusedTextures();
    void removeAllTextures();  // the kept ones too
    size_t size() const { return cache_.size(); }
    // CPU memory held by the cached textures' pixels.
    size_t pixelBytes() const;
    // Waits until every cached texture's pixels are handed over.
    void finishDecoding();

private:
    const FileUtils& files_;
    std::unordered_map<std::string, std::shared_ptr<Texture>> cache_;
    std::vector<std::shared_ptr<Texture>> kept_;
    std::unique_ptr<DecodePool> pool_;
};

}  // namespace stage
