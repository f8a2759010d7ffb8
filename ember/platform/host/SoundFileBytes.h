#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace ember::host {

// A sound file opened by the host itself rather than by the decoder, whose own open refuses long
// paths and would block on a named pipe. Read at offsets, so that several decoders can share it.
class SoundFileBytes {
public:
    // Null, with the reason in `error`, when the path is not a regular file that can be opened.
    static std::shared_ptr<SoundFileBytes> open(const std::string& path, std::string* error = nullptr);
    ~SoundFileBytes();
    SoundFileBytes(const SoundFileBytes&) = delete;
    SoundFileBytes& operator=(const SoundFileBytes&) = delete;

    std::int64_t size() const { return _size; }
    // Reads up to `count` bytes at `offset`; the number read (short only at the end), -1 on an error.
    std::int64_t readAt(std::int64_t offset, void* buffer, std::size_t count) const;

private:
    SoundFileBytes(int fd, std::int64_t size) : _fd(fd), _size(size) {}

    int _fd;
    std::int64_t _size;
};

}  // namespace ember::host
