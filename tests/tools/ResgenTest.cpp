// The resource generator as the build runs it, on copies of its designs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/NamedPipe.h"
#include "tests/support/TempDir.h"
#include "tests/support/ToolRunner.h"

namespace {

// A named pipe in place of a design or of a resource it compares with what it writes stops the
// generator at once with one line, instead of holding the build for good.
TEST(ResgenTest, ANamedPipeInItsDataOrOutputFolderStopsItWithOneLine) {
    for (const char* relative : {"data/captions.txt", "out/s_1.tmx"}) {
        SCOPED_TRACE(relative);
        ember::test::TempDir dir;
        std::filesystem::copy(std::string(EMBER_SOURCE_DIR) + "/tools/resgen/data", dir.file("data"));
        std::filesystem::create_directories(dir.file("out"));
        const std::string path = dir.file(relative);
        std::filesystem::remove(path);
        ember::test::NamedPipe pipe(path);
        ASSERT_TRUE(pipe.made());
        ember::test::ToolResult result;
        EXPECT_TRUE(pipe.finishesWithin(
            [&] {
                result = ember::test::runTool(ember::test::toolPath("resgen", "resgen"),
                                              {"--data", dir.file("data"), "--out", dir.file("out"), "--no-sound"},
                                              {"ASAN_OPTIONS=detect_leaks=0"});
            },
            60));
        EXPECT_EQ(result.status, 1) << result.output;
        EXPECT_EQ(result.output, "resgen: cannot read " + path + ": not a regular file\n");
    }
}

}  // namespace
