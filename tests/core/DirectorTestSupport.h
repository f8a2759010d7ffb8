#pragma once

#include <gtest/gtest.h>

#include <new>

#include "ember/core/AutoreleasePool.h"
#include "ember/core/AutoreleasePoolManager.h"
#include "ember/core/Director.h"
#include "ember/core/GLView.h"

namespace ember::test {

// A GL view without a surface: it counts what the director asks of it.
class FakeGLView : public GLView {
public:
    static FakeGLView* create(float width, float height) {
        auto* view = new (std::nothrow) FakeGLView();
        view->setFrameSize(width, height);
        view->autorelease();
        return view;
    }

    void end() override { ++ends; }
    bool isGLReady() override { return true; }
    void swapBuffers() override { ++swaps; }
    void setKeyboardVisible(bool) override {}
    void pollEvents() override { ++polls; }

    int ends = 0;
    int swaps = 0;
    int polls = 0;
};

// Each test gets a director of its own: the one left over is destroyed at the end.
class DirectorFixture : public testing::Test {
protected:
    void SetUp() override { director = Director::getInstance(); }
    void TearDown() override {
        director = Director::getInstance();
        director->reset();
        director->setOpenGLView(nullptr);
        director->release();
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    }

    // A view of the given frame with a design resolution, attached to the director.
    FakeGLView* attachView(float frameWidth, float frameHeight, float designWidth, float designHeight,
                           GLView::ResolutionPolicy policy = GLView::ResolutionPolicy::STRETCH) {
        FakeGLView* view = FakeGLView::create(frameWidth, frameHeight);
        director->setOpenGLView(view);
        view->setDesignResolutionSize(designWidth, designHeight, policy);
        return view;
    }

    Director* director = nullptr;
};

}  // namespace ember::test
