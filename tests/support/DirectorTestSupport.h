#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "ember/core/AutoreleasePool.h"
#include "ember/core/AutoreleasePoolManager.h"
#include "ember/loop/Director.h"
#include "ember/loop/GLView.h"
#include "ember/platform/host/ManualClock.h"
#include "ember/platform/host/RunLoop.h"
#include "ember/scene/Scene.h"

namespace ember::test {

using CallLog = std::vector<std::string>;

// A GL view without a surface: it counts and logs what the director asks of it.
class FakeGLView : public GLView {
public:
    static FakeGLView* create(float width, float height, CallLog* log = nullptr) {
        auto* view = new (std::nothrow) FakeGLView();
        view->_log = log;
        view->setFrameSize(width, height);
        view->autorelease();
        return view;
    }

    // The director's reference goes with the end, as a platform view's does.
    void end() override {
        ++ends;
        if (_log) _log->push_back("view:end");
        release();
    }
    bool isGLReady() override { return true; }
    void swapBuffers() override {
        ++swaps;
        if (_log) _log->push_back("swap");
    }
    void setKeyboardVisible(bool) override {}
    void pollEvents() override {
        ++polls;
        if (_log) _log->push_back("poll");
    }

    int ends = 0;
    int swaps = 0;
    int polls = 0;

private:
    CallLog* _log = nullptr;
};

// A node of class Base that logs its life-cycle calls as "name:what".
template <class Base>
class Recording : public Base {
public:
    static Recording* create(const std::string& name, CallLog* log) {
        return named(new (std::nothrow) Recording(log), name);
    }

    void onEnter() override {
        Base::onEnter();
        _log->push_back(this->getName() + ":enter");
    }
    void onEnterTransitionDidFinish() override {
        Base::onEnterTransitionDidFinish();
        _log->push_back(this->getName() + ":finished");
    }
    void onExitTransitionDidStart() override {
        _log->push_back(this->getName() + ":exitStart");
        Base::onExitTransitionDidStart();
    }
    void onExit() override {
        _log->push_back(this->getName() + ":exit");
        Base::onExit();
    }
    void cleanup() override {
        _log->push_back(this->getName() + ":cleanup");
        Base::cleanup();
    }

protected:
    explicit Recording(CallLog* log) : _log(log) {}

    template <class T>
    static T* named(T* node, const std::string& name) {
        if (!node) return nullptr;
        node->setName(name);
        node->autorelease();
        return node;
    }

    CallLog* _log;
};

using RecordingScene = Recording<Scene>;

// Each test gets a director of its own, on a clock that moves only when told to; the director left
// over is destroyed at the end.
class DirectorFixture : public testing::Test {
protected:
    void SetUp() override {
        host::RunLoop::main().setClock(clock);
        director = Director::getInstance();
    }
    void TearDown() override {
        director = Director::getInstance();
        director->reset();
        director->setOpenGLView(nullptr);
        director->release();
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
        Director::setAnimationIntervalHandler(nullptr);
        host::RunLoop::main().setClock(nullptr);
    }

    // A view of the given frame with a design resolution, attached to the director.
    FakeGLView* attachView(float frameWidth, float frameHeight, float designWidth, float designHeight,
                           GLView::ResolutionPolicy policy = GLView::ResolutionPolicy::STRETCH,
                           CallLog* log = nullptr) {
        FakeGLView* view = FakeGLView::create(frameWidth, frameHeight, log);
        director->setOpenGLView(view);
        view->setDesignResolutionSize(designWidth, designHeight, policy);
        return view;
    }

    std::shared_ptr<host::ManualClock> clock = std::make_shared<host::ManualClock>(5000.0);
    Director* director = nullptr;
};

}  // namespace ember::test
