/*
 * Makes sound fixtures with libsndfile and measures sound. Writers turn a file kind into a
 * libsndfile format, write whole frames and succeed only if every frame was taken and the file
 * closed well. The MP3 functions work on bytes already in memory: one walker steps from header to
 * header, and both the frame count and the removal of length headers are built on it. The level
 * measures take one channel of interleaved 16-bit samples and clamp the requested range to the
 * sound's end.
 */
#include "tests/support/SoundFiles.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace ember::test {

namespace {

// A format is a container combined with a sample encoding. The final 0 names no format and is
// reached only by a value outside the enumeration.
int sndfileFormat(SoundFileKind kind) {
    switch (kind) {
        case SoundFileKind::Wav8:
            return SF_FORMAT_WAV | SF_FORMAT_PCM_U8;
        case SoundFileKind::Wav16:
            return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        case SoundFileKind::Mp3:
            return SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
        case SoundFileKind::Aiff16:
            return SF_FORMAT_AIFF | SF_FORMAT_PCM_16;
        case SoundFileKind::Caf16:
            return SF_FORMAT_CAF | SF_FORMAT_PCM_16;
        case SoundFileKind::Flac16:
            return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
        case SoundFileKind::CafFloat:
            return SF_FORMAT_CAF | SF_FORMAT_FLOAT;
        case SoundFileKind::AiffFloat:
            return SF_FORMAT_AIFF | SF_FORMAT_FLOAT;
        case SoundFileKind::CafDouble:
            return SF_FORMAT_CAF | SF_FORMAT_DOUBLE;
        case SoundFileKind::WavFloat:
            return SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        case SoundFileKind::Vorbis:
            return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
        case SoundFileKind::Opus:
            return SF_FORMAT_OGG | SF_FORMAT_OPUS;
        case SoundFileKind::RawVox:
            // Raw files have no header, so neither the sample rate nor the channel count is stored
            // in them.
            return SF_FORMAT_RAW | SF_FORMAT_VOX_ADPCM;
        case SoundFileKind::RawGsm:
            return SF_FORMAT_RAW | SF_FORMAT_GSM610;
    }
    return 0;
}

// The caller must close the returned handle; it is null when the file cannot be opened or the
// format, rate and channels do not fit together.
SNDFILE* openForWriting(const std::string& path, SoundFileKind kind, int sampleRate, int channels) {
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = sndfileFormat(kind);
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    // Values past full scale are written as they are into float files, held in integer ones.
    if (file) sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    return file;
}

}  // namespace

// Channels must not be zero. Values that do not fill a last frame are dropped: 7 values in stereo
// write 3 frames.
bool writeSamples(const std::string& path, SoundFileKind kind, int sampleRate, int channels,
                  const std::vector<float>& interleaved) {
    SNDFILE* file = openForWriting(path, kind, sampleRate, channels);
    if (!file) return false;
    const auto frames = static_cast<sf_count_t>(interleaved.size() / static_cast<std::size_t>(channels));
    const sf_count_t written = sf_writef_float(file, interleaved.data(), frames);
    // Closing comes first in the test, so the handle is released even when too few frames were
    // written.
    return sf_close(file) == 0 && written == frames;
}

// Hands the shorts straight to libsndfile, with no float conversion on the way that could change a
// value.
bool writeSamples16(const std::string& path, SoundFileKind kind, int sampleRate, int channels,
                    const std::vector<std::int16_t>& interleaved) {
    SNDFILE* file = openForWriting(path, kind, sampleRate, channels);
    if (!file) return false;
    const auto frames = static_cast<sf_count_t>(interleaved.size() / static_cast<std::size_t>(channels));
    const sf_count_t written = sf_writef_short(file, interleaved.data(), frames);
    return sf_close(file) == 0 && written == frames;
}

// Returns an empty vector, and leaves the channel count alone, when the file cannot be opened.
std::vector<float> readFloats(const std::string& path, int* channels) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return {};
    if (channels) *channels = info.channels;
    std::vector<float> out;
    std::vector<float> chunk(4096 * static_cast<std::size_t>(info.channels));
    sf_count_t read;
    // The count is in frames, not values: 5000 stereo frames arrive as 4096 and then 904, adding
    // 8192 and 1808 floats.
    while ((read = sf_readf_float(file, chunk.data(), 4096)) > 0)
        out.insert(out.end(), chunk.begin(), chunk.begin() + read * info.channels);
    sf_close(file);
    return out;
}

bool writeTone(const std::string& path, SoundFileKind kind, const Tone& tone) {
    SF_INFO info{};
    info.samplerate = tone.sampleRate;
    info.channels = tone.channels;
    info.format = sndfileFormat(kind);
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return false;
    // Rounded to the nearest frame: 0.5 seconds at 22050 Hz gives 11025.
    const auto frames = static_cast<std::size_t>(std::llround(tone.seconds * tone.sampleRate));
    std::vector<double> samples(frames * static_cast<std::size_t>(tone.channels));
    for (std::size_t i = 0; i < frames; ++i) {
        const double value =
            tone.amplitude * std::sin(2.0 * M_PI * tone.frequency * static_cast<double>(i) / tone.sampleRate);
        // Each channel carries the same sample, in phase.
        for (int c = 0; c < tone.channels; ++c) samples[i * tone.channels + c] = value;
    }
    const sf_count_t written = sf_writef_double(file, samples.data(), static_cast<sf_count_t>(frames));
    const bool closed = sf_close(file) == 0;
    return closed && written == static_cast<sf_count_t>(frames);
}

// The seed is fixed, so equal arguments give equal samples and the fixtures are repeatable. The
// noise and the tone swell at different slow rates, 0.7 and 0.3 Hz, which keeps their mix
// changing.
std::vector<float> varyingSignal(int sampleRate, int channels, double seconds) {
    const auto frames = static_cast<std::size_t>(std::llround(seconds * sampleRate));
    std::vector<float> out;
    out.reserve(frames * static_cast<std::size_t>(channels));
    std::uint32_t seed = 12345;
    double b0 = 0.0, b1 = 0.0, b2 = 0.0;
    for (std::size_t i = 0; i < frames; ++i) {
        // Unsigned arithmetic wraps modulo 2^32, which this generator relies on.
        seed = seed * 1664525u + 1013904223u;
        // The upper 24 bits are scaled to [-1, 1): 0 gives -1, and 8388608, half of 2^24, gives 0.
        const double white = (seed >> 8) / double(1 << 24) * 2.0 - 1.0;
        // Three leaky sums of the same noise; the closer the factor is to 1, the longer the sum
        // remembers and the lower the frequencies it favours.
        b0 = 0.99765 * b0 + white * 0.0990460;  // pinkish: more weight low
        b1 = 0.96300 * b1 + white * 0.2965164;
        b2 = 0.57000 * b2 + white * 1.0526913;
        const double t = static_cast<double>(i) / sampleRate;
        const double noise =
            (b0 + b1 + b2 + white * 0.1848) * 0.05 * (0.5 + 0.5 * std::sin(2 * M_PI * 0.7 * t));
        const double toneValue =
            0.3 * std::sin(2 * M_PI * 440.0 * t) * (0.5 + 0.5 * std::cos(2 * M_PI * 0.3 * t));
        // The noise grows with the channel number while the tone stays equal, so stereo channels
        // differ.
        for (int c = 0; c < channels; ++c) out.push_back(static_cast<float>(noise * (c + 1) + toneValue));
    }
    return out;
}

bool writeVbrMp3(const std::string& path, int sampleRate, int channels,
                 const std::vector<float>& interleaved) {
    SNDFILE* file = openForWriting(path, SoundFileKind::Mp3, sampleRate, channels);
    if (!file) return false;
    int mode = SF_BITRATE_MODE_VARIABLE;
    // The mode has to be set before the first samples go in, since the encoder is configured when
    // encoding starts.
    sf_command(file, SFC_SET_BITRATE_MODE, &mode, sizeof mode);
    const auto frames = static_cast<sf_count_t>(interleaved.size() / static_cast<std::size_t>(channels));
    const sf_count_t written = sf_writef_float(file, interleaved.data(), frames);
    return sf_close(file) == 0 && written == frames;
}

namespace {

// The length of the MPEG audio frame whose header starts at p, its samples and bitrate; 0 when it
// is not a header of layer III (the only layer these fixtures hold).
int layer3FrameLength(const unsigned char* p, int* samples, int* bitrate) {
    // A header starts with eleven set bits, and layer bits of 1 mean layer III. The bytes FF FB
    // pass: FB has its top three bits set, layer 1 and version 3.
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0 || ((p[1] >> 1) & 3) != 1) return 0;
    const int version = (p[1] >> 3) & 3;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    const int index = p[2] >> 4;
    const int rateIndex = (p[2] >> 2) & 3;
    // Rejects the reserved version and rate, the invalid bitrate and the free format, whose header
    // gives no length. This also keeps the zero row of the rate table from being used as a
    // divisor.
    if (version == 1 || index == 0 || index == 15 || rateIndex == 3) return 0;
    static const int kMpeg1[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    static const int kMpeg2[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    static const int kRates[4][3] = {
        {11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};
    const bool mpeg1 = version == 3;
    *bitrate = (mpeg1 ? kMpeg1 : kMpeg2)[index] * 1000;
    *samples = mpeg1 ? 1152 : 576;
    const int rate = kRates[version][rateIndex];
    // The factors are samples per frame divided by 8 bits. For MPEG-1 at 128 kbit/s and 44100 Hz,
    // 144 * 128000 / 44100 truncates to 417, or 418 with the padding bit set.
    return (mpeg1 ? 144 : 72) * *bitrate / rate + ((p[2] >> 1) & 1);
}

// The offset of the first byte after the tag, or 0 without one. The tag size holds 7 bits per byte
// and leaves out the 10-byte tag header: size bytes 0, 0, 2, 1 mean 257, so audio starts at 267.
// The result may lie past the end of a cut file.
std::size_t afterId3(const std::string& bytes) {
    if (bytes.size() < 10 || bytes.compare(0, 3, "ID3") != 0) return 0;
    const auto b = [&](int i) { return static_cast<std::size_t>(static_cast<unsigned char>(bytes[i])); };
    return 10 + ((b(6) << 21) | (b(7) << 14) | (b(8) << 7) | b(9));
}

// Calls `frame` with each frame's offset, length and whether it holds a length header.
template <typename Visit>
Mp3Frames visitFrames(const std::string& bytes, Visit frame) {
    Mp3Frames result;
    std::vector<int> bitrates;
    std::size_t at = afterId3(bytes);
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    while (at + 4 <= bytes.size()) {
        int samples = 0, bitrate = 0;
        const int length = layer3FrameLength(data + at, &samples, &bitrate);
        // Stops at the first bytes that are not a frame, such as a trailing tag, or at a frame cut
        // short; there is no search for a later header.
        if (length <= 0 || at + static_cast<std::size_t>(length) > bytes.size()) break;
        // The marker sits just after the side information near the frame's start, so searching 64
        // bytes finds it without scanning the rest of the audio data.
        const std::string body =
            bytes.substr(at, std::min<std::size_t>(64, static_cast<std::size_t>(length)));
        const bool header = body.find("Xing") != std::string::npos ||
                            body.find("Info") != std::string::npos || body.find("VBRI") != std::string::npos;
        if (header) {
            ++result.xingFrames;
        } else {
            ++result.audioFrames;
            if (std::find(bitrates.begin(), bitrates.end(), bitrate) == bitrates.end())
                bitrates.push_back(bitrate);
        }
        // Overwritten by each frame, so the last one decides.
        result.samplesPerFrame = samples;
        frame(at, static_cast<std::size_t>(length), header);
        at += static_cast<std::size_t>(length);
    }
    result.bitrates = static_cast<int>(bitrates.size());
    return result;
}

}  // namespace

Mp3Frames mp3Frames(const std::string& bytes) {
    return visitFrames(bytes, [](std::size_t, std::size_t, bool) {});
}

std::string withoutLengthHeader(const std::string& bytes) {
    std::string out = bytes.substr(0, afterId3(bytes));
    // Starts from the copied size rather than the tag's claimed end: if the tag claims more than
    // the file holds, the final substr still gets a valid position.
    std::size_t end = out.size();
    visitFrames(bytes, [&](std::size_t at, std::size_t length, bool header) {
        if (!header) out += bytes.substr(at, length);
        // Advances past dropped frames as well, or a dropped last frame would come back with the
        // tail.
        end = at + length;
    });
    return out + bytes.substr(end);  // what follows the frames (an ID3v1 tag) stays
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

double rms(const std::vector<std::int16_t>& samples, int channels, int channel, std::size_t first,
           std::size_t count) {
    const std::size_t frames = samples.size() / static_cast<std::size_t>(channels);
    // With 1000 frames, a request for 200 from frame 900 averages the 100 that exist; a range
    // starting past the end gives 0.
    const std::size_t last = std::min(frames, first + count);
    if (last <= first) return 0.0;
    double sum = 0.0;
    for (std::size_t i = first; i < last; ++i) {
        // Full scale is 32768, so -32768 becomes exactly -1.
        const double v = samples[i * channels + channel] / 32768.0;
        sum += v * v;
    }
    return std::sqrt(sum / static_cast<double>(last - first));
}

double toneLevel(const std::vector<std::int16_t>& samples, int channels, int channel, int sampleRate,
                 double frequency, std::size_t first, std::size_t count) {
    const std::size_t frames = samples.size() / static_cast<std::size_t>(channels);
    const std::size_t last = std::min(frames, first + count);
    if (last <= first) return 0.0;
    const double w = 2.0 * M_PI * frequency / sampleRate;
    const double coefficient = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0;
    for (std::size_t i = first; i < last; ++i) {
        // Each step needs only the two previous states, so a single frequency is measured without
        // a full transform.
        const double s = samples[i * channels + channel] / 32768.0 + coefficient * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    // The squared magnitude at that frequency. A sine of amplitude 0.5 over 1000 frames holding
    // whole periods gives 250 squared, and 2 * 250 / 1000 returns 0.5. With partial periods the
    // result is approximate.
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    // Rounding can push a power near zero slightly negative, which would make the square root NaN.
    return 2.0 * std::sqrt(std::max(0.0, power)) / static_cast<double>(last - first);
}

}  // namespace ember::test
