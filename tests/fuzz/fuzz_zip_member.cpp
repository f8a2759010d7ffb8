// Zip archives as getFileDataFromZip reads them: any bytes, one member name.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ember/core/FileUtils.h"

namespace {

// Set once by the initializer, then the same file is rewritten for every input and unlinked at
// exit.
std::string archivePath;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Every rejected archive is logged on standard output; libFuzzer reports on standard error.
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, STDOUT_FILENO);
    const char* tmp = std::getenv("TMPDIR");
    // mkstemp replaces the six X characters in place, so afterwards the pattern holds the real
    // file name.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz-zip-XXXXXX";
    const int fd = ::mkstemp(&pattern[0]);
    if (fd < 0) std::abort();
    ::close(fd);
    archivePath = pattern;
    std::atexit([] { ::unlink(archivePath.c_str()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Truncating drops the previous input: 10 bytes written after a 100-byte archive leave a
    // 10-byte file, with no old tail.
    const int fd = ::open(archivePath.c_str(), O_WRONLY | O_TRUNC);
    if (fd < 0) return 0;
    const bool written = ::write(fd, data, size) == static_cast<ssize_t>(size);
    ::close(fd);
    if (!written) return 0;

    ember::FileUtils* files = ember::FileUtils::getInstance();
    for (const char* name : {"a.txt", "dir/b.bin"}) {
        // Starting at -1 shows whether the call set the length: a null result must report 0, and a
        // non-null one may be empty but not negative.
        ssize_t length = -1;
        unsigned char* bytes = files->getFileDataFromZip(archivePath, name, &length);
        if (!bytes) {
            if (length != 0) __builtin_trap();
            continue;
        }
        if (length < 0) __builtin_trap();
        volatile unsigned char sum = 0;
        for (ssize_t i = 0; i < length; ++i) sum = static_cast<unsigned char>(sum + bytes[i]);
        std::free(bytes);
    }
    return 0;
}
