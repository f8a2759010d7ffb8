/*
 * Exercises the file manager on real temporary folders: existence checks, making and removing
 * folder trees, reading whole files and replacing files atomically. The tests call the one shared
 * manager through fm(), and look at the result with plain POSIX calls or the manager's own
 * queries. Removal gets the most care, since a mistake there destroys data: links, the home folder
 * and the root are tried with a canary file that must survive. Failures are also checked for how
 * many log lines they write or what reason they give.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include "ember/platform/host/FileManager.h"
#include "tests/platform/host/HostTestSupport.h"
#include "tests/support/NamedPipe.h"
#include "tests/support/TempDir.h"

using ember::host::FileManager;

namespace {

FileManager& fm() {
    return FileManager::defaultManager();
}

// Gives the names in whatever order the system returns them, so callers expecting several must
// sort. A folder that cannot be opened gives an empty list.
std::vector<std::string> entries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(d);
    }
    return names;
}

// Removes a tree through descriptors, which works however deep it is.
void removeAt(int parent, const char* name) {
    // O_NOFOLLOW makes the open fail on a symbolic link, which then goes to the plain unlink below
    // instead of being walked into.
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (fd >= 0) {
        if (DIR* d = ::fdopendir(fd)) {
            // The names are gathered before anything is deleted, because removing entries during
            // readdir() can affect what it returns.
            std::vector<std::string> names;
            while (const dirent* e = ::readdir(d)) {
                if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                    names.push_back(e->d_name);
            }
            // Each level stays open while its children are removed, so the depth costs one
            // descriptor per folder.
            for (const auto& n : names) removeAt(::dirfd(d), n.c_str());
            ::closedir(d);
        }
        ::unlinkat(parent, name, AT_REMOVEDIR);
    } else {
        ::unlinkat(parent, name, 0);
    }
}

}  // namespace

TEST(FileManagerTest, ExistenceAndDirectoryTests) {
    ember::test::TempDir dir;
    const std::string file = dir.write("f.txt", "x");
    ASSERT_EQ(::symlink(file.c_str(), dir.file("link").c_str()), 0);
    // A link whose target is missing counts as not existing, since the check follows links.
    ASSERT_EQ(::symlink(dir.file("nowhere").c_str(), dir.file("dangling").c_str()), 0);
    struct Case {
        std::string path;
        bool exists, directory;
    };
    const Case cases[] = {
        {file, true, false},
        {dir.path(), true, true},
        {dir.path() + "/", true, true},
        {dir.file("link"), true, false},
        {dir.file("dangling"), false, false},
        {dir.file("missing"), false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Set to the opposite of the expected answer, so the call has to write it even when the
        // path does not exist.
        bool isDirectory = !c.directory;
        EXPECT_EQ(fm().fileExistsAtPath(c.path), c.exists);
        EXPECT_EQ(fm().fileExistsAtPath(c.path, isDirectory), c.exists);
        EXPECT_EQ(isDirectory, c.directory);
        EXPECT_EQ(fm().directoryExistsAtPath(c.path), c.directory);
    }
}

TEST(FileManagerTest, CreatesFoldersWithTheirParents) {
    ember::test::TempDir dir;
    // Doubled and trailing slashes are accepted, and both missing parents are made on the way.
    EXPECT_TRUE(fm().createDirectoryAtPath(dir.file("a/b//c/")));
    EXPECT_TRUE(fm().directoryExistsAtPath(dir.file("a/b/c")));
    // A folder that is already there counts as success.
    EXPECT_TRUE(fm().createDirectoryAtPath(dir.file("a/b")));

    dir.write("plain", "x");
    ember::test::LogCapture log;
    EXPECT_FALSE(fm().createDirectoryAtPath(dir.file("plain/sub")));
    EXPECT_FALSE(fm().createDirectoryAtPath(dir.file("plain")));
    EXPECT_FALSE(fm().createDirectoryAtPath(""));
    // One log line for each refusal: a file standing as the parent, a file standing at the target
    // itself, and the empty path.
    EXPECT_EQ(log.count(), 3u);
}

TEST(FileManagerTest, RemovesATreeWithoutFollowingLinks) {
    ember::test::TempDir dir;
    ember::test::TempDir outside;
    const std::string kept = outside.write("keep/me.txt", "precious");
    dir.write("tree/a.txt", "a");
    dir.write("tree/sub/b.txt", "b");
    dir.write("tree/sub/deeper/c.txt", "c");
    // The link inside the tree points to a folder outside it. Removal must delete the link itself;
    // following it would delete the file in "keep".
    ASSERT_EQ(::symlink(outside.file("keep").c_str(), dir.file("tree/sub/linked").c_str()), 0);

    EXPECT_TRUE(fm().removeTreeAtPath(dir.file("tree/")));
    EXPECT_FALSE(fm().fileExistsAtPath(dir.file("tree")));
    EXPECT_TRUE(fm().fileExistsAtPath(kept));

    EXPECT_FALSE(fm().removeTreeAtPath(dir.file("tree")));  // nothing left to walk
}

TEST(FileManagerTest, AnEntryThatCannotBeRemovedIsLoggedAndKeepsWhatWasRemoved) {
    ember::test::TempDir dir;
    dir.write("tree/a.txt", "a");
    dir.write("tree/sub/b.txt", "b");
    // "tree/." itself can never be removed, after everything inside it has been.
    const std::string path = dir.file("tree/.");
    ember::test::LogCapture log;
    EXPECT_FALSE(fm().removeTreeAtPath(path));
    ASSERT_EQ(log.count(), 1u);
    // The message ends in a space after the path, and the comparison is exact.
    EXPECT_EQ(log.first(), "Fail to remove: " + path + " ");
    EXPECT_TRUE(fm().directoryExistsAtPath(dir.file("tree")));
    EXPECT_TRUE(entries(dir.file("tree")).empty());
}

TEST(FileManagerTest, TheFirstFailureStopsTheWalk) {
    ember::test::TempDir dir;
    // A chain of folders deeper than any path may be long: its deepest entry cannot be named.
    ASSERT_TRUE(fm().createDirectoryAtPath(dir.file("top")));
    int fd = ::open(dir.file("top").c_str(), O_RDONLY | O_DIRECTORY);
    // 200 characters fit in one file name, but 25 levels of 201 with the slash make 5025, beyond
    // the 4096 that Linux allows for a path.
    const std::string name(200, 'd');
    for (int i = 0; i < 25; ++i) {
        // Each folder is made relative to the descriptor of the one above, because the full path
        // soon becomes too long to pass to the system.
        ASSERT_EQ(::mkdirat(fd, name.c_str(), 0755), 0);
        const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
    }
    ::close(::openat(fd, "file", O_CREAT | O_WRONLY, 0644));
    ::close(fd);

    ember::test::LogCapture log;
    EXPECT_FALSE(fm().removeTreeAtPath(dir.file("top")));
    // One failure, and nothing tried after it: the folders above it are all still there.
    ASSERT_EQ(log.count(), 1u);
    // rfind() with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(log.first().rfind("Fail to remove: " + dir.file("top/") + name, 0), 0u);
    EXPECT_EQ(log.first().back(), ' ');
    EXPECT_EQ(entries(dir.file("top")), std::vector<std::string>{name});

    const int base = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    // The path-based removal has just failed on this chain, so the descriptor walk has to clear it
    // before the temporary folder goes.
    removeAt(base, "top");
    ::close(base);
}

TEST(FileManagerTest, RefusesTheEmptyPathAndTheHomeFolderAndWhatHoldsIt) {
    ember::test::TempDir dir;
    const std::string canary = dir.write("outer/home/canary.txt", "alive");
    ember::test::EnvGuard env;
    // HOME is pointed at a temporary folder, so a removal that wrongly went ahead would reach only
    // the canary.
    env.set("HOME", dir.file("outer/home"));
    ember::test::LogCapture log;
    // These are different spellings of the home folder, its parent and the empty path. The form
    // through ".." shows that comparing the raw text with HOME would not be enough.
    for (const std::string& path : {dir.file("outer/home"), dir.file("outer/home/"), dir.file("outer/home/."),
                                    dir.file("outer"), dir.file("outer/../outer/home"), std::string()}) {
        SCOPED_TRACE(path);
        log.clear();
        EXPECT_FALSE(fm().removeTreeAtPath(path));
        EXPECT_EQ(log.count(), 1u);
        EXPECT_EQ(log.first().rfind("Refusing", 0), 0u) << log.first();
    }
    EXPECT_TRUE(fm().fileExistsAtPath(canary));
    // A sibling of the home folder is not protected.
    dir.write("outer/other/x", "x");
    EXPECT_TRUE(fm().removeTreeAtPath(dir.file("outer/other")));
}

TEST(FileManagerTest, RefusesTheRootFolder) {
    // Tried inside a chroot to a temporary folder, so a fault could only empty that folder.
    ember::test::TempDir dir;
    const std::string canary = dir.write("canary.txt", "alive");
    // A process cannot simply undo chroot(), so it happens in a child and the test runner keeps
    // its own root.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Exit code 77 tells the parent that the chroot was refused, which skips the test instead
        // of failing it. _exit() leaves without running the exit handlers copied from the parent.
        if (::chroot(dir.path().c_str()) != 0 || ::chdir("/") != 0) ::_exit(77);
        ::setenv("HOME", "/nonexistent", 1);
        // One successful removal is enough to give exit code 1; 0 means that all three spellings
        // of the root were refused.
        const bool removed =
            fm().removeTreeAtPath("/") || fm().removeTreeAtPath("//") || fm().removeTreeAtPath("/.");
        ::_exit(removed ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "chroot needs root";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(fm().fileExistsAtPath(canary));
}

TEST(FileManagerTest, ReadsWholeFiles) {
    ember::test::TempDir dir;
    // The length is given because the zero byte would otherwise end the string after "a".
    const std::string bytes("a\0b\xFF", 4);
    std::vector<uint8_t> out;
    ASSERT_TRUE(fm().contentsAtPath(dir.write("f", bytes), out));
    EXPECT_EQ(std::string(out.begin(), out.end()), bytes);
    // The vector still holds the four bytes read before, so an empty file must clear it as well as
    // succeed.
    ASSERT_TRUE(fm().contentsAtPath(dir.write("empty", ""), out));
    EXPECT_TRUE(out.empty());

    std::string reason;
    EXPECT_FALSE(fm().contentsAtPath(dir.file("missing"), out, &reason));
    EXPECT_NE(reason.find("cannot open"), std::string::npos);
    EXPECT_FALSE(fm().contentsAtPath(dir.path(), out, &reason));
    EXPECT_NE(reason.find("not a regular file"), std::string::npos);
}

TEST(FileManagerTest, RefusesANamedPipeWithoutWaitingForAWriter) {
    ember::test::TempDir dir;
    const ember::test::NamedPipe pipe(dir.file("pipe"));
    ASSERT_TRUE(pipe.made());
    // Filled beforehand to show that a refused read leaves the caller's data alone.
    std::vector<uint8_t> out{1, 2, 3};
    std::string reason;
    bool read = true;
    EXPECT_TRUE(pipe.finishesWithin([&] { read = fm().contentsAtPath(pipe.path(), out, &reason); }));
    EXPECT_FALSE(read);
    EXPECT_NE(reason.find("not a regular file"), std::string::npos) << reason;
    EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 3}));

    // Zero is a valid descriptor number, so the -1 below must come from the call.
    int fd = 0;
    EXPECT_TRUE(pipe.finishesWithin([&] { fd = fm().openRegularFile(pipe.path(), &reason); }));
    EXPECT_EQ(fd, -1);
    fd = fm().openRegularFile(dir.write("f", "abc"));
    ASSERT_GE(fd, 0);
    char bytes[4] = {};
    // Room for four bytes is offered, and the result of 3 shows that the file ends there.
    EXPECT_EQ(::read(fd, bytes, sizeof bytes), 3);
    // The descriptor handed back must be in blocking mode, as callers expect of an ordinary open.
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    ::close(fd);
}

TEST(FileManagerTest, WritesAtomically) {
    ember::test::TempDir dir;
    const std::string path = dir.file("out.bin");
    ASSERT_TRUE(fm().writeAtomically(path, "first", 5));
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries and keeps the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0644u);

    // A replaced file keeps its mode and gets the whole new content.
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    ASSERT_TRUE(fm().writeAtomically(path, "second!", 7));
    std::vector<uint8_t> out;
    ASSERT_TRUE(fm().contentsAtPath(path, out));
    EXPECT_EQ(std::string(out.begin(), out.end()), "second!");
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Writing zero bytes is a valid write: it replaces the content with nothing.
    ASSERT_TRUE(fm().writeAtomically(path, "", 0));
    EXPECT_TRUE(fm().contentsAtPath(path, out) && out.empty());
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"out.bin"});  // no temporary file left

    // Failures are reported, logged, and leave nothing behind.
    ASSERT_TRUE(fm().createDirectoryAtPath(dir.file("folder/inside")));
    ember::test::LogCapture log;
    EXPECT_FALSE(fm().writeAtomically(dir.file("missing/x"), "x", 1));
    EXPECT_FALSE(fm().writeAtomically(dir.file("folder"), "x", 1));  // a non-empty folder stands there
    // A path ending in a slash names no file, so it is refused like the missing parent and the
    // folder above: three failures, three log lines.
    EXPECT_FALSE(fm().writeAtomically(dir.file("trailing/"), "x", 1));
    EXPECT_EQ(log.count(), 3u);
    EXPECT_EQ(entries(dir.file("folder")), std::vector<std::string>{"inside"});
}

// What writers killed mid-write leave beside the target goes with the next write that succeeds; the
// temporary file of a writer still at work (it holds its lock), and other files, stay.
TEST(FileManagerTest, AWriteRemovesWhatKilledWritesOfTheSameTargetLeft) {
    ember::test::TempDir dir;
    const std::string path = dir.file("store.plist");
    ASSERT_TRUE(fm().writeAtomically(path, "old", 3));
    const std::string big(1 << 16, 'x');
    // Temporary files are recognised by name: a dot, the target's name, another dot and six
    // characters.
    for (const char* stale : {".store.plist.AbC123", ".store.plist.zzzzzz"}) dir.write(stale, big);
    // Each of these misses that pattern in one way: another target, seven characters at the end,
    // no leading dot, and nothing after the last dot.
    for (const char* other : {".other.plist.AbC123", ".store.plist.seven77", "store.plist.AbC123", ".store.plist."})
        dir.write(other, "keep");

    // A writer killed while it held its temporary file: its lock went with it.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The file is opened after the fork, so the parent holds no copy of the descriptor and the
        // lock ends with the child. "Killed" is six characters long, so the name fits the pattern.
        const int fd = ::open(dir.file(".store.plist.Killed").c_str(), O_CREAT | O_WRONLY, 0600);
        ::flock(fd, LOCK_EX);
        (void)!::write(fd, big.data(), big.size());
        ::raise(SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    // Waiting here makes sure that the child is dead and its lock released before the next write
    // looks for leftovers.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));

    // A writer at work.
    const std::string busy = dir.write(".store.plist.Busy00", "half");
    // An flock() lock belongs to this one opening of the file, so it also conflicts with a second
    // opening in the same process; that lets the test play the other writer. It must stay open
    // until the write is done.
    const int held = ::open(busy.c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    ASSERT_TRUE(fm().writeAtomically(path, "new", 3));
    std::vector<std::string> left = entries(dir.path());
    std::sort(left.begin(), left.end());
    // The three unlocked leftovers, ending in AbC123, zzzzzz and Killed, are gone. Busy00 fits the
    // same pattern and stays only because of its lock.
    EXPECT_EQ(left, (std::vector<std::string>{".other.plist.AbC123", ".store.plist.", ".store.plist.Busy00",
                                              ".store.plist.seven77", "store.plist", "store.plist.AbC123"}));
    std::vector<uint8_t> out;
    ASSERT_TRUE(fm().contentsAtPath(path, out));
    EXPECT_EQ(std::string(out.begin(), out.end()), "new");
    ::close(held);
}
