#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ember/core/Log.h"
#include "ember/renderer/GLProgram.h"
#include "ember/renderer/GLProgramCache.h"
#include "tests/support/GLTest.h"

using ember::GLProgram;
using ember::GLProgramCache;
using ember::Mat4;
using ember::test::GLCallCounter;
using ember::test::GLInterposer;

namespace {

std::vector<std::string> loggedLines;

void keepLine(const char* line) { loggedLines.emplace_back(line); }

bool logged(const std::string& part) {
    for (const std::string& line : loggedLines) {
        if (line.find(part) != std::string::npos) return true;
    }
    return false;
}

class GLProgramTest : public ember::test::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        loggedLines.clear();
        ember::setLogConsoleHook(&keepLine);
    }
    void TearDown() override {
        ember::setLogConsoleHook(nullptr);
        GLTest::TearDown();
    }

    // A linked program of the given sources, owned by the test.
    GLProgram* linked(const char* vertex, const char* fragment, const std::string& defines = std::string()) {
        auto* program = new GLProgram();
        owned.push_back(program);
        EXPECT_TRUE(program->initWithSources(vertex, fragment, defines));
        EXPECT_TRUE(program->link());
        program->locateBuiltinUniforms();
        return program;
    }

    void TearDownPrograms() {
        for (GLProgram* program : owned) program->release();
        owned.clear();
    }

    ~GLProgramTest() override { TearDownPrograms(); }

    std::vector<GLProgram*> owned;
};

const char* const kPlainVertex = "attribute vec4 a_position; void main() { gl_Position = EM_MVPMatrix * a_position; }";
const char* const kPlainFragment = "void main() { gl_FragColor = vec4(1.0); }";

GLint linkStatus(GLuint program) {
    GLint status = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    return status;
}

}  // namespace

TEST_F(GLProgramTest, EveryBuiltinProgramCompilesAndLinks) {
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
    EXPECT_FALSE(logged("GLProgram")) << (loggedLines.empty() ? "" : loggedLines.front());
}
