#pragma once

#include <string>

namespace ember::test {

// A fresh folder under $TMPDIR (or /tmp), removed with everything in it on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder's path, with no trailing slash.
    const std::string& path() const { return _path; }
    // path() + "/" + relative
    std::string file(const std::string& relative) const;
    // Writes bytes to path() + "/" + relative, creating the folders on the way; returns the full path.
    std::string write(const std::string& relative, const std::string& bytes) const;

private:
    std::string _path;
};

}  // namespace ember::test
