#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ember::host {

// File-system queries and changes on absolute (or working-directory relative) paths.
// Stateless; safe from any thread.
class FileManager {
public:
    // The shared manager.
    static FileManager& defaultManager();

    // Whether something (file, directory, ...) exists at the path; symbolic links are followed.
    bool fileExistsAtPath(const std::string& path) const;
    // The same, also telling whether it is a directory.
    bool fileExistsAtPath(const std::string& path, bool& isDirectory) const;
    bool directoryExistsAtPath(const std::string& path) const;

    // Creates the directory and any missing parents (mode 0777 less the umask). True when the
    // directory exists afterwards; false (logged) when a component is not a directory or cannot be made.
    bool createDirectoryAtPath(const std::string& path) const;

    // Removes the tree at `path`: a walk that deletes entries before the directory holding them,
    // never follows symbolic links, and keeps at most 64 directories open. The first entry that
    // cannot be deleted is logged as "Fail to remove: <path> " and stops the walk; what was deleted
    // stays deleted. True when the walk completed (false for a path that does not exist).
    // Refuses, with a log line and false, the empty path, "/", the home folder and any folder that
    // holds the home folder.
    bool removeTreeAtPath(const std::string& path) const;

    // Opens a regular file for reading, close-on-exec. Anything else (a directory, a named pipe, a
    // device) is refused without blocking: a pipe with no writer would otherwise hang the open.
    // -1 (with the reason, nothing logged) on failure; the caller closes the descriptor. The file's
    // size at the open goes to size when it is given.
    int openRegularFile(const std::string& path, std::string* reason = nullptr, int64_t* size = nullptr) const;

    // Whole-file read. False (with the reason, nothing logged) when the file cannot be opened or read,
    // or is not a regular file.
    bool contentsAtPath(const std::string& path, std::vector<uint8_t>& out,
                        std::string* reason = nullptr) const;

    // Writes the bytes to a temporary file in the destination's folder, flushes it to the disk,
    // renames it over `path` and flushes the folder: afterwards `path` holds either its old content
    // or the complete new one, even after a crash. A new file gets mode 0644, a replaced one keeps
    // its mode. Every step is checked; a failure is logged, the temporary file removed, false returned.
    bool writeAtomically(const std::string& path, const void* bytes, size_t size) const;
    // The same write without the log line: null on success, else the step that failed, with its errno
    // in *error (0 when there is none).
    const char* writeAtomically(const std::string& path, const void* bytes, size_t size, int* error) const;
};

}  // namespace ember::host
