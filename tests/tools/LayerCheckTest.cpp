// The include check of the layers: the tree passes it, and a planted include that runs the wrong way
// fails it with the file, the line and the two layers named.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/TempDir.h"
#include "tests/support/ToolRunner.h"

namespace {

const std::string kCheck = std::string(EMBER_SOURCE_DIR) + "/tools/layer-check/layer-check";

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

const Planted kPlanted[] = {
    {"ember/scene/Sprite.cpp", "ember/core/Vec2.h", nullptr},
    {"ember/core/Vec2.h", "ember/scene/Node.h", "includes ember/scene/Node.h (scene), which the base layer may not see"},
    {"ember/core/Director.cpp", "ember/scene/Scene.h", nullptr},
    {"ember/scene/Node.cpp", "ember/core/Director.h", "includes ember/core/Director.h (loop), which the scene layer may not see"},
    {"ember/renderer/Renderer.cpp", "ember/core/EventDispatcher.h", "(scene), which the renderer layer may not see"},
    {"ember/audio/SoundEngine.cpp", "ember/renderer/Texture2D.h", "(renderer), which the audio layer may not see"},
    {"ember/platform/host/RunLoop.cpp", "ember/core/Log.h", "(base), which the host layer may not see"},
    {"ember/platform/ios/Device.cpp", "ember/platform/host/Font.h", nullptr},
    {"game/AppDelegate.cpp", "ember/platform/host/RunLoop.h", "(host), which the game layer may not see"},
    {"ember/renderer/Image.cpp", "tests/support/TempDir.h", "includes tests/support/TempDir.h, which belongs to no layer"},
};

TEST(LayerCheckTest, TheTreePasses) {
    const ember::test::ToolResult result = ember::test::runTool(kCheck, {EMBER_SOURCE_DIR});
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(result.output, "");
}

TEST(LayerCheckTest, APlantedIncludeFailsWhenItRunsTheWrongWay) {
    for (const Planted& planted : kPlanted) {
        SCOPED_TRACE(std::string(planted.file) + " -> " + planted.included);
        ember::test::TempDir tree;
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
        EXPECT_EQ(result.output.rfind(std::string(planted.file) + ":2: ", 0), 0u) << result.output;
        EXPECT_NE(result.output.find(planted.complaint), std::string::npos) << result.output;
    }
}

}  // namespace
