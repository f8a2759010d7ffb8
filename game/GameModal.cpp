/*
 * Gives a panel a touch listener that swallows a touch whenever the caller's test says the panel
 * is up.
 */
#include "GameModal.h"

#include <utility>

#include "ember/core/EventListenerTouchOneByOne.h"
#include "ember/scene/EventDispatcher.h"
#include "ember/scene/Node.h"

using namespace ember;

void GameModal::hold(Node* panel, std::function<bool()> isUp) {
    if (!panel || !panel->getEventDispatcher()) return;
    EventListenerTouchOneByOne* listener = EventListenerTouchOneByOne::create();
    if (!listener) return;
    listener->setSwallowTouches(true);
    // Asked afresh at each touch; false lets it pass on. Whatever the test captures must outlive
    // the panel.
    listener->onTouchBegan = [isUp = std::move(isUp)](Touch*, Event*) { return isUp(); };
    // The panel's destruction takes the listener out of the dispatcher.
    panel->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, panel);
}
