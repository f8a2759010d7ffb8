#include "ember/platform/host/ExtAudioFile.h"

namespace ember::host {

std::unique_ptr<ExtAudioFile> ExtAudioFile::open(const std::string& path, std::string* error) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        if (error) *error = sf_strerror(nullptr);
        return nullptr;
    }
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
    const sf_count_t read = sf_readf_short(_file, interleaved, static_cast<sf_count_t>(frames));
    if (read < 0) return -1;
    if (read == 0 && sf_error(_file) != SF_ERR_NO_ERROR) return -1;
    return read;
}

bool ExtAudioFile::seek(std::int64_t frame) {
    return sf_seek(_file, static_cast<sf_count_t>(frame), SEEK_SET) >= 0;
}

}  // namespace ember::host
