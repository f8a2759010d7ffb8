/*
 * Turns names of files and frames into sprites, buttons and animations, and places them on a
 * parent. The class holds no state of its own: addSheet and cutFrame fill the shared sprite-frame
 * cache, and animation and spriteFromFrame look names up there, so a sheet must be added or a
 * frame cut before its name is used. The helpers that add to a parent or a menu answer null when
 * the piece cannot be made, and then add nothing.
 */
#include "GameArt.h"

#include "ember/core/Log.h"
#include "ember/core/StringUtils.h"
#include "ember/core/Vector.h"
#include "ember/renderer/TextureCache.h"
#include "ember/scene/Animate.h"
#include "ember/scene/Animation.h"
#include "ember/scene/Menu.h"
#include "ember/scene/MenuItemImage.h"
#include "ember/scene/SceneDirector.h"
#include "ember/scene/Sprite.h"
#include "ember/scene/SpriteFrame.h"
#include "ember/scene/SpriteFrameCache.h"

using namespace ember;

std::vector<std::string> GameArt::frameNames(const char* pattern, int first, int last) {
    std::vector<std::string> names;
    // Counts down when first is the larger: 3 to 1 gives the names for 3, 2 and 1.
    const int step = first <= last ? 1 : -1;
    for (int i = first;; i += step) {
        names.push_back(StringUtils::format(pattern, i));
        // Tested after the name is added, so last is included and equal bounds give one name.
        if (i == last) break;
    }
    return names;
}

Animation* GameArt::animation(const std::vector<std::string>& names, float delay) {
    SpriteFrameCache* cache = SpriteFrameCache::getInstance();
    Vector<SpriteFrame*> frames;
    for (const std::string& name : names) {
        // Without a cache each name counts as missing. A missing frame also shortens the
        // animation: five names at 0.1 seconds with one missing play for 0.4 seconds, not 0.5.
        SpriteFrame* frame = cache ? cache->getSpriteFrameByName(name) : nullptr;
        if (frame)
            frames.pushBack(frame);
        else
            log("GameArt::animation: no frame %s", name.c_str());
    }
    return Animation::createWithSpriteFrames(frames, delay);
}

Animate* GameArt::animate(const std::vector<std::string>& names, float delay) {
    return Animate::create(animation(names, delay));
}

Animate* GameArt::animate(const char* pattern, int first, int last, float delay) {
    return animate(frameNames(pattern, first, last), delay);
}

Sprite* GameArt::spriteFromFile(const std::string& file) {
    Sprite* sprite = Sprite::create(file);
    if (!sprite) log("GameArt::spriteFromFile: no picture %s", file.c_str());
    return sprite;
}

Sprite* GameArt::spriteFromFrame(const std::string& frameName) {
    Sprite* sprite = Sprite::createWithSpriteFrameName(frameName);
    if (!sprite) log("GameArt::spriteFromFrame: no frame %s", frameName.c_str());
    return sprite;
}

bool GameArt::cutFrame(const std::string& picture, const Rect& rect, const std::string& frameName) {
    // A frame made from a file name loads its picture only when drawn: load it now to know it is there.
    SceneDirector* director = SceneDirector::getInstance();
    TextureCache* textures = director ? director->getTextureCache() : nullptr;
    SpriteFrame* frame = textures && textures->addImage(picture) ? SpriteFrame::create(picture, rect) : nullptr;
    SpriteFrameCache* cache = SpriteFrameCache::getInstance();
    // One log line serves several causes: no director, no texture cache, a picture that does not
    // load, or no frame cache. It names the picture in each case.
    if (!frame || !cache) {
        log("GameArt::cutFrame: no picture %s for the frame %s", picture.c_str(), frameName.c_str());
        return false;
    }
    cache->addSpriteFrame(frame, frameName);
    return true;
}

void GameArt::addSheet(const std::string& plist) {
    if (SpriteFrameCache* cache = SpriteFrameCache::getInstance()) cache->addSpriteFramesWithFile(plist);
}

MenuItemImage* GameArt::menuItem(const std::string& normal, const std::string& pressed,
                                 const std::function<void(Ref*)>& callback, const std::string& disabled) {
    MenuItemImage* item = disabled.empty() ? MenuItemImage::create(normal, pressed, callback)
                                           : MenuItemImage::create(normal, pressed, disabled, callback);
    // An item can be made and still have no normal image, so both are tested.
    if (!item || !item->getNormalImage()) {
        log("GameArt::menuItem: no picture %s", normal.c_str());
        return nullptr;
    }
    return item;
}

Sprite* GameArt::addPicture(Node* parent, const char* file, float x, float y, int z) {
    Sprite* sprite = spriteFromFile(file);
    if (!sprite) return nullptr;
    sprite->setPosition(x, y);
    parent->addChild(sprite, z);
    return sprite;
}

Menu* GameArt::addMenu(Node* parent) {
    Menu* menu = Menu::create();
    if (!menu) return nullptr;
    // With anchor and position at zero, a button placed at (x, y) in the menu lies at (x, y) of
    // the parent.
    menu->setAnchorPoint(Vec2::ZERO);
    menu->setPosition(Vec2::ZERO);
    parent->addChild(menu);
    return menu;
}

Node* GameArt::addPanel(Node* parent, int z) {
    Node* panel = Node::create();
    if (!panel) return nullptr;
    // At the origin like the menu, so children keep the parent's coordinates until the panel is
    // moved, and then move with it.
    panel->setAnchorPoint(Vec2::ZERO);
    panel->setPosition(Vec2::ZERO);
    parent->addChild(panel, z);
    return panel;
}

MenuItemImage* GameArt::addButton(Menu* menu, const char* normal, const char* selected, float x, float y,
                                  const std::function<void(Ref*)>& callback) {
    MenuItemImage* item = MenuItemImage::create(normal, selected, callback);
    // Only the item itself is tested here, and no log line is written; menuItem also tests the
    // normal picture.
    if (!item) return nullptr;
    item->setPosition(x, y);
    menu->addChild(item);
    return item;
}
