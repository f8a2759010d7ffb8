#include "ember/platform/host/AudioFile.h"

#include <gtest/gtest.h>

#include <vector>

#include "ember/platform/host/ExtAudioFile.h"
#include "tests/support/SoundFiles.h"
#include "tests/support/TempDir.h"

namespace ember::host {
namespace {

using test::SoundFileKind;
using Encoding = AudioDataFormat::Encoding;

TEST(AudioFileTest, ReportsTheStoredFormat) {
    test::TempDir dir;
    struct Case {
        SoundFileKind kind;
        int channels;
        Encoding encoding;
        int bits;
        bool isSigned;
        bool bigEndian;
    };
    const Case cases[] = {
        {SoundFileKind::Wav8, 2, Encoding::LinearPCM, 8, false, false},
        {SoundFileKind::Wav16, 1, Encoding::LinearPCM, 16, true, false},
        {SoundFileKind::Aiff16, 1, Encoding::LinearPCM, 16, true, true},
        {SoundFileKind::Mp3, 1, Encoding::Compressed, 0, true, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        test::Tone tone;
        tone.channels = c.channels;
        const std::string path = dir.file("t" + std::to_string(n++));
        ASSERT_TRUE(test::writeTone(path, c.kind, tone));
        std::string error;
        auto file = AudioFile::open(path, &error);
        ASSERT_TRUE(file) << error;
        const AudioDataFormat& f = file->dataFormat();
        EXPECT_EQ(f.sampleRate, 22050.0);
        EXPECT_EQ(f.channelsPerFrame, c.channels);
        EXPECT_EQ(f.encoding, c.encoding);
        EXPECT_EQ(f.bitsPerChannel, c.bits);
        EXPECT_EQ(f.isSigned, c.isSigned);
        EXPECT_EQ(f.isBigEndian, c.bigEndian);
    }
}

TEST(AudioFileTest, ReadsTheRawBytesToTheEnd) {
    test::TempDir dir;
    test::Tone tone;
    tone.channels = 2;
    tone.seconds = 0.1;
    const std::string path = dir.file("t.wav");
    ASSERT_TRUE(test::writeTone(path, SoundFileKind::Wav16, tone));
    auto file = AudioFile::open(path);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->audioDataByteCount(), 2205u * 4);
    std::vector<char> buffer(1001);
    std::size_t total = 0;
    for (;;) {
        const std::int64_t read = file->readBytes(buffer.data(), buffer.size());
        ASSERT_GE(read, 0);
        if (read == 0) break;
        EXPECT_EQ(read % 4, 0);  // whole frames only
        total += static_cast<std::size_t>(read);
    }
    EXPECT_EQ(total, 2205u * 4);
}

TEST(AudioFileTest, MissingAndForeignFilesDoNotOpen) {
    test::TempDir dir;
    std::string error;
    EXPECT_FALSE(AudioFile::open(dir.file("none.wav"), &error));
    EXPECT_FALSE(error.empty());
    const std::string text = dir.write("text.wav", "this is not a sound file at all, just words");
    EXPECT_FALSE(AudioFile::open(text));
    EXPECT_FALSE(ExtAudioFile::open(text));
}

TEST(ExtAudioFileTest, DecodesMp3ToSixteenBitFramesAndSeeks) {
    test::TempDir dir;
    test::Tone tone;
    tone.sampleRate = 44100;
    tone.seconds = 0.5;
    tone.channels = 2;
    const std::string path = dir.file("t.mp3");
    ASSERT_TRUE(test::writeTone(path, SoundFileKind::Mp3, tone));
    auto file = ExtAudioFile::open(path);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->fileDataFormat().encoding, Encoding::Compressed);
    EXPECT_EQ(file->clientDataFormat().bitsPerChannel, 16);
    EXPECT_EQ(file->clientDataFormat().channelsPerFrame, 2);
    EXPECT_EQ(file->clientDataFormat().sampleRate, 44100.0);
    std::vector<std::int16_t> frames(4096 * 2);
    std::int64_t total = 0, read;
    double peak = 0;
    while ((read = file->readFrames(frames.data(), 4096)) > 0) {
        total += read;
        for (std::int64_t i = 0; i < read * 2; ++i) peak = std::max(peak, std::abs(frames[i]) / 32768.0);
    }
    EXPECT_EQ(read, 0);
    EXPECT_NEAR(static_cast<double>(total), 22050.0, 2000.0);
    EXPECT_NEAR(peak, 0.5, 0.1);
    EXPECT_TRUE(file->seek(0));
    EXPECT_GT(file->readFrames(frames.data(), 100), 0);
}

}  // namespace
}  // namespace ember::host
