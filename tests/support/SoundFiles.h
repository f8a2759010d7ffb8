#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ember::test {

// Sound fixtures written by the tests themselves with libsndfile.
enum class SoundFileKind { Wav8, Wav16, Mp3, Aiff16 };

struct Tone {
    double frequency = 440.0;
    double seconds = 0.5;
    int sampleRate = 22050;
    int channels = 1;
    double amplitude = 0.5;  // of full scale
};

// Writes a sine tone in the given kind of file; false when libsndfile refuses.
bool writeTone(const std::string& path, SoundFileKind kind, const Tone& tone);

// Measures of interleaved 16-bit sound, over frames [first, first + count) of one channel.
double rms(const std::vector<std::int16_t>& samples, int channels, int channel, std::size_t first,
           std::size_t count);
// The amplitude (0..1 of full scale) of the component at `frequency`, by the Goertzel algorithm.
double toneLevel(const std::vector<std::int16_t>& samples, int channels, int channel, int sampleRate,
                 double frequency, std::size_t first, std::size_t count);

}  // namespace ember::test
