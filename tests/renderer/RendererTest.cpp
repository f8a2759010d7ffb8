/*
 * Draws small frames with the renderer and checks the pixels, the GL calls and the draw
 * statistics. The fixture builds a renderer, a white texture and the shader states, and its
 * helpers make commands that the fixture owns. A test queues commands with addCommand() and calls
 * render(), which sorts, merges and draws them and empties the queue, then reads the pixels back.
 * Drawn vertices are counted in indices for indexed draws, so a quad counts 6. Tests that hide a
 * GL extension probe GL again before they go on.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ember/core/AutoreleasePool.h"
#include "ember/core/AutoreleasePoolManager.h"
#include "ember/renderer/CustomCommand.h"
#include "ember/renderer/GLCapabilities.h"
#include "ember/renderer/GLProgram.h"
#include "ember/renderer/GLProgramState.h"
#include "ember/renderer/GLStateCache.h"
#include "ember/renderer/GroupCommand.h"
#include "ember/renderer/Material.h"
#include "ember/renderer/MeshCommand.h"
#include "ember/renderer/MeshVertexBinding.h"
#include "ember/renderer/Pass.h"
#include "ember/renderer/Primitive.h"
#include "ember/renderer/PrimitiveCommand.h"
#include "ember/renderer/QuadCommand.h"
#include "ember/renderer/RenderState.h"
#include "ember/renderer/Renderer.h"
#include "ember/renderer/Technique.h"
#include "ember/renderer/TrianglesCommand.h"
#include "tests/support/GLTest.h"
#include "tests/support/LogCapture.h"

using ember::BlendFunc;
using ember::Color4B;
using ember::Color4F;
using ember::CustomCommand;
using ember::GLCapabilities;
using ember::GLProgram;
using ember::GLProgramState;
using ember::Mat4;
using ember::QuadCommand;
using ember::RenderCommand;
using ember::Renderer;
using ember::TexturedQuad;
using ember::TexturedVertex;
using ember::TrianglesCommand;
using ember::test::colorNear;
using ember::test::GLCallCounter;
using ember::test::GLInterposer;
using ember::test::makeQuad;

namespace {

// Opaque colours, so where shapes overlap under premultiplied blending the pixel shows the last
// one drawn and gives away the order.
const Color4B kRed(255, 0, 0, 255);
const Color4B kGreen(0, 255, 0, 255);
const Color4B kBlue(0, 0, 255, 255);
const Color4B kWhite(255, 255, 255, 255);

// Two triangles over the same rectangle, as a triangle list.
struct TriangleQuad {
    TexturedVertex verts[4];
    // The corners are top left, bottom left, top right and bottom right, so the triangles 0-1-2
    // and 3-2-1 meet along the diagonal from bottom left to top right.
    unsigned short indices[6] = {0, 1, 2, 3, 2, 1};

    TriangleQuad(float x, float y, float w, float h, const Color4B& color) {
        const TexturedQuad q = makeQuad(x, y, w, h, color);
        verts[0] = q.tl;
        verts[1] = q.bl;
        verts[2] = q.tr;
        verts[3] = q.br;
    }
    // Hands out pointers into this object, which has to stay alive and in place for as long as the
    // list is in use.
    TrianglesCommand::TriangleList list() {
        TrianglesCommand::TriangleList triangles;
        triangles.verts = verts;
        triangles.indices = indices;
        triangles.vertCount = 4;
        triangles.indexCount = 6;
        return triangles;
    }
};

class RendererTest : public ember::test::GLTest {
protected:
    void SetUp() override {
        // The base set-up comes first: the program states, the texture and the renderer below need
        // a working GL.
        GLTest::SetUp();
        sprite = GLProgramState::getForProgramKey(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
        label = GLProgramState::getForProgramKey(GLProgram::SHADER_NAME_LABEL_NORMAL);
        ASSERT_NE(sprite, nullptr);
        white = makeSolidTexture(kWhite);
        makeRenderer();
    }
    void TearDown() override {
        // The renderer goes before the base fixture is taken down, while its GL is still up.
        renderer.reset();
        GLTest::TearDown();
    }

    // A renderer set up the way the director sets it up.
    void makeRenderer() {
        // An old renderer is deleted only after the new one has been constructed, as reset()
        // receives a finished object.
        renderer.reset(new Renderer());
        // Has to come before the first render(), which otherwise drops the commands queued so far.
        renderer->prepareGLResources();
        renderer->setDepthTest(false);
        applyDirectorBlendDefaults();
    }

    // Texture 0 and a null state stand for the white texture and the sprite state. The fixture
    // owns the command; the quads stay the caller's, and the tests keep them alive until render()
    // has run.
    QuadCommand* quadCommand(float z, const TexturedQuad* quads, ssize_t count, GLuint texture = 0,
                             BlendFunc blend = BlendFunc::PREMULTIPLIED, GLProgramState* state = nullptr) {
        // Held by unique_ptr, so queued pointers stay good when the vector grows and moves its
        // elements.
        quadCommands.emplace_back(new QuadCommand());
        QuadCommand* command = quadCommands.back().get();
        command->init(z, texture ? texture : white, state ? state : sprite, blend,
                      const_cast<TexturedQuad*>(quads), count, Mat4::IDENTITY, 0);
        return command;
    }

    // Takes the shape by non-const reference, because list() points into its arrays. A temporary
    // does not bind to it, so the command can't be given pointers that die with the call.
    TrianglesCommand* trianglesCommand(float z, TriangleQuad& shape, GLuint texture = 0,
                                       BlendFunc blend = BlendFunc::PREMULTIPLIED,
                                       GLProgramState* state = nullptr) {
        triangleCommands.emplace_back(new TrianglesCommand());
        TrianglesCommand* command = triangleCommands.back().get();
        command->init(z, texture ? texture : white, state ? state : sprite, blend, shape.list(),
                      Mat4::IDENTITY, 0);
        return command;
    }

    // The transform is the identity; a test that needs another calls init() again, which leaves
    // func in place.
    CustomCommand* customCommand(float z, std::function<void()> func, uint32_t flags = 0) {
        customCommands.emplace_back(new CustomCommand());
        CustomCommand* command = customCommands.back().get();
        command->init(z, Mat4::IDENTITY, flags);
        command->func = std::move(func);
        return command;
    }

    // Looks for a part of a captured line, so a test need not know the full wording of a message.
    bool logged(const std::string& part) const {
        for (const std::string& line : log.all()) {
            if (line.find(part) != std::string::npos) return true;
        }
        return false;
    }

    std::unique_ptr<Renderer> renderer;
    GLProgramState* sprite = nullptr;
    GLProgramState* label = nullptr;
    GLuint white = 0;
    std::vector<std::unique_ptr<QuadCommand>> quadCommands;
    std::vector<std::unique_ptr<TrianglesCommand>> triangleCommands;
    std::vector<std::unique_ptr<CustomCommand>> customCommands;
    ember::test::LogCapture log;
};

}  // namespace

// Expected order: -5 (a), the two at -1 as they were added (b, B), opaque 3D (c), transparent 3D
// from far to near (d at depth 50, e at 10), the zero bucket as added (f, g), then 0.5 (h) and 1
// (i). The commands are added in a different order, so only sorting into buckets gives this
// result.
TEST_F(RendererTest, BucketsDrawNegativeOpaque3DTransparent3DZeroPositive) {
    std::string order;
    // Captures c by value, because the parameter is gone when the command runs, and order by
    // reference, to collect the marks in one string.
    const auto mark = [&](char c) { return [&order, c] { order += c; }; };
    environment.cameraVisiting = true;
    environment.cameraDepthBase = 0;
    Mat4 near, far;
    Mat4::createTranslation(0, 0, -10, &near);
    Mat4::createTranslation(0, 0, -50, &far);

    renderer->addCommand(customCommand(1, mark('i')));
    renderer->addCommand(customCommand(0, mark('f')));
    renderer->addCommand(customCommand(-1, mark('b')));
    CustomCommand* opaque = customCommand(0, mark('c'), RenderCommand::FLAGS_RENDER_AS_3D);
    // Commands start out transparent, so the opaque 3D bucket has to be asked for.
    opaque->setTransparent(false);
    renderer->addCommand(opaque);
    CustomCommand* nearTransparent = customCommand(0, mark('e'));
    // With the identity both transparent commands would have depth 0, and their order would prove
    // nothing.
    nearTransparent->init(0, near, RenderCommand::FLAGS_RENDER_AS_3D);
    renderer->addCommand(nearTransparent);
    CustomCommand* farTransparent = customCommand(0, mark('d'));
    farTransparent->init(0, far, RenderCommand::FLAGS_RENDER_AS_3D);
    renderer->addCommand(farTransparent);
    renderer->addCommand(customCommand(0, mark('g')));
    renderer->addCommand(customCommand(-5, mark('a')));
    renderer->addCommand(customCommand(0.5f, mark('h')));
    renderer->addCommand(customCommand(-1, mark('B')));

    renderer->render();
    EXPECT_EQ(order, "abBcdefghi");
}

// The quads cover 8 to 40, 16 to 48 and 24 to 56 in both directions. Pixel (20, 20) lies in red
// and green, (30, 30) in all three and (44, 20) in green alone, so the overlaps show that the
// higher global order ends on top although blue was added first.
TEST_F(RendererTest, QuadsAtMinusOneZeroAndPlusOneOverlapInOrder) {
    const TexturedQuad red = makeQuad(8, 8, 32, 32, kRed);
    const TexturedQuad green = makeQuad(16, 16, 32, 32, kGreen);
    const TexturedQuad blue = makeQuad(24, 24, 32, 32, kBlue);
    renderer->addCommand(quadCommand(1, &blue, 1));
    renderer->addCommand(quadCommand(0, &green, 1));
    renderer->addCommand(quadCommand(-1, &red, 1));
    renderer->render();
    savePNG("renderer_three_depths");

    EXPECT_TRUE(colorNear(pixelAt(4, 4), Color4B(0, 0, 0, 0)));
    EXPECT_TRUE(colorNear(pixelAt(10, 10), kRed));
    EXPECT_TRUE(colorNear(pixelAt(20, 20), kGreen));
    EXPECT_TRUE(colorNear(pixelAt(44, 20), kGreen));
    EXPECT_TRUE(colorNear(pixelAt(30, 30), kBlue));
    EXPECT_TRUE(colorNear(pixelAt(54, 54), kBlue));
    EXPECT_TRUE(colorNear(pixelAt(60, 60), Color4B(0, 0, 0, 0)));
}

TEST_F(RendererTest, TexturedQuadsSampleTheirTextureTimesTheVertexColour) {
    // A 2 x 2 texture: bottom row red, green; top row blue, white.
    const GLuint checker = makeTexture(2, 2, {kRed, kGreen, kBlue, kWhite});
    const TexturedQuad quad = makeQuad(0, 0, 64, 64, Color4B(255, 255, 255, 255));
    // Covers the upper right quarter and shows the whole texture again at half size. Pixel (40,
    // 40) lies 8 of 32 across, in the red texel, and red times magenta stays red; (56, 56) lies in
    // the white texel and becomes magenta.
    const TexturedQuad tinted = makeQuad(32, 32, 32, 32, Color4B(255, 0, 255, 255));
    renderer->addCommand(quadCommand(0, &quad, 1, checker));
    renderer->addCommand(quadCommand(0, &tinted, 1, checker));
    renderer->render();
    savePNG("renderer_textured");
    EXPECT_TRUE(colorNear(pixelAt(8, 8), kRed));
    EXPECT_TRUE(colorNear(pixelAt(40, 8), kGreen));
    EXPECT_TRUE(colorNear(pixelAt(8, 40), kBlue));
    EXPECT_TRUE(colorNear(pixelAt(40, 40), kRed)) << "the tinted quad's texel (red) times magenta";
    EXPECT_TRUE(colorNear(pixelAt(56, 56), Color4B(255, 0, 255, 255)));
}

TEST_F(RendererTest, ARunOfEqualMaterialsIsOneDrawCall) {
    const TexturedQuad quads[3] = {makeQuad(0, 0, 8, 8, kRed), makeQuad(10, 0, 8, 8, kGreen),
                                   makeQuad(20, 0, 8, 8, kBlue)};
    // The three differ in position and vertex colour only. Neither belongs to the material, so
    // their IDs are equal and they merge.
    for (const TexturedQuad& q : quads) renderer->addCommand(quadCommand(0, &q, 1));
    GLCallCounter calls;
    renderer->render();
    EXPECT_EQ(calls["glDrawElements"], 1u);
    EXPECT_EQ(renderer->getDrawnBatches(), 1);
    EXPECT_EQ(renderer->getDrawnVertices(), 18);
    EXPECT_TRUE(colorNear(pixelAt(24, 4), kBlue));

    renderer->clearDrawStats();
    EXPECT_EQ(renderer->getDrawnBatches(), 0);
    EXPECT_EQ(renderer->getDrawnVertices(), 0);
}

TEST_F(RendererTest, IdentityZeroBetweenEqualIdentitiesSplitsTheRunInThree) {
    TriangleQuad a(0, 0, 8, 8, kRed), b(10, 0, 8, 8, kGreen), c(20, 0, 8, 8, kBlue);
    renderer->addCommand(trianglesCommand(0, a));
    // The label state has uniform values, so this command gets ID 0. Zero matches nothing, even
    // with the texture and blend of its neighbours, and those can't be joined across it.
    TrianglesCommand* zero = trianglesCommand(0, b, 0, BlendFunc::PREMULTIPLIED, label);
    ASSERT_EQ(zero->getMaterialID(), 0u);
    renderer->addCommand(zero);
    renderer->addCommand(trianglesCommand(0, c));
    GLCallCounter calls;
    renderer->render();
    EXPECT_EQ(calls["glDrawElements"], 3u);
    EXPECT_EQ(renderer->getDrawnBatches(), 3);
    EXPECT_EQ(renderer->getDrawnVertices(), 18);
}

TEST_F(RendererTest, ADifferentTextureStartsANewRun) {
    const GLuint red = makeSolidTexture(kRed);
    const TexturedQuad quads[4] = {makeQuad(0, 0, 8, 8, kWhite), makeQuad(10, 0, 8, 8, kWhite),
                                   makeQuad(20, 0, 8, 8, kWhite), makeQuad(30, 0, 8, 8, kWhite)};
    renderer->addCommand(quadCommand(0, &quads[0], 1));
    renderer->addCommand(quadCommand(0, &quads[1], 1));
    renderer->addCommand(quadCommand(0, &quads[2], 1, red));
    // Has the material of the first two, but the draw order must be kept, so it can't join them
    // across the red one: 2 + 1 + 1 quads in three batches.
    renderer->addCommand(quadCommand(0, &quads[3], 1));
    renderer->render();
    EXPECT_EQ(renderer->getDrawnBatches(), 3);
    EXPECT_TRUE(colorNear(pixelAt(24, 4), kRed));
    EXPECT_TRUE(colorNear(pixelAt(34, 4), kWhite));
}

TEST_F(RendererTest, SixteenThousandQuadsFitOneBatchAndOneMoreFlushesFirst) {
    std::vector<TexturedQuad> many(Renderer::MAX_QUADS, makeQuad(0, 0, 4, 4, kRed));
    const TexturedQuad one = makeQuad(8, 0, 4, 4, kGreen);
    // The limit is inclusive: a command of exactly MAX_QUADS is still one draw.
    renderer->addCommand(quadCommand(0, many.data(), Renderer::MAX_QUADS));
    renderer->render();
    EXPECT_EQ(renderer->getDrawnBatches(), 1);

    renderer->clearDrawStats();
    renderer->addCommand(quadCommand(0, many.data(), Renderer::MAX_QUADS));
    // One quad beyond the limit. The full batch is drawn first and this quad from a buffer filled
    // anew, so it has a pixel check of its own.
    renderer->addCommand(quadCommand(0, &one, 1));
    renderer->render();
    EXPECT_EQ(renderer->getDrawnBatches(), 2);
    EXPECT_EQ(renderer->getDrawnVertices(), (Renderer::MAX_QUADS + 1) * 6);
    EXPECT_TRUE(colorNear(pixelAt(2, 2), kRed));
    EXPECT_TRUE(colorNear(pixelAt(10, 2), kGreen));
}

// The expected draws are the sprites divided by MAX_QUADS, rounded up. Two draws for 20000 and
// three for 40000 hold only if a buffer takes at least 13334 quads and fewer than 20000.
TEST_F(RendererTest, OneMaterialsSpritesTakeOneDrawCallPerFullBuffer) {
    struct Case {
        int sprites;
        ssize_t draws;
    };
    for (const Case& c : {Case{10000, 1}, Case{Renderer::MAX_QUADS, 1}, Case{20000, 2}, Case{40000, 3}}) {
        SCOPED_TRACE(c.sprites);
        std::vector<TexturedQuad> quads(static_cast<size_t>(c.sprites), makeQuad(0, 0, 2, 2, kWhite));
        // Sized once and not grown later, since the queue holds the addresses of its elements.
        // They die at the end of the round, so render() must leave none of them queued.
        std::vector<QuadCommand> commands(static_cast<size_t>(c.sprites));
        for (size_t i = 0; i < commands.size(); ++i) {
            commands[i].init(0, white, sprite, BlendFunc::PREMULTIPLIED, &quads[i], 1, Mat4::IDENTITY, 0);
            renderer->addCommand(&commands[i]);
        }
        renderer->clearDrawStats();
        GLCallCounter calls;
        renderer->render();
        EXPECT_EQ(calls["glDrawElements"], static_cast<uint64_t>(c.draws));
        EXPECT_EQ(renderer->getDrawnBatches(), c.draws);
        EXPECT_EQ(renderer->getDrawnVertices(), c.sprites * 6);
    }
}

TEST_F(RendererTest, TriangleBatchesFlushAtTheVertexAndIndexLimits) {
    // Commands of n vertices (all at one point) with m indices each.
    struct Mesh {
        std::vector<TexturedVertex> verts;
        std::vector<unsigned short> indices;
        TrianglesCommand::TriangleList list() {
            TrianglesCommand::TriangleList t;
            t.verts = verts.data();
            t.indices = indices.data();
            t.vertCount = static_cast<ssize_t>(verts.size());
            t.indexCount = static_cast<ssize_t>(indices.size());
            return t;
        }
    };
    const auto mesh = [](size_t vertices, size_t indices) {
        Mesh m;
        m.verts.assign(vertices, TexturedVertex{{1, 1, 0}, kWhite, {0, 0}});
        // With every index at 0 the triangles have no area; the test is about counts alone.
        m.indices.assign(indices, 0);
        return m;
    };
    struct Case {
        size_t firstVertices, firstIndices, secondVertices, secondIndices;
        ssize_t draws;
    };
    // 32768 + 32768 = 65536 vertices and 60000 + 38304 = 98304 indices are the most that one batch
    // takes. The index counts are multiples of 3, so no remainder is dropped and the drawn total
    // stays the plain sum.
    const Case cases[] = {
        {32768, 3, 32768, 3, 1},      // exactly the vertex buffer
        {60000, 3, 6000, 3, 2},       // one vertex too many
        {300, 60000, 300, 38304, 1},  // exactly the index buffer
        {300, 60000, 300, 40002, 2},  // past it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.firstVertices) + " + " + std::to_string(c.secondVertices) +
                     " vertices, " + std::to_string(c.firstIndices) + " + " +
                     std::to_string(c.secondIndices) + " indices");
        Mesh first = mesh(c.firstVertices, c.firstIndices);
        Mesh second = mesh(c.secondVertices, c.secondIndices);
        TrianglesCommand a, b;
        a.init(0, white, sprite, BlendFunc::PREMULTIPLIED, first.list(), Mat4::IDENTITY, 0);
        b.init(0, white, sprite, BlendFunc::PREMULTIPLIED, second.list(), Mat4::IDENTITY, 0);
        renderer->clearDrawStats();
        renderer->addCommand(&a);
        renderer->addCommand(&b);
        renderer->render();
        EXPECT_EQ(renderer->getDrawnBatches(), c.draws);
        EXPECT_EQ(renderer->getDrawnVertices(), static_cast<ssize_t>(c.firstIndices + c.secondIndices));
    }
}

TEST_F(RendererTest, AQuadAfterPendingTrianglesDrawsThemFirstAndAppliesItsMaterialAgain) {
    TriangleQuad below(0, 0, 32, 32, kRed);
    const TexturedQuad above = makeQuad(16, 16, 32, 32, kGreen);
    TrianglesCommand* triangles = trianglesCommand(0, below);
    QuadCommand* quad = quadCommand(0, &above, 1);
    // Equal IDs on purpose: only the change of command type can split the batch here. The renderer
    // must also forget the last applied material when it draws the pending triangles, which the
    // second projection read shows.
    ASSERT_EQ(triangles->getMaterialID(), quad->getMaterialID());
    renderer->addCommand(triangles);
    renderer->addCommand(quad);
    environment.projectionReads = 0;
    renderer->render();
    EXPECT_EQ(renderer->getDrawnBatches(), 2);
    // Each application of a material reads the projection once.
    EXPECT_EQ(environment.projectionReads, 2);
    EXPECT_TRUE(colorNear(pixelAt(8, 8), kRed));
    // Pixel (20, 20) lies in both shapes, 0 to 32 and 16 to 48; green shows that the quad came
    // second.
    EXPECT_TRUE(colorNear(pixelAt(20, 20), kGreen));
}

TEST_F(RendererTest, ASkipBatchingQuadIsDrawnOnItsOwn) {
    const TexturedQuad quads[3] = {makeQuad(0, 0, 8, 8, kRed), makeQuad(10, 0, 8, 8, kGreen),
                                   makeQuad(20, 0, 8, 8, kBlue)};
    renderer->addCommand(quadCommand(0, &quads[0], 1));
    QuadCommand* alone = quadCommand(0, &quads[1], 1, 0, BlendFunc::PREMULTIPLIED, label);
    // The test sets no flag itself: init() did, because the label state has uniform values. The
    // quads around this one share a material but are parted by it, which gives three draws.
    ASSERT_TRUE(alone->isSkipBatching());
    renderer->addCommand(alone);
    renderer->addCommand(quadCommand(0, &quads[2], 1));
    renderer->render();
    EXPECT_EQ(renderer->getDrawnBatches(), 3);
}

TEST_F(RendererTest, EmptyBucketsSetNoGLState) {
    GLCallCounter calls;
    renderer->render();
    // Only the state taken and put back around the queue.
    EXPECT_EQ(calls["glEnable"] + calls["glDisable"], 2u) << calls.describe();
    EXPECT_EQ(calls["glDepthMask"], 1u);
    EXPECT_EQ(calls["glDrawElements"], 0u);

    // An empty lambda still makes the zero bucket non-empty, so its state set-up runs while
    // nothing is drawn.
    renderer->addCommand(customCommand(0, [] {}));
    calls.reset();
    renderer->render();
    // The zero bucket's four state calls, and nothing for the 3-D or signed buckets.
    EXPECT_EQ(calls["glEnable"] + calls["glDisable"], 2u + 3u) << calls.describe();
    // One call from the bracket around the queue and one from the zero bucket.
    EXPECT_EQ(calls["glDepthMask"], 2u);
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
}

TEST_F(RendererTest, BothBufferRoadsDrawTheSamePixels) {
    const TexturedQuad quad = makeQuad(8, 8, 16, 16, kRed);
    TriangleQuad shape(30, 30, 16, 16, kGreen);
    renderer->addCommand(quadCommand(0, &quad, 1));
    renderer->addCommand(trianglesCommand(0, shape));
    ASSERT_TRUE(renderer->usesVertexArrays());
    renderer->render();
    const std::vector<Color4B> withArrays = readPixels();

    // The order matters: hide the extension, probe GL again, then rebuild the renderer so that it
    // is made without vertex arrays.
    GLInterposer::hideExtension("GL_OES_vertex_array_object");
    ember::test::probeGL();
    // The first picture must go, or it could stand in for a second one that was never drawn.
    glClear(GL_COLOR_BUFFER_BIT);
    makeRenderer();
    ASSERT_FALSE(renderer->usesVertexArrays());
    renderer->addCommand(quadCommand(0, &quad, 1));
    renderer->addCommand(trianglesCommand(0, shape));
    GLCallCounter calls;
    renderer->render();
    EXPECT_EQ(calls["glBindVertexArrayOES"], 0u);
    EXPECT_EQ(calls["glMapBufferOES"], 0u);
    // Whole pictures are compared; the two pixel checks that follow rule out two equal but empty
    // ones.
    EXPECT_EQ(readPixels(), withArrays);
    EXPECT_TRUE(colorNear(pixelAt(10, 10), kRed));
    EXPECT_TRUE(colorNear(pixelAt(40, 40), kGreen));
}

TEST_F(RendererTest, AFailedBufferMappingFallsBackToASubDataUpload) {
    const TexturedQuad quad = makeQuad(8, 8, 16, 16, kRed);
    TriangleQuad shape(30, 30, 16, 16, kGreen);
    renderer->addCommand(quadCommand(0, &quad, 1));
    renderer->addCommand(trianglesCommand(0, shape));
    GLInterposer::setMapBufferFails(true);
    GLCallCounter calls;
    renderer->render();
    // Quads and triangles are uploaded separately, so there are two failed mappings and one
    // glBufferSubData for each.
    EXPECT_EQ(calls["glMapBufferOES"], 2u);
    EXPECT_EQ(calls["glBufferSubData"], 2u);
    EXPECT_TRUE(colorNear(pixelAt(10, 10), kRed));
    EXPECT_TRUE(colorNear(pixelAt(40, 40), kGreen));
}

TEST_F(RendererTest, WithoutMappingTheUploadIsASubData) {
    // The renderer from SetUp() is kept, so this passes only if mapping support is looked up for
    // the upload and not fixed when the renderer is made.
    GLInterposer::hideExtension("GL_OES_mapbuffer");
    ember::test::probeGL();
    ASSERT_FALSE(GLCapabilities::supportsMapBuffer());
    const TexturedQuad quad = makeQuad(8, 8, 16, 16, kRed);
    renderer->addCommand(quadCommand(0, &quad, 1));
    GLCallCounter calls;
    renderer->render();
    EXPECT_EQ(calls["glMapBufferOES"], 0u);
    EXPECT_EQ(calls["glBufferSubData"], 1u);
    EXPECT_TRUE(colorNear(pixelAt(10, 10), kRed));
}

TEST_F(RendererTest, AMaterialIsAppliedAgainAfterAnotherCommandChangedTheTexture) {
    const GLuint red = makeSolidTexture(kRed);
    const GLuint green = makeSolidTexture(kGreen);
    TriangleQuad first(0, 0, 16, 16, kWhite), second(32, 32, 16, 16, kWhite);
    TrianglesCommand* alone = trianglesCommand(0, first, red);
    // Forces a draw of its own, which leaves the red material as the last one applied before the
    // custom command binds green.
    alone->setSkipBatching(true);
    renderer->addCommand(alone);
    renderer->addCommand(customCommand(0, [green] { ember::GL::bindTexture2D(green); }));
    TrianglesCommand* same = trianglesCommand(0, second, red);
    ASSERT_EQ(same->getMaterialID(), alone->getMaterialID());
    // Has the ID that was applied last. Leaving out the set-up because the IDs match would draw
    // with green, so a custom command has to make the renderer forget its last material.
    renderer->addCommand(same);
    renderer->render();
    EXPECT_TRUE(colorNear(pixelAt(8, 8), kRed));
    EXPECT_TRUE(colorNear(pixelAt(40, 40), kRed)) << "drawn with the texture the custom command left bound";
}

TEST_F(RendererTest, DisabledBlendingStaysDisabledInALaterBucket) {
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Half-transparent over opaque blue: copied as it is, the pixel stays (255, 0, 0, 128), while
    // premultiplied blending would give about (255, 0, 127, 255).
    const Color4B halfRed(255, 0, 0, 128);
    const TexturedQuad first = makeQuad(0, 0, 16, 16, halfRed);
    const TexturedQuad second = makeQuad(32, 32, 16, 16, halfRed);
    renderer->addCommand(quadCommand(-1, &first, 1, 0, BlendFunc::DISABLED));
    // The zero bucket sets up its own GL state first, and that must not bring blending back for
    // this command.
    renderer->addCommand(quadCommand(0, &second, 1, 0, BlendFunc::DISABLED));
    renderer->render();
    EXPECT_TRUE(colorNear(pixelAt(8, 8), halfRed));
    EXPECT_TRUE(colorNear(pixelAt(40, 40), halfRed)) << "blended over the background";
}

TEST_F(RendererTest, AQuadCommandLargerThanABufferIsDrawnInPieces) {
    // One full buffer and a rest of 3616 quads. The rest stays pending and the blue quad joins it,
    // which makes two draws and not three.
    const ssize_t count = Renderer::MAX_QUADS + 3616;
    std::vector<TexturedQuad> many(static_cast<size_t>(count), makeQuad(0, 0, 4, 4, kRed));
    // The last quad sits elsewhere, so its pixel shows that the second piece was read from the
    // right place in the source.
    many.back() = makeQuad(60, 60, 4, 4, kGreen);
    const TexturedQuad after = makeQuad(30, 30, 4, 4, kBlue);
    renderer->addCommand(quadCommand(0, many.data(), count));
    renderer->addCommand(quadCommand(0, &after, 1));
    renderer->render();
    EXPECT_EQ(renderer->getDrawnBatches(), 2);
    EXPECT_EQ(renderer->getDrawnVertices(), (count + 1) * 6);
    EXPECT_TRUE(colorNear(pixelAt(2, 2), kRed));
    EXPECT_TRUE(colorNear(pixelAt(62, 62), kGreen));
    EXPECT_TRUE(colorNear(pixelAt(32, 32), kBlue));

    // The quad index pattern is intact for the next frame.
    glClear(GL_COLOR_BUFFER_BIT);
    // The second quad needs indices four vertices further on, so a pattern damaged by the split
    // would show here.
    const TexturedQuad quads[2] = {makeQuad(0, 0, 8, 8, kRed), makeQuad(40, 40, 8, 8, kGreen)};
    renderer->addCommand(quadCommand(0, quads, 2));
    renderer->render();
    EXPECT_TRUE(colorNear(pixelAt(4, 4), kRed));
    EXPECT_TRUE(colorNear(pixelAt(44, 44), kGreen));
}

TEST_F(RendererTest, ATriangleListLargerThanABufferIsDroppedWithALogLine) {
    // One vertex more than the buffer takes. Unlike a large quad command, the list is not drawn in
    // pieces, where an index could name a vertex of another piece; it is dropped whole.
    std::vector<TexturedVertex> verts(Renderer::VBO_SIZE + 1, TexturedVertex{{1, 1, 0}, kRed, {0, 0}});
    std::vector<unsigned short> indices(3, 0);
    TrianglesCommand::TriangleList list;
    list.verts = verts.data();
    list.indices = indices.data();
    list.vertCount = static_cast<ssize_t>(verts.size());
    list.indexCount = 3;
    TrianglesCommand huge;
    huge.init(0, white, sprite, BlendFunc::PREMULTIPLIED, list, Mat4::IDENTITY, 0);
    TriangleQuad shape(8, 8, 8, 8, kGreen);
    renderer->addCommand(&huge);
    // Shows that the rest of the queue is still drawn after the dropped command.
    renderer->addCommand(trianglesCommand(0, shape));
    renderer->render();
    EXPECT_TRUE(logged("does not fit a batch buffer"));
    EXPECT_EQ(renderer->getDrawnBatches(), 1);
    EXPECT_TRUE(colorNear(pixelAt(10, 10), kGreen));
}

TEST_F(RendererTest, AGroupCommandNamingNoDrawableQueueIsSkipped) {
    ember::GroupCommand self, missing;
    self.init(0, Mat4::IDENTITY, 0);
    // A group command names a queue to be drawn in its place. Neither 0 here nor 7 below can be
    // drawn, so each is logged and passed over, and the custom command after them still runs once.
    self.setRenderQueueID(0);
    missing.init(0, Mat4::IDENTITY, 0);
    missing.setRenderQueueID(7);
    int drawn = 0;
    renderer->addCommand(&self);
    renderer->addCommand(&missing);
    renderer->addCommand(customCommand(0, [&] { ++drawn; }));
    renderer->render();
    EXPECT_EQ(drawn, 1);
    EXPECT_TRUE(logged("render queue 0"));
    EXPECT_TRUE(logged("render queue 7"));
}

TEST_F(RendererTest, CommandsQueuedBeforeTheGLResourcesAreDropped) {
    // A renderer of its own, because the fixture's has had its GL resources prepared already.
    Renderer unprepared;
    int drawn = 0;
    unprepared.addCommand(customCommand(0, [&] { ++drawn; }));
    unprepared.render();
    EXPECT_EQ(drawn, 0);
    // The early render() has to empty the queue. A command kept until now would run in the next
    // call, when its owner might have freed it.
    unprepared.prepareGLResources();
    unprepared.render();
    EXPECT_EQ(drawn, 0);
    EXPECT_FALSE(unprepared.isRendering());
}

TEST_F(RendererTest, ClearUsesTheClearColourAndLeavesDepthWritesOff) {
    renderer->setClearColor(Color4F(0, 1, 0, 1));
    renderer->clear();
    EXPECT_TRUE(colorNear(pixelAt(5, 5), kGreen));
    GLboolean depthWrite = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
    EXPECT_EQ(depthWrite, GL_FALSE);
    // The default block has to record the same value as GL, or a later bind() could leave out a
    // depth mask call that is needed.
    EXPECT_FALSE(ember::RenderState::StateBlock::getDefaultStateBlock()->isDepthWriteEnabled());
}

// The frame's clear reaches the whole screen whatever colour mask and scissor test the last frame left,
// and leaves them as they were (depth writes end off, as ever).
TEST_F(RendererTest, ClearReachesTheWholeScreenWhateverColourMaskAndScissorWereLeft) {
    struct Case {
        const char* name;
        bool colourMaskOff;
        bool scissor;
    };
    const Case cases[] = {
        {"colour writes off but red", true, false},
        {"the scissor test on over a corner", false, true},
        {"both", true, true},
    };
    renderer->setClearColor(Color4F(0, 1, 0, 1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // glClear obeys the scissor box and the colour mask, so both are opened first; otherwise
        // the blue ground could be incomplete.
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // Pixels that clear() does not reach stay blue: all of them if red alone were writable, or
        // those outside the 8 by 8 box.
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        if (c.colourMaskOff) glColorMask(GL_TRUE, GL_FALSE, GL_FALSE, GL_FALSE);
        if (c.scissor) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(0, 0, 8, 8);
        }
        renderer->clear();
        GLboolean colours[4] = {GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE};
        glGetBooleanv(GL_COLOR_WRITEMASK, colours);
        // Index 1 is the green channel, one of the three that the mask closes.
        EXPECT_EQ(colours[1], c.colourMaskOff ? GL_FALSE : GL_TRUE);
        EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST), c.scissor ? GL_TRUE : GL_FALSE);
        if (c.scissor) {
            GLint box[4] = {0, 0, 0, 0};
            glGetIntegerv(GL_SCISSOR_BOX, box);
            EXPECT_EQ(box[2], 8);
            EXPECT_EQ(box[3], 8);
        }
        GLboolean depthWrite = GL_TRUE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
        EXPECT_EQ(depthWrite, GL_FALSE);
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        int green = 0;
        for (const Color4B& pixel : readPixels()) green += colorNear(pixel, kGreen, 0) ? 1 : 0;
        EXPECT_EQ(green, ember::test::kGLTestSize * ember::test::kGLTestSize)
            << "the clear did not reach every pixel";
    }
    // Disabling the scissor test leaves the small box in place, so it is widened again for
    // whatever enables the test next.
    glScissor(0, 0, ember::test::kGLTestSize, ember::test::kGLTestSize);
}

TEST_F(RendererTest, DepthTestFor2DIsSetAndRecorded) {
    renderer->setDepthTest(true);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    GLint function = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &function);
    EXPECT_EQ(function, GL_LEQUAL);
    // Blocks bound later go by this record, so setDepthTest() has to change GL and the default
    // block together.
    auto* defaults = ember::RenderState::StateBlock::getDefaultStateBlock();
    EXPECT_TRUE(defaults->isDepthTestEnabled());
    EXPECT_EQ(defaults->getDepthFunction(), static_cast<GLenum>(GL_LEQUAL));
    renderer->setDepthTest(false);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(defaults->isDepthTestEnabled());
    EXPECT_FALSE(renderer->getDepthTest());
}

TEST_F(RendererTest, VisibilityOnScreenGrowsTheScreenByTheHalfExtent) {
    const ember::Size size(10, 10);
    Mat4 outside;
    // The centre is at 70 + 5 = 75, beyond the grown edge of 69 used below, so it counts as
    // visible only because culling is off.
    Mat4::createTranslation(70, 20, 0, &outside);
    EXPECT_TRUE(renderer->isVisibleOnScreen(outside, size)) << "no culling without the default camera";

    environment.culls = true;
    // The right edge at 64 grown by the half width of 5 gives 69. An object's centre is held
    // against that, edge included; farAway, at 100 + 5 = 105, is the one that fails.
    environment.visibleRect = ember::Rect(0, 0, 64, 64);
    Mat4 farAway, justOutside, inside;
    Mat4::createTranslation(100, 20, 0, &farAway);
    // Its centre (x + 5) lies 1 past the right edge, within the half width of 5.
    Mat4::createTranslation(60, 20, 0, &justOutside);
    Mat4::createTranslation(20, 20, 0, &inside);
    EXPECT_FALSE(renderer->isVisibleOnScreen(farAway, size));
    EXPECT_TRUE(renderer->isVisibleOnScreen(justOutside, size));
    EXPECT_TRUE(renderer->isVisibleOnScreen(inside, size));
    Mat4 edge;
    Mat4::createTranslation(64, 20, 0, &edge);  // centre 69 = 64 + 5: on the grown edge
    EXPECT_TRUE(renderer->isVisibleOnScreen(edge, size));
}

TEST_F(RendererTest, MeshesOfOneMaterialShareTheirBufferSetUp) {
    GLProgramState* state = GLProgramState::getForProgramKey(GLProgram::SHADER_NAME_POSITION_COLOR);
    ASSERT_NE(state, nullptr);
    const TexturedQuad quad = makeQuad(0, 0, 16, 16, kRed);
    const unsigned short indices[6] = {0, 1, 2, 3, 2, 1};
    GLuint buffers[3];
    glGenBuffers(3, buffers);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, sizeof(quad), &quad, GL_STATIC_DRAW);
    const TexturedQuad greenQuad = makeQuad(0, 0, 16, 16, kGreen);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[2]);
    glBufferData(GL_ARRAY_BUFFER, sizeof(greenQuad), &greenQuad, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(indices), indices, GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    // The pointers are offsets into a vertex buffer, not addresses, so one layout serves the red
    // and the green buffer.
    state->setVertexAttribPointer("a_position", 3, GL_FLOAT, GL_FALSE, sizeof(TexturedVertex),
                                  reinterpret_cast<GLvoid*>(offsetof(TexturedVertex, vertices)));
    state->setVertexAttribPointer("a_color", 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(TexturedVertex),
                                  reinterpret_cast<GLvoid*>(offsetof(TexturedVertex, colors)));

    Mat4 left, right, top;
    Mat4::createTranslation(4, 4, 0, &left);
    Mat4::createTranslation(40, 4, 0, &right);
    Mat4::createTranslation(20, 40, 0, &top);
    ember::MeshCommand a, b, c;
    // a and b use the same buffers, c another vertex buffer. Each mesh has its own transform and
    // takes its own draw, but a and b can share one vertex array: three draws, two arrays.
    a.init(0, 0, state, nullptr, buffers[0], buffers[1], GL_TRIANGLES, GL_UNSIGNED_SHORT, 6, left, 0);
    b.init(0, 0, state, nullptr, buffers[0], buffers[1], GL_TRIANGLES, GL_UNSIGNED_SHORT, 6, right, 0);
    c.init(0, 0, state, nullptr, buffers[2], buffers[1], GL_TRIANGLES, GL_UNSIGNED_SHORT, 6, top, 0);
    ASSERT_EQ(a.getMaterialID(), b.getMaterialID());
    ASSERT_NE(a.getMaterialID(), c.getMaterialID());
    renderer->addCommand(&a);
    renderer->addCommand(&b);
    renderer->addCommand(&c);
    GLCallCounter calls;
    renderer->render();
    EXPECT_EQ(calls["glDrawElements"], 3u);
    EXPECT_EQ(calls["glGenVertexArraysOES"], 2u) << "one vertex array per batch";
    EXPECT_EQ(renderer->getDrawnBatches(), 3);
    EXPECT_EQ(renderer->getDrawnVertices(), 18);
    savePNG("renderer_meshes");
    EXPECT_TRUE(colorNear(pixelAt(10, 10), kRed));
    EXPECT_TRUE(colorNear(pixelAt(46, 10), kRed));
    EXPECT_TRUE(colorNear(pixelAt(26, 46), kGreen));
    // Pixel (30, 10) lies in the gap between the left mesh, 4 to 20, and the right one, 40 to 56.
    EXPECT_TRUE(colorNear(pixelAt(30, 10), Color4B(0, 0, 0, 0)));

    // Without vertex arrays the same meshes draw alike.
    ember::MeshCommand d;
    GLInterposer::hideExtension("GL_OES_vertex_array_object");
    ember::test::probeGL();
    glClear(GL_COLOR_BUFFER_BIT);
    // The renderer is not rebuilt here: it was made with vertex arrays, while this mesh has to do
    // without them.
    d.init(0, 0, state, nullptr, buffers[0], buffers[1], GL_TRIANGLES, GL_UNSIGNED_SHORT, 6, left, 0);
    renderer->addCommand(&d);
    renderer->render();
    EXPECT_TRUE(colorNear(pixelAt(10, 10), kRed));
    glDeleteBuffers(3, buffers);
}

namespace {

// A material of one technique whose passes draw the meshes with the program state, in order; a pass
// may have a block of its own.
ember::Material* materialOfPasses(GLProgramState* state, const std::vector<ember::MeshVertexBinding::Mesh>& meshes,
                                  const std::vector<ember::RenderState::StateBlock*>& blocks = {}) {
    ember::Material* material = ember::Material::create();
    ember::Technique* technique = ember::Technique::create();
    material->addTechnique(technique);
    for (size_t i = 0; i < meshes.size(); ++i) {
        ember::Pass* pass = ember::Pass::create(state);
        // Each pass gets a binding of its own, so the passes of one material can draw from
        // different buffers.
        pass->setVertexBinding(ember::MeshVertexBinding::create(meshes[i], state));
        // The list of blocks may be shorter than the list of meshes; passes past its end are given
        // none.
        if (i < blocks.size()) pass->setStateBlock(blocks[i]);
        technique->addPass(pass);
    }
    return material;
}

}  // namespace

TEST_F(RendererTest, AMeshWithAOnePassMaterialIsDrawnAndCounted) {
    GLProgramState* state = GLProgramState::getForProgramKey(GLProgram::SHADER_NAME_POSITION_COLOR);
    ASSERT_NE(state, nullptr);
    const ember::MeshVertexBinding::Mesh mesh = makeQuadMesh(makeQuad(0, 0, 16, 16, kRed));
    Mat4 left, right;
    Mat4::createTranslation(4, 4, 0, &left);
    Mat4::createTranslation(40, 4, 0, &right);
    struct Case {
        const char* name;
        bool vertexArrays;
        bool skipBatching;
    };
    // All four ways must give the same picture and counts. Even batched, the two meshes take a
    // draw each, 2 x 6 = 12 indices, so only the set-up around the draws may differ.
    const Case cases[] = {
        {"batched, vertex arrays", true, false},
        {"on their own, vertex arrays", true, true},
        {"batched, no vertex arrays", false, false},
        {"on their own, no vertex arrays", false, true},
    };
    std::vector<Color4B> frames[4];
    for (size_t i = 0; i < 4; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        // The bindings of the round before (and their vertex arrays) go.
        ember::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
        if (c.vertexArrays)
            GLInterposer::showAllExtensions();
        else
            GLInterposer::hideExtension("GL_OES_vertex_array_object");
        ember::test::probeGL();
        ember::Material* material = materialOfPasses(state, {mesh});
        ember::MeshCommand a, b;
        a.init(0, material, mesh.vertexBuffer, mesh.indexBuffer, GL_TRIANGLES, GL_UNSIGNED_SHORT, 6, left, 0);
        b.init(0, material, mesh.vertexBuffer, mesh.indexBuffer, GL_TRIANGLES, GL_UNSIGNED_SHORT, 6, right, 0);
        // ID 0 is not merged, so the batched cases need a real ID, and the two have to match.
        ASSERT_NE(a.getMaterialID(), 0u);
        ASSERT_EQ(a.getMaterialID(), b.getMaterialID());
        a.setSkipBatching(c.skipBatching);
        b.setSkipBatching(c.skipBatching);
        glClear(GL_COLOR_BUFFER_BIT);
        renderer->clearDrawStats();
        renderer->addCommand(&a);
        renderer->addCommand(&b);
        GLCallCounter calls;
        renderer->render();
        EXPECT_EQ(calls["glDrawElements"], 2u) << calls.describe();
        EXPECT_EQ(renderer->getDrawnBatches(), 2);
        EXPECT_EQ(renderer->getDrawnVertices(), 12);
        frames[i] = readPixels();
        if (i == 0) savePNG("renderer_mesh_material");
        EXPECT_TRUE(colorNear(pixelAt(10, 10), kRed));
        EXPECT_TRUE(colorNear(pixelAt(46, 10), kRed));
        EXPECT_TRUE(colorNear(pixelAt(30, 10), Color4B(0, 0, 0, 0)));
        EXPECT_TRUE(colorNear(pixelAt(10, 30), Color4B(0, 0, 0, 0)));
        // Nothing of the passes stays bound for what the renderer draws next.
        GLint bound = -1;
        glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &bound);
        EXPECT_EQ(bound, 0);
    }
    // Held against round 0, so a path that draws differently is reported with the name of its
    // case.
    for (size_t i = 1; i < 4; ++i) EXPECT_EQ(frames[i], frames[0]) << cases[i].name;
}

TEST_F(RendererTest, EachPassOfAMaterialDrawsWithItsOwnStateAndIsCounted) {
    GLProgramState* state = GLProgramState::getForProgramKey(GLProgram::SHADER_NAME_POSITION_COLOR);
    ASSERT_NE(state, nullptr);
    const ember::MeshVertexBinding::Mesh red = makeQuadMesh(makeQuad(0, 0, 16, 16, kRed));
    const ember::MeshVertexBinding::Mesh green = makeQuadMesh(makeQuad(8, 8, 16, 16, kGreen));
    // The second pass adds its colour to the first's.
    ember::RenderState::StateBlock* adding = ember::RenderState::StateBlock::create();
    adding->setBlendFunc(GL_ONE, GL_ONE);
    ember::Material* material = materialOfPasses(state, {red, green}, {nullptr, adding});
    ember::MeshCommand command;
    // The command is given the red buffers, but the second pass draws green from its own binding.
    command.init(0, material, red.vertexBuffer, red.indexBuffer, GL_TRIANGLES, GL_UNSIGNED_SHORT, 6,
                 Mat4::IDENTITY, 0);
    // Half-covering blue over the red corner.
    const TexturedQuad after = makeQuad(0, 0, 8, 8, Color4B(0, 0, 128, 128));
    renderer->addCommand(&command);
    renderer->addCommand(quadCommand(0, &after, 1));
    GLCallCounter calls;
    renderer->render();
    savePNG("renderer_mesh_two_passes");
    EXPECT_EQ(calls["glDrawElements"], 3u) << calls.describe();
    EXPECT_EQ(renderer->getDrawnBatches(), 3);
    EXPECT_EQ(renderer->getDrawnVertices(), 18);
    EXPECT_TRUE(colorNear(pixelAt(4, 12), kRed));
    // The squares overlap from 8 to 16, where red plus green gives yellow, with alpha capped at
    // 255.
    EXPECT_TRUE(colorNear(pixelAt(12, 12), Color4B(255, 255, 0, 255))) << "both passes";
    EXPECT_TRUE(colorNear(pixelAt(20, 20), kGreen));
    // The sprite after the mesh blends as sprites do (premultiplied), not as the last pass did.
    EXPECT_TRUE(colorNear(pixelAt(4, 4), Color4B(127, 0, 128, 255), 3));
}

TEST_F(RendererTest, APrimitiveIsDrawnAndCounted) {
    GLProgramState* state = GLProgramState::getForProgramKey(GLProgram::SHADER_NAME_POSITION_COLOR);
    const TexturedQuad quad = makeQuad(8, 8, 16, 16, kBlue);
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(quad), &quad, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    ember::VertexData data;
    data.setStream(GLProgram::VERTEX_ATTRIB_POSITION, {buffer, sizeof(TexturedVertex), 3, GL_FLOAT, GL_FALSE,
                                                       offsetof(TexturedVertex, vertices)});
    data.setStream(GLProgram::VERTEX_ATTRIB_COLOR, {buffer, sizeof(TexturedVertex), 4, GL_UNSIGNED_BYTE,
                                                    GL_TRUE, offsetof(TexturedVertex, colors)});
    // The quad's corners lie in memory as top left, bottom left, top right, bottom right, which
    // already forms a strip. There is no index buffer, so the statistics count 4 vertices and not
    // 6 indices.
    ember::Primitive strip(&data, nullptr, GL_TRIANGLE_STRIP);
    strip.setCount(4);
    ember::PrimitiveCommand command;
    command.init(0, 0, state, BlendFunc::DISABLED, &strip, Mat4::IDENTITY, 0);
    renderer->addCommand(&command);
    renderer->render();
    EXPECT_EQ(renderer->getDrawnBatches(), 1);
    EXPECT_EQ(renderer->getDrawnVertices(), 4);
    EXPECT_TRUE(colorNear(pixelAt(12, 12), kBlue));
    glDeleteBuffers(1, &buffer);
}

TEST_F(RendererTest, ASecondFrameDrawsLikeTheFirst) {
    const TexturedQuad quads[3] = {makeQuad(0, 0, 20, 20, Color4B(255, 0, 0, 128)),
                                   makeQuad(10, 10, 20, 20, kGreen), makeQuad(30, 30, 20, 20, kBlue)};
    std::vector<Color4B> frames[2];
    // The commands are queued anew for each frame, as render() empties the queue. They use
    // straight, disabled and premultiplied blending in three buckets, so blend state left over
    // from the end of the first frame would change the second picture.
    for (auto& frame : frames) {
        glClear(GL_COLOR_BUFFER_BIT);
        renderer->addCommand(quadCommand(-1, &quads[0], 1, 0, BlendFunc::STRAIGHT));
        renderer->addCommand(quadCommand(0, &quads[1], 1, 0, BlendFunc::DISABLED));
        renderer->addCommand(quadCommand(2, &quads[2], 1));
        renderer->render();
        frame = readPixels();
    }
    EXPECT_EQ(frames[0], frames[1]);
}
