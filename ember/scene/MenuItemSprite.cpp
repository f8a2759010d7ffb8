/*
 * Keeps up to three child images in step with the item's selected and enabled state by switching
 * their visibility. The three setters go through replaceImage, which swaps the child, and then
 * settle which image shows. Selecting shows the selected image directly; unselecting and enabling
 * or disabling fall back on updateImagesVisibility, which never shows the selected one.
 */
#include "ember/scene/MenuItemSprite.h"

#include <new>

#include "ember/core/RetainScope.h"

namespace ember {

MenuItemSprite* MenuItemSprite::create(Node* normalImage, Node* selectedImage, Node* disabledImage,
                                       const Callback& callback) {
    return createAutoreleased(new (std::nothrow) MenuItemSprite(), &MenuItemSprite::initWithNormalSprite,
                              normalImage, selectedImage, disabledImage, callback);
}

bool MenuItemSprite::initWithNormalSprite(Node* normalImage, Node* selectedImage, Node* disabledImage,
                                          const Callback& callback) {
    setAnchorPoint(Vec2(0.5f, 0.5f));
    initWithCallback(callback);
    setNormalImage(normalImage);
    setSelectedImage(selectedImage);
    setDisabledImage(disabledImage);
    if (_normalImage) setContentSize(_normalImage->getContentSize());
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

bool MenuItemSprite::replaceImage(Node** role, Node* image) {
    // A null image for an empty role also ends here, so the callers skip their size and visibility
    // work.
    if (image == *role) return false;
    // The images' enter and exit callbacks may drop the last reference to the item.
    const RetainScope keep(this);
    if (image) {
        addChild(image);
        // A zero anchor puts the image's lower left corner on the item's origin, so a normal image
        // covers the item's content rectangle.
        image->setAnchorPoint(Vec2::ZERO);
    }
    if (*role) removeChild(*role, true);
    *role = image;
    return true;
}

void MenuItemSprite::setNormalImage(Node* image) {
    if (!replaceImage(&_normalImage, image)) return;
    setContentSize(_normalImage ? _normalImage->getContentSize() : Size::ZERO);
    updateImagesVisibility();
}

void MenuItemSprite::setSelectedImage(Node* image) {
    if (replaceImage(&_selectedImage, image)) updateImagesVisibility();
}

void MenuItemSprite::setDisabledImage(Node* image) {
    if (replaceImage(&_disabledImage, image)) updateImagesVisibility();
}

void MenuItemSprite::select() {
    MenuItem::select();
    // Without a normal image the item is selected but no image changes.
    if (!_normalImage) return;
    if (_disabledImage) _disabledImage->setVisible(false);
    if (_selectedImage) {
        _normalImage->setVisible(false);
        _selectedImage->setVisible(true);
    } else {
        // With no selected image the normal one stands in for it, even where the disabled image
        // was showing before.
        _normalImage->setVisible(true);
    }
}

void MenuItemSprite::unselect() {
    MenuItem::unselect();
    if (!_normalImage) return;
    // Disabled while held, the item goes back to its disabled image, not the normal one.
    updateImagesVisibility();
}

void MenuItemSprite::setEnabled(bool enabled) {
    if (_enabled == enabled) return;
    // The base call comes first because updateImagesVisibility reads _enabled.
    MenuItem::setEnabled(enabled);
    // A disabled item is not held.
    if (!enabled) MenuItem::unselect();
    // The base unselect above skips this class's override, so the images are settled once, here.
    updateImagesVisibility();
}

void MenuItemSprite::updateImagesVisibility() {
    // Disabled without a disabled image gives false, so the normal image stays visible.
    const bool showDisabled = !_enabled && _disabledImage;
    if (_normalImage) _normalImage->setVisible(!showDisabled);
    if (_selectedImage) _selectedImage->setVisible(false);
    if (_disabledImage) _disabledImage->setVisible(showDisabled);
}

}  // namespace ember
