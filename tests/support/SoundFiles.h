#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ember::test {

// Sound fixtures written by the tests themselves with libsndfile.
enum class SoundFileKind {
    Wav8,
    Wav16,
    Mp3,
    Aiff16,
    Caf16,
    Flac16,
    CafFloat,
    AiffFloat,
    CafDouble,
    WavFloat,
    Vorbis
};

struct Tone {
    double frequency = 440.0;
    double seconds = 0.5;
    int sampleRate = 22050;
    int channels = 1;
    double amplitude = 0.5;  // of full scale
};

// Writes a sine tone in the given kind of file; false when libsndfile refuses.
bool writeTone(const std::string& path, SoundFileKind kind, const Tone& tone);

// Writes interleaved samples as they are (floats in [-1, 1] are full scale; float kinds keep values
// beyond it); false when libsndfile refuses.
bool writeSamples(const std::string& path, SoundFileKind kind, int sampleRate, int channels,
                  const std::vector<float>& interleaved);
// Writes 16-bit samples exactly, in a kind of file that stores 16 bits.
bool writeSamples16(const std::string& path, SoundFileKind kind, int sampleRate, int channels,
                    const std::vector<std::int16_t>& interleaved);
// Every frame of a file decoded by libsndfile as floats, for comparisons.
std::vector<float> readFloats(const std::string& path, int* channels = nullptr);

// Measures of interleaved 16-bit sound, over frames [first, first + count) of one channel.
double rms(const std::vector<std::int16_t>& samples, int channels, int channel, std::size_t first,
           std::size_t count);
// The amplitude (0..1 of full scale) of the component at `frequency`, by the Goertzel algorithm.
double toneLevel(const std::vector<std::int16_t>& samples, int channels, int channel, int sampleRate,
                 double frequency, std::size_t first, std::size_t count);

}  // namespace ember::test
