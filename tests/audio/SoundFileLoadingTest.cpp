#include "ember/audio/SoundFileLoading.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "tests/support/SoundFiles.h"
#include "tests/support/TempDir.h"

namespace ember::audio {
namespace {

using test::SoundFileKind;

struct Decoded {
    void* data = nullptr;
    std::size_t size = 0;
    ALenum format = 0;
    ALsizei rate = 0;
    ~Decoded() { std::free(data); }
};

void decode(const std::string& path, Decoded& out) {
    out.data = loadAudioFileForOpenAL(path, &out.size, &out.format, &out.rate);
}

// A WAV file's bytes with every header field given, so that tests can make them lie.
struct WavHeader {
    std::uint32_t riffSize = 0;  // 0: computed
    std::uint32_t fmtSize = 16;
    std::uint16_t formatTag = 1;
    std::uint16_t channels = 1;
    std::uint32_t rate = 8000;
    std::uint16_t bits = 16;
    std::int64_t dataSize = -1;  // -1: the real size
    std::size_t dataBytes = 1000;
};

void put16(std::string& s, std::uint16_t v) {
    s.append(reinterpret_cast<const char*>(&v), 2);
}
void put32(std::string& s, std::uint32_t v) {
    s.append(reinterpret_cast<const char*>(&v), 4);
}

std::string wavBytes(const WavHeader& h) {
    std::string data(h.dataBytes, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 37) & 0x7f);
    std::string s = "RIFF";
    put32(s, h.riffSize ? h.riffSize : static_cast<std::uint32_t>(36 + data.size()));
    s += "WAVEfmt ";
    put32(s, h.fmtSize);
    put16(s, h.formatTag);
    put16(s, h.channels);
    put32(s, h.rate);
    const std::uint16_t block = static_cast<std::uint16_t>(h.channels * ((h.bits + 7) / 8));
    put32(s, h.rate * block);
    put16(s, block);
    put16(s, h.bits);
    s += "data";
    put32(s,
          h.dataSize < 0 ? static_cast<std::uint32_t>(data.size()) : static_cast<std::uint32_t>(h.dataSize));
    return s + data;
}

TEST(SoundFileLoadingTest, RoutesByTheExtensionOfTheLastComponent) {
    test::TempDir dir;
    test::Tone tone;
    tone.channels = 1;
    tone.seconds = 0.1;
    // An 8-bit WAV keeps its 8 bits on the WAV path and becomes 16-bit on the other; an MP3 is refused
    // by the WAV path.
    struct Case {
        const char* name;
        SoundFileKind kind;
        ALenum format;  // 0: refused
    };
    const Case cases[] = {
        {"a.wav", SoundFileKind::Wav8, AL_FORMAT_MONO8},
        {"b.WAV", SoundFileKind::Wav8, AL_FORMAT_MONO8},
        {"c.Wav", SoundFileKind::Wav8, AL_FORMAT_MONO8},
        {"noextension", SoundFileKind::Wav8, AL_FORMAT_MONO8},
        {"dir.d/noextension", SoundFileKind::Wav8, AL_FORMAT_MONO8},
        {"d.mp3", SoundFileKind::Wav8, AL_FORMAT_MONO16},
        {"e.mp3", SoundFileKind::Mp3, AL_FORMAT_MONO16},
        {"f.wav", SoundFileKind::Mp3, 0},
        {"g", SoundFileKind::Mp3, 0},
        {"h.aif", SoundFileKind::Aiff16, AL_FORMAT_MONO16},
        {"i.wav", SoundFileKind::Aiff16, 0},  // big-endian PCM is not for the WAV path
    };
    for (const Case& c : cases) {
        const std::string path = dir.file(c.name);
        if (std::strchr(c.name, '/')) dir.write(c.name, "");
        ASSERT_TRUE(test::writeTone(path, c.kind, tone)) << c.name;
        Decoded d;
        decode(path, d);
        if (c.format == 0) {
            EXPECT_EQ(d.data, nullptr) << c.name;
        } else {
            ASSERT_NE(d.data, nullptr) << c.name;
            EXPECT_EQ(d.format, c.format) << c.name;
            EXPECT_EQ(d.rate, 22050) << c.name;
        }
    }
    EXPECT_EQ(pathExtension("a.b/c"), "");
    EXPECT_EQ(pathExtension("a/c.mp3"), "mp3");
}

TEST(SoundFileLoadingTest, FormatsAndSizesOfTheWavPath) {
    test::TempDir dir;
    struct Case {
        SoundFileKind kind;
        int channels;
        ALenum format;
        std::size_t bytesPerFrame;
    };
    const Case cases[] = {
        {SoundFileKind::Wav8, 1, AL_FORMAT_MONO8, 1},
        {SoundFileKind::Wav8, 2, AL_FORMAT_STEREO8, 2},
        {SoundFileKind::Wav16, 1, AL_FORMAT_MONO16, 2},
        {SoundFileKind::Wav16, 2, AL_FORMAT_STEREO16, 4},
    };
    for (const Case& c : cases) {
        test::Tone tone;
        tone.channels = c.channels;
        tone.seconds = 0.25;
        tone.sampleRate = 11025;
        const std::string path = dir.file("t.wav");
        ASSERT_TRUE(test::writeTone(path, c.kind, tone));
        Decoded d;
        decode(path, d);
        ASSERT_NE(d.data, nullptr);
        EXPECT_EQ(d.format, c.format);
        EXPECT_EQ(d.rate, 11025);
        EXPECT_EQ(d.size, 2756u * c.bytesPerFrame);
    }
}

TEST(SoundFileLoadingTest, Mp3DecodesToSixteenBitAtItsOwnRate) {
    test::TempDir dir;
    test::Tone tone;
    tone.channels = 2;
    tone.sampleRate = 44100;
    tone.seconds = 0.5;
    const std::string path = dir.file("s.mp3");
    ASSERT_TRUE(test::writeTone(path, SoundFileKind::Mp3, tone));
    Decoded d;
    decode(path, d);
    ASSERT_NE(d.data, nullptr);
    EXPECT_EQ(d.format, AL_FORMAT_STEREO16);
    EXPECT_EQ(d.rate, 44100);
    EXPECT_EQ(d.size % 4, 0u);
    EXPECT_NEAR(static_cast<double>(d.size) / 4, 22050.0, 2000.0);
}

TEST(SoundFileLoadingTest, CorruptHeadersAreRefusedAndLyingSizesAreNotTrusted) {
    test::TempDir dir;
    const std::string good = wavBytes(WavHeader{});
    struct Case {
        const char* what;
        std::string bytes;
        std::size_t size;  // 0: refused
    };
    auto with = [](auto change) {
        WavHeader h;
        change(h);
        return wavBytes(h);
    };
    const Case cases[] = {
        {"good", good, 1000},
        {"empty file", "", 0},
        {"header cut short", good.substr(0, 20), 0},
        {"no data chunk", good.substr(0, 36), 0},
        {"zero channels", with([](WavHeader& h) { h.channels = 0; }), 0},
        {"three channels", with([](WavHeader& h) {
             h.channels = 3;
             h.dataBytes = 1200;
         }),
         0},
        {"24 bits", with([](WavHeader& h) {
             h.bits = 24;
             h.dataBytes = 999;
         }),
         0},
        {"float samples", with([](WavHeader& h) {
             h.formatTag = 3;
             h.bits = 32;
         }),
         0},
        {"sample rate 0", with([](WavHeader& h) { h.rate = 0; }), 0},
        {"fmt chunk size huge", with([](WavHeader& h) { h.fmtSize = 0xFFFFFFF0u; }), 0},
        {"data size larger than the file", with([](WavHeader& h) { h.dataSize = 0x7FFFFFF0; }), 1000},
        {"data size all ones", with([](WavHeader& h) { h.dataSize = 0xFFFFFFFFu; }), 1000},
        {"riff size huge", with([](WavHeader& h) { h.riffSize = 0xFFFFFFF0u; }), 1000},
        {"data cut inside a frame", good.substr(0, good.size() - 301), 698},
    };
    for (const Case& c : cases) {
        const std::string path = dir.write("c.wav", c.bytes);
        Decoded d;
        decode(path, d);
        if (c.size == 0) {
            EXPECT_EQ(d.data, nullptr) << c.what;
        } else {
            ASSERT_NE(d.data, nullptr) << c.what;
            EXPECT_EQ(d.size, c.size) << c.what;
            EXPECT_EQ(d.format, AL_FORMAT_MONO16) << c.what;
            EXPECT_EQ(std::memcmp(d.data, good.data() + 44, d.size), 0) << c.what;
        }
    }
}

TEST(SoundFileLoadingTest, MissingFilesGiveNullOnBothPaths) {
    test::TempDir dir;
    Decoded a, b;
    decode(dir.file("none.wav"), a);
    decode(dir.file("none.mp3"), b);
    EXPECT_EQ(a.data, nullptr);
    EXPECT_EQ(b.data, nullptr);
}

}  // namespace
}  // namespace ember::audio
