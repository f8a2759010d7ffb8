/*
 * Plays generated sound files through OpenAL on a loopback device and judges AudioPlayer by the
 * output. The fixture opens the device and its context, and a test then creates a player, starts
 * it and renders a stretch of time with run. The strength of a known tone in the left channel
 * tells whether the right part sounded at the right volume, while position, playing state and
 * delegate calls are checked beside it. Interruptions are raised on the one shared AudioSession,
 * which the tests at the end also drive directly, resetting it before and after.
 */
#include "ember/platform/host/AudioPlayer.h"

#include <AL/al.h>

#include <cmath>

#include "ember/platform/host/AudioSession.h"
#include "tests/support/AudioTest.h"

namespace ember::host {
namespace {

using test::SoundFileKind;

// Counts the calls made to a player's delegate, so a test can tell one notification from none or
// from a repeated one. The success flag keeps the value of the latest finish.
struct Recorder : AudioPlayerDelegate {
    void audioPlayerDidFinishPlaying(AudioPlayer*, bool ok) override {
        ++finished;
        successfully = ok;
    }
    void audioPlayerBeginInterruption(AudioPlayer*) override { ++begun; }
    void audioPlayerEndInterruption(AudioPlayer*) override { ++ended; }
    int finished = 0, begun = 0, ended = 0;
    bool successfully = false;
};

// A loopback device with its context current, as the sound engine makes them.
class AudioPlayerTest : public test::AudioTest {
protected:
    // The context must be current before a test creates or plays a sound, since OpenAL calls act
    // on the current context. If an assertion here fails, the test body is skipped.
    void SetUp() override {
        test::AudioTest::SetUp();
        device = AudioOutput::openDevice();
        ASSERT_TRUE(device);
        context = AudioOutput::createContext(device);
        ASSERT_TRUE(context);
        alcMakeContextCurrent(context);
    }
    void TearDown() override {
        // Players have to let go of the context while it still exists. It is then made non-current
        // before it is destroyed, and the device is closed last because the context belongs to it.
        AudioPlayer::detachContext(context);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        AudioOutput::closeDevice(device);
        test::AudioTest::TearDown();
    }
    // The tone is set to 500 Hz because that is the frequency level() measures. A failure is
    // recorded here, but the null player is still returned, so a test has to check it before use.
    std::unique_ptr<AudioPlayer> player(const std::string& name, SoundFileKind kind, double seconds = 1.0) {
        test::Tone sound;
        sound.sampleRate = kRate;
        sound.seconds = seconds;
        sound.frequency = 500;
        std::string error;
        auto p = AudioPlayer::createWithContentsOfFile(tone(name, kind, sound), &error);
        EXPECT_TRUE(p) << error;
        return p;
    }
    // The tone's level in the left channel; a centred mono source at full volume gives kFull.
    static constexpr double kFull = 0.2978;
    // Times are in seconds from the start of this output, not of the sound. From 0.05 to 0.5 means
    // skipping 0.05 * kRate frames and measuring the next 0.45 * kRate.
    double level(const std::vector<std::int16_t>& out, double from, double to) {
        return test::toneLevel(out, 2, 0, kRate, 500, static_cast<size_t>(from * kRate),
                               static_cast<size_t>((to - from) * kRate));
    }

    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
};

TEST_F(AudioPlayerTest, AMissingOrUndecodableFileGivesNoPlayer) {
    std::string error;
    EXPECT_FALSE(AudioPlayer::createWithContentsOfFile(dir.file("none.mp3"), &error));
    EXPECT_FALSE(error.empty());
    // The letter z repeated 300 times contains no MPEG frame, so the .mp3 name alone must not
    // yield a player.
    EXPECT_FALSE(AudioPlayer::createWithContentsOfFile(dir.write("bad.mp3", std::string(300, 'z'))));
}

TEST_F(AudioPlayerTest, PlaysPausesAndStopsKeepingThePosition) {
    auto p = player("m.wav", SoundFileKind::Wav16, 2.0);
    ASSERT_TRUE(p);
    // Preparing must not start the sound or change the playing state.
    EXPECT_TRUE(p->prepareToPlay());
    EXPECT_FALSE(p->isPlaying());
    EXPECT_TRUE(p->play());
    EXPECT_TRUE(p->isPlaying());
    auto out = run(device, 0.5);
    // The first 50 ms are left out, so the start of the sound does not count in the level.
    EXPECT_NEAR(level(out, 0.05, 0.5), kFull, 0.03);
    EXPECT_NEAR(p->currentTime(), 0.5, 0.02);

    p->pause();
    EXPECT_FALSE(p->isPlaying());
    out = run(device, 0.3);
    EXPECT_LT(level(out, 0.0, 0.3), 0.01);
    // Time rendered while paused must not move the position: it stays at 0.5 and goes on from
    // there to 0.7 after the next play.
    EXPECT_NEAR(p->currentTime(), 0.5, 0.02);

    p->play();
    run(device, 0.2);
    EXPECT_NEAR(p->currentTime(), 0.7, 0.02);
    p->stop();
    EXPECT_FALSE(p->isPlaying());
    // Stopping keeps the position just as pausing does. Going back to the start takes the explicit
    // setCurrentTime below.
    EXPECT_NEAR(p->currentTime(), 0.7, 0.02);
    out = run(device, 0.2);
    EXPECT_LT(level(out, 0.0, 0.2), 0.01);

    p->setCurrentTime(0.0);
    EXPECT_DOUBLE_EQ(p->currentTime(), 0.0);
    p->play();
    run(device, 0.1);
    EXPECT_NEAR(p->currentTime(), 0.1, 0.02);
}

TEST_F(AudioPlayerTest, LoopsNTimesMeansNPlusOnePlaysThenTheFinishIsPostedToTheMainLoop) {
    auto p = player("m.mp3", SoundFileKind::Mp3, 0.3);
    ASSERT_TRUE(p);
    Recorder recorder;
    p->setDelegate(&recorder);
    p->setNumberOfLoops(2);
    p->play();
    // Two loops mean three plays of 0.3 s, 0.9 s in all. At 0.8 s the third is still sounding, and
    // the 0.3 s rendered next carry it past its end.
    auto out = run(device, 0.8);
    EXPECT_TRUE(p->isPlaying());
    EXPECT_GT(level(out, 0.65, 0.8), kFull * 0.8);
    run(device, 0.3);
    EXPECT_FALSE(p->isPlaying());
    EXPECT_EQ(recorder.finished, 1);
    EXPECT_TRUE(recorder.successfully);
    // A sound that ends by itself goes back to the start, unlike one that is stopped.
    EXPECT_DOUBLE_EQ(p->currentTime(), 0.0);
}

TEST_F(AudioPlayerTest, NegativeLoopsPlayForEver) {
    auto p = player("m.wav", SoundFileKind::Wav16, 0.2);
    ASSERT_TRUE(p);
    Recorder recorder;
    p->setDelegate(&recorder);
    p->setNumberOfLoops(-1);
    p->play();
    // 1.5 s is seven and a half plays of the 0.2 s sound, so the output crosses the loop point
    // seven times.
    auto out = run(device, 1.5);
    EXPECT_TRUE(p->isPlaying());
    EXPECT_EQ(recorder.finished, 0);
    // Gapless: every 100 ms window carries the tone.
    for (double t = 0.0; t < 1.4; t += 0.1) EXPECT_GT(level(out, t + 0.005, t + 0.1), kFull * 0.9) << t;
}

TEST_F(AudioPlayerTest, VolumeScalesTheOutput) {
    auto p = player("m.wav", SoundFileKind::Wav16);
    ASSERT_TRUE(p);
    p->play();
    auto out = run(device, 0.3);
    // The level at full volume is measured first and used as the divisor, so the next check tests
    // the ratio and not the absolute loudness.
    const double full = level(out, 0.05, 0.3);
    EXPECT_NEAR(full, kFull, 0.03);
    p->setVolume(0.25f);
    out = run(device, 0.3);
    EXPECT_NEAR(level(out, 0.05, 0.3) / full, 0.25, 0.02);
    p->setVolume(0.0f);
    out = run(device, 0.2);
    EXPECT_LT(level(out, 0.05, 0.2), 0.005);
}

TEST_F(AudioPlayerTest, AnInterruptionPausesPlayersAndTellsThem) {
    auto playing = player("a.wav", SoundFileKind::Wav16);
    auto idle = player("b.wav", SoundFileKind::Wav16);
    Recorder a, b;
    playing->setDelegate(&a);
    idle->setDelegate(&b);
    playing->play();
    run(device, 0.1);
    AudioSession::sharedInstance().raiseInterruptionBegin();
    EXPECT_FALSE(playing->isPlaying());
    EXPECT_EQ(a.begun, 1);
    // Only a player that was sounding when the interruption began is told about it. The idle one
    // hears of neither the beginning nor the end.
    EXPECT_EQ(b.begun, 0);
    AudioSession::sharedInstance().raiseInterruptionEnd();
    EXPECT_EQ(a.ended, 1);
    EXPECT_EQ(b.ended, 0);
    EXPECT_FALSE(playing->isPlaying());  // the delegate decides whether to play again
}

TEST_F(AudioPlayerTest, APauseMadeDuringAnInterruptionWins) {
    auto p = player("m.wav", SoundFileKind::Wav16, 2.0);
    Recorder recorder;
    p->setDelegate(&recorder);
    p->play();
    run(device, 0.2);
    AudioSession::sharedInstance().raiseInterruptionBegin();
    p->pause();  // the owner pauses, as a game going to the background does
    AudioSession::sharedInstance().raiseInterruptionEnd();
    EXPECT_EQ(recorder.ended, 0);  // nothing of the interruption is left to end
    EXPECT_FALSE(p->isPlaying());
    auto out = run(device, 0.3);
    EXPECT_LT(level(out, 0.0, 0.3), 0.01);
    // The cancelled interruption must leave nothing behind that blocks an ordinary play.
    p->play();
    out = run(device, 0.3);
    EXPECT_NEAR(level(out, 0.05, 0.3), kFull, 0.03);
}

TEST_F(AudioPlayerTest, FloatFilesSoundAsLoudAsSixteenBitOnes) {
    for (SoundFileKind kind : {SoundFileKind::CafFloat, SoundFileKind::AiffFloat, SoundFileKind::CafDouble}) {
        auto p = player("f" + std::to_string(static_cast<int>(kind)), kind, 0.5);
        ASSERT_TRUE(p);
        p->play();
        auto out = run(device, 0.4);
        // The level expected is the one 16-bit files give, so float samples scaled wrongly on the
        // way to the output would show here.
        EXPECT_NEAR(level(out, 0.05, 0.4), kFull, 0.03) << static_cast<int>(kind);
        p->stop();
    }
}

TEST_F(AudioPlayerTest, ALoudLossyFileDoesNotClick) {
    std::vector<float> written(kRate);
    for (size_t i = 0; i < written.size(); ++i)
        written[i] = static_cast<float>(std::sin(2 * M_PI * 500 * i / kRate));
    for (SoundFileKind kind : {SoundFileKind::Vorbis, SoundFileKind::Mp3}) {
        const std::string path = dir.file("loud" + std::to_string(static_cast<int>(kind)));
        ASSERT_TRUE(test::writeSamples(path, kind, kRate, 1, written));
        auto p = AudioPlayer::createWithContentsOfFile(path);
        ASSERT_TRUE(p);
        p->play();
        auto out = run(device, 0.8);
        p->stop();
        // The tone moves the left channel by at most some 1,600 a sample; a wrapped sample by tens of
        // thousands.
        int clicks = 0;
        // Left and right alternate in the output, so stepping by 2 from index 2 compares each left
        // sample with the left one before it.
        for (size_t i = 2; i < out.size(); i += 2) clicks += std::abs(out[i] - out[i - 2]) > 8000;
        EXPECT_EQ(clicks, 0) << static_cast<int>(kind);
        // This tone is written at full scale, twice the amplitude of the helper's tones, so twice
        // the level is expected. A player that avoided overshoot by lowering the volume would fail
        // here.
        EXPECT_NEAR(level(out, 0.1, 0.7), 2 * kFull, 0.1) << static_cast<int>(kind);
    }
}

TEST_F(AudioPlayerTest, APlayerOutlivesItsContextSafely) {
    auto p = player("m.wav", SoundFileKind::Wav16);
    p->play();
    run(device, 0.1);
    // From here on the player has no context, yet it still counts as playing, and updating,
    // pausing and destroying it must work without one. TearDown detaches the same context again,
    // so a second call has to be harmless.
    AudioPlayer::detachContext(context);
    EXPECT_TRUE(p->isPlaying());
    p->update();
    p->pause();
    p.reset();
}

TEST_F(AudioPlayerTest, AnMp3WithoutALengthHeaderPlaysToItsLastFrame) {
    // Loud noise first, so that the first frame's bitrate is well above the mean, under a steady tone.
    std::vector<float> samples = test::varyingSignal(kRate, 1, 3.0);
    for (size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        // The noise is scaled by 3.0 for the first 0.3 s and by 0.25 after that, twelve times
        // less, while the tone stays at 0.25 throughout. A length guessed from the file size and
        // the first frame's bitrate would therefore be too short.
        samples[i] = static_cast<float>(samples[i] * (t < 0.3 ? 6.0 : 0.5) * 0.5 +
                                        0.25 * std::sin(2 * M_PI * 500 * t));
    }
    const std::string headed = dir.file("headed.mp3");
    ASSERT_TRUE(test::writeVbrMp3(headed, kRate, 1, samples));
    const std::string bytes = test::withoutLengthHeader(test::readBytes(headed));
    const test::Mp3Frames frames = test::mp3Frames(bytes);
    std::string error;
    auto p = AudioPlayer::createWithContentsOfFile(dir.write("bare.mp3", bytes), &error);
    ASSERT_TRUE(p) << error;
    // The duration comes from the frames actually in the file, including the encoder's delay and
    // padding, which cannot be told apart without the header.
    const double duration = static_cast<double>(frames.audioFrames) * frames.samplesPerFrame / kRate;
    EXPECT_DOUBLE_EQ(p->duration(), duration);
    Recorder recorder;
    p->setDelegate(&recorder);
    p->setNumberOfLoops(1);
    p->play();
    auto out = run(device, 2 * duration + 0.3);
    // The end of each play is heard, and the second play starts again from the first frame.
    const double kTone = kFull / 2;
    // The window stops 0.15 s before the end, which keeps the padding out of it. If playing broke
    // off early, this part would be silent.
    EXPECT_NEAR(level(out, duration - 0.4, duration - 0.15), kTone, kTone * 0.2);
    EXPECT_NEAR(level(out, duration + 1.0, duration + 1.5), kTone, kTone * 0.2);
    EXPECT_NEAR(level(out, 2 * duration - 0.4, 2 * duration - 0.15), kTone, kTone * 0.2);
    EXPECT_LT(level(out, 2 * duration + 0.1, 2 * duration + 0.3), 0.01);
    EXPECT_EQ(recorder.finished, 1);
    // Moved to a time, it plays from there.
    p->setCurrentTime(duration - 0.5);
    EXPECT_NEAR(p->currentTime(), duration - 0.5, 0.001);
    p->setNumberOfLoops(0);
    p->play();
    out = run(device, 0.7);
    // Half a second is left from the new position, so the tone is heard at the start of this
    // output and has ended by 0.55 s.
    EXPECT_NEAR(level(out, 0.05, 0.35), kTone, kTone * 0.2);
    EXPECT_LT(level(out, 0.55, 0.7), 0.01);
}

TEST_F(AudioPlayerTest, AChainedOggStreamPlaysEveryLink) {
    std::string chain;
    for (double frequency : {500.0, 750.0}) {
        test::Tone sound;
        sound.sampleRate = kRate;
        sound.frequency = frequency;
        chain += test::readBytes(tone("link" + std::to_string(static_cast<int>(frequency)) + ".ogg",
                                      SoundFileKind::Vorbis, sound));
    }
    std::string error;
    auto p = AudioPlayer::createWithContentsOfFile(dir.write("chain.ogg", chain), &error);
    ASSERT_TRUE(p) << error;
    // Two links of half a second each: the duration must cover the whole chain.
    EXPECT_DOUBLE_EQ(p->duration(), 1.0);
    p->play();
    auto out = run(device, 1.2);
    const auto at = [&](double frequency, double from, double to) {
        return test::toneLevel(out, 2, 0, kRate, frequency, static_cast<size_t>(from * kRate),
                               static_cast<size_t>((to - from) * kRate));
    };
    // The seam lies at 0.5 s. Each half is measured away from it and must carry its own tone and
    // almost nothing of the other, so a repeated or skipped link would show.
    EXPECT_NEAR(at(500, 0.1, 0.4), kFull, 0.03);
    EXPECT_LT(at(750, 0.1, 0.4), 0.01);
    EXPECT_NEAR(at(750, 0.6, 0.9), kFull, 0.03);
    EXPECT_LT(at(500, 0.6, 0.9), 0.01);
    EXPECT_FALSE(p->isPlaying());
    // A second link at another rate is refused, saying so.
    test::Tone other;
    other.sampleRate = 22050;
    // The different rate comes only in the third link here, so the check must look beyond the
    // first two.
    const std::string mixed = chain + test::readBytes(tone("other.ogg", SoundFileKind::Vorbis, other));
    EXPECT_FALSE(AudioPlayer::createWithContentsOfFile(dir.write("mixed.ogg", mixed), &error));
    EXPECT_NE(error.find("22050 Hz"), std::string::npos) << error;
}

TEST(AudioSessionTest, ActivationFailuresAreInjectedAndCounted) {
    AudioSession& session = AudioSession::sharedInstance();
    session.reset();
    // The next two activations fail and the third succeeds. All three count as attempts, while the
    // deactivation that follows adds none.
    session.failNextActivations(2);
    std::string error;
    EXPECT_FALSE(session.setActive(true, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(session.setActive(true));
    EXPECT_FALSE(session.isActive());
    EXPECT_TRUE(session.setActive(true));
    EXPECT_TRUE(session.isActive());
    EXPECT_EQ(session.activationAttempts(), 3);
    EXPECT_TRUE(session.setActive(false));
    EXPECT_EQ(session.activationAttempts(), 3);
    session.setAudioRoute(std::string());
    EXPECT_EQ(session.audioRoute(), "");
    // With no route set, the session has to report one of its own.
    session.setAudioRoute(std::nullopt);
    EXPECT_FALSE(session.audioRoute().empty());  // OpenAL names its default device
    session.reset();
}

TEST(AudioSessionTest, InterruptionsReachTheDelegate) {
    struct Delegate : AudioSessionDelegate {
        void beginInterruption() override { events += "b"; }
        void endInterruption() override { events += "e"; }
        std::string events;
    } delegate;
    AudioSession& session = AudioSession::sharedInstance();
    session.reset();
    session.setDelegate(&delegate);
    session.raiseInterruptionBegin();
    session.raiseInterruptionEnd();
    EXPECT_EQ(delegate.events, "be");
    // The session is shared and outlives the local delegate, so it is reset before the delegate
    // goes out of scope.
    session.reset();
}

}  // namespace
}  // namespace ember::host
