/*
 * Writes small sound files to a temporary directory, decodes them and checks the format, rate,
 * size and samples, or the refusal and its log lines. Files come from the tone writers or, for
 * broken headers, from a builder that lets a field disagree with the data behind it. A refusal
 * shows as a null pointer. Where log lines are counted, the point at which the capture starts
 * decides which decodes it sees.
 */
#include "ember/audio/SoundFileLoading.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "tests/support/LogCapture.h"
#include "tests/support/NamedPipe.h"
#include "tests/support/SoundFiles.h"
#include "tests/support/TempDir.h"

namespace ember::audio {
namespace {

using test::SoundFileKind;

// Owns the decoded buffer and frees it with std::free. Pass it by reference: a copy would hold the
// same pointer and free it again.
struct Decoded {
    void* data = nullptr;
    std::size_t size = 0;
    ALenum format = 0;
    ALsizei rate = 0;
    ~Decoded() { std::free(data); }
};

void decode(const std::string& path, Decoded& out) {
    // Overwrites out.data without freeing it, so each call needs a fresh Decoded.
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
    // Wider than the 32-bit field it fills, so the -1 marker stays distinct from 0xFFFFFFFF, which
    // a test writes as a false size.
    std::int64_t dataSize = -1;  // -1: the real size
    std::size_t dataBytes = 1000;
};

// Copies the value in the host's byte order, which is WAV's order on a little-endian machine.
void put16(std::string& s, std::uint16_t v) {
    s.append(reinterpret_cast<const char*>(&v), 2);
}
void put32(std::string& s, std::uint32_t v) {
    s.append(reinterpret_cast<const char*>(&v), 4);
}

std::string wavBytes(const WavHeader& h) {
    std::string data(h.dataBytes, '\0');
    // Gives 0, 37, 74, 111, 20 and so on, so shifted or zeroed samples fail the byte comparison.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 37) & 0x7f);
    std::string s = "RIFF";
    // 36 covers the 4 bytes of "WAVE", 24 of the fmt chunk and 8 of the data chunk's header; 1000
    // data bytes give 1036.
    put32(s, h.riffSize ? h.riffSize : static_cast<std::uint32_t>(36 + data.size()));
    s += "WAVEfmt ";
    put32(s, h.fmtSize);
    put16(s, h.formatTag);
    put16(s, h.channels);
    put32(s, h.rate);
    // Rounds the bits up to whole bytes: 16-bit mono gives (16 + 7) / 8 = 2 bytes a frame, 24-bit
    // mono gives 3.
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
    // The only dot in "dir.d/noextension" belongs to the directory, so the file counts as having
    // no extension. "d.mp3" holds WAV data yet comes back as 16-bit, which shows that the name and
    // not the contents picks the path.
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
        // 11025 * 0.25 is 2756.25, of which 2756 whole frames are expected; 16-bit stereo then
        // takes 2756 * 4 = 11024 bytes.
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
    // 44100 * 0.5 is 22050 frames. MP3 codes samples in whole blocks and may add padding, so the
    // count need only be close.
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
    // The first cuts keep 20 bytes, ending after the fmt chunk's size field, and 36, ending after
    // the fmt chunk. The last case drops 301 bytes from the end, leaving 699 of data, and the odd
    // byte goes too so that only whole 2-byte frames remain: 698. An oversized data or RIFF length
    // is held to the 1000 bytes present, whereas an oversized fmt chunk is refused.
    const Case cases[] = {
        {"good", good, 1000},
        {"empty file", "", 0},
        {"header cut short", good.substr(0, 20), 0},
        {"no data chunk", good.substr(0, 36), 0},
        {"zero channels", with([](WavHeader& h) { h.channels = 0; }), 0},
        {"three channels", with([](WavHeader& h) {
             // 1200 bytes make 200 whole frames of 6 bytes, so the channel count is the only thing
             // wrong.
             h.channels = 3;
             h.dataBytes = 1200;
         }),
         0},
        {"24 bits", with([](WavHeader& h) {
             // 999 bytes make 333 whole frames of 3 bytes, leaving the bit depth as the only
             // reason to refuse.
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
            // The samples start at byte 44: 12 bytes of RIFF header, 24 of fmt chunk and 8 of data
            // chunk header. The accepted cases share the default pattern, so the good file is the
            // reference even for the shortened one.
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

TEST(SoundFileLoadingTest, EffectsHoldEveryFrameOfAnMp3WithoutALengthHeaderAndOfAChainedOgg) {
    test::TempDir dir;
    const std::string headed = dir.file("headed.mp3");
    ASSERT_TRUE(test::writeVbrMp3(headed, 44100, 2, test::varyingSignal(44100, 2, 4.0)));
    // With the length header gone, the total has to come from the frames themselves; the expected
    // count is taken from these same stripped bytes.
    const std::string bytes = test::withoutLengthHeader(test::readBytes(headed));
    const test::Mp3Frames frames = test::mp3Frames(bytes);
    Decoded mp3;
    decode(dir.write("bare.mp3", bytes), mp3);
    ASSERT_NE(mp3.data, nullptr);
    EXPECT_EQ(mp3.format, AL_FORMAT_STEREO16);
    EXPECT_EQ(mp3.size, static_cast<std::size_t>(frames.audioFrames) * frames.samplesPerFrame * 4);

    std::string chain, mixed;
    for (int rate : {44100, 44100, 22050}) {
        test::Tone tone;
        tone.sampleRate = rate;
        // mixed grows on each pass, so its size gives each part its own name, starting with
        // part0.ogg.
        const std::string part = dir.file("part" + std::to_string(mixed.size()) + ".ogg");
        ASSERT_TRUE(test::writeTone(part, SoundFileKind::Vorbis, tone));
        if (rate == 44100) chain += test::readBytes(part);
        mixed += test::readBytes(part);
    }
    Decoded linked;
    decode(dir.write("chain.ogg", chain), linked);
    ASSERT_NE(linked.data, nullptr);
    EXPECT_EQ(linked.size, 2u * 22050 * 2);  // two links of half a second, mono 16-bit
    // Started after the good decodes, so it counts only lines from the mixed file. A decode
    // reports a single sample rate, so a link that switches from 44100 to 22050 Hz cannot join the
    // others and the whole file is refused.
    test::LogCapture log;
    Decoded refused;
    decode(dir.write("mixed.ogg", mixed), refused);
    EXPECT_EQ(refused.data, nullptr);
    ASSERT_EQ(log.count(), 1u);
    EXPECT_NE(log.first().find("mixed.ogg"), std::string::npos) << log.first();
    EXPECT_NE(log.first().find("link 3 of the 3 of a chained Ogg stream is 22050 Hz"), std::string::npos)
        << log.first();
}

TEST(SoundFileLoadingTest, AFileThatKeepsFailingIsLoggedOnceUntilItLoads) {
    test::TempDir dir;
    test::Tone tone;
    for (const char* name : {"effect.wav", "effect.mp3"}) {
        const std::string path = dir.write(name, "not a sound file at all");
        // Spans the whole sequence, so the counts add up: five failures give 1, the successful
        // load resets the path, and the next failure makes it 2.
        test::LogCapture log;
        for (int i = 0; i < 5; ++i) {
            Decoded d;
            decode(path, d);
            EXPECT_EQ(d.data, nullptr);
        }
        EXPECT_EQ(log.count(), 1u) << name;
        // Once it loads, a new failure is told again.
        const bool mp3 = std::string(name) == "effect.mp3";
        ASSERT_TRUE(test::writeTone(path, mp3 ? SoundFileKind::Mp3 : SoundFileKind::Wav16, tone));
        Decoded loaded;
        decode(path, loaded);
        EXPECT_NE(loaded.data, nullptr) << name;
        dir.write(name, "damaged again");
        Decoded again;
        decode(path, again);
        EXPECT_EQ(log.count(), 2u) << name;
    }
}

TEST(SoundFileLoadingTest, ANamedPipeAtASoundsPathIsRefusedWithOneLine) {
    test::TempDir dir;
    for (const char* name : {"pipe.wav", "pipe.mp3"}) {
        const test::NamedPipe pipe(dir.file(name));
        ASSERT_TRUE(pipe.made());
        test::LogCapture log;
        Decoded d;
        // On POSIX, opening a pipe for reading can block until a writer appears, so the decode
        // runs under a time limit.
        EXPECT_TRUE(pipe.finishesWithin([&] { decode(pipe.path(), d); })) << name;
        EXPECT_EQ(d.data, nullptr);
        ASSERT_EQ(log.count(), 1u) << name;
        EXPECT_NE(log.first().find("not a regular file"), std::string::npos) << log.first();
    }
}

}  // namespace
}  // namespace ember::audio
