// The include check of the layers: the tree passes it, a planted include that runs the wrong way fails
// it with the file, the line and the two layers named, and so does a source file in a folder of no layer.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/TempDir.h"
#include "tests/support/ToolRunner.h"

namespace {

const std::string kCheck = std::string(EMBER_SOURCE_DIR) + "/tools/layer-check/layer-check";

// Returns the file's whole text with its line breaks, or an empty string when it can't be opened.
std::string sourceFile(const std::string& relative) {
    std::ifstream in(std::string(EMBER_SOURCE_DIR) + "/" + relative);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Planted {
    const char* file;      // the file that includes
    const char* included;  // the header it includes (made empty)
    const char* complaint;  // what the check says about it; null when the include is allowed
};

// Allowed and refused directions stand side by side: Sprite.cpp may include Vec2.h (scene to
// core), but Vec2.h may not include Node.h (core to scene). The last row covers a header outside
// the layers.
const Planted kPlanted[] = {
    {"ember/scene/Sprite.cpp", "ember/core/Vec2.h", nullptr},
    {"ember/core/Vec2.h", "ember/scene/Node.h", "includes ember/scene/Node.h (scene), which the core layer may not see"},
    {"ember/loop/Director.cpp", "ember/scene/Scene.h", nullptr},
    {"ember/scene/Node.cpp", "ember/loop/Director.h", "includes ember/loop/Director.h (loop), which the scene layer may not see"},
    {"ember/core/Scheduler.cpp", "ember/loop/Director.h", "(loop), which the core layer may not see"},
    {"ember/renderer/Renderer.cpp", "ember/scene/EventDispatcher.h", "(scene), which the renderer layer may not see"},
    {"ember/audio/SoundEngine.cpp", "ember/renderer/Texture2D.h", "(renderer), which the audio layer may not see"},
    {"ember/platform/host/RunLoop.cpp", "ember/core/Log.h", "(core), which the host layer may not see"},
    {"ember/platform/ios/Device.cpp", "ember/platform/host/Font.h", nullptr},
    {"game/AppDelegate.cpp", "ember/platform/host/RunLoop.h", "(host), which the game layer may not see"},
    {"ember/renderer/Image.cpp", "tests/support/TempDir.h", "includes tests/support/TempDir.h, which belongs to no layer"},
};

// Runs the check on the real source tree. Success must also be silent, so a passing status with
// any message printed still fails the test.
TEST(LayerCheckTest, TheTreePasses) {
    const ember::test::ToolResult result = ember::test::runTool(kCheck, {EMBER_SOURCE_DIR});
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(result.output, "");
}

TEST(LayerCheckTest, APlantedIncludeFailsWhenItRunsTheWrongWay) {
    // Each case gets a fresh tree holding just the layer map and two planted files, so a complaint
    // can't come from an earlier case.
    for (const Planted& planted : kPlanted) {
        SCOPED_TRACE(std::string(planted.file) + " -> " + planted.included);
        ember::test::TempDir tree;
        // The real map is copied in, so these cases test the rules the project uses and need
        // updating when the layers change.
        tree.write("cmake/Layers.txt", sourceFile("cmake/Layers.txt"));
        tree.write(planted.included, "#pragma once\n");
        tree.write(planted.file, std::string("// planted\n#include \"") + planted.included + "\"\n");

        const ember::test::ToolResult result = ember::test::runTool(kCheck, {tree.path()});
        if (!planted.complaint) {
            EXPECT_EQ(result.status, 0) << result.output;
            EXPECT_EQ(result.output, "");
            continue;
        }
        EXPECT_EQ(result.status, 1) << result.output;
        // rfind with position 0 matches only at the very start, so the output must open with the
        // planted file's path and line; any text before it fails the test.
        EXPECT_EQ(result.output.rfind(std::string(planted.file) + ":2: ", 0), 0u) << result.output;
        EXPECT_NE(result.output.find(planted.complaint), std::string::npos) << result.output;
    }
}

TEST(LayerCheckTest, ASourceFileOutsideTheLayersFoldersFails) {
    // Near misses: directly in ember or ember/platform, in an unknown folder, and in a subfolder
    // of scene. The third shows that a layer's folder doesn't cover the folders below it.
    const char* const kOutside[] = {"ember/Stray.cpp", "ember/extra/Stray.h", "ember/scene/detail/Stray.cpp",
                                    "ember/platform/Stray.cpp"};
    for (const char* file : kOutside) {
        SCOPED_TRACE(file);
        ember::test::TempDir tree;
        tree.write("cmake/Layers.txt", sourceFile("cmake/Layers.txt"));
        // A properly placed file beside the stray one. As the output must begin with the stray
        // file's path, a complaint about this header coming first would fail the test.
        tree.write("ember/core/Vec2.h", "#pragma once\n");
        tree.write(file, "// no layer\n");

        const ember::test::ToolResult result = ember::test::runTool(kCheck, {tree.path()});
        EXPECT_EQ(result.status, 1) << result.output;
        EXPECT_EQ(result.output.rfind(std::string(file) + ": lies in ", 0), 0u) << result.output;
        EXPECT_NE(result.output.find("a folder no layer of cmake/Layers.txt holds"), std::string::npos) << result.output;
    }
}

TEST(LayerCheckTest, AMapEntryThatIsNotAFolderFails) {
    ember::test::TempDir tree;
    // Adds an entry to the end of the map that looks like a folder but matches only the header
    // written next, without its extension. ember/core exists in this tree, while ember/core/Vec2
    // does not.
    tree.write("cmake/Layers.txt", sourceFile("cmake/Layers.txt") + "    ember/core/Vec2\n");
    tree.write("ember/core/Vec2.h", "#pragma once\n");

    const ember::test::ToolResult result = ember::test::runTool(kCheck, {tree.path()});
    EXPECT_EQ(result.status, 1) << result.output;
    // Searched for anywhere in the output, so the test doesn't depend on what precedes the
    // message.
    EXPECT_NE(result.output.find("ember/core/Vec2 is not a folder"), std::string::npos) << result.output;
}

}  // namespace
