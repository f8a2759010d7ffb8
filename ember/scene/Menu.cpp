/*
 * Follows one touch at a time through two states. A touch that begins on an item moves the menu
 * from WAITING to TRACKING_TOUCH and fixes the camera; moves are tested through that same camera,
 * and an end, a cancel or an exit goes back to WAITING and lets the camera go. Items' selection
 * calls and callbacks can change the scene tree in the middle of a handler, so the handlers retain
 * what they still use afterwards and check the state again.
 */
#include "ember/scene/Menu.h"

#include <algorithm>
#include <new>
#include <vector>

#include "ember/core/EventListenerTouchOneByOne.h"
#include "ember/core/RetainScope.h"
#include "ember/core/ScriptEngineManager.h"
#include "ember/core/StringUtils.h"
#include "ember/core/Touch.h"
#include "ember/scene/Camera.h"
#include "ember/scene/EventDispatcher.h"
#include "ember/scene/MenuItem.h"
#include "ember/scene/Scene.h"
#include "ember/scene/SceneDirector.h"

namespace ember {

Menu* Menu::create() {
    return createAutoreleased(new (std::nothrow) Menu(), &Menu::init);
}

Menu* Menu::createWithItems(const std::vector<MenuItem*>& items) {
    Vector<MenuItem*> list;
    for (MenuItem* item : items) {
        // The first null ends the list, so a, null, b gives a menu holding only a.
        if (!item) break;
        list.pushBack(item);
    }
    return createWithArray(list);
}

Menu* Menu::createWithArray(const Vector<MenuItem*>& items) {
    return createAutoreleased(new (std::nothrow) Menu(), &Menu::initWithArray, items);
}

std::string Menu::getDescription() const {
    return StringUtils::format("<Menu | Tag = %d>", _tag);
}

bool Menu::init() {
    return initWithArray(Vector<MenuItem*>());
}

bool Menu::initWithArray(const Vector<MenuItem*>& items) {
    if (!Layer::init()) return false;
    _enabled = true;
    // The menu covers the window, centred on it.
    const Size& window = _director->getWinSize();
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setContentSize(window);
    setPosition(window.width / 2, window.height / 2);

    int z = 0;
    // The z order rises with the index, and getItemForTouch searches from the back, so a later
    // item both covers an earlier one and gets its touches.
    for (MenuItem* item : items) addChild(item, z++);

    _selectedItem = nullptr;
    _state = State::WAITING;
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);

    auto* listener = EventListenerTouchOneByOne::create();
    if (!listener) return false;
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
    listener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
    listener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
    listener->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
    // The new listener is retained before the old one is released, and the destructor gives this
    // reference back.
    listener->retain();
    if (_touchListener) _touchListener->release();
    _touchListener = listener;
    // The node's destruction takes the listener out of the dispatcher.
    if (_eventDispatcher) _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}

Menu::~Menu() {
    // A menu destroyed in the middle of a touch still holds its camera; this releases it.
    setTrackedCamera(nullptr);
    if (_touchListener) _touchListener->release();
}

void Menu::removeChild(Node* child, bool cleanup) {
    // The selected item is not retained, so the pointer is cleared before the removal can free the
    // item. The state stays TRACKING_TOUCH: the touch goes on and may still move onto another
    // item.
    if (child && child == _selectedItem) _selectedItem = nullptr;
    Layer::removeChild(child, cleanup);
}

void Menu::removeAllChildrenWithCleanup(bool cleanup) {
    _selectedItem = nullptr;
    Layer::removeAllChildrenWithCleanup(cleanup);
}

void Menu::onExit() {
    if (_scriptType == kScriptTypeChecked && ScriptEngineManager::sendNodeEventToScriptExtended(this, kNodeExit))
        return;
    // Once the selection is dropped, a later end of the same touch finds no item and activates
    // nothing.
    if (_state == State::TRACKING_TOUCH) dropSelection();
    Layer::onExit();
}

void Menu::dropSelection() {
    if (_selectedItem) {
        _selectedItem->unselect();
        _selectedItem = nullptr;
    }
    _state = State::WAITING;
    setTrackedCamera(nullptr);
}

void Menu::setTrackedCamera(Camera* camera) {
    // Retaining first keeps the camera alive when the one passed in is already the tracked one.
    if (camera) camera->retain();
    if (_selectedWithCamera) _selectedWithCamera->release();
    _selectedWithCamera = camera;
}

bool Menu::isTouchable() const {
    if (!_visible || !_enabled) return false;
    // A hidden ancestor hides the menu while its own flag stays true, so the whole chain of
    // parents is walked.
    for (const Node* ancestor = _parent; ancestor; ancestor = ancestor->getParent()) {
        if (!ancestor->isVisible()) return false;
    }
    return true;
}

bool Menu::isTrackedCameraShowing() const {
    if (!_selectedWithCamera || !_selectedWithCamera->isVisible()) return false;
    Scene* scene = getScene();
    if (!scene) return false;
    const std::vector<Camera*>& cameras = scene->getCameras();
    // A camera that left the scene is still a valid pointer here because it is retained; its
    // absence from the list is what tells that it no longer shows the menu.
    return std::find(cameras.begin(), cameras.end(), _selectedWithCamera) != cameras.end();
}

// ---- Touches ----

bool Menu::onTouchBegan(Touch* touch, Event* event) {
    (void)event;
    // The tracked touch ended while the menu did not hear (paused or switched off): it is over.
    if (_state == State::TRACKING_TOUCH && _touchListener && _touchListener->getClaimedTouches().empty())
        dropSelection();
    // A second finger is refused while the first is tracked, so one menu never has two selections.
    if (_state != State::WAITING || !isTouchable()) return false;
    Camera* camera = Camera::getVisitingCamera();
    if (!camera) return false;
    _selectedItem = getItemForTouch(touch, camera);
    if (!_selectedItem) return false;
    // State and camera are set before select runs: if selecting takes the menu out of the tree,
    // onExit then sees a tracked touch and undoes all of it.
    _state = State::TRACKING_TOUCH;
    setTrackedCamera(camera);
    _selectedItem->select();
    return true;
}

void Menu::onTouchMoved(Touch* touch, Event* event) {
    (void)event;
    // Through a camera that no longer shows the menu, no item is under the finger.
    MenuItem* item = isTrackedCameraShowing() ? getItemForTouch(touch, _selectedWithCamera) : nullptr;
    if (item == _selectedItem) return;
    // The items' selection calls may take the menu, or the item under the finger, out of the tree.
    const RetainScope keepMenu(this);
    const RetainScope keepItem(item);
    // Sliding from item A across a gap to item B comes through here twice: first A is unselected
    // and the selection becomes null, then B is selected.
    if (_selectedItem) _selectedItem->unselect();
    // Leaving the tree meanwhile, the menu dropped the touch.
    if (_state != State::TRACKING_TOUCH) return;
    // An item taken out of the menu meanwhile is no longer under the finger.
    if (item && item->getParent() != this) item = nullptr;
    _selectedItem = item;
    if (_selectedItem) _selectedItem->select();
}

void Menu::onTouchEnded(Touch* touch, Event* event) {
    (void)touch;
    (void)event;
    // The item's callback may remove the item or the menu itself.
    const RetainScope keepMenu(this);
    if (MenuItem* item = _selectedItem) {
        // Only what is still shown to the finger is activated.
        const bool shown = item->isVisible() && isTouchable() && isTrackedCameraShowing();
        const RetainScope keepItem(item);
        // Whether the item is shown was settled above, before unselect and the callback get a
        // chance to change the tree.
        item->unselect();
        if (shown) item->activate();
    }
    // If the callback took the menu out of the scene, onExit may have reset these already; doing
    // it again changes nothing.
    _selectedItem = nullptr;
    _state = State::WAITING;
    setTrackedCamera(nullptr);
}

void Menu::onTouchCancelled(Touch* touch, Event* event) {
    (void)touch;
    (void)event;
    // Unselecting the item may drop the last outside reference to the menu, while dropSelection
    // still has members to write.
    const RetainScope keep(this);
    dropSelection();
}

MenuItem* Menu::getItemForTouch(Touch* touch, const Camera* camera) {
    if (!touch) return nullptr;
    const Vec2 location = touch->getLocation();
    // The signed index lets an empty menu start at -1 and skip the loop. Children that are not
    // menu items are passed over.
    for (ssize_t i = _children.size() - 1; i >= 0; --i) {
        auto* item = dynamic_cast<MenuItem*>(_children.at(i));
        if (!item || !item->isVisible() || !item->isEnabled()) continue;
        // The rectangle is in the item's own space, and the item's transform brings the touch
        // there. The touch area therefore follows scale and rotation: an item 100 wide, zoomed to
        // 1.2, answers over 120 units of its parent.
        const Rect rect(Vec2::ZERO, item->getContentSize());
        if (isScreenPointInRect(location, camera, item->getWorldToNodeTransform(), rect, nullptr)) return item;
    }
    return nullptr;
}

}  // namespace ember
