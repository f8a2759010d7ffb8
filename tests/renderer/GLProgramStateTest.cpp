/*
 * Checks the objects that keep uniform and vertex attribute values for a GL program and hand them
 * to GL when applied. A test fetches a state by its program's key, sets values by name, applies
 * them, and then reads GL back or counts the calls made. States are shared through a cache, so
 * fetching the same key again gives the same object with the values set before. Uniforms reach the
 * program in use, so use() comes before applyUniforms(). Tests that send the configuration event
 * switch the dispatcher on for it and then restore its flag.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ember/core/EventCustom.h"
#include "ember/loop/Director.h"
#include "ember/scene/EventDispatcher.h"

#include "ember/renderer/GLProgram.h"
#include "ember/renderer/GLProgramCache.h"
#include "ember/renderer/GLProgramState.h"
#include "ember/renderer/GLProgramStateCache.h"
#include "ember/renderer/GLStateCache.h"
#include "tests/support/GLTest.h"

using ember::GLProgram;
using ember::GLProgramCache;
using ember::GLProgramState;
using ember::GLProgramStateCache;
using ember::Mat4;
using ember::test::GLCallCounter;

namespace {

class GLProgramStateTest : public ember::test::GLTest {
protected:
    // Hands out the cache's own object without taking a reference for the test.
    GLProgram* program(const char* key) { return GLProgramCache::getInstance()->getProgram(key); }
};

}  // namespace

TEST_F(GLProgramStateTest, TheStateOfAProgramIsSharedAndHeldOnlyByTheCache) {
    GLProgramState* first =
        GLProgramState::getForProgramKey(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    GLProgramState* second =
        GLProgramState::getForProgramKey(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first,
              GLProgramState::getForProgram(program(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP)));
    // Three lookups have handed out the state by now and the count is still 1: a lookup adds no
    // reference, so a caller that wants to keep the state must retain it.
    EXPECT_EQ(first->getReferenceCount(), 1u);
    EXPECT_EQ(first->getGLProgram(), program(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
}

TEST_F(GLProgramStateTest, UniformCountIsTheProgramsUserUniforms) {
    GLProgramState* label = GLProgramState::getForProgramKey(GLProgram::SHADER_NAME_LABEL_NORMAL);
    ASSERT_NE(label, nullptr);
    // Only uniforms the shader's author declared are counted, not the built-in ones, which is why
    // the sprite program below comes to 0.
    EXPECT_EQ(label->getUniformCount(), 1);
    EXPECT_NE(label->getUniformValue("u_textColor"), nullptr);
    GLProgramState* sprite =
        GLProgramState::getForProgramKey(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    EXPECT_EQ(sprite->getUniformCount(), 0);
    EXPECT_EQ(sprite->getVertexAttribCount(), 3);
}

TEST_F(GLProgramStateTest, AKeyThatNamesNoProgramGivesNoState) {
    EXPECT_EQ(GLProgramState::getForProgramKey("ShaderThatDoesNotExist"), nullptr);
    // A null program is answered with a null state, so callers have to check the result before
    // using it.
    EXPECT_EQ(GLProgramStateCache::getInstance()->getState(nullptr), nullptr);
}

TEST_F(GLProgramStateTest, ReloadingTheLitProgramsGivesOnlyThemNewGLPrograms) {
    GLProgramCache* cache = GLProgramCache::getInstance();
    const char* const lit[] = {GLProgram::SHADER_3D_POSITION_NORMAL,
                               GLProgram::SHADER_3D_POSITION_NORMAL_TEXTURE,
                               GLProgram::SHADER_3D_SKINPOSITION_NORMAL_TEXTURE};
    // Both the GL names and the objects are noted, because a reload has to change the first and
    // keep the second: code that holds a GLProgram pointer goes on using the same object.
    std::vector<GLuint> before;
    std::vector<GLProgram*> objects;
    for (const char* key : GLProgram::BUILTIN_PROGRAM_KEYS) {
        before.push_back(cache->getProgram(key)->getProgram());
        objects.push_back(cache->getProgram(key));
    }
    GLProgramState* state = GLProgramState::getForProgramKey(GLProgram::SHADER_3D_POSITION_NORMAL);

    ember::EventDispatcher* dispatcher = ember::Director::getInstance()->getEventDispatcher();
    // The event must go out whatever the flag was, and the flag is put back so that other users of
    // the shared dispatcher see no change.
    const bool enabled = dispatcher->isEnabled();
    dispatcher->setEnabled(true);
    ember::EventCustom loaded("config_file_loaded");
    dispatcher->dispatchEvent(&loaded);
    dispatcher->setEnabled(enabled);

    for (size_t i = 0; i < before.size(); ++i) {
        const char* key = GLProgram::BUILTIN_PROGRAM_KEYS[i];
        SCOPED_TRACE(key);
        GLProgram* now = cache->getProgram(key);
        EXPECT_EQ(now, objects[i]);
        // Compares the text of the keys, since equal names need not share an address.
        const bool isLit = std::find_if(std::begin(lit), std::end(lit), [&](const char* k) {
                               return std::string(k) == key;
                           }) != std::end(lit);
        if (isLit) {
            EXPECT_NE(now->getProgram(), before[i]);
            // A new name alone would not show that the reload worked; the new program has to have
            // linked as well.
            GLint status = GL_FALSE;
            glGetProgramiv(now->getProgram(), GL_LINK_STATUS, &status);
            EXPECT_EQ(status, GL_TRUE);
        } else {
            EXPECT_EQ(now->getProgram(), before[i]);
        }
    }
    // The state hangs on the GLProgram object, not on its GL name, so it survives the reload.
    EXPECT_EQ(GLProgramState::getForProgramKey(GLProgram::SHADER_3D_POSITION_NORMAL), state);
}

TEST_F(GLProgramStateTest, ADestroyedProgramCacheNoLongerHearsTheConfigurationEvent) {
    // Makes sure there is a cache to destroy, one that has had the chance to listen for the event.
    GLProgramCache::getInstance();
    GLProgramCache::destroyInstance();
    ember::EventDispatcher* dispatcher = ember::Director::getInstance()->getEventDispatcher();
    const bool enabled = dispatcher->isEnabled();
    dispatcher->setEnabled(true);
    ember::EventCustom loaded("config_file_loaded");
    // Counting starts after the cache is gone, so a link seen here could only come from the event.
    GLCallCounter calls;
    dispatcher->dispatchEvent(&loaded);
    dispatcher->setEnabled(enabled);
    EXPECT_EQ(calls["glLinkProgram"], 0u);
}

TEST_F(GLProgramStateTest, AttributeMaskHoldsOnlyEnabledValues) {
    GLProgramState* state = GLProgramState::getForProgramKey(GLProgram::SHADER_NAME_POSITION_COLOR);
    ASSERT_NE(state, nullptr);
    state->applyAttributes(true);
    EXPECT_EQ(state->getVertexAttribsFlags(), 0u);

    // An empty mask leaves the enabled arrays as they are.
    ember::GL::setEnabledAttributes(0x7);
    GLCallCounter calls;
    state->applyAttributes(true);
    EXPECT_EQ(calls.total(), 0u) << calls.describe();

    // Static, because the state keeps the pointer from here until it is applied, and GL may read
    // through it later still.
    static float colors[16] = {};
    state->setVertexAttribPointer("a_color", 4, GL_FLOAT, GL_FALSE, 0, colors);
    state->setVertexAttribPointer("a_no_such_attribute", 4, GL_FLOAT, GL_FALSE, 0, colors);
    // a_color sits at location 1, hence bit 1. The unknown name adds no bit.
    EXPECT_EQ(state->getVertexAttribsFlags(), 1u << 1);
    calls.reset();
    state->applyAttributes(true);
    // The enabled set goes from 0x7 to 0x2: arrays 0 and 2 are switched off, array 1 stays on and
    // gets its pointer.
    EXPECT_EQ(calls["glDisableVertexAttribArray"], 2u);
    EXPECT_EQ(calls["glVertexAttribPointer"], 1u);
    GLint enabled = GL_FALSE;
    glGetVertexAttribiv(1, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, GL_TRUE);
    ember::GL::setEnabledAttributes(0);
}

TEST_F(GLProgramStateTest, SetUniformFloatSetsAKnownUniformAndIgnoresOthers) {
    GLProgramState* state = GLProgramState::getForProgramKey(GLProgram::SHADER_CAMERA_CLEAR);
    ASSERT_NE(state, nullptr);
    // A name the program lacks is passed over without harm to the values set after it.
    state->setUniformFloat("no_such_uniform", 3.0f);
    state->setUniformFloat("depth", 0.25f);
    state->apply(Mat4::IDENTITY);
    float depth = 0.0f;
    GLProgram* glprogram = state->getGLProgram();
    glGetUniformfv(glprogram->getProgram(), glprogram->getUniform("depth")->location, &depth);
    EXPECT_FLOAT_EQ(depth, 0.25f);
}

TEST_F(GLProgramStateTest, UniformValuesApplyByTheirGLType) {
    GLProgramState* outline = GLProgramState::getForProgramKey(GLProgram::SHADER_NAME_LABEL_OUTLINE);
    ASSERT_NE(outline, nullptr);
    GLProgram* glprogram = outline->getGLProgram();
    outline->getUniformValue("u_textColor")->setVec4(ember::Vec4(0.1f, 0.2f, 0.3f, 0.4f));
    int calls = 0;
    // A callback takes the place of a stored value: it gets the program and the uniform's record
    // and makes the upload itself, once for each applyUniforms().
    outline->getUniformValue("u_effectColor")->setCallback([&](GLProgram* p, GLProgram::UniformInfo* u) {
        ++calls;
        p->setUniform4f(u->location, 1, 0, 0, 1);
    });
    glprogram->use();
    outline->applyUniforms();
    EXPECT_EQ(calls, 1);
    float text[4] = {}, effect[4] = {};
    glGetUniformfv(glprogram->getProgram(), glprogram->getUniform("u_textColor")->location, text);
    glGetUniformfv(glprogram->getProgram(), glprogram->getUniform("u_effectColor")->location, effect);
    EXPECT_FLOAT_EQ(text[2], 0.3f);
    EXPECT_FLOAT_EQ(effect[0], 1.0f);

    // A sampler binds its texture on its unit.
    GLProgramState* skybox = GLProgramState::getForProgramKey(GLProgram::SHADER_3D_SKYBOX);
    // The name becomes a cube map only when it is first bound, which applying the sampler does.
    GLuint cube = 0;
    glGenTextures(1, &cube);
    skybox->getUniformValue("u_Env")->setTexture(cube, 5);
    skybox->getGLProgram()->use();
    skybox->applyUniforms();
    GLint unit = -1;
    glGetUniformiv(skybox->getGLProgram()->getProgram(),
                   skybox->getGLProgram()->getUniform("u_Env")->location, &unit);
    EXPECT_EQ(unit, 5);
    // The binding query answers for the active unit, so unit 5 is made active for it and unit 0
    // afterwards.
    glActiveTexture(GL_TEXTURE5);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &bound);
    glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(bound, static_cast<GLint>(cube));
    // Unbound through the state cache before the delete, so unit 5 is not left with a texture that
    // no longer exists.
    ember::GL::bindTextureOnUnit(5, 0, GL_TEXTURE_CUBE_MAP);
    ember::GL::deleteTexture(cube);

    // Floats read through a pointer.
    GLProgramState* terrain = GLProgramState::getForProgramKey(GLProgram::SHADER_3D_TERRAIN);
    // The values are read through this pointer when the uniforms are applied, not when it is set,
    // so the array must live until then.
    static const float detail[4] = {1, 2, 3, 4};
    terrain->getUniformValue("u_detailSize")->setFloatv(4, detail);
    terrain->getGLProgram()->use();
    terrain->applyUniforms();
    GLProgram* terrainProgram = terrain->getGLProgram();
    float third = 0.0f;
    // The program's own records hold arrays under the bare name, so the location of a single
    // element is asked of GL. Element 2 is the third float, 3.
    glGetUniformfv(terrainProgram->getProgram(),
                   glGetUniformLocation(terrainProgram->getProgram(), "u_detailSize[2]"), &third);
    EXPECT_FLOAT_EQ(third, 3.0f);
}
