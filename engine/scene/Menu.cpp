/*
 * Turns touches into button presses. The menu's touch listener hit-tests the menu's direct
 * children, keeps the item under the finger in selectedItem_ and calls its selected() and
 * unselected(); a release over an item also calls activate(), which runs the item's callback.
 * Items hold their two pictures as child sprites and switch between them by visibility. The
 * constructor only wires the listener's handlers, and create is what registers it with the engine.
 */
#include "engine/scene/Menu.h"

#include "engine/core/Engine.h"
#include "engine/events/EventDispatcher.h"

namespace stage {

MenuItemImage::MenuItemImage() { setAnchorPoint({0.5f, 0.5f}); }

std::shared_ptr<MenuItemImage> MenuItemImage::create(const std::string& normal, const std::string& pressed,
                                                     Callback callback) {
    auto item = std::make_shared<MenuItemImage>();
    item->callback_ = std::move(callback);
    item->setNormalImage(Sprite::create(normal));
    item->setSelectedImage(Sprite::create(pressed));
    return item;
}

void MenuItemImage::setNormalImage(std::shared_ptr<Sprite> s) {
    if (normal_) removeChild(normal_.get());
    normal_ = std::move(s);
    if (normal_) {
        normal_->setAnchorPoint({0, 0});
        normal_->setPosition(0, 0);
        addChild(normal_);
        setContentSize(normal_->contentSize());
    }
    showState();
}

// Leaves the content size alone, so the hit area stays that of the normal image.
void MenuItemImage::setSelectedImage(std::shared_ptr<Sprite> s) {
    if (selected_) removeChild(selected_.get());
    selected_ = std::move(s);
    if (selected_) {
        selected_->setAnchorPoint({0, 0});
        selected_->setPosition(0, 0);
        addChild(selected_);
    }
    showState();
}

// An item with no pressed sprite keeps its normal picture while held.
void MenuItemImage::showState() {
    bool pressed = isSelected_ && selected_;
    if (normal_) normal_->setVisible(!pressed);
    if (selected_) selected_->setVisible(pressed);
}

void MenuItemImage::selected() {
    isSelected_ = true;
    showState();
}

void MenuItemImage::unselected() {
    isSelected_ = false;
    showState();
}

// The item must be owned by a shared_ptr, as create ensures, or shared_from_this throws.
void MenuItemImage::activate() {
    if (!enabled_ || !callback_) return;
    // The callback may remove this item: keep it alive until we return.
    auto self = shared_from_this();
    callback_(this);
}

Menu::Menu() {
    listener_ = TouchListener::create();
    listener_->setSwallowTouches(true);
    listener_->onTouchBegan = [this](Touch* t, Event*) {
        if (!enabled_ || !visibleOnStage()) return false;
        selectedItem_ = itemAt(t);
        if (!selectedItem_) return false;
        selectedItem_->selected();
        return true;
    };
    // Sliding off an item releases it without activating it, and sliding onto another item presses
    // that one, so lifting the finger activates the item last under it.
    listener_->onTouchMoved = [this](Touch* t, Event*) {
        MenuItemImage* now = itemAt(t);
        if (now == selectedItem_) return;
        if (selectedItem_) selectedItem_->unselected();
        selectedItem_ = now;
        if (selectedItem_) selectedItem_->selected();
    };
    // The selection is cleared and the item restored before activate, because the callback may
    // change the scene; no member of the menu is used after it.
    listener_->onTouchEnded = [this](Touch*, Event*) {
        MenuItemImage* item = selectedItem_;
        selectedItem_ = nullptr;
        if (!item) return;
        item->unselected();
        item->activate();
    };
    listener_->onTouchCancelled = [this](Touch*, Event*) {
        if (selectedItem_) selectedItem_->unselected();
        selectedItem_ = nullptr;
    };
}

Menu::~Menu() = default;

std::shared_ptr<Menu> Menu::create(const std::vector<std::shared_ptr<MenuItemImage>>& items) {
    auto menu = std::make_shared<Menu>();
    for (const auto& item : items) menu->addChild(item);
    if (Engine::running()) Engine::get().events().addEventListenerWithSceneGraphPriority(menu->listener_, menu.get());
    return menu;
}

bool Menu::visibleOnStage() const {
    for (const Node* n = this; n; n = n->parent())
        if (!n->isVisible()) return false;
    return true;
}

// Item boxes are in the menu's space, so the touch is converted there once. Hidden or disabled
// items are skipped, which lets one beneath them take the touch.
MenuItemImage* Menu::itemAt(Touch* t) const {
    Vec2 p = convertToNodeSpace(t->location());
    // Top-most item first.
    auto kids = sortedChildren();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        auto* item = dynamic_cast<MenuItemImage*>(*it);
        if (item && item->isVisible() && item->isEnabled() && item->boundingBox().contains(p)) return item;
    }
    return nullptr;
}

}  // namespace stage
