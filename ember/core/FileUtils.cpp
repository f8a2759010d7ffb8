/*
 * Turns short resource names into full paths and reads, writes, renames and removes files behind
 * one shared, platform-supplied object. A relative name is remapped through the lookup dictionary,
 * then tried against the search paths and resolution directories, and a hit is kept in
 * _fullPathCache. The readers take the resolved path through toNativePath and openRegularFile;
 * writing and tree removal are delegated to the installed function pointers. The platform must
 * therefore call setInstanceFactory before the first getInstance, and setFileSystem before
 * anything is written. Replacing the dictionary or a whole list empties the cache, because cached
 * answers depend on them.
 */
#include "ember/core/FileUtils.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <minizip/unzip.h>

#include "ember/core/Log.h"
#include "ember/core/RegularFile.h"

namespace ember {

// These members are process-wide and are read and written without a lock. The factory, the file
// system functions and the reporting flag outlive destroyInstance, so an instance made later works
// with the same ones.
FileUtils* FileUtils::s_sharedFileUtils = nullptr;
FileUtils::InstanceFactory FileUtils::s_instanceFactory = nullptr;
FileUtils::AtomicWriter FileUtils::s_atomicWriter = nullptr;
FileUtils::TreeRemover FileUtils::s_treeRemover = nullptr;
bool FileUtils::s_reportMissingFiles = true;

namespace {

// Largest zip member read into memory; a larger declared size is taken as a damaged archive.
constexpr uint64_t kMaxZipMemberSize = 256u << 20;

// The empty string is tested first because back() on it is undefined.
bool endsWithSlash(const std::string& s) {
    return !s.empty() && s.back() == '/';
}

// The size of a file opened by openRegularFile, or -1 when it cannot be found.
long regularFileLength(FILE* fp) {
    // Seeking to the end and asking for the position gives the length. The second seek goes back
    // to the start, so the caller's fread begins at byte 0.
    if (std::fseek(fp, 0, SEEK_END) != 0) return -1;
    const long length = std::ftell(fp);
    if (length < 0 || std::fseek(fp, 0, SEEK_SET) != 0) return -1;
    return length;
}

// minizip's open procedure: the archive is opened as every other file is, so that only a regular file
// is read. The reason of a refusal goes to the string the opaque pointer names.
voidpf openZipArchive(voidpf opaque, const void* filename, int /*mode*/) {
    // The opaque pointer is the one stored in procedures.opaque, the openFailure string of
    // getFileDataFromZip, so the reason can be logged there after the open has failed.
    return openRegularFile(static_cast<const char*>(filename), "rb", static_cast<std::string*>(opaque));
}

}  // namespace

FileUtils::FileUtils() = default;

FileUtils::~FileUtils() = default;

// Until an instance has been initialised the shared pointer stays null, so a call after a failed
// init runs the factory again. Callers have to handle a null result.
FileUtils* FileUtils::getInstance() {
    if (!s_sharedFileUtils) {
        if (!s_instanceFactory) {
            // The exchange lets just the first caller log, so repeated calls without a factory do
            // not flood the log.
            static std::atomic<bool> told{false};
            if (!told.exchange(true)) log("FileUtils::getInstance: no platform file utilities are installed");
            return nullptr;
        }
        s_sharedFileUtils = s_instanceFactory();
        // init is virtual and runs after construction, so the platform class's override is the one
        // called. An instance whose init fails is deleted and the pointer reset, so no
        // half-prepared object is handed out.
        if (s_sharedFileUtils && !s_sharedFileUtils->init()) {
            delete s_sharedFileUtils;
            s_sharedFileUtils = nullptr;
        }
    }
    return s_sharedFileUtils;
}

// An instance that already exists is kept; a new factory takes effect once destroyInstance has
// been called.
void FileUtils::setInstanceFactory(InstanceFactory factory) {
    s_instanceFactory = factory;
}

void FileUtils::setFileSystem(AtomicWriter writer, TreeRemover remover) {
    s_atomicWriter = writer;
    s_treeRemover = remover;
}

// Pointers obtained earlier from getInstance dangle after this. The next getInstance builds a
// fresh instance with an empty cache and freshly initialised search lists.
void FileUtils::destroyInstance() {
    delete s_sharedFileUtils;
    s_sharedFileUtils = nullptr;
}

// Seeds both lists with one entry so that the lookup loops run at least once. _defaultResRootPath
// is copied here, so a platform class has to set it before this runs.
bool FileUtils::init() {
    _searchPathArray.push_back(_defaultResRootPath);
    _searchResolutionsOrderArray.push_back("");
    return true;
}

void FileUtils::purgeFullPathCache() {
    _fullPathCache.clear();
}

// An absolute name skips the search and the cache in fullPathForFilename. Each failure returns
// Data::Null without logging here.
Data FileUtils::readFileContents(const std::string& filename, bool isText) {
    if (filename.empty()) return Data::Null;
    const std::string fullPath = toNativePath(fullPathForFilename(filename));
    if (fullPath.empty()) return Data::Null;
    FILE* fp = openRegularFile(fullPath, isText ? "rt" : "rb");
    if (!fp) return Data::Null;

    const long length = regularFileLength(fp);
    if (length < 0) {
        std::fclose(fp);
        return Data::Null;
    }
    // Text gets one extra byte for the terminator: a 10-byte file is given 11 bytes. An empty
    // binary file still asks for 1 byte, because malloc(0) may return null and would look like a
    // lack of memory.
    const size_t capacity = static_cast<size_t>(length) + (isText ? 1 : 0);
    auto* buffer = static_cast<unsigned char*>(std::malloc(capacity > 0 ? capacity : 1));
    if (!buffer) {
        std::fclose(fp);
        return Data::Null;
    }
    const size_t readSize = std::fread(buffer, 1, static_cast<size_t>(length), fp);
    std::fclose(fp);
    // readSize is at most length, so the index stays inside the extra byte even when the whole
    // file was read; after a short read the zero follows the bytes that did arrive.
    if (isText) buffer[readSize] = '\0';

    Data result;
    // With bytes read, the buffer is handed to result and is not freed here. With none it is freed
    // at once, so an empty file and an unreadable one both give an empty Data.
    if (readSize > 0) {
        result.fastSet(buffer, static_cast<ssize_t>(readSize));
    } else {
        std::free(buffer);
    }
    return result;
}

// Building the string from a bare pointer relies on the zero that readFileContents adds in text
// mode, and stops at the first zero byte in the file.
std::string FileUtils::getStringFromFile(const std::string& filename) {
    const Data data = readFileContents(filename, true);
    if (data.isNull()) return std::string();
    return std::string(reinterpret_cast<const char*>(data.getBytes()));
}

Data FileUtils::getDataFromFile(const std::string& filename) {
    return readFileContents(filename, false);
}

// Unlike readFileContents, the caller chooses the open mode, no terminator is added, and an empty
// file gives a non-null buffer with *size 0, which tells it apart from a failure.
unsigned char* FileUtils::getFileData(const std::string& filename, const char* mode, ssize_t* size) {
    if (size) *size = 0;
    if (filename.empty() || !mode) return nullptr;
    const std::string fullPath = toNativePath(fullPathForFilename(filename));
    if (fullPath.empty()) return nullptr;
    FILE* fp = openRegularFile(fullPath, mode);
    if (!fp) return nullptr;

    const long length = regularFileLength(fp);
    unsigned char* buffer = nullptr;
    // A negative length leaves the buffer null, so an unknown length and a failed allocation share
    // the exit below. The read after it can then rely on length being at least 0.
    if (length >= 0) buffer = static_cast<unsigned char*>(std::malloc(length > 0 ? length : 1));
    if (!buffer) {
        std::fclose(fp);
        return nullptr;
    }
    const size_t readSize = std::fread(buffer, 1, static_cast<size_t>(length), fp);
    std::fclose(fp);
    if (size) *size = static_cast<ssize_t>(readSize);
    return buffer;
}

unsigned char* FileUtils::getFileDataFromZip(const std::string& zipFilePath, const std::string& filename,
                                             ssize_t* size) {
    if (size) *size = 0;
    if (zipFilePath.empty()) return nullptr;
    const std::string path = toNativePath(zipFilePath);
    unzFile zip = nullptr;
    // The common failure exit. It captures zip by reference, so it works both before the archive
    // is open, when zip is null, and after. It does not free the member buffer or close the
    // current member; callers do that first.
    auto fail = [&](const char* reason) -> unsigned char* {
        if (zip) unzClose(zip);
        log("FileUtils::getFileDataFromZip: zip archive %s, member \"%s\": %s", path.c_str(),
            filename.c_str(), reason);
        return nullptr;
    };

    // fill_fopen64_filefunc supplies the stdio read, seek and close procedures and only the open
    // is replaced. That fits because openRegularFile also yields a FILE*.
    std::string openFailure;
    zlib_filefunc64_def procedures;
    fill_fopen64_filefunc(&procedures);
    procedures.zopen64_file = openZipArchive;
    procedures.opaque = &openFailure;
    zip = unzOpen2_64(path.c_str(), &procedures);
    // An empty openFailure means the open procedure gave no reason, so the generic message is
    // used.
    if (!zip) return fail(openFailure.empty() ? "not a readable zip archive" : openFailure.c_str());
    // A successful search makes the member current, and the info, open and read calls below act on
    // that current member. The 1 asks for a case-sensitive match.
    if (unzLocateFile(zip, filename.c_str(), 1) != UNZ_OK) return fail("no such member");
    char nameInArchive[260];
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(zip, &info, nameInArchive, sizeof nameInArchive, nullptr, 0, nullptr, 0) !=
        UNZ_OK) {
        return fail("unreadable directory entry");
    }
    // Bit 0 of a zip entry's flags marks encryption. No password is supplied here, so such a
    // member is refused before it is opened.
    if (info.flag & 1) return fail("encrypted");
    // Checked before the allocation, since the size comes from the archive itself. Exactly
    // 268435456 bytes (256 << 20) still passes, one more is refused. The limit also keeps the
    // casts to size_t and unsigned below from losing bits.
    if (info.uncompressed_size > kMaxZipMemberSize) return fail("declared size too large");
    if (unzOpenCurrentFile(zip) != UNZ_OK) return fail("cannot open the member");

    const size_t expected = static_cast<size_t>(info.uncompressed_size);
    auto* buffer = static_cast<unsigned char*>(std::malloc(expected > 0 ? expected : 1));
    if (!buffer) {
        unzCloseCurrentFile(zip);
        return fail("out of memory");
    }
    size_t got = 0;
    int n = 0;
    // One call may deliver less than asked, so each round reads the remainder behind the bytes
    // already stored. 0 means the data ended early and a negative value is an error; both end the
    // loop.
    while (got < expected &&
           (n = unzReadCurrentFile(zip, buffer + got, static_cast<unsigned>(expected - got))) > 0) {
        got += static_cast<size_t>(n);
    }
    // The close checks the CRC once the whole declared size has been read.
    const int closed = unzCloseCurrentFile(zip);
    // The three causes are told apart in this order: a read error, then too few bytes, then a
    // failed close. The checksum is named only when the full size arrived without a read error.
    if (n < 0 || got != expected || closed != UNZ_OK) {
        std::free(buffer);
        return fail(n < 0             ? "corrupt data"
                    : got != expected ? "shorter than its declared size"
                                      : "checksum mismatch");
    }
    unzClose(zip);
    if (size) *size = static_cast<ssize_t>(got);
    return buffer;
}

// Absolute names are returned without checking that they exist. Others are answered from the cache
// without looking at the disk again, so a file deleted after its first lookup still resolves until
// the cache is emptied.
std::string FileUtils::fullPathForFilename(const std::string& filename) const {
    if (filename.empty()) return std::string();
    // Absolute names come before the cache: the loader thread asks with full paths only.
    if (isAbsolutePath(filename)) return filename;

    const auto cached = _fullPathCache.find(filename);
    if (cached != _fullPathCache.end()) return cached->second;

    const std::string newFilename = remapFilename(filename);
    // With search paths A/ and B/ and resolutions hd/ and "", the name x.png is tried as
    // A/hd/x.png, A/x.png, B/hd/x.png and B/x.png; the first hit wins.
    for (const auto& searchIt : _searchPathArray) {
        for (const auto& resolutionIt : _searchResolutionsOrderArray) {
            std::string fullpath = getPathForFilename(newFilename, resolutionIt, searchIt);
            if (!fullpath.empty()) {
                // The key is the name asked for, not the remapped one, so a later hit skips the
                // remapping as well.
                _fullPathCache.emplace(filename, fullpath);
                return fullpath;
            }
        }
    }
    return std::string();
}

void FileUtils::loadFilenameLookupFromFile(const std::string& filename) {
    const std::string fullPath = fullPathForFilename(filename);
    if (fullPath.empty()) return;
    // A platform class has to override getValueMapFromFile for this to have any effect: the base
    // version returns an empty map, and the next line then stops.
    ValueMap dict = getValueMapFromFile(fullPath);
    if (dict.empty()) return;
    const auto metadata = dict.find("metadata");
    if (metadata == dict.end() || metadata->second.getType() != Value::Type::MAP) return;
    const ValueMap& meta = metadata->second.asValueMap();
    const auto version = meta.find("version");
    if (version == meta.end() || version->second.asInt() != 1) return;
    const auto filenames = dict.find("filenames");
    // A version 1 list without "filenames" installs an empty dictionary, which drops the earlier
    // mappings. Going through setFilenameLookup also empties the cache.
    setFilenameLookup(filenames != dict.end() ? filenames->second.asValueMap() : ValueMap());
}

// Cached paths were found through the old dictionary, so they are dropped together with it.
void FileUtils::setFilenameLookup(const ValueMap& filenameLookupDict) {
    _fullPathCache.clear();
    _filenameLookupDict = filenameLookupDict;
}

// Works on the text alone, with no search and no existence check: "tiles.png" relative to
// "maps/a/level.tmx" gives "maps/a/tiles.png". Without a slash in relativeFile the result is just
// the remapped name.
std::string FileUtils::fullPathRelativeToFile(const std::string& filename,
                                              const std::string& relativeFile) const {
    const size_t slash = relativeFile.rfind('/');
    const std::string directory =
        slash == std::string::npos ? std::string() : relativeFile.substr(0, slash + 1);
    return directory + remapFilename(filename);
}

void FileUtils::setResolutionOrder(const std::vector<std::string>& searchResolutionsOrder) {
    _fullPathCache.clear();
    _searchResolutionsOrderArray.clear();
    bool existDefault = false;
    // Each entry is copied, so it can be given its slash and moved into the list without touching
    // the caller's vector: "hd" becomes "hd/". An empty entry keeps its place, which lets the
    // caller decide when the plain directory is tried.
    for (std::string order : searchResolutionsOrder) {
        if (order.empty()) existDefault = true;
        if (!order.empty() && !endsWithSlash(order)) order += '/';
        _searchResolutionsOrderArray.push_back(std::move(order));
    }
    if (!existDefault) _searchResolutionsOrderArray.push_back("");
}

// An empty order stays empty instead of becoming "/". Duplicates are not filtered out.
void FileUtils::addResolutionOrder(const std::string& order, bool front) {
    std::string resOrder = order;
    if (!resOrder.empty() && !endsWithSlash(resOrder)) resOrder += '/';
    if (front) {
        _searchResolutionsOrderArray.insert(_searchResolutionsOrderArray.begin(), resOrder);
    } else {
        _searchResolutionsOrderArray.push_back(resOrder);
    }
}

const std::vector<std::string>& FileUtils::getResolutionOrder() const {
    return _searchResolutionsOrderArray;
}

void FileUtils::setSearchPaths(const std::vector<std::string>& searchPaths) {
    _fullPathCache.clear();
    _searchPathArray.clear();
    bool existDefaultRootPath = false;
    for (const auto& path : searchPaths) {
        // The root and a relative path are joined without a separator, so the root needs its own
        // trailing slash: "assets/" and "ui" give "assets/ui/".
        std::string fullPath = isAbsolutePath(path) ? path : _defaultResRootPath + path;
        if (!fullPath.empty() && !endsWithSlash(fullPath)) fullPath += '/';
        // Compared after the slash has been added, so the root is recognised when given in full or
        // as an empty relative path, and is not appended a second time.
        if (fullPath == _defaultResRootPath) existDefaultRootPath = true;
        _searchPathArray.push_back(std::move(fullPath));
    }
    if (!existDefaultRootPath) _searchPathArray.push_back(_defaultResRootPath);
}

const std::vector<std::string>& FileUtils::getSearchPaths() const {
    return _searchPathArray;
}

// A path put in front is tried before the others, but only for names that are not cached yet;
// purgeFullPathCache makes it count for the rest.
void FileUtils::addSearchPath(const std::string& path, bool front) {
    std::string fullPath = isAbsolutePath(path) ? path : _defaultResRootPath + path;
    if (!fullPath.empty() && !endsWithSlash(fullPath)) fullPath += '/';
    if (front) {
        _searchPathArray.insert(_searchPathArray.begin(), fullPath);
    } else {
        _searchPathArray.push_back(fullPath);
    }
}

void FileUtils::setWritablePath(const std::string& writablePath) {
    _writablePath = writablePath;
}

void FileUtils::setReportMissingFiles(bool reportMissingFiles) {
    s_reportMissingFiles = reportMissingFiles;
}

bool FileUtils::isReportMissingFiles() const {
    return s_reportMissingFiles;
}

ValueMap FileUtils::getValueMapFromFile(const std::string&) {
    return ValueMap();
}

ValueMap FileUtils::getValueMapFromData(const char*, int) {
    return ValueMap();
}

bool FileUtils::writeToFile(const ValueMap&, const std::string&) {
    return false;
}

// Goes through writeDataToFile, so text has the same atomic replacement and logging as binary
// data. The length comes from size(), so zero bytes inside the string are passed on too.
bool FileUtils::writeStringToFile(const std::string& dataStr, const std::string& fullPath) {
    Data data;
    data.copy(reinterpret_cast<const unsigned char*>(dataStr.data()), static_cast<ssize_t>(dataStr.size()));
    return writeDataToFile(data, fullPath);
}

// The path is used as given, without the search paths, so callers pass a full one. Empty data is
// passed on with size 0 instead of being refused.
bool FileUtils::writeDataToFile(const Data& data, const std::string& fullPath) {
    if (fullPath.empty()) {
        log("FileUtils::writeDataToFile: cannot write a file without a path");
        return false;
    }
    if (!s_atomicWriter) {
        log("FileUtils::writeDataToFile: cannot write %s: no file system is installed", fullPath.c_str());
        return false;
    }
    int error = 0;
    const char* failure = s_atomicWriter(toNativePath(fullPath), data.getBytes(),
                                         data.isNull() ? 0 : static_cast<size_t>(data.getSize()), &error);
    if (!failure) return true;
    // error keeps its 0 when the failed step has no errno, and strerror is then left out so that
    // the log does not add a meaningless text.
    if (error) {
        log("FileUtils::writeDataToFile: cannot write %s: %s (%s)", fullPath.c_str(), failure,
            std::strerror(error));
    } else {
        log("FileUtils::writeDataToFile: cannot write %s: %s", fullPath.c_str(), failure);
    }
    return false;
}

bool FileUtils::writeValueMapToFile(const ValueMap&, const std::string&) {
    return false;
}

bool FileUtils::writeValueVectorToFile(const ValueVector&, const std::string&) {
    return false;
}

std::string FileUtils::toNativePath(const std::string& path) const {
    return path;
}

ValueVector FileUtils::getValueVectorFromFile(const std::string&) {
    return ValueVector();
}

bool FileUtils::isFileExist(const std::string& filename) const {
    // fullPathForFilename returns absolute names unchecked, so these have to be tested on disk
    // here; a relative name resolves only when its file was found.
    if (isAbsolutePath(filename)) return isFileExistInternal(filename);
    return !fullPathForFilename(filename).empty();
}

std::string FileUtils::getFileExtension(const std::string& filePath) const {
    const size_t pos = filePath.find_last_of('.');
    if (pos == std::string::npos) return std::string();
    std::string extension = filePath.substr(pos);
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char can hold for non-ASCII bytes. "a/B.PNG" gives ".png".
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

bool FileUtils::isAbsolutePath(const std::string& path) const {
    return !path.empty() && path[0] == '/';
}

bool FileUtils::isDirectoryExist(const std::string& dirPath) const {
    if (isAbsolutePath(dirPath)) return isDirectoryExistInternal(dirPath);

    const auto cached = _fullPathCache.find(dirPath);
    // A cached path is tested on disk again, so a directory removed since it was found is reported
    // as missing.
    if (cached != _fullPathCache.end()) return isDirectoryExistInternal(cached->second);

    for (const auto& searchIt : _searchPathArray) {
        for (const auto& resolutionIt : _searchResolutionsOrderArray) {
            const std::string fullpath = searchIt + dirPath + resolutionIt;
            if (isDirectoryExistInternal(fullpath)) {
                _fullPathCache.emplace(dirPath, fullpath);
                return true;
            }
        }
    }
    return false;
}

// Creates missing parents from left to right. A failure part-way leaves the directories already
// made in place.
bool FileUtils::createDirectory(const std::string& dirPath) {
    if (isDirectoryExist(dirPath)) return true;

    // Components keep their own separator; a leading one is the root.
    std::vector<std::string> dirs;
    size_t start = 0;
    for (size_t i = 0; i < dirPath.size(); ++i) {
        if (dirPath[i] != '/' && dirPath[i] != '\\') continue;
        // The condition drops the empty pieces that doubled slashes produce but keeps a leading
        // one: "/a//b" yields "/", "a/" and, after the loop, "b".
        if (i > start || (i == 0 && start == 0)) dirs.push_back(dirPath.substr(start, i - start + 1));
        start = i + 1;
    }
    if (start < dirPath.size()) dirs.push_back(dirPath.substr(start));

    std::string subpath;
    for (const auto& dir : dirs) {
        subpath += dir;
        if (DIR* d = ::opendir(subpath.c_str())) {
            ::closedir(d);
            continue;
        }
        // opendir can also fail on a directory that exists but may not be read, and another
        // process may create it in between, so EEXIST is not an error here. The final check
        // decides whether the path really is a directory.
        if (::mkdir(subpath.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
    // An existing file in the way is not a directory.
    return subpath.empty() || isDirectoryExistInternal(subpath);
}

// The trailing slash is a precondition and a path without it is refused. With no remover installed
// the result is false and nothing is touched.
bool FileUtils::removeDirectory(const std::string& dirPath) {
    if (dirPath.empty() || !endsWithSlash(dirPath)) return false;
    return s_treeRemover && s_treeRemover(toNativePath(dirPath));
}

// The name is not resolved through the search paths. The C library's remove also deletes an empty
// directory on POSIX systems.
bool FileUtils::removeFile(const std::string& filepath) {
    return ::remove(toNativePath(filepath).c_str()) == 0;
}

// The parts are joined without a separator, so path has to end in "/".
bool FileUtils::renameFileInDirectory(const std::string& path, const std::string& oldname,
                                      const std::string& name) {
    return renameFile(path + oldname, path + name);
}

// On POSIX systems rename replaces an existing file at the new path and fails when the two paths
// lie on different file systems.
bool FileUtils::renameFile(const std::string& oldfullpath, const std::string& newfullpath) {
    return ::rename(toNativePath(oldfullpath).c_str(), toNativePath(newfullpath).c_str()) == 0;
}

int64_t FileUtils::getFileSize(const std::string& filepath) const {
    const std::string fullpath = isAbsolutePath(filepath) ? filepath : fullPathForFilename(filepath);
    if (fullpath.empty()) return 0;
    struct stat info;
    if (::stat(toNativePath(fullpath).c_str(), &info) != 0) return -1;
    return static_cast<int64_t>(info.st_size);
}

// The whole name is the key, folders included, and must match exactly; a name without an entry is
// returned unchanged.
std::string FileUtils::remapFilename(const std::string& filename) const {
    const auto it = _filenameLookupDict.find(filename);
    if (it == _filenameLookupDict.end()) return filename;
    return it->second.asString();
}

bool FileUtils::isDirectoryExistInternal(const std::string& dirPath) const {
    struct stat st;
    // stat follows symbolic links, so a link to a directory counts as one.
    return ::stat(toNativePath(dirPath).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The resolution directory goes between the name's own folder and the file: "ui/btn.png" with
// "hd/" and search path "res/" becomes "res/ui/hd/btn.png".
std::string FileUtils::getPathForFilename(const std::string& filename, const std::string& resolutionDirectory,
                                          const std::string& searchPath) const {
    std::string file = filename;
    std::string filePath;
    const size_t pos = filename.find_last_of('/');
    if (pos != std::string::npos) {
        filePath = filename.substr(0, pos + 1);
        file = filename.substr(pos + 1);
    }
    return getFullPathForDirectoryAndFilename(searchPath + filePath + resolutionDirectory, file);
}

std::string FileUtils::getFullPathForDirectoryAndFilename(const std::string& directory,
                                                          const std::string& filename) const {
    std::string ret = directory;
    if (!directory.empty() && !endsWithSlash(directory)) ret += '/';
    ret += filename;
    // The platform's existence test decides. An empty result tells fullPathForFilename to try its
    // next combination.
    return isFileExistInternal(ret) ? ret : std::string();
}

}  // namespace ember
