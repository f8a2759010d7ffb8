#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ember/core/AutoreleasePool.h"
#include "ember/core/AutoreleasePoolManager.h"
#include "ember/core/EventCustom.h"
#include "ember/loop/Director.h"
#include "ember/scene/EventDispatcher.h"
#include "ember/scene/Node.h"
#include "ember/scene/Scene.h"

namespace ember::test {

// The director's dispatcher, enabled, with a scene that can be made to run. Every test ends with
// the director reset and the autorelease pool drained, so nothing carries over.
class DispatcherFixture : public testing::Test {
protected:
    void SetUp() override {
        director = Director::getInstance();
        dispatcher = director->getEventDispatcher();
        dispatcher->setEnabled(true);
    }
    void TearDown() override {
        director->reset();
        dispatcher->setEnabled(false);
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    }

    // A new scene made the running one, entered.
    Scene* runScene() {
        Scene* scene = Scene::create();
        director->pushScene(scene);
        director->setNextScene();
        return scene;
    }

    // A node added to parent with the given orders and name.
    static Node* addNode(Node* parent, const std::string& name, int localZOrder = 0,
                         float globalZOrder = 0.0f) {
        Node* node = Node::create();
        node->setName(name);
        node->setGlobalZOrder(globalZOrder);
        parent->addChild(node, localZOrder);
        return node;
    }

    void dispatchCustom(const std::string& name) {
        EventCustom event(name);
        dispatcher->dispatchEvent(&event);
    }

    Director* director = nullptr;
    EventDispatcher* dispatcher = nullptr;
    std::vector<std::string> heard;
};

}  // namespace ember::test
