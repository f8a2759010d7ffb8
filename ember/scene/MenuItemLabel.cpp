#include "ember/scene/MenuItemLabel.h"

#include <new>

#include "ember/core/RetainScope.h"
#include "ember/scene/ScaleTo.h"

namespace ember {

namespace {

// The tag of the selection zoom, so that a new one can stop the last.
constexpr int kZoomActionTag = static_cast<int>(0xC0C05002u);
constexpr float kZoomDuration = 0.1f;
constexpr float kZoomFactor = 1.2f;

}  // namespace

MenuItemLabel* MenuItemLabel::create(Node* label, const Callback& callback) {
    return createAutoreleased(new (std::nothrow) MenuItemLabel(), &MenuItemLabel::initWithLabel, label, callback);
}

MenuItemLabel* MenuItemLabel::create(Node* label) {
    return create(label, Callback());
}

bool MenuItemLabel::initWithLabel(Node* label, const Callback& callback) {
    initWithCallback(callback);
    _originalScale = 1.0f;
    _colorBackup = Color3B::WHITE;
    _disabledColor = Color3B(126, 126, 126);
    setLabel(label);
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

void MenuItemLabel::setLabel(Node* label) {
    if (label == _label) return;
    // The labels' enter and exit callbacks may drop the last reference to the item.
    const RetainScope keep(this);
    if (label) {
        label->setAnchorPoint(Vec2::ZERO);
        setContentSize(label->getContentSize());
        addChild(label);
    }
    if (_label) removeChild(_label, true);
    _label = label;
}

// Each of these stops an action of the item first, which may hold the only reference to the item (one
// outside every menu, or taken out of its menu while it zooms): the item keeps itself until it is done.

void MenuItemLabel::activate() {
    if (!_enabled) return;
    const RetainScope keep(this);
    stopAllActions();
    setScale(_originalScale);
    MenuItem::activate();
}

void MenuItemLabel::select() {
    if (!_enabled) return;
    const RetainScope keep(this);
    // A zoom still running is stopped where it is, and a selection held keeps its zoom: measuring the
    // scale then would take the zoomed size for the item's own.
    if (Action* running = getActionByTag(kZoomActionTag)) {
        stopAction(running);
    } else if (!_selected) {
        _originalScale = getScale();
    }
    MenuItem::select();
    zoomTo(_originalScale * kZoomFactor);
}

void MenuItemLabel::unselect() {
    MenuItem::unselect();
    // Disabling gave the item its own size back already.
    if (!_enabled) return;
    const RetainScope keep(this);
    stopActionByTag(kZoomActionTag);
    zoomTo(_originalScale);
}

void MenuItemLabel::dropZoom() {
    Action* running = getActionByTag(kZoomActionTag);
    if (!_selected && !running) return;
    if (running) stopAction(running);
    setScale(_originalScale);
    MenuItem::unselect();
}

void MenuItemLabel::zoomTo(float scale) {
    Action* zoom = ScaleTo::create(kZoomDuration, scale);
    if (!zoom) return;
    zoom->setTag(kZoomActionTag);
    runAction(zoom);
}

void MenuItemLabel::setEnabled(bool enabled) {
    if (_enabled == enabled) return;
    const RetainScope keep(this);
    if (enabled) {
        setColor(_colorBackup);
    } else {
        // A disabled item is not held: it leaves its zoom at once.
        dropZoom();
        _colorBackup = getColor();
        setColor(_disabledColor);
    }
    MenuItem::setEnabled(enabled);
}

}  // namespace ember
