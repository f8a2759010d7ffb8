/*
 * Turns file names into sprites and a target with a selector into a callback, then leaves the rest
 * to the sprite item. The create forms all end in the one that takes three images and a callback,
 * so that is the place to change how an item is built.
 */
#include "ember/scene/MenuItemImage.h"

#include <new>

#include "ember/scene/Sprite.h"

namespace ember {

namespace {

// If either part is null the result is an empty callback, which activate skips. Otherwise the
// lambda holds the bare target pointer, so the target must outlive the item or the callback must
// be replaced first.
MenuItem::Callback bindSelector(Ref* target, MenuItemSelector selector) {
    if (!target || !selector) return nullptr;
    return [target, selector](Ref* sender) { (target->*selector)(sender); };
}

Node* spriteFromFile(const std::string& file) {
    // An empty name gives null without asking Sprite to load anything.
    return file.empty() ? nullptr : Sprite::create(file);
}

}  // namespace

MenuItemImage* MenuItemImage::create(const std::string& normalImage, const std::string& selectedImage,
                                     const Callback& callback) {
    // The empty third name means the item gets no separate disabled image.
    return create(normalImage, selectedImage, std::string(), callback);
}

MenuItemImage* MenuItemImage::create(const std::string& normalImage, const std::string& selectedImage,
                                     const std::string& disabledImage, const Callback& callback) {
    return createAutoreleased(new (std::nothrow) MenuItemImage(), &MenuItemImage::initWithNormalImage,
                              normalImage, selectedImage, disabledImage, callback);
}

MenuItemImage* MenuItemImage::create(const std::string& normalImage, const std::string& selectedImage,
                                     Ref* target, MenuItemSelector selector) {
    return create(normalImage, selectedImage, std::string(), bindSelector(target, selector));
}

MenuItemImage* MenuItemImage::create(const std::string& normalImage, const std::string& selectedImage,
                                     const std::string& disabledImage, Ref* target,
                                     MenuItemSelector selector) {
    return create(normalImage, selectedImage, disabledImage, bindSelector(target, selector));
}

bool MenuItemImage::init() {
    return initWithNormalImage(std::string(), std::string(), std::string(), nullptr);
}

bool MenuItemImage::initWithNormalImage(const std::string& normalImage, const std::string& selectedImage,
                                        const std::string& disabledImage, const Callback& callback) {
    return initWithNormalSprite(spriteFromFile(normalImage), spriteFromFile(selectedImage),
                                spriteFromFile(disabledImage), callback);
}

}  // namespace ember
