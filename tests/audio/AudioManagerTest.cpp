/*
 * Checks the audio manager from its creation to its end: modes, background music, muting,
 * interruptions, resigning and the completion listener. The tests drive it through a host session,
 * a notification center and a clock they control, then judge it by its state and by the sound it
 * renders. Music and effects use tones of different frequencies, so each can be measured in the
 * same output. The manager is a singleton that the fixture ends around every test, and the first
 * manager() call in a test creates it, so whatever must be in place at creation has to be set
 * before that call.
 */
#include "ember/audio/AudioManager.h"

#include <AL/al.h>

#include <cmath>
#include <functional>

#include "ember/audio/AudioConstants.h"
#include "ember/audio/LongAudioSource.h"
#include "ember/audio/SoundEngine.h"
#include "ember/audio/SoundSource.h"
#include "ember/platform/host/ApplicationNotifications.h"
#include "ember/platform/host/AudioPlayer.h"
#include "ember/platform/host/AudioSession.h"
#include "ember/platform/host/NotificationCenter.h"
#include "tests/support/AudioTest.h"

namespace ember::audio {
namespace {

using Category = host::AudioSession::Category;

// The engine's name of a category of the host's session (both list them in the same order).
AudioSessionCategory engineCategory(Category category) {
    // The cast goes by number, so a category added to one list needs the same place in the other.
    return static_cast<AudioSessionCategory>(static_cast<int>(category));
}

// Gives each test a manager of its own and two music files of the same 600 Hz tone, one of 2
// seconds and one of 0.3 seconds for tests that wait for the end. The helpers reach the manager
// through manager(), so calling one of them can also be what creates it.
class AudioManagerTest : public test::AudioTest {
protected:
    // The manager is ended here as well as in TearDown, so one left over from elsewhere cannot
    // bring its mode or its music into the test.
    void SetUp() override {
        test::AudioTest::SetUp();
        SEAudioManager::end();
        test::Tone sound;
        sound.sampleRate = kRate;
        sound.seconds = 2.0;
        sound.frequency = 600;
        music = tone("music.mp3", test::SoundFileKind::Mp3, sound);
        sound.seconds = 0.3;
        shortMusic = tone("short.wav", test::SoundFileKind::Wav16, sound);
    }
    // The manager goes first, while what the base fixture set up is still there.
    void TearDown() override {
        SEAudioManager::end();
        test::AudioTest::TearDown();
    }
    SEAudioManager* manager() {
        SEAudioManager* m = SEAudioManager::sharedManager();
        EXPECT_TRUE(m);
        return m;
    }
    // Draws the next stretch of output from the engine's own device. Playback moves on by
    // rendering, which is why the tests can expect exact music times.
    std::vector<std::int16_t> render(double seconds) {
        return run(manager()->soundEngine()->openALDevice(), seconds);
    }
    // Needs a loaded file: the player is null before that and after a file that could not be read.
    double musicTime() { return manager()->backgroundMusic()->audioSourcePlayer()->currentTime(); }
    // The last two arguments grow with the rendered length, so short and long renders are measured
    // in the same proportion.
    double level(const std::vector<std::int16_t>& out) {
        return test::toneLevel(out, 2, 0, kRate, 600, out.size() / 8, out.size() / 4);
    }
    host::AudioSession& session() { return host::AudioSession::sharedInstance(); }
    // Half a second of a 1,250 Hz tone in the engine's buffer 0, heard apart from the music's 600 Hz.
    static bool loadEffectTone(SESoundEngine* engine) {
        std::vector<std::int16_t> samples(22050);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<std::int16_t>(12000 * std::sin(2 * M_PI * 1250 * i / 22050.0));
        // The size is in bytes: 22050 samples of two bytes are 44100. At 22050 samples a second
        // they hold 1250 whole cycles, so a looped play joins its end to its start without a jump.
        return engine->loadBufferFromData(0, samples.data(), AL_FORMAT_MONO16, 44100, 22050);
    }
    // The effect tone's level in what the next `seconds` render.
    double effectLevel(double seconds) {
        const auto out = render(seconds);
        return test::toneLevel(out, 2, 0, kRate, 1250, out.size() / 8, out.size() / 4);
    }

    std::string music, shortMusic;
};

// One manager goes through all the rows, so setMode has to work out the category and the music
// permission anew each time. The other-audio flag is set before it because the outcome of some
// modes depends on it.
TEST_F(AudioManagerTest, TheModeTable) {
    struct Case {
        int mode;
        bool otherAudio;
        Category category;
        bool willPlay;
    };
    // Mode 2 gives way to other audio: SoloAmbient with music when there is none, Ambient without
    // music when there is. The numbers outside 0 to 4 get the same results as mode 2, yet mode()
    // still returns the number that was passed in.
    const Case cases[] = {
        {0, false, Category::Ambient, false},      {1, false, Category::SoloAmbient, true},
        {1, true, Category::SoloAmbient, true},    {2, false, Category::SoloAmbient, true},
        {2, true, Category::Ambient, false},       {3, true, Category::Playback, true},
        {4, false, Category::PlayAndRecord, true}, {5, true, Category::Ambient, false},
        {-1, false, Category::SoloAmbient, true},  {99, true, Category::Ambient, false},
    };
    for (const Case& c : cases) {
        session().setOtherAudioPlaying(c.otherAudio);
        manager()->setMode(c.mode);
        EXPECT_EQ(manager()->mode(), c.mode);
        EXPECT_EQ(session().category(), c.category) << c.mode << " " << c.otherAudio;
        EXPECT_EQ(manager()->audioSessionCategory(), engineCategory(c.category)) << c.mode;
        EXPECT_EQ(manager()->willPlayBackgroundMusic(), c.willPlay) << c.mode << " " << c.otherAudio;
    }
}

TEST_F(AudioManagerTest, StartingWhileOtherAudioPlaysLoadsTheMusicWithoutPlayingIt) {
    session().setOtherAudioPlaying(true);
    int announced = 0;
    // The observer has to be there before the manager, since the notification is sent during
    // creation. It counts into a local variable, so it is removed again before the test ends.
    host::NotificationCenter::defaultCenter().addObserver(
        kSEN_AudioManagerInitialised, [&](const host::Notification&) { ++announced; }, this);
    SEAudioManager* m = manager();
    host::NotificationCenter::defaultCenter().removeObserver(this);
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(SEAudioManager::sharedManagerState(), SEAudioManager::kStateInitialised);
    EXPECT_EQ(session().category(), Category::Ambient);
    // The file is loaded and has a player, but it does not start. The pause and resume below must
    // not start it either, because a resume only continues music that a pause has stopped.
    m->playBackgroundMusic(music, true);
    EXPECT_TRUE(m->backgroundMusic()->loaded());
    EXPECT_TRUE(m->backgroundMusic()->audioSourcePlayer());
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
    m->pauseBackgroundMusic();
    m->resumeBackgroundMusic();
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
    EXPECT_LT(level(render(0.3)), 0.01);
}

TEST_F(AudioManagerTest, PlayingOrPreloadingTheSameFileAgainRestartsIt) {
    SEAudioManager* m = manager();
    m->playBackgroundMusic(music, true);
    EXPECT_TRUE(m->isBackgroundMusicPlaying());
    // -1 loops without end, 0 plays the file once.
    EXPECT_EQ(m->backgroundMusic()->numberOfLoops(), -1);
    EXPECT_GT(level(render(0.5)), 0.2);
    EXPECT_NEAR(musicTime(), 0.5, 0.03);
    m->playBackgroundMusic(music, false);
    EXPECT_EQ(m->backgroundMusic()->numberOfLoops(), 0);
    EXPECT_NEAR(musicTime(), 0.0, 0.001);
    EXPECT_TRUE(m->isBackgroundMusicPlaying());
    render(0.4);
    // Preloading the file that is already playing takes it back to its start but does not stop it.
    m->preloadBackgroundMusic(music);
    EXPECT_NEAR(musicTime(), 0.0, 0.001);
    EXPECT_TRUE(m->isBackgroundMusicPlaying());
}

TEST_F(AudioManagerTest, PauseResumeStopAndRewindOfTheMusic) {
    SEAudioManager* m = manager();
    m->playBackgroundMusic(music, true);
    render(0.3);
    m->pauseBackgroundMusic();
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
    EXPECT_TRUE(m->backgroundMusic()->paused());
    // The silent 0.2 seconds rendered here must not move the music's time: it stays at 0.3, and
    // the 0.2 rendered after the resume bring it to 0.5.
    EXPECT_LT(level(render(0.2)), 0.01);
    EXPECT_NEAR(musicTime(), 0.3, 0.03);
    m->resumeBackgroundMusic();
    EXPECT_TRUE(m->isBackgroundMusicPlaying());
    EXPECT_GT(level(render(0.2)), 0.2);
    EXPECT_NEAR(musicTime(), 0.5, 0.03);

    m->stopBackgroundMusic();
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
    // A stop is not a pause, so there is nothing for the resume to continue.
    m->resumeBackgroundMusic();
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
    EXPECT_LT(level(render(0.2)), 0.01);

    // Unlike resume, a rewind starts the music even after a stop.
    m->rewindBackgroundMusic();
    EXPECT_TRUE(m->isBackgroundMusicPlaying());
    EXPECT_NEAR(musicTime(), 0.0, 0.001);
    EXPECT_GT(level(render(0.2)), 0.2);
}

TEST_F(AudioManagerTest, GoingToTheBackgroundWithMusicOffDoesNotStartItOnReturn) {
    SEAudioManager* m = manager();
    m->preloadBackgroundMusic(music);  // music switched off: preloaded, never played
    // Pausing music that is not playing leaves no pause mark. With one, the resume below would
    // start music the player has switched off.
    m->pauseBackgroundMusic();
    EXPECT_FALSE(m->backgroundMusic()->paused());
    m->resumeBackgroundMusic();
    EXPECT_FALSE(m->isBackgroundMusicPlaying());

    m->playBackgroundMusic(music, true);  // switched on
    m->pauseBackgroundMusic();
    // The second pause finds the music already silent and must not wipe out the mark of the first,
    // or the resume would do nothing.
    m->pauseBackgroundMusic();
    m->resumeBackgroundMusic();
    EXPECT_TRUE(m->isBackgroundMusicPlaying());
}

// Muting sets the player's volume to 0 while the channel remembers its own 0.6, which comes back
// when the mute ends. The loudness before the mute is kept to compare with the loudness after it.
TEST_F(AudioManagerTest, MutingSilencesEveryChannelAndTheEffects) {
    SEAudioManager* m = manager();
    m->backgroundMusic()->setVolume(0.6f);
    m->playBackgroundMusic(music, true);
    const double loud = level(render(0.3));
    m->setMute(true);
    EXPECT_TRUE(m->mute());
    EXPECT_TRUE(m->soundEngine()->mute());
    EXPECT_TRUE(m->audioSourceForChannel(0)->mute());
    EXPECT_TRUE(m->audioSourceForChannel(1)->mute());
    EXPECT_FLOAT_EQ(m->backgroundMusic()->audioSourcePlayer()->volume(), 0.0f);
    EXPECT_LT(level(render(0.3)), 0.005);
    // A file loaded while muted stays silent.
    m->playBackgroundMusic(music, true);
    EXPECT_FLOAT_EQ(m->backgroundMusic()->audioSourcePlayer()->volume(), 0.0f);
    m->setMute(false);
    EXPECT_FLOAT_EQ(m->backgroundMusic()->audioSourcePlayer()->volume(), 0.6f);
    EXPECT_FALSE(m->soundEngine()->mute());
    // Back to the start, so that this measurement covers the same 0.3 seconds of the file as the
    // first one.
    m->rewindBackgroundMusic();
    EXPECT_NEAR(level(render(0.3)), loud, loud * 0.1);
    // There are two channels, 0 and 1; a number beyond them gives null.
    EXPECT_EQ(m->audioSourceForChannel(2), nullptr);
}

// Disabling also takes the music back to 0, so the 0.2 seconds played before it are forgotten.
// Once enabled again, the channel accepts play.
TEST_F(AudioManagerTest, DisablingPausesTheMusicAtItsStartAndRefusesEffects) {
    SEAudioManager* m = manager();
    m->playBackgroundMusic(music, true);
    render(0.2);
    m->setEnabled(false);
    EXPECT_FALSE(m->soundEngine()->enabled());
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
    EXPECT_DOUBLE_EQ(musicTime(), 0.0);
    m->backgroundMusic()->play();  // refused while disabled
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
    m->setEnabled(true);
    m->backgroundMusic()->play();
    EXPECT_TRUE(m->isBackgroundMusicPlaying());
}

TEST_F(AudioManagerTest, AnInterruptionDropsTheContextAndItsEndBringsItBack) {
    SEAudioManager* m = manager();
    // Kept to check that the end of the interruption makes this very context current again, not a
    // new one.
    ALCcontext* context = m->soundEngine()->openALContext();
    // The session is made active first, so that the inactive state after the begin is the
    // interruption's doing.
    ASSERT_TRUE(m->audioSessionSetActive(true));
    m->playBackgroundMusic(music, true);
    render(0.1);
    session().raiseInterruptionBegin();
    EXPECT_TRUE(m->interrupted());
    EXPECT_FALSE(session().isActive());
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
    session().raiseInterruptionBegin();  // a second begin changes nothing
    EXPECT_TRUE(m->interrupted());

    session().raiseInterruptionEnd();
    EXPECT_FALSE(m->interrupted());
    EXPECT_TRUE(session().isActive());
    EXPECT_TRUE(m->audioSessionActive());
    EXPECT_EQ(alcGetCurrentContext(), context);
    EXPECT_TRUE(m->isBackgroundMusicPlaying());  // the music channel plays again
    EXPECT_GT(level(render(0.3)), 0.2);
    // Counting the attempts shows that the stray end does not even try to activate the session,
    // which the state alone would not tell.
    const int attempts = session().activationAttempts();
    session().raiseInterruptionEnd();  // an end without a begin changes nothing
    EXPECT_EQ(session().activationAttempts(), attempts);
}

// Each row starts a looped effect, interrupts it, makes one change during the interruption and
// then ends it. The change must take effect although no context is current at the time: a stopped
// or paused effect stays silent afterwards, an untouched or resumed one is heard again.
TEST_F(AudioManagerTest, EffectsAreSilentThroughAnInterruptionAndStopOrPauseDuringIt) {
    SEAudioManager* m = manager();
    SESoundEngine* engine = m->soundEngine();
    ASSERT_TRUE(loadEffectTone(engine));
    struct Case {
        const char* what;
        std::function<void(ALuint)> during;
        bool heardAfter;
    };
    const Case cases[] = {
        {"nothing", [](ALuint) {}, true},
        {"stop", [&](ALuint id) { engine->stopSound(id); }, false},
        {"pause", [&](ALuint id) { engine->pauseSound(id); }, false},
        {"stop all", [&](ALuint) { engine->stopAllSounds(); }, false},
        {"pause all", [&](ALuint) { engine->pauseAllSounds(); }, false},
        {"pause and resume",
         [&](ALuint id) {
             engine->pauseSound(id);
             engine->resumeSound(id);
         },
         true},
        {"resume all", [&](ALuint) { engine->resumeAllSounds(); }, true},
    };
    for (const Case& c : cases) {
        // Looped, so that silence later on can only come from the interruption or the change, not
        // from the sound running out.
        const ALuint id = engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true);
        ASSERT_NE(id, kSoundPlayFailed);
        ASSERT_NE(id, kSoundRefused);
        EXPECT_GT(effectLevel(0.2), 0.1) << c.what;
        session().raiseInterruptionBegin();
        c.during(id);
        EXPECT_LT(effectLevel(0.2), 0.005) << c.what;  // silent while it lasts
        session().raiseInterruptionEnd();
        ASSERT_EQ(alcGetCurrentContext(), engine->openALContext());
        if (c.heardAfter) {
            EXPECT_GT(effectLevel(0.2), 0.1) << c.what;
        } else {
            EXPECT_LT(effectLevel(0.2), 0.005) << c.what;
            engine->resumeSound(id);  // a paused one comes back when asked, a stopped one does not
            // The row's name decides here: among the rows not heard afterwards, those with "pause"
            // in their name must come back on resume. A new row has to be named accordingly.
            const bool paused = std::string(c.what).find("pause") != std::string::npos;
            const double after = effectLevel(0.2);
            if (paused) {
                EXPECT_GT(after, 0.1) << c.what;
            } else {
                EXPECT_LT(after, 0.005) << c.what;
            }
        }
        // Ends the loop, so the next row measures its own effect alone.
        engine->stopAllSounds();
    }
}

// The same rule for a source the caller holds itself: stop and pause report success during the
// interruption, and the source does not start again when it ends. The gain set afterwards shows
// that the source still takes changes.
TEST_F(AudioManagerTest, AHeldSourceStopsAndPausesDuringAnInterruption) {
    SEAudioManager* m = manager();
    SESoundEngine* engine = m->soundEngine();
    ASSERT_TRUE(loadEffectTone(engine));
    for (bool stop : {true, false}) {
        auto held = engine->soundSourceForSound(0, 0);
        ASSERT_TRUE(held);
        held->setLooping(true);
        ASSERT_TRUE(held->play());
        EXPECT_GT(effectLevel(0.2), 0.1);
        session().raiseInterruptionBegin();
        EXPECT_TRUE(stop ? held->stop() : held->pause());
        EXPECT_LT(effectLevel(0.2), 0.005);
        session().raiseInterruptionEnd();
        EXPECT_LT(effectLevel(0.2), 0.005) << stop;
        held->setGain(0.5f);
        EXPECT_FLOAT_EQ(held->gain(), 0.5f);
    }
}

// The end of an interruption normally starts the music again, but a pause made in between has to
// win. The music then waits for the game's own resume.
TEST_F(AudioManagerTest, AMusicPauseMadeDuringAnInterruptionOutlastsIt) {
    SEAudioManager* m = manager();
    m->playBackgroundMusic(music, true);
    EXPECT_GT(level(render(0.3)), 0.2);
    session().raiseInterruptionBegin();
    m->pauseBackgroundMusic();  // as the game does on going to the background
    session().raiseInterruptionEnd();
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
    EXPECT_LT(level(render(0.3)), 0.01);
    // Coming back, the game's resume brings it back where it was.
    m->resumeBackgroundMusic();
    EXPECT_TRUE(m->isBackgroundMusicPlaying());
    EXPECT_GT(level(render(0.3)), 0.2);
    // 0.3 seconds before the interruption and 0.3 after the resume; the silent stretch between
    // them does not count.
    EXPECT_NEAR(musicTime(), 0.6, 0.05);
}

TEST_F(AudioManagerTest, ActivationIsRetriedFromTheMainLoopEveryHalfSecond) {
    struct Case {
        // How many activations in a row the session refuses.
        int failures;
        int attempts;  // activation attempts after the end of the interruption
        bool active;
    };
    // One attempt comes with the end of the interruption and at most ten retries follow. Three
    // failures thus take 4 attempts, ten are just overcome by the 11th, and with eleven or more
    // the manager gives up after 11, the session still inactive.
    const Case cases[] = {{0, 1, true}, {3, 4, true}, {10, 11, true}, {11, 11, false}, {50, 11, false}};
    for (const Case& c : cases) {
        SEAudioManager* m = manager();
        ALCcontext* context = m->soundEngine()->openALContext();
        session().raiseInterruptionBegin();
        session().failNextActivations(c.failures);
        // Taken after the begin, so only the attempts made from the end of the interruption on are
        // counted.
        const int before = session().activationAttempts();
        session().raiseInterruptionEnd();
        EXPECT_EQ(session().activationAttempts() - before, 1);
        // 15 steps of half a second are 7.5 seconds, more than the 5 that ten retries take. The
        // clock moves by quarters so that a retry falls due only at every second drain. While
        // retries are pending, no context may be current.
        for (int step = 0; step < 15; ++step) {
            const bool pending = m->activationPending();
            EXPECT_EQ(alcGetCurrentContext(), pending ? nullptr : context);
            clock->advance(0.25);
            host::RunLoop::main().drain();
            clock->advance(0.25);
            host::RunLoop::main().drain();
        }
        EXPECT_FALSE(m->activationPending());
        EXPECT_EQ(session().activationAttempts() - before, c.attempts) << c.failures;
        EXPECT_EQ(session().isActive(), c.active) << c.failures;
        // The context comes back whether or not the session could be activated.
        EXPECT_EQ(alcGetCurrentContext(), context) << c.failures;
        // The next row starts with a new manager and a reset session.
        SEAudioManager::end();
        session().reset();
    }
}

// The five refusals make the first attempt fail, so retries are pending when the second
// interruption begins. The 3 seconds that follow would have room for six of them; a single one
// would activate the session in the middle of the interruption.
TEST_F(AudioManagerTest, ANewInterruptionStopsTheRetries) {
    SEAudioManager* m = manager();
    session().raiseInterruptionBegin();
    session().failNextActivations(5);
    session().raiseInterruptionEnd();
    EXPECT_TRUE(m->activationPending());
    session().raiseInterruptionBegin();
    EXPECT_FALSE(m->activationPending());
    const int attempts = session().activationAttempts();
    clock->advance(3.0);
    host::RunLoop::main().drain();
    EXPECT_EQ(session().activationAttempts(), attempts);
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
}

TEST_F(AudioManagerTest, AMissedEndOfInterruptionIsRepairedByTheNextFailedEffect) {
    SEAudioManager* m = manager();
    SESoundEngine* engine = m->soundEngine();
    std::vector<std::int16_t> samples(2205, 3000);
    // 2205 samples of two bytes, a tenth of a second. Their level is never measured, so a constant
    // value will do.
    ASSERT_TRUE(engine->loadBufferFromData(0, samples.data(), AL_FORMAT_MONO16, 4410, 22050));
    session().raiseInterruptionBegin();
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    // The effect that finds no context fails, but its failure makes the manager end the
    // interruption itself. The sound is not played late: the caller gets the failure, and the next
    // call works.
    EXPECT_EQ(engine->playSound(0, 0, 1, 0, 1, false), kSoundPlayFailed);
    EXPECT_FALSE(m->interrupted());
    EXPECT_EQ(alcGetCurrentContext(), engine->openALContext());
    const ALuint id = engine->playSound(0, 0, 1, 0, 1, false);
    EXPECT_NE(id, kSoundPlayFailed);
    EXPECT_NE(id, kSoundRefused);
}

TEST_F(AudioManagerTest, ResignBehavioursStopAndResumeThroughTheApplicationNotifications) {
    SEAudioManager* m = manager();
    auto& center = host::NotificationCenter::defaultCenter();
    m->playBackgroundMusic(music, true);
    render(0.3);
    center.post(host::kApplicationWillResignActiveNotification);  // not observed yet
    EXPECT_FALSE(m->resigned());

    // From here on the manager listens to the application's notifications; the same post above
    // went unheard.
    m->setResignBehavior(SEAudioManager::kResignStopAndResume, true);
    center.post(host::kApplicationWillResignActiveNotification);
    EXPECT_TRUE(m->resigned());
    EXPECT_EQ(session().category(), Category::Ambient);
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
    EXPECT_TRUE(m->backgroundMusic()->systemPaused());
    // Channel 1 was not playing, so it is not marked as paused by the system and has nothing to
    // resume.
    EXPECT_FALSE(m->audioSourceForChannel(1)->systemPaused());
    // Rendered while resigned: the music must still stand at 0.3 after the return.
    render(0.2);
    center.post(host::kApplicationDidBecomeActiveNotification);
    EXPECT_FALSE(m->resigned());
    EXPECT_EQ(session().category(), Category::SoloAmbient);
    EXPECT_TRUE(m->isBackgroundMusicPlaying());
    EXPECT_FALSE(m->backgroundMusic()->systemPaused());
    EXPECT_NEAR(musicTime(), 0.3, 0.03);

    // With this behaviour the return to the foreground does not bring the music back.
    m->setResignBehavior(SEAudioManager::kResignStop, true);
    center.post(host::kApplicationWillResignActiveNotification);
    center.post(host::kApplicationDidBecomeActiveNotification);
    EXPECT_FALSE(m->isBackgroundMusicPlaying());

    // Starts the music again, so that the termination has something to stop.
    m->rewindBackgroundMusic();
    center.post(host::kApplicationWillTerminateNotification);
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
}

// The file lasts 0.3 seconds: after 0.2 the listener must not have been called, after 0.5 it must
// have been called exactly once.
TEST_F(AudioManagerTest, TheCompletionListenerHearsTheEndOfTheMusic) {
    SEAudioManager* m = manager();
    int finished = 0;
    m->setBackgroundMusicCompletionListener([&] { ++finished; });
    m->playBackgroundMusic(shortMusic, false);
    render(0.2);
    EXPECT_EQ(finished, 0);
    render(0.3);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
}

// Setting a new listener from inside the running one must not destroy the running one before it
// returns, since it still reads what it captured. The new listener is not called for the end being
// announced, only for the next.
TEST_F(AudioManagerTest, ACompletionListenerMayReplaceItselfWhileItRuns) {
    SEAudioManager* m = manager();
    int firstCalls = 0;
    int nextCalls = 0;
    std::string readAfterChange;
    // Long enough to live on the heap, where a freed listener is caught.
    const std::string state = "state of the first listener, read after it replaced itself";
    // The string is captured by value, so it lives inside the listener and would go away with it.
    m->setBackgroundMusicCompletionListener([&, state] {
        ++firstCalls;
        m->setBackgroundMusicCompletionListener([&] { ++nextCalls; });
        readAfterChange = state;
    });
    m->playBackgroundMusic(shortMusic, false);
    render(0.5);
    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(readAfterChange, state);
    EXPECT_EQ(nextCalls, 0);

    m->playBackgroundMusic(shortMusic, false);
    render(0.5);
    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(nextCalls, 1);
}

TEST_F(AudioManagerTest, AMissingMusicFileLeavesTheChannelSilent) {
    SEAudioManager* m = manager();
    m->playBackgroundMusic(dir.file("none.mp3"), true);
    // loaded() only tells that a load was made. Whether there is something to play shows in the
    // player, which is null here, and the four calls below have to cope with that.
    EXPECT_TRUE(m->backgroundMusic()->loaded());
    EXPECT_EQ(m->backgroundMusic()->audioSourcePlayer(), nullptr);
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
    m->pauseBackgroundMusic();
    m->resumeBackgroundMusic();
    m->rewindBackgroundMusic();
    m->stopBackgroundMusic();
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
    // The failed load on the music channel does not affect channel 1. Loading on a channel that
    // does not exist returns null.
    EXPECT_EQ(m->audioSourceLoad(music, 1), m->audioSourceForChannel(1));
    EXPECT_EQ(m->audioSourceLoad(music, 7), nullptr);
}

// The same manager gives a new answer once the route changes, so the route is not remembered from
// creation.
TEST_F(AudioManagerTest, TheRouteTellsWhetherTheDeviceIsMuted) {
    session().setAudioRoute(std::string());
    EXPECT_TRUE(manager()->isDeviceMuted());
    session().setAudioRoute(std::string("Speaker"));
    EXPECT_FALSE(manager()->isDeviceMuted());
}

TEST_F(AudioManagerTest, ASecondInstanceIsRefused) {
    // This style runs the test program anew for the child process instead of continuing from a
    // bare fork, which matters once other threads may be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    SEAudioManager* m = manager();
    // In a debug build the second allocation must end the child process with this message. In a
    // release build the block simply runs in place, and the null check inside it is what counts.
    EXPECT_DEBUG_DEATH(
        {
            auto second = SEAudioManager::alloc(1);
            EXPECT_EQ(second, nullptr);
        },
        "Attempted to allocate a second instance of a singleton.");
    EXPECT_EQ(SEAudioManager::sharedManager(), m);
}

// configure only sets the mode for the next creation, so it comes before manager(), and the first
// manager has to be ended before the second mode can be tried. With no other audio set here, the
// second mode allows music.
TEST_F(AudioManagerTest, ConfiguredModeIsUsedOnCreation) {
    SEAudioManager::configure(SEAudioManager::kModeEffectsOnly);
    EXPECT_FALSE(manager()->willPlayBackgroundMusic());
    EXPECT_EQ(manager()->mode(), 0);
    SEAudioManager::end();
    SEAudioManager::configure(SEAudioManager::kModeMusicUnlessOtherAudio);
    EXPECT_TRUE(manager()->willPlayBackgroundMusic());
}

}  // namespace
}  // namespace ember::audio
