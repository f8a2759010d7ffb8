/*
 * Opens a sound file through libsndfile, describes its sample layout and hands out its samples as
 * raw, unconverted bytes. open fills the format and the byte count once; readBytes then relies on
 * that format to refuse compressed files and to keep reads on frame boundaries. The handle lives
 * as long as the AudioFile, and reads continue from its current position.
 */
#include "ember/platform/host/AudioFile.h"

#include <limits>

namespace ember::host {

namespace {

// Bits per sample of the raw linear PCM subtypes; 0 for everything else.
int pcmBits(int subtype) {
    switch (subtype) {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8:
            return 8;
        case SF_FORMAT_PCM_16:
            return 16;
        case SF_FORMAT_PCM_24:
            return 24;
        case SF_FORMAT_PCM_32:
            return 32;
        // Float and integer samples of 32 bits give the same width here; open tells them apart
        // through isFloat.
        case SF_FORMAT_FLOAT:
            return 32;
        case SF_FORMAT_DOUBLE:
            return 64;
        default:
            return 0;
    }
}

}  // namespace

std::unique_ptr<AudioFile> AudioFile::open(const std::string& path, std::string* error) {
    std::unique_ptr<SoundFileHandle> handle =
        SoundFileHandle::openPath(path, SoundFileHandle::End::Visible, error);
    if (!handle) return nullptr;
    SNDFILE* file = handle->file();
    const SF_INFO info = handle->info();
    std::unique_ptr<AudioFile> result(new AudioFile());
    // Moving the unique_ptr does not move the handle it owns, so file is still good for the
    // sf_command below.
    result->_handle = std::move(handle);
    AudioDataFormat& format = result->_format;
    format.sampleRate = info.samplerate;
    format.channelsPerFrame = info.channels;
    const int subtype = info.format & SF_FORMAT_SUBMASK;
    const int bits = pcmBits(subtype);
    if (bits == 0) {
        format.encoding = AudioDataFormat::Encoding::Compressed;
        format.bitsPerChannel = 0;
    } else {
        format.encoding = AudioDataFormat::Encoding::LinearPCM;
        format.bitsPerChannel = bits;
        format.isFloat = subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE;
        format.isSigned = subtype != SF_FORMAT_PCM_U8;
        // Raw bytes need swapping on this (little-endian) host exactly when the file stores big-endian.
        format.isBigEndian = bits > 8 && sf_command(file, SFC_RAW_DATA_NEEDS_ENDSWAP, nullptr, 0) == SF_TRUE;
        // 16-bit stereo has 4 bytes a frame, so 1000 frames make 4000 bytes. A product too large
        // for 64 bits is held at the maximum instead of wrapping round.
        const std::uint64_t bytesPerFrame = static_cast<std::uint64_t>(format.bytesPerFrame());
        const std::uint64_t frames = info.frames > 0 ? static_cast<std::uint64_t>(info.frames) : 0;
        result->_byteCount =
            bytesPerFrame != 0 && frames > std::numeric_limits<std::uint64_t>::max() / bytesPerFrame
                ? std::numeric_limits<std::uint64_t>::max()
                : frames * bytesPerFrame;
    }
    return result;
}

AudioFile::~AudioFile() = default;

std::int64_t AudioFile::readBytes(void* buffer, std::size_t size) {
    if (_format.encoding != AudioDataFormat::Encoding::LinearPCM || !buffer) return -1;
    const std::size_t bytesPerFrame = static_cast<std::size_t>(_format.bytesPerFrame());
    if (bytesPerFrame == 0) return -1;
    // libsndfile's raw read wants whole frames: a buffer of 10 bytes with 4 a frame is read as 8,
    // and one smaller than a frame gives 0.
    const std::size_t whole = size - size % bytesPerFrame;
    if (whole == 0) return 0;
    SNDFILE* file = _handle->file();
    const sf_count_t read = sf_read_raw(file, buffer, static_cast<sf_count_t>(whole));
    if (read < 0) return -1;
    // A read of 0 is either the end of the data or a failure; the file's error state tells which.
    if (read == 0 && sf_error(file) != SF_ERR_NO_ERROR) return -1;
    return read;
}

}  // namespace ember::host
