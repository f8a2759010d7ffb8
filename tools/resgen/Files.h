#pragma once

#include <string>

namespace resgen {

// The whole file at `path` in `out`. Only a regular file is read, and its open never waits: a named
// pipe in its place would otherwise hold the build for good. False, with the reason, when it cannot
// be read; *missing then tells whether nothing is at the path.
bool readRegularFile(const std::string& path, std::string& out, std::string* reason, bool* missing = nullptr);

// The whole file; a runtime_error naming the file and the reason when it cannot be read.
std::string readFile(const std::string& path);

}  // namespace resgen
