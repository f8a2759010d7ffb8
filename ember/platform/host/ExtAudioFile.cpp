#include "ember/platform/host/ExtAudioFile.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

AudioDataFormat storedFormat(const SF_INFO& info) {
    AudioDataFormat format;
    format.sampleRate = info.samplerate;
    format.channelsPerFrame = info.channels;
    switch (info.format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_PCM_S8:
            format.bitsPerChannel = 8;
            break;
        case SF_FORMAT_PCM_U8:
            format.bitsPerChannel = 8;
            format.isSigned = false;
            break;
        case SF_FORMAT_PCM_16:
            format.bitsPerChannel = 16;
            break;
        case SF_FORMAT_PCM_24:
            format.bitsPerChannel = 24;
            break;
        case SF_FORMAT_PCM_32:
            format.bitsPerChannel = 32;
            break;
        case SF_FORMAT_FLOAT:
            format.bitsPerChannel = 32;
            format.isFloat = true;
            break;
        case SF_FORMAT_DOUBLE:
            format.bitsPerChannel = 64;
            format.isFloat = true;
            break;
        default:
            format.encoding = AudioDataFormat::Encoding::Compressed;
            break;
    }
    return format;
}

// Decodes up to `frames` frames (at most a chunk) into the front of `into`, those in `held` first; the
// number decoded, 0 at the end, -1 on an error. libsndfile's VOX decoder works in whole bytes of two
// frames: asked for an odd count it drops the last frame of the byte it ends in. It is asked for an
// even count instead, and `held` keeps the frame over for the next call.
sf_count_t decodeFrames(SoundFileHandle& handle, std::size_t frames, std::vector<float>& into,
                        std::vector<float>& held) {
    const std::size_t channels = static_cast<std::size_t>(std::max(1, handle.info().channels));
    const std::size_t want = std::min(frames, kChunkFrames);
    if (!held.empty()) {
        const std::size_t given = std::min(want, held.size() / channels);
        into.resize(given * channels);
        std::copy_n(held.begin(), given * channels, into.begin());
        held.erase(held.begin(), held.begin() + static_cast<std::ptrdiff_t>(given * channels));
        return static_cast<sf_count_t>(given);
    }
    const bool pairs = (handle.info().format & SF_FORMAT_SUBMASK) == SF_FORMAT_VOX_ADPCM;
    const std::size_t asked = pairs ? want + want % 2 : want;
    into.resize(asked * channels);
    const sf_count_t read = sf_readf_float(handle.file(), into.data(), static_cast<sf_count_t>(asked));
    if (read <= static_cast<sf_count_t>(want)) return read;
    held.assign(into.begin() + static_cast<std::ptrdiff_t>(want * channels),
                into.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(read) * channels));
    return static_cast<sf_count_t>(want);
}

// Decodes and drops up to `limit` frames; the number decoded, fewer when the stream ends first.
std::int64_t discardFrames(SoundFileHandle& handle, std::int64_t limit, std::vector<float>& scratch,
                           std::vector<float>& held) {
    std::int64_t done = 0;
    while (done < limit) {
        const std::int64_t left = std::min<std::int64_t>(limit - done, kChunkFrames);
        const sf_count_t read = decodeFrames(handle, static_cast<std::size_t>(left), scratch, held);
        if (read <= 0) break;
        done += read;
    }
    return done;
}

std::string describe(const SF_INFO& info) {
    return std::to_string(info.samplerate) + " Hz with " + std::to_string(info.channels) +
           (info.channels == 1 ? " channel" : " channels");
}

}  // namespace

std::unique_ptr<ExtAudioFile> ExtAudioFile::open(const std::string& path, std::string* error) {
    std::unique_ptr<SoundFileHandle> whole =
        SoundFileHandle::openPath(path, SoundFileHandle::End::Visible, error);
    if (!whole) return nullptr;
    const std::shared_ptr<SoundFileBytes> bytes = whole->bytes();
    std::unique_ptr<ExtAudioFile> result(new ExtAudioFile());
    result->_bytes = bytes;
    result->_rawFormat = whole->rawFormat();
    result->_fileFormat = storedFormat(whole->info());
    const std::vector<OggChain::Link> chain =
        whole->majorFormat() == SF_FORMAT_OGG ? OggChain::links(*bytes) : std::vector<OggChain::Link>();
    if (chain.size() > 1) {
        const SF_INFO first = whole->info();
        whole.reset();
        if (!result->openChain(chain, first, error)) return nullptr;
    } else {
        result->openStream(std::move(whole));
    }
    const SF_INFO& info = result->_handle->info();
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

void ExtAudioFile::openStream(std::unique_ptr<SoundFileHandle> whole) {
    _links.push_back(Link{whole->begin(), _bytes->size(), whole->lengthKnown() ? whole->info().frames : -1});
    if (whole->majorFormat() == SF_FORMAT_MPEG) {
        // Without a length header libsndfile's estimate would end the stream early: where the
        // decoder, kept from the end of the file, finds no length, it reads to the last frame.
        std::unique_ptr<SoundFileHandle> hidden =
            SoundFileHandle::open(_bytes, whole->begin(), _bytes->size(), SoundFileHandle::End::Hidden);
        if (hidden && !hidden->lengthKnown()) {
            _end = SoundFileHandle::End::Hidden;
            _links.back().frames = -1;
            whole = std::move(hidden);
        }
    }
    normalise(*whole);
    _handle = std::move(whole);
}

bool ExtAudioFile::openChain(const std::vector<OggChain::Link>& chain, const SF_INFO& first,
                             std::string* error) {
    for (std::size_t i = 0; i < chain.size(); ++i) {
        _links.push_back(Link{chain[i].begin, chain[i].end, -1});
        std::string reason;
        std::unique_ptr<SoundFileHandle> link = openLink(i, &reason);
        const std::string which = "link " + std::to_string(i + 1) + " of the " +
                                  std::to_string(chain.size()) + " of a chained Ogg stream";
        if (!link) {
            if (error) *error = which + " cannot be decoded (" + reason + ")";
            return false;
        }
        if (link->info().samplerate != first.samplerate || link->info().channels != first.channels) {
            if (error)
                *error = which + " is " + describe(link->info()) + " where the first is " + describe(first) +
                         ": links that differ are not played";
            return false;
        }
        if (link->lengthKnown()) _links.back().frames = link->info().frames;
        if (i == 0) _handle = std::move(link);
    }
    return true;
}

ExtAudioFile::~ExtAudioFile() = default;

void ExtAudioFile::normalise(SoundFileHandle& handle) {
    // Samples are read as floats in [-1, 1] whatever the file stores.
    sf_command(handle.file(), SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
    sf_command(handle.file(), SFC_SET_NORM_DOUBLE, nullptr, SF_TRUE);
}

std::unique_ptr<SoundFileHandle> ExtAudioFile::openLink(std::size_t index, std::string* error) const {
    std::unique_ptr<SoundFileHandle> handle =
        SoundFileHandle::open(_bytes, _links[index].begin, _links[index].end, _end, error, _rawFormat);
    if (handle) normalise(*handle);
    return handle;
}

bool ExtAudioFile::useLink(std::size_t index) {
    _handle = openLink(index, nullptr);
    _link = index;
    _held.clear();
    return _handle != nullptr;
}

std::int64_t ExtAudioFile::countFrames(std::size_t index) const {
    Link& link = _links[index];
    if (link.frames >= 0) return link.frames;
    std::unique_ptr<SoundFileHandle> counter = openLink(index, nullptr);
    if (!counter) return 0;
    std::vector<float> scratch, held;
    link.frames = discardFrames(*counter, std::numeric_limits<std::int64_t>::max(), scratch, held);
    return link.frames;
}

std::int64_t ExtAudioFile::fileLengthFrames() const {
    std::int64_t total = 0;
    for (std::size_t i = 0; i < _links.size(); ++i) total += countFrames(i);
    return total;
}

std::int64_t ExtAudioFile::claimedLengthFrames() const {
    std::int64_t total = 0;
    for (const Link& link : _links) total += std::max<std::int64_t>(0, link.frames);
    return total;
}

std::int64_t ExtAudioFile::readFrames(std::int16_t* interleaved, std::size_t frames) {
    if (!interleaved) return -1;
    if (frames == 0) return 0;
    const std::size_t channels = static_cast<std::size_t>(std::max(1, _clientFormat.channelsPerFrame));
    for (;;) {
        if (!_handle) return -1;
        const sf_count_t read = decodeFrames(*_handle, frames, _decoded, _held);
        if (read < 0) return -1;
        if (read == 0) {
            if (sf_error(_handle->file()) != SF_ERR_NO_ERROR) return -1;
            if (_link + 1 >= _links.size()) return 0;
            if (!useLink(_link + 1)) return -1;  // the next link of a chain
            continue;
        }
        const std::size_t samples = static_cast<std::size_t>(read) * channels;
        for (std::size_t i = 0; i < samples; ++i) interleaved[i] = toSixteenBits(_decoded[i]);
        return read;
    }
}

bool ExtAudioFile::seek(std::int64_t frame) {
    if (frame < 0) return false;
    std::size_t index = 0;
    std::int64_t start = 0;
    // Frame 0 lies in the first link: no link is decoded to learn that.
    while (frame > 0 && index + 1 < _links.size()) {
        const std::int64_t frames = countFrames(index);
        if (frame < start + frames) break;
        start += frames;
        ++index;
    }
    // A stream libsndfile cannot seek is opened again and decoded from its beginning.
    const bool reopen = index != _link || !_handle || !_handle->seekable();
    if (reopen && !useLink(index)) return false;
    const std::int64_t offset = frame - start;
    if (_handle->seekable()) {
        _held.clear();
        return sf_seek(_handle->file(), static_cast<sf_count_t>(offset), SEEK_SET) >= 0;
    }
    return discardFrames(*_handle, offset, _decoded, _held) == offset;
}

}  // namespace ember::host
