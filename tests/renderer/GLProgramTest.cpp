/*
 * Checks a GLProgram from its sources to the values GL ends up holding, along with the cache of
 * built-in programs. A program goes through initWithSources(), which compiles, then link(), then
 * locateBuiltinUniforms(); after use(), uniforms can be set and applyBuiltinUniforms() fills in
 * matrices and time. The fixture's linked() runs the first three steps and keeps the program until
 * the test ends, while tests of failures take those steps by hand and release the program
 * themselves. Results are read back from GL, from counted GL calls or from the captured log.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "ember/renderer/GLProgram.h"
#include "ember/renderer/GLProgramCache.h"
#include "ember/renderer/GLProgramState.h"
#include "tests/support/GLTest.h"
#include "tests/support/LogCapture.h"

using ember::GLProgram;
using ember::GLProgramCache;
using ember::Mat4;
using ember::test::GLCallCounter;
using ember::test::GLInterposer;

namespace {

class GLProgramTest : public ember::test::GLTest {
protected:
    // Looks for the text anywhere in a captured line, so a test need not know the whole message.
    bool logged(const std::string& part) const {
        for (const std::string& line : log.all()) {
            if (line.find(part) != std::string::npos) return true;
        }
        return false;
    }

    // A linked program of the given sources, owned by the test.
    GLProgram* linked(const char* vertex, const char* fragment, const std::string& defines = std::string()) {
        auto* program = new GLProgram();
        // Recorded before the steps that can fail, so the program is released even when one of
        // them does. EXPECT is used for those steps because ASSERT cannot return from a function
        // that gives back a value.
        owned.push_back(program);
        EXPECT_TRUE(program->initWithSources(vertex, fragment, defines));
        EXPECT_TRUE(program->link());
        // Uniform locations exist only once a program has linked, so this has to follow link().
        program->locateBuiltinUniforms();
        return program;
    }

    // Empties the list after releasing, so a second call does nothing.
    void TearDownPrograms() {
        for (GLProgram* program : owned) program->release();
        owned.clear();
    }

    // Runs after TearDown but before the members and the base class are destroyed, so the list is
    // still there to walk.
    ~GLProgramTest() override { TearDownPrograms(); }

    std::vector<GLProgram*> owned;
    // Built with the fixture, so it is already capturing when the test body starts.
    ember::test::LogCapture log;
};

// EM_MVPMatrix is not declared here: the header that initWithSources puts ahead of every source
// supplies it, as it does the other EM_ names the tests use.
const char* const kPlainVertex =
    "attribute vec4 a_position; void main() { gl_Position = EM_MVPMatrix * a_position; }";
const char* const kPlainFragment = "void main() { gl_FragColor = vec4(1.0); }";

GLint linkStatus(GLuint program) {
    GLint status = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    return status;
}

}  // namespace

TEST_F(GLProgramTest, EveryBuiltinProgramCompilesAndLinks) {
    // The first call compiles and links the built-in programs, so any message about them is in the
    // log by the time it is checked.
    GLProgramCache* cache = GLProgramCache::getInstance();
    ASSERT_NE(cache, nullptr);
    for (const char* key : GLProgram::BUILTIN_PROGRAM_KEYS) {
        SCOPED_TRACE(key);
        GLProgram* program = cache->getProgram(key);
        ASSERT_NE(program, nullptr);
        ASSERT_NE(program->getProgram(), 0u);
        EXPECT_EQ(linkStatus(program->getProgram()), GL_TRUE);
        EXPECT_TRUE(glIsProgram(program->getProgram()));
    }
    // Even a program that links fails the test if building it logged something.
    EXPECT_EQ(log.count(), 0u) << log.first();
}

// Needs no fixture, since it only turns text into text. A name without a semicolon after it still
// gets its full line, and empty input gives empty text, not a bare #define.
TEST(GLProgramDefines, NamesJoinedBySemicolonsBecomeOneLineEach) {
    EXPECT_EQ(GLProgram::makeDefinesText(""), "");
    EXPECT_EQ(GLProgram::makeDefinesText("USE_A"), "#define USE_A\n");
    EXPECT_EQ(GLProgram::makeDefinesText("USE_A;USE_B"), "#define USE_A\n#define USE_B\n");
}

TEST_F(GLProgramTest, DefinesSitBetweenTheHeaderAndTheSource) {
    GLProgram& program = *new GLProgram();
    // main exists only if both names are defined. Were either define lost or placed after the
    // body, the link further down would fail for want of a main.
    const char* vertex =
        "attribute vec4 a_position;\n#if defined(USE_A) && defined(USE_B)\nvoid main() { gl_Position = "
        "a_position; }\n#endif\n";
    ASSERT_TRUE(program.initWithSources(vertex, kPlainFragment, "USE_A;USE_B"));
    // GL cuts the source off at the buffer's size, so the buffer has to hold the header, the
    // defines and the body together.
    char source[4096] = {};
    glGetShaderSource(program.getVertexShader(), sizeof(source), nullptr, source);
    const std::string text(source);
    const size_t header = text.find("//EM INCLUDES END\n\n");
    const size_t defines = text.find("#define USE_A\n#define USE_B\n");
    const size_t body = text.find("attribute vec4 a_position;");
    ASSERT_NE(header, std::string::npos);
    ASSERT_NE(defines, std::string::npos);
    EXPECT_LT(header, defines);
    EXPECT_LT(defines, body);
    // The precision lines have to be the very start of the text, so that they apply to all
    // declarations after them.
    EXPECT_EQ(text.find("precision highp float;\n precision highp int;\n"), 0u);
    EXPECT_TRUE(program.link());
    program.release();
}

TEST_F(GLProgramTest, UserUniformsAreRecordedByNameWithoutArraySuffixOrBuiltins) {
    // Elements 0 and 2 are used, so GL reports three active elements. GL lists such an array as
    // u_colors[0]; the record drops the suffix, and both spellings are tried below.
    const char* fragment =
        "uniform vec4 u_colors[3]; uniform float EM_alpha_value; uniform float u_gain;"
        " void main() { gl_FragColor = u_colors[0] * u_gain + u_colors[2] * EM_alpha_value; }";
    GLProgram* program = linked(kPlainVertex, fragment);
    // u_colors and u_gain count; EM_alpha_value and the vertex shader's EM_MVPMatrix are left out
    // by their prefix.
    EXPECT_EQ(program->getUserUniforms().size(), 2u);
    GLProgram::UniformInfo* colors = program->getUniform("u_colors");
    ASSERT_NE(colors, nullptr);
    EXPECT_EQ(colors->size, 3);
    EXPECT_EQ(colors->type, static_cast<GLenum>(GL_FLOAT_VEC4));
    EXPECT_EQ(colors->location, glGetUniformLocation(program->getProgram(), "u_colors"));
    EXPECT_EQ(program->getUniform("u_colors[0]"), nullptr);
    EXPECT_EQ(program->getUniform("EM_alpha_value"), nullptr);
    EXPECT_NE(program->getUniform("u_gain"), nullptr);

    GLProgram::AttributeInfo* position = program->getAttribute("a_position");
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(position->index, 0u);
}

TEST_F(GLProgramTest, StandardAttributesGetTheirFixedLocations) {
    // The attributes are declared in another order than their locations, so the indices cannot
    // come from the order of declaration. Each is also used, because GL drops an unused attribute
    // and there would be no record to find.
    const char* vertex =
        "attribute vec2 a_texCoord; attribute vec4 a_color; attribute vec3 a_normal; attribute vec4 "
        "a_position;"
        " varying vec4 v; void main() { v = a_color + vec4(a_texCoord, a_normal.xy); gl_Position = "
        "a_position; }";
    const char* fragment = "varying lowp vec4 v; void main() { gl_FragColor = v; }";
    GLProgram* program = linked(vertex, fragment);
    EXPECT_EQ(program->getAttribute("a_position")->index, 0u);
    EXPECT_EQ(program->getAttribute("a_color")->index, 1u);
    EXPECT_EQ(program->getAttribute("a_texCoord")->index, 2u);
    EXPECT_EQ(program->getAttribute("a_normal")->index, 6u);
}

TEST_F(GLProgramTest, AnUnchangedUniformIssuesNoSecondCall) {
    const char* fragment =
        "uniform mat4 u_m; uniform vec4 u_v[2]; void main() { gl_FragColor = u_m[0] + u_v[1]; }";
    GLProgram* program = linked(kPlainVertex, fragment);
    program->use();
    const GLint matrix = program->getUniform("u_m")->location;
    const GLint vectors = program->getUniform("u_v")->location;
    Mat4 m;
    m.m[3] = 0.5f;

    GLCallCounter calls;
    program->setUniformMatrix4fv(matrix, m.m, 1);
    // The same sixteen floats at the same location: the program compares them with its cached copy
    // and skips GL.
    program->setUniformMatrix4fv(matrix, m.m, 1);
    EXPECT_EQ(calls["glUniformMatrix4fv"], 1u);

    // A longer value on the same location grows the cached one and is compared in full next time.
    const float one[4] = {1, 2, 3, 4};
    const float two[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    program->setUniform4fv(vectors, one, 1);
    program->setUniform4fv(vectors, two, 2);
    program->setUniform4fv(vectors, two, 2);
    // Of the three calls two reach GL: {1..4} is new, {1..8} begins with the same four floats but
    // is longer, and the last matches all eight.
    EXPECT_EQ(calls["glUniform4fv"], 2u);
    float read[4] = {};
    // Reads the second vector, which only the longer upload wrote: floats 5 to 8.
    glGetUniformfv(program->getProgram(), glGetUniformLocation(program->getProgram(), "u_v[1]"), read);
    EXPECT_EQ(read[0], 5.0f);
    EXPECT_EQ(read[3], 8.0f);

    calls.reset();
    // -1 is the location of a uniform the program does not have. The setter returns before
    // reaching GL, so callers need not check for it.
    program->setUniform1f(-1, 3.0f);
    program->setUniform4f(-1, 1, 2, 3, 4);
    EXPECT_EQ(calls.total(), 0u) << calls.describe();
}

TEST_F(GLProgramTest, TimeUniformsFollowTheFrameClock) {
    const char* fragment = "void main() { gl_FragColor = EM_Time + EM_SinTime + EM_CosTime; }";
    GLProgram* program = linked(kPlainVertex, fragment);
    EXPECT_TRUE(program->usesTime());
    EXPECT_TRUE(program->usesMVP());
    EXPECT_FALSE(program->usesP());
    // 600 frames of 1/60 second make t = 10 seconds. Time holds t/10, t, 2t and 4t, so 1, 10, 20
    // and 40; the sine vector holds t/8, t/4, t/2 and sin(t), so 1.25, 2.5, 5 and sin(10). The
    // clock has to be set before applyBuiltinUniforms(), which reads it.
    environment.totalFrames = 600;
    environment.animationInterval = 1.0 / 60.0;
    program->use();
    program->applyBuiltinUniforms(Mat4::IDENTITY);

    float time[4] = {}, sinTime[4] = {}, cosTime[4] = {};
    glGetUniformfv(program->getProgram(), program->getBuiltinUniformLocation(GLProgram::UNIFORM_TIME), time);
    glGetUniformfv(program->getProgram(), program->getBuiltinUniformLocation(GLProgram::UNIFORM_SIN_TIME),
                   sinTime);
    glGetUniformfv(program->getProgram(), program->getBuiltinUniformLocation(GLProgram::UNIFORM_COS_TIME),
                   cosTime);
    EXPECT_FLOAT_EQ(time[0], 1.0f);
    EXPECT_FLOAT_EQ(time[1], 10.0f);
    EXPECT_FLOAT_EQ(time[2], 20.0f);
    EXPECT_FLOAT_EQ(time[3], 40.0f);
    EXPECT_FLOAT_EQ(sinTime[0], 1.25f);
    EXPECT_FLOAT_EQ(sinTime[1], 2.5f);
    EXPECT_FLOAT_EQ(sinTime[2], 5.0f);
    EXPECT_NEAR(sinTime[3], std::sin(10.0f), 1e-5);
    EXPECT_NEAR(cosTime[3], std::cos(10.0f), 1e-5);
}

TEST_F(GLProgramTest, MatricesAreProjectionTimesModelViewAndTheNormalMatrix) {
    const char* vertex =
        "attribute vec4 a_position; attribute vec3 a_normal; varying vec4 v; void main() {"
        " v = EM_PMatrix[0] + EM_MVMatrix[0] + vec4(EM_NormalMatrix * a_normal, 1.0);"
        " gl_Position = EM_MVPMatrix * a_position; }";
    const char* fragment = "varying lowp vec4 v; void main() { gl_FragColor = v; }";
    GLProgram* program = linked(vertex, fragment);
    // Each flag is set only if the linked program really uses that matrix, so the shader above
    // reads all four.
    ASSERT_TRUE(program->usesP() && program->usesMV() && program->usesMVP() && program->usesNormal());
    Mat4 mv;
    Mat4::createTranslation(3, 4, 5, &mv);
    // Written into the matrix after the translation is made, so the scale leaves the translation
    // of 3, 4, 5 as it is.
    mv.m[0] = 2.0f;  // scale x by 2
    program->use();
    program->applyBuiltinUniforms(mv);

    float mvp[16] = {};
    glGetUniformfv(program->getProgram(), program->getBuiltinUniformLocation(GLProgram::UNIFORM_MVP_MATRIX),
                   mvp);
    // Projection stands on the left, so a vertex goes through the model view matrix first. Matrix
    // products depend on order, and the swapped one would give other numbers.
    const Mat4 expected = environment.projection * mv;
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(mvp[i], expected.m[i]) << i;
    float normal[9] = {};
    glGetUniformfv(program->getProgram(),
                   program->getBuiltinUniformLocation(GLProgram::UNIFORM_NORMAL_MATRIX), normal);
    // Inverse transpose of scale (2, 1, 1) without the translation.
    EXPECT_FLOAT_EQ(normal[0], 0.5f);
    // Indices 0, 4 and 8 are the diagonal of the 3 by 3 matrix. The inverse of a scale of 2 is
    // 0.5, and the unscaled axes stay at 1.
    EXPECT_FLOAT_EQ(normal[4], 1.0f);
    EXPECT_FLOAT_EQ(normal[8], 1.0f);
    EXPECT_FLOAT_EQ(normal[1], 0.0f);
}

TEST_F(GLProgramTest, SamplersAreSetToTheirUnits) {
    const char* fragment =
        "void main() { gl_FragColor = texture2D(EM_Texture0, vec2(0.0)) + texture2D(EM_Texture1, vec2(0.0)); "
        "}";
    GLProgram* program = linked(kPlainVertex, fragment);
    GLint unit = -1;
    glGetUniformiv(program->getProgram(), program->getBuiltinUniformLocation(GLProgram::UNIFORM_SAMPLER1),
                   &unit);
    // Unit 1 is the telling one: a sampler nobody set reads 0, so checking EM_Texture0 would prove
    // nothing.
    EXPECT_EQ(unit, 1);
    EXPECT_EQ(program->getBuiltinUniformLocation(GLProgram::UNIFORM_SAMPLER2), -1);
}

TEST_F(GLProgramTest, ResetDeletesTheOldGLProgramAndZeroesTheBuiltinLocations) {
    GLProgram* program = linked(kPlainVertex, kPlainFragment);
    const GLuint old = program->getProgram();
    ASSERT_EQ(program->getBuiltinUniformLocation(GLProgram::UNIFORM_P_MATRIX), -1);
    program->reset();
    EXPECT_EQ(program->getProgram(), 0u);
    // 0 can be a real location in GL, so after a reset the table no longer tells a missing uniform
    // from a present one. Only locating them again after the next link brings back -1, as checked
    // at the end.
    for (int i = 0; i < GLProgram::UNIFORM_MAX; ++i)
        EXPECT_EQ(program->getBuiltinUniformLocation(static_cast<GLProgram::BuiltinUniform>(i)), 0) << i;
    // Once no longer current, a deleted program is gone.
    glUseProgram(0);
    EXPECT_FALSE(glIsProgram(old)) << "the replaced GL program is left behind";

    // The same object is built again from the start, so pointers to it stay good across a reset.
    ASSERT_TRUE(program->initWithSources(kPlainVertex, kPlainFragment));
    ASSERT_TRUE(program->link());
    program->locateBuiltinUniforms();
    EXPECT_NE(program->getProgram(), 0u);
    EXPECT_EQ(program->getBuiltinUniformLocation(GLProgram::UNIFORM_P_MATRIX), -1);
}

TEST_F(GLProgramTest, ACompileErrorFailsAndLogsTheCompilersMessage) {
    GLProgram& program = *new GLProgram();
    EXPECT_FALSE(program.initWithSources("void main() { gl_Position = undeclared; }", kPlainFragment));
    EXPECT_TRUE(logged("vertex shader compile error"));
    // The undeclared name comes from GL's own message, which shows that the compiler's text is
    // passed on and not just the program's own wording.
    EXPECT_TRUE(logged("undeclared"));
    program.release();
}

TEST_F(GLProgramTest, ALinkErrorFailsAndLogsTheLinkersMessage) {
    GLProgram& program = *new GLProgram();
    // The fragment shader reads a varying the vertex shader never declares.
    const char* fragment = "varying lowp vec4 v_missing; void main() { gl_FragColor = v_missing; }";
    // Each shader compiles on its own; the mismatch shows only when the link brings them together.
    ASSERT_TRUE(program.initWithSources(kPlainVertex, fragment));
    EXPECT_FALSE(program.link());
    EXPECT_TRUE(logged("link error"));
    // After a failed link no uniforms are recorded and the vertex shader is already given up, but
    // the object still has to be released.
    EXPECT_TRUE(program.getUserUniforms().empty());
    EXPECT_EQ(program.getVertexShader(), 0u);
    program.release();
}

TEST_F(GLProgramTest, ABuiltinProgramThatDoesNotCompileIsLeftOutOfTheCache) {
    // The failure is switched on only around getInstance(), where the built-in programs are
    // compiled, and off again at once so that nothing later is touched by it.
    GLInterposer::setCompileFails(true);
    GLProgramCache* cache = GLProgramCache::getInstance();
    GLInterposer::setCompileFails(false);
    // The cache itself is still made. Only its entries are missing, and a lookup by key gives null
    // for the program and for its state.
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->getProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP), nullptr);
    EXPECT_EQ(ember::GLProgramState::getForProgramKey(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP),
              nullptr);
    EXPECT_TRUE(logged("ShaderPositionTextureColor_noMVP"));
}

TEST_F(GLProgramTest, DescriptionNamesTheProgramAndItsShaders) {
    GLProgram& program = *new GLProgram();
    ASSERT_TRUE(program.initWithSources(kPlainVertex, kPlainFragment));
    // Room enough: the fixed text is 63 characters, the address at most 16 digits and each of the
    // three numbers at most 11, so 112 in all.
    char expected[160];
    std::snprintf(expected, sizeof(expected),
                  "<GLProgram = %08zX | Program = %i, VertexShader = %i, FragmentShader = %i>",
                  reinterpret_cast<size_t>(&program), static_cast<int>(program.getProgram()),
                  static_cast<int>(program.getVertexShader()), static_cast<int>(program.getFragmentShader()));
    EXPECT_EQ(program.getDescription(), expected);
    program.release();
}
