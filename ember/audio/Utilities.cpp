/*
 * Turns a relative sound path into a bundle path by cutting it at its last slash: sfx/boom.wav is
 * looked up as boom.wav in sfx, and boom.wav with an empty directory.
 */
#include "ember/audio/Utilities.h"

#include "ember/audio/AudioServices.h"

namespace ember::audio {

std::string SEUtilities::fullPathFromRelativePath(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    const size_t slash = path.rfind('/');
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string directory = slash == std::string::npos ? std::string() : path.substr(0, slash);
    const std::string found = AudioServices::get().pathForResource(file, directory);
    return found.empty() ? path : found;
}

}  // namespace ember::audio
