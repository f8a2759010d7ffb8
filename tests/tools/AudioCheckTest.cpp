/*
 * Runs the audio check tool, then reads the WAV file it wrote and measures the sound in windows of
 * 100 ms. The level of the first second, where music plays alone, is the baseline for judging the
 * later windows, where the effect joins in.
 */
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/SoundFiles.h"
#include "tests/support/TempDir.h"
#include "tests/support/ToolRunner.h"

namespace ember {
namespace {

TEST(AudioCheckTest, MusicSoundsThroughoutAndTheEffectFromOneSecondOn) {
    test::TempDir dir;
    const std::string out = dir.file("check.wav");
    const test::ToolResult result =
        test::runTool(test::toolPath("audio-check", "ember-audio-check"),
                      {"--out", out, "--work", dir.path()}, {"ALSOFT_DRIVERS=null"});
    // Stops here on failure, showing the tool's output, as there may be no file to read.
    ASSERT_EQ(result.status, 0) << result.output;

    SF_INFO info{};
    SNDFILE* file = sf_open(out.c_str(), SFM_READ, &info);
    ASSERT_TRUE(file);
    EXPECT_EQ(info.samplerate, 44100);
    // Must hold before reading: the buffer has room for two samples per frame, and sf_readf_short
    // fills one per channel.
    ASSERT_EQ(info.channels, 2);
    EXPECT_EQ(info.frames, 88200);
    std::vector<std::int16_t> samples(static_cast<size_t>(info.frames) * 2);
    EXPECT_EQ(sf_readf_short(file, samples.data(), info.frames), info.frames);
    sf_close(file);

    // A window holds whole cycles of both tones: 44 at 440 Hz and 125 at 1250 Hz.
    const size_t window = 4410;  // 100 ms
    const double musicOnly = test::rms(samples, 2, 0, 0, 44100);
    EXPECT_GT(musicOnly, 0.1);
    // Samples are interleaved, so half their number is the frame count: 88200 / 4410 gives 20
    // windows, with the effect expected from the eleventh on.
    for (size_t first = 0; first + window <= samples.size() / 2; first += window) {
        const bool effect = first >= 44100;
        const double both = test::rms(samples, 2, 0, first, window);
        const double music = test::toneLevel(samples, 2, 0, 44100, 440.0, first, window);
        const double fx = test::toneLevel(samples, 2, 0, 44100, 1250.0, first, window);
        const double seconds = static_cast<double>(first) / 44100;
        EXPECT_GT(music, 0.15) << seconds;
        if (effect) {
            // Two equal tones together: the RMS rises by about the square root of two.
            EXPECT_NEAR(both / musicOnly, std::sqrt(2.0), 0.15) << seconds;
            EXPECT_GT(fx, 0.15) << seconds;
        } else {
            EXPECT_NEAR(both / musicOnly, 1.0, 0.05) << seconds;
            EXPECT_LT(fx, 0.01) << seconds;
        }
        // Both channels carry the same centred sound.
        EXPECT_NEAR(test::rms(samples, 2, 1, first, window), both, 0.01) << seconds;
    }
}

}  // namespace
}  // namespace ember
