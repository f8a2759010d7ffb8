#include "GameAnswer.h"

#include "ember/loop/Director.h"
#include "ember/scene/Node.h"
#include "ember/scene/Scene.h"

using namespace ember;

namespace {

// A button whose scene is not the top of the stack (another was pushed over it, or it is being
// replaced, in the frame of the tap) belongs to a screen that is going.
bool sceneIsOnTop(const Node* button) {
    const Scene* scene = button->getScene();
    if (!scene) return true;
    const Vector<Scene*>& stack = Director::getInstance()->getScenesStack();
    return !stack.empty() && stack.back() == scene;
}

}  // namespace

void GameAnswer::open(const Node* board) {
    _board = board;
    _open = true;
}

bool GameAnswer::lets(const Ref* sender) const {
    if (!_open) return false;
    if (!sender) return true;
    const auto* button = dynamic_cast<const Node*>(sender);
    return button && isPartOf(button, _board) && sceneIsOnTop(button);
}

bool GameAnswer::take(const Ref* sender) {
    if (!lets(sender)) return false;
    _open = false;
    return true;
}

bool GameAnswer::isPartOf(const Ref* sender, const Node* board) {
    if (!sender) return true;
    for (const Node* node = dynamic_cast<const Node*>(sender); node; node = node->getParent())
        if (node == board) return true;
    return false;
}
