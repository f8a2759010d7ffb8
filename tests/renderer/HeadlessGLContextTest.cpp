/*
 * Checks the offscreen GL context that the GL tests draw into: its version, buffer depths,
 * clearing and readback, and extension lookup. The fixture tests work on the shared context, while
 * the creation test asks for a context of its own and needs no fixture.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ember/platform/host/HeadlessGLContext.h"
#include "ember/renderer/GLCapabilities.h"
#include "ember/renderer/GLExtensions.h"
#include "tests/support/GLTest.h"
#include "tests/support/LogCapture.h"

using ember::GLCapabilities;
using ember::host::HeadlessGLContext;

namespace {

class HeadlessGLContextTest : public ember::test::GLTest {};

}  // namespace

TEST_F(HeadlessGLContextTest, IsAnES2CapableContextWithTheRequestedBuffers) {
    HeadlessGLContext* context = ember::test::sharedGLContext();
    EXPECT_EQ(context->getWidth(), ember::test::kGLTestSize);
    EXPECT_EQ(context->getHeight(), ember::test::kGLTestSize);
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ASSERT_NE(version, nullptr);
    // Only the nine-character prefix is compared, since the rest of the string varies with the
    // driver.
    EXPECT_EQ(std::strncmp(version, "OpenGL ES", 9), 0) << version;
    struct Bits {
        GLenum pname;
        GLint expected;
    };
    // The sizes must match exactly, so a deeper buffer than requested fails as well.
    for (const Bits& bits : {Bits{GL_RED_BITS, 8}, Bits{GL_GREEN_BITS, 8}, Bits{GL_BLUE_BITS, 8},
                             Bits{GL_ALPHA_BITS, 8}, Bits{GL_DEPTH_BITS, 24}, Bits{GL_STENCIL_BITS, 8}}) {
        GLint value = 0;
        glGetIntegerv(bits.pname, &value);
        EXPECT_EQ(value, bits.expected) << std::hex << bits.pname;
    }
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    // The viewport is x, y, width, height, so index 2 is the width.
    EXPECT_EQ(viewport[2], ember::test::kGLTestSize);
}

TEST_F(HeadlessGLContextTest, ClearedPixelsReadBackExactly) {
    glClearColor(0.2f, 0.4f, 0.6f, 0.8f);
    glClear(GL_COLOR_BUFFER_BIT);
    // Each channel is the clear value times 255, for example 0.2 gives 51 and 0.8 gives 204. All
    // four differ, so swapped channels would show; the tolerance of 1 allows for rounding.
    EXPECT_TRUE(ember::test::colorNear(pixelAt(0, 0), ember::Color4B(51, 102, 153, 204), 1));
    EXPECT_TRUE(ember::test::colorNear(pixelAt(63, 63), ember::Color4B(51, 102, 153, 204), 1));
}

TEST_F(HeadlessGLContextTest, ExtensionEntryPointsAreFoundThroughEGL) {
    const ember::GLExtensionFunctions& f = ember::glExtensionFunctions();
    EXPECT_NE(f.genVertexArraysOES, nullptr);
    EXPECT_NE(f.bindVertexArrayOES, nullptr);
    EXPECT_NE(f.deleteVertexArraysOES, nullptr);
    EXPECT_NE(f.mapBufferOES, nullptr);
    EXPECT_NE(f.unmapBufferOES, nullptr);
    EXPECT_TRUE(GLCapabilities::supportsVertexArrayObject());
    EXPECT_TRUE(GLCapabilities::supportsMapBuffer());
    EXPECT_TRUE(GLCapabilities::supportsDiscardFramebuffer());
}

TEST(HeadlessGLContextCreation, ABadSizeFailsWithALogLine) {
    ember::test::LogCapture log;
    EXPECT_EQ(HeadlessGLContext::create(0, 10), nullptr);
    // Asserted, not just expected, because reading the first line makes sense only when one was
    // logged.
    ASSERT_EQ(log.count(), 1u);
    EXPECT_NE(log.first().find("not positive"), std::string::npos);
}
