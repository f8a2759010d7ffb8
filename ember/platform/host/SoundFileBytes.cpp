#include "ember/platform/host/SoundFileBytes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "ember/platform/host/FileManager.h"

namespace ember::host {

std::shared_ptr<SoundFileBytes> SoundFileBytes::open(const std::string& path, std::string* error) {
    const int fd = FileManager::defaultManager().openRegularFile(path, error);
    if (fd < 0) return nullptr;
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        if (error) *error = std::string("cannot read the file status (") + std::strerror(errno) + ")";
        ::close(fd);
        return nullptr;
    }
    return std::shared_ptr<SoundFileBytes>(new SoundFileBytes(fd, static_cast<std::int64_t>(status.st_size)));
}

SoundFileBytes::~SoundFileBytes() {
    ::close(_fd);
}

std::int64_t SoundFileBytes::readAt(std::int64_t offset, void* buffer, std::size_t count) const {
    if (offset < 0) return -1;
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = ::pread(_fd, static_cast<char*>(buffer) + done, count - done,
                                    static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
        if (got < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<std::int64_t>(done);
}

}  // namespace ember::host
