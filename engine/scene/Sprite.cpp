/*
 * A node that takes its content size from its texture, given by image name or directly; without a
 * texture the size is a default Size.
 */
#include "engine/scene/Sprite.h"

#include "engine/core/Engine.h"
#include "engine/core/TextureCache.h"

namespace stage {

Sprite::Sprite() { setAnchorPoint({0.5f, 0.5f}); }

std::shared_ptr<Sprite> Sprite::create(const std::string& image) {
    auto s = std::make_shared<Sprite>();
    s->setTexture(image);
    return s;
}

std::shared_ptr<Sprite> Sprite::createEmpty() { return std::make_shared<Sprite>(); }

void Sprite::setTexture(const std::string& image) {
    image_ = image;
    setTexture(Engine::running() ? Engine::get().textures().addImage(image) : nullptr);
}

void Sprite::setTexture(std::shared_ptr<Texture> texture) {
    texture_ = std::move(texture);
    setContentSize(texture_ ? texture_->size() : Size());
    // A name that is already set stays; the texture's path only fills an empty one.
    if (texture_ && image_.empty()) image_ = texture_->path();
}

}  // namespace stage
