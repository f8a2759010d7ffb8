#pragma once

#include "ember/scene/MenuItem.h"

namespace ember {

// An item that shows one of three image nodes, its children: the normal one, the selected one while
// selected, the disabled one while disabled. The item's content size is the normal image's.
class MenuItemSprite : public MenuItem {
public:
    // Any image may be null; without a normal image the item has no size and cannot be hit.
    static MenuItemSprite* create(Node* normalImage, Node* selectedImage, Node* disabledImage,
                                  const Callback& callback);

    void select() override;
    void unselect() override;
    void setEnabled(bool enabled) override;
    // Shows the disabled image alone while disabled and there is one, else the normal image alone.
    virtual void updateImagesVisibility();

    bool initWithNormalSprite(Node* normalImage, Node* selectedImage, Node* disabledImage,
                              const Callback& callback);

    // Setting the image a role already has changes nothing; the image replaced is removed with
    // cleanup.
    void setNormalImage(Node* image);
    void setSelectedImage(Node* image);
    void setDisabledImage(Node* image);
    Node* getNormalImage() const { return _normalImage; }
    Node* getSelectedImage() const { return _selectedImage; }
    Node* getDisabledImage() const { return _disabledImage; }

protected:
    MenuItemSprite() = default;

    // The common part of the three setters: adds the new image, removes the old one and stores it.
    // False when the role already has this image.
    bool replaceImage(Node** role, Node* image);

    Node* _normalImage = nullptr;
    Node* _selectedImage = nullptr;
    Node* _disabledImage = nullptr;
};

}  // namespace ember
