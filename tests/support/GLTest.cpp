/*
 * Gives each GL test a known starting state on one shared headless context, and helpers to make
 * textures and meshes and read pixels back. SetUp puts GL itself in order first and the engine's
 * environment, state cache and default state block after it, so that the cached state starts from
 * what GL holds. Helpers that make raw GL objects note their names in the fixture, and TearDown
 * deletes them, destroys the engine's caches and fails the test if a GL error is pending. Pixel
 * rows run bottom to top throughout; savePNG turns them over.
 */
#include "tests/support/GLTest.h"

#include <sys/stat.h>

#include <cstdlib>
#include <memory>

#include "ember/core/AutoreleasePool.h"
#include "ember/core/AutoreleasePoolManager.h"
#include "ember/core/Configuration.h"
#include "ember/loop/Director.h"
#include "ember/renderer/GLCapabilities.h"
#include "ember/renderer/GLExtensions.h"
#include "ember/renderer/GLProgramCache.h"
#include "ember/renderer/GLProgramStateCache.h"
#include "ember/renderer/GLStateCache.h"
#include "ember/renderer/Image.h"
#include "ember/renderer/RenderState.h"
#include "ember/renderer/Texture2D.h"
#include "tests/support/PngFile.h"

namespace ember::test {

// The context stays owned here. The initialiser runs once, so a failed creation is remembered and
// every later call returns null as well.
host::HeadlessGLContext* sharedGLContext() {
    // Made once and kept to process exit: a second context per test would only slow the suite.
    static std::unique_ptr<host::HeadlessGLContext> context = [] {
        GLInterposer::resetSwitches();
        return host::HeadlessGLContext::create(kGLTestSize, kGLTestSize);
    }();
    return context.get();
}

// Also run at the end of TearDown, after the switches are reset, so that capabilities probed with
// an extension hidden do not reach the next test.
void probeGL() {
    Configuration::getInstance()->gatherGPUInfo();
    GLCapabilities::probe();
}

// One world unit is one pixel, with the origin at the bottom left of the test surface.
TestRenderEnvironment::TestRenderEnvironment() {
    Mat4::createOrthographicOffCenter(0, kGLTestSize, 0, kGLTestSize, -1024, 1024, &projection);
}

// m[14] is the z translation of the transform, so a larger z gives a smaller depth: a base of 100
// and z 30 give 70. When no camera is visiting, depth is left untouched.
bool TestRenderEnvironment::getVisitingCameraViewDepth(const Mat4& transform, float* depth) const {
    if (!cameraVisiting) return false;
    *depth = cameraDepthBase - transform.m[14];
    return true;
}

// Divides by w, then maps -1..1 to 0..kGLTestSize: a clip x of 0 lands in the middle of the
// surface.
Vec2 TestRenderEnvironment::projectToWindow(const Vec3& worldPoint) const {
    Vec4 clip;
    projection.transformVector(Vec4(worldPoint.x, worldPoint.y, worldPoint.z, 1.0f), &clip);
    return Vec2((clip.x / clip.w + 1) / 2 * kGLTestSize, (clip.y / clip.w + 1) / 2 * kGLTestSize);
}

void GLTest::SetUp() {
    host::HeadlessGLContext* context = sharedGLContext();
    // A failed ASSERT leaves SetUp at once and the test body is skipped, but TearDown still runs.
    ASSERT_NE(context, nullptr) << "no headless GL context (EGL on Mesa's surfaceless platform)";
    ASSERT_TRUE(context->makeCurrent());
    GLInterposer::resetSwitches();
    GLInterposer::setRecording(false);
    // Needs the current context and the reset switches, and has to come before the vertex array
    // check below, which reads its result.
    probeGL();

    // GL back to the state the shared default block describes, with nothing bound.
    glUseProgram(0);
    for (GLenum unit = 0; unit < 16; ++unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    }
    glActiveTexture(GL_TEXTURE0);
    // The index buffer binding and the enabled attributes belong to the bound vertex array, so the
    // default one is bound before they are cleared.
    if (GLCapabilities::supportsVertexArrayObject()) glExtensionFunctions().bindVertexArrayOES(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    for (GLuint i = 0; i < 16; ++i) glDisableVertexAttribArray(i);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ZERO);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glViewport(0, 0, kGLTestSize, kGLTestSize);
    glClearColor(0, 0, 0, 0);
    // glClear leaves the depth buffer alone while the depth mask is off, so the mask is on just
    // for the clear.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glDepthMask(GL_FALSE);
    // glGetError may have several errors to hand out, one a call. Emptying them here keeps them
    // from being blamed on this test.
    while (glGetError() != GL_NO_ERROR) {
    }

    // The director installs its own render environment when it is made (the program cache makes it on
    // first use): make it first, so that the test's environment is the one in force.
    Director::getInstance();
    RenderEnvironment::set(&environment);
    // The calls above went straight to GL, so what the cache remembers from the last test no
    // longer holds.
    GL::resetStateCache();
    environment.matrixStackResets = 0;
    RenderState::StateBlock::createDefault();
}

void GLTest::TearDown() {
    // SetUp has already failed in this case, and there is no context to clean up in.
    if (!sharedGLContext()) return;
    for (GLuint texture : textures) GL::deleteTexture(texture);
    textures.clear();
    if (!buffers.empty()) glDeleteBuffers(static_cast<GLsizei>(buffers.size()), buffers.data());
    buffers.clear();
    GLProgramCache::destroyInstance();
    GLProgramStateCache::destroyInstance();
    // Objects still waiting in the pool, such as textures from makeTexture2D, are released while
    // the environment and the default state block exist.
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    RenderState::StateBlock::destroyDefault();
    RenderEnvironment::set(nullptr);
    GLInterposer::resetSwitches();
    probeGL();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "a GL error is pending after the test";
}

// Blending for premultiplied alpha, where SetUp leaves GL_ONE, GL_ZERO. A source of (128, 0, 0,
// 128) over white gives about (255, 127, 127, 255).
void GLTest::applyDirectorBlendDefaults() {
    GL::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

Color4B GLTest::pixelAt(int x, int y) const {
    unsigned char p[4] = {0, 0, 0, 0};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return Color4B(p[0], p[1], p[2], p[3]);
}

// Pixel (x, y), counted from the bottom left, is at index y * kGLTestSize + x.
std::vector<Color4B> GLTest::readPixels() const {
    std::vector<Color4B> pixels(static_cast<size_t>(kGLTestSize) * kGLTestSize);
    glReadPixels(0, 0, kGLTestSize, kGLTestSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// texels must hold width * height colours, bottom row first. The texture is left bound, and
// TearDown deletes it.
GLuint GLTest::makeTexture(int width, int height, const std::vector<Color4B>& texels) {
    GLuint name = 0;
    glGenTextures(1, &name);
    GL::bindTexture2D(name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    // The default minifying filter wants mipmaps, and without them the texture would be
    // incomplete. With clamping, OpenGL ES 2.0 also accepts sizes that are not powers of two.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    textures.push_back(name);
    return name;
}

MeshVertexBinding::Mesh GLTest::makeQuadMesh(const TexturedQuad& quad) {
    const unsigned short indices[6] = {0, 1, 2, 3, 2, 1};
    GLuint names[2] = {0, 0};
    glGenBuffers(2, names);
    buffers.insert(buffers.end(), names, names + 2);
    // Binding an index buffer changes the bound vertex array, so the default one is bound first to
    // keep another mesh's array intact.
    GL::bindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, names[0]);
    glBufferData(GL_ARRAY_BUFFER, sizeof(quad), &quad, GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, names[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(indices), indices, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    MeshVertexBinding::Mesh mesh;
    mesh.vertexBuffer = names[0];
    mesh.indexBuffer = names[1];
    // In the order of the vertex members: 12 bytes of position, 4 of colour, 8 of texture
    // coordinates. The colour is normalised, so a byte of 255 reaches the shader as 1.0.
    mesh.attributes = {{MeshVertexBinding::POSITION, 3, GL_FLOAT, GL_FALSE},
                       {MeshVertexBinding::COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE},
                       {MeshVertexBinding::TEX_COORD, 2, GL_FLOAT, GL_FALSE}};
    return mesh;
}

std::string GLTest::savePNG(const std::string& name) const {
    return savePNG(name, readPixels(), kGLTestSize, kGLTestSize);
}

std::string GLTest::savePNG(const std::string& name, const std::vector<Color4B>& pixels, int width, int height) {
    const std::string folder = std::string(EMBER_BINARY_DIR) + "/test-output";
    // Fails harmlessly when the folder is already there. Only the last level is made, so
    // EMBER_BINARY_DIR must exist.
    mkdir(folder.c_str(), 0755);
    const std::string path = folder + "/" + name + ".png";
    PngImage image;
    image.width = width;
    image.height = height;
    image.rgba.resize(pixels.size() * 4);
    // GL rows run bottom to top, PNG rows top to bottom.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Color4B& c = pixels[static_cast<size_t>(y) * width + x];
            // In an image 4 wide and 4 high, row 0 goes to row 3 and its first pixel to byte (3 *
            // 4 + 0) * 4 = 48.
            uint8_t* out = &image.rgba[(static_cast<size_t>(height - 1 - y) * width + x) * 4];
            out[0] = c.r;
            out[1] = c.g;
            out[2] = c.b;
            out[3] = c.a;
        }
    }
    writePng(path, image);
    return path;
}

// Stays -1 when GL rejects the enumerant, since a failed query writes nothing.
GLint glInteger(GLenum name) {
    GLint value = -1;
    glGetIntegerv(name, &value);
    return value;
}

::testing::AssertionResult colorNear(const Color4B& actual, const Color4B& expected, int tolerance) {
    // Each channel is compared on its own and the limit is included: with a tolerance of 2, 100
    // matches 102 but not 103.
    const auto near = [&](int a, int b) { return std::abs(a - b) <= tolerance; };
    if (near(actual.r, expected.r) && near(actual.g, expected.g) && near(actual.b, expected.b) &&
        near(actual.a, expected.a))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "colour (" << int(actual.r) << ", " << int(actual.g) << ", " << int(actual.b) << ", "
           << int(actual.a) << ") is not within " << tolerance << " of (" << int(expected.r) << ", "
           << int(expected.g) << ", " << int(expected.b) << ", " << int(expected.a) << ")";
}

// (x, y) is the bottom left corner and v grows upwards: makeQuad(10, 20, 30, 40, c) has its top
// right at (40, 60) with texture coordinates (1, 1).
TexturedQuad makeQuad(float x, float y, float w, float h, const Color4B& color) {
    TexturedQuad q;
    q.tl = {{x, y + h, 0}, color, {0, 1}};
    q.bl = {{x, y, 0}, color, {0, 0}};
    q.tr = {{x + w, y + h, 0}, color, {1, 1}};
    q.br = {{x + w, y, 0}, color, {1, 0}};
    return q;
}

// OpenGL ES 2.0 cannot read a texture directly, so it is attached to a temporary framebuffer and
// read from there. The result is empty when that framebuffer is not complete; the earlier binding
// is restored either way.
std::vector<Color4B> readTexels(GLuint texture, int width, int height) {
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    std::vector<Color4B> texels;
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        texels.resize(static_cast<size_t>(width) * height);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    }
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    glDeleteFramebuffers(1, &framebuffer);
    return texels;
}

// Returns an autoreleased texture, which a caller must retain to keep past the clearing of the
// pool, or null when a step fails. pixels must hold width * height colours.
Texture2D* makeTexture2D(int width, int height, const std::vector<Color4B>& pixels, bool premultiplied) {
    Image image;
    const auto* bytes = reinterpret_cast<const unsigned char*>(pixels.data());
    if (!image.initWithPixels(bytes, static_cast<ssize_t>(pixels.size() * 4), width, height, 8,
                              premultiplied))
        return nullptr;
    auto* texture = new Texture2D();
    if (!texture->initWithImage(&image)) {
        // The new texture is not yet in the pool, so the reference from new has to be dropped by
        // hand.
        texture->release();
        return nullptr;
    }
    texture->setNearestFiltering();
    texture->autorelease();
    return texture;
}

}  // namespace ember::test
