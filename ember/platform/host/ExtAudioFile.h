#pragma once

#include <sndfile.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ember/platform/host/AudioDataFormat.h"

namespace ember::host {

// An audio file decoded on the fly (compressed formats such as MP3 included) into the client format:
// signed 16-bit interleaved linear PCM at the file's own sample rate and channel count.
class ExtAudioFile {
public:
    // Null when the file is missing or undecodable; `error` says why.
    static std::unique_ptr<ExtAudioFile> open(const std::string& path, std::string* error = nullptr);
    ~ExtAudioFile();
    ExtAudioFile(const ExtAudioFile&) = delete;
    ExtAudioFile& operator=(const ExtAudioFile&) = delete;

    // The file's own format (what it stores).
    const AudioDataFormat& fileDataFormat() const { return _fileFormat; }
    // The format frames are read in.
    const AudioDataFormat& clientDataFormat() const { return _clientFormat; }
    // The length the header claims, in frames; compressed files may decode to a different length.
    std::int64_t fileLengthFrames() const { return _frames; }

    // Reads up to `frames` frames (possibly fewer than are left); the number read, 0 at the end, -1 on
    // a decoding error. Every encoding is decoded to floats and scaled here: full scale is 32,768, and
    // what lies beyond it (float files, lossy decoders' overshoot) is held at the limits.
    std::int64_t readFrames(std::int16_t* interleaved, std::size_t frames);
    // Moves to a frame (0 = start); false when the file cannot seek there.
    bool seek(std::int64_t frame);

private:
    ExtAudioFile() = default;

    SNDFILE* _file = nullptr;
    AudioDataFormat _fileFormat;
    AudioDataFormat _clientFormat;
    std::int64_t _frames = 0;
    std::vector<float> _decoded;
};

}  // namespace ember::host
