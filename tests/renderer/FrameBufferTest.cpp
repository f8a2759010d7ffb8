// A frame buffer's clear clears its colour, depth and stencil whole, whatever write masks and scissor
// test the drawing before it left set, and leaves them set as they were.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "ember/core/AutoreleasePool.h"
#include "ember/core/AutoreleasePoolManager.h"
#include "ember/renderer/FrameBuffer.h"
#include "ember/renderer/RenderTarget.h"
#include "ember/renderer/RenderTargetDepthStencil.h"
#include "ember/renderer/Renderer.h"
#include "tests/support/GLTest.h"

namespace ember {
namespace {

// The side of the frame buffer, of its attachments and of every readback, so a full pass counts 16
// * 16 = 256 pixels. It is larger than the scissor boxes the cases leave set: a clear held to the
// 4 by 4 box would miss 240 of them.
constexpr int kSize = 16;

// The write masks and the scissor test, as GL holds them.
struct MaskState {
    GLboolean color[4] = {GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE};
    GLboolean depth = GL_FALSE;
    // The stencil write mask is kept per face, because glStencilMaskSeparate can give front and
    // back different values and GL_STENCIL_WRITEMASK reports the front one alone.
    GLint stencil = 0;
    GLint stencilBack = 0;
    GLboolean scissor = GL_FALSE;
    GLint scissorBox[4] = {0, 0, 0, 0};

    // Asks GL itself, so the snapshot shows what is really set in the current context, not what
    // some code believes it set.
    static MaskState read() {
        MaskState state;
        glGetBooleanv(GL_COLOR_WRITEMASK, state.color);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &state.depth);
        glGetIntegerv(GL_STENCIL_WRITEMASK, &state.stencil);
        glGetIntegerv(GL_STENCIL_BACK_WRITEMASK, &state.stencilBack);
        state.scissor = glIsEnabled(GL_SCISSOR_TEST);
        glGetIntegerv(GL_SCISSOR_BOX, state.scissorBox);
        return state;
    }
    bool operator==(const MaskState& o) const {
        // One loop serves both four-element arrays; a colour channel and a scissor number that
        // share an index have nothing else in common.
        for (int i = 0; i < 4; ++i)
            if (color[i] != o.color[i] || scissorBox[i] != o.scissorBox[i]) return false;
        return depth == o.depth && stencil == o.stencil && stencilBack == o.stencilBack &&
               scissor == o.scissor;
    }
};

// Owns a small program and a frame buffer with colour and depth-stencil attachments. Depth and
// stencil are not read back directly; pixelsPassing draws against them and the colour buffer shows
// which pixels passed.
class FrameBufferTest : public test::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be asked
        // for here before any GL call below relies on what the base set up.
        if (HasFatalFailure()) return;
        // The shader turns a window depth of 0 to 1 into clip space's -1 to 1, with w at 1: a
        // u_depth of 0.25 becomes z = -0.5, which the default depth range maps back to 0.25. The
        // depths passed in can so be compared directly with the clear depth.
        const char* vertex =
            "attribute vec2 a_position; uniform float u_depth;\n"
            "void main() { gl_Position = vec4(a_position, u_depth * 2.0 - 1.0, 1.0); }";
        const char* fragment =
            "precision mediump float; void main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }";
        _program = glCreateProgram();
        for (const auto& [type, source] : {std::pair<GLenum, const char*>{GL_VERTEX_SHADER, vertex},
                                           std::pair<GLenum, const char*>{GL_FRAGMENT_SHADER, fragment}}) {
            const GLuint shader = glCreateShader(type);
            glShaderSource(shader, 1, &source, nullptr);
            glCompileShader(shader);
            glAttachShader(_program, shader);
            // The shader is attached, so this only marks it; GL frees it when the program that
            // holds it is deleted.
            glDeleteShader(shader);
        }
        // A binding takes effect at the next link, so it has to come before glLinkProgram.
        // pixelsPassing feeds its corners to location 0.
        glBindAttribLocation(_program, 0, "a_position");
        glLinkProgram(_program);
        GLint linked = GL_FALSE;
        glGetProgramiv(_program, GL_LINK_STATUS, &linked);
        ASSERT_EQ(linked, GL_TRUE);
        _depthUniform = glGetUniformLocation(_program, "u_depth");

        frameBuffer = experimental::FrameBuffer::create(1, kSize, kSize);
        ASSERT_NE(frameBuffer, nullptr);
        // The fixture's own reference, given back in TearDown, keeps the frame buffer alive for
        // the whole test.
        frameBuffer->retain();
        frameBuffer->attachRenderTarget(experimental::RenderTarget::create(kSize, kSize));
        auto* depthStencil = experimental::RenderTargetDepthStencil::create(kSize, kSize);
        ASSERT_NE(depthStencil, nullptr);
        frameBuffer->attachDepthStencilTarget(depthStencil);
        // The depth-stencil target may have no stencil, in which case the stencil check is
        // skipped.
        hasStencil = depthStencil->hasStencil();
        ASSERT_EQ(frameBuffer->bind(), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    void TearDown() override {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // TearDown runs even when an ASSERT ended SetUp early, so the frame buffer and the program
        // may not exist yet.
        if (frameBuffer) frameBuffer->release();
        if (_program) glDeleteProgram(_program);
        // GL's defaults, which the test changed.
        glStencilMask(0xFFFFFFFFu);
        glDisable(GL_STENCIL_TEST);
        glStencilFunc(GL_ALWAYS, 0, 0xFFFFFFFFu);
        glDisable(GL_SCISSOR_TEST);
        glScissor(0, 0, test::kGLTestSize, test::kGLTestSize);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_FALSE);
        glDepthFunc(GL_LESS);
        glViewport(0, 0, test::kGLTestSize, test::kGLTestSize);
        glUseProgram(0);
        GLTest::TearDown();
    }

    // Everything in the bound frame buffer other than what the clear gives: red, depth 0, stencil 0x5A.
    static void fillWithOtherValues() {
        // glClear obeys the scissor test and the write masks, and pixelsPassing leaves depth and
        // stencil writes off. Everything is opened first, or values from the round before would
        // survive the fill.
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        glStencilMask(0xFFFFFFFFu);
        glClearColor(1, 0, 0, 1);
        glClearDepthf(0);
        glClearStencil(0x5A);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }

    // The frame buffer's pixels of exactly this colour.
    int pixelsOf(const Color4B& color) {
        frameBuffer->bind();
        std::vector<Color4B> pixels(static_cast<size_t>(kSize * kSize));
        // Reads straight into the vector, which relies on Color4B being four bytes in r, g, b, a
        // order. A row is 16 * 4 = 64 bytes, so GL's default pack alignment of 4 adds no padding.
        glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        int count = 0;
        // The comparison can be exact because the colours looked for hold only 0 and 255.
        for (const Color4B& p : pixels)
            count += p.r == color.r && p.g == color.g && p.b == color.b && p.a == color.a;
        return count;
    }

    // Draws green over the whole frame buffer at the depth given (0 near, 1 far), through a LESS depth
    // test (or none) and, when asked, a stencil test of EQUAL to the value; the pixels it reached. Every
    // mask open and the scissor test off while it draws.
    int pixelsPassing(float depth, bool depthTest, int stencilEqual = -1) {
        frameBuffer->bind();
        glViewport(0, 0, kSize, kSize);
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // Only colour is written. Depth and stencil stay as the clear left them, so several probes
        // in a row all test the same contents.
        glDepthMask(GL_FALSE);
        glStencilMask(0);
        glClearColor(0, 0, 0, 0);
        // Wipes the colour of earlier draws, so the green counted at the end comes from this draw
        // alone. The colour has to be checked before the first probe for the same reason.
        glClear(GL_COLOR_BUFFER_BIT);
        depthTest ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        // Negative means no stencil test, which leaves 0 free as a value to compare with.
        if (stencilEqual >= 0) {
            glEnable(GL_STENCIL_TEST);
            glStencilFunc(GL_EQUAL, stencilEqual, 0xFFu);
        } else {
            glDisable(GL_STENCIL_TEST);
        }
        glDisable(GL_BLEND);
        glUseProgram(_program);
        glUniform1f(_depthUniform, depth);
        const GLfloat corners[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
        // With no buffer bound, the pointer below is an address in client memory; the array has to
        // live until glDrawArrays has read it.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, corners);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisableVertexAttribArray(0);
        glDisable(GL_STENCIL_TEST);
        glDisable(GL_DEPTH_TEST);
        glUseProgram(0);
        return pixelsOf(Color4B(0, 255, 0, 255));
    }

    experimental::FrameBuffer* frameBuffer = nullptr;
    bool hasStencil = false;

private:
    GLuint _program = 0;
    GLint _depthUniform = -1;
};

TEST_F(FrameBufferTest, AClearClearsEveryBufferWhateverMasksAndScissorWereLeftAndKeepsThem) {
    struct Case {
        const char* name;
        // Changes the GL state just before the clear. fillWithOtherValues has opened everything by
        // then, so a case sets only what differs from that.
        std::function<void()> leave;
    };
    const Case cases[] = {
        {"everything open", [] {}},
        {"depth writes off, as the renderer's clear leaves them", [] { glDepthMask(GL_FALSE); }},
        {"colour writes partly off", [] { glColorMask(GL_FALSE, GL_TRUE, GL_FALSE, GL_FALSE); }},
        {"stencil writes off", [] { glStencilMask(0); }},
        {"stencil writes of the low bits, the back face's otherwise",
         [] {
             glStencilMaskSeparate(GL_FRONT, 0x0Fu);
             glStencilMaskSeparate(GL_BACK, 0xF0u);
         }},
        {"the scissor test on over a corner",
         [] {
             glEnable(GL_SCISSOR_TEST);
             glScissor(0, 0, 4, 4);
         }},
        {"all of them",
         [] {
             glDepthMask(GL_FALSE);
             glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
             glStencilMask(0x03u);
             glEnable(GL_SCISSOR_TEST);
             glScissor(2, 3, 5, 7);
         }},
    };
    // Each value differs from the fill: blue against red, 0.25 against 0, 3 against 0x5A. A buffer
    // the clear skipped therefore fails its check.
    frameBuffer->setClearColor(Color4F(0, 0, 1, 1));
    frameBuffer->setClearDepth(0.25f);
    frameBuffer->setClearStencil(3);
    for (const Case& c : cases) {
        for (bool all : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (all ? ", through clearAll" : ", through clear"));
            frameBuffer->bind();
            fillWithOtherValues();
            c.leave();
            const MaskState before = MaskState::read();
            all ? experimental::FrameBuffer::clearAll() : frameBuffer->clear();
            // Compared before any pixel is counted, because pixelsPassing sets masks and the
            // scissor test itself.
            EXPECT_TRUE(MaskState::read() == before) << "the clear left other masks or scissor behind";
            EXPECT_TRUE(frameBuffer->isDepthAtClearValue());

            EXPECT_EQ(pixelsOf(Color4B(0, 0, 255, 255)), kSize * kSize) << "the colour was not cleared";
            // Depth 0.25 everywhere: a draw at 0.2 passes a LESS test, one at 0.3 does not.
            EXPECT_EQ(pixelsPassing(0.2f, true), kSize * kSize) << "the depth was not cleared to 0.25";
            EXPECT_EQ(pixelsPassing(0.3f, true), 0) << "the depth was not cleared to 0.25";
            if (hasStencil) {
                // The depth test is off here, so the stencil value alone decides which pixels turn
                // green.
                EXPECT_EQ(pixelsPassing(0.5f, false, 3), kSize * kSize) << "the stencil was not cleared";
            }
        }
    }
}

// A frame buffer told of a new clear depth no longer says its depth holds the clear value.
TEST_F(FrameBufferTest, ANewClearDepthIsNotTheClearValueUntilTheNextClear) {
    frameBuffer->clear();
    EXPECT_TRUE(frameBuffer->isDepthAtClearValue());
    frameBuffer->setClearDepth(1.0f);
    // Setting the depth that the last clear already used changes nothing; the buffer still holds
    // that value.
    EXPECT_TRUE(frameBuffer->isDepthAtClearValue());
    frameBuffer->setClearDepth(0.5f);
    EXPECT_FALSE(frameBuffer->isDepthAtClearValue());
    frameBuffer->clear();
    EXPECT_TRUE(frameBuffer->isDepthAtClearValue());
    // Nothing is drawn here: the report of a depth write is enough to drop the claim.
    frameBuffer->noteDepthWritten();
    EXPECT_FALSE(frameBuffer->isDepthAtClearValue());
}

}  // namespace
}  // namespace ember
