#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ember/core/Rect.h"

namespace ember {
class Animate;
class Animation;
class Menu;
class MenuItemImage;
class Node;
class Ref;
class Sprite;
class SpriteFrame;
}  // namespace ember

// Pictures, frames and frame animations of the game, made with a log line naming what is missing
// (the resources are data: a missing picture or frame must not bring the game down).
class GameArt {
public:
    GameArt() = delete;

    // The sprite-frame names of a printf pattern with one %d, from `first` to `last` (either way).
    static std::vector<std::string> frameNames(const char* pattern, int first, int last);
    // An animation of the named frames of the sprite-frame cache, `delay` seconds each, played once;
    // missing frames are left out with a log line.
    static ember::Animation* animation(const std::vector<std::string>& names, float delay);
    static ember::Animate* animate(const std::vector<std::string>& names, float delay);
    static ember::Animate* animate(const char* pattern, int first, int last, float delay);

    // A sprite of a picture file, or of a frame of the cache; null with a log line when it is missing.
    static ember::Sprite* spriteFromFile(const std::string& file);
    static ember::Sprite* spriteFromFrame(const std::string& frameName);

    // Adds a rectangle (in pixels) of a picture to the sprite-frame cache under the given name; false,
    // with a log line, when the picture is missing.
    static bool cutFrame(const std::string& picture, const ember::Rect& rect, const std::string& frameName);
    // Adds a sprite sheet to the sprite-frame cache.
    static void addSheet(const std::string& plist);

    // A button of a normal and a pressed picture (and a disabled one, when named); null with a log
    // line when the normal picture is missing, since such a button could never be hit.
    static ember::MenuItemImage* menuItem(const std::string& normal, const std::string& pressed,
                                          const std::function<void(ember::Ref*)>& callback,
                                          const std::string& disabled = "");

    // Pieces of a screen added to a parent: a picture at a point (null with a log line when it is
    // missing), a menu and an empty panel at the origin, and a button of a menu at a point.
    static ember::Sprite* addPicture(ember::Node* parent, const char* file, float x, float y, int z = 0);
    static ember::Menu* addMenu(ember::Node* parent);
    static ember::Node* addPanel(ember::Node* parent, int z = 0);
    static ember::MenuItemImage* addButton(ember::Menu* menu, const char* normal, const char* selected, float x,
                                           float y, const std::function<void(ember::Ref*)>& callback);
};
