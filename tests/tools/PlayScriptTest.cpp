// The scripts that build the tree: play.sh builds the runner and what it needs, and nothing more, before
// it starts the game; test.sh builds everything. The scripts run on a copy of themselves, with CMake and
// CTest stood in for by programs that write down how they were called.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"
#include "tests/support/ToolRunner.h"

namespace {

using ember::test::TempDir;

std::string readText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class PlayScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* script : {"scripts/play.sh", "scripts/build.sh", "scripts/test.sh"})
            tree.write(script, readText(std::string(EMBER_SOURCE_DIR) + "/" + script));
        // Every package is there.
        tree.write("scripts/deps.sh", "exit 0\n");
        // A build leaves a runner that says how it was started.
        tree.write("bin/cmake",
                   "#!/bin/sh\n"
                   "echo \"cmake $*\" >> \"$CALLS\"\n"
                   "if [ \"$1\" = --build ]; then\n"
                   "  mkdir -p \"$2/game\"\n"
                   "  printf '#!/bin/sh\\necho \"runner started: $*\"\\n' > \"$2/game/runner\"\n"
                   "  chmod +x \"$2/game/runner\"\n"
                   "fi\n");
        tree.write("bin/ctest", "#!/bin/sh\necho \"ctest $*\" >> \"$CALLS\"\n");
        for (const char* program : {"bin/cmake", "bin/ctest"}) ::chmod(tree.file(program).c_str(), 0755);
    }

    // Runs the script of the copy; what CMake and CTest were asked, one call a line.
    std::string run(const std::string& script, const std::vector<std::string>& arguments,
                    ember::test::ToolResult* result) {
        std::vector<std::string> command = {tree.file(script)};
        command.insert(command.end(), arguments.begin(), arguments.end());
        *result = ember::test::runTool("/bin/bash", command,
                                       {"PATH=" + tree.file("bin") + ":" + std::getenv("PATH"),
                                        "CALLS=" + tree.file("calls"), "EMBER_JOBS=2"});
        const std::string calls = readText(tree.file("calls"));
        std::remove(tree.file("calls").c_str());
        return calls;
    }

    TempDir tree;
};

TEST_F(PlayScriptTest, PlayBuildsTheRunnerAloneAndStartsIt) {
    ember::test::ToolResult result;
    const std::string calls = run("scripts/play.sh", {"--headless", "--frames", "3"}, &result);
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_NE(result.output.find("runner started: --headless --frames 3"), std::string::npos) << result.output;
    // The runner's target brings its resources with it (they are its dependency).
    EXPECT_NE(calls.find("cmake --build build -j 2 --target runner\n"), std::string::npos) << calls;
    size_t builds = 0;
    for (size_t at = calls.find("cmake --build"); at != std::string::npos; at = calls.find("cmake --build", at + 1))
        ++builds;
    EXPECT_EQ(builds, 1u) << calls;
}

TEST_F(PlayScriptTest, TestBuildsEverythingAndRunsTheSuite) {
    ember::test::ToolResult result;
    const std::string calls = run("scripts/test.sh", {}, &result);
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_NE(calls.find("cmake --build build -j 2\n"), std::string::npos) << calls;
    EXPECT_EQ(calls.find("--target"), std::string::npos) << calls;
    EXPECT_NE(calls.find("ctest --test-dir build"), std::string::npos) << calls;
}

}  // namespace
