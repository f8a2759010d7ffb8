#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "ember/core/FileUtils.h"
#include "ember/core/UserDefault.h"
#include "ember/core/Vec2.h"
#include "ember/platform/host/ApplicationNotifications.h"
#include "ember/platform/host/NotificationCenter.h"
#include "ember/platform/host/StandardFolders.h"
#include "ember/platform/host/UserDefaults.h"
#include "tests/scene/HeadlessDirectorTest.h"
#include "tests/support/TempDir.h"

namespace ember::test {

// The generated game resources, with the English picture folder behind the root, as the launch
// chooses them on an English device.
inline void useGameResources(const std::string& languageFolder = "eng") {
    const std::string root = std::string(EMBER_GAME_RESOURCES_DIR) + "/";
    FileUtils::getInstance()->setSearchPaths({root, root + languageFolder + "/"});
}

// A user-preferences store of its own in a temporary folder, for as long as the object lives.
class ScopedPreferences {
public:
    ScopedPreferences() {
        host::setDataFolderOverride(_folder.path());
        host::UserDefaults::resetStandardUserDefaults();
        UserDefault::destroyInstance();
    }
    ~ScopedPreferences() {
        UserDefault::destroyInstance();
        host::UserDefaults::resetStandardUserDefaults();
        host::setDataFolderOverride("");
    }
    ScopedPreferences(const ScopedPreferences&) = delete;
    ScopedPreferences& operator=(const ScopedPreferences&) = delete;

    UserDefault* operator->() const { return UserDefault::getInstance(); }

private:
    TempDir _folder;
};

// The game on a fresh headless director: an 800 x 480 design stretched over a small frame (cheap to
// draw), the generated resources, a store of its own with the sound switched off and the guided first
// run already done. Touches are given in view coordinates (design points, y down) and frames are
// stepped one update at a time on the virtual clock.
class GameTest : public HeadlessDirectorTest {
protected:
    static constexpr int kFrameWidth = 160;
    static constexpr int kFrameHeight = 96;

    GameTest() : HeadlessDirectorTest(kFrameWidth, kFrameHeight) {}
    // A frame of another size, for tests that look at the pictures closely.
    GameTest(int frameWidth, int frameHeight) : HeadlessDirectorTest(frameWidth, frameHeight) {}

    void SetUp() override {
        HeadlessDirectorTest::SetUp();
        if (HasFatalFailure()) return;
        view->setDesignResolutionSize(800, 480, GLView::ResolutionPolicy::STRETCH);
        director->setAnimationInterval(1.0f / 60);
        useGameResources();
        prefs->setBoolForKey("isSoundOn", false);
        prefs->setBoolForKey("isGuide", false);
    }
    void TearDown() override {
        HeadlessDirectorTest::TearDown();
        FileUtils::destroyInstance();
    }

    // A finger down and up at a point of the view.
    void tap(float x, float y) {
        touchDown(x, y);
        touchUp(x, y);
    }
    void touchDown(float x, float y) {
        const Vec2 p = toFrame(x, y);
        view->touchBegan(++_touchId, p.x, p.y);
    }
    void touchUp(float x, float y) {
        const Vec2 p = toFrame(x, y);
        view->touchEnded(_touchId, p.x, p.y);
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i) frame();
    }

    // The system ends the app in the background and it is launched again. Going to the background
    // saves the store as on a device; the end loses whatever was not on the disk then (as a kill
    // does) and the scenes go without a word to the store; the next launch starts a fresh director
    // on the same screen, with the store read back from the disk.
    void endInBackgroundAndRelaunch() {
        host::NotificationCenter::defaultCenter().post(host::kApplicationDidEnterBackgroundNotification);
        const std::string path = host::UserDefaults::standardUserDefaults().storePath();
        std::optional<std::string> onDisk;
        if (std::ifstream in{path, std::ios::binary})
            onDisk = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        const std::vector<std::string> searchPaths = FileUtils::getInstance()->getSearchPaths();
        director->end();
        director->mainLoop();
        UserDefault::destroyInstance();
        host::UserDefaults::resetStandardUserDefaults();
        if (onDisk)
            std::ofstream(path, std::ios::binary | std::ios::trunc) << *onDisk;
        else
            std::remove(path.c_str());
        Director::getInstance()->purgeDirector();
        director = Director::getInstance();
        director->setOpenGLView(view);
        view->setDesignResolutionSize(800, 480, GLView::ResolutionPolicy::STRETCH);
        director->setAnimationInterval(1.0f / 60);
        FileUtils::getInstance()->setSearchPaths(searchPaths);
    }

    // The whole frame as RGBA rows, the bottom row first.
    std::vector<uint8_t> framePixels() {
        view->makeCurrent();
        std::vector<uint8_t> rgba(size_t(viewWidth) * size_t(viewHeight) * 4);
        glReadPixels(0, 0, viewWidth, viewHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba;
    }

    // A view point in frame pixels.
    Vec2 toFrame(float x, float y) const {
        const Rect& viewport = view->getViewportRect();
        return Vec2(x * view->getScaleX() + viewport.origin.x, y * view->getScaleY() + viewport.origin.y);
    }

    ScopedPreferences prefs;

private:
    intptr_t _touchId = 0;
};

}  // namespace ember::test
