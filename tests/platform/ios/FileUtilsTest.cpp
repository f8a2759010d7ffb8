/*
 * Exercises the engine's file lookup, reading, writing, deletion and zip extraction on real files
 * in temporary folders, comparing returned paths, bytes and sizes with captured log lines. The
 * main fixture points the bundle's resource root at a temporary folder before it creates the
 * FileUtils singleton, and destroys the singleton before restoring the root, so its tests do not
 * share search lists or cached paths. Two subclasses cover what the singleton does not show: one
 * records the directories probed, the other runs the base class's directory removal over a plain
 * POSIX check. The zip tests build archives with minizip, then damage chosen bytes to reach one
 * failure at a time.
 */
#include "ember/core/FileUtils.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>
#include <minizip/zip.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ember/platform/host/Bundle.h"
#include "ember/platform/ios/FileUtilsApple.h"
#include "tests/support/LogCapture.h"
#include "tests/support/NamedPipe.h"
#include "tests/support/TempDir.h"

namespace {

using ember::FileUtils;
using ember::test::TempDir;
using ember::test::LogCapture;
using ember::Data;

// Keeps hidden names, so a leftover dot file shows up in the result. A folder that cannot be
// opened gives an empty list, the same as an empty folder, and the order is whatever readdir
// yields, so callers that compare whole lists must sort first.
std::vector<std::string> entries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(d)) {
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.push_back(e->d_name);
        }
        ::closedir(d);
    }
    return names;
}

// Uses lstat rather than stat, so a symbolic link counts as existing even when its target is gone.
bool exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// A missing file reads as "", just like an empty one, so comparing the result with "" does not
// prove that the file exists.
std::string readAll(const std::string& path) {
    std::string out;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
        std::fclose(f);
    }
    return out;
}

// The engine's file utilities over a bundle whose resource root is a temporary folder.
class FileUtilsTest : public ::testing::Test {
protected:
    // The root has to be in place before getInstance(), and destroyInstance() comes first so that
    // an instance made under another root is not handed back.
    void SetUp() override {
        _savedRoot = ember::host::Bundle::mainBundle().resourcePath();
        root = dir.file("Resources");
        ::mkdir(root.c_str(), 0755);
        ember::host::Bundle::mainBundle().setResourcePath(root);
        FileUtils::destroyInstance();
        fu = FileUtils::getInstance();
        ASSERT_NE(fu, nullptr);
    }
    // The bundle is shared by the whole process, so a root left here would point later tests at a
    // deleted temporary folder.
    void TearDown() override {
        FileUtils::destroyInstance();
        ember::host::Bundle::mainBundle().setResourcePath(_savedRoot);
    }

    // A resource under the root; returns its full path.
    std::string resource(const std::string& relative, const std::string& bytes = "x") {
        return dir.write("Resources/" + relative, bytes);
    }

    // A fixture member, so the folder outlives TearDown() and the singleton that reads from it.
    TempDir dir;
    std::string root;
    // Borrowed from the singleton and never deleted here. After destroyInstance() it dangles until
    // it is fetched again, as the language folder test does.
    FileUtils* fu = nullptr;

private:
    std::string _savedRoot;
};

// Records every directory asked for while a name is resolved.
class ProbingFileUtils : public ember::FileUtilsApple {
public:
    // Objects of this class are made directly and not through getInstance(), so the constructor
    // has to run init() itself.
    ProbingFileUtils() { init(); }
    // Mutable because the override that fills it is const.
    mutable std::vector<std::string> probes;

protected:
    std::string getFullPathForDirectoryAndFilename(const std::string& directory,
                                                   const std::string& filename) const override {
        // The entry is written before the base class answers, so a directory that has no such file
        // is recorded too. The base result is passed on unchanged, which keeps the lookup itself
        // as it was.
        probes.push_back(directory + "|" + filename);
        return FileUtilsApple::getFullPathForDirectoryAndFilename(directory, filename);
    }
};

TEST_F(FileUtilsTest, StartsWithTheRootAndTheEmptyResolution) {
    // The empty string is the entry for the resource root itself; with nothing configured it is
    // the only one in either list.
    EXPECT_EQ(fu->getSearchPaths(), std::vector<std::string>{""});
    EXPECT_EQ(fu->getResolutionOrder(), std::vector<std::string>{""});
}

// With search paths {"chn/", ""} and resolutions {"hd/", ""}, a name is tried as chn/hd/, chn/,
// hd/ and then the plain root. Swapping the loops would let a high-resolution root file beat a
// translated one.
TEST_F(FileUtilsTest, SearchPathsAreTheOuterLoopAndResolutionDirectoriesTheInner) {
    resource("hd/a.png");
    const std::string chnA = resource("chn/a.png");
    resource("b.png");
    const std::string chnHdB = resource("chn/hd/b.png");
    resource("images/c.png");
    const std::string chnImagesHdC = resource("chn/images/hd/c.png");

    fu->setSearchPaths({"chn"});
    fu->setResolutionOrder({"hd"});
    ASSERT_EQ(fu->getSearchPaths(), (std::vector<std::string>{"chn/", ""}));
    ASSERT_EQ(fu->getResolutionOrder(), (std::vector<std::string>{"hd/", ""}));

    // chn/a.png (search path chn/, resolution "") wins over hd/a.png (root, resolution hd/).
    EXPECT_EQ(fu->fullPathForFilename("a.png"), chnA);
    // The first of the four candidates, chn/hd/b.png, exists, so the b.png in the root is not
    // reached.
    EXPECT_EQ(fu->fullPathForFilename("b.png"), chnHdB);
    // The resolution directory goes between the name's own folder and its last part: images/c.png
    // becomes chn/images/hd/c.png, not chn/hd/images/c.png.
    EXPECT_EQ(fu->fullPathForFilename("images/c.png"), chnImagesHdC);

    ProbingFileUtils probe;
    probe.setSearchPaths({"chn"});
    probe.setResolutionOrder({"hd"});
    // A name that exists nowhere forces the lookup through every combination, so the record below
    // holds the complete order: two search paths times two resolutions gives four probes.
    EXPECT_EQ(probe.fullPathForFilename("images/missing.png"), "");
    EXPECT_EQ(probe.probes, (std::vector<std::string>{"chn/images/hd/|missing.png", "chn/images/|missing.png",
                                                      "images/hd/|missing.png", "images/|missing.png"}));
}

TEST_F(FileUtilsTest, TheLanguageFolderComesAfterTheRootUnlessAskedToComeFirst) {
    const std::string rootTitle = resource("title.png");
    const std::string chnTitle = resource("chn/title.png");
    const std::string chnOnly = resource("chn/start.png");

    fu->addSearchPath("chn");  // the game's way: behind the root
    EXPECT_EQ(fu->getSearchPaths(), (std::vector<std::string>{"", "chn/"}));
    EXPECT_EQ(fu->fullPathForFilename("title.png"), rootTitle);
    EXPECT_EQ(fu->fullPathForFilename("start.png"), chnOnly);

    // A new instance is needed because title.png is already cached as the root's file, and adding
    // a search path does not clear the cache.
    FileUtils::destroyInstance();
    fu = FileUtils::getInstance();
    // Here the slash is given, above it was not; both spellings end up in the list as "chn/".
    fu->addSearchPath("chn/", true);
    EXPECT_EQ(fu->getSearchPaths(), (std::vector<std::string>{"chn/", ""}));
    EXPECT_EQ(fu->fullPathForFilename("title.png"), chnTitle);
}

// Adding a path or resolution keeps cached answers, while replacing a list or purging drops them.
// The steps depend on each other, since each lookup leaves the cache entry that the next step
// tests.
TEST_F(FileUtilsTest, TheCacheSurvivesAddingButNotReplacing) {
    const std::string rootX = resource("x.png");
    const std::string chnX = resource("chn/x.png");
    resource("chn/hd/x.png");
    EXPECT_EQ(fu->fullPathForFilename("x.png"), rootX);

    fu->addSearchPath("chn", true);
    fu->addResolutionOrder("hd", true);
    EXPECT_EQ(fu->getResolutionOrder(), (std::vector<std::string>{"hd/", ""}));
    // A fresh lookup would now find chn/hd/x.png first; the root path comes back only because it
    // was cached before the lists grew.
    EXPECT_EQ(fu->fullPathForFilename("x.png"), rootX);

    // Answered from the cache even once the file is gone.
    ASSERT_EQ(::unlink(rootX.c_str()), 0);
    EXPECT_EQ(fu->fullPathForFilename("x.png"), rootX);

    // Replacing the order empties the cache and also drops "hd/", so the next lookup skips
    // chn/hd/x.png and finds chn/x.png.
    fu->setResolutionOrder({""});
    EXPECT_EQ(fu->fullPathForFilename("x.png"), chnX);

    ASSERT_EQ(::unlink(chnX.c_str()), 0);
    // The previous lookup cached chn/x.png, so without the purge its path would still be returned.
    // chn/hd/x.png still exists, but "hd/" is no longer in the order, hence the empty result.
    fu->purgeFullPathCache();
    EXPECT_EQ(fu->fullPathForFilename("x.png"), "");
}

TEST_F(FileUtilsTest, SetSearchPathsEmptiesTheCache) {
    const std::string rootY = resource("y.png");
    const std::string chnY = resource("chn/y.png");
    EXPECT_EQ(fu->fullPathForFilename("y.png"), rootY);
    // Both files exist, so only an emptied cache lets the answer move from the root's y.png to the
    // one in chn/.
    fu->setSearchPaths({"chn/"});
    EXPECT_EQ(fu->fullPathForFilename("y.png"), chnY);
}

TEST_F(FileUtilsTest, MissesAreNotCached) {
    // A miss gives "" and leaves no entry behind; otherwise the file created on the next line
    // would stay invisible until a purge.
    EXPECT_EQ(fu->fullPathForFilename("late.png"), "");
    const std::string late = resource("late.png");
    EXPECT_EQ(fu->fullPathForFilename("late.png"), late);
}

TEST_F(FileUtilsTest, EmptyAndAbsoluteNames) {
    EXPECT_EQ(fu->fullPathForFilename(""), "");
    EXPECT_EQ(fu->fullPathForFilename("/tmp/a.png"), "/tmp/a.png");
    // An absolute name is returned as given without checking the disk, so a non-empty result does
    // not mean that the file exists.
    EXPECT_EQ(fu->fullPathForFilename("/no/such/file.png"), "/no/such/file.png");
    EXPECT_FALSE(fu->isAbsolutePath(""));
    EXPECT_TRUE(fu->isAbsolutePath("/x"));
    EXPECT_FALSE(fu->isAbsolutePath("x/y"));
}

TEST_F(FileUtilsTest, ListsAreNormalised) {
    struct Case {
        std::vector<std::string> given;
        std::vector<std::string> searchPaths;
        std::vector<std::string> resolutionOrder;
    };
    // Each non-empty entry gets a trailing slash if it lacks one, and "" is appended only when the
    // list has none. An "" already present keeps its place, so {"", "hd"} becomes {"", "hd/"} and
    // the root stays first.
    const Case cases[] = {
        {{"a", "/b"}, {"a/", "/b/", ""}, {"a/", "/b/", ""}},
        {{"hd"}, {"hd/", ""}, {"hd/", ""}},
        {{"", "hd"}, {"", "hd/"}, {"", "hd/"}},
        {{}, {""}, {""}},
        {{"x/", ""}, {"x/", ""}, {"x/", ""}},
    };
    // The setters replace the lists, so one case leaves nothing behind for the next.
    for (const Case& c : cases) {
        fu->setSearchPaths(c.given);
        fu->setResolutionOrder(c.given);
        EXPECT_EQ(fu->getSearchPaths(), c.searchPaths);
        EXPECT_EQ(fu->getResolutionOrder(), c.resolutionOrder);
    }
}

TEST_F(FileUtilsTest, AbsoluteSearchPathsAndDirectories) {
    const std::string other = dir.write("other/images/z.png", "z");
    // An absolute search path is used as it stands and not joined to the resource root.
    fu->addSearchPath(dir.file("other"));
    EXPECT_EQ(fu->fullPathForFilename("images/z.png"), other);
    EXPECT_TRUE(fu->isFileExist("images/z.png"));
    EXPECT_TRUE(fu->isFileExist(other));
    EXPECT_FALSE(fu->isFileExist("images/none.png"));
    // Unlike fullPathForFilename(), this does look at the disk for an absolute name.
    EXPECT_FALSE(fu->isFileExist(dir.file("other/none.png")));

    EXPECT_TRUE(fu->isDirectoryExist(dir.file("other/images")));
    // The path exists but is a regular file, which does not count as a directory.
    EXPECT_FALSE(fu->isDirectoryExist(other));
    EXPECT_TRUE(fu->isDirectoryExist("images"));  // through the absolute search path
    EXPECT_FALSE(fu->isDirectoryExist("sounds"));
}

TEST_F(FileUtilsTest, FileExtensions) {
    // The extension runs from the last dot and is lowercased, so archive.tar.GZ gives .gz. A
    // leading dot counts as well: .hidden is all extension.
    const std::pair<const char*, const char*> cases[] = {{"Hero.PNG", ".png"},
                                                         {"archive.tar.GZ", ".gz"},
                                                         {"README", ""},
                                                         {"dir/.hidden", ".hidden"},
                                                         {"", ""}};
    for (const auto& [path, extension] : cases) EXPECT_EQ(fu->getFileExtension(path), extension) << path;
}

TEST_F(FileUtilsTest, ReadsWholeFilesAsTextAndBytes) {
    // The length is passed because the string constructor would otherwise stop at the zero byte
    // and write two bytes instead of five.
    resource("text.txt", std::string("ab\0cd", 5));
    // Text ends at the first zero byte, so two of the five bytes come back; the two byte readers
    // below return all five.
    EXPECT_EQ(fu->getStringFromFile("text.txt"), "ab");
    const ember::Data data = fu->getDataFromFile("text.txt");
    ASSERT_EQ(data.getSize(), 5);
    EXPECT_EQ(std::memcmp(data.getBytes(), "ab\0cd", 5), 0);

    ssize_t size = -1;
    // The buffer belongs to the caller and is released with free(), not delete[].
    unsigned char* bytes = fu->getFileData("text.txt", "rb", &size);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(size, 5);
    EXPECT_EQ(std::memcmp(bytes, "ab\0cd", 5), 0);
    std::free(bytes);
}

TEST_F(FileUtilsTest, UnreadableFilesGiveEmptyResults) {
    resource("empty.txt", "");
    resource("folder/inside.txt");
    // A folder opens, but has no length to read: never a huge allocation.
    const std::vector<std::string> names = {"", "missing.txt", "empty.txt", "folder", root};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(fu->getDataFromFile(name).isNull());
        EXPECT_EQ(fu->getStringFromFile(name), "");
        // Starts at -1 so that the 0 expected below must have been written by the call.
        ssize_t size = -1;
        unsigned char* bytes = fu->getFileData(name, "rb", &size);
        EXPECT_EQ(size, 0);
        // Only the pointer tells an empty file from a failure here: the empty file gives a
        // non-null buffer of size 0, the others null. getDataFromFile() gives a null Data for
        // both.
        if (name == "empty.txt") {
            EXPECT_NE(bytes, nullptr);
        } else {
            EXPECT_EQ(bytes, nullptr);
        }
        std::free(bytes);
    }
    ssize_t size = -1;
    // empty.txt gave a buffer above, so the null result here comes from the missing mode alone.
    EXPECT_EQ(fu->getFileData("empty.txt", nullptr, &size), nullptr);
}

// A named pipe where a file is read (a stray one in a resource folder) is refused at once, as a
// folder is: no reader waits in its open for a writer that never comes.
TEST_F(FileUtilsTest, EveryReaderRefusesANamedPipeWithoutWaitingForAWriter) {
    // The pipe lies in the resource root, so it is reached both by its relative name through the
    // search and by its absolute path.
    const ember::test::NamedPipe pipe(root + "/choose.tmx");
    ASSERT_TRUE(pipe.made());
    for (const std::string& name : {std::string("choose.tmx"), pipe.path()}) {
        SCOPED_TRACE(name);
        Data data = Data::Null;
        // A non-empty start value, so the "" expected below shows that the reader really ran and
        // returned.
        std::string text = "unread";
        ssize_t size = -1;
        unsigned char* bytes = nullptr;
        EXPECT_TRUE(pipe.finishesWithin([&] { data = fu->getDataFromFile(name); }));
        EXPECT_TRUE(pipe.finishesWithin([&] { text = fu->getStringFromFile(name); }));
        EXPECT_TRUE(pipe.finishesWithin([&] { bytes = fu->getFileData(name, "rb", &size); }));
        EXPECT_TRUE(data.isNull());
        EXPECT_EQ(text, "");
        EXPECT_EQ(bytes, nullptr);
        EXPECT_EQ(size, 0);
        std::free(bytes);
    }

    // Created after the loop, so the count of one covers the zip call alone.
    LogCapture log;
    ssize_t size = -1;
    unsigned char* member = nullptr;
    EXPECT_TRUE(pipe.finishesWithin([&] { member = fu->getFileDataFromZip(pipe.path(), "a.txt", &size); }));
    EXPECT_EQ(member, nullptr);
    std::free(member);
    ASSERT_EQ(log.count(), 1u);
    EXPECT_NE(log.first().find(pipe.path()), std::string::npos) << log.first();
    EXPECT_NE(log.first().find("not a regular file"), std::string::npos) << log.first();
}

TEST_F(FileUtilsTest, FileSizes) {
    resource("five.bin", "12345");
    EXPECT_EQ(fu->getFileSize("five.bin"), 5);
    EXPECT_EQ(fu->getFileSize(root + "/five.bin"), 5);
    // A missing file has two answers: 0 for a relative name that resolves to nothing, -1 for an
    // absolute path.
    EXPECT_EQ(fu->getFileSize("nothing.bin"), 0);
    EXPECT_EQ(fu->getFileSize(root + "/nothing.bin"), -1);
}

TEST_F(FileUtilsTest, WritesReplaceFilesWhole) {
    const std::string path = dir.file("out.txt");
    EXPECT_TRUE(fu->writeStringToFile("first", path));
    EXPECT_EQ(readAll(path), "first");
    // Set between two writes to show that replacing the content keeps the file's permission bits.
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    EXPECT_TRUE(fu->writeStringToFile("second, longer", path));
    EXPECT_EQ(readAll(path), "second, longer");
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    ember::Data empty;
    // A null Data is a valid write that empties the file, not an error.
    EXPECT_TRUE(fu->writeDataToFile(empty, path));
    EXPECT_EQ(readAll(path), "");

    ember::Data bytes;
    // The data begins with a zero byte, so the write has to go by the size and not by a
    // terminator.
    bytes.copy(reinterpret_cast<const unsigned char*>("\0\1\2"), 3);
    EXPECT_TRUE(fu->writeDataToFile(bytes, path));
    EXPECT_EQ(readAll(path), std::string("\0\1\2", 3));
    // Nothing but the file itself is left in the folder.
    std::vector<std::string> names = entries(dir.path());
    // Directory order is not fixed, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Resources", "out.txt"}));
}

TEST_F(FileUtilsTest, FailedWritesReportFailureAndKeepTheOldFile) {
    const std::string file = dir.write("plain.txt", "keep");
    ::mkdir(dir.file("folder").c_str(), 0755);
    // Each reason is only the start of the expected text, so the system error that follows the
    // open bracket in the /proc case is left free.
    struct Case {
        std::string path;
        const char* reason;
    } const cases[] = {
        {dir.file("missing/out.txt"), "cannot create a temporary file (No such file or directory)"},
        {dir.file("plain.txt/out.txt"), "cannot create a temporary file (Not a directory)"},
        {dir.file("folder"), "cannot replace the file (Is a directory)"},
        {dir.file("folder/"), "not a file name"},
        {"/proc/self/ember-out.txt", "cannot create a temporary file ("},  // a folder nobody may write
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        LogCapture log;
        EXPECT_FALSE(fu->writeStringToFile("new", c.path));
        Data data;
        data.copy(reinterpret_cast<const unsigned char*>("new"), 3);
        EXPECT_FALSE(fu->writeDataToFile(data, c.path));
        // One line for each of the two calls. The string version logs under writeDataToFile as
        // well, so the same prefix fits both.
        ASSERT_EQ(log.count(), 2u);
        const std::string expected = "FileUtils::writeDataToFile: cannot write " + c.path + ": " + c.reason;
        // rfind with position 0 can match only at the beginning, which makes this a starts-with
        // test.
        EXPECT_EQ(log.first().rfind(expected, 0), 0u) << log.first();
    }
    LogCapture log;
    EXPECT_FALSE(fu->writeStringToFile("new", ""));
    ASSERT_EQ(log.count(), 1u);
    EXPECT_EQ(log.first(), "FileUtils::writeDataToFile: cannot write a file without a path");
    EXPECT_EQ(readAll(file), "keep");
    // The attempts aimed at the folder itself, with and without the slash, must leave nothing
    // inside it.
    EXPECT_TRUE(entries(dir.file("folder")).empty());
    // Looks for hidden temporary files that a failed write did not clean up.
    for (const std::string& name : entries(dir.path())) EXPECT_NE(name[0], '.') << name;
}

// A write the file system cuts short (as on a full disk; here a file-size limit) is logged with its
// reason and leaves the old file.
TEST_F(FileUtilsTest, AWriteCutShortIsLoggedAndKeepsTheOldFile) {
    const std::string path = dir.write("big.txt", "keep");
    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit small = saved;
    // Only the soft limit is lowered, so the process may raise it again afterwards. The write of
    // 4096 bytes hits the limit after 16.
    small.rlim_cur = 16;
    // Passing the limit raises SIGXFSZ, which ends the process by default; once it is ignored,
    // write reports EFBIG instead.
    void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    LogCapture log;
    // The result is stored and checked only after the limit and the signal handler are restored,
    // because the limit would also apply to test output that goes to a file.
    const bool written = fu->writeStringToFile(std::string(4096, 'x'), path);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(written);
    ASSERT_EQ(log.count(), 1u);
    EXPECT_EQ(log.first(), "FileUtils::writeDataToFile: cannot write " + path + ": write failed (" +
                               std::strerror(EFBIG) + ")");
    EXPECT_EQ(readAll(path), "keep");
    for (const std::string& name : entries(dir.path())) EXPECT_NE(name[0], '.') << name;
}

TEST_F(FileUtilsTest, CreatesDirectoriesWithTheirParents) {
    const std::string nested = dir.file("a/b/c/");
    EXPECT_TRUE(fu->createDirectory(nested));
    EXPECT_TRUE(fu->isDirectoryExist(nested));
    // The doubled slash is treated as one, so the folder is found as a/b/d on the next line.
    EXPECT_TRUE(fu->createDirectory(dir.file("a/b//d")));
    EXPECT_TRUE(fu->isDirectoryExist(dir.file("a/b/d")));
    EXPECT_TRUE(fu->createDirectory(nested));  // already there

    dir.write("file", "x");
    // A parent that is a regular file makes creation fail, and so does a regular file at the path
    // itself; a directory already there counts as success.
    EXPECT_FALSE(fu->createDirectory(dir.file("file/sub/")));
    EXPECT_FALSE(fu->createDirectory(dir.file("file")));
}

TEST_F(FileUtilsTest, RemovesFilesAndRenames) {
    const std::string a = dir.write("a.txt", "a");
    // The folder is passed with its trailing slash, and both names are relative to it.
    EXPECT_TRUE(fu->renameFileInDirectory(dir.path() + "/", "a.txt", "b.txt"));
    EXPECT_FALSE(exists(a));
    EXPECT_EQ(readAll(dir.file("b.txt")), "a");
    EXPECT_TRUE(fu->renameFile(dir.file("b.txt"), dir.file("c.txt")));
    // b.txt has just been moved away, so the source is missing and the call reports failure.
    EXPECT_FALSE(fu->renameFile(dir.file("b.txt"), dir.file("d.txt")));
    EXPECT_TRUE(fu->removeFile(dir.file("c.txt")));
    EXPECT_FALSE(fu->removeFile(dir.file("c.txt")));
}

TEST_F(FileUtilsTest, FilenameLookupOfVersionOneOnly) {
    const std::string hero = resource("heroes/hero_v2.png");
    // Builds the same mapping, hero.png to heroes/hero_v2.png, under a chosen metadata version, so
    // the version is the only thing that differs between the two files.
    auto lookup = [](int version) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
               "<key>filenames</key><dict><key>hero.png</key><string>heroes/hero_v2.png</string></dict>"
               "<key>metadata</key><dict><key>version</key><integer>" +
               std::to_string(version) + "</integer></dict></dict></plist>\n";
    };
    resource("lookup2.plist", lookup(2));
    fu->loadFilenameLookupFromFile("lookup2.plist");
    // No file is called hero.png, so it can be found only through the mapping; the empty result
    // shows that version 2 was ignored.
    EXPECT_EQ(fu->fullPathForFilename("hero.png"), "");

    resource(
        "nometa.plist",
        "<plist><dict><key>filenames</key><dict><key>hero.png</key><string>x</string></dict></dict></plist>");
    // A dictionary without metadata is refused like a wrong version, and a missing file changes
    // nothing either.
    fu->loadFilenameLookupFromFile("nometa.plist");
    fu->loadFilenameLookupFromFile("missing.plist");
    EXPECT_EQ(fu->fullPathForFilename("hero.png"), "");

    resource("lookup1.plist", lookup(1));
    fu->loadFilenameLookupFromFile("lookup1.plist");
    // The name is mapped first and the mapped name is then searched for under the root.
    EXPECT_EQ(fu->fullPathForFilename("hero.png"), hero);
    // The folder of the second argument is put before the mapped name: maps/ plus
    // heroes/hero_v2.png. No such file exists under maps/, so the result is not checked against
    // the disk. A name without a mapping passes through unchanged.
    EXPECT_EQ(fu->fullPathRelativeToFile("hero.png", "maps/level.tmx"), "maps/heroes/hero_v2.png");
    EXPECT_EQ(fu->fullPathRelativeToFile("other.png", "level.tmx"), "other.png");

    // Replacing the dictionary empties the cache.
    fu->setFilenameLookup({});
    EXPECT_EQ(fu->fullPathForFilename("hero.png"), "");
}

TEST_F(FileUtilsTest, RemovesDirectoryTreesWithoutFollowingLinks) {
    // A second temporary folder, so the link's target lies outside the tree being removed.
    TempDir outside;
    const std::string kept = outside.write("keep/me.txt", "precious");
    dir.write("tree/a.txt", "a");
    dir.write("tree/sub/b.txt", "b");
    // The removal must delete the link itself. Descending through it would delete me.txt in the
    // other folder.
    ASSERT_EQ(::symlink(outside.file("keep").c_str(), dir.file("tree/sub/link").c_str()), 0);

    EXPECT_FALSE(fu->removeDirectory(dir.file("tree")));  // no trailing "/": nothing happens
    EXPECT_TRUE(exists(dir.file("tree/a.txt")));

    EXPECT_TRUE(fu->removeDirectory(dir.file("tree/")));
    EXPECT_FALSE(exists(dir.file("tree")));
    EXPECT_EQ(readAll(kept), "precious");
}

// The base class's own removal, over a plain POSIX existence test.
class PosixFileUtils : public FileUtils {
public:
    // Made directly like the probing class, so it also calls init() itself.
    PosixFileUtils() { init(); }
    std::string getWritablePath() const override { return "/tmp/"; }

protected:
    // stat succeeds for folders as well as files, so both count as existing here.
    bool isFileExistInternal(const std::string& path) const override {
        struct stat st;
        return ::stat(path.c_str(), &st) == 0;
    }
};

TEST(FileUtilsBaseTest, RemovesTreesButRefusesTheHomeFolderAndWhatHoldsIt) {
    TempDir dir;
    const std::string canary = dir.write("outer/home/canary.txt", "alive");
    const char* oldHome = std::getenv("HOME");
    // Copied because the setenv below may invalidate the pointer that getenv returned.
    const std::string savedHome = oldHome ? oldHome : "";
    ::setenv("HOME", dir.file("outer/home").c_str(), 1);
    PosixFileUtils fu;
    // The home folder, its parent, a spelling through ".." that only matches home once resolved,
    // and the empty path. Comparing the raw text would miss the third.
    for (const std::string& path :
         {dir.file("outer/home/"), dir.file("outer/"), dir.file("outer/../outer/home/"), std::string()}) {
        EXPECT_FALSE(fu.removeDirectory(path)) << path;
    }
    // An unset HOME is unset again rather than left as an empty string, since the two are
    // different states for later tests.
    if (oldHome) {
        ::setenv("HOME", savedHome.c_str(), 1);
    } else {
        ::unsetenv("HOME");
    }
    EXPECT_EQ(readAll(canary), "alive");

    // Outside the home folder the usual rule holds: without a trailing slash the call is refused,
    // with one the tree goes.
    dir.write("other/deep/x", "x");
    EXPECT_FALSE(fu.removeDirectory(dir.file("other")));
    EXPECT_TRUE(fu.removeDirectory(dir.file("other/")));
    EXPECT_FALSE(exists(dir.file("other")));
}

TEST(FileUtilsBaseTest, RefusesTheRootFolder) {
    // Tried inside a chroot to a temporary folder, so a fault could only empty that folder.
    TempDir dir;
    const std::string canary = dir.write("canary.txt", "alive");
    // chroot applies to the whole process and is not easily undone, so it happens in a child whose
    // exit code carries the result: 0 for refused, 1 for removed, 77 when chroot or chdir failed.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child leaves through _exit so that it does not run the exit handlers it inherited
        // from the test program.
        if (::chroot(dir.path().c_str()) != 0 || ::chdir("/") != 0) ::_exit(77);
        ::setenv("HOME", "/nonexistent", 1);
        PosixFileUtils fu;
        // The three spellings name the same folder, and the chain stops at the first one that
        // reports a removal.
        const bool removed = fu.removeDirectory("/") || fu.removeDirectory("//") || fu.removeDirectory("/./");
        ::_exit(removed ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit code, so this fails instead of reading a meaningless
    // value below.
    ASSERT_TRUE(WIFEXITED(status));
    // Has to come before the comparison with 0, or a run without the needed rights would count as
    // a failure and not as skipped.
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "chroot needs root";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(readAll(canary), "alive");
}

// ---- zip members ----

struct Member {
    std::string name;
    std::string bytes;
    int method;  // 0 stored, Z_DEFLATED
};

// Returns void because the ASSERT macros need it. A failed one leaves only this helper, and the
// calling test carries on.
void writeZip(const std::string& path, const std::vector<Member>& members) {
    zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zf, nullptr);
    for (const Member& m : members) {
        zip_fileinfo info{};
        ASSERT_EQ(zipOpenNewFileInZip64(zf, m.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, m.method,
                                        m.method ? 6 : 0, 0),
                  ZIP_OK);
        ASSERT_EQ(zipWriteInFileInZip(zf, m.bytes.data(), static_cast<unsigned>(m.bytes.size())), ZIP_OK);
        ASSERT_EQ(zipCloseFileInZip(zf), ZIP_OK);
    }
    ASSERT_EQ(zipClose(zf, nullptr), ZIP_OK);
}

// Overwrites four bytes in place, lowest first: 0x0102 is stored as 02 01 00 00. The length stays
// the same, so other offsets in the archive remain valid.
void putLE32(std::string& bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Sets the uncompressed size in both the local header and the central directory entry.
std::string withDeclaredSize(std::string zip, uint32_t size) {
    // find returns the first match, so this is meant for an archive with one member. The size
    // field lies 22 bytes into the local header and 24 into the central entry; both are changed so
    // that the two still agree with each other.
    const size_t local = zip.find("PK\x03\x04");
    const size_t central = zip.find("PK\x01\x02");
    putLE32(zip, local + 22, size);
    putLE32(zip, central + 24, size);
    return zip;
}

class ZipTest : public FileUtilsTest {
protected:
    // Gives 4490 bytes of repetitive text, which deflate shrinks well.
    std::string payload() const {
        std::string text;
        for (int i = 0; i < 200; ++i) text += "line " + std::to_string(i) + " of the member\n";
        return text;
    }
};

TEST_F(ZipTest, ReadsMembersByTheirExactName) {
    const std::string zip = dir.file("pack.zip");
    // One deflated and one stored member, so both ways of reading are covered.
    writeZip(zip, {{"a.txt", payload(), Z_DEFLATED}, {"dir/b.bin", std::string("\0\1\2", 3), 0}});

    ssize_t size = -1;
    unsigned char* a = fu->getFileDataFromZip(zip, "a.txt", &size);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(a), static_cast<size_t>(size)), payload());
    std::free(a);

    unsigned char* b = fu->getFileDataFromZip(zip, "dir/b.bin", &size);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b), static_cast<size_t>(size)), std::string("\0\1\2", 3));
    std::free(b);

    ember::test::LogCapture log;
    size = -1;
    // Differs from a.txt only in case, which shows that names are matched exactly.
    EXPECT_EQ(fu->getFileDataFromZip(zip, "A.txt", &size), nullptr);
    EXPECT_EQ(size, 0);
    ASSERT_EQ(log.count(), 1u);
    EXPECT_NE(log.first().find(zip), std::string::npos);
    EXPECT_NE(log.first().find("no such member"), std::string::npos);

    log.clear();
    // An empty archive path gives null without a log line, unlike a missing member.
    EXPECT_EQ(fu->getFileDataFromZip("", "a.txt", &size), nullptr);
    EXPECT_EQ(log.count(), 0u);
}

TEST_F(ZipTest, MalformedArchivesGiveNullAndOneLogLine) {
    const std::string good = dir.file("good.zip");
    writeZip(good, {{"a.txt", payload(), Z_DEFLATED}});
    const std::string bytes = readAll(good);
    const uint32_t realSize = static_cast<uint32_t>(payload().size());

    std::string wrongMagic = bytes;
    // Spoils the third byte of the local signature only. The central directory still lists the
    // member, so it is found and the failure comes when it is opened.
    wrongMagic[bytes.find("PK\x03\x04") + 2] = 'X';
    std::string corrupt = bytes;
    // The fixed part of a local header is 30 bytes, followed by the five letters of a.txt.
    const size_t dataStart = corrupt.find("PK\x03\x04") + 30 + 5;  // past the header and the name
    for (size_t i = dataStart + 10; i < dataStart + 40; ++i)
        corrupt[i] = static_cast<char>(corrupt[i] ^ 0x5A);

    struct Case {
        const char* what;
        std::string bytes;
        // An empty reason matches any message, because find("") returns 0; it is used where the
        // stage that fails is not pinned down.
        const char* reason;
    };
    // The real size is 4490. Declaring 4590 makes the data end early, and declaring 4390 stops the
    // read before the checksum can match. 0xFFFFFFF0 stays below 0xFFFFFFFF, which the zip format
    // reserves to mark a 64-bit size. Cutting 10 bytes leaves the 22-byte end record incomplete.
    const Case cases[] = {
        {"empty", "", "not a readable zip archive"},
        {"not a zip", "hello, this is plain text and no archive at all", "not a readable zip archive"},
        {"truncated", bytes.substr(0, bytes.size() / 2), "not a readable zip archive"},
        {"cut end record", bytes.substr(0, bytes.size() - 10), ""},
        {"wrong local magic", wrongMagic, "cannot open the member"},
        {"size too large", withDeclaredSize(bytes, realSize + 100), "shorter than its declared size"},
        {"size too small", withDeclaredSize(bytes, realSize - 100), "checksum mismatch"},
        {"huge size", withDeclaredSize(bytes, 0xFFFFFFF0u), "declared size too large"},
        {"corrupt data", corrupt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own file name, so the path expected in the log identifies the archive
        // that was just read.
        const std::string path = dir.write(std::string("bad-") + c.what + ".zip", c.bytes);
        ember::test::LogCapture log;
        ssize_t size = -1;
        unsigned char* out = fu->getFileDataFromZip(path, "a.txt", &size);
        EXPECT_EQ(out, nullptr);
        // Does nothing for the expected null, and releases the buffer if the check above failed.
        std::free(out);
        EXPECT_EQ(size, 0);
        ASSERT_EQ(log.count(), 1u);
        EXPECT_NE(log.first().find(path), std::string::npos) << log.first();
        EXPECT_NE(log.first().find(c.reason), std::string::npos) << log.first();
    }

    ember::test::LogCapture log;
    ssize_t size = -1;
    EXPECT_EQ(fu->getFileDataFromZip(dir.file("none.zip"), "a.txt", &size), nullptr);
    // An archive that does not exist is also reported with exactly one line.
    EXPECT_EQ(log.count(), 1u);
}

}  // namespace
