// An image node. A sprite without a texture (missing file) is an empty node of size 0.
#pragma once

#include <memory>
#include <string>

#include "engine/base/Color.h"
#include "engine/scene/Node.h"

namespace stage {

class Texture;

class Sprite : public Node {
public:
    Sprite();
    // Never null: a missing image gives an empty sprite (and one log line from the texture cache).
    static std::shared_ptr<Sprite> create(const std::string& image);
    static std::shared_ptr<Sprite> createEmpty();

    // Swaps the picture; the content size follows the new image.
    void setTexture(const std::string& image);
    void setTexture(std::shared_ptr<Texture> texture);
    const std::shared_ptr<Texture>& texture() const { return texture_; }
    const std::string& imageName() const { return image_; }

    Color color() const { return color_; }
    void setColor(Color c) { color_ = c; }
    bool flippedX() const { return flipX_; }
    void setFlippedX(bool f) { flipX_ = f; }

private:
    std::shared_ptr<Texture> texture_;
    std::string image_;
    Color color_;
    bool flipX_ = false;
};

}  // namespace stage
