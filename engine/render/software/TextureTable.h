// SDL textures made from the engine's decoded images, one per image and SDL renderer, made when first drawn.
// Entries are keyed by the image's address and checked through a weak pointer, so an image that was released
// (and whose address may be reused) never finds a stale texture.
#pragma once

#include <memory>
#include <unordered_map>

struct SDL_Renderer;
struct SDL_Texture;

namespace stage {

class Texture;

class TextureTable {
public:
    explicit TextureTable(SDL_Renderer* renderer) : renderer_(renderer) {}
    ~TextureTable();
    TextureTable(const TextureTable&) = delete;
    TextureTable& operator=(const TextureTable&) = delete;

    // Null when the image has no pixels or SDL cannot make a texture (logged once per image).
    SDL_Texture* get(const std::shared_ptr<Texture>& image);
    // Drops the textures of images that are gone.
    void prune();
    void clear();
    size_t size() const { return entries_.size(); }
    // SDL textures made so far (a renderer counts its uploads per frame from it).
    size_t made() const { return made_; }

private:
    struct Entry {
        std::weak_ptr<Texture> image;
        SDL_Texture* texture = nullptr;  // null: creation failed, do not retry every frame
    };
    SDL_Renderer* renderer_;
    std::unordered_map<const Texture*, Entry> entries_;
    size_t made_ = 0;
};

}  // namespace stage
