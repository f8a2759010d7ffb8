#pragma once

#include <cstdio>
#include <string>

namespace ember {

// Opens a file for reading (an fopen mode starting with "r", without "+") when it is a regular file,
// close-on-exec. Anything else (a directory, a named pipe, a device) is refused without blocking: a
// pipe with no writer would otherwise hold the open for good. Every reader of the core opens its
// files here. Null, with the reason and nothing logged, on failure.
std::FILE* openRegularFile(const std::string& path, const char* mode, std::string* reason = nullptr);

}  // namespace ember
