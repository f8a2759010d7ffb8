/*
 * Tests the GL:: wrappers, which remember state and skip calls that would change nothing. The
 * usual pattern is to prepare state, start a GLCallCounter, repeat a wrapper call and count by GL
 * function name what got through. Counts do not show that the right value was set, so several
 * tests also query GL itself. Raw gl calls in a test bypass the wrappers, so their place between
 * wrapper calls matters.
 */
#include <gtest/gtest.h>

#include "ember/renderer/GLCapabilities.h"
#include "ember/renderer/GLExtensions.h"
#include "ember/renderer/GLStateCache.h"
#include "ember/renderer/RenderState.h"
#include "tests/support/GLTest.h"

namespace GL = ember::GL;
using ember::GLCapabilities;
using ember::RenderState;
using ember::test::GLCallCounter;
using ember::test::GLInterposer;

namespace {

class GLStateCacheTest : public ember::test::GLTest {};

// GL reports the 2D binding of the active unit only, so the unit is switched for the query and
// then put back. Without the restore, GL's active unit would differ from the one the cache
// remembers and later binds could land on the wrong unit.
GLint boundTextureOn(GLenum unit) {
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glActiveTexture(GL_TEXTURE0 + unit);
    GLint name = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
    glActiveTexture(static_cast<GLenum>(active));
    return name;
}

// A linked program of trivial shaders.
GLuint linkedProgram() {
    const char* vertex = "attribute vec4 a_position; void main() { gl_Position = a_position; }";
    const char* fragment = "void main() { gl_FragColor = vec4(1.0); }";
    const GLuint program = glCreateProgram();
    for (GLenum type : {GLenum(GL_VERTEX_SHADER), GLenum(GL_FRAGMENT_SHADER)}) {
        const GLuint shader = glCreateShader(type);
        const char* source = type == GL_VERTEX_SHADER ? vertex : fragment;
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        glAttachShader(program, shader);
        // An attached shader is only marked for deletion here; it goes away together with the
        // program.
        glDeleteShader(shader);
    }
    glLinkProgram(program);
    return program;
}

}  // namespace

// Source times one plus destination times zero is plain overwriting, so this pair is expected to
// turn blending off instead of setting a blend function. The first call must still reach GL once.
TEST_F(GLStateCacheTest, BlendOneZeroDisablesBlendingAndARepeatIssuesNothing) {
    GLCallCounter calls;
    GL::blendFunc(GL_ONE, GL_ZERO);
    EXPECT_EQ(calls["glDisable"], 1u);
    EXPECT_EQ(calls["glBlendFunc"], 0u);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(RenderState::StateBlock::getDefaultStateBlock()->isBlendEnabled());

    calls.reset();
    GL::blendFunc(GL_ONE, GL_ZERO);
    EXPECT_EQ(calls.total(), 0u) << calls.describe();
}

TEST_F(GLStateCacheTest, BlendPairIsSetOnceAndRecordedInTheDefaultBlock) {
    GLCallCounter calls;
    GL::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    GL::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(calls["glBlendFunc"], 1u);
    EXPECT_EQ(calls["glEnable"], 1u);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    GLint src = 0, dst = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &src);
    glGetIntegerv(GL_BLEND_DST_RGB, &dst);
    EXPECT_EQ(src, GL_SRC_ALPHA);
    EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);

    RenderState::StateBlock* defaults = RenderState::StateBlock::getDefaultStateBlock();
    EXPECT_TRUE(defaults->isBlendEnabled());
    EXPECT_EQ(defaults->getBlendSrc(), static_cast<GLenum>(GL_SRC_ALPHA));
    EXPECT_EQ(defaults->getBlendDst(), static_cast<GLenum>(GL_ONE_MINUS_SRC_ALPHA));
    // The bit marks the blend function as changed from the default in the block's own record,
    // apart from the values checked above.
    EXPECT_TRUE(defaults->getBits() & RenderState::StateBlock::RS_BLEND_FUNC);
}

TEST_F(GLStateCacheTest, BlendingSwitchedOnOutsideTheCacheIsSwitchedOffAgainForOneZero) {
    GL::blendFunc(GL_ONE, GL_ZERO);
    // The raw call leaves the cache still holding the one/zero pair. Without the notice on the
    // next line, the repeated blendFunc would count as redundant and blending would stay on.
    glEnable(GL_BLEND);
    GL::blendEnabledOutsideCache();
    GLCallCounter calls;
    GL::blendFunc(GL_ONE, GL_ZERO);
    EXPECT_EQ(calls["glDisable"], 1u);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST_F(GLStateCacheTest, ProgramIsUsedOnceAndForgottenWhenDeleted) {
    const GLuint program = linkedProgram();
    GLCallCounter calls;
    GL::useProgram(program);
    GL::useProgram(program);
    EXPECT_EQ(calls["glUseProgram"], 1u);

    // The program is current, so GL only marks it for deletion and keeps it usable until another
    // one replaces it.
    GL::deleteProgram(program);
    EXPECT_EQ(calls["glDeleteProgram"], 1u);
    calls.reset();
    // Still current, so still valid: the forgotten cache entry lets the use reach GL.
    GL::useProgram(program);
    EXPECT_EQ(calls["glUseProgram"], 1u);
    // Letting go of the program allows GL to carry out the pending deletion.
    GL::useProgram(0);
}

TEST_F(GLStateCacheTest, TextureBindsReachGLOnlyWhenTheUnitChanges) {
    const GLuint a = makeSolidTexture(ember::Color4B::WHITE);
    const GLuint b = makeSolidTexture(ember::Color4B::WHITE);
    GLCallCounter calls;
    // Three binds are expected: a on unit 0, b on unit 2, then a on unit 2. The unit changes once,
    // from 0 to 2, and the last bind finds unit 2 already active.
    GL::bindTexture2D(a);
    GL::bindTexture2D(a);
    GL::bindTexture2DOnUnit(2, b);
    GL::bindTexture2DOnUnit(2, b);
    GL::bindTexture2DOnUnit(2, a);
    EXPECT_EQ(calls["glBindTexture"], 3u);
    EXPECT_EQ(calls["glActiveTexture"], 1u);
    // These queries call glActiveTexture themselves, so they have to come after the counts are
    // checked.
    EXPECT_EQ(boundTextureOn(2), static_cast<GLint>(a));
    EXPECT_EQ(boundTextureOn(0), static_cast<GLint>(a));
}

TEST_F(GLStateCacheTest, DeletingATextureClearsEveryUnitThatHoldsIt) {
    const GLuint texture = makeSolidTexture(ember::Color4B::WHITE);
    GL::bindTexture2DOnUnit(0, texture);
    GL::bindTexture2DOnUnit(3, texture);
    GL::deleteTexture(texture);
    textures.clear();

    GLCallCounter calls;
    // Deleting a texture resets its bindings in the current context to 0. If the cache kept the
    // old name for either unit, this bind would be skipped and the unit would stay empty.
    GL::bindTexture2DOnUnit(0, texture);
    GL::bindTexture2DOnUnit(3, texture);
    EXPECT_EQ(calls["glBindTexture"], 2u);
    EXPECT_EQ(calls["glDeleteTextures"], 0u);
}

TEST_F(GLStateCacheTest, ResetForgetsTheActiveUnitToo) {
    const GLuint a = makeSolidTexture(ember::Color4B::WHITE);
    const GLuint b = makeSolidTexture(ember::Color4B::WHITE);
    GL::bindTexture2D(0);
    GL::bindTexture2DOnUnit(1, a);
    // A new context starts on unit 0 whatever the cache remembers.
    glActiveTexture(GL_TEXTURE0);
    // Before the reset the cache remembers unit 1 while GL is on unit 0. If that memory survived,
    // the bind below would skip glActiveTexture and put b on unit 0, which the last check would
    // catch.
    GL::resetStateCache();
    EXPECT_EQ(environment.matrixStackResets, 1);

    GL::bindTexture2DOnUnit(1, b);
    EXPECT_EQ(boundTextureOn(1), static_cast<GLint>(b));
    EXPECT_EQ(boundTextureOn(0), 0);
}

TEST_F(GLStateCacheTest, UnitsBeyondTheCacheAreBoundEveryTimeAndWriteNothingOutOfRange) {
    GLint units = 0;
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
    // Unit numbers start at 0, so more than 20 units are needed for unit 20 to exist.
    ASSERT_GT(units, 20);
    const GLuint texture = makeSolidTexture(ember::Color4B::WHITE);
    GLCallCounter calls;
    GL::bindTexture2DOnUnit(20, texture);
    GL::bindTexture2DOnUnit(20, texture);
    EXPECT_EQ(calls["glBindTexture"], 2u);
    EXPECT_EQ(boundTextureOn(20), static_cast<GLint>(texture));
    // Units 0 to 15 keep their cached entries.
    calls.reset();
    // No bind in this test touches unit 0, so a count of zero relies on makeSolidTexture having
    // left the texture there, and on the unit 20 binds not having overwritten that entry.
    GL::bindTexture2DOnUnit(0, texture);
    EXPECT_EQ(calls["glBindTexture"], 0u);
    GL::bindTexture2DOnUnit(20, 0);
}

TEST_F(GLStateCacheTest, EnabledAttributesChangeOnlyTheBitsThatDiffer) {
    GLCallCounter calls;
    GL::setEnabledAttributes(0x7);
    EXPECT_EQ(calls["glEnableVertexAttribArray"], 3u);
    calls.reset();
    // Going from binary 111 to 101 changes only bit 1, so one disable for attribute 1 is all that
    // may be issued.
    GL::setEnabledAttributes(0x5);
    EXPECT_EQ(calls["glEnableVertexAttribArray"], 0u);
    EXPECT_EQ(calls["glDisableVertexAttribArray"], 1u);
    // Starts at 1 so that a query that writes nothing cannot pass the check.
    GLint enabled = 1;
    glGetVertexAttribiv(1, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, GL_FALSE);
    calls.reset();
    GL::setEnabledAttributes(0x5);
    EXPECT_EQ(calls.total(), 0u) << calls.describe();
    GL::setEnabledAttributes(0);
}

TEST_F(GLStateCacheTest, VertexArrayBindsOnceWhenSupported) {
    ASSERT_TRUE(GLCapabilities::supportsVertexArrayObject());
    GLuint vao = 0;
    ember::glExtensionFunctions().genVertexArraysOES(1, &vao);
    GLCallCounter calls;
    GL::bindVertexArray(0);
    EXPECT_EQ(calls["glBindVertexArrayOES"], 0u);
    GL::bindVertexArray(vao);
    GL::bindVertexArray(vao);
    EXPECT_EQ(calls["glBindVertexArrayOES"], 1u);
    // Attribute enables belong to the bound vertex array, so the wrapper first goes back to array
    // 0; that is the second bind counted.
    GL::setEnabledAttributes(0);
    EXPECT_EQ(calls["glBindVertexArrayOES"], 2u) << "setting the attribute mask leaves the vertex array";
    ember::glExtensionFunctions().deleteVertexArraysOES(1, &vao);
}

TEST_F(GLStateCacheTest, VertexArrayBindIsNothingWithoutSupport) {
    GLInterposer::hideExtension("GL_OES_vertex_array_object");
    // Capabilities have to be probed again after the extension is hidden, or the earlier answer
    // would still stand.
    ember::test::probeGL();
    ASSERT_FALSE(GLCapabilities::supportsVertexArrayObject());
    GLCallCounter calls;
    GL::bindVertexArray(5);
    GL::bindVertexArray(0);
    EXPECT_EQ(calls.total(), 0u) << calls.describe();
}
