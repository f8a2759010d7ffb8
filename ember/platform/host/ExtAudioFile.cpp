#include "ember/platform/host/ExtAudioFile.h"

#include <algorithm>
#include <cmath>

#include "ember/platform/host/AudioFile.h"

namespace ember::host {

namespace {

// Frames decoded at a time.
constexpr std::size_t kChunkFrames = 4096;

// A decoded sample in 16 bits. 16-bit data comes back exact (libsndfile hands it out as k / 32768);
// anything past full scale is held there rather than wrapping round to the other side.
std::int16_t toSixteenBits(float value) {
    if (std::isnan(value)) return 0;
    const float held = std::min(1.0f, std::max(-1.0f, value));
    const long scaled = std::lrint(held * 32768.0f);
    return static_cast<std::int16_t>(std::min(32767L, std::max(-32768L, scaled)));
}

}  // namespace

std::unique_ptr<ExtAudioFile> ExtAudioFile::open(const std::string& path, std::string* error) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        if (error) *error = AudioFile::openFailure(path);
        return nullptr;
    }
    // Samples are read as floats in [-1, 1] whatever the file stores.
    sf_command(file, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
    sf_command(file, SFC_SET_NORM_DOUBLE, nullptr, SF_TRUE);
    std::unique_ptr<ExtAudioFile> result(new ExtAudioFile());
    result->_file = file;
    result->_frames = info.frames > 0 ? info.frames : 0;

    AudioDataFormat& fileFormat = result->_fileFormat;
    fileFormat.sampleRate = info.samplerate;
    fileFormat.channelsPerFrame = info.channels;
    switch (info.format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_PCM_S8:
            fileFormat.bitsPerChannel = 8;
            break;
        case SF_FORMAT_PCM_U8:
            fileFormat.bitsPerChannel = 8;
            fileFormat.isSigned = false;
            break;
        case SF_FORMAT_PCM_16:
            fileFormat.bitsPerChannel = 16;
            break;
        case SF_FORMAT_PCM_24:
            fileFormat.bitsPerChannel = 24;
            break;
        case SF_FORMAT_PCM_32:
            fileFormat.bitsPerChannel = 32;
            break;
        case SF_FORMAT_FLOAT:
            fileFormat.bitsPerChannel = 32;
            fileFormat.isFloat = true;
            break;
        case SF_FORMAT_DOUBLE:
            fileFormat.bitsPerChannel = 64;
            fileFormat.isFloat = true;
            break;
        default:
            fileFormat.encoding = AudioDataFormat::Encoding::Compressed;
            break;
    }

    AudioDataFormat& client = result->_clientFormat;
    client.sampleRate = info.samplerate;
    client.encoding = AudioDataFormat::Encoding::LinearPCM;
    client.channelsPerFrame = info.channels;
    client.bitsPerChannel = 16;
    client.isSigned = true;
    client.isFloat = false;
    client.isBigEndian = false;
    return result;
}

ExtAudioFile::~ExtAudioFile() {
    if (_file) sf_close(_file);
}

std::int64_t ExtAudioFile::readFrames(std::int16_t* interleaved, std::size_t frames) {
    if (!interleaved) return -1;
    if (frames == 0) return 0;
    const std::size_t channels = static_cast<std::size_t>(std::max(1, _clientFormat.channelsPerFrame));
    const std::size_t want = std::min(frames, kChunkFrames);
    _decoded.resize(want * channels);
    const sf_count_t read = sf_readf_float(_file, _decoded.data(), static_cast<sf_count_t>(want));
    if (read < 0) return -1;
    if (read == 0 && sf_error(_file) != SF_ERR_NO_ERROR) return -1;
    const std::size_t samples = static_cast<std::size_t>(read) * channels;
    for (std::size_t i = 0; i < samples; ++i) interleaved[i] = toSixteenBits(_decoded[i]);
    return read;
}

bool ExtAudioFile::seek(std::int64_t frame) {
    return sf_seek(_file, static_cast<sf_count_t>(frame), SEEK_SET) >= 0;
}

}  // namespace ember::host
