/*
 * Works out where the application keeps its data, documents, preferences and caches, and creates
 * those folders as they are asked for. A data folder set by code or by the command line wins, then
 * EMBER_DATA_DIR, then the XDG variables, then the home folder, then the temporary folder. The
 * name and the override sit behind one mutex, and paths are computed anew on each call, so both
 * should be set before the first folder is used; files already written do not move.
 */
#include "ember/platform/host/StandardFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "ember/platform/host/HostLog.h"
#include "ember/platform/host/FileManager.h"

namespace ember::host {

namespace {

// The mutex guards both strings, and readers get copies. It is not recursive, so no function here
// may call another that locks it while holding it.
struct Settings {
    std::mutex mutex;
    std::string applicationName = "ember";
    std::string dataOverride;  // absolute, with a trailing "/"; empty when none
};

Settings& settings() {
    static Settings s;
    return s;
}

// An empty path becomes "/".
std::string withSlash(std::string path) {
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

// The root "/" keeps its slash; "/home/a//" becomes "/home/a".
std::string withoutSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// With the working directory /srv/app, "save" becomes "/srv/app/save/". An empty folder would
// become "/", so callers test for that first.
std::string absoluteFolder(const std::string& folder) {
    if (folder.empty() || folder[0] == '/') return withSlash(folder);
    // With a null buffer getcwd allocates the result itself, so it must be freed; free accepts the
    // null of a failure.
    char* cwd = ::getcwd(nullptr, 0);
    std::string base = cwd ? cwd : "";
    std::free(cwd);
    if (base.empty()) return withSlash(folder);
    return withSlash(withSlash(base) + folder);
}

// The value of an XDG variable when it is set to an absolute path, else empty.
std::string xdgVariable(const char* name) {
    // The XDG rules say that a relative path here is to be ignored.
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? withSlash(value) : std::string();
}

// $HOME/<relative>/, or the temporary folder when no home is known.
std::string underHome(const char* relative) {
    const std::string home = homeFolder();
    if (!home.empty()) return withSlash(withSlash(home) + relative);
    // Shared by all callers, so the warning is logged once per process even when several threads
    // get here together.
    static std::atomic<bool> warned{false};
    if (!warned.exchange(true))
        log("No home folder known: keeping the user's files in the temporary folder");
    const char* tmp = std::getenv("TMPDIR");
    return withSlash(withSlash(tmp && tmp[0] == '/' ? tmp : "/tmp") + relative);
}

std::string created(const std::string& folder) {
    FileManager::defaultManager().createDirectoryAtPath(folder);
    return folder;
}

}  // namespace

// The name becomes one folder in the paths below, so a slash or ".." would lead out of the base
// folder. A refused name leaves the earlier one in place.
void setApplicationName(const std::string& name) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos) {
        log("Refusing application name \"%s\": not a folder name", name.c_str());
        return;
    }
    std::lock_guard<std::mutex> lock(settings().mutex);
    settings().applicationName = name;
}

std::string applicationName() {
    std::lock_guard<std::mutex> lock(settings().mutex);
    return settings().applicationName;
}

void setDataFolderOverride(const std::string& folder) {
    // Made absolute now, so a later change of working directory does not move the folder. An empty
    // argument clears the override.
    const std::string absolute = folder.empty() ? std::string() : absoluteFolder(folder);
    std::lock_guard<std::mutex> lock(settings().mutex);
    settings().dataOverride = absolute;
}

std::string dataFolderOverride() {
    {
        std::lock_guard<std::mutex> lock(settings().mutex);
        if (!settings().dataOverride.empty()) return settings().dataOverride;
    }
    const char* env = std::getenv("EMBER_DATA_DIR");
    return env && *env ? absoluteFolder(env) : std::string();
}

bool applyDataFolderOption(int argc, const char* const* argv) {
    static const char kOption[] = "--data=";
    // The 7 characters of "--data=", without the terminating zero.
    const size_t length = sizeof kOption - 1;
    const char* folder = nullptr;
    for (int i = 1; i < argc && argv; ++i) {
        if (!argv[i] || std::strncmp(argv[i], kOption, length) != 0) continue;
        if (argv[i][length] == '\0') {
            log("Ignoring %s: no folder given", argv[i]);
            continue;
        }
        // No break, so the last usable option wins: "--data=a --data=b" gives "b", and an empty
        // one after them changes nothing.
        folder = argv[i] + length;
    }
    if (!folder) return false;
    setDataFolderOverride(folder);
    return true;
}

std::string dataFolder() {
    // An override is used as it is, without the application's name added.
    const std::string override = dataFolderOverride();
    if (!override.empty()) return created(override);
    std::string base = xdgVariable("XDG_DATA_HOME");
    if (base.empty()) base = underHome(".local/share");
    return created(base + applicationName() + "/");
}

std::string documentsFolder() {
    return created(dataFolder() + "Documents/");
}

std::string preferencesFolder() {
    return created(dataFolder() + "Preferences/");
}

std::string cachesFolder() {
    // Under an override the caches move inside the data folder, so that everything is in one
    // place; otherwise they have a base of their own.
    const std::string override = dataFolderOverride();
    if (!override.empty()) return created(override + "Caches/");
    std::string base = xdgVariable("XDG_CACHE_HOME");
    if (base.empty()) base = underHome(".cache");
    return created(base + applicationName() + "/");
}

// HOME comes first and the user database second; empty when neither gives an absolute path.
std::string homeFolder() {
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return withoutSlash(home);
    struct passwd entry;
    struct passwd* found = nullptr;
    char buffer[4096];
    // The strings in entry point into buffer, so the path is copied into the result before the
    // buffer goes out of scope.
    if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/') {
        return withoutSlash(found->pw_dir);
    }
    return {};
}

}  // namespace ember::host
