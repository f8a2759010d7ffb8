/*
 * Holds the descriptor of a regular file and reads from it at explicit offsets; the descriptor is
 * closed with the last shared_ptr.
 */
#include "ember/platform/host/SoundFileBytes.h"

#include <unistd.h>

#include <cerrno>

#include "ember/platform/host/FileManager.h"

namespace ember::host {

std::shared_ptr<SoundFileBytes> SoundFileBytes::open(const std::string& path, std::string* error) {
    std::int64_t size = 0;
    const int fd = FileManager::defaultManager().openRegularFile(path, error, &size);
    if (fd < 0) return nullptr;
    return std::shared_ptr<SoundFileBytes>(new SoundFileBytes(fd, size));
}

SoundFileBytes::~SoundFileBytes() {
    ::close(_fd);
}

std::int64_t SoundFileBytes::readAt(std::int64_t offset, void* buffer, std::size_t count) const {
    if (offset < 0) return -1;
    std::size_t done = 0;
    while (done < count) {
        // pread leaves the descriptor's own position alone, so readers sharing it do not disturb
        // each other. It may return less than asked, hence the loop.
        const ssize_t got = ::pread(_fd, static_cast<char*>(buffer) + done, count - done,
                                    static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
        if (got < 0) {
            // A signal interrupted the read before any data came; try again.
            if (errno == EINTR) continue;
            return -1;
        }
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<std::int64_t>(done);
}

}  // namespace ember::host
