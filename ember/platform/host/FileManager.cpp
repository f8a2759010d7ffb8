/*
 * Answers path queries, makes folders, removes trees, reads whole files and replaces files
 * atomically, straight on POSIX calls. Reads pass through openRegularFile, which vets the
 * descriptor before contentsAtPath drains it. Writes fill and flush a temporary file in the
 * target's own folder and rename it over the target; only then are leftovers of dead writers swept
 * away and the folder flushed. No state is kept between calls, so concurrent writers meet only on
 * disk, where a lock on each temporary file tells live ones from stale ones.
 */
#include "ember/platform/host/FileManager.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ember/platform/host/HostLog.h"

namespace ember::host {

namespace {

// Passed to nftw as its descriptor limit. A deeper tree is still walked in full: nftw then closes
// and reopens folders, which costs time only.
constexpr int kMaxWalkDescriptors = 64;

// Callback of nftw: a non-zero return ends the walk and becomes nftw's own result. ::remove
// unlinks files and links and removes folders, which must be empty by then, so the walk has to be
// depth first.
int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
    if (::remove(path) != 0) {
        log("Fail to remove: %s ", path);
        return 1;
    }
    return 0;
}

// Device and inode together identify a file whatever path led to it, so links, ".." or doubled
// slashes make no difference. An inode number alone may repeat on another device.
bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether `target` is the folder at `folder` or one that holds it (walking up to "/").
bool isFolderOrAncestor(const struct stat& target, const std::string& folder) {
    // An unset HOME arrives here as an empty string and matches nothing.
    if (folder.empty() || folder[0] != '/') return false;
    char* real = ::realpath(folder.c_str(), nullptr);
    // With links resolved, cutting off the last name gives the true parent. When realpath fails,
    // the path is walked as given, and prefixes that stat cannot find are passed over.
    std::string path = real ? real : folder;
    std::free(real);
    for (;;) {
        struct stat st;
        if (::stat(path.empty() ? "/" : path.c_str(), &st) == 0 && sameFile(st, target)) return true;
        if (path.empty() || path == "/") return false;
        // "/home/a" is followed by "/home" and then by the empty string, which stands for "/" in
        // the stat above and ends the walk.
        const size_t slash = path.find_last_of('/');
        path = slash == std::string::npos ? std::string() : path.substr(0, slash);
    }
}

// The home folder from the user database, so that it stays protected when HOME is unset or points
// elsewhere. Empty when the lookup fails, which isFolderOrAncestor takes as no match.
std::string passwordHome() {
    struct passwd entry;
    struct passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir) {
        return found->pw_dir;
    }
    return {};
}

// "a/b" gives "a", "/b" gives "/" and "b" gives ".". The result is never empty, which
// writeAtomically relies on when it looks at the last character.
std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// A write may take fewer bytes than asked, or be interrupted before taking any, so the loop
// carries on from where the last one stopped. On failure errno is left for the caller.
bool writeAll(int fd, const void* bytes, size_t size) {
    const char* p = static_cast<const char*>(bytes);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Gives the temporary file the target's mode and the bytes, flushes it to the disk and closes it.
// Null on success, else the failed step with its errno in `error`.
const char* fillTemporary(int fd, const std::string& target, const void* bytes, size_t size, int& error) {
    const char* step = nullptr;
    struct stat existing;
    // The mask keeps the permission, set-id and sticky bits and drops the file type. The mode is
    // set explicitly because mkostemp creates its file with 0600.
    const mode_t mode = ::stat(target.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : 0644;
    if (::fchmod(fd, mode) != 0) {
        step = "cannot set the mode";
    } else if (!writeAll(fd, bytes, size)) {
        step = "write failed";
    } else if (::fsync(fd) != 0) {
        step = "flush to disk failed";
    }
    // Saved before close, which may overwrite errno. The descriptor is closed on every path, but a
    // failing close is reported only when no earlier step failed.
    if (step) error = errno;
    if (::close(fd) != 0 && !step) {
        step = "close failed";
        error = errno;
    }
    return step;
}

// Temporary files of a target are "<folder>/.<name>.XXXXXX", the name cut to 200 bytes.
std::string temporaryStem(const std::string& name) {
    // "save.dat" gives ".save.dat.". With the six random characters a name has at most 1 + 200 + 1
    // + 6 = 208 bytes, within the usual limit of 255 even for a long target name.
    return "." + name.substr(0, 200) + ".";
}

// For the stem ".a.txt." the entry ".a.txt.Qz81bC" matches, while ".a.txt.backup1" does not, its
// suffix having seven characters.
bool isTemporaryOf(const char* entry, const std::string& stem) {
    if (std::strncmp(entry, stem.c_str(), stem.size()) != 0) return false;
    const char* suffix = entry + stem.size();
    if (std::strlen(suffix) != 6) return false;
    for (const char* c = suffix; *c; ++c) {
        // The cast matters: isalnum is undefined for negative values, which bytes above 127 become
        // where char is signed.
        if (!std::isalnum(static_cast<unsigned char>(*c))) return false;
    }
    return true;
}

// Removes the temporary files of a target left by writers that were killed mid-write. A writer holds
// a lock on its temporary file while it lives, so a file nobody holds locked is stale.
void removeStaleTemporaries(const std::string& folder, const std::string& stem, const std::string& own) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    while (const struct dirent* entry = ::readdir(dir)) {
        if (!isTemporaryOf(entry->d_name, stem) || own == entry->d_name) continue;
        // A link under such a name is not followed, and a named pipe does not block the open.
        const int fd = ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat st;
        // A lock held by a living writer makes flock fail at once instead of waiting, and the file
        // stays. Only regular files get as far as the lock, which the close below releases.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

}  // namespace

// Built on the first call; the language makes that initialisation safe when several threads arrive
// together.
FileManager& FileManager::defaultManager() {
    static FileManager manager;
    return manager;
}

// A dangling link counts as absent, since stat looks for what it points to.
bool FileManager::fileExistsAtPath(const std::string& path) const {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool FileManager::fileExistsAtPath(const std::string& path, bool& isDirectory) const {
    struct stat st;
    // Set before the early return, so the caller's variable is defined even when nothing exists.
    isDirectory = false;
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return false;
    isDirectory = S_ISDIR(st.st_mode);
    return true;
}

bool FileManager::directoryExistsAtPath(const std::string& path) const {
    bool isDirectory = false;
    return fileExistsAtPath(path, isDirectory) && isDirectory;
}

bool FileManager::createDirectoryAtPath(const std::string& path) const {
    if (path.empty()) {
        log("Cannot create a folder at the empty path");
        return false;
    }
    if (directoryExistsAtPath(path)) return true;
    // Every prefix ending before a "/", then the whole path.
    for (size_t pos = path.find('/', 1);; pos = path.find('/', pos + 1)) {
        const std::string prefix = pos == std::string::npos ? path : path.substr(0, pos);
        // "/a/b" yields "/a" and then "/a/b". A prefix ending in "/" comes from a doubled or
        // trailing slash, and its folder was dealt with one step earlier.
        if (!prefix.empty() && prefix.back() != '/' && ::mkdir(prefix.c_str(), 0777) != 0) {
            const int error = errno;
            // EEXIST is no failure in itself: the folder may have been there, or another process
            // may have just made it. What exists must still prove to be a folder.
            if (error != EEXIST) {
                log("Cannot create folder %s: %s", prefix.c_str(), std::strerror(error));
                return false;
            }
            if (!directoryExistsAtPath(prefix)) {
                log("Cannot create folder %s: %s is not a folder", path.c_str(), prefix.c_str());
                return false;
            }
        }
        if (pos == std::string::npos) break;
    }
    return directoryExistsAtPath(path);
}

bool FileManager::removeTreeAtPath(const std::string& path) const {
    if (path.empty()) {
        log("Refusing to remove the empty path");
        return false;
    }
    struct stat target;
    // stat follows links, so a link to the home folder is refused like the folder itself. A
    // dangling link fails here, skips the guard and is removed as a link.
    if (::stat(path.c_str(), &target) == 0) {
        const char* env = std::getenv("HOME");
        if (isFolderOrAncestor(target, "/") || isFolderOrAncestor(target, env ? env : "") ||
            isFolderOrAncestor(target, passwordHome())) {
            log("Refusing to remove %s: it is the root or home folder or holds the home folder",
                       path.c_str());
            return false;
        }
    }
    return ::nftw(path.c_str(), removeEntry, kMaxWalkDescriptors, FTW_DEPTH | FTW_PHYS) == 0;
}

namespace {

// The reason a read was refused, for callers that want it: what failed, and the system's word on why.
void tellReason(std::string* reason, const char* what, int error) {
    // A missing file gives "cannot open (No such file or directory)"; error 0 leaves the step
    // alone, without brackets.
    if (reason) *reason = std::string(what) + (error ? std::string(" (") + std::strerror(error) + ")" : "");
}

}  // namespace

int FileManager::openRegularFile(const std::string& path, std::string* reason, int64_t* size) const {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        tellReason(reason, "cannot open", errno);
        return -1;
    }
    struct stat st;
    const bool statted = ::fstat(fd, &st) == 0;
    // Taken before close can change errno. It stays 0 for something that is not a regular file, as
    // no system call failed there.
    const int error = statted ? 0 : errno;
    if (!statted || !S_ISREG(st.st_mode)) {
        ::close(fd);
        tellReason(reason, statted ? "not a regular file" : "cannot read the file status", error);
        return -1;
    }
    // The descriptor is handed out as a plain one: reads block as usual from here on.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int fcntlError = errno;
        ::close(fd);
        tellReason(reason, "cannot open", fcntlError);
        return -1;
    }
    if (size) *size = static_cast<int64_t>(st.st_size);
    return fd;
}

bool FileManager::contentsAtPath(const std::string& path, std::vector<uint8_t>& out,
                                 std::string* reason) const {
    int64_t size = 0;
    const int fd = openRegularFile(path, reason, &size);
    if (fd < 0) return false;
    // Collected apart from the caller's vector, which stays untouched when a read fails.
    std::vector<uint8_t> bytes;
    bytes.resize(size > 0 ? static_cast<size_t>(size) : 0);
    size_t used = 0;
    for (;;) {
        // The room also keeps the end recognisable, since a read of zero bytes would return 0 too
        // early. A 10-byte file fills its buffer, grows it to 4106, reads 0 and is cut back to 10.
        if (used == bytes.size()) bytes.resize(bytes.size() + 4096);  // the file may have grown
        const ssize_t n = ::read(fd, bytes.data() + used, bytes.size() - used);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            ::close(fd);
            tellReason(reason, "read error", error);
            return false;
        }
        if (n == 0) break;
        used += static_cast<size_t>(n);
    }
    ::close(fd);
    bytes.resize(used);
    out = std::move(bytes);
    return true;
}

bool FileManager::writeAtomically(const std::string& path, const void* bytes, size_t size) const {
    int error = 0;
    const char* step = writeAtomically(path, bytes, size, &error);
    if (!step) return true;
    // The error is 0 when the path names no file, where strerror would have nothing to tell.
    if (error) {
        log("Cannot write %s: %s (%s)", path.c_str(), step, std::strerror(error));
    } else {
        log("Cannot write %s: %s", path.c_str(), step);
    }
    return false;
}

const char* FileManager::writeAtomically(const std::string& path, const void* bytes, size_t size,
                                         int* error) const {
    *error = 0;
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // A path ending in "/" leaves an empty name; like "." and "..", it stands for a folder, which
    // a file cannot replace.
    if (name.empty() || name == "." || name == "..") return "not a file name";
    const std::string folder = folderOf(path);
    const std::string stem = temporaryStem(name);
    // The same folder means the same file system, which rename needs. The root already ends in "/"
    // and gets no second one.
    std::string temp = folder + (folder.back() == '/' ? "" : "/") + stem + "XXXXXX";
    const int fd = ::mkostemp(&temp[0], O_CLOEXEC);
    if (fd < 0) {
        *error = errno;
        return "cannot create a temporary file";
    }
    // Locked until the rename is done (the duplicate keeps the lock past the checked close), so
    // another writer's clean-up never takes this file for a stale one.
    ::flock(fd, LOCK_EX);
    // A flock belongs to the open file, which both descriptors share, so it lasts until the second
    // one is closed too.
    const int lock = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);

    const char* step = fillTemporary(fd, path, bytes, size, *error);
    if (!step && ::rename(temp.c_str(), path.c_str()) != 0) {
        step = "cannot replace the file";
        *error = errno;
    }
    // Removed while the lock is still held, so no other writer's sweep competes for it.
    if (step) ::unlink(temp.c_str());
    if (lock >= 0) ::close(lock);
    if (step) return step;
    // The last stem.size() + 6 characters are the bare file name: for "/d/a" the 12 characters of
    // "/d/.a.k3Xw9Z" less 3 and 6 leave offset 3, ".a.k3Xw9Z".
    removeStaleTemporaries(folder, stem, temp.substr(temp.size() - stem.size() - 6));
    // Make the rename itself durable. Some file systems cannot flush a folder; only a real I/O error
    // means the new file may not survive a crash.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        const bool ioError = ::fsync(dir) != 0 && errno == EIO;
        ::close(dir);
        if (ioError) {
            *error = EIO;
            // The rename has already happened, so the path holds the new bytes despite this
            // failure.
            return "flushing the folder failed";
        }
    }
    return nullptr;
}

}  // namespace ember::host
