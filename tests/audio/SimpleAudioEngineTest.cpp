#include "ember/audio/SimpleAudioEngine.h"

#include <cmath>
#include <limits>

#include "ember/audio/AudioConstants.h"
#include "ember/audio/AudioManager.h"
#include "ember/audio/LongAudioSource.h"
#include "ember/audio/SESimpleAudioEngine.h"
#include "ember/audio/SoundEngine.h"
#include "ember/audio/SoundSource.h"
#include "ember/platform/host/Bundle.h"
#include "tests/support/AudioTest.h"

namespace ember {
namespace {

using Front = EmberAudio::SimpleAudioEngine;

class SimpleAudioEngineTest : public test::AudioTest {
protected:
    void SetUp() override {
        test::AudioTest::SetUp();
        audio::SESimpleAudioEngine::end();
        front = Front::getInstance();
        ASSERT_TRUE(front);
    }
    void TearDown() override {
        audio::SESimpleAudioEngine::end();
        test::AudioTest::TearDown();
    }
    static bool isSource(unsigned int id) {
        return id != audio::kSoundRefused && id != audio::kSoundPlayFailed && alIsSource(id);
    }
    Front* front = nullptr;
};

TEST_F(SimpleAudioEngineTest, TheInstanceIsMadeOnceAndStartsTheAudioSystem) {
    EXPECT_EQ(Front::getInstance(), front);
    EXPECT_EQ(audio::SEAudioManager::existingManager(), nullptr);
    front->isBackgroundMusicPlaying();
    ASSERT_TRUE(audio::SEAudioManager::existingManager());
    EXPECT_TRUE(audio::SEAudioManager::existingManager()->soundEngine()->functioning());
    EXPECT_TRUE(front->willPlayBackgroundMusic());
}

TEST_F(SimpleAudioEngineTest, AMissingEffectIsRefusedAndTriedAgainLater) {
    const std::string path = dir.file("jump.mp3");
    EXPECT_EQ(front->playEffect(path.c_str(), false, 1, 0, 1), audio::kSoundRefused);
    EXPECT_EQ(front->playEffect(path.c_str(), false, 1, 0, 1), audio::kSoundRefused);
    tone("jump.mp3", test::SoundFileKind::Mp3);
    const unsigned int id = front->playEffect(path.c_str(), false, 1, 0, 1);
    EXPECT_TRUE(isSource(id));
    EXPECT_EQ(front->playEffect(nullptr, false, 1, 0, 1), audio::kSoundRefused);
}

TEST_F(SimpleAudioEngineTest, VolumesAreClamped) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float given, stored;
    };
    const Case cases[] = {{1.5f, 1.0f},
                          {1.0f, 1.0f},
                          {-0.2f, 0.0f},
                          {0.0f, 0.0f},
                          {nan, 1.0f},
                          {0.4f, 0.4f},
                          {std::numeric_limits<float>::infinity(), 1.0f}};
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(Front::clampVolume(c.given), c.stored);
        front->setEffectsVolume(c.given);
        EXPECT_FLOAT_EQ(front->getEffectsVolume(), c.stored) << c.given;
        front->setBackgroundMusicVolume(c.given);
        EXPECT_FLOAT_EQ(front->getBackgroundMusicVolume(), c.stored) << c.given;
    }
}

TEST_F(SimpleAudioEngineTest, EffectsPlayInTurnAndTheOldestIsTakenOver) {
    const std::string path = tone("coin.wav", test::SoundFileKind::Wav16);
    front->preloadEffect(path.c_str());
    std::vector<unsigned int> ids;
    for (int i = 0; i < 33; ++i) ids.push_back(front->playEffect(path.c_str(), false, 1, 0, 1));
    EXPECT_TRUE(isSource(ids[0]));
    EXPECT_EQ(ids[32], ids[0]);
    front->pauseEffect(ids[1]);
    ALint state = 0;
    alGetSourcei(ids[1], AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_PAUSED);
    front->resumeEffect(ids[1]);
    front->stopEffect(ids[2]);
    alGetSourcei(ids[2], AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_STOPPED);
    front->pauseAllEffects();
    front->resumeAllEffects();
    alGetSourcei(ids[1], AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_PLAYING);
    front->stopAllEffects();
    alGetSourcei(ids[1], AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_STOPPED);
    front->unloadEffect(path.c_str());
    EXPECT_TRUE(isSource(front->playEffect(path.c_str(), true, 1.2f, 0.5f, 0.8f)));  // loads again
}

TEST_F(SimpleAudioEngineTest, MusicThroughTheFront) {
    const std::string path = tone("background.mp3", test::SoundFileKind::Mp3);
    front->preloadBackgroundMusic(path.c_str());
    EXPECT_FALSE(front->isBackgroundMusicPlaying());
    front->playBackgroundMusic(path.c_str(), true);
    EXPECT_TRUE(front->isBackgroundMusicPlaying());
    front->pauseBackgroundMusic();
    EXPECT_FALSE(front->isBackgroundMusicPlaying());
    front->resumeBackgroundMusic();
    EXPECT_TRUE(front->isBackgroundMusicPlaying());
    for (bool releaseData : {false, true}) {
        front->rewindBackgroundMusic();
        EXPECT_TRUE(front->isBackgroundMusicPlaying());
        front->stopBackgroundMusic(releaseData);
        EXPECT_FALSE(front->isBackgroundMusicPlaying());
        front->resumeBackgroundMusic();
        EXPECT_FALSE(front->isBackgroundMusicPlaying());
    }
}

TEST_F(SimpleAudioEngineTest, RelativeNamesResolveInTheMainBundle) {
    dir.write("Resources/sfx/hit.wav", "");
    tone("Resources/sfx/hit.wav", test::SoundFileKind::Wav16);
    host::Bundle& bundle = host::Bundle::mainBundle();
    const std::string oldRoot = bundle.resourcePath();
    bundle.setResourcePath(dir.file("Resources"));
    EXPECT_TRUE(isSource(front->playEffect("sfx/hit.wav", false, 1, 0, 1)));
    EXPECT_EQ(front->playEffect("sfx/HIT.wav", false, 1, 0, 1), audio::kSoundRefused);
    bundle.setResourcePath(oldRoot);
}

TEST_F(SimpleAudioEngineTest, ThePlatformSideMutesEnablesAndHoldsSources) {
    audio::SESimpleAudioEngine* engine = audio::SESimpleAudioEngine::sharedEngine();
    ASSERT_TRUE(engine);
    audio::SEAudioManager* manager = audio::SEAudioManager::existingManager();
    engine->setMute(true);
    EXPECT_TRUE(manager->mute());
    engine->setMute(false);
    EXPECT_FALSE(manager->mute());
    engine->setEnabled(false);
    EXPECT_FALSE(manager->enabled());
    const std::string path = tone("held.wav", test::SoundFileKind::Wav16);
    EXPECT_EQ(engine->playEffect(path, false), audio::kSoundRefused);
    engine->setEnabled(true);
    auto held = engine->soundSourceForFile(path);
    ASSERT_TRUE(held);
    EXPECT_TRUE(held->play());
    EXPECT_EQ(engine->soundSourceForFile(dir.file("none.wav")), nullptr);
    engine->playBackgroundMusic(path);
    EXPECT_EQ(manager->backgroundMusic()->numberOfLoops(), -1);
    audio::SESimpleAudioEngine::end();
    EXPECT_FALSE(held->play());  // the engine went away first
}

TEST_F(SimpleAudioEngineTest, ASecondPlatformInstanceIsRefused) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    audio::SESimpleAudioEngine* engine = audio::SESimpleAudioEngine::sharedEngine();
    EXPECT_DEBUG_DEATH(
        {
            auto second = audio::SESimpleAudioEngine::alloc();
            EXPECT_EQ(second, nullptr);
        },
        "Attempted to allocate a second instance of a singleton.");
    EXPECT_EQ(audio::SESimpleAudioEngine::sharedEngine(), engine);
}

}  // namespace
}  // namespace ember
