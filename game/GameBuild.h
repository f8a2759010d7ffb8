#pragma once

#include "ember/scene/Node.h"

// Two-phase creation of the game's nodes. A node whose initialiser fails has often started actions
// and schedules on itself or its children already, and those hold it alive: it is cleaned up before
// it is let go, so that what a failed construction made goes with it.
class GameBuild {
public:
    GameBuild() = delete;

    template <typename T>
    static T* create(T* node, bool (T::*init)()) {
        if (!node) return nullptr;
        if (!(node->*init)()) {
            node->cleanup();
            node->release();
            return nullptr;
        }
        node->autorelease();
        return node;
    }
};
