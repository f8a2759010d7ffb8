/*
 * Reads whole files into strings with POSIX calls. readRegularFile opens the path, checks the type
 * on the open descriptor and reads to the end, reporting failure through its return value.
 * readFile wraps it and turns a failure into an exception.
 */
#include "Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace resgen {

bool readRegularFile(const std::string& path, std::string& out, std::string* reason, bool* missing) {
    if (missing) *missing = false;
    // An error of 0 means that no errno applies, so the reason gets no system text.
    auto failed = [&](const char* what, int error) {
        if (reason) *reason = std::string(what) + (error ? std::string(" (") + std::strerror(error) + ")" : "");
        return false;
    };
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (missing) *missing = errno == ENOENT;
        return failed("cannot open", errno);
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        // Saved first, because close may change errno.
        const int error = errno;
        close(fd);
        return failed("cannot read the file status", error);
    }
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        return failed("not a regular file", 0);
    }
    // A regular file never makes a read wait, with or without O_NONBLOCK.
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            close(fd);
            return failed("read error", error);
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    // Assigned at the very end, so a failed read leaves the caller's string as it was.
    out = std::move(bytes);
    return true;
}

std::string readFile(const std::string& path) {
    std::string bytes, reason;
    if (!readRegularFile(path, bytes, &reason)) throw std::runtime_error("cannot read " + path + ": " + reason);
    return bytes;
}

}  // namespace resgen
