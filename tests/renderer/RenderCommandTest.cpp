/*
 * Checks how render commands fill in their sorting and batching data on init(), without rendering
 * a frame. Tests on the fixture take two shader program states and feed them to quad and triangle
 * commands. Commands are compared by material ID, a hash that lets neighbours be merged, with 0
 * for a command that must stay apart. Several tests call init() twice on one command, because what
 * it keeps from the previous call is part of the behaviour.
 */
#include <gtest/gtest.h>
#include <xxhash.h>

#include "ember/renderer/CustomCommand.h"
#include "ember/renderer/GLProgram.h"
#include "ember/renderer/GLProgramCache.h"
#include "ember/renderer/GLProgramState.h"
#include "ember/renderer/QuadCommand.h"
#include "ember/renderer/TrianglesCommand.h"
#include "tests/support/GLTest.h"

using ember::BlendFunc;
using ember::CustomCommand;
using ember::GLProgram;
using ember::GLProgramState;
using ember::Mat4;
using ember::QuadCommand;
using ember::RenderCommand;
using ember::TexturedQuad;
using ember::TexturedVertex;
using ember::TrianglesCommand;

namespace {

class RenderCommandTest : public ember::test::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        // The tests need this state to have no uniform values and label to have some: that decides
        // between a hash and 0.
        sprite = GLProgramState::getForProgramKey(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
        label = GLProgramState::getForProgramKey(GLProgram::SHADER_NAME_LABEL_NORMAL);
        ASSERT_NE(sprite, nullptr);
        ASSERT_NE(label, nullptr);
    }

    // The counts must stay within the arrays below, 8 vertices and 9 indices, since the list only
    // points into them.
    TrianglesCommand::TriangleList list(ssize_t vertCount, ssize_t indexCount) {
        TrianglesCommand::TriangleList triangles;
        triangles.verts = verts;
        triangles.indices = indices;
        triangles.vertCount = vertCount;
        triangles.indexCount = indexCount;
        return triangles;
    }

    GLProgramState* sprite = nullptr;
    GLProgramState* label = nullptr;
    TexturedVertex verts[8] = {};
    unsigned short indices[9] = {0, 1, 2, 3, 2, 1, 4, 5, 6};
    TexturedQuad quad = {};
};

}  // namespace

TEST(RenderCommandBase, StartsTransparent2DAndBatchable) {
    CustomCommand command;
    EXPECT_EQ(command.getType(), RenderCommand::Type::CUSTOM_COMMAND);
    EXPECT_TRUE(command.isTransparent());
    EXPECT_FALSE(command.isSkipBatching());
    EXPECT_FALSE(command.is3D());
    EXPECT_EQ(command.getDepth(), 0.0f);
    // The plain numbers pin the enum values, so a type added in front of these two breaks the
    // test.
    EXPECT_EQ(static_cast<int>(QuadCommand().getType()), 1);
    EXPECT_EQ(static_cast<int>(TrianglesCommand().getType()), 7);
}

// Calling an empty std::function throws, so the first execute() passes only if the command checks
// func beforehand.
TEST(RenderCommandBase, AnEmptyCustomFunctionDrawsNothing) {
    CustomCommand command;
    command.init(0.0f, Mat4::IDENTITY, 0);
    command.execute();
    int calls = 0;
    command.func = [&] { ++calls; };
    command.execute();
    EXPECT_EQ(calls, 1);
}

// With a camera visiting, the depth is its base plus the distance in front of it: 100 + 30 = 130.
// The second init() uses the identity and would give 100 if computed, so 130 shows that the old
// depth was kept. Without the flag the depth returns to 0.
TEST_F(RenderCommandTest, The3DFlagTakesTheVisitingCamerasDepthOrKeepsThePrevious) {
    CustomCommand command;
    Mat4 transform;
    Mat4::createTranslation(0, 0, -30, &transform);
    environment.cameraVisiting = true;
    environment.cameraDepthBase = 100;
    command.init(0.0f, transform, RenderCommand::FLAGS_RENDER_AS_3D);
    EXPECT_TRUE(command.is3D());
    EXPECT_FLOAT_EQ(command.getDepth(), 130.0f);

    environment.cameraVisiting = false;
    command.init(0.0f, Mat4::IDENTITY, RenderCommand::FLAGS_RENDER_AS_3D);
    EXPECT_TRUE(command.is3D());
    EXPECT_FLOAT_EQ(command.getDepth(), 130.0f);

    command.init(2.0f, Mat4::IDENTITY, 0);
    EXPECT_FALSE(command.is3D());
    EXPECT_EQ(command.getDepth(), 0.0f);
    EXPECT_EQ(command.getGlobalOrder(), 2.0f);
}

// Only whole triangles count: 8 indices give 8 - 8 % 3 = 6, while 9 stay 9.
TEST_F(RenderCommandTest, TriangleIndexCountDropsItsRemainder) {
    TrianglesCommand command;
    command.init(0, 1, sprite, BlendFunc::PREMULTIPLIED, list(8, 8), Mat4::IDENTITY, 0);
    EXPECT_EQ(command.getIndexCount(), 6);
    command.init(0, 1, sprite, BlendFunc::PREMULTIPLIED, list(8, 9), Mat4::IDENTITY, 0);
    EXPECT_EQ(command.getIndexCount(), 9);
}

TEST_F(RenderCommandTest, IdentityIsTheHashOfProgramTextureAndBlend) {
    TrianglesCommand command;
    command.init(0, 7, sprite, BlendFunc::PREMULTIPLIED, list(3, 3), Mat4::IDENTITY, 0);
    // Four 32-bit words hashed with seed 0; the comparison fixes their order and width as well as
    // the seed.
    const uint32_t key[4] = {sprite->getGLProgram()->getProgram(), 7, GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    EXPECT_EQ(command.getMaterialID(), XXH32(key, sizeof(key), 0));
    EXPECT_NE(command.getMaterialID(), 0u);
}

TEST_F(RenderCommandTest, EqualMaterialsGiveEqualIdentitiesAndTheDestinationFactorCounts) {
    QuadCommand a, b, c;
    Mat4 moved;
    Mat4::createTranslation(10, 0, 0, &moved);
    a.init(0, 5, sprite, BlendFunc::PREMULTIPLIED, &quad, 1, Mat4::IDENTITY, 0);
    // Differs from a in global order and transform, neither of which belongs to the material.
    b.init(3, 5, sprite, BlendFunc::PREMULTIPLIED, &quad, 1, moved, 0);
    c.init(0, 5, sprite, BlendFunc{GL_ONE, GL_ONE}, &quad, 1, Mat4::IDENTITY, 0);
    EXPECT_EQ(a.getMaterialID(), b.getMaterialID());
    EXPECT_NE(a.getMaterialID(), c.getMaterialID());
    EXPECT_FALSE(a.isSkipBatching());

    TrianglesCommand t1, t2;
    t1.init(0, 5, sprite, BlendFunc::STRAIGHT, list(3, 3), Mat4::IDENTITY, 0);
    t2.init(0, 5, sprite, BlendFunc::STRAIGHT, list(3, 3), moved, 0);
    EXPECT_EQ(t1.getMaterialID(), t2.getMaterialID());
}

// A quad command answers uniform values with ID 0 and the skip flag, a triangle command with ID 0
// alone.
TEST_F(RenderCommandTest, AStateWithUniformValuesIsNeverMerged) {
    QuadCommand q;
    q.init(0, 5, label, BlendFunc::PREMULTIPLIED, &quad, 1, Mat4::IDENTITY, 0);
    EXPECT_EQ(q.getMaterialID(), 0u);
    EXPECT_TRUE(q.isSkipBatching());

    TrianglesCommand t;
    t.init(0, 5, label, BlendFunc::PREMULTIPLIED, list(3, 3), Mat4::IDENTITY, 0);
    EXPECT_EQ(t.getMaterialID(), 0u);
    EXPECT_FALSE(t.isSkipBatching());

    // Back to a state without uniforms: batched again.
    q.init(0, 5, sprite, BlendFunc::PREMULTIPLIED, &quad, 1, Mat4::IDENTITY, 0);
    EXPECT_NE(q.getMaterialID(), 0u);
    EXPECT_FALSE(q.isSkipBatching());
}

TEST_F(RenderCommandTest, AnUnchangedMaterialKeepsItsIdentityEvenIfTheStateGainedUniforms) {
    QuadCommand q;
    q.init(0, 5, sprite, BlendFunc::PREMULTIPLIED, &quad, 1, Mat4::IDENTITY, 0);
    const uint32_t id = q.getMaterialID();
    // The shared state now serves a program with a uniform.
    sprite->init(ember::GLProgramCache::getInstance()->getProgram(GLProgram::SHADER_NAME_LABEL_NORMAL));
    // A fresh command would now get ID 0, as the test above shows for label. The second init()
    // repeats texture, state and blend, so the hash is not worked out again.
    ASSERT_GT(sprite->getUniformCount(), 0);
    q.init(1, 5, sprite, BlendFunc::PREMULTIPLIED, &quad, 1, Mat4::IDENTITY, 0);
    EXPECT_EQ(q.getMaterialID(), id);
    EXPECT_FALSE(q.isSkipBatching());
}
