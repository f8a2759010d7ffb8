#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "ember/core/Data.h"
#include "ember/core/Value.h"

namespace ember {

// The engine's gate to files: short resource names are resolved through the search paths and the
// resolution order (every search path, and within it every resolution directory), and each answer is
// cached under the name asked for. Reads never raise: an unreadable file gives an empty result.
//
// Abstract; the platform class supplies the writable folder, the existence test, the bundle lookup and
// property lists. Used from the main thread; a loader thread may read files by absolute path, which
// never touches the cache.
class FileUtils {
public:
    // The single instance, made by the installed factory (and initialised) on first use; null when
    // initialisation fails or no factory is installed.
    static FileUtils* getInstance();
    static void destroyInstance();

    // Makes the platform's file utilities, not yet initialised; null when it cannot.
    using InstanceFactory = FileUtils* (*)();
    // The platform installs its factory at start-up; without one there is nothing to make.
    static void setInstanceFactory(InstanceFactory factory);

    // The file system's careful operations, which the platform installs (the host's file manager).
    // Replaces the file atomically: a complete new file or the old one. Null on success, else the step
    // that failed, with its errno in *error (0 when there is none).
    using AtomicWriter = const char* (*)(const std::string& nativePath, const void* bytes, size_t size,
                                         int* error);
    // Removes the tree depth first without following links; refuses the root folder, the home folder
    // and every folder that holds it. Without them nothing is written and nothing removed.
    using TreeRemover = bool (*)(const std::string& nativePath);
    static void setFileSystem(AtomicWriter writer, TreeRemover remover);

    virtual ~FileUtils();

    virtual void purgeFullPathCache();
    // Name asked for -> full path found.
    const std::unordered_map<std::string, std::string>& getFullPathCache() const { return _fullPathCache; }

    // The whole file as text, up to its first zero byte; "" when it cannot be read.
    virtual std::string getStringFromFile(const std::string& filename);
    // The whole file; empty when it cannot be read.
    virtual Data getDataFromFile(const std::string& filename);
    // The whole file in a buffer from the C allocator that the caller frees; null on failure. *size is
    // set to the number of bytes read (0 on failure).
    virtual unsigned char* getFileData(const std::string& filename, const char* mode, ssize_t* size);
    // One member of a zip archive (exact, case-sensitive name) in a buffer from the C allocator; null
    // on failure, which is logged with the archive's path and the reason.
    virtual unsigned char* getFileDataFromZip(const std::string& zipFilePath, const std::string& filename,
                                              ssize_t* size);

    // The full path of a resource name; "" when nothing is found (misses are not cached).
    virtual std::string fullPathForFilename(const std::string& filename) const;

    // Reads a property list with metadata/version 1 and takes its "filenames" map as the lookup
    // dictionary; anything else leaves the dictionary as it is.
    virtual void loadFilenameLookupFromFile(const std::string& filename);
    virtual void setFilenameLookup(const ValueMap& filenameLookupDict);
    // The directory of relativeFile (through its last "/") followed by the remapped name.
    virtual std::string fullPathRelativeToFile(const std::string& filename,
                                               const std::string& relativeFile) const;

    // Replace the list (emptying the cache); the empty entry is appended when missing.
    virtual void setResolutionOrder(const std::vector<std::string>& searchResolutionsOrder);
    // Inserts one directory first or last; the cache is kept.
    virtual void addResolutionOrder(const std::string& order, bool front = false);
    virtual const std::vector<std::string>& getResolutionOrder() const;

    // Replace the list (emptying the cache); the default resource root is appended when missing.
    virtual void setSearchPaths(const std::vector<std::string>& searchPaths);
    virtual const std::vector<std::string>& getSearchPaths() const;

    // The writable folder, with a trailing "/".
    virtual std::string getWritablePath() const = 0;
    virtual void setWritablePath(const std::string& writablePath);

    virtual void setReportMissingFiles(bool reportMissingFiles);
    virtual bool isReportMissingFiles() const;

    // Property lists; the base reads nothing and writes nothing.
    virtual ValueMap getValueMapFromFile(const std::string& filename);
    virtual ValueMap getValueMapFromData(const char* filedata, int filesize);
    virtual bool writeToFile(const ValueMap& dict, const std::string& fullPath);

    // Writers replace the file atomically (a complete new file or nothing changes) and return whether
    // the whole file reached the disk.
    virtual bool writeStringToFile(const std::string& dataStr, const std::string& fullPath);
    virtual bool writeDataToFile(const Data& data, const std::string& fullPath);
    virtual bool writeValueMapToFile(const ValueMap& dict, const std::string& fullPath);
    virtual bool writeValueVectorToFile(const ValueVector& vecData, const std::string& fullPath);

    // Every file the base opens goes through this; unchanged here.
    virtual std::string toNativePath(const std::string& path) const;

    virtual ValueVector getValueVectorFromFile(const std::string& filename);

    virtual bool isFileExist(const std::string& filename) const;
    // From the last "." to the end, lower-cased; "" without a ".".
    virtual std::string getFileExtension(const std::string& filePath) const;
    virtual bool isAbsolutePath(const std::string& path) const;
    virtual bool isDirectoryExist(const std::string& dirPath) const;
    virtual bool createDirectory(const std::string& dirPath);
    // Removes the tree at a path ending in "/", deepest entries first, without following links, through
    // the installed file system. The root folder, the home folder and the folders that hold it are
    // refused.
    virtual bool removeDirectory(const std::string& dirPath);
    virtual bool removeFile(const std::string& filepath);
    virtual bool renameFileInDirectory(const std::string& path, const std::string& oldname,
                                       const std::string& name);
    virtual bool renameFile(const std::string& oldfullpath, const std::string& newfullpath);
    // 0 when the name resolves to nothing, -1 when the file's status cannot be read.
    virtual int64_t getFileSize(const std::string& filepath) const;

    // Adds a search path (the default resource root in front of a relative one) first or last; the
    // cache is kept.
    void addSearchPath(const std::string& path, bool front = false);

protected:
    FileUtils();

    virtual bool init();
    virtual std::string remapFilename(const std::string& filename) const;
    virtual bool isFileExistInternal(const std::string& filePath) const = 0;
    virtual bool isDirectoryExistInternal(const std::string& dirPath) const;
    virtual std::string getPathForFilename(const std::string& filename,
                                           const std::string& resolutionDirectory,
                                           const std::string& searchPath) const;
    virtual std::string getFullPathForDirectoryAndFilename(const std::string& directory,
                                                           const std::string& filename) const;

    // Behind getDataFromFile and getStringFromFile. Text mode leaves a terminating zero after the
    // bytes (not counted in the size).
    Data readFileContents(const std::string& filename, bool isText);

    ValueMap _filenameLookupDict;
    std::vector<std::string> _searchResolutionsOrderArray;
    std::vector<std::string> _searchPathArray;
    std::string _defaultResRootPath;
    mutable std::unordered_map<std::string, std::string> _fullPathCache;
    std::string _writablePath;

    static FileUtils* s_sharedFileUtils;

private:
    static bool s_reportMissingFiles;
    static InstanceFactory s_instanceFactory;
    static AtomicWriter s_atomicWriter;
    static TreeRemover s_treeRemover;
};

}  // namespace ember
