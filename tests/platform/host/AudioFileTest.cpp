/*
 * Checks what two readers make of sound files: AudioFile must report the stored format and hand
 * out raw bytes, and ExtAudioFile must decode to 16-bit frames. Each test fills its own temporary
 * directory with generated or deliberately broken files and opens them. Decoded samples are then
 * compared with the values written, with an independent float decode, or with an earlier full pass
 * over the same file. The float values go through one rounding rule first, so the comparisons can
 * be exact for nearly all formats. AudioPlayer takes part only where refusing a pipe and opening a
 * long path are checked.
 */
#include "ember/platform/host/AudioFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "ember/platform/host/AudioPlayer.h"
#include "ember/platform/host/ExtAudioFile.h"
#include "tests/support/NamedPipe.h"
#include "tests/support/SoundFiles.h"
#include "tests/support/TempDir.h"

namespace ember::host {
namespace {

using test::SoundFileKind;
using Encoding = AudioDataFormat::Encoding;

// Every frame of a file through ExtAudioFile.
std::vector<std::int16_t> decodeAll(const std::string& path) {
    // A path that does not open gives an empty vector and no failure of its own, so the caller's
    // comparison has to catch it.
    std::vector<std::int16_t> out;
    auto file = ExtAudioFile::open(path);
    if (!file) return out;
    const int channels = file->clientDataFormat().channelsPerFrame;
    // Room for 1,000 interleaved frames. readFrames counts frames, not values, so a stereo file
    // fills up to 2,000 values and the result is multiplied by the channel count before copying.
    std::vector<std::int16_t> chunk(1000 * static_cast<size_t>(channels));
    std::int64_t read;
    // Zero and a negative count both end the loop, and the check after it tells them apart: a
    // decode that breaks off half-way fails the test, although the part already read is still
    // returned.
    while ((read = file->readFrames(chunk.data(), 1000)) > 0)
        out.insert(out.end(), chunk.begin(), chunk.begin() + read * channels);
    EXPECT_EQ(read, 0) << path;
    return out;
}

// A float sample as 16 bits: full scale 32,768, held at the limits.
std::int16_t expected16(float value) {
    // Holding comes before scaling, so 1.5 counts as 1.0 and -3.0 as -1.0.
    const double held = std::min(1.0, std::max(-1.0, static_cast<double>(value)));
    // The 16-bit range is lopsided: -1.0 gives -32768, which fits, but 1.0 gives 32768, which does
    // not and is brought down to 32767. The same happens to 0.99999, which scales to 32767.67 and
    // rounds up to 32768.
    return static_cast<std::int16_t>(std::min(32767L, std::lrint(held * 32768.0)));
}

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
    // Width, sign and byte order differ between the rows, so a reader that mixes them up fails at
    // least one. Compressed data has no fixed sample width and is reported with 0 bits.
    const Case cases[] = {
        {SoundFileKind::Wav8, 2, Encoding::LinearPCM, 8, false, false},
        {SoundFileKind::Wav16, 1, Encoding::LinearPCM, 16, true, false},
        {SoundFileKind::Aiff16, 1, Encoding::LinearPCM, 16, true, true},
        {SoundFileKind::Mp3, 1, Encoding::Compressed, 0, true, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Only the channel count is set, so the 22,050 Hz expected in every case is the tone's
        // default rate.
        test::Tone tone;
        tone.channels = c.channels;
        // The names carry no extension, so the format has to be recognised from the contents.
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
    // 0.1 s at 22,050 Hz is 2,205 frames, each of two channels of 2 bytes: 8,820 bytes, with the
    // WAV header not counted.
    EXPECT_EQ(file->audioDataByteCount(), 2205u * 4);
    // 1,001 is not a multiple of the 4-byte frame, so a full read has to stop at 1,000 bytes. A
    // reader that filled the buffer would split a frame and fail the check in the loop.
    std::vector<char> buffer(1001);
    std::size_t total = 0;
    for (;;) {
        const std::int64_t read = file->readBytes(buffer.data(), buffer.size());
        // A negative result has to end the test here: it would slip past the zero check and wrap
        // to a huge value when added to the total.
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
    // Here both readers are called without an error string, which is optional. The .wav name must
    // not be enough to open the file.
    EXPECT_FALSE(AudioFile::open(text));
    EXPECT_FALSE(ExtAudioFile::open(text));
}

TEST(ExtAudioFileTest, FloatFilesDecodeToTheSamplesWritten) {
    test::TempDir dir;
    std::vector<float> written;
    for (int i = 0; i < 2000; ++i) written.push_back(static_cast<float>(0.7 * std::sin(i * 0.05)));
    // Full scale, just inside it, beyond it, and one step of 16 bits.
    for (float v : {1.0f, -1.0f, 0.99999f, -0.99999f, 1.5f, -3.0f, 1.0f / 32768, -1.0f / 32768, 0.0f})
        written.push_back(v);
    const SoundFileKind kinds[] = {SoundFileKind::CafFloat, SoundFileKind::AiffFloat,
                                   SoundFileKind::CafDouble, SoundFileKind::WavFloat};
    int n = 0;
    for (SoundFileKind kind : kinds) {
        for (int channels : {1, 2}) {
            const std::string path = dir.file("f" + std::to_string(n++));
            std::vector<float> samples = written;
            // The list holds 2,000 sine values and 9 special ones. For stereo the last of the
            // 2,009, the 0.0, is dropped so that 1,004 whole frames remain.
            if (samples.size() % channels) samples.pop_back();
            ASSERT_TRUE(test::writeSamples(path, kind, 22050, channels, samples));
            const std::vector<std::int16_t> decoded = decodeAll(path);
            // n has already moved on, so a message with number 1 belongs to the file f0.
            ASSERT_EQ(decoded.size(), samples.size()) << n;
            int wrong = 0;
            for (size_t i = 0; i < samples.size(); ++i) {
                if (decoded[i] != expected16(samples[i])) {
                    // Mismatches are printed one by one up to the fourth and after that only
                    // counted, so a wholly wrong decode does not flood the log.
                    if (++wrong < 5)
                        ADD_FAILURE() << n << " sample " << i << ": " << samples[i] << " gave " << decoded[i];
                }
            }
            EXPECT_EQ(wrong, 0) << n;
        }
    }
}

TEST(ExtAudioFileTest, SixteenBitFilesStayExact) {
    test::TempDir dir;
    // All 65,536 values a 16-bit sample can have, written as 32,768 stereo frames. The kinds below
    // store them without loss, so a gain, a rounding step or a swapped channel would show.
    std::vector<std::int16_t> every;
    // The counter is an int because a 16-bit one could never exceed 32,767, and the loop would not
    // end.
    for (int v = -32768; v <= 32767; ++v) every.push_back(static_cast<std::int16_t>(v));
    const SoundFileKind kinds[] = {SoundFileKind::Wav16, SoundFileKind::Aiff16, SoundFileKind::Caf16,
                                   SoundFileKind::Flac16};
    int n = 0;
    for (SoundFileKind kind : kinds) {
        const std::string path = dir.file("s" + std::to_string(n++));
        ASSERT_TRUE(test::writeSamples16(path, kind, 44100, 2, every));
        EXPECT_EQ(decodeAll(path), every) << n;
    }
}

TEST(ExtAudioFileTest, LoudLossyFilesAreHeldAtFullScaleNotWrapped) {
    test::TempDir dir;
    // A full-scale tone: the decoders give values a little past full scale on its peaks.
    std::vector<float> written(44100);
    for (size_t i = 0; i < written.size(); ++i)
        written[i] = static_cast<float>(std::sin(2 * M_PI * 440 * i / 44100.0));
    int n = 0;
    for (SoundFileKind kind : {SoundFileKind::Vorbis, SoundFileKind::Mp3}) {
        const std::string path = dir.file("loud" + std::to_string(n++));
        ASSERT_TRUE(test::writeSamples(path, kind, 44100, 1, written));
        // The same file read as floats, which are not held to the 16-bit range. They show where
        // the lossy decode runs past full scale and give the value each 16-bit sample must have.
        const std::vector<float> reference = test::readFloats(path);
        const std::vector<std::int16_t> decoded = decodeAll(path);
        ASSERT_EQ(decoded.size(), reference.size()) << n;
        // The length only has to be near one second, since lossy coding may pad the sound. The
        // exact length check is the one against the reference.
        ASSERT_NEAR(static_cast<double>(decoded.size()), 44100.0, 2000.0) << n;
        int past = 0, wrong = 0, jumps = 0, peak = 0;
        for (size_t i = 0; i < decoded.size(); ++i) {
            // Without such samples the test would prove nothing about holding, so at least one is
            // demanded after the loop.
            if (std::fabs(reference[i]) > 1.0f) ++past;
            if (decoded[i] != expected16(reference[i])) ++wrong;
            if (i > 0 && std::abs(decoded[i] - decoded[i - 1]) > 8000) ++jumps;
            peak = std::max(peak, std::abs(static_cast<int>(decoded[i])));
        }
        EXPECT_GT(past, 0) << n;  // the fixture does overshoot
        EXPECT_EQ(wrong, 0) << n;
        // A 440 Hz tone moves by at most about 2,100 a sample; a wrap jumps by some 65,000.
        EXPECT_EQ(jumps, 0) << n;
        // Overshoot must be cut at the limit and not avoided by turning the whole sound down, so
        // the peak has to stay close to 32,767.
        EXPECT_GE(peak, 32000) << n;
    }
}

TEST(ExtAudioFileTest, ADamagedFileIsNotReportedAsMissing) {
    test::TempDir dir;
    // The file begins like an ID3 tag and goes on with a fixed pattern in which 0xFF is followed
    // by 0x24. No MPEG frame sync occurs in it, so there is no frame to decode.
    std::string bytes = "ID3\x03";
    for (int i = 0; i < 600; ++i) bytes += static_cast<char>((i * 37) & 0xff);
    const std::string damaged = dir.write("damaged.mp3", bytes);
    const std::string text = dir.write("text.aif", "this is not a sound file at all, just words");
    struct Case {
        std::string path;
        const char* says;
    };
    // Each row pairs a path with words that both readers' errors must contain: damaged data, an
    // unknown format, no file at all, and a directory in place of a file.
    const Case cases[] = {
        {damaged, "damaged"},
        {text, "Format not recognised"},
        {dir.file("none.mp3"), "No such file"},
        {dir.path(), "not a regular file"},
    };
    for (const Case& c : cases) {
        std::string audioFileError, extError;
        EXPECT_FALSE(AudioFile::open(c.path, &audioFileError));
        EXPECT_FALSE(ExtAudioFile::open(c.path, &extError));
        for (const std::string& error : {audioFileError, extError}) {
            EXPECT_NE(error.find(c.says), std::string::npos) << c.path << ": " << error;
            // This wording is barred for every row. Three of the four paths do exist, and the
            // missing one is expected to say "No such file" instead.
            EXPECT_EQ(error.find("does not exist"), std::string::npos) << c.path << ": " << error;
        }
    }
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
        // read counts stereo frames, so twice as many values are valid; what lies behind them may
        // be left over from an earlier read.
        for (std::int64_t i = 0; i < read * 2; ++i) peak = std::max(peak, std::abs(frames[i]) / 32768.0);
    }
    EXPECT_EQ(read, 0);
    // Half a second is 22,050 frames. The margin leaves room for padding, as MP3 codes this rate
    // in frames of 1,152 samples.
    EXPECT_NEAR(static_cast<double>(total), 22050.0, 2000.0);
    EXPECT_NEAR(peak, 0.5, 0.1);
    // The file stands at its end here, so the seek must also revive a stream that has been read
    // out.
    EXPECT_TRUE(file->seek(0));
    EXPECT_GT(file->readFrames(frames.data(), 100), 0);
}

// Where `decoded` holds `reference` (16-bit), searched over the first `within` frames; -1 when nowhere.
long offsetOf(const std::vector<std::int16_t>& decoded, const std::vector<std::int16_t>& reference, int channels,
              long within) {
    // Each offset is judged by 4,096 frames, with a difference of 1 allowed per value for
    // rounding. A match speaks for this window only, so the caller has to compare the remainder
    // itself.
    const std::size_t window = 4096 * static_cast<std::size_t>(channels);
    for (long offset = 0; offset <= within; ++offset) {
        const std::size_t at = static_cast<std::size_t>(offset) * channels;
        // Offsets only grow, so once the window runs past the end of decoded, no later one can
        // fit. A reference shorter than the window gives -1 at once.
        if (at + window > decoded.size() || window > reference.size()) return -1;
        bool same = true;
        for (std::size_t i = 0; i < window && same; ++i) same = std::abs(decoded[at + i] - reference[i]) <= 1;
        if (same) return offset;
    }
    return -1;
}

// Puts a float decode through the same limits and rounding that ExtAudioFile is held to, so the
// two can be compared value for value.
std::vector<std::int16_t> sixteenBits(const std::vector<float>& samples) {
    std::vector<std::int16_t> out;
    for (float v : samples) out.push_back(expected16(v));
    return out;
}

TEST(ExtAudioFileTest, AnMp3WithoutALengthHeaderDecodesEveryFrame) {
    test::TempDir dir;
    struct Case {
        int rate, channels;
        double seconds;
    };
    const Case cases[] = {{44100, 1, 10.0}, {44100, 1, 1.0}, {44100, 2, 3.0}, {22050, 1, 2.0}};
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "vbr" + std::to_string(n++);
        const std::string headed = dir.file(name + ".mp3");
        ASSERT_TRUE(test::writeVbrMp3(headed, c.rate, c.channels, test::varyingSignal(c.rate, c.channels, c.seconds)));
        const std::string bytes = test::readBytes(headed);
        const test::Mp3Frames frames = test::mp3Frames(bytes);
        // The fixture needs one header frame to remove and more than one bitrate after it. At a
        // constant bitrate a length estimated from the file size could come out right, and a wrong
        // method would go unnoticed.
        ASSERT_EQ(frames.xingFrames, 1) << name;
        ASSERT_GT(frames.bitrates, 1) << name << ": the fixture's bitrate does not vary";
        const std::string bare = dir.write(name + "-bare.mp3", test::withoutLengthHeader(bytes));
        ASSERT_EQ(test::mp3Frames(test::readBytes(bare)).xingFrames, 0);

        // The independent decode: libsndfile on the file with its header, which tells the length.
        int channels = 0;
        const std::vector<std::int16_t> reference = sixteenBits(test::readFloats(headed, &channels));
        ASSERT_EQ(channels, c.channels);
        // With the header the reader can leave out the encoder's delay and padding, so the length
        // is exact: 10.0 s at 44,100 Hz gives 441,000 frames.
        ASSERT_EQ(reference.size() / channels, static_cast<std::size_t>(std::llround(c.seconds * c.rate)));
        EXPECT_EQ(decodeAll(headed), reference) << name << ": a file with its header decodes as it did";

        // Without the header every frame is decoded: the encoder's delay and padding with the rest.
        const std::vector<std::int16_t> decoded = decodeAll(bare);
        const std::size_t decodedFrames = decoded.size() / c.channels;
        // The frames found in the file decide the length. One MP3 frame yields 1,152 samples per
        // channel at 44,100 Hz and 576 at 22,050 Hz.
        EXPECT_EQ(decodedFrames, static_cast<std::size_t>(frames.audioFrames) * frames.samplesPerFrame) << name;
        // The delay that is now kept shifts the sound, so the reference is searched for within
        // three MP3 frames, which is 3,456 samples at 44,100 Hz.
        const long offset = offsetOf(decoded, reference, c.channels, 3 * frames.samplesPerFrame);
        ASSERT_GE(offset, 0) << name << ": the decoded sound is not the reference's";
        // This has to hold before the loop below, which indexes decoded up to the offset plus the
        // whole length of the reference.
        ASSERT_GE(decoded.size(), static_cast<std::size_t>(offset) * c.channels + reference.size()) << name;
        int wrong = 0;
        for (std::size_t i = 0; i < reference.size(); ++i)
            if (std::abs(decoded[static_cast<std::size_t>(offset) * c.channels + i] - reference[i]) > 1) ++wrong;
        EXPECT_EQ(wrong, 0) << name;

        auto file = ExtAudioFile::open(bare);
        ASSERT_TRUE(file);
        // The file itself states no length, so the claimed one is 0, while the file length still
        // gives the number of frames that can be decoded.
        EXPECT_EQ(file->claimedLengthFrames(), 0) << name;
        EXPECT_EQ(file->fileLengthFrames(), static_cast<std::int64_t>(decodedFrames)) << name;
        // Seeking a stream the decoder cannot seek: decoded again up to the frame.
        for (std::size_t to : {decodedFrames * 3 / 4, decodedFrames / 3, std::size_t{0}}) {
            // The first target lies ahead of the start, the other two behind the position reached
            // by then, so both directions are tried. The samples must match the straight decode
            // exactly, without the tolerance of 1 used above.
            ASSERT_TRUE(file->seek(static_cast<std::int64_t>(to))) << name << " " << to;
            std::vector<std::int16_t> chunk(100 * static_cast<std::size_t>(c.channels));
            ASSERT_EQ(file->readFrames(chunk.data(), 100), 100);
            EXPECT_TRUE(std::equal(chunk.begin(), chunk.end(), decoded.begin() + to * c.channels)) << name << " " << to;
        }
    }
}

TEST(ExtAudioFileTest, AStreamDumpCutInsideAFrameOrAfterJunkDecodesItsWholeFrames) {
    test::TempDir dir;
    const std::string headed = dir.file("dump.mp3");
    ASSERT_TRUE(test::writeVbrMp3(headed, 44100, 1, test::varyingSignal(44100, 1, 2.0)));
    const std::string bare = test::withoutLengthHeader(test::readBytes(headed));
    const std::vector<std::int16_t> whole = decodeAll(dir.write("bare.mp3", bare));
    const test::Mp3Frames frames = test::mp3Frames(bare);
    std::string junk;
    // The byte 0xFF comes up once, at i = 146 (1,023 before the cast), and is followed by 0x06, so
    // the junk holds no MPEG sync that could pass for a frame.
    for (int i = 0; i < 300; ++i) junk += static_cast<char>(i * 7 + 1);
    // A dump starting 100 bytes into its first frame holds one frame less.
    const std::string cut = dir.write("cut.mp3", bare.substr(100));
    // The extension is in upper case, so this file opens only if the name is matched without
    // regard to case.
    const std::string junked = dir.write("junk.MP3", junk + bare);
    const std::vector<std::int16_t> fromCut = decodeAll(cut);
    EXPECT_EQ(fromCut.size(), static_cast<std::size_t>(frames.audioFrames - 1) * frames.samplesPerFrame);
    // The junk in front must neither cost a frame nor add one.
    EXPECT_EQ(decodeAll(junked), whole);
    EXPECT_FALSE(ExtAudioFile::open(dir.write("junk.wav", junk + bare)));  // only by the name of an MP3
}

TEST(ExtAudioFileTest, AChainedOggStreamDecodesEveryLink) {
    test::TempDir dir;
    struct Link {
        SoundFileKind kind;
        int rate, channels;
        double frequency;
    };
    struct Case {
        std::vector<Link> links;
        const char* refusal;  // what the refusal says, null when every link is decoded
    };
    // The first three chains keep one rate and channel count throughout and must decode. The last
    // two change one of them in the second link and must be refused, with the differing value
    // named in the error.
    const Case cases[] = {
        {{{SoundFileKind::Vorbis, 44100, 1, 440}, {SoundFileKind::Vorbis, 44100, 1, 880}}, nullptr},
        {{{SoundFileKind::Vorbis, 22050, 2, 300}, {SoundFileKind::Vorbis, 22050, 2, 600},
          {SoundFileKind::Vorbis, 22050, 2, 900}},
         nullptr},
        {{{SoundFileKind::Opus, 48000, 1, 440}, {SoundFileKind::Opus, 48000, 1, 660}}, nullptr},
        {{{SoundFileKind::Vorbis, 44100, 1, 440}, {SoundFileKind::Vorbis, 22050, 1, 880}}, "22050 Hz"},
        {{{SoundFileKind::Vorbis, 44100, 2, 440}, {SoundFileKind::Vorbis, 44100, 1, 880}}, "1 channel"},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string chain;
        std::vector<std::int16_t> expected;
        for (const Link& link : c.links) {
            test::Tone tone;
            tone.sampleRate = link.rate;
            tone.channels = link.channels;
            tone.frequency = link.frequency;
            const std::string part = dir.file("part" + std::to_string(n++) + ".ogg");
            ASSERT_TRUE(test::writeTone(part, link.kind, tone));
            // Ogg files placed end to end form a chained stream, so joining their bytes is all
            // that is needed.
            chain += test::readBytes(part);
            // Each link is decoded on its own and the results are joined. The chain must give the
            // same samples, with nothing lost or repeated at the seams.
            const std::vector<std::int16_t> alone = sixteenBits(test::readFloats(part));
            expected.insert(expected.end(), alone.begin(), alone.end());
        }
        const std::string path = dir.write("chain" + std::to_string(n) + ".ogg", chain);
        std::string error;
        auto file = ExtAudioFile::open(path, &error);
        if (c.refusal) {
            EXPECT_FALSE(file) << n;
            EXPECT_NE(error.find("chained Ogg"), std::string::npos) << error;
            EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
            continue;
        }
        ASSERT_TRUE(file) << error;
        const int channels = c.links[0].channels;
        const std::int64_t frames = static_cast<std::int64_t>(expected.size()) / channels;
        EXPECT_EQ(file->fileLengthFrames(), frames) << n;
        // Unlike an MP3 without its header, a chain has a claimed length too, and it must cover
        // all links and not just the first.
        EXPECT_EQ(file->claimedLengthFrames(), frames) << n;
        EXPECT_EQ(decodeAll(path), expected) << n;
        // Into the last link and back into the first.
        for (std::int64_t to : {frames - 1000, std::int64_t{100}}) {
            // The first target is 1,000 frames before the end and the second is frame 100, so the
            // seams are crossed forwards and then backwards.
            ASSERT_TRUE(file->seek(to));
            std::vector<std::int16_t> chunk(50 * static_cast<std::size_t>(channels));
            ASSERT_EQ(file->readFrames(chunk.data(), 50), 50);
            EXPECT_TRUE(std::equal(chunk.begin(), chunk.end(), expected.begin() + to * channels)) << n << " " << to;
        }
    }
}

// Frames from the current position to the end.
std::vector<std::int16_t> readRest(ExtAudioFile& file) {
    // The buffer has one value per frame, so this works for mono files only; more channels would
    // need a larger buffer and a multiplied count.
    std::vector<std::int16_t> out, chunk(1000);
    std::int64_t read;
    while ((read = file.readFrames(chunk.data(), 1000)) > 0) out.insert(out.end(), chunk.begin(), chunk.begin() + read);
    EXPECT_EQ(read, 0);
    return out;
}

TEST(ExtAudioFileTest, HeaderlessTelephoneFilesReadTheSameAfterASeek) {
    test::TempDir dir;
    test::Tone tone;
    tone.sampleRate = 8000;
    for (auto [kind, name] : {std::pair{SoundFileKind::RawVox, "t.vox"}, std::pair{SoundFileKind::RawGsm, "t.gsm"}}) {
        const std::string path = dir.file(name);
        ASSERT_TRUE(test::writeTone(path, kind, tone)) << name;
        auto file = ExtAudioFile::open(path);
        ASSERT_TRUE(file) << name;
        const std::vector<std::int16_t> first = readRest(*file);
        // A minimum length keeps the comparisons below from passing on two empty results.
        ASSERT_GT(first.size(), 2000u) << name;
        // The first pass has read to the end. In both codings a sample is rebuilt from earlier
        // ones, so a seek that kept the old decoder state would give different samples.
        EXPECT_TRUE(file->seek(0)) << name;
        EXPECT_EQ(readRest(*file), first) << name;
        const std::int64_t middle = static_cast<std::int64_t>(first.size() / 2);
        EXPECT_TRUE(file->seek(middle)) << name;
        // The second half must match a straight decode, which needs the decoder state that the
        // first half builds up.
        EXPECT_EQ(readRest(*file), std::vector<std::int16_t>(first.begin() + middle, first.end())) << name;
    }
}

TEST(ExtAudioFileTest, AVoxFileReadInOddCountsGivesNoMoreThanAsked) {
    test::TempDir dir;
    test::Tone tone;
    tone.sampleRate = 8000;
    const std::string path = dir.file("t.vox");
    ASSERT_TRUE(test::writeTone(path, SoundFileKind::RawVox, tone));
    const std::vector<std::int16_t> expected = decodeAll(path);
    ASSERT_GT(expected.size(), 2000u);
    auto file = ExtAudioFile::open(path);
    ASSERT_TRUE(file);
    std::vector<std::int16_t> got;
    // VOX packs two 4-bit samples into a byte, so odd counts make requests begin and end inside
    // one: after the first request for 1 sample, the next starts at the second half of byte 0.
    const std::size_t counts[] = {1, 3, 999, 2, 7};
    for (std::size_t i = 0; got.size() < expected.size() && i < 10000; ++i) {
        const std::size_t asked = counts[i % 5];
        // One more value than asked for serves as a guard. It must still be 12345 after the read,
        // or the reader has written too far.
        std::vector<std::int16_t> chunk(asked + 1, 12345);
        const std::int64_t read = file->readFrames(chunk.data(), asked);
        ASSERT_GE(read, 1);
        ASSERT_LE(read, static_cast<std::int64_t>(asked));
        EXPECT_EQ(chunk[asked], 12345) << "written past the " << asked << " frames asked";
        got.insert(got.end(), chunk.begin(), chunk.begin() + read);
    }
    EXPECT_EQ(got, expected);
    std::int16_t one = 0;
    EXPECT_EQ(file->readFrames(&one, 1), 0);
    for (std::int64_t to : {1001, 2, 3999}) {
        // The file is at its end before each of these seeks, so all of them go backwards. Samples
        // 1,001 and 3,999 lie in the second half of a byte.
        EXPECT_TRUE(file->seek(to)) << to;
        EXPECT_EQ(readRest(*file), std::vector<std::int16_t>(expected.begin() + to, expected.end())) << to;
    }
}

TEST(ExtAudioFileTest, AFileThatOpensLeavesTheCallersErrorAlone) {
    test::TempDir dir;
    test::Tone tone;
    tone.sampleRate = 8000;
    const std::string wav = dir.file("t.wav"), vox = dir.file("t.vox");
    ASSERT_TRUE(test::writeTone(wav, SoundFileKind::Wav16, tone));
    ASSERT_TRUE(test::writeTone(vox, SoundFileKind::RawVox, tone));
    for (const std::string& path : {wav, vox}) {
        // The error string may be written on failure only. Text the caller already has in it must
        // survive a successful open, for a file with a header and for one without.
        std::string raw = "earlier", decoded = "earlier";
        EXPECT_TRUE(AudioFile::open(path, &raw)) << raw;
        EXPECT_TRUE(ExtAudioFile::open(path, &decoded)) << decoded;
        EXPECT_EQ(raw, "earlier") << path;
        EXPECT_EQ(decoded, "earlier") << path;
    }
}

TEST(ExtAudioFileTest, ANamedPipeIsRefusedWithoutWaitingForAWriter) {
    test::TempDir dir;
    for (const char* name : {"pipe.wav", "pipe.mp3", "pipe"}) {
        const test::NamedPipe pipe(dir.file(name));
        ASSERT_TRUE(pipe.made());
        std::string raw, decoded, played;
        // Starts as true, so the check further down also fails if the callback never gets as far
        // as storing a result.
        bool opened = true;
        // Opening a pipe for reading normally blocks until something opens it for writing, hence
        // the time limit. Because of the ||, each call runs only after the one before it has
        // refused, so all three errors are filled only when all three refuse.
        EXPECT_TRUE(pipe.finishesWithin([&] {
            opened = AudioFile::open(pipe.path(), &raw) || ExtAudioFile::open(pipe.path(), &decoded) ||
                     AudioPlayer::createWithContentsOfFile(pipe.path(), &played);
        }));
        EXPECT_FALSE(opened);
        for (const std::string& error : {raw, decoded, played})
            EXPECT_NE(error.find("not a regular file"), std::string::npos) << name << ": " << error;
    }
}

TEST(ExtAudioFileTest, SoundsOpenUnderALongPath) {
    test::TempDir dir;
    // The loop adds folders of 200 equal letters and a slash until the path has at least 3,789
    // characters. With a base path of 20 that takes 19 folders and gives 3,839. The letter moves
    // on with each folder, from a to b and so forth.
    std::string folder;
    while (dir.path().size() + folder.size() < 3789) folder += std::string(200, 'a' + folder.size() / 201) + "/";
    int n = 0;
    for (SoundFileKind kind : {SoundFileKind::Wav16, SoundFileKind::Mp3, SoundFileKind::Vorbis}) {
        const char* extension = kind == SoundFileKind::Mp3 ? ".mp3" : kind == SoundFileKind::Vorbis ? ".ogg" : ".wav";
        const std::string name = "t" + std::to_string(n++) + extension;
        const std::string near = dir.file(name);
        ASSERT_TRUE(test::writeTone(near, kind, test::Tone()));
        const std::string far = dir.write(folder + name, test::readBytes(near));
        ASSERT_GT(far.size(), 3700u);
        std::string error;
        EXPECT_TRUE(AudioFile::open(far, &error)) << error;
        EXPECT_TRUE(AudioPlayer::createWithContentsOfFile(far, &error)) << error;
        const std::vector<std::int16_t> decoded = decodeAll(far);
        EXPECT_FALSE(decoded.empty()) << name;
        // Both copies hold the same bytes, so a difference could only come from the path.
        EXPECT_EQ(decoded, decodeAll(near)) << name;
    }
}

}  // namespace
}  // namespace ember::host
