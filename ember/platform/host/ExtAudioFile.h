#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ember/platform/host/AudioDataFormat.h"
#include "ember/platform/host/OggChain.h"
#include "ember/platform/host/SoundFileBytes.h"
#include "ember/platform/host/SoundFileHandle.h"

namespace ember::host {

// An audio file decoded on the fly (compressed formats such as MP3 included) into the client format:
// signed 16-bit interleaved linear PCM at the file's own sample rate and channel count.
//
// Every frame of the stream is decoded, whatever length a header claims: an MPEG stream without a
// length header to the last frame, and a chained Ogg stream link after link (its links must share
// the first link's rate and channel count, or the file is refused).
class ExtAudioFile {
public:
    // Null when the file is missing, not a regular file or undecodable; `error` says why.
    static std::unique_ptr<ExtAudioFile> open(const std::string& path, std::string* error = nullptr);
    ~ExtAudioFile();
    ExtAudioFile(const ExtAudioFile&) = delete;
    ExtAudioFile& operator=(const ExtAudioFile&) = delete;

    // The file's own format (what it stores).
    const AudioDataFormat& fileDataFormat() const { return _fileFormat; }
    // The format frames are read in.
    const AudioDataFormat& clientDataFormat() const { return _clientFormat; }
    // The length in frames. Where the file tells none (an MPEG stream without a length header) the
    // first call decodes the stream once to count them.
    std::int64_t fileLengthFrames() const;
    // What the file tells of its length without being decoded: the sum of the lengths its links tell,
    // short of the whole where some tell none (0 when none does). Only a hint of the room needed.
    std::int64_t claimedLengthFrames() const;

    // Reads up to `frames` frames (possibly fewer than are left); the number read, 0 at the end, -1 on
    // a decoding error. Every encoding is decoded to floats and scaled here: full scale is 32,768, and
    // what lies beyond it (float files, lossy decoders' overshoot) is held at the limits.
    std::int64_t readFrames(std::int16_t* interleaved, std::size_t frames);
    // Moves to a frame (0 = start); false when the file cannot seek there. A stream that libsndfile
    // cannot seek is opened again and decoded up to the frame.
    bool seek(std::int64_t frame);

private:
    // One stream of the file: the whole file, or one link of a chained Ogg stream.
    struct Link {
        std::int64_t begin = 0;
        std::int64_t end = 0;
        std::int64_t frames = -1;  // -1 while unknown
    };

    ExtAudioFile() = default;
    // The file as one stream, or as the links of a chained Ogg stream (false, with the reason, when
    // a link cannot be decoded or differs from the first in rate or channels).
    void openStream(std::unique_ptr<SoundFileHandle> whole);
    bool openChain(const std::vector<OggChain::Link>& chain, const SF_INFO& first, std::string* error);
    static void normalise(SoundFileHandle& handle);
    std::unique_ptr<SoundFileHandle> openLink(std::size_t index, std::string* error) const;
    bool useLink(std::size_t index);
    std::int64_t countFrames(std::size_t index) const;

    std::shared_ptr<SoundFileBytes> _bytes;
    SoundFileHandle::End _end = SoundFileHandle::End::Visible;
    int _rawFormat = 0;  // of a headerless file, which libsndfile is told again at every reopen
    mutable std::vector<Link> _links;  // their lengths counted when first needed
    std::size_t _link = 0;             // the link being read
    std::unique_ptr<SoundFileHandle> _handle;
    AudioDataFormat _fileFormat;
    AudioDataFormat _clientFormat;
    std::vector<float> _decoded;
    std::vector<float> _held;  // frames the decoder gave beyond what was asked, handed out next
};

}  // namespace ember::host
