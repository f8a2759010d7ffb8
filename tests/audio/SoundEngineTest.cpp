/*
 * Tests the sound engine directly, below the level of files and paths: raw samples go into
 * numbered buffer slots, and plays take OpenAL sources from groups in turn. Results are checked
 * through the engine's return codes, by asking OpenAL about the sources, and by measuring rendered
 * output. Two failure codes are kept apart: kSoundRefused when a request is turned down
 * beforehand, as for an empty slot or a blocked group, and kSoundPlayFailed when no source is free
 * or OpenAL cannot do it. OpenAL calls act on whichever context is current, so tests that change
 * it restore it or finish with it.
 */
#include "ember/audio/SoundEngine.h"

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "ember/audio/AudioConstants.h"
#include "ember/audio/SoundSource.h"
#include "ember/platform/host/NotificationCenter.h"
#include "tests/support/AudioTest.h"
#include "tests/support/LogCapture.h"

namespace ember::audio {
namespace {

// One second of a 16-bit mono tone at 22050 Hz.
std::vector<std::int16_t> toneSamples(double frequency = 440.0, double seconds = 1.0) {
    // The length is cut to whole samples: 0.1 seconds gives 2205, and 0.05 seconds gives 1102
    // rather than 1102.5.
    std::vector<std::int16_t> samples(static_cast<size_t>(22050 * seconds));
    for (size_t i = 0; i < samples.size(); ++i) {
        // A peak of 12000 out of 32767 leaves headroom, so level comparisons are not spoiled by
        // clipping.
        samples[i] = static_cast<std::int16_t>(12000 * std::sin(2 * M_PI * frequency * i / 22050.0));
    }
    return samples;
}

// Owns a fresh engine for each test, so slot numbers, group layout and the order in which sources
// are taken start out the same.
class SoundEngineTest : public test::AudioTest {
protected:
    void SetUp() override {
        test::AudioTest::SetUp();
        engine = std::make_unique<SESoundEngine>();
        ASSERT_TRUE(engine->functioning());
    }
    void TearDown() override {
        // The engine must release its sources and context before the base fixture is torn down.
        // Tests may already have reset it, and a second reset does nothing.
        engine.reset();
        test::AudioTest::TearDown();
    }
    // Fills a slot with the default tone and hands the same number back, so a call can be nested
    // in a play. The size is in bytes: 22050 samples of two bytes make 44100.
    int loadTone(int soundId) {
        const auto samples = toneSamples();
        EXPECT_TRUE(engine->loadBufferFromData(soundId, samples.data(), AL_FORMAT_MONO16,
                                               static_cast<ALsizei>(samples.size() * 2), 22050));
        return soundId;
    }
    // Plays once at normal pitch, centred and at full gain; tests of those values call playSound()
    // themselves.
    ALuint play(int soundId, int group = 0) {
        return engine->playSound(soundId, group, 1.0f, 0.0f, 1.0f, false);
    }
    // True for the playing state alone. A paused source gives false just as a stopped one does, so
    // tests that must tell them apart read the state directly.
    static bool playing(ALuint source) {
        ALint state = 0;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        return state == AL_PLAYING;
    }
    static bool isSource(ALuint id) {
        return id != kSoundRefused && id != kSoundPlayFailed && alIsSource(id);
    }

    // Held by pointer so that a test can destroy the engine midway and look at what is left.
    std::unique_ptr<SESoundEngine> engine;
};

// Other tests build on these starting values: 33 plays to come round to the first source, and slot
// 64 as the first one outside the table.
TEST_F(SoundEngineTest, StartsWithThirtyTwoSourcesInOneGroup) {
    EXPECT_EQ(engine->sourceTotal(), 32);
    EXPECT_EQ(engine->sourceGroupTotal(), 1);
    EXPECT_EQ(engine->bufferTotal(), 64);
    EXPECT_TRUE(engine->getGainWorks());
    EXPECT_TRUE(engine->enabled());
    EXPECT_FALSE(engine->mute());
    EXPECT_EQ(alcGetCurrentContext(), engine->openALContext());
    EXPECT_FLOAT_EQ(engine->masterGain(), 1.0f);
}

TEST_F(SoundEngineTest, TheThirtyThirdEffectTakesTheFirstEffectsSource) {
    const int sound = loadTone(0);
    std::vector<ALuint> ids;
    for (int i = 0; i < 33; ++i) ids.push_back(play(sound));
    for (int i = 0; i < 32; ++i) {
        ASSERT_TRUE(isSource(ids[i])) << i;
        // The first 32 ids must all differ; a repeat would mean a sound was cut off while other
        // sources were still unused.
        for (int j = 0; j < i; ++j) EXPECT_NE(ids[i], ids[j]);
    }
    EXPECT_EQ(ids[32], ids[0]);
    EXPECT_TRUE(playing(ids[32]));
}

TEST_F(SoundEngineTest, ANonInterruptibleGroupWithEverySourceBusyRefuses) {
    const int sound = loadTone(0);
    // Sounds in such a group run to their end, so with all 32 sources busy a new play fails
    // instead of taking over the oldest.
    engine->setSourceGroupNonInterruptible(0, true);
    std::vector<ALuint> ids;
    for (int i = 0; i < 32; ++i) ids.push_back(play(sound));
    EXPECT_EQ(play(sound), kSoundPlayFailed);
    EXPECT_EQ(play(sound), kSoundPlayFailed);
    for (ALuint id : ids) EXPECT_TRUE(playing(id));
    // Freeing one source in the middle shows that the engine looks for an idle source wherever it
    // is, not just at the next in turn. Once it is taken, the group is full again.
    engine->stopSound(ids[7]);
    EXPECT_EQ(play(sound), ids[7]);
    EXPECT_EQ(play(sound), kSoundPlayFailed);
}

TEST_F(SoundEngineTest, AGainSetWhileMutedSurvivesUnmute) {
    struct Case {
        float before;      // master gain before muting
        float whileMuted;  // < 0: not set
        float afterUnmute;
    };
    // The second case starts at master gain 1 and sets 0.3 while muted. The effect, with its own
    // gain of 0.5, goes from 0.5 to 0, stays at 0 when the new gain is set, and comes back at
    // 0.15. In the third case 0 is a gain really set, which is why "not set" is negative.
    const Case cases[] = {{0.5f, -1.0f, 0.5f}, {1.0f, 0.3f, 0.3f}, {0.8f, 0.0f, 0.0f}};
    const int sound = loadTone(0);
    // The master gain reaches the effects' sources (an effect of gain 0.5 here), never the listener.
    const ALuint effect = engine->playSound(sound, 0, 1.0f, 0.0f, 0.5f, true);
    auto effectGain = [&] {
        ALfloat gain = -1.0f;
        alGetSourcef(effect, AL_GAIN, &gain);
        return gain;
    };
    auto listenerGain = [] {
        ALfloat gain = -1.0f;
        alGetListenerf(AL_GAIN, &gain);
        return gain;
    };
    for (const Case& c : cases) {
        engine->setMasterGain(c.before);
        EXPECT_FLOAT_EQ(effectGain(), 0.5f * c.before);
        engine->setMute(true);
        EXPECT_FLOAT_EQ(effectGain(), 0.0f);
        // While muted, the engine reports the gain that was asked for, not the silence that is
        // heard.
        EXPECT_FLOAT_EQ(engine->masterGain(), c.before);
        if (c.whileMuted >= 0.0f) {
            engine->setMasterGain(c.whileMuted);
            EXPECT_FLOAT_EQ(effectGain(), 0.0f);
        }
        engine->setMute(false);
        EXPECT_FLOAT_EQ(effectGain(), 0.5f * c.afterUnmute);
        EXPECT_FLOAT_EQ(engine->masterGain(), c.afterUnmute);
        EXPECT_FLOAT_EQ(listenerGain(), 1.0f);
    }
}

TEST_F(SoundEngineTest, ABlockedGroupIsSilencedAndRefusesUntilUnblocked) {
    const int sound = loadTone(0);
    const ALuint id = play(sound);
    ASSERT_TRUE(playing(id));
    // In this call true means blocked: the group's sounds stop at once and new ones are refused
    // until false is passed.
    engine->setSourceGroupEnabled(0, true);
    EXPECT_TRUE(engine->sourceGroupEnabled(0));
    EXPECT_FALSE(playing(id));
    EXPECT_EQ(play(sound), kSoundRefused);
    engine->setSourceGroupEnabled(0, false);
    EXPECT_FALSE(engine->sourceGroupEnabled(0));
    EXPECT_TRUE(isSource(play(sound)));
}

TEST_F(SoundEngineTest, GroupDefinitionsWithEmptyOrTooManySourcesAreRefused) {
    const int sound = loadTone(0);
    // The first 32 plays name the sources in their order.
    std::vector<ALuint> all;
    for (int i = 0; i < 32; ++i) all.push_back(play(sound));
    // No group may be zero or negative, and the sum may not exceed the 32 sources: {16, 17} asks
    // for 33. The pair {40, -8} adds up to 32, so a check of the sum alone would let it through.
    const std::vector<std::vector<int>> refused = {{0}, {33}, {16, 17}, {5, 0, 3}, {-1}, {40, -8}};
    for (const auto& sizes : refused) {
        EXPECT_FALSE(engine->defineSourceGroups(sizes)) << sizes.size();
        EXPECT_EQ(engine->sourceGroupTotal(), 1);
    }
    // After 32 plays the next in turn is the first source. Getting it here shows that the refused
    // definitions left both the group and its place in the order untouched.
    EXPECT_EQ(play(sound), all[0]);

    // Groups take consecutive sources: group 1 of {4, 28} starts at the fifth source.
    ASSERT_TRUE(engine->defineSourceGroups(std::vector<int>{4, 28}));
    EXPECT_EQ(engine->sourceGroupTotal(), 2);
    const ALuint firstOfGroup1 = play(sound, 1);
    const ALuint firstOfGroup0 = play(sound, 0);
    EXPECT_EQ(firstOfGroup1, all[4]);
    EXPECT_EQ(firstOfGroup0, all[0]);
    // With the play above, these use up the group's four sources, so the fifth play returns to the
    // first.
    for (int i = 0; i < 3; ++i) play(sound, 0);
    EXPECT_EQ(play(sound, 0), firstOfGroup0);  // four sources in turn
    EXPECT_EQ(play(sound, 2), kSoundRefused);
}

TEST_F(SoundEngineTest, PlaysAreRefusedForBadBuffersGroupsOrADisabledEngine) {
    const int sound = loadTone(0);
    // A failed load leaves slot 1 marked as failed, which is not the same as slot 2, never loaded.
    // Both must refuse to play.
    EXPECT_FALSE(engine->loadBufferFromData(1, nullptr, AL_FORMAT_MONO16, 0, 22050));  // failed record
    EXPECT_EQ(play(-1), kSoundRefused);
    EXPECT_EQ(play(1), kSoundRefused);   // failed
    EXPECT_EQ(play(2), kSoundRefused);   // empty
    EXPECT_EQ(play(64), kSoundRefused);  // outside the table
    EXPECT_EQ(play(sound, -1), kSoundRefused);
    EXPECT_EQ(play(sound, 1), kSoundRefused);
    engine->setEnabled(false);
    // The slot and group are valid here, so only the disabled engine can cause the refusal, and
    // enabling it again must be enough to play.
    EXPECT_EQ(play(sound), kSoundRefused);
    engine->setEnabled(true);
    EXPECT_TRUE(isSource(play(sound)));
}

TEST_F(SoundEngineTest, AnAttachErrorFailsThePlayAndRecordsNothing) {
    const int sound = loadTone(0);
    const ALuint first = play(sound);
    ASSERT_TRUE(isSource(first));
    // Take the buffer away from under the engine.
    ALint buffer = 0;
    alGetSourcei(first, AL_BUFFER, &buffer);
    // The order matters: OpenAL will not change the buffer of a playing source, nor delete a
    // buffer that is still attached to one. The engine's slot keeps the name of a buffer that no
    // longer exists.
    alSourceStop(first);
    alSourcei(first, AL_BUFFER, 0);
    ALuint name = static_cast<ALuint>(buffer);
    alDeleteBuffers(1, &name);
    ASSERT_EQ(alGetError(), AL_NO_ERROR);
    // The slot still looks loaded, so the play gets past the engine's own checks and fails only
    // when OpenAL rejects the buffer. Hence kSoundPlayFailed and not kSoundRefused.
    EXPECT_EQ(play(sound), kSoundPlayFailed);
    EXPECT_NE(engine->lastErrorCode(), AL_NO_ERROR);
    // The record keeps no attachment to the lost buffer, so emptying it touches no source.
    const ALuint other = engine->playSound(loadTone(3), 0, 1, 0, 1, false);
    EXPECT_TRUE(playing(other));
}

// Without a current context OpenAL can do nothing for the engine. The play must fail and post one
// notification, and the first play after the context returns must work without posting another.
TEST_F(SoundEngineTest, PlayingWithoutAContextFailsAndTellsTheManager) {
    const int sound = loadTone(0);
    int told = 0;
    auto& center = host::NotificationCenter::defaultCenter();
    center.addObserver(
        kSEN_BadAlContext, [&](const host::Notification&) { ++told; }, this);
    alcMakeContextCurrent(nullptr);
    EXPECT_EQ(play(sound), kSoundPlayFailed);
    EXPECT_EQ(told, 1);
    alcMakeContextCurrent(engine->openALContext());
    EXPECT_TRUE(isSource(play(sound)));
    EXPECT_EQ(told, 1);
    // The observer refers to a local counter, so it has to be removed before the test returns.
    center.removeObserver(this);
}

// A held source belongs to its holder for as long as the shared pointer lives, and the engine's
// plays must pass it by.
TEST_F(SoundEngineTest, AHeldSourceIsNeverTakenUntilReleased) {
    const int sound = loadTone(0);
    std::shared_ptr<SESoundSource> held = engine->soundSourceForSound(sound, 0);
    ASSERT_TRUE(held);
    const ALuint heldId = held->sourceId();
    EXPECT_EQ(held->soundId(), sound);
    EXPECT_FLOAT_EQ(held->pitch(), 1.0f);
    EXPECT_FLOAT_EQ(held->gain(), 1.0f);
    EXPECT_FALSE(held->looping());
    EXPECT_TRUE(held->play());
    EXPECT_TRUE(held->isPlaying());
    // The other 31 sources are gone round twice in 62 plays, so 70 would reach the held source
    // more than once if it were still in the rota.
    for (int i = 0; i < 70; ++i) EXPECT_NE(play(sound), heldId);
    EXPECT_TRUE(held->isPlaying());
    EXPECT_NEAR(held->durationInSeconds(), 1.0f, 1e-4);

    held->setMute(true);
    // A gain set while muted is remembered and reported, but the source itself stays at 0 until
    // unmuted.
    held->setGain(0.4f);
    EXPECT_FLOAT_EQ(held->gain(), 0.4f);
    ALfloat gain = -1;
    alGetSourcef(heldId, AL_GAIN, &gain);
    EXPECT_FLOAT_EQ(gain, 0.0f);
    held->setMute(false);
    alGetSourcef(heldId, AL_GAIN, &gain);
    EXPECT_FLOAT_EQ(gain, 0.4f);

    // Letting go of the pointer returns the source to the group, so one full round of 32 plays
    // must come upon it.
    held.reset();
    bool taken = false;
    for (int i = 0; i < 32; ++i) taken = taken || play(sound) == heldId;
    EXPECT_TRUE(taken);
    // Asking for a slot that is not loaded, or for a group that does not exist, gives null rather
    // than a source that cannot play.
    EXPECT_EQ(engine->soundSourceForSound(999, 0), nullptr);
    EXPECT_EQ(engine->soundSourceForSound(sound, 4), nullptr);
}

// The holder may keep its source longer than the engine lives. Its link to the engine is then
// null, plays and queries give false or -1, and the setters must do nothing rather than reach for
// the engine that is gone.
TEST_F(SoundEngineTest, AHeldSourceOutlivingTheEngineDoesNothing) {
    const int sound = loadTone(0);
    std::shared_ptr<SESoundSource> held = engine->soundSourceForSound(sound, 0);
    ASSERT_TRUE(held);
    engine.reset();
    EXPECT_EQ(held->engine(), nullptr);
    EXPECT_FALSE(held->play());
    EXPECT_FALSE(held->isPlaying());
    held->setSoundId(sound);
    held->setGain(0.5f);
    EXPECT_FLOAT_EQ(held->durationInSeconds(), -1.0f);
}

// Creating an engine makes its context current, so the fixture's engine is destroyed here while
// another's is. It must free its own sources without touching the second engine, which is then
// shown to load and play as before.
TEST_F(SoundEngineTest, ShutdownTearsDownItsOwnContextWhicheverIsCurrent) {
    auto second = std::make_unique<SESoundEngine>();
    ASSERT_TRUE(second->functioning());
    ALCcontext* secondContext = second->openALContext();
    EXPECT_EQ(alcGetCurrentContext(), secondContext);
    engine.reset();
    EXPECT_EQ(alcGetCurrentContext(), secondContext);
    const auto samples = toneSamples();
    ASSERT_TRUE(second->loadBufferFromData(0, samples.data(), AL_FORMAT_MONO16,
                                           static_cast<ALsizei>(samples.size() * 2), 22050));
    EXPECT_TRUE(isSource(second->playSound(0, 0, 1, 0, 1, false)));
    second.reset();
    // An engine that is destroyed while its own context is current leaves none behind.
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
}

TEST_F(SoundEngineTest, TheBufferTableGrowsInStepsOfSixteen) {
    const auto samples = toneSamples(440, 0.1);
    const auto size = static_cast<ALsizei>(samples.size() * 2);
    // Slot 64 needs a table of 65, so the 64 slots grow by one step to 80.
    EXPECT_TRUE(engine->loadBufferFromData(64, samples.data(), AL_FORMAT_MONO16, size, 22050));
    EXPECT_EQ(engine->bufferTotal(), 80);
    SESoundEngine fresh;
    // From 64 slots, one step gives 80, which ends at slot 79. Loading slot 80 therefore has to
    // grow the table by two steps in one call.
    EXPECT_TRUE(fresh.loadBufferFromData(80, samples.data(), AL_FORMAT_MONO16, size, 22050));
    EXPECT_EQ(fresh.bufferTotal(), 96);
    EXPECT_FALSE(engine->loadBufferFromData(SESoundEngine::kMaxBufferTotal, samples.data(), AL_FORMAT_MONO16,
                                            size, 22050));
    EXPECT_FALSE(engine->loadBufferFromData(-1, samples.data(), AL_FORMAT_MONO16, size, 22050));
    // The refused loads must not have grown the table either.
    EXPECT_EQ(engine->bufferTotal(), 80);
    EXPECT_TRUE(engine->validateBufferId(64));
    // Slot 65 came with the growth but holds nothing; lying inside the table is not enough to be
    // valid.
    EXPECT_FALSE(engine->validateBufferId(65));
}

TEST_F(SoundEngineTest, BufferQueriesAndDurations) {
    std::vector<std::uint8_t> bytes(8000, 128);
    struct Case {
        ALenum format;
        float seconds;
    };
    // Duration is bytes divided by bytes per frame and by rate. Stereo 16-bit has 4 bytes a frame,
    // so 8000 bytes are 2000 frames, which last 0.25 seconds at 8000 Hz.
    const Case cases[] = {{AL_FORMAT_MONO8, 1.0f},
                          {AL_FORMAT_STEREO8, 0.5f},
                          {AL_FORMAT_MONO16, 0.5f},
                          {AL_FORMAT_STEREO16, 0.25f}};
    int id = 10;
    for (const Case& c : cases) {
        ASSERT_TRUE(engine->loadBufferFromData(id, bytes.data(), c.format, 8000, 8000));
        EXPECT_FLOAT_EQ(engine->bufferDurationInSeconds(id), c.seconds);
        EXPECT_EQ(engine->bufferSizeInBytes(id), 8000);
        EXPECT_EQ(engine->bufferFrequencyInHertz(id), 8000);
        ++id;
    }
    // An unknown value is reported as -1, be the slot empty, beyond the table or negative. Zero
    // would look like a real answer.
    EXPECT_FLOAT_EQ(engine->bufferDurationInSeconds(0), -1.0f);
    EXPECT_EQ(engine->bufferSizeInBytes(99), -1);
    EXPECT_EQ(engine->bufferFrequencyInHertz(-3), -1);
    // An OpenAL refusal (a size that is not whole frames) leaves the record failed.
    EXPECT_FALSE(engine->loadBufferFromData(20, bytes.data(), AL_FORMAT_STEREO16, 7999, 8000));
    EXPECT_NE(engine->lastErrorCode(), AL_NO_ERROR);
    EXPECT_EQ(engine->bufferInfo(20).bufferState, SESoundEngine::kBufferFailed);
    EXPECT_FALSE(engine->validateBufferId(20));
}

// OpenAL does not delete a buffer that is attached to a source, so unloading first has to stop and
// detach the sources that use it. Here two of them share one buffer.
TEST_F(SoundEngineTest, UnloadingABufferStopsTheSourcesPlayingIt) {
    const int sound = loadTone(5);
    const ALuint a = play(sound);
    const ALuint b = play(sound);
    ASSERT_TRUE(playing(a) && playing(b));
    EXPECT_TRUE(engine->unloadBuffer(sound));
    EXPECT_FALSE(playing(a));
    EXPECT_FALSE(playing(b));
    EXPECT_FALSE(engine->validateBufferId(sound));
    // An unloaded slot is empty, not failed. It refuses plays but can be filled again under the
    // same number.
    EXPECT_EQ(engine->bufferInfo(sound).bufferState, SESoundEngine::kBufferEmpty);
    EXPECT_EQ(play(sound), kSoundRefused);
    EXPECT_FALSE(engine->unloadBuffer(64));
    loadTone(sound);
    EXPECT_TRUE(isSource(play(sound)));
}

TEST_F(SoundEngineTest, PauseResumeAndStop) {
    const int sound = loadTone(0);
    const ALuint id = play(sound);
    engine->pauseSound(id);
    ALint state = 0;
    alGetSourcei(id, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_PAUSED);
    engine->resumeSound(id);
    EXPECT_TRUE(playing(id));
    engine->pauseAllSounds();
    EXPECT_FALSE(playing(id));
    // The source was paused by the call for all sounds, so the matching resume must find it even
    // though no id is given.
    engine->resumeAllSounds();
    EXPECT_TRUE(playing(id));
    engine->stopSound(id);
    engine->resumeSound(id);  // only paused sources resume
    EXPECT_FALSE(playing(id));
}

TEST_F(SoundEngineTest, EffectsSoundWithTheirPanAndGain) {
    const int sound = loadTone(0);
    // With the pan fully left, the left channel must be more than twice as loud as the right.
    engine->playSound(sound, 0, 1.0f, -1.0f, 1.0f, false);
    auto out = run(engine->openALDevice(), 0.3);
    const double left = test::rms(out, 2, 0, 0, out.size() / 2);
    const double right = test::rms(out, 2, 1, 0, out.size() / 2);
    EXPECT_GT(left, 0.1);
    EXPECT_GT(left, right * 2);
    // The first tone is stopped so that the quieter one is measured alone.
    engine->stopAllSounds();
    engine->playSound(sound, 0, 1.0f, 0.0f, 0.25f, false);
    out = run(engine->openALDevice(), 0.3);
    const double quiet = test::rms(out, 2, 0, 0, out.size() / 2);
    EXPECT_GT(quiet, 0.01);
    EXPECT_LT(quiet, left * 0.5);
}

// Checks pan by ear rather than by source position: balance must shift steadily from left to
// right, equal pans to either side must mirror each other, and values beyond 1 must sound like 1.
TEST_F(SoundEngineTest, PanIsGradedAcrossItsRangeAndHeldBeyondIt) {
    const int sound = loadTone(0);
    // The left and right levels of the tone played at a pan.
    auto levels = [&](float pan) {
        engine->stopAllSounds();
        engine->playSound(sound, 0, 1.0f, pan, 1.0f, false);
        const auto out = run(engine->openALDevice(), 0.3);
        return std::make_pair(test::rms(out, 2, 0, 2205, 8820), test::rms(out, 2, 1, 2205, 8820));
    };
    const auto centre = levels(0.0f);
    EXPECT_GT(centre.first, 0.1);
    EXPECT_NEAR(centre.first, centre.second, centre.first * 0.02);
    // Starts below any possible share, so the first pan passes and each later one is compared with
    // the pan before it.
    double lastShare = -1.0;
    for (float pan : {-1.0f, -0.6f, -0.3f, -0.1f, 0.0f, 0.1f, 0.3f, 0.6f, 1.0f}) {
        const auto lr = levels(pan);
        // The right channel's part of the sum: near 0 at far left, 0.5 when both are equal, near 1
        // at far right.
        const double share = lr.second / (lr.first + lr.second);
        EXPECT_GT(share, lastShare + 0.01) << pan;  // further right at every step
        lastShare = share;
        const auto mirror = levels(-pan);
        EXPECT_NEAR(lr.first, mirror.second, centre.first * 0.02) << pan;
        EXPECT_NEAR(lr.second, mirror.first, centre.first * 0.02) << pan;
        // About as loud overall wherever it is (OpenAL's panning gives the sides some 1.5 dB more).
        const double overall = std::hypot(centre.first, centre.second);
        EXPECT_NEAR(std::hypot(lr.first, lr.second), overall, overall * 0.25) << pan;
    }
    const auto slightlyRight = levels(0.1f);
    EXPECT_GT(slightlyRight.first, slightlyRight.second * 0.6);  // not a hard pan
    const auto right = levels(1.0f);
    EXPECT_LT(right.first, right.second * 0.25);
    const float inf = std::numeric_limits<float>::infinity();
    // Without a limit, a large pan would put the source far away, where distance could make it
    // fade, and infinity is no usable position at all.
    for (float beyond : {1.5f, 20.0f, 1e9f, inf}) {
        const auto lr = levels(beyond);
        EXPECT_NEAR(lr.first, right.first, centre.first * 0.02) << beyond;
        EXPECT_NEAR(lr.second, right.second, centre.first * 0.02) << beyond;
        const auto mirror = levels(-beyond);
        EXPECT_NEAR(mirror.first, right.second, centre.first * 0.02) << beyond;
    }
}

// A setting that OpenAL rejects leaves the source's old value in place, so a bad pitch, pan or
// gain could take on that of the sound before. NaN must become the default and be logged; other
// values are moved to the nearer limit without a word.
TEST_F(SoundEngineTest, BadValuesAreHeldToTheirRangesRatherThanTakenFromTheLastSound) {
    // One source, so every sound is played on the one that played before.
    ASSERT_TRUE(engine->defineSourceGroups(std::vector<int>{1}));
    const int sound = loadTone(0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float lo = SESoundEngine::kMinPitch, hi = SESoundEngine::kMaxPitch;
    struct Case {
        float pitch, pan, gain;
        float heldPitch, heldX, heldGain;
        size_t logLines;
    };
    // The columns are the three values given, the three expected on the source, and the log lines.
    // All three as NaN give pitch 1, position 0 and gain 1 with three lines, one for each. A pitch
    // of -2 becomes the lowest pitch and logs nothing.
    const Case cases[] = {
        {nan, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1},    {1.0f, nan, 1.0f, 1.0f, 0.0f, 1.0f, 1},
        {1.0f, 0.0f, nan, 1.0f, 0.0f, 1.0f, 1},    {nan, nan, nan, 1.0f, 0.0f, 1.0f, 3},
        {0.0f, 0.0f, 1.0f, lo, 0.0f, 1.0f, 0},     {-2.0f, 0.0f, 1.0f, lo, 0.0f, 1.0f, 0},
        {-inf, 0.0f, 1.0f, lo, 0.0f, 1.0f, 0},     {inf, 0.0f, 1.0f, hi, 0.0f, 1.0f, 0},
        {1.0f, -3.0f, 1.0f, 1.0f, -1.0f, 1.0f, 0}, {1.0f, inf, 1.0f, 1.0f, 1.0f, 1.0f, 0},
        {1.0f, 0.0f, -0.5f, 1.0f, 0.0f, 0.0f, 0},  {1.0f, 0.0f, 4.0f, 1.0f, 0.0f, 1.0f, 0},
        {1.5f, 0.5f, 0.25f, 1.5f, 0.5f, 0.25f, 0},
    };
    for (const Case& c : cases) {
        // Leaves 1.7, -0.4 and 0.3 on the only source. No case expects any of these, so a value
        // carried over would show up.
        const ALuint previous = engine->playSound(sound, 0, 1.7f, -0.4f, 0.3f, false);
        engine->stopSound(previous);
        // Capture begins after the preparing sound, so only the play under test is counted.
        test::LogCapture log;
        const ALuint id = engine->playSound(sound, 0, c.pitch, c.pan, c.gain, false);
        ASSERT_TRUE(isSource(id));
        EXPECT_EQ(log.count(), c.logLines) << c.pitch << " " << c.pan << " " << c.gain;
        ALfloat pitch = 0, gain = 0, x = 0, y = 0, z = 0;
        alGetSourcef(id, AL_PITCH, &pitch);
        alGetSourcef(id, AL_GAIN, &gain);
        // Pan is kept as the x position. OpenAL hands out all three coordinates together; the
        // other two are not checked.
        alGetSource3f(id, AL_POSITION, &x, &y, &z);
        EXPECT_FLOAT_EQ(pitch, c.heldPitch) << c.pitch;
        EXPECT_FLOAT_EQ(gain, c.heldGain) << c.gain;
        EXPECT_FLOAT_EQ(x, c.heldX) << c.pan;
        engine->stopSound(id);
    }
}

TEST_F(SoundEngineTest, ANegativeGainIsSilentAndAPitchOfZeroEnds) {
    const int sound = loadTone(0);
    engine->playSound(sound, 0, 1.0f, 0.0f, 0.3f, false);  // a sound that leaves gain 0.3 behind
    engine->stopAllSounds();
    ASSERT_TRUE(engine->defineSourceGroups(std::vector<int>{1}));
    engine->playSound(sound, 0, 1.0f, 0.0f, 0.3f, false);
    engine->stopAllSounds();
    // OpenAL rejects a negative gain, so without a limit this sound would be heard at the 0.3 left
    // behind on the one source.
    engine->playSound(sound, 0, 1.0f, 0.0f, -0.5f, false);
    auto out = run(engine->openALDevice(), 0.2);
    EXPECT_LT(test::rms(out, 2, 0, 0, out.size() / 2), 0.001);
    engine->stopAllSounds();

    // A tenth of a second of sound at pitch 0 is played at the lowest pitch, and ends.
    const auto samples = toneSamples(440, 0.1);
    ASSERT_TRUE(engine->loadBufferFromData(1, samples.data(), AL_FORMAT_MONO16,
                                           static_cast<ALsizei>(samples.size() * 2), 22050));
    const ALuint id = engine->playSound(1, 0, 0.0f, 0.0f, 1.0f, false);
    // A sound of 0.1 seconds lasts 0.1 divided by its pitch; at pitch 0.5 that would be 0.2
    // seconds. The extra 0.2 leaves time for silence after the end.
    out = run(engine->openALDevice(), 0.1 / SESoundEngine::kMinPitch + 0.2);
    EXPECT_FALSE(playing(id));
    // The last 4410 frames must be silent and the first 4410 audible, so the sound was really
    // played and did not just fail to start.
    EXPECT_LT(test::rms(out, 2, 0, out.size() / 2 - 4410, 4410), 0.001);
    EXPECT_GT(test::rms(out, 2, 0, 0, 4410), 0.05);
}

// A paused source still holds its place and its loop, so playing a new sound on it needs more than
// a change of buffer. Such sources must be taken over in turn as others are.
TEST_F(SoundEngineTest, APausedSourceIsTakenOverLikeAnyOther) {
    const int sound = loadTone(0);
    const int click = 1;
    const auto clickSamples = toneSamples(1250, 0.05);
    ASSERT_TRUE(engine->loadBufferFromData(click, clickSamples.data(), AL_FORMAT_MONO16,
                                           static_cast<ALsizei>(clickSamples.size() * 2), 22050));
    // One looping effect paused (a pause menu), or five paused together; then 32 clicks.
    for (const int paused : {1, 5}) {
        engine->stopAllSounds();
        std::vector<ALuint> loops;
        for (int i = 0; i < paused; ++i) loops.push_back(engine->playSound(sound, 0, 1, 0, 1, true));
        if (paused == 1) {
            engine->pauseSound(loops[0]);
        } else {
            engine->pauseAllSounds();
        }
        int failed = 0;
        // One play for each source, so wherever the order stands, each paused loop is reached
        // once.
        for (int i = 0; i < 32; ++i) {
            const ALuint id = play(click);
            if (!isSource(id) || !playing(id)) ++failed;
        }
        EXPECT_EQ(failed, 0) << paused << " paused";
        for (ALuint loop : loops) {
            ALint state = 0;
            alGetSourcei(loop, AL_SOURCE_STATE, &state);
            EXPECT_NE(state, AL_PAUSED) << "a paused source taken over still holds its loop";
        }
    }
    // A held source is taken the same way.
    engine->stopAllSounds();
    // With all sources paused in the middle of a loop, none is idle, and the held source below has
    // to come from one of them.
    for (int i = 0; i < engine->sourceTotal(); ++i) engine->playSound(sound, 0, 1, 0, 1, true);
    engine->pauseAllSounds();
    auto held = engine->soundSourceForSound(click, 0);
    ASSERT_TRUE(held);
    EXPECT_TRUE(held->play());
    EXPECT_TRUE(held->isPlaying());
}

// The engine must check that an id is one of its own sources before acting on it, since the same
// context also holds sources it did not make.
TEST_F(SoundEngineTest, OnlyTheEnginesOwnSourcesAreStoppedPausedOrResumed) {
    // Another source in the same context, as the music's stream is.
    ALuint other = 0;
    alGenSources(1, &other);
    const auto samples = toneSamples();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, AL_FORMAT_MONO16, samples.data(), static_cast<ALsizei>(samples.size() * 2), 22050);
    alSourcei(other, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcePlay(other);
    ASSERT_TRUE(playing(other));
    test::LogCapture log;
    engine->stopSound(other);
    engine->pauseSound(other);
    EXPECT_TRUE(playing(other));
    EXPECT_EQ(log.count(), 2u);
    // Paused straight through OpenAL, so that the resume has something it could wrongly wake.
    alSourcePause(other);
    engine->resumeSound(other);
    EXPECT_FALSE(playing(other));
    EXPECT_EQ(log.count(), 3u);
    // The source goes before the buffer, because OpenAL keeps a buffer that is still attached.
    alSourceStop(other);
    alDeleteSources(1, &other);
    alDeleteBuffers(1, &buffer);
}

}  // namespace
}  // namespace ember::audio
