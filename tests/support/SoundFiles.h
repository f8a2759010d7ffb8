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
    Vorbis,
    Opus,
    RawVox,  // headerless, 8 kHz mono
    RawGsm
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

// Noise under a tone whose loudness moves, so that a variable-bitrate encoder varies its bitrate.
std::vector<float> varyingSignal(int sampleRate, int channels, double seconds);
// Writes a variable-bitrate MPEG layer III file (libsndfile through LAME, which starts it with a Xing
// header that tells the length); false when libsndfile refuses.
bool writeVbrMp3(const std::string& path, int sampleRate, int channels,
                 const std::vector<float>& interleaved);
// What an MP3 file holds, frame by frame.
struct Mp3Frames {
    int xingFrames = 0;  // frames holding a Xing, Info or VBRI header
    int audioFrames = 0;
    int samplesPerFrame = 0;
    int bitrates = 0;  // distinct bitrates among the audio frames
};
// Reads the frames of an MP3 file's bytes (after an ID3v2 tag).
Mp3Frames mp3Frames(const std::string& bytes);
// The file's bytes without its length header frames, as older encoders and stream dumps write MP3.
std::string withoutLengthHeader(const std::string& bytes);
std::string readBytes(const std::string& path);

// Measures of interleaved 16-bit sound, over frames [first, first + count) of one channel.
double rms(const std::vector<std::int16_t>& samples, int channels, int channel, std::size_t first,
           std::size_t count);
// The amplitude (0..1 of full scale) of the component at `frequency`, by the Goertzel algorithm.
double toneLevel(const std::vector<std::int16_t>& samples, int channels, int channel, int sampleRate,
                 double frequency, std::size_t first, std::size_t count);

}  // namespace ember::test
