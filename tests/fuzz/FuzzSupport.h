#pragma once

#include <dirent.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace ember::fuzz {

inline volatile unsigned sink;

}  // namespace ember::fuzz

// Each fuzz program includes this header from its one source file. The log lines of rejected input
// are not what is fuzzed: standard output goes nowhere (libFuzzer reports on standard error).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!std::freopen("/dev/null", "w", stdout)) std::perror("freopen");
    return 0;
}

namespace ember::fuzz {

// A folder of this process for the files a target writes, removed at exit; in memory where the
// system has one, so that flushing files to the disk costs nothing.
inline char scratchPath[256];

// Empties the scratch folder (it holds plain files only).
inline void clearScratchFolder() {
    DIR* dir = ::opendir(scratchPath);
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") ::unlink((std::string(scratchPath) + "/" + name).c_str());
    }
    ::closedir(dir);
}

inline const char* scratchFolder() {
    if (!scratchPath[0]) {
        const char* tmp = std::getenv("TMPDIR");
        const char* base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : tmp ? tmp : "/tmp";
        std::snprintf(scratchPath, sizeof scratchPath, "%s/ember-fuzz-XXXXXX", base);
        if (!::mkdtemp(scratchPath)) std::abort();
        std::atexit([] {
            clearScratchFolder();
            ::rmdir(scratchPath);
        });
    }
    return scratchPath;
}

// Writes the bytes to a file of the scratch folder; its full path.
inline std::string writeScratchFile(const std::string& name, const uint8_t* data, size_t size) {
    const std::string path = std::string(scratchFolder()) + "/" + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) std::abort();
    if (size && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);
    return path;
}

}  // namespace ember::fuzz
