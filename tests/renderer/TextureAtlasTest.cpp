/*
 * Drives a TextureAtlas through quad edits, capacity limits and draws, and checks the quads it
 * holds, the GL calls it makes and the pixels that result. Tests build an atlas with makeAtlas or
 * makeColouredRow, change it, then draw it directly or through a BatchCommand given to the
 * Renderer. Edit tests tell quads apart by their x position, drawing tests by colour. The fixture
 * holds one reference to the texture and one to the current atlas, so a test that releases the
 * atlas itself must also null the pointer.
 */
#include "ember/renderer/TextureAtlas.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ember/renderer/BatchCommand.h"
#include "ember/renderer/GLCapabilities.h"
#include "ember/renderer/GLProgram.h"
#include "ember/renderer/GLProgramCache.h"
#include "ember/renderer/Image.h"
#include "ember/renderer/Renderer.h"
#include "ember/renderer/Texture2D.h"
#include "tests/support/GLTest.h"
#include "tests/support/LogCapture.h"

namespace ember {
namespace {

using test::colorNear;
using test::GLCallCounter;
using test::GLInterposer;
using test::makeQuad;

const Color4B kWhite(255, 255, 255, 255);
const Color4B kClear(0, 0, 0, 0);

// Marks a quad by its x position, so that moves can be followed.
TexturedQuad tagged(float tag) {
    return makeQuad(tag, 0, 1, 1, kWhite);
}

// Lists only the quads in use, not the spare capacity, so comparing the result with a list checks
// the count as well as the order.
std::vector<float> tags(TextureAtlas* atlas) {
    std::vector<float> out;
    const TexturedQuad* quads = atlas->getQuads();
    for (ssize_t i = 0; i < atlas->getTotalQuads(); ++i) out.push_back(quads[i].bl.vertices.x);
    return out;
}

class TextureAtlasTest : public test::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        Image* image = new Image();
        // A single white texel, so that what is drawn shows the quads' own colours wherever they
        // sample it.
        const std::vector<uint8_t> white(4, 255);
        ASSERT_TRUE(image->initWithPixels(white.data(), 4, 1, 1, 8));
        texture = new Texture2D();
        ASSERT_TRUE(texture->initWithImage(image));
        image->release();
        renderer.reset(new Renderer());
        renderer->prepareGLResources();
        renderer->setDepthTest(false);
        environment.renderer = renderer.get();
    }
    void TearDown() override {
        // The atlas goes before the texture it retains, and both before the base fixture is torn
        // down. The environment's plain pointer is cleared before the renderer it points to is
        // destroyed.
        if (atlas) atlas->release();
        atlas = nullptr;
        if (texture) texture->release();
        texture = nullptr;
        environment.renderer = nullptr;
        renderer.reset();
        GLTest::TearDown();
    }

    // Replaces the current atlas, so a test can call it repeatedly; the returned pointer is
    // borrowed, as the fixture keeps the reference. Quads are tagged 0, 1, 2 and so on: updating
    // the index just past the last quad in use brings it into use. quads must not exceed capacity,
    // since the results of updateQuad are not checked here.
    TextureAtlas* makeAtlas(ssize_t capacity, int quads = 0) {
        if (atlas) atlas->release();
        atlas = new TextureAtlas();
        EXPECT_TRUE(atlas->initWithTexture(texture, capacity));
        for (int i = 0; i < quads; ++i) {
            const TexturedQuad q = tagged(static_cast<float>(i));
            atlas->updateQuad(&q, i);
        }
        return atlas;
    }

    // Draws through a batch command, the way batch nodes draw their atlas.
    void drawBatch() {
        GLProgram* program =
            GLProgramCache::getInstance()->getProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);
        ASSERT_NE(program, nullptr);
        // The command is a member because the renderer gets its address and a test reads it again
        // after the draw. Blending is off, so colours land unmixed.
        batch.init(0, program, BlendFunc::DISABLED, atlas, Mat4::IDENTITY, 0);
        renderer->addCommand(&batch);
        renderer->render();
    }

    // Six 8 x 8 quads side by side along the bottom, each its own colour.
    void makeColouredRow() {
        makeAtlas(8);
        const Color4B colours[6] = {{255, 0, 0, 255},   {0, 255, 0, 255},   {0, 0, 255, 255},
                                    {255, 255, 0, 255}, {0, 255, 255, 255}, {255, 0, 255, 255}};
        for (int i = 0; i < 6; ++i) {
            // Quad i covers x from 10i to 10i + 8, which leaves a gap of two pixels. Its middle is
            // at 10i + 4, so quad 3 is sampled at 34.
            const TexturedQuad q = makeQuad(static_cast<float>(i * 10), 0, 8, 8, colours[i]);
            ASSERT_TRUE(atlas->insertQuad(&q, i));
        }
    }

    Texture2D* texture = nullptr;
    TextureAtlas* atlas = nullptr;
    std::unique_ptr<Renderer> renderer;
    BatchCommand batch;
    // Captures from the fixture's construction on, so tests that count messages clear it first.
    test::LogCapture log;
};

TEST_F(TextureAtlasTest, InitialisationAllocatesIndicesForTheCapacity) {
    makeAtlas(3);
    EXPECT_EQ(atlas->getCapacity(), 3);
    EXPECT_EQ(atlas->getTotalQuads(), 0);
    EXPECT_EQ(atlas->getTexture(), texture);
    // One reference is the fixture's, the other the atlas's; it falls back to 1 when the atlas is
    // destroyed below.
    EXPECT_EQ(texture->getReferenceCount(), 2u);
    EXPECT_TRUE(atlas->isDirty());
    EXPECT_EQ(atlas->getDescription(), "<TextureAtlas | totalQuads = 0>");
    atlas->release();
    atlas = nullptr;
    EXPECT_EQ(texture->getReferenceCount(), 1u);
}

TEST_F(TextureAtlasTest, InsertShiftsUpAndRemovingTheLastMovesNothing) {
    makeAtlas(4, 3);
    const TexturedQuad q = tagged(9);
    // The insert moves three quads up and fills the atlas to its capacity of 4.
    ASSERT_TRUE(atlas->insertQuad(&q, 0));
    EXPECT_EQ(tags(atlas), (std::vector<float>{9, 0, 1, 2}));
    ASSERT_TRUE(atlas->removeQuad(3));
    EXPECT_EQ(tags(atlas), (std::vector<float>{9, 0, 1}));
    ASSERT_TRUE(atlas->removeQuad(0));
    EXPECT_EQ(tags(atlas), (std::vector<float>{0, 1}));
    // Inserting at the end appends.
    ASSERT_TRUE(atlas->insertQuad(&q, 2));
    EXPECT_EQ(tags(atlas), (std::vector<float>{0, 1, 9}));
}

TEST_F(TextureAtlasTest, UpdatingPastTheEndGrowsTheQuadsInUse) {
    makeAtlas(8, 2);
    const TexturedQuad q = tagged(5);
    // Only two quads were in use, so slots 2 to 4 now count as used although nothing was written
    // to them.
    ASSERT_TRUE(atlas->updateQuad(&q, 5));
    EXPECT_EQ(atlas->getTotalQuads(), 6);
    EXPECT_FLOAT_EQ(atlas->getQuads()[5].bl.vertices.x, 5);
    ASSERT_TRUE(atlas->addToTotalQuads(-6));
    EXPECT_EQ(atlas->getTotalQuads(), 0);
}

TEST_F(TextureAtlasTest, IndicesAndRangesOutsideTheQuadsAreRefused) {
    struct Case {
        const char* name;
        std::function<bool(TextureAtlas*)> operation;
    };
    const TexturedQuad q = tagged(7);
    // Run on an atlas with 3 quads and room for 5, which accepts inserts at 0 to 3, updates at 0
    // to 4, removals at 0 to 2 and count changes from -3 to 2. Each index or amount here lies one
    // step outside its range.
    const std::vector<Case> cases = {
        {"insert past the end", [&](TextureAtlas* a) { return a->insertQuad(&q, 4); }},
        {"insert before the start", [&](TextureAtlas* a) { return a->insertQuad(&q, -1); }},
        {"update at the capacity", [&](TextureAtlas* a) { return a->updateQuad(&q, 5); }},
        {"update before the start", [&](TextureAtlas* a) { return a->updateQuad(&q, -1); }},
        {"remove past the end", [&](TextureAtlas* a) { return a->removeQuad(3); }},
        {"remove before the start", [&](TextureAtlas* a) { return a->removeQuad(-1); }},
        {"add past the capacity", [&](TextureAtlas* a) { return a->addToTotalQuads(3); }},
        {"take below zero", [&](TextureAtlas* a) { return a->addToTotalQuads(-4); }},
        {"resize past 16-bit indices",
         [&](TextureAtlas* a) { return a->resize(TextureAtlas::kMaxCapacity + 1); }},
        {"resize below zero", [&](TextureAtlas* a) { return a->resize(-1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeAtlas(5, 3);
        // Cleared after the atlas is made, so that the single message counted below is the
        // refusal's.
        log.clear();
        EXPECT_FALSE(c.operation(atlas));
        EXPECT_EQ(tags(atlas), (std::vector<float>{0, 1, 2}));
        EXPECT_EQ(atlas->getCapacity(), 5);
        EXPECT_EQ(log.count(), 1u);
    }

    // A full atlas takes no insert.
    makeAtlas(3, 3);
    // Index 1 would be valid; the lack of room alone refuses it.
    EXPECT_FALSE(atlas->insertQuad(&q, 1));
    EXPECT_EQ(tags(atlas), (std::vector<float>{0, 1, 2}));
}

TEST_F(TextureAtlasTest, DrawRangesOutsideTheQuadsDrawNothing) {
    makeAtlas(8, 4);
    // The pairs are a count and a first index, in the order drawQuadRange takes them. With 4
    // quads, {2, 3} would end at 5 and {1, 4} starts just past the last quad; the others have too
    // large a count, a negative count or a negative start.
    for (const auto& range : {std::pair<ssize_t, ssize_t>{2, 3}, {5, 0}, {-1, 0}, {1, -1}, {1, 4}}) {
        log.clear();
        GLCallCounter calls;
        atlas->drawQuadRange(range.first, range.second);
        EXPECT_EQ(calls.total(), 0u) << range.first << " from " << range.second << ": " << calls.describe();
        EXPECT_EQ(log.count(), 1u);
    }
}

TEST_F(TextureAtlasTest, CapacityGoesUpTo16384Quads) {
    log.clear();
    auto* tooLarge = new TextureAtlas();
    // Each quad has four vertices, so 16384 quads number theirs 0 to 65535, all that a 16-bit
    // index can name. One more quad would need index 65536.
    EXPECT_FALSE(tooLarge->initWithTexture(texture, TextureAtlas::kMaxCapacity + 1));
    EXPECT_FALSE(tooLarge->initWithTexture(texture, -1));
    EXPECT_EQ(tooLarge->getTexture(), nullptr);
    tooLarge->release();
    EXPECT_EQ(log.count(), 2u);

    // The last quad of the largest atlas still draws: its indices reach 65535.
    makeAtlas(TextureAtlas::kMaxCapacity);
    const TexturedQuad q = makeQuad(8, 8, 16, 16, Color4B(0, 0, 255, 255));
    // Writing the last slot brings the whole capacity into use, so the draw covers all 16384
    // quads.
    ASSERT_TRUE(atlas->updateQuad(&q, TextureAtlas::kMaxCapacity - 1));
    atlas->addToTotalQuads(0);
    drawBatch();
    // The quad spans 8 to 24 both ways: (16, 16) is its middle and (30, 30) lies outside it.
    EXPECT_TRUE(colorNear(pixelAt(16, 16), Color4B(0, 0, 255, 255)));
    EXPECT_TRUE(colorNear(pixelAt(30, 30), kClear));

    // An empty atlas is fine too.
    makeAtlas(0);
    EXPECT_EQ(atlas->getCapacity(), 0);
    GLCallCounter calls;
    atlas->drawQuads();
    EXPECT_EQ(calls.total(), 0u);
}

TEST_F(TextureAtlasTest, ARangeDrawsOnlyItsQuadsInOneCall) {
    makeColouredRow();
    GLProgram* program =
        GLProgramCache::getInstance()->getProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);
    // No batch command prepares the state here, so the program and its uniforms must be set before
    // drawing directly. The counter starts after them and sees only the atlas's own calls.
    program->use();
    program->applyBuiltinUniforms(Mat4::IDENTITY);
    GLCallCounter calls;
    // Two quads starting at index 3: yellow at x = 30 and cyan at x = 40. Their neighbours, quads
    // 2 and 5, must stay undrawn.
    atlas->drawQuadRange(2, 3);
    EXPECT_EQ(calls["glDrawElements"], 1u);
    savePNG("atlas_range");
    EXPECT_TRUE(colorNear(pixelAt(24, 4), kClear));
    EXPECT_TRUE(colorNear(pixelAt(34, 4), Color4B(255, 255, 0, 255)));
    EXPECT_TRUE(colorNear(pixelAt(44, 4), Color4B(0, 255, 255, 255)));
    EXPECT_TRUE(colorNear(pixelAt(54, 4), kClear));
    EXPECT_EQ(renderer->getDrawnBatches(), 1);
    // Vertices are counted as indices drawn: 2 quads of two triangles make 12, not 8 corners. The
    // renderer's figures change although render() was never called.
    EXPECT_EQ(renderer->getDrawnVertices(), 12);
}

TEST_F(TextureAtlasTest, ABatchCommandDrawsTheWholeAtlasAndUploadsOnlyWhenChanged) {
    makeColouredRow();
    drawBatch();
    EXPECT_EQ(batch.getTextureID(), texture->getName());
    savePNG("atlas_batch");
    EXPECT_TRUE(colorNear(pixelAt(4, 4), Color4B(255, 0, 0, 255)));
    EXPECT_TRUE(colorNear(pixelAt(54, 4), Color4B(255, 0, 255, 255)));
    EXPECT_TRUE(colorNear(pixelAt(4, 20), kClear));
    EXPECT_FALSE(atlas->isDirty());

    GLCallCounter calls;
    drawBatch();
    // An unchanged atlas is drawn from the buffers it filled the first time, so none of the three
    // ways to send data may be used.
    EXPECT_EQ(calls["glBufferData"] + calls["glBufferSubData"] + calls["glMapBufferOES"], 0u)
        << calls.describe();

    const TexturedQuad moved = makeQuad(0, 20, 8, 8, kWhite);
    atlas->updateQuad(&moved, 0);
    calls.reset();
    // Without this the red quad of the earlier draws would still be at (4, 4) and hide whether
    // quad 0 really moved.
    glClear(GL_COLOR_BUFFER_BIT);
    drawBatch();
    EXPECT_GT(calls["glBufferData"] + calls["glBufferSubData"], 0u);
    EXPECT_TRUE(colorNear(pixelAt(4, 24), kWhite));
    EXPECT_TRUE(colorNear(pixelAt(4, 4), kClear));
}

TEST_F(TextureAtlasTest, WithoutVertexArraysTheBuffersAreBoundAtEachDraw) {
    GLInterposer::hideExtension("GL_OES_vertex_array_object");
    // The capabilities are read again before the atlas is made, so that it is set up as well as
    // drawn without vertex arrays.
    test::probeGL();
    ASSERT_FALSE(GLCapabilities::supportsVertexArrayObject());
    makeColouredRow();
    GLCallCounter calls;
    drawBatch();
    EXPECT_EQ(calls["glGenVertexArraysOES"] + calls["glBindVertexArrayOES"], 0u);
    EXPECT_TRUE(colorNear(pixelAt(14, 4), Color4B(0, 255, 0, 255)));
    EXPECT_TRUE(colorNear(pixelAt(24, 4), Color4B(0, 0, 255, 255)));
    // Released here under the same capabilities it was made with, and nulled so that TearDown does
    // not release it again.
    atlas->release();
    atlas = nullptr;
}

TEST_F(TextureAtlasTest, ResizeKeepsWhatFitsAndRebuildsTheIndices) {
    makeAtlas(4, 4);
    GLCallCounter calls;
    // Resizing to the present capacity succeeds without touching GL.
    ASSERT_TRUE(atlas->resize(4));
    EXPECT_EQ(calls.total(), 0u);

    // Shrinking cuts the quads in use from 4 to 2; growing again below does not bring the dropped
    // ones back.
    ASSERT_TRUE(atlas->resize(2));
    EXPECT_EQ(atlas->getCapacity(), 2);
    EXPECT_EQ(tags(atlas), (std::vector<float>{0, 1}));

    ASSERT_TRUE(atlas->resize(6));
    EXPECT_EQ(tags(atlas), (std::vector<float>{0, 1}));
    // The new room is zeroed.
    EXPECT_FLOAT_EQ(atlas->getQuads()[5].tr.vertices.x, 0);
    EXPECT_EQ(atlas->getQuads()[5].tr.colors.a, 0);

    // And the grown atlas draws its new last quad.
    const TexturedQuad q = makeQuad(40, 40, 16, 16, kWhite);
    ASSERT_TRUE(atlas->updateQuad(&q, 5));
    // Quad 5 uses vertices 20 to 23, while the first capacity of 4 needed indices only up to 15.
    // It can appear only if the indices were rebuilt for the new capacity.
    drawBatch();
    EXPECT_TRUE(colorNear(pixelAt(48, 48), kWhite));
}

TEST_F(TextureAtlasTest, RemovingAllQuadsLeavesNothingToDraw) {
    makeAtlas(4, 3);
    atlas->removeAllQuads();
    EXPECT_EQ(atlas->getTotalQuads(), 0);
    GLCallCounter calls;
    // With no quads in use, drawing returns before any GL call, uploads included.
    atlas->drawQuads();
    EXPECT_EQ(calls.total(), 0u);
}

TEST_F(TextureAtlasTest, SettingTheTextureRetainsTheNewOneFirst) {
    makeAtlas(1);
    // Setting the texture already held must leave the count at 2. Releasing the old one first
    // would destroy a texture that the atlas alone kept alive.
    atlas->setTexture(texture);
    EXPECT_EQ(texture->getReferenceCount(), 2u);
    // Null is accepted and just gives up the atlas's reference.
    atlas->setTexture(nullptr);
    EXPECT_EQ(texture->getReferenceCount(), 1u);
    EXPECT_EQ(atlas->getTexture(), nullptr);
}

}  // namespace
}  // namespace ember
