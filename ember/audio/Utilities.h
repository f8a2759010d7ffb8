#pragma once

#include <string>

namespace ember::audio {

// Where the audio engine finds its sound files.
class SEUtilities {
public:
    // Absolute paths unchanged; others looked up in the main bundle (directory part and last
    // component), or returned as given when the bundle has no such file.
    static std::string fullPathFromRelativePath(const std::string& path);
};

}  // namespace ember::audio
