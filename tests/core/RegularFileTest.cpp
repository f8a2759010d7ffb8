/*
 * Checks that openRegularFile opens a regular file in a reading mode and otherwise returns null
 * with a reason. A temporary directory supplies a file, a folder and a named pipe, and a table
 * pairs each refused path and mode with its message.
 */
#include "ember/core/RegularFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/NamedPipe.h"
#include "tests/support/TempDir.h"

namespace {

using ember::openRegularFile;

TEST(RegularFileTest, OpensRegularFilesForReadingAndRefusesEverythingElse) {
    ember::test::TempDir dir;
    const std::string file = dir.write("a.txt", "abc");
    dir.write("folder/inside", "x");
    const ember::test::NamedPipe pipe(dir.file("pipe"));
    ASSERT_TRUE(pipe.made());

    std::string reason;
    std::FILE* f = openRegularFile(file, "rb", &reason);
    ASSERT_NE(f, nullptr) << reason;
    // One byte more than the file holds, all zero, so the text stays terminated after three are
    // read.
    char bytes[4] = {};
    EXPECT_EQ(std::fread(bytes, 1, sizeof bytes, f), 3u);
    EXPECT_EQ(std::string(bytes), "abc");
    // The stream must block on reads as usual and must not leak into a program started by exec.
    EXPECT_EQ(::fcntl(::fileno(f), F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(::fcntl(::fileno(f), F_GETFD) & FD_CLOEXEC, 0);
    std::fclose(f);

    const struct {
        std::string path;
        const char* mode;
        const char* reason;
    } refused[] = {
        {pipe.path(), "rb", "not a regular file"},
        {dir.file("folder"), "rt", "not a regular file"},
        {dir.file("missing"), "rb", "cannot open (No such file or directory)"},
        {file, "wb", "not a mode for reading"},
        {file, "r+b", "not a mode for reading"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.path + " " + c.mode);
        std::FILE* opened = nullptr;
        // Opening a pipe for reading normally waits for a writer, so a time limit turns a hang
        // into a failure.
        EXPECT_TRUE(pipe.finishesWithin([&] { opened = openRegularFile(c.path, c.mode, &reason); }));
        EXPECT_EQ(opened, nullptr);
        if (opened) std::fclose(opened);
        EXPECT_EQ(reason, c.reason);
    }
    // What a refused write mode would have emptied is still whole.
    f = openRegularFile(file, "r");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::fread(bytes, 1, sizeof bytes, f), 3u);
    std::fclose(f);
}

}  // namespace
