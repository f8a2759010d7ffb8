#pragma once

#include <gtest/gtest.h>

#include "ember/core/Color.h"
#include "ember/scene/LayerColor.h"
#include "ember/scene/Menu.h"
#include "ember/scene/Scene.h"
#include "tests/scene/HeadlessDirectorTest.h"

namespace ember::test {

// A menu over a blue 160 x 120 window on the headless director; the menu's origin is the window's
// centre (80, 60). Touches are given at world points (y up).
class MenuDirectorTest : public HeadlessDirectorTest {
protected:
    void SetUp() override {
        HeadlessDirectorTest::SetUp();
        if (HasFatalFailure()) return;
        view->setDesignResolutionSize(160, 120, GLView::ResolutionPolicy::STRETCH);
        scene = Scene::create();
        scene->addChild(LayerColor::create(Color4B(0, 0, 255, 255)), -1);
        menu = Menu::create();
        scene->addChild(menu);
        director->runWithScene(scene);
        frame();
    }
    void TearDown() override {
        // Touch slots outlive the director: nothing may stay down.
        if (touchDown) view->touchCancelled(1, 0, 0);
        HeadlessDirectorTest::TearDown();
    }

    // The view takes pixels with y down.
    void began(float x, float y) {
        touchDown = true;
        view->touchBegan(1, x, 120 - y);
    }
    void moved(float x, float y) { view->touchMoved(1, x, 120 - y); }
    void ended(float x, float y) {
        touchDown = false;
        view->touchEnded(1, x, 120 - y);
    }
    void tap(float x, float y) {
        began(x, y);
        ended(x, y);
    }

    Scene* scene = nullptr;
    Menu* menu = nullptr;
    bool touchDown = false;
};

}  // namespace ember::test
