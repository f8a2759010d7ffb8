#pragma once

#include <string>
#include <type_traits>
#include <vector>

#include "ember/core/Vector.h"
#include "ember/scene/Layer.h"

namespace ember {

class Camera;
class EventListenerTouchOneByOne;
class MenuItem;

// A full-window layer of menu items that turns single touches into selection and activation: a
// touch that begins on an enabled, visible item selects it and is swallowed, moving re-targets the
// selection to the item under the finger, and lifting activates the selected item. Of overlapping
// items the one added last wins.
class Menu : public Layer {
public:
    enum class State {
        WAITING = 0,
        TRACKING_TOUCH = 1,
    };

    static Menu* create();
    // The items up to the first null; a null first item gives an empty menu.
    template <typename... Rest>
    static Menu* create(MenuItem* item, Rest... rest) {
        static_assert((std::is_convertible_v<Rest, MenuItem*> && ...), "Menu::create takes menu items");
        return createWithItems({item, static_cast<MenuItem*>(rest)...});
    }
    static Menu* createWithArray(const Vector<MenuItem*>& items);

    std::string getDescription() const override;

    // Each item becomes a child with its index in the list as z order.
    bool initWithArray(const Vector<MenuItem*>& items);
    bool init() override;

    virtual bool isEnabled() const { return _enabled; }
    virtual void setEnabled(bool enabled) { _enabled = enabled; }
    // The topmost enabled, visible item under the touch as seen through the camera, or null.
    virtual MenuItem* getItemForTouch(Touch* touch, const Camera* camera);

    // A selected item that leaves the menu is no longer selected.
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    // An exit while a touch is tracked drops the selection.
    void onExit() override;

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

protected:
    Menu() = default;
    ~Menu() override;

    static Menu* createWithItems(const std::vector<MenuItem*>& items);
    // Unselects and forgets the selected item, and waits for the next touch.
    void dropSelection();
    // Whether the menu and all its ancestors are visible and the menu takes touches.
    bool isTouchable() const;
    // Whether the camera the tracked touch began under still shows the menu: visible and still one of
    // the scene's cameras.
    bool isTrackedCameraShowing() const;
    void setTrackedCamera(Camera* camera);

    bool _enabled = false;
    State _state = State::WAITING;
    // A child, not retained.
    MenuItem* _selectedItem = nullptr;
    // The menu's own listener, retained: its claims tell whether the tracked touch goes on.
    EventListenerTouchOneByOne* _touchListener = nullptr;
    // The camera the tracked touch began under; its later phases are hit-tested through it. Retained
    // while the touch lasts: the camera may leave the scene meanwhile.
    Camera* _selectedWithCamera = nullptr;
};

}  // namespace ember
