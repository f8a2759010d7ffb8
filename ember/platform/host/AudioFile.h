#pragma once

#include <sndfile.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "ember/platform/host/AudioDataFormat.h"
#include "ember/platform/host/SoundFileHandle.h"

namespace ember::host {

// An audio file read as it is stored: its data format and its raw sample bytes, undecoded.
// Opens whatever libsndfile reads (WAV, AIFF, CAF, FLAC, MP3...); only linear PCM can be read raw.
class AudioFile {
public:
    // Null when the file is missing, not a regular file or not an audio file libsndfile understands;
    // `error` says why (a file that is there but damaged is not reported as missing).
    static std::unique_ptr<AudioFile> open(const std::string& path, std::string* error = nullptr);
    ~AudioFile();
    AudioFile(const AudioFile&) = delete;
    AudioFile& operator=(const AudioFile&) = delete;

    const AudioDataFormat& dataFormat() const { return _format; }
    // What the header claims the audio data holds, in bytes (0 for compressed data).
    std::uint64_t audioDataByteCount() const { return _byteCount; }

    // Reads up to `size` raw bytes (whole frames) from the current position; 0 at the end, -1 on error
    // or for data that is not linear PCM.
    std::int64_t readBytes(void* buffer, std::size_t size);

private:
    AudioFile() = default;

    std::unique_ptr<SoundFileHandle> _handle;
    AudioDataFormat _format;
    std::uint64_t _byteCount = 0;
};

}  // namespace ember::host
