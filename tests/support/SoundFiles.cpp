#include "tests/support/SoundFiles.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>

namespace ember::test {

bool writeTone(const std::string& path, SoundFileKind kind, const Tone& tone) {
    SF_INFO info{};
    info.samplerate = tone.sampleRate;
    info.channels = tone.channels;
    switch (kind) {
        case SoundFileKind::Wav8:
            info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_U8;
            break;
        case SoundFileKind::Wav16:
            info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
            break;
        case SoundFileKind::Mp3:
            info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
            break;
        case SoundFileKind::Aiff16:
            info.format = SF_FORMAT_AIFF | SF_FORMAT_PCM_16;
            break;
    }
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
