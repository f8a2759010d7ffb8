/*
 * Runs asynchronous buffer loads against a live sound engine and checks what the main thread sees.
 * The fixture counts completion notifications, and the tests drain the main loop so that these can
 * arrive; the counter is a plain int, so it relies on delivery to the thread that polls it. A
 * recording subclass keeps the reported progress behind a mutex, because reports may come from the
 * loader while a test reads them.
 */
#include <mutex>
#include <thread>
#include <vector>

#include "ember/audio/AudioConstants.h"
#include "ember/audio/SoundEngine.h"
#include "ember/platform/host/NotificationCenter.h"
#include "tests/support/AudioTest.h"

namespace ember::audio {
namespace {

// Records every progress value the loader reports.
class RecordingEngine : public SESoundEngine {
public:
    // The loader can still call the override below, so it must finish before this class's mutex
    // and vector are destroyed; waiting in the base destructor would be too late.
    ~RecordingEngine() override { waitForAsynchronousLoads(); }
    void setAsynchLoadProgress(float progress) override {
        {
            std::lock_guard<std::mutex> lock(mutex);
            reported.push_back(progress);
        }
        // Called after the lock's scope ends, so nothing the base does runs with the mutex held.
        SESoundEngine::setAsynchLoadProgress(progress);
    }
    std::vector<float> progress() {
        std::lock_guard<std::mutex> lock(mutex);
        return reported;
    }

private:
    std::mutex mutex;
    std::vector<float> reported;
};

class SoundEngineThreadTest : public test::AudioTest {
protected:
    void SetUp() override {
        test::AudioTest::SetUp();
        host::NotificationCenter::defaultCenter().addObserver(
            kSEN_AsynchLoadComplete,
            [this](const host::Notification&) {
                ++completions;
                // Sticky: one delivery off the main thread leaves the flag false for the rest of
                // the test.
                onMainThread = onMainThread && host::RunLoop::isMainThread();
            },
            this);
    }
    void TearDown() override {
        host::NotificationCenter::defaultCenter().removeObserver(this);
        test::AudioTest::TearDown();
    }
    // Drains the main loop until the load reports completion (bounded: 20 s).
    void waitForCompletion() {
        for (int i = 0; i < 20000 && completions == 0; ++i) {
            host::RunLoop::main().drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    std::vector<SEBufferLoadRequest> requests(int count, int firstId) {
        std::vector<SEBufferLoadRequest> list;
        for (int i = 0; i < count; ++i) {
            const std::string name = "fx" + std::to_string(firstId + i) + (i % 2 ? ".mp3" : ".wav");
            test::Tone sound;
            sound.frequency = 300 + 100 * i;
            list.emplace_back(
                firstId + i,
                tone(name, i % 2 ? test::SoundFileKind::Mp3 : test::SoundFileKind::Wav16, sound));
        }
        return list;
    }

    int completions = 0;
    bool onMainThread = true;
};

TEST_F(SoundEngineThreadTest, FourRequestsReportQuartersThenOneNotificationOnTheMainThread) {
    auto engine = std::make_unique<RecordingEngine>();
    ASSERT_TRUE(engine->functioning());
    engine->loadBuffersAsynchronously(requests(4, 0));
    waitForCompletion();
    ASSERT_EQ(completions, 1);
    EXPECT_TRUE(onMainThread);
    EXPECT_FLOAT_EQ(engine->asynchLoadProgress(), 1.0f);
    // Four requests move progress in steps of 1/4, with 0 and 1 each expected twice. Comparing the
    // whole list also catches a missing, extra or misordered report.
    EXPECT_EQ(engine->progress(), (std::vector<float>{0.0f, 0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 1.0f}));
    for (int id = 0; id < 4; ++id) EXPECT_TRUE(engine->validateBufferId(id)) << id;
    engine.reset();
    host::RunLoop::main().drain();
    EXPECT_EQ(completions, 1);
}

TEST_F(SoundEngineThreadTest, TheMainThreadFillsAndPlaysWhileTheLoaderGrowsTheTable) {
    auto engine = std::make_unique<SESoundEngine>();
    ASSERT_TRUE(engine->functioning());
    // Ids past the table make the loader grow it while the main thread works on it.
    engine->loadBuffersAsynchronously(requests(6, 100));
    // 2205 samples of 2 bytes are the 4410 bytes passed below, 0.1 s at 22050 Hz.
    std::vector<std::int16_t> samples(2205, 1000);
    int played = 0;
    while (completions == 0) {
        for (int id = 0; id < 8; ++id) {
            EXPECT_TRUE(engine->loadBufferFromData(id, samples.data(), AL_FORMAT_MONO16, 4410, 22050));
            const ALuint source = engine->playSound(id, 0, 1, 0, 1, false);
            if (source != kSoundRefused && source != kSoundPlayFailed) ++played;
            // Results are ignored because ids 100 to 105 may or may not be loaded yet and 106 and
            // 107 are not requested; the calls only make lookups overlap the loader.
            engine->validateBufferId(100 + id);
            engine->bufferDurationInSeconds(100 + id);
        }
        host::RunLoop::main().drain();
    }
    EXPECT_GT(played, 0);
    EXPECT_GE(engine->bufferTotal(), 112);
    for (int id = 100; id < 106; ++id) EXPECT_TRUE(engine->validateBufferId(id)) << id;
}

TEST_F(SoundEngineThreadTest, DestroyingTheEngineWaitsForItsLoader) {
    auto engine = std::make_unique<SESoundEngine>();
    engine->loadBuffersAsynchronously(requests(3, 0));
    engine.reset();  // joins the loader before OpenAL goes away
    // The engine is gone by now, so the completion has to reach the observer without it.
    waitForCompletion();
    EXPECT_EQ(completions, 1);
}

}  // namespace
}  // namespace ember::audio
