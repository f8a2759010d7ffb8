#pragma once

#include <sndfile.h>

#include <cstdint>
#include <memory>
#include <string>

#include "ember/platform/host/SoundFileBytes.h"

namespace ember::host {

// libsndfile reading a stretch of a sound file's bytes (the whole file, or one link of a chained Ogg
// stream) through its virtual I/O, so that it never opens a path itself.
class SoundFileHandle {
public:
    // Whether the decoder may look at the end of the stretch. An MPEG decoder that can, and finds no
    // length header, estimates the length from the first frame's bitrate and reads no further than
    // its estimate; one that cannot reads every frame, and reports the length as unknown.
    enum class End { Visible, Hidden };

    // Null, with the reason in `error`, when libsndfile cannot read the stretch [begin, end). A
    // nonzero `rawFormat` reads headerless data in that format, as 8 kHz mono.
    static std::unique_ptr<SoundFileHandle> open(std::shared_ptr<SoundFileBytes> bytes, std::int64_t begin,
                                                 std::int64_t end, End visibility,
                                                 std::string* error = nullptr, int rawFormat = 0);
    // The whole file at `path`, opened by the host. Where libsndfile does not recognise the data it
    // goes by the file's name: a name ending .mp3 is decoded from its first MPEG frame, and the names
    // of headerless telephone formats (.au, .snd, .vox, .gsm) are read as 8 kHz mono raw data.
    static std::unique_ptr<SoundFileHandle> openPath(const std::string& path, End visibility,
                                                     std::string* error = nullptr);
    ~SoundFileHandle();
    SoundFileHandle(const SoundFileHandle&) = delete;
    SoundFileHandle& operator=(const SoundFileHandle&) = delete;

    SNDFILE* file() const { return _file; }
    // The file's bytes, to open other stretches of it.
    const std::shared_ptr<SoundFileBytes>& bytes() const { return _bytes; }
    // Where the stretch starts in the file.
    std::int64_t begin() const { return _begin; }
    const SF_INFO& info() const { return _info; }
    int majorFormat() const { return _info.format & SF_FORMAT_TYPEMASK; }
    // The raw format the stretch was opened with (0 when libsndfile recognised it), for opening it again.
    int rawFormat() const { return _rawFormat; }
    // Whether the stream told its length in frames (info().frames).
    bool lengthKnown() const { return _info.frames >= 0 && _info.frames != SF_COUNT_MAX; }
    bool seekable() const { return _info.seekable != 0 && lengthKnown(); }

private:
    SoundFileHandle() = default;

    static sf_count_t length(void* self);
    static sf_count_t seekTo(sf_count_t offset, int whence, void* self);
    static sf_count_t read(void* buffer, sf_count_t count, void* self);
    static sf_count_t write(const void* buffer, sf_count_t count, void* self);
    static sf_count_t tell(void* self);

    std::shared_ptr<SoundFileBytes> _bytes;
    std::int64_t _begin = 0;
    std::int64_t _length = 0;
    std::int64_t _position = 0;
    bool _endHidden = false;
    int _rawFormat = 0;
    SNDFILE* _file = nullptr;
    SF_INFO _info{};
};

}  // namespace ember::host
