#pragma once

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ember/core/Color.h"
#include "ember/core/Mat4.h"
#include "ember/platform/host/HeadlessGLContext.h"
#include "ember/renderer/MeshVertexBinding.h"
#include "ember/renderer/RenderEnvironment.h"
#include "ember/renderer/VertexTypes.h"
#include "tests/support/GLInterposer.h"

namespace ember {
class Texture2D;
}

namespace ember::test {

// Width and height of the test process's shared context.
constexpr int kGLTestSize = 64;

// The one headless GL context of the test process, made (and made current) on first use; null, with a
// log line, when this machine has no usable EGL and GLES.
host::HeadlessGLContext* sharedGLContext();

// Probes the current context as the director does once it has a GL view: the configuration's GPU
// facts and the renderer's optional roads.
void probeGL();

// A render environment whose answers the test sets: an orthographic projection over the context by
// default, a frame clock, an optional visiting camera depth and screen culling.
class TestRenderEnvironment : public RenderEnvironment {
public:
    TestRenderEnvironment();

    const Mat4& getProjectionMatrix() const override {
        ++projectionReads;
        return projection;
    }
    unsigned int getTotalFrames() const override { return totalFrames; }
    double getAnimationInterval() const override { return animationInterval; }
    void resetMatrixStacks() override { ++matrixStackResets; }
    bool getVisitingCameraViewDepth(const Mat4& transform, float* depth) const override;
    bool cullsAgainstScreen() const override { return culls; }
    Rect getVisibleRect() const override { return visibleRect; }
    Vec2 projectToWindow(const Vec3& worldPoint) const override;
    Renderer* getRenderer() const override { return renderer; }
    float getContentScaleFactor() const override { return contentScaleFactor; }

    Mat4 projection;
    unsigned int totalFrames = 0;
    double animationInterval = 1.0 / 60.0;
    // With a camera, the view depth is cameraDepthBase minus the transform's z translation.
    bool cameraVisiting = false;
    float cameraDepthBase = 0.0f;
    bool culls = false;
    Rect visibleRect;
    Renderer* renderer = nullptr;
    float contentScaleFactor = 1.0f;
    mutable int projectionReads = 0;
    int matrixStackResets = 0;
};

// Base of the GL tests: a current context with default GL state, a clean state cache, the shared
// default state block and the test environment installed. The program caches are destroyed after
// each test.
class GLTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The director's GL defaults: premultiplied blending through the cache.
    void applyDirectorBlendDefaults();

    // RGBA of one pixel, bottom-left origin.
    Color4B pixelAt(int x, int y) const;
    // The whole surface, rows bottom to top.
    std::vector<Color4B> readPixels() const;
    // A texture of the given texels (rows bottom to top), nearest filtering, clamped.
    GLuint makeTexture(int width, int height, const std::vector<Color4B>& texels);
    GLuint makeSolidTexture(const Color4B& color) { return makeTexture(1, 1, {color}); }
    // A mesh of one quad in GL buffers that the test deletes at its end: the quad's four vertices
    // (position, colour, texture coordinates) and the indices of its two triangles.
    MeshVertexBinding::Mesh makeQuadMesh(const TexturedQuad& quad);
    // Writes the surface to a PNG in the build tree's test output folder; returns its path.
    std::string savePNG(const std::string& name) const;
    // The same for any picture of width x height pixels, rows bottom to top.
    static std::string savePNG(const std::string& name, const std::vector<Color4B>& pixels, int width, int height);

    TestRenderEnvironment environment;
    std::vector<GLuint> textures;
    std::vector<GLuint> buffers;
};

// One integer of GL state (glGetIntegerv).
GLint glInteger(GLenum name);

// Channels within tolerance of each other.
::testing::AssertionResult colorNear(const Color4B& actual, const Color4B& expected, int tolerance = 2);

// A quad over [x, x + w) x [y, y + h), one colour, texture coordinates over the whole texture.
TexturedQuad makeQuad(float x, float y, float w, float h, const Color4B& color);

// The texels of level 0 of an RGBA texture, read back through a frame buffer: rows in upload order.
std::vector<Color4B> readTexels(GLuint texture, int width, int height);

// An autoreleased texture of RGBA pixels (rows from the top) made through an image, as files make them,
// with nearest filtering; null when either step fails.
Texture2D* makeTexture2D(int width, int height, const std::vector<Color4B>& pixels,
                         bool premultiplied = true);

}  // namespace ember::test
