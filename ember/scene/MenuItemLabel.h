#pragma once

#include "ember/core/Color.h"
#include "ember/scene/MenuItem.h"

namespace ember {

// An item that shows a label node, its child, and zooms it to 1.2 times its size while selected.
// Disabled, it shows the disabled colour (through the cascading colour). The item's content size is
// the label's at the time it is set.
class MenuItemLabel : public MenuItem {
public:
    // The label may be null (an item of no size, which cannot be hit).
    static MenuItemLabel* create(Node* label, const Callback& callback);
    static MenuItemLabel* create(Node* label);

    // Stops the zoom and gives the item back its size before calling the callback.
    void activate() override;
    void select() override;
    void unselect() override;
    void setEnabled(bool enabled) override;

    bool initWithLabel(Node* label, const Callback& callback);

    // The label replaced is removed with cleanup; setting the label the item shows changes nothing.
    void setLabel(Node* label);
    Node* getLabel() const { return _label; }

protected:
    MenuItemLabel() = default;

    // Runs the selection zoom towards the scale, tagged so that the next one can stop it.
    void zoomTo(float scale);
    // Unselects and gives the item its own scale at once, when it is selected or zooming.
    void dropZoom();

    // The item's own colour while it is disabled.
    Color3B _colorBackup = Color3B::WHITE;
    // The scale the zoom starts from and returns to.
    float _originalScale = 1.0f;
    Color3B _disabledColor = Color3B(126, 126, 126);
    Node* _label = nullptr;
};

}  // namespace ember
