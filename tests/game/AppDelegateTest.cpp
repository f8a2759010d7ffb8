/*
 * Runs the game's launch against the headless director and checks what it leaves behind: stored
 * preferences, view settings, the running title scene, the music and the picture search paths. A
 * test first sets its inputs (preferences, LANGUAGE or the resource root) and then calls launch(),
 * which acts on them. The fixture saves and restores LANGUAGE and the resource root, because both
 * are process-wide. The last test checks the view controller's orientation rules and needs no
 * fixture.
 */
#include "AppDelegate.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "GamePreferences.h"
#include "GameStartScene.h"
#include "LocalizedStrings.h"
#include "RootViewController.h"
#include "ember/audio/AudioManager.h"
#include "ember/audio/LongAudioSource.h"
#include "ember/audio/SESimpleAudioEngine.h"
#include "ember/core/FileUtils.h"
#include "ember/platform/host/Bundle.h"
#include "tests/game/GameTestSupport.h"

namespace ember::test {
namespace {

// The game's launch hook on the headless director, with the device's language set through LANGUAGE.
class AppDelegateTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // The text is copied because a later setenv may invalidate getenv's pointer. An unset
        // variable leaves the optional empty, so TearDown can tell it from one set to an empty
        // string.
        if (const char* value = std::getenv("LANGUAGE")) savedLanguage = value;
        // The 0 keeps a driver already chosen in the environment; otherwise OpenAL Soft's null
        // backend lets music play without a sound device.
        setenv("ALSOFT_DRIVERS", "null", 0);
        // The bundle holds the generated resources, as next to the program.
        savedRoot = host::Bundle::mainBundle().resourcePath();
        host::Bundle::mainBundle().setResourcePath(EMBER_GAME_RESOURCES_DIR);
        // Drops an instance made under the former root, so that the launch looks files up under
        // the new one.
        FileUtils::destroyInstance();
    }
    void TearDown() override {
        // The shared scene and the audio engine are global, so they are released here, before the
        // base fixture goes, and do not carry over into the next test.
        GameStartScene::purgeSharedScene();
        audio::SESimpleAudioEngine::end();
        host::Bundle::mainBundle().setResourcePath(savedRoot);
        if (savedLanguage)
            setenv("LANGUAGE", savedLanguage->c_str(), 1);
        else
            unsetenv("LANGUAGE");
        GameTest::TearDown();
    }
    // The launch, as on a device: the search paths hold the bundle's root alone.
    bool launch() {
        FileUtils::getInstance()->setSearchPaths({});
        const bool launched = app.applicationDidFinishLaunching();
        // A scene handed to the director becomes the running one in the next frame. The frame also
        // runs after a failed launch, so a null running scene then shows that none was handed
        // over.
        frame();
        return launched;
    }
    std::string lastSearchPath() const {
        const std::vector<std::string>& paths = FileUtils::getInstance()->getSearchPaths();
        return paths.empty() ? std::string() : paths.back();
    }
    // Gives null both without an audio manager and without loaded music, so tests assert the
    // result before using it.
    static audio::SELongAudioSource* music() {
        audio::SEAudioManager* manager = audio::SEAudioManager::existingManager();
        return manager ? manager->backgroundMusic() : nullptr;
    }

    AppDelegate app;
    std::optional<std::string> savedLanguage;
    std::string savedRoot;
};

TEST_F(AppDelegateTest, AFreshLaunchWritesTheFirstRunStateAndSetsUpTheDirector) {
    ASSERT_TRUE(launch());
    EXPECT_TRUE(app.isLaunched());
    // The defaults passed to the getters here differ from the expected values, so a key the launch
    // failed to write fails the check: a missing "moneyCount" would read 500, not 30000.
    EXPECT_FALSE(prefs->getBoolForKey("firstPlay", true));
    EXPECT_EQ(prefs->getIntegerForKey("moneyCount", 500), 30000);
    EXPECT_EQ(prefs->getIntegerForKey("bolus", 0), 1);
    EXPECT_EQ(prefs->getIntegerForKey("defense", 0), 1);
    EXPECT_FALSE(prefs->getBoolForKey("isPetHava", true));
    EXPECT_EQ(view->getDesignResolutionSize().width, 800);
    EXPECT_EQ(view->getDesignResolutionSize().height, 480);
    EXPECT_EQ(view->getResolutionPolicy(), GLView::ResolutionPolicy::STRETCH);
    EXPECT_FLOAT_EQ(director->getAnimationInterval(), 1.0f / 60);
    // The title scene, the one kept for the launch.
    ASSERT_NE(director->getRunningScene(), nullptr);
    EXPECT_EQ(director->getRunningScene(), GameStartScene::getSharedScene());
    EXPECT_FALSE(getStringTable().empty());
    // The music plays (the store has no "isMusicOn": on by default).
    ASSERT_NE(music(), nullptr);
    EXPECT_TRUE(music()->isPlaying());
}

TEST_F(AppDelegateTest, ASecondLaunchLeavesTheStoredStateAlone) {
    prefs->setBoolForKey("firstPlay", false);
    prefs->setIntegerForKey("moneyCount", 1234);
    prefs->setIntegerForKey("bolus", 7);
    prefs->setBoolForKey("isPetHava", true);
    ASSERT_TRUE(launch());
    EXPECT_EQ(prefs->getIntegerForKey("moneyCount", 500), 1234);
    EXPECT_EQ(prefs->getIntegerForKey("bolus", 0), 7);
    // "defense" was not stored above, so reading the default 0 proves that the first-run value 1
    // was not written.
    EXPECT_EQ(prefs->getIntegerForKey("defense", 0), 0);
    EXPECT_TRUE(prefs->getBoolForKey("isPetHava", false));
}

TEST_F(AppDelegateTest, WithTheMusicSwitchedOffTheMusicIsPreloadedButNotStarted) {
    prefs->setBoolForKey("isMusicOn", false);
    ASSERT_TRUE(launch());
    ASSERT_NE(music(), nullptr);
    EXPECT_TRUE(music()->loaded());
    EXPECT_NE(music()->audioSourceFilePath().find("background.mp3"), std::string::npos);
    EXPECT_FALSE(music()->isPlaying());
    EXPECT_FALSE(audio::SEAudioManager::existingManager()->isBackgroundMusicPlaying());
}

TEST_F(AppDelegateTest, ThePictureFolderFollowsTheDevicesLanguageAndAnUnknownOneGivesEnglish) {
    // Language and folder are separate results: French is recognised as a language but uses the
    // English pictures, while Swedish, "C" and malformed text already come back as English. The
    // region plays no part for Spanish, as es_MX and es_ES show.
    const struct {
        const char* preferred;
        Language language;
        const char* folder;
    } cases[] = {
        {"zh_CN.UTF-8", Language::CHINESE, "chn"}, {"es_MX", Language::SPANISH, "spn"},
        {"es_ES", Language::SPANISH, "spn"},       {"en_GB", Language::ENGLISH, "eng"},
        {"sv_SE", Language::ENGLISH, "eng"},       {"fr_FR", Language::FRENCH, "eng"},
        {"fil_PH", Language::ENGLISH, "eng"},      {"C", Language::ENGLISH, "eng"},
        {"not a locale", Language::ENGLISH, "eng"},
    };
    for (const auto& c : cases) {
        // The same delegate serves every case, so the language has to be worked out anew on each
        // call and not kept from the first.
        setenv("LANGUAGE", c.preferred, 1);
        EXPECT_EQ(app.getCurrentLanguage(), c.language) << c.preferred;
        EXPECT_STREQ(AppDelegate::pictureFolderOf(app.getCurrentLanguage()), c.folder) << c.preferred;
    }
    // The command line's choice wins over the device's.
    setenv("LANGUAGE", "zh_CN", 1);
    app.setLanguageOverride(Language::SPANISH);
    EXPECT_EQ(app.getCurrentLanguage(), Language::SPANISH);
    // Clearing the override brings back the device's language, still zh_CN from above.
    app.setLanguageOverride(std::nullopt);
    EXPECT_EQ(app.getCurrentLanguage(), Language::CHINESE);

    // A language the game has no pictures for: the English folder goes behind the root.
    setenv("LANGUAGE", "sv_SE", 1);
    ASSERT_TRUE(launch());
    const std::vector<std::string>& paths = FileUtils::getInstance()->getSearchPaths();
    // launch() starts from the root alone, so the second entry is the one picture folder the
    // launch added.
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths.back(), "eng/");
    EXPECT_EQ(FileUtils::getInstance()->fullPathForFilename("Revive11.png"),
              std::string(EMBER_GAME_RESOURCES_DIR) + "/eng/Revive11.png");
}

TEST_F(AppDelegateTest, WithoutItsPicturesTheGameDoesNotStart) {
    TempDir empty;
    host::Bundle::mainBundle().setResourcePath(empty.path());
    // SetUp's reset is not enough here, as the root has just changed again.
    FileUtils::destroyInstance();
    EXPECT_FALSE(launch());
    EXPECT_FALSE(app.isLaunched());
    EXPECT_EQ(director->getRunningScene(), nullptr);
    // The first-run values are written all the same: the next launch finds them.
    EXPECT_EQ(prefs->getIntegerForKey("moneyCount", 500), 30000);
}

// The mask 26 is 2 + 8 + 16, that is bits 1, 3 and 4: portrait and both landscapes. The
// per-orientation question says yes to 3 and 4 alone, so the two answers differ for portrait; 0
// and 5 check values outside the range 1 to 4.
TEST(RootViewControllerTest, OnlyLandscapeTurnsWhileTheMaskKeepsPortrait) {
    RootViewController controller;
    const struct {
        int orientation;
        bool turns;
    } cases[] = {{1, false}, {2, false}, {3, true}, {4, true}, {0, false}, {5, false}};
    for (const auto& c : cases)
        EXPECT_EQ(controller.shouldAutorotateToInterfaceOrientation(c.orientation), c.turns) << c.orientation;
    EXPECT_EQ(controller.supportedInterfaceOrientations(), 26u);
    EXPECT_TRUE(controller.supportedInterfaceOrientations() & (1u << RootViewController::PORTRAIT));
    EXPECT_FALSE(controller.supportedInterfaceOrientations() & (1u << RootViewController::PORTRAIT_UPSIDE_DOWN));
    EXPECT_TRUE(controller.shouldAutorotate());
    EXPECT_TRUE(controller.prefersStatusBarHidden());
}

}  // namespace
}  // namespace ember::test
