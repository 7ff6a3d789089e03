// Image buttons and the menu that hit-tests them.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Sprite.h"

namespace stage {

class TouchListener;
class Touch;

// A button sized by its normal image.
class MenuItemImage : public Node {
public:
    using Callback = std::function<void(Node* sender)>;
    MenuItemImage();
    static std::shared_ptr<MenuItemImage> create(const std::string& normal, const std::string& pressed,
                                                 Callback callback);

    void setNormalImage(std::shared_ptr<Sprite> s);
    void setSelectedImage(std::shared_ptr<Sprite> s);
    Sprite* normalImage() const { return normal_.get(); }
    Sprite* selectedImage() const { return selected_.get(); }

    // Affects hit-testing and activate only; the picture does not change.
    void setEnabled(bool e) { enabled_ = e; }
    bool isEnabled() const { return enabled_; }
    bool isSelected() const { return isSelected_; }
    void selected();
    void unselected();
    void activate();

private:
    void showState();
    // Also held as children while set; either may be null.
    std::shared_ptr<Sprite> normal_, selected_;
    Callback callback_;
    bool enabled_ = true;
    bool isSelected_ = false;
};

// Looks for buttons among its direct children only, so an item nested deeper gets no touches from
// it.
class Menu : public Node {
public:
    Menu();
    ~Menu() override;
    static std::shared_ptr<Menu> create(const std::vector<std::shared_ptr<MenuItemImage>>& items);

    // Checked when a touch begins, so a touch already under way still runs to its end.
    void setEnabled(bool e) { enabled_ = e; }
    bool isEnabled() const { return enabled_; }

private:
    MenuItemImage* itemAt(Touch* touch) const;
    bool visibleOnStage() const;

    std::shared_ptr<TouchListener> listener_;
    // Not owned. Null between touches and while the finger is off the items.
    MenuItemImage* selectedItem_ = nullptr;
    bool enabled_ = true;
};

}  // namespace stage
