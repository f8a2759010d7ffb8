#pragma once

#include <AL/al.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ember/audio/SoundFileLoading.h"
#include "tests/fuzz/FuzzSupport.h"

namespace ember::fuzz {

using SoundDecoder = void* (*)(const std::string&, std::size_t*, ALenum*, ALsizei*);

// Writes the bytes as a file of the given name and decodes it; what comes out must be whole PCM of a
// format OpenAL takes, every byte of it readable.
inline void decodeSound(const char* name, const uint8_t* data, size_t size, SoundDecoder decode) {
    if (size > (1u << 20)) return;
    const std::string path = writeScratchFile(name, data, size);
    std::size_t bytes = 0;
    ALenum format = 0;
    ALsizei rate = 0;
    void* pcm = decode(path, &bytes, &format, &rate);
    if (pcm) {
        if (format < AL_FORMAT_MONO8 || format > AL_FORMAT_STEREO16) __builtin_trap();
        if (rate <= 0 || bytes > audio::kMaxDecodedSoundBytes) __builtin_trap();
        const int frameBytes = (format == AL_FORMAT_MONO8 ? 1 : format == AL_FORMAT_STEREO16 ? 4 : 2);
        if (bytes % static_cast<std::size_t>(frameBytes) != 0) __builtin_trap();
        unsigned sum = 0;
        for (std::size_t i = 0; i < bytes; ++i) sum += static_cast<const uint8_t*>(pcm)[i];
        sink = sum;
        std::free(pcm);
    }
    ::unlink(path.c_str());
}

}  // namespace ember::fuzz
