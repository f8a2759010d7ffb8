/*
 * Gives panel slides one common action tag, by which a new slide finds and replaces the old.
 */
#include "GameSlide.h"

#include "ember/scene/Action.h"
#include "ember/scene/MoveTo.h"
#include "ember/scene/Node.h"

using namespace ember;

void GameSlide::moveTo(Node* node, float seconds, const Vec2& position) {
    run(node, MoveTo::create(seconds, position));
}

void GameSlide::run(Node* node, Action* slide) {
    // A null node or slide is ignored.
    if (!node || !slide) return;
    node->stopActionByTag(kActionTag);
    slide->setTag(kActionTag);
    node->runAction(slide);
}
