#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ember/core/AutoreleasePool.h"
#include "ember/core/AutoreleasePoolManager.h"
#include "ember/loop/Director.h"
#include "ember/platform/host/Application.h"
#include "ember/platform/host/Display.h"
#include "ember/platform/host/HeadlessDisplay.h"
#include "ember/platform/host/RunLoop.h"
#include "ember/platform/ios/Application.h"
#include "ember/platform/ios/EMDirectorCaller.h"
#include "ember/scene/Camera.h"

namespace ember::test {

// A program's application object whose hooks the test fills in.
class TestApplication : public Application {
public:
    bool applicationDidFinishLaunching() override { return launch ? launch() : true; }
    void applicationDidEnterBackground() override { calls.push_back("background"); }
    void applicationWillEnterForeground() override { calls.push_back("foreground"); }

    std::function<bool()> launch;
    std::vector<std::string> calls;
};

// Each test runs on a headless screen of its own (size and scale as asked), on the screen's virtual
// clock once the host application is launched; whatever director, frame loop and run are left are
// ended at the end.
class PlatformTest : public testing::Test {
protected:
    void useScreen(float width, float height, float scale) {
        screen = std::make_shared<host::HeadlessDisplay>(width, height, scale);
        host::Display::setMain(screen);
    }
    void SetUp() override {
        useScreen(800, 480, 1);
        // A director left by an earlier test keeps the default frame buffer of that test's view.
        Director::getInstance()->purgeDirector();
    }
    void TearDown() override {
        Director* director = Director::getInstance();
        director->end();
        director->mainLoop();
        host::Application::shared().finish();
        EMDirectorCaller::destroy();
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
        host::RunLoop::main().drain();
        host::Display::setMain(nullptr);
        Camera::setDefaultViewport(Viewport());
    }
    // The host application runs (no delegate): refreshes move the screen's clock and fire the links.
    void launchHost() { ASSERT_TRUE(host::Application::shared().launch(nullptr, {})); }
    void refresh(int count = 1) {
        for (int i = 0; i < count; ++i) host::Application::shared().refresh();
    }

    std::shared_ptr<host::HeadlessDisplay> screen;
};

}  // namespace ember::test
