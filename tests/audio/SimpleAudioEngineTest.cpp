/*
 * Tests effects and music from the front's calls down to what is heard, and in the last two tests
 * the platform-side engine as well. A test writes sound files, plays them by path, and judges the
 * result by the returned id, the OpenAL source state, the captured log lines or the level of a
 * known tone in the device's output. The engine, its manager and the main bundle are shared by the
 * whole process, so the fixture ends the engine before and after each test, and tests that move
 * the bundle's resource path put it back.
 */
#include "ember/audio/SimpleAudioEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "ember/audio/AudioConstants.h"
#include "ember/audio/AudioManager.h"
#include "ember/audio/LongAudioSource.h"
#include "ember/audio/SESimpleAudioEngine.h"
#include "ember/audio/SoundEngine.h"
#include "ember/audio/SoundSource.h"
#include "ember/platform/host/Bundle.h"
#include "tests/support/AudioTest.h"
#include "tests/support/LogCapture.h"
#include "tests/support/NamedPipe.h"

namespace ember {
namespace {

using Front = EmberAudio::SimpleAudioEngine;

// Gives each test the front with no engine behind it yet. The first call that needs audio creates
// the manager, so a test must make such a call before it uses existingManager().
class SimpleAudioEngineTest : public test::AudioTest {
protected:
    void SetUp() override {
        test::AudioTest::SetUp();
        // An engine left running would bring its loaded effects, volumes and source order into
        // this test, so it is ended before the front is fetched.
        audio::SESimpleAudioEngine::end();
        front = Front::getInstance();
        ASSERT_TRUE(front);
    }
    void TearDown() override {
        // The engine goes before the base fixture is torn down, the reverse of the order in SetUp.
        audio::SESimpleAudioEngine::end();
        test::AudioTest::TearDown();
    }
    // The two failure codes are ruled out before OpenAL is asked, so a refused play cannot pass as
    // a source even if its code happened to match a source name.
    static bool isSource(unsigned int id) {
        return id != audio::kSoundRefused && id != audio::kSoundPlayFailed && alIsSource(id);
    }
    Front* front = nullptr;
};

TEST_F(SimpleAudioEngineTest, TheInstanceIsMadeOnceAndStartsTheAudioSystem) {
    EXPECT_EQ(Front::getInstance(), front);
    // Fetching the front alone must not start the audio system; the harmless query on the next
    // line does. Swapping these two lines would break the test.
    EXPECT_EQ(audio::SEAudioManager::existingManager(), nullptr);
    front->isBackgroundMusicPlaying();
    ASSERT_TRUE(audio::SEAudioManager::existingManager());
    EXPECT_TRUE(audio::SEAudioManager::existingManager()->soundEngine()->functioning());
    EXPECT_TRUE(front->willPlayBackgroundMusic());
}

TEST_F(SimpleAudioEngineTest, AMissingEffectIsRefusedAndTriedAgainLater) {
    const std::string path = dir.file("jump.mp3");
    // Two refusals in a row, then a success once the file exists, show that a failed load is not
    // remembered as final. The path stays the same throughout, so only the file's arrival can
    // change the answer.
    EXPECT_EQ(front->playEffect(path.c_str(), false, 1, 0, 1), audio::kSoundRefused);
    EXPECT_EQ(front->playEffect(path.c_str(), false, 1, 0, 1), audio::kSoundRefused);
    tone("jump.mp3", test::SoundFileKind::Mp3);
    const unsigned int id = front->playEffect(path.c_str(), false, 1, 0, 1);
    EXPECT_TRUE(isSource(id));
    // A null path has to give the ordinary refusal code rather than crash.
    EXPECT_EQ(front->playEffect(nullptr, false, 1, 0, 1), audio::kSoundRefused);
}

TEST_F(SimpleAudioEngineTest, VolumesAreClamped) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float given, stored;
    };
    // Out-of-range volumes go to the nearer end: 1.5 and infinity become 1, -0.2 becomes 0. NaN
    // has no nearer end and is stored as 1, full volume. The same table is run through
    // clampVolume() and both setters, so the three cannot drift apart.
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
        // Effects and music keep separate volumes, so each is read back right after its own
        // setter.
        EXPECT_FLOAT_EQ(front->getEffectsVolume(), c.stored) << c.given;
        front->setBackgroundMusicVolume(c.given);
        EXPECT_FLOAT_EQ(front->getBackgroundMusicVolume(), c.stored) << c.given;
    }
}

TEST_F(SimpleAudioEngineTest, EffectsPlayInTurnAndTheOldestIsTakenOver) {
    const std::string path = tone("coin.wav", test::SoundFileKind::Wav16);
    front->preloadEffect(path.c_str());
    std::vector<unsigned int> ids;
    // One play more than the 32 effect sources. Plays 0 to 31 each get a source of their own, and
    // play 32 comes round to the source of play 0, the oldest.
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
    // At this point ids[1] is playing and ids[2] is stopped. Pausing and resuming everything must
    // bring ids[1] back to playing.
    front->pauseAllEffects();
    front->resumeAllEffects();
    alGetSourcei(ids[1], AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_PLAYING);
    front->stopAllEffects();
    alGetSourcei(ids[1], AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_STOPPED);
    // Unloading drops the decoded sound but does not bar the path, so the play below has to load
    // the file afresh. It also passes looping, pitch, pan and gain values other than the defaults.
    front->unloadEffect(path.c_str());
    EXPECT_TRUE(isSource(front->playEffect(path.c_str(), true, 1.2f, 0.5f, 0.8f)));  // loads again
}

// An interruption takes the OpenAL context away, so an unload made during it cannot reach the
// source straight away. The test checks that the work is still done by the time the interruption
// ends: the loop must not come back, and its buffer must be free.
TEST_F(SimpleAudioEngineTest, AnEffectUnloadedDuringAnInterruptionIsSilentAfterIt) {
    test::Tone sound;
    sound.sampleRate = kRate;
    sound.seconds = 1.0;
    sound.frequency = 1250;
    const std::string effect = tone("loop.wav", test::SoundFileKind::Wav16, sound);
    const unsigned int id = front->playEffect(effect.c_str(), true, 1, 0, 1);
    ASSERT_TRUE(isSource(id));
    audio::SESoundEngine* engine = audio::SEAudioManager::existingManager()->soundEngine();
    // Renders 0.3 seconds and measures the 1250 Hz tone in the left channel over 8820 frames. The
    // first 2205 frames are left out, so the start of a sound or a change does not blur the
    // reading.
    auto level = [&] {
        const auto out = run(engine->openALDevice(), 0.3);
        return test::toneLevel(out, 2, 0, kRate, 1250, 2205, 8820);
    };
    // The loop has to be audible first, or the silence measured later would prove nothing.
    ASSERT_GT(level(), 0.1);
    host::AudioSession& session = host::AudioSession::sharedInstance();
    session.raiseInterruptionBegin();
    front->unloadEffect(effect.c_str());
    session.raiseInterruptionEnd();
    // With another context or none current, the source queries below would not describe the
    // engine's own source.
    ASSERT_EQ(alcGetCurrentContext(), engine->openALContext());
    EXPECT_LT(level(), 0.005);
    ALint state = 0;
    alGetSourcei(id, AL_SOURCE_STATE, &state);
    EXPECT_NE(state, AL_PLAYING);
    ALint buffer = -1;
    alGetSourcei(id, AL_BUFFER, &buffer);
    EXPECT_EQ(buffer, 0);  // let go of, so the unloaded buffer was freed
    // Loaded again during an interruption, it is ready at its end without another decode.
    session.raiseInterruptionBegin();
    // Capture starts before the preload, so a complaint from the load, the end of the interruption
    // or the play after it would be counted.
    test::LogCapture log;
    front->preloadEffect(effect.c_str());
    session.raiseInterruptionEnd();
    // With the file gone, the play below can succeed only from sound data already in memory.
    std::remove(effect.c_str());
    EXPECT_TRUE(isSource(front->playEffect(effect.c_str(), true, 1, 0, 1)));
    EXPECT_GT(level(), 0.1);
    EXPECT_EQ(log.count(), 0u) << log.first();
}

TEST_F(SimpleAudioEngineTest, TheEffectsVolumeAndMuteLeaveTheMusicAlone) {
    test::Tone sound;
    sound.sampleRate = kRate;
    sound.seconds = 3.0;
    sound.frequency = 600;
    const std::string music = tone("music.mp3", test::SoundFileKind::Mp3, sound);
    sound.frequency = 1250;
    const std::string effect = tone("effect.wav", test::SoundFileKind::Wav16, sound);
    front->playBackgroundMusic(music.c_str(), true);
    front->playEffect(effect.c_str(), true, 1, 0, 1);
    audio::SEAudioManager* manager = audio::SEAudioManager::existingManager();
    ALCdevice* device = manager->soundEngine()->openALDevice();
    auto levels = [&] {
        const auto out = run(device, 0.3);
        return std::make_pair(test::toneLevel(out, 2, 0, kRate, 600, 2205, 8820),
                              test::toneLevel(out, 2, 0, kRate, 1250, 2205, 8820));
    };
    // Levels at full volume, against which each case is compared; first is the music, second the
    // effect.
    const auto full = levels();
    ASSERT_GT(full.first, 0.1);
    ASSERT_GT(full.second, 0.1);
    struct Case {
        float effectsVolume;
        bool mute;
        double effectShare;
    };
    // The share is what should remain of the effect's full level. At volume 0.25, a full level of
    // 0.2 must drop to 0.05, give or take 0.006, while the music stays within 5% of its own level.
    // The muted case has volume 1, so only the mute can account for its silence.
    const Case cases[] = {{0.0f, false, 0.0}, {0.5f, false, 0.5}, {1.0f, true, 0.0}, {0.25f, false, 0.25}};
    for (const Case& c : cases) {
        front->setEffectsVolume(c.effectsVolume);
        manager->soundEngine()->setMute(c.mute);
        const auto heard = levels();
        EXPECT_NEAR(heard.first, full.first, full.first * 0.05) << c.effectsVolume << c.mute;
        EXPECT_NEAR(heard.second, full.second * c.effectShare, full.second * 0.03) << c.effectsVolume;
        EXPECT_FLOAT_EQ(front->getBackgroundMusicVolume(), 1.0f);
        // Unmuted again so that the next case is governed by its volume alone.
        manager->soundEngine()->setMute(false);
    }
}

// The front's ids are plain OpenAL source names, so a caller could pass the name of the music's
// stream. The effect calls must leave such a source alone and log each attempt.
TEST_F(SimpleAudioEngineTest, AnIdNoEffectWasGivenIsRefused) {
    test::Tone sound;
    sound.sampleRate = kRate;
    sound.seconds = 3.0;
    sound.frequency = 600;
    const std::string music = tone("music.mp3", test::SoundFileKind::Mp3, sound);
    const std::string effect = tone("effect.wav", test::SoundFileKind::Wav16);
    front->playBackgroundMusic(music.c_str(), true);
    // Every effect source, then the one source left over: the music's stream.
    std::vector<unsigned int> effects;
    // Exactly 32 plays bring out the name of each effect source once; with fewer, an unused effect
    // source could be mistaken for the music's stream.
    for (int i = 0; i < 32; ++i) effects.push_back(front->playEffect(effect.c_str(), false, 1, 0, 1));
    front->stopAllEffects();
    ALuint stream = 0;
    // OpenAL cannot list its sources, so low names are tried one by one. The search ends at the
    // first live source that no effect play returned.
    for (ALuint name = 1; name < 1000 && !stream; ++name) {
        if (alIsSource(name) && std::find(effects.begin(), effects.end(), name) == effects.end())
            stream = name;
    }
    ASSERT_NE(stream, 0u);
    ALCdevice* device = audio::SEAudioManager::existingManager()->soundEngine()->openALDevice();
    test::LogCapture log;
    // The source is checked after each call rather than once at the end, because the resume that
    // comes last could hide an earlier pause or stop.
    for (auto call : {&Front::pauseEffect, &Front::stopEffect, &Front::resumeEffect}) {
        (front->*call)(stream);
        ALint state = 0;
        alGetSourcei(stream, AL_SOURCE_STATE, &state);
        EXPECT_EQ(state, AL_PLAYING);
        // Heard at once, before the player's own refill could restart it.
        const auto out = run(device, 0.04);
        EXPECT_GT(test::toneLevel(out, 2, 0, kRate, 600, 0, out.size() / 2), 0.1);
    }
    // One line for each of the three refused calls.
    EXPECT_EQ(log.count(), 3u);
    EXPECT_TRUE(front->isBackgroundMusicPlaying());
}

// The 16-bit file sets the reference level. Float files of the same tone must match it within 1%,
// and lossy files of a full-scale tone must come out without clicks at about twice that level.
TEST_F(SimpleAudioEngineTest, FloatAndLoudLossyEffectsSoundAsWritten) {
    test::Tone sound;
    sound.sampleRate = kRate;
    sound.frequency = 1000;
    const std::string sixteen = tone("sixteen.wav", test::SoundFileKind::Wav16, sound);
    ALCdevice* device = nullptr;
    auto heard = [&](const std::string& path) {
        // The sound before is stopped first; otherwise two 1000 Hz tones would add up in one
        // measurement.
        front->stopAllEffects();
        front->playEffect(path.c_str(), false, 1, 0, 1);
        device = audio::SEAudioManager::existingManager()->soundEngine()->openALDevice();
        return run(device, 0.4);
    };
    auto level = [&](const std::vector<std::int16_t>& out) {
        return test::toneLevel(out, 2, 0, kRate, 1000, 2205, 8820);
    };
    const double reference = level(heard(sixteen));
    ASSERT_GT(reference, 0.1);
    for (auto kind : {test::SoundFileKind::CafFloat, test::SoundFileKind::AiffFloat}) {
        const std::string path =
            tone(kind == test::SoundFileKind::CafFloat ? "float.caf" : "float.aifc", kind, sound);
        EXPECT_NEAR(level(heard(path)), reference, reference * 0.01) << static_cast<int>(kind);
    }
    // Half a second of a sine that peaks at full scale. Lossy coding does not keep peaks exactly,
    // so decoded samples can land a little beyond the 16-bit range and have to be held at its
    // ends.
    std::vector<float> loud(kRate / 2);
    for (size_t i = 0; i < loud.size(); ++i)
        loud[i] = static_cast<float>(std::sin(2 * M_PI * 1000 * i / kRate));
    for (auto kind : {test::SoundFileKind::Vorbis, test::SoundFileKind::Mp3}) {
        const std::string path = dir.file(kind == test::SoundFileKind::Vorbis ? "loud.ogg" : "loud.mp3");
        ASSERT_TRUE(test::writeSamples(path, kind, kRate, 1, loud));
        const auto out = heard(path);
        int clicks = 0;
        // Output is interleaved stereo, so a step of 2 compares neighbours in the left channel. A
        // sample that wrapped from 32767 to -32768 would make a jump far above 12000, which a held
        // one does not.
        for (size_t i = 2; i < out.size(); i += 2) clicks += std::abs(out[i] - out[i - 2]) > 12000;
        EXPECT_EQ(clicks, 0) << static_cast<int>(kind);
        EXPECT_NEAR(level(out), 2 * reference, reference * 0.2) << static_cast<int>(kind);
    }
}

TEST_F(SimpleAudioEngineTest, MusicThroughTheFront) {
    const std::string path = tone("background.mp3", test::SoundFileKind::Mp3);
    // Preloading prepares the music but must not start it.
    front->preloadBackgroundMusic(path.c_str());
    EXPECT_FALSE(front->isBackgroundMusicPlaying());
    front->playBackgroundMusic(path.c_str(), true);
    EXPECT_TRUE(front->isBackgroundMusicPlaying());
    front->pauseBackgroundMusic();
    EXPECT_FALSE(front->isBackgroundMusicPlaying());
    front->resumeBackgroundMusic();
    EXPECT_TRUE(front->isBackgroundMusicPlaying());
    // Stopped music is not paused music: a resume after either kind of stop must leave it silent.
    // The second round begins with music stopped but not released, so its rewind also has to start
    // it again.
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
    // The same file in other letter case is refused, so names that work on a file system that
    // ignores case do not slip through here.
    EXPECT_EQ(front->playEffect("sfx/HIT.wav", false, 1, 0, 1), audio::kSoundRefused);
    // The main bundle outlives the test, so its old root is put back for the tests that follow.
    bundle.setResourcePath(oldRoot);
}

TEST_F(SimpleAudioEngineTest, MusicThatCannotBePlayedIsLoggedUnderTheNameAskedFor) {
    dir.write("Resources/damaged.mp3", "not a sound");
    host::Bundle& bundle = host::Bundle::mainBundle();
    const std::string oldRoot = bundle.resourcePath();
    bundle.setResourcePath(dir.file("Resources"));
    const std::string gone = dir.file("gone.mp3");
    // A name that leads to no file is logged as it was asked for. A file that is found but cannot
    // be decoded is logged by its full path, which tells the reader which file is damaged.
    const struct {
        std::string asked;
        std::string named;
    } cases[] = {
        {"missing.mp3", "missing.mp3"},
        {gone, gone},
        {"damaged.mp3", dir.file("Resources/damaged.mp3")},
    };
    for (const auto& c : cases) {
        for (bool play : {false, true}) {
            test::LogCapture log;
            if (play) {
                front->playBackgroundMusic(c.asked.c_str(), true);
            } else {
                front->preloadBackgroundMusic(c.asked.c_str());
            }
            EXPECT_FALSE(front->isBackgroundMusicPlaying());
            ASSERT_EQ(log.count(), 1u) << c.asked;
            // The spaces around the name make the match exact: a longer path ending in
            // "/missing.mp3" would not pass for "missing.mp3".
            EXPECT_NE(log.first().find(" " + c.named + " "), std::string::npos) << log.first();
            front->preloadBackgroundMusic(nullptr);  // another name, so that the next is loaded anew
        }
    }
    bundle.setResourcePath(oldRoot);
}

// One preload and twenty plays of the same missing name may log a single line between them, so a
// game that asks in every frame does not flood the log. Each play still returns the refusal.
TEST_F(SimpleAudioEngineTest, AnEffectThatCannotBeFoundIsLoggedOnceUnderTheNameAskedFor) {
    for (const char* name : {"nowhere.wav", "nowhere.mp3"}) {
        test::LogCapture log;
        front->preloadEffect(name);
        for (int i = 0; i < 20; ++i) EXPECT_EQ(front->playEffect(name, false, 1, 0, 1), audio::kSoundRefused);
        ASSERT_EQ(log.count(), 1u) << name;
        EXPECT_NE(log.first().find(std::string(" ") + name + ":"), std::string::npos) << log.first();
    }
}

TEST_F(SimpleAudioEngineTest, SoundsUnderALongPathPlayAndOneThatKeepsFailingIsLoggedOnce) {
    // Each folder name is 200 equal letters and a slash, and the next uses the next letter. With a
    // test folder of 40 characters, 18 names give 3658, still under 3789, and the 19th brings it
    // to 3859.
    std::string folder;
    while (dir.path().size() + folder.size() < 3789) folder += std::string(200, 'a' + folder.size() / 201) + "/";
    const std::string resources = dir.file(folder + "Resources");
    ASSERT_GT(resources.size(), 3789u);
    test::Tone sound;
    sound.sampleRate = kRate;
    sound.seconds = 1.0;
    sound.frequency = 1250;
    // Written near and copied, as libsndfile cannot open the far path to write either.
    const auto place = [&](const std::string& name, test::SoundFileKind kind) {
        dir.write(folder + "Resources/" + name, test::readBytes(tone(name, kind, sound)));
    };
    place("hit.wav", test::SoundFileKind::Wav16);
    place("hit.mp3", test::SoundFileKind::Mp3);
    sound.frequency = 600;
    place("music.mp3", test::SoundFileKind::Mp3);
    dir.write(folder + "Resources/bad.mp3", "not a sound at all");
    host::Bundle& bundle = host::Bundle::mainBundle();
    const std::string oldRoot = bundle.resourcePath();
    bundle.setResourcePath(resources);
    test::LogCapture log;
    for (const char* name : {"hit.wav", "hit.mp3"}) {
        EXPECT_TRUE(isSource(front->playEffect(name, false, 1, 0, 1))) << name;
    }
    front->playBackgroundMusic("music.mp3", true);
    EXPECT_TRUE(front->isBackgroundMusicPlaying());
    ALCdevice* device = audio::SEAudioManager::existingManager()->soundEngine()->openALDevice();
    const auto out = run(device, 0.3);
    EXPECT_GT(test::toneLevel(out, 2, 0, kRate, 1250, 2205, 8820), 0.1);
    EXPECT_GT(test::toneLevel(out, 2, 0, kRate, 600, 2205, 8820), 0.1);
    // The same capture runs on to the end, so it must be empty here for the single line counted
    // below to belong to bad.mp3.
    EXPECT_EQ(log.count(), 0u) << log.first();
    // An effect that cannot be loaded is tried at every play and told once.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(front->playEffect("bad.mp3", false, 1, 0, 1), audio::kSoundRefused);
    EXPECT_EQ(log.count(), 1u);
    bundle.setResourcePath(oldRoot);
}

// Opening a named pipe to read normally blocks until something opens it to write, which would hang
// the game. Both paths must therefore be turned down by file type, within the time
// finishesWithin() allows.
TEST_F(SimpleAudioEngineTest, ANamedPipeForASoundIsRefusedWithoutWaiting) {
    const test::NamedPipe effect(dir.file("pipe.mp3"));
    const test::NamedPipe music(dir.file("music.mp3"));
    ASSERT_TRUE(effect.made() && music.made());
    test::LogCapture log;
    unsigned int id = 0;
    EXPECT_TRUE(effect.finishesWithin([&] {
        front->preloadEffect(effect.path().c_str());
        id = front->playEffect(effect.path().c_str(), false, 1, 0, 1);
    }));
    EXPECT_EQ(id, audio::kSoundRefused);
    EXPECT_TRUE(music.finishesWithin([&] { front->playBackgroundMusic(music.path().c_str(), true); }));
    EXPECT_FALSE(front->isBackgroundMusicPlaying());
    // One line for the effect, although it was both preloaded and played, and one for the music.
    ASSERT_EQ(log.count(), 2u);
    for (const std::string& line : log.all()) EXPECT_NE(line.find("not a regular file"), std::string::npos) << line;
}

// Goes to the platform-side engine directly and checks that its switches reach the manager, that a
// disabled engine refuses effects, and that a source handed out to a caller copes with the engine
// ending first.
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
    // Music started without a loop argument repeats without end, which the player expresses as -1.
    EXPECT_EQ(manager->backgroundMusic()->numberOfLoops(), -1);
    audio::SESimpleAudioEngine::end();
    EXPECT_FALSE(held->play());  // the engine went away first
}

TEST_F(SimpleAudioEngineTest, ASecondPlatformInstanceIsRefused) {
    // In this style the death test's child runs the test program anew instead of carrying on from
    // a bare fork, which matters once audio threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    audio::SESimpleAudioEngine* engine = audio::SESimpleAudioEngine::sharedEngine();
    // In a debug build the statement must die with this message. In a release build it simply
    // runs, and the second allocation must return null.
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
