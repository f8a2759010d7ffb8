#pragma once

#include <functional>

namespace ember {
class Node;
}  // namespace ember

// A panel that holds the screen: while it is up, every touch that its own buttons do not take stops
// at it, so that nothing drawn under it (buttons of other boards, the play layer) answers.
class GameModal {
public:
    GameModal() = delete;

    // From now on, while `isUp` answers true, the panel takes every touch that reaches it. Its own
    // menus, drawn over it, keep theirs; the panel should be drawn over everything else.
    static void hold(ember::Node* panel, std::function<bool()> isUp);
};
