#include "tests/support/SoundFiles.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>

namespace ember::test {

namespace {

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
    }
    return 0;
}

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

bool writeSamples(const std::string& path, SoundFileKind kind, int sampleRate, int channels,
                  const std::vector<float>& interleaved) {
    SNDFILE* file = openForWriting(path, kind, sampleRate, channels);
    if (!file) return false;
    const auto frames = static_cast<sf_count_t>(interleaved.size() / static_cast<std::size_t>(channels));
    const sf_count_t written = sf_writef_float(file, interleaved.data(), frames);
    return sf_close(file) == 0 && written == frames;
}

bool writeSamples16(const std::string& path, SoundFileKind kind, int sampleRate, int channels,
                    const std::vector<std::int16_t>& interleaved) {
    SNDFILE* file = openForWriting(path, kind, sampleRate, channels);
    if (!file) return false;
    const auto frames = static_cast<sf_count_t>(interleaved.size() / static_cast<std::size_t>(channels));
    const sf_count_t written = sf_writef_short(file, interleaved.data(), frames);
    return sf_close(file) == 0 && written == frames;
}

std::vector<float> readFloats(const std::string& path, int* channels) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return {};
    if (channels) *channels = info.channels;
    std::vector<float> out;
    std::vector<float> chunk(4096 * static_cast<std::size_t>(info.channels));
    sf_count_t read;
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
    const auto frames = static_cast<std::size_t>(std::llround(tone.seconds * tone.sampleRate));
    std::vector<double> samples(frames * static_cast<std::size_t>(tone.channels));
    for (std::size_t i = 0; i < frames; ++i) {
        const double value =
            tone.amplitude * std::sin(2.0 * M_PI * tone.frequency * static_cast<double>(i) / tone.sampleRate);
        for (int c = 0; c < tone.channels; ++c) samples[i * tone.channels + c] = value;
    }
    const sf_count_t written = sf_writef_double(file, samples.data(), static_cast<sf_count_t>(frames));
    const bool closed = sf_close(file) == 0;
    return closed && written == static_cast<sf_count_t>(frames);
}

double rms(const std::vector<std::int16_t>& samples, int channels, int channel, std::size_t first,
           std::size_t count) {
    const std::size_t frames = samples.size() / static_cast<std::size_t>(channels);
    const std::size_t last = std::min(frames, first + count);
    if (last <= first) return 0.0;
    double sum = 0.0;
    for (std::size_t i = first; i < last; ++i) {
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
        const double s = samples[i * channels + channel] / 32768.0 + coefficient * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    return 2.0 * std::sqrt(std::max(0.0, power)) / static_cast<double>(last - first);
}

}  // namespace ember::test
