#pragma once

#include <cstdint>

#include "ember/platform/host/SoundFileBytes.h"

namespace ember::host {

// Where the MPEG audio frames of a file begin. libsndfile recognises an MPEG stream only when a
// frame starts right at its beginning (or right after an ID3v2 tag); a file named .mp3 that does not
// (a stream dump cut inside a frame, or junk before the first frame) it hands to the decoder by its
// name, which a file opened by the host does not give it.
class MpegStream {
public:
    // The offset of the first frame header that the header of a next frame follows where the first
    // one's length says, looked for past an ID3v2 tag and within 64 KiB; -1 when there is none.
    static std::int64_t firstFrame(const SoundFileBytes& bytes);

    // The length in bytes of the frame whose header these 4 bytes are; 0 when they are not a frame
    // header (or one of a free-format stream, whose length the header does not give).
    static int frameLength(const std::uint8_t* header);
};

}  // namespace ember::host
