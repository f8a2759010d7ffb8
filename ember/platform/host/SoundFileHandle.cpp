/*
 * Opens a stretch of a sound file with libsndfile, which reads it through the callbacks at the
 * end. openPath tries the data as it is and falls back on the file's extension only when
 * libsndfile does not recognise it. Each attempt goes through open, which makes a fresh handle
 * over the same shared bytes. The callbacks work on _position, counted from _begin, so the decoder
 * sees the stretch as a complete file starting at 0.
 */
#include "ember/platform/host/SoundFileHandle.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "ember/platform/host/MpegStream.h"

namespace ember::host {

namespace {

// What libsndfile's "format not recognised" error reads.
bool notRecognised(const std::string& reason) {
    // Matches libsndfile's message text, which open passes on unchanged in this case.
    return reason.find("not recognised") != std::string::npos;
}

std::string lowerExtension(const std::string& name) {
    const std::size_t slash = name.rfind('/');
    const std::size_t dot = name.rfind('.');
    // A dot before the last slash belongs to a folder: "a.b/clip" has no extension, while
    // "a/clip.MP3" gives "mp3".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
    std::string extension = name.substr(dot + 1);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

// The raw format libsndfile reads a headerless file of that name in, 0 for none.
int rawFormatByName(const std::string& extension) {
    if (extension == "au" || extension == "snd") return SF_FORMAT_RAW | SF_FORMAT_ULAW;
    if (extension == "vox" || extension == "vox8") return SF_FORMAT_RAW | SF_FORMAT_VOX_ADPCM;
    if (extension == "gsm") return SF_FORMAT_RAW | SF_FORMAT_GSM610;
    return 0;
}

}  // namespace

std::unique_ptr<SoundFileHandle> SoundFileHandle::openPath(const std::string& path, End visibility,
                                                           std::string* error) {
    const std::shared_ptr<SoundFileBytes> bytes = SoundFileBytes::open(path, error);
    if (!bytes) return nullptr;
    std::string reason;
    std::unique_ptr<SoundFileHandle> handle = open(bytes, 0, bytes->size(), visibility, &reason);
    if (handle) return handle;
    // A file that was recognised but failed for another reason is not retried by name; its own
    // error is the useful one.
    if (!notRecognised(reason)) {
        if (error) *error = reason;
        return nullptr;
    }
    const std::string extension = lowerExtension(path);
    if (extension == "mp3") {
        const std::int64_t first = MpegStream::firstFrame(*bytes);
        if (first < 0) {
            if (error) *error = "damaged, or not a sound file that can be decoded";
            return nullptr;
        }
        // Starts the stretch at the first MPEG frame, so whatever bytes come before it are hidden
        // from the decoder.
        return open(bytes, first, bytes->size(), visibility, error);
    }
    if (const int raw = rawFormatByName(extension))
        return open(bytes, 0, bytes->size(), visibility, error, raw);
    if (error) *error = reason;
    return nullptr;
}

std::unique_ptr<SoundFileHandle> SoundFileHandle::open(std::shared_ptr<SoundFileBytes> bytes,
                                                       std::int64_t begin, std::int64_t end, End visibility,
                                                       std::string* error, int rawFormat) {
    // An empty stretch (begin equal to end) passes this check and is left to libsndfile to judge.
    if (!bytes || begin < 0 || end < begin || end > bytes->size()) {
        if (error) *error = "no such stretch of the file";
        return nullptr;
    }
    std::unique_ptr<SoundFileHandle> handle(new SoundFileHandle());
    handle->_bytes = std::move(bytes);
    handle->_begin = begin;
    handle->_length = end - begin;
    handle->_endHidden = visibility == End::Hidden;
    handle->_rawFormat = rawFormat;
    // For raw data libsndfile takes the format, rate and channels from the caller, as there is no
    // header to read. In the other case _info stays zeroed and the open fills it in.
    if (rawFormat != 0) {
        handle->_info.format = rawFormat;
        handle->_info.samplerate = 8000;
        handle->_info.channels = 1;
    }
    SF_VIRTUAL_IO io{&SoundFileHandle::length, &SoundFileHandle::seekTo, &SoundFileHandle::read,
                     &SoundFileHandle::write, &SoundFileHandle::tell};
    // libsndfile copies the io table, so that may be local, but it keeps the handle's address for
    // the callbacks. The handle must therefore stay where it is, which the unique_ptr and the
    // deleted copy ensure.
    handle->_file = sf_open_virtual(&io, SFM_READ, &handle->_info, handle.get());
    if (!handle->_file) {
        if (error) {
            // libsndfile's error of a failed open is process-wide, and some of its codecs report a file
            // they cannot decode as one that does not exist, which this one does.
            const std::string reason = sf_strerror(nullptr);
            *error = reason.find("does not exist") != std::string::npos
                         ? "damaged, or not a sound file that can be decoded"
                         : reason;
        }
        return nullptr;
    }
    return handle;
}

SoundFileHandle::~SoundFileHandle() {
    // Runs before the members are destroyed, so _bytes is still there if closing calls back. _file
    // is null after a failed open.
    if (_file) sf_close(_file);
}

sf_count_t SoundFileHandle::length(void* self) {
    return static_cast<SoundFileHandle*>(self)->_length;
}

// Returns the new position within the stretch, or -1 with the position unchanged.
sf_count_t SoundFileHandle::seekTo(sf_count_t offset, int whence, void* self) {
    SoundFileHandle& h = *static_cast<SoundFileHandle*>(self);
    sf_count_t base = 0;
    switch (whence) {
        case SEEK_SET:
            base = 0;
            break;
        case SEEK_CUR:
            base = h._position;
            break;
        case SEEK_END:
            // Refusing this seek is how End::Hidden keeps the decoder from finding the end.
            if (h._endHidden) return -1;
            base = h._length;
            break;
        default:
            return -1;
    }
    const sf_count_t to = base + offset;
    // The end itself is a valid position: in a stretch of 100 bytes, 100 is accepted and 101
    // refused.
    if (to < 0 || to > h._length) return -1;
    h._position = to;
    return to;
}

sf_count_t SoundFileHandle::read(void* buffer, sf_count_t count, void* self) {
    SoundFileHandle& h = *static_cast<SoundFileHandle*>(self);
    if (count <= 0 || h._position >= h._length) return 0;
    // Stops at the end of the stretch even if the file goes on: with _length 500 and _position
    // 480, a request for 64 bytes reads 20.
    const sf_count_t wanted = std::min<sf_count_t>(count, h._length - h._position);
    const std::int64_t got =
        h._bytes->readAt(h._begin + h._position, buffer, static_cast<std::size_t>(wanted));
    // A read error looks like the end of the data to libsndfile, and the position does not move.
    if (got <= 0) return 0;
    h._position += got;
    return got;
}

// The handle is opened for reading only; this fills the table's slot and accepts no bytes.
sf_count_t SoundFileHandle::write(const void*, sf_count_t, void*) {
    return 0;
}

sf_count_t SoundFileHandle::tell(void* self) {
    return static_cast<SoundFileHandle*>(self)->_position;
}

}  // namespace ember::host
