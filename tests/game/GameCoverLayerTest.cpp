// The title screen: its buttons, the settings with their switches, and the info and exit toasts.
#include "GameCoverLayer.h"

#include <gtest/gtest.h>

#include "GameStageLayer.h"
#include "GameStartScene.h"
#include "GameTestSupport.h"
#include "ember/audio/SimpleAudioEngine.h"
#include "ember/loop/Director.h"
#include "ember/renderer/TextureCache.h"
#include "ember/scene/LabelAtlas.h"
#include "ember/scene/Menu.h"
#include "ember/scene/MenuItemImage.h"
#include "ember/scene/Sprite.h"

namespace {

using ember::EventKeyboard;
using ember::Vec2;
using ember::test::GameTest;

class GameCoverLayerTest : public GameTest {
protected:
    GameCoverLayer* runTitle() {
        scene = GameStartScene::create();
        if (!scene) return nullptr;
        director->runWithScene(scene);
        frame();
        cover = scene->_coverLayer;
        return cover;
    }
    bool buttonsEnabled(bool enabled) {
        for (auto* b : {cover->_startButton, cover->_infoButton, cover->_settingsButton, cover->_musicSwitch,
                        cover->_soundSwitch})
            if (b->isEnabled() != enabled) return false;
        return true;
    }
    bool toastTitleIs(const char* picture) {
        return cover->_toastTitle &&
               cover->_toastTitle->getTexture() == director->getTextureCache()->addImage(picture);
    }
    void backKey() { cover->onKeyReleased(EventKeyboard::KeyCode::KEY_BACK, nullptr); }

    GameStartScene* scene = nullptr;
    GameCoverLayer* cover = nullptr;
};

TEST_F(GameCoverLayerTest, TheSwitchesLieUnderTheSettingsButtonUntilItOpens) {
    ASSERT_NE(runTitle(), nullptr);
    EXPECT_EQ(cover->getTag(), 2);
    EXPECT_TRUE(cover->isKeypadEnabled());
    EXPECT_EQ(cover->_startButton->getPosition(), Vec2(120, 140));
    EXPECT_EQ(cover->_infoButton->getPosition(), Vec2(300, 140));
    EXPECT_EQ(cover->_settingsButton->getPosition(), Vec2(210, 55));
    EXPECT_EQ(cover->_musicSwitch->getPosition(), Vec2(200, 70));
    EXPECT_EQ(cover->_soundSwitch->getPosition(), Vec2(200, 70));
    EXPECT_FALSE(cover->_musicSwitch->isEnabled());
    EXPECT_FALSE(cover->_soundSwitch->isEnabled());
    // The settings button is drawn over the switches.
    EXPECT_GT(cover->_settingsButton->getLocalZOrder(), cover->_soundSwitch->getLocalZOrder());
    EXPECT_FALSE(cover->_musicOffMark->isVisible());
    EXPECT_TRUE(cover->_soundOffMark->isVisible());  // the tests run with the sound off
    EXPECT_EQ(cover->_toast->getPosition(), Vec2(0, 500));
    EXPECT_TRUE(toastTitleIs("toastTitle3.png"));

    // Settings swing the switches out, ignoring a press during the turn, and back.
    cover->_settingsButton->activate();
    frames(5);
    cover->_settingsButton->activate();  // still turning: nothing
    frames(20);
    EXPECT_EQ(cover->_settingsButton->getRotation(), -180.0f);
    EXPECT_EQ(cover->_musicSwitch->getPosition(), Vec2(140, 55));
    EXPECT_EQ(cover->_soundSwitch->getPosition(), Vec2(280, 55));
    EXPECT_TRUE(cover->_musicSwitch->isEnabled());
    EXPECT_TRUE(cover->_soundSwitch->isEnabled());

    // Open, the switches take taps (view y runs down).
    tap(280, 480 - 55);
    EXPECT_TRUE(prefs->getBoolForKey("isSoundOn", false));
    EXPECT_FALSE(cover->_soundOffMark->isVisible());

    cover->_settingsButton->activate();
    frames(25);
    EXPECT_EQ(cover->_settingsButton->getRotation(), 0.0f);
    EXPECT_EQ(cover->_musicSwitch->getPosition(), Vec2(210, 55));
    EXPECT_EQ(cover->_soundSwitch->getPosition(), Vec2(210, 55));
    EXPECT_FALSE(cover->_musicSwitch->isEnabled());
}

TEST_F(GameCoverLayerTest, TheSwitchesFlipTheirMarksAndPreferences) {
    prefs->setBoolForKey("isMusicOn", false);
    ASSERT_NE(runTitle(), nullptr);
    EXPECT_TRUE(cover->_musicOffMark->isVisible());
    EXPECT_TRUE(cover->_soundOffMark->isVisible());  // the tests run with the sound off
    cover->_settingsButton->activate();
    frames(25);

    EmberAudio::SimpleAudioEngine* audio = EmberAudio::SimpleAudioEngine::getInstance();
    ASSERT_NE(audio, nullptr);
    cover->_musicSwitch->activate();
    EXPECT_FALSE(cover->_musicOffMark->isVisible());
    EXPECT_TRUE(prefs->getBoolForKey("isMusicOn", false));
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    cover->_musicSwitch->activate();
    EXPECT_TRUE(cover->_musicOffMark->isVisible());
    EXPECT_FALSE(prefs->getBoolForKey("isMusicOn", true));
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());

    cover->_soundSwitch->activate();
    EXPECT_FALSE(cover->_soundOffMark->isVisible());
    EXPECT_TRUE(prefs->getBoolForKey("isSoundOn", false));
    cover->_soundSwitch->activate();
    EXPECT_TRUE(cover->_soundOffMark->isVisible());
    EXPECT_FALSE(prefs->getBoolForKey("isSoundOn", true));
    // Anything else changes nothing.
    cover->onSoundToggle(cover->_startButton);
    EXPECT_FALSE(prefs->getBoolForKey("isSoundOn", true));
    EXPECT_FALSE(prefs->getBoolForKey("isMusicOn", true));
}

TEST_F(GameCoverLayerTest, TheInfoToastShowsZeroAndTheBackKeyAsksBeforeTheGameEnds) {
    ASSERT_NE(runTitle(), nullptr);
    cover->_infoButton->activate();
    EXPECT_TRUE(cover->_infoToastShown);
    EXPECT_TRUE(buttonsEnabled(false));
    EXPECT_FALSE(cover->_toastCancel->isVisible());
    EXPECT_EQ(cover->_toastSure->getPosition(), Vec2(395, 197));
    ASSERT_TRUE(toastTitleIs("toastTitle6.png"));
    ASSERT_EQ(cover->_toastTitle->getChildrenCount(), 1u);
    auto* digits = dynamic_cast<ember::LabelAtlas*>(cover->_toastTitle->getChildren().at(0));
    ASSERT_NE(digits, nullptr);
    EXPECT_EQ(digits->getString(), "0");
    EXPECT_EQ(digits->getPosition(), Vec2(192, 5));
    frames(20);
    EXPECT_EQ(cover->_toast->getPosition(), Vec2(0, 0));

    // With a toast up, the back key changes nothing.
    backKey();
    EXPECT_FALSE(cover->_exitToastShown);
    EXPECT_TRUE(toastTitleIs("toastTitle6.png"));

    tap(395, 480 - 197);  // sure
    EXPECT_FALSE(cover->_infoToastShown);
    EXPECT_TRUE(buttonsEnabled(true));
    EXPECT_FALSE(director->isPurgeDirectorInNextLoop());
    frames(20);
    EXPECT_EQ(cover->_toast->getPosition(), Vec2(0, 500));

    // The back key asks before the game ends.
    cover->onKeyReleased(EventKeyboard::KeyCode::KEY_ESCAPE, nullptr);  // only the back key asks
    EXPECT_FALSE(cover->_exitToastShown);
    cover->_infoButton->activate();
    frames(20);
    cover->_toastSure->activate();  // the info toast moved the sure button: the exit toast puts it back
    frames(20);

    backKey();
    EXPECT_TRUE(cover->_exitToastShown);
    EXPECT_TRUE(cover->_toastCancel->isVisible());
    EXPECT_EQ(cover->_toastSure->getPosition(), Vec2(293, 197));
    EXPECT_TRUE(toastTitleIs("toastTitle3.png"));
    cover->_infoButton->activate();  // disabled while the toast is up
    EXPECT_FALSE(cover->_infoToastShown);
    cover->_toastCancel->activate();
    EXPECT_FALSE(cover->_exitToastShown);
    EXPECT_FALSE(director->isPurgeDirectorInNextLoop());
    frames(20);

    backKey();
    frames(20);
    tap(293, 480 - 197);
    EXPECT_TRUE(director->isPurgeDirectorInNextLoop());
}

// The stage chooser sliding back over the title hides it for a while: the back key asks nothing
// until the chooser is away.
TEST_F(GameCoverLayerTest, TheBackKeyWaitsForTheStageChooserToSlideAway) {
    ASSERT_NE(runTitle(), nullptr);
    cover->_startButton->activate();
    frames(40);
    scene->_stageLayer->onReturn(nullptr);
    frame();
    backKey();
    EXPECT_FALSE(cover->_exitToastShown);
    frames(40);
    backKey();
    EXPECT_TRUE(cover->_exitToastShown);
}

}  // namespace
