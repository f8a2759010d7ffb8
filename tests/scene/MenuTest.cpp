#include "ember/scene/Menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "ember/core/EventListenerTouchOneByOne.h"
#include "ember/scene/Camera.h"
#include "ember/scene/EventDispatcher.h"
#include "ember/scene/LayerColor.h"
#include "ember/scene/MenuItemImage.h"
#include "ember/scene/MenuItemSprite.h"
#include "ember/scene/Scene.h"
#include "ember/scene/Sprite.h"
#include "tests/scene/MenuTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PngFile.h"
#include "tests/support/TempDir.h"

namespace ember::test {
namespace {

const Rgba kGrey{128, 128, 128, 255};

// Pictures are 20 x 20 squares of one colour.
class MenuTest : public MenuDirectorTest {
protected:
    std::string picture(const std::string& name, const Rgba& c) {
        PngImage png;
        png.width = png.height = 20;
        for (int i = 0; i < 20 * 20; ++i) {
            png.rgba.insert(png.rgba.end(), {static_cast<uint8_t>(c.r), static_cast<uint8_t>(c.g),
                                             static_cast<uint8_t>(c.b), static_cast<uint8_t>(c.a)});
        }
        const std::string path = dir.file(name + ".png");
        EXPECT_TRUE(writePng(path, png));
        return path;
    }

    // A red button (green while selected) at menu coordinates (x, y) that records its activations.
    MenuItemImage* button(const std::string& name, float x, float y) {
        MenuItemImage* item = MenuItemImage::create(picture("normal", kRed), picture("selected", kGreen),
                                                    picture("disabled", kGrey), [this, name](Ref* sender) {
                                                        activated.push_back(name);
                                                        senders.push_back(sender);
                                                    });
        item->setName(name);
        item->setPosition(x, y);
        menu->addChild(item);
        return item;
    }

    // A listener behind the menu that claims every touch it is offered.
    void listenBehind() {
        auto* listener = EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [this](Touch*, Event*) {
            ++behind;
            return true;
        };
        director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    }

    TempDir dir;
    std::vector<std::string> activated;
    std::vector<Ref*> senders;
    int behind = 0;
};

TEST_F(MenuTest, ATapOnAnImageItemActivatesItWithItselfAsSender) {
    MenuItemImage* play = button("play", 0, 0);
    frame();
    EXPECT_EQ(pixel(80, 60), kRed);

    began(85, 62);
    EXPECT_TRUE(play->isSelected());
    frame();
    EXPECT_EQ(pixel(80, 60), kGreen);  // the selected picture
    EXPECT_TRUE(activated.empty());

    ended(85, 62);
    EXPECT_FALSE(play->isSelected());
    EXPECT_EQ(activated, std::vector<std::string>{"play"});
    EXPECT_EQ(senders, std::vector<Ref*>{play});
    frame();
    EXPECT_EQ(pixel(80, 60), kRed);
}

TEST_F(MenuTest, TheHitAreaIsTheItemsContentRectangle) {
    button("play", 0, 0);  // (70, 50) to (90, 70) in the window
    for (const Vec2& p : {Vec2(69, 60), Vec2(91, 60), Vec2(80, 49), Vec2(80, 71)}) tap(p.x, p.y);
    EXPECT_TRUE(activated.empty());
    for (const Vec2& p : {Vec2(71, 51), Vec2(89, 69)}) tap(p.x, p.y);
    EXPECT_EQ(activated.size(), 2u);
}

TEST_F(MenuTest, MovingOffTheItemActivatesNothing) {
    MenuItemImage* play = button("play", 0, 0);
    began(80, 60);
    moved(120, 60);
    EXPECT_FALSE(play->isSelected());
    ended(120, 60);
    EXPECT_TRUE(activated.empty());
}

TEST_F(MenuTest, MovingOntoAnotherItemRetargetsTheSelection) {
    MenuItemImage* left = button("left", -30, 0);
    MenuItemImage* right = button("right", 30, 0);
    began(50, 60);
    moved(110, 60);
    EXPECT_FALSE(left->isSelected());
    EXPECT_TRUE(right->isSelected());
    ended(110, 60);
    EXPECT_EQ(activated, std::vector<std::string>{"right"});
}

TEST_F(MenuTest, OfTwoOverlappingItemsTheLaterOneWins) {
    button("under", 0, 0);
    button("over", 10, 0);
    tap(85, 60);  // inside both
    EXPECT_EQ(activated, std::vector<std::string>{"over"});
    tap(72, 60);  // only the first
    EXPECT_EQ(activated, (std::vector<std::string>{"over", "under"}));
}

TEST_F(MenuTest, ADisabledItemIsNeitherHitNorActivatedAndShowsItsDisabledPicture) {
    button("under", 0, 0);
    MenuItemImage* over = button("over", 0, 0);
    over->setEnabled(false);
    EXPECT_FALSE(over->getNormalImage()->isVisible());
    EXPECT_TRUE(over->getDisabledImage()->isVisible());
    frame();
    EXPECT_EQ(pixel(80, 60), kGrey);

    tap(80, 60);  // the item below is hit instead
    EXPECT_EQ(activated, std::vector<std::string>{"under"});

    // Disabled while selected: the end of the touch activates nothing.
    menu->removeChild(menu->getChildByName("under"));
    over->setEnabled(true);
    began(80, 60);
    over->setEnabled(false);
    ended(80, 60);
    EXPECT_EQ(activated, std::vector<std::string>{"under"});
}

TEST_F(MenuTest, ASpriteItemDisabledWhileHeldKeepsShowingItsDisabledPicture) {
    MenuItemImage* play = button("play", 0, 0);
    began(80, 60);
    play->setEnabled(false);
    EXPECT_FALSE(play->isSelected());
    ended(80, 60);
    EXPECT_TRUE(activated.empty());
    EXPECT_FALSE(play->getNormalImage()->isVisible());
    EXPECT_FALSE(play->getSelectedImage()->isVisible());
    EXPECT_TRUE(play->getDisabledImage()->isVisible());
    frame();
    EXPECT_EQ(pixel(80, 60), kGrey);
}

// Hidden or switched off while the finger is down: lifting it activates nothing, and the menu takes
// the next touch.
TEST_F(MenuTest, AnItemOrMenuHiddenOrSwitchedOffWhileHeldIsNotActivated) {
    MenuItemImage* play = button("play", 0, 0);
    const std::vector<std::function<void(bool)>> switches = {
        [&](bool on) { play->setVisible(on); },
        [&](bool on) { menu->setVisible(on); },
        [&](bool on) { menu->setEnabled(on); },
        [&](bool on) { scene->setVisible(on); },
    };
    for (size_t i = 0; i < switches.size(); ++i) {
        SCOPED_TRACE(i);
        began(80, 60);
        ASSERT_TRUE(play->isSelected());
        switches[i](false);
        ended(80, 60);
        switches[i](true);
        EXPECT_FALSE(play->isSelected());
        EXPECT_TRUE(activated.empty());
    }
    tap(80, 60);
    EXPECT_EQ(activated, std::vector<std::string>{"play"});
}

// Paused while the finger is down, the menu does not hear the touch end; once it runs again it takes
// the next touch rather than waiting for good for the one that is over.
TEST_F(MenuTest, AMenuPausedWhileHeldTakesTheNextTouchOnceResumed) {
    MenuItemImage* play = button("play", 0, 0);
    began(80, 60);
    menu->pause();
    ended(80, 60);
    EXPECT_TRUE(activated.empty());
    menu->resume();
    tap(80, 60);
    EXPECT_EQ(activated, std::vector<std::string>{"play"});
    EXPECT_FALSE(play->isSelected());

    // A second finger while the first is held is still refused.
    began(80, 60);
    view->touchBegan(2, 80, 60);
    view->touchEnded(2, 80, 60);
    EXPECT_EQ(activated.size(), 1u);
    ended(80, 60);
    EXPECT_EQ(activated.size(), 2u);
}

TEST_F(MenuTest, ATouchOutsideEveryItemGoesToTheListenersBehind) {
    button("play", 0, 0);
    listenBehind();
    tap(10, 10);
    EXPECT_EQ(behind, 1);
    tap(80, 60);  // claimed and swallowed by the menu
    EXPECT_EQ(behind, 1);
    EXPECT_EQ(activated.size(), 1u);
}

TEST_F(MenuTest, HiddenOrDisabledMenusAndHiddenAncestorsIgnoreTouches) {
    button("play", 0, 0);
    listenBehind();
    Node* holder = Node::create();
    scene->addChild(holder);
    menu->retain();
    menu->removeFromParent();
    holder->addChild(menu);
    menu->release();

    holder->setVisible(false);
    tap(80, 60);
    holder->setVisible(true);
    menu->setVisible(false);
    tap(80, 60);
    menu->setVisible(true);
    menu->setEnabled(false);
    tap(80, 60);
    EXPECT_TRUE(activated.empty());
    EXPECT_EQ(behind, 3);

    menu->setEnabled(true);
    tap(80, 60);
    EXPECT_EQ(activated.size(), 1u);
}

TEST_F(MenuTest, RemovingTheSelectedItemMidTouchClearsTheSelection) {
    MenuItemImage* play = button("play", 0, 0);
    button("other", 40, 0);
    began(80, 60);
    menu->removeChild(play);
    ended(80, 60);
    EXPECT_TRUE(activated.empty());

    // Every child at once.
    began(120, 60);
    menu->removeAllChildren();
    ended(120, 60);
    EXPECT_TRUE(activated.empty());
}

TEST_F(MenuTest, ACallbackMayRemoveItsOwnItem) {
    MenuItemImage* play = MenuItemImage::create(picture("normal", kRed), "", [this](Ref* sender) {
        static_cast<Node*>(sender)->removeFromParent();
        activated.push_back("play");
    });
    menu->addChild(play);
    frame();  // the pool lets go: the menu holds the only reference
    ASSERT_EQ(play->getReferenceCount(), 1u);
    tap(80, 60);
    EXPECT_EQ(activated, std::vector<std::string>{"play"});
    EXPECT_EQ(menu->getChildrenCount(), 0);
}

// An item that notes its selection and its destruction, and may run a hook when it is unselected.
class NotingItem : public MenuItem {
public:
    static NotingItem* create(const std::string& name, std::vector<std::string>* log) {
        auto* item = new (std::nothrow) NotingItem(log);
        item->initWithCallback(nullptr);
        item->setName(name);
        item->setContentSize(Size(20, 20));
        item->autorelease();
        return item;
    }
    ~NotingItem() override { _log->push_back(getName() + " freed"); }
    void select() override {
        MenuItem::select();
        _log->push_back(getName() + " selected");
    }
    void unselect() override {
        MenuItem::unselect();
        if (onUnselect) onUnselect();
    }
    std::function<void()> onUnselect;

private:
    explicit NotingItem(std::vector<std::string>* log) : _log(log) {}
    std::vector<std::string>* _log;
};

// Two noting items side by side in the menu: a finger at (80, 60) is on the first, at (120, 60) on the
// second.
void addNotingItems(Menu* menu, std::vector<std::string>* log, NotingItem** first, NotingItem** second) {
    *first = NotingItem::create("first", log);
    *second = NotingItem::create("second", log);
    (*first)->setPosition(0, 0);
    (*second)->setPosition(40, 0);
    menu->addChild(*first);
    menu->addChild(*second);
}

// The item the finger leaves takes the menu, and with it both items, out of the scene, which held the
// only reference to the menu: the menu, which dropped the touch as it left, selects nothing more, and
// everything goes once the menu is done.
TEST_F(MenuTest, AnItemThatRemovesTheMenuWhenTheFingerLeavesItFreesNothingUnderTheMenu) {
    std::vector<std::string> log;
    NotingItem* first = nullptr;
    NotingItem* second = nullptr;
    addNotingItems(menu, &log, &first, &second);
    first->onUnselect = [this, &log, removed = false]() mutable {
        if (removed) return;
        removed = true;
        menu->removeFromParent();
        log.push_back("menu removed");
    };
    frame();  // the pool lets go: the scene holds the menu, the menu its items
    ASSERT_EQ(menu->getReferenceCount(), 1u);
    began(80, 60);
    moved(120, 60);
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0], "first selected");
    EXPECT_EQ(log[1], "menu removed");
    std::vector<std::string> freed(log.begin() + 2, log.end());
    std::sort(freed.begin(), freed.end());
    EXPECT_EQ(freed, (std::vector<std::string>{"first freed", "second freed"}));
    ended(120, 60);
}

// The item the finger moves onto, taken out of the menu by the unselect of the one it leaves, is not
// selected: the menu keeps no item that is not its own.
TEST_F(MenuTest, AnItemTakenOutAsTheFingerMovesOntoItIsNotSelected) {
    std::vector<std::string> log;
    NotingItem* first = nullptr;
    NotingItem* second = nullptr;
    addNotingItems(menu, &log, &first, &second);
    first->onUnselect = [this, second, removed = false]() mutable {
        if (removed) return;
        removed = true;
        menu->removeChild(second, true);
    };
    frame();  // the pool lets go: the menu holds the only reference to its items
    began(80, 60);
    moved(120, 60);
    ASSERT_EQ(std::count(log.begin(), log.end(), "second freed"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "second selected"), 0);
    EXPECT_FALSE(first->isSelected());
    ended(120, 60);  // reads no freed item
    menu->removeAllChildren();  // while the log they write to lives
}

// A target of member-function callbacks.
class Presses : public Ref {
public:
    void pressed(Ref* sender) { senders.push_back(sender); }
    std::vector<Ref*> senders;
};

TEST_F(MenuTest, ASelectorIsCalledOnItsTargetWithTheItem) {
    Presses presses;
    MenuItemImage* item = MenuItemImage::create(picture("normal", kRed), "", &presses,
                                                static_cast<MenuItemSelector>(&Presses::pressed));
    menu->addChild(item);
    tap(80, 60);
    EXPECT_EQ(presses.senders, std::vector<Ref*>{item});
}

TEST_F(MenuTest, ACancelledTouchUnselectsAndActivatesNothing) {
    MenuItemImage* play = button("play", 0, 0);
    began(80, 60);
    touchDown = false;
    view->touchCancelled(1, 80, 60);
    EXPECT_FALSE(play->isSelected());
    EXPECT_TRUE(activated.empty());
    tap(80, 60);  // the menu waits for a new touch
    EXPECT_EQ(activated.size(), 1u);
}

TEST_F(MenuTest, LeavingTheSceneMidTouchDropsTheSelection) {
    MenuItemImage* play = button("play", 0, 0);
    play->retain();  // the old scene goes with the switch
    began(80, 60);
    director->replaceScene(Scene::create());
    frame();
    EXPECT_FALSE(play->isSelected());
    ended(80, 60);
    EXPECT_TRUE(activated.empty());
    play->release();
}

// A menu seen only through a second camera: the finger goes down on an item, the camera is hidden or
// taken out of the scene, the finger lifts. The touch ends (activating nothing: nothing shows the item
// any more) and the menu takes the next touch.
class MenuCameraGoneTest : public MenuTest, public testing::WithParamInterface<bool> {};

TEST_P(MenuCameraGoneTest, ATouchHeldWhileItsCameraGoesEndsAndTheMenuTakesTheNextOne) {
    const bool removeCamera = GetParam();
    MenuItemImage* play = button("play", 0, 0);
    Camera* camera = Camera::create();
    camera->setCameraFlag(2);
    camera->setDepth(1);
    scene->addChild(camera);
    menu->setCameraMask(2);
    frame();
    EXPECT_EQ(pixel(80, 60), kRed);

    began(80, 60);
    ASSERT_TRUE(play->isSelected());
    if (removeCamera) {
        camera->removeFromParent();
    } else {
        camera->setVisible(false);
    }
    frame();  // the pool lets a removed camera go
    moved(82, 60);
    ended(82, 60);
    EXPECT_FALSE(play->isSelected());
    EXPECT_TRUE(activated.empty());

    menu->setCameraMask(1);  // the default camera shows it now
    tap(80, 60);
    EXPECT_EQ(activated, std::vector<std::string>{"play"});
}

INSTANTIATE_TEST_SUITE_P(Cases, MenuCameraGoneTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "removed" : "hidden");
                         });

TEST_F(MenuTest, ItemsJoinInListOrderUpToTheFirstNull) {
    MenuItemImage* a = MenuItemImage::create(picture("a", kRed), "", nullptr);
    MenuItemImage* b = MenuItemImage::create(picture("b", kRed), "", nullptr);
    MenuItemImage* c = MenuItemImage::create(picture("c", kRed), "", nullptr);
    Menu* listed = Menu::create(a, b, nullptr, c);
    ASSERT_NE(listed, nullptr);
    ASSERT_EQ(listed->getChildrenCount(), 2);
    EXPECT_EQ(a->getLocalZOrder(), 0);
    EXPECT_EQ(b->getLocalZOrder(), 1);
    EXPECT_EQ(c->getParent(), nullptr);
    EXPECT_EQ(Menu::create(nullptr)->getChildrenCount(), 0);
    EXPECT_EQ(Menu::createWithArray(Vector<MenuItem*>{c})->getChildrenCount(), 1);

    // The menu covers the window, its origin at the centre.
    EXPECT_TRUE(listed->getContentSize().equals(Size(160, 120)));
    EXPECT_EQ(listed->getPosition(), Vec2(80, 60));
    EXPECT_TRUE(listed->isIgnoreAnchorPointForPosition());
    EXPECT_EQ(listed->getDescription(), "<Menu | Tag = -1>");
    a->setTag(7);
    EXPECT_EQ(a->getDescription(), "<MenuItem | tag = 7>");
}

TEST_F(MenuTest, AMissingPictureLeavesThatImageOut) {
    LogCapture logs;
    MenuItemImage* item = MenuItemImage::create(dir.file("missing.png"), picture("selected", kGreen), nullptr);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->getNormalImage(), nullptr);
    EXPECT_NE(item->getSelectedImage(), nullptr);
    EXPECT_TRUE(item->getContentSize().equals(Size::ZERO));
    EXPECT_GT(logs.count(), 0u);
    menu->addChild(item);
    tap(80, 60);  // nothing to hit
    item->select();
    item->unselect();
}

// Image nodes for the sprite item: plain nodes of distinct sizes.
struct Images {
    Node* normal = Node::create();
    Node* selected = Node::create();
    Node* disabled = Node::create();
    Images() {
        normal->setContentSize(Size(30, 10));
        selected->setContentSize(Size(5, 5));
        disabled->setContentSize(Size(6, 6));
    }
};

std::vector<bool> shown(const Images& images) {
    return {images.normal->isVisible(), images.selected->isVisible(), images.disabled->isVisible()};
}

TEST_F(MenuTest, ASpriteItemShowsOneImagePerState) {
    Images images;
    MenuItemSprite* item = MenuItemSprite::create(images.normal, images.selected, images.disabled, nullptr);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->getContentSize().equals(Size(30, 10)));
    EXPECT_EQ(item->getChildrenCount(), 3);
    EXPECT_EQ(images.selected->getAnchorPoint(), Vec2::ZERO);
    EXPECT_EQ(shown(images), (std::vector<bool>{true, false, false}));
    item->select();
    EXPECT_EQ(shown(images), (std::vector<bool>{false, true, false}));
    item->unselect();
    EXPECT_EQ(shown(images), (std::vector<bool>{true, false, false}));
    item->setEnabled(false);
    EXPECT_EQ(shown(images), (std::vector<bool>{false, false, true}));
    item->setEnabled(true);
    EXPECT_EQ(shown(images), (std::vector<bool>{true, false, false}));

    // Without a selected image, selection keeps the normal one.
    item->setSelectedImage(nullptr);
    EXPECT_EQ(images.selected->getParent(), nullptr);
    item->select();
    EXPECT_TRUE(images.normal->isVisible());
}

TEST_F(MenuTest, SettingTheImageARoleAlreadyHasChangesNothing) {
    Images images;
    MenuItemSprite* item = MenuItemSprite::create(images.normal, images.selected, images.disabled, nullptr);
    for (Node* same : {images.normal, images.selected, images.disabled}) same->setVisible(true);
    item->setNormalImage(images.normal);
    item->setSelectedImage(images.selected);
    item->setDisabledImage(images.disabled);
    EXPECT_EQ(item->getChildrenCount(), 3);
    for (Node* same : {images.normal, images.selected, images.disabled}) {
        EXPECT_EQ(same->getParent(), item);
        EXPECT_TRUE(same->isVisible());  // no visibility update either
    }
    EXPECT_EQ(item->getSelectedImage(), images.selected);
    EXPECT_EQ(item->getDisabledImage(), images.disabled);

    // A new image replaces the old one of its role, which leaves the item.
    Node* other = Node::create();
    item->setSelectedImage(other);
    EXPECT_EQ(images.selected->getParent(), nullptr);
    EXPECT_EQ(other->getParent(), item);
    EXPECT_FALSE(other->isVisible());
    Node* bigger = Node::create();
    bigger->setContentSize(Size(40, 40));
    item->setNormalImage(bigger);
    EXPECT_TRUE(item->getContentSize().equals(Size(40, 40)));
    EXPECT_EQ(images.normal->getParent(), nullptr);
}

}  // namespace
}  // namespace ember::test
