/*
 * Finds the folder that holds the program's resources and builds checked paths into it. The root
 * is worked out on first use and cached under the mutex; setting one, directly or from the command
 * line, replaces the cached value and keeps the default from being looked up. A lookup copies the
 * root under the lock, then joins and tests the path without holding it.
 */
#include "ember/platform/host/Bundle.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace ember::host {

namespace {

// A lone "/" is kept, since stripping it would turn the file system's root into an empty path;
// "res//" becomes "res".
std::string withoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

void appendComponent(std::string& path, const std::string& component) {
    if (component.empty()) return;
    if (!path.empty() && path.back() != '/') path += '/';
    path += component;
}

}  // namespace

Bundle& Bundle::mainBundle() {
    static Bundle bundle;
    return bundle;
}

Bundle::Bundle(std::string resourcePath)
    : _resourcePath(withoutTrailingSlash(std::move(resourcePath))), _resolved(true) {}

std::string Bundle::resourcePath() const {
    std::lock_guard<std::mutex> lock(_mutex);
    if (!_resolved) {
        _resourcePath = defaultResourcePath();
        _resolved = true;
    }
    return _resourcePath;
}

void Bundle::setResourcePath(const std::string& path) {
    std::lock_guard<std::mutex> lock(_mutex);
    _resourcePath = withoutTrailingSlash(path);
    _resolved = true;
}

// Kept arguments are moved down over the removed ones: app --resources d x ends as app x, with
// argc 2 and nulls behind it. When the option is repeated the last one wins, and a final
// --resources with no value stays in argv.
bool Bundle::setResourcePathFromArguments(int& argc, char** argv) {
    static const char kOption[] = "--resources";
    const size_t optionLength = sizeof(kOption) - 1;
    bool found = false;
    int out = 1;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strncmp(arg, kOption, optionLength) == 0 && arg[optionLength] == '=') {
            setResourcePath(arg + optionLength + 1);
            found = true;
        } else if (std::strcmp(arg, kOption) == 0 && i + 1 < argc) {
            setResourcePath(argv[++i]);
            found = true;
        } else {
            argv[out++] = argv[i];
        }
    }
    if (argc > 0) {
        for (int i = out; i < argc; ++i) argv[i] = nullptr;
        argc = out;
    }
    return found;
}

std::string Bundle::pathForResource(const std::string& name, const std::string& type,
                                    const std::string& directory) const {
    if (name.empty()) return std::string();
    std::string path = resourcePath();
    appendComponent(path, directory);
    appendComponent(path, type.empty() ? name : name + "." + type);
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) return std::string();
    return path;
}

std::string Bundle::defaultResourcePath() {
    const char* fromEnvironment = std::getenv("EMBER_RESOURCES");
    if (fromEnvironment && *fromEnvironment) return withoutTrailingSlash(fromEnvironment);
    std::string directory = executableDirectory();
    if (directory.empty()) return "Resources";
    appendComponent(directory, "Resources");
    return directory;
}

std::string Bundle::executableDirectory() {
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) return std::string();
        // readlink cuts a long path short without saying so and writes no terminating zero, so a
        // completely filled buffer counts as cut and is doubled for another try.
        if (static_cast<size_t>(length) < buffer.size()) {
            std::string path(buffer.data(), static_cast<size_t>(length));
            const size_t slash = path.rfind('/');
            if (slash == std::string::npos) return std::string();
            return slash == 0 ? std::string("/") : path.substr(0, slash);
        }
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace ember::host
