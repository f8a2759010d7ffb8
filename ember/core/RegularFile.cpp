/*
 * Opens the path without blocking, checks the kind of file on the open descriptor, restores
 * blocking reads and wraps the descriptor in a stdio stream.
 */
#include "ember/core/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ember {

std::FILE* openRegularFile(const std::string& path, const char* mode, std::string* reason) {
    auto failed = [&](const char* what, int error) -> std::FILE* {
        if (reason)
            *reason = std::string(what) + (error ? std::string(" (") + std::strerror(error) + ")" : "");
        return nullptr;
    };
    if (!mode || mode[0] != 'r' || std::strchr(mode, '+')) return failed("not a mode for reading", 0);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return failed("cannot open", errno);
    // The error number is passed by value, so close cannot overwrite it before the reason is
    // built.
    auto closeFailed = [&](const char* what, int error) {
        ::close(fd);
        return failed(what, error);
    };
    struct stat st;
    if (::fstat(fd, &st) != 0) return closeFailed("cannot read the file status", errno);
    // Checking the descriptor rather than the path ensures that the file examined is the one read.
    if (!S_ISREG(st.st_mode)) return closeFailed("not a regular file", 0);
    // Reads block as usual from here on.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return closeFailed("cannot open", errno);
    std::FILE* file = ::fdopen(fd, mode);
    if (!file) return closeFailed("cannot open", errno);
    // The stream now owns the descriptor, and fclose closes both.
    return file;
}

}  // namespace ember
