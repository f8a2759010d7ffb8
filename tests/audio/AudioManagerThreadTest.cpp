/*
 * Exercises starting the shared audio manager on a background thread, once through to its
 * announcement and once cut short by end(). The main thread has to drain its own run loop, because
 * the announcement is expected there. Both tests change state shared by the whole process, so they
 * finish by calling end() and then configure().
 */
#include <thread>

#include "ember/audio/AudioConstants.h"
#include "ember/audio/AudioManager.h"
#include "ember/audio/SoundEngine.h"
#include "ember/platform/host/NotificationCenter.h"
#include "tests/support/AudioTest.h"

namespace ember::audio {
namespace {

// The start-up state never goes back to "none", so these need a process of their own (as ctest runs them).
class AudioManagerThreadTest : public test::AudioTest {
protected:
    // A skip raised here keeps the test body from running, so a second test in the same process is
    // reported as skipped rather than failed.
    void SetUp() override {
        test::AudioTest::SetUp();
        if (SEAudioManager::sharedManagerState() != SEAudioManager::kStateNone) {
            GTEST_SKIP() << "the audio manager was already started in this process";
        }
    }
};

TEST_F(AudioManagerThreadTest, AsynchronousStartUpAnnouncesTheManagerOnTheMainThread) {
    // SetUp has established that nothing was started, so this is end() with nothing to end. The
    // start below must still work after it.
    SEAudioManager::end();
    int announced = 0;
    bool onMain = false;
    host::NotificationCenter::defaultCenter().addObserver(
        kSEN_AudioManagerInitialised,
        [&](const host::Notification&) {
            ++announced;
            onMain = host::RunLoop::isMainThread();
        },
        this);
    SEAudioManager::initAsynchronously(SEAudioManager::kModeEffectsAndMusic);
    // The state must have left kStateNone by the time the call returns, not only once start-up
    // completes.
    EXPECT_NE(SEAudioManager::sharedManagerState(), SEAudioManager::kStateNone);
    SEAudioManager::initAsynchronously(SEAudioManager::kModeEffectsOnly);  // already started: ignored
    // Draining runs what is queued for the main thread. With sleeps of at least 1 ms, 20000 rounds
    // allow 20 seconds or more before the test gives up.
    for (int i = 0; i < 20000 && announced == 0; ++i) {
        host::RunLoop::main().drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The observer captures locals by reference, so it is removed before the ASSERT below, which
    // could leave the function early.
    host::NotificationCenter::defaultCenter().removeObserver(this);
    ASSERT_EQ(announced, 1);
    EXPECT_TRUE(onMain);
    EXPECT_EQ(SEAudioManager::sharedManagerState(), SEAudioManager::kStateInitialised);
    SEAudioManager* manager = SEAudioManager::sharedManager();
    ASSERT_TRUE(manager);
    // The mode of the first call shows that the second one, with kModeEffectsOnly, had no effect.
    EXPECT_EQ(manager->mode(), SEAudioManager::kModeEffectsAndMusic);
    EXPECT_TRUE(manager->soundEngine()->functioning());
    SEAudioManager::end();
    SEAudioManager::configure(SEAudioManager::kModeMusicUnlessOtherAudio);
}

TEST_F(AudioManagerThreadTest, EndWaitsForAStartUpStillRunning) {
    SEAudioManager::end();
    SEAudioManager::initAsynchronously(SEAudioManager::kModeEffectsAndMusic);
    SEAudioManager::end();  // joins the start-up thread, then releases what it made
    EXPECT_EQ(SEAudioManager::existingManager(), nullptr);
    // Runs whatever the start-up may have queued for the main thread, now that the manager is
    // gone.
    host::RunLoop::main().drain();
    SEAudioManager::configure(SEAudioManager::kModeMusicUnlessOtherAudio);
}

}  // namespace
}  // namespace ember::audio
