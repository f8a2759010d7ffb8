#pragma once

#include "ember/core/Vec2.h"

namespace ember {
class Action;
class Node;
}  // namespace ember

// The slides of the game's panels and toasts. Moves add up their steps, so a panel asked to slide
// back while it is still sliding in would stop halfway: a new slide first stops the one running.
class GameSlide {
public:
    GameSlide() = delete;

    static constexpr int kActionTag = 0x51de;

    static void moveTo(ember::Node* node, float seconds, const ember::Vec2& position);
    // Any other action as the node's slide.
    static void run(ember::Node* node, ember::Action* slide);
};
