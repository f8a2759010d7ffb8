#pragma once

#include <AL/al.h>

#include <cstddef>
#include <string>

namespace ember::audio {

// Decoding a whole sound file into PCM for an OpenAL buffer. Each function returns data from the C
// allocator (the caller frees it with free()) and sets the size in bytes, the OpenAL format and the
// sample rate; on failure it logs the reason and returns null.

// The largest decoded sound accepted, in bytes.
inline constexpr std::size_t kMaxDecodedSoundBytes = std::size_t{256} << 20;

// Files named *.wav (any case) or without an extension go to loadWavFileForOpenAL, others to
// loadExtAudioFileForOpenAL.
void* loadAudioFileForOpenAL(const std::string& path, std::size_t* size, ALenum* format, ALsizei* rate);
// Linear PCM of 1 or 2 channels, 8 (unsigned) or 16 bits, little-endian, kept as stored.
void* loadWavFileForOpenAL(const std::string& path, std::size_t* size, ALenum* format, ALsizei* rate);
// Any file the decoder reads (MP3 included), 1 or 2 channels, decoded to 16-bit signed interleaved.
void* loadExtAudioFileForOpenAL(const std::string& path, std::size_t* size, ALenum* format, ALsizei* rate);

// The extension of the path's last component, without the dot ("" when there is none).
std::string pathExtension(const std::string& path);

}  // namespace ember::audio
