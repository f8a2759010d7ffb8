#pragma once

#include <string>

#include "ember/scene/MenuItemSprite.h"

namespace ember {

// A member function taking the item, of the target's class. Pass it as
// static_cast<MenuItemSelector>(&Class::member).
using MenuItemSelector = void (Ref::*)(Ref* sender);

// A sprite item whose images are sprites made from picture files. A file that cannot be loaded, or
// an empty name, leaves that image out.
class MenuItemImage : public MenuItemSprite {
public:
    static MenuItemImage* create(const std::string& normalImage, const std::string& selectedImage,
                                 const Callback& callback);
    static MenuItemImage* create(const std::string& normalImage, const std::string& selectedImage,
                                 const std::string& disabledImage, const Callback& callback);
    // The selector is called on the target, which is not retained.
    static MenuItemImage* create(const std::string& normalImage, const std::string& selectedImage,
                                 Ref* target, MenuItemSelector selector);
    static MenuItemImage* create(const std::string& normalImage, const std::string& selectedImage,
                                 const std::string& disabledImage, Ref* target, MenuItemSelector selector);

    // No images, no callback.
    bool init() override;
    bool initWithNormalImage(const std::string& normalImage, const std::string& selectedImage,
                             const std::string& disabledImage, const Callback& callback);

protected:
    MenuItemImage() = default;
};

}  // namespace ember
