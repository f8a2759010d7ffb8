/*
 * Gives a test its own folder: the constructor lets mkdtemp pick a unique name, write() fills the
 * folder, and the destructor deletes the tree. Failed creation or writing throws
 * std::runtime_error, while removal errors are ignored.
 */
#include "tests/support/TempDir.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace ember::test {

namespace {

int removeEntry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

void makeParents(const std::string& path) {
    // Starting at 1 skips the root slash. For /tmp/x/a/b.txt this makes /tmp, /tmp/x and /tmp/x/a
    // but not b.txt; mkdir merely fails on folders that exist.
    for (size_t pos = path.find('/', 1); pos != std::string::npos; pos = path.find('/', pos + 1)) {
        ::mkdir(path.substr(0, pos).c_str(), 0755);
    }
}

}  // namespace

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/ember-test-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data())) throw std::runtime_error("mkdtemp failed for " + pattern);
    _path = buffer.data();
}

TempDir::~TempDir() {
    // FTW_DEPTH visits contents before their folder, since remove() needs it empty; FTW_PHYS keeps
    // the walk from following symbolic links.
    if (_path.size() > 5) ::nftw(_path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

std::string TempDir::file(const std::string& relative) const { return _path + "/" + relative; }

std::string TempDir::write(const std::string& relative, const std::string& bytes) const {
    const std::string full = file(relative);
    makeParents(full);
    FILE* f = std::fopen(full.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + full);
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first so the file is closed even after a short write; it also reports failed
    // flushing.
    if (std::fclose(f) != 0 || !ok) throw std::runtime_error("cannot write " + full);
    return full;
}

}  // namespace ember::test
