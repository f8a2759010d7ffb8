/*
 * Checks what GL holds after a pass is bound and unbound, and how a pass depends on the technique
 * and material above it. A material owns techniques and a technique owns passes, while the links
 * back up are plain pointers that are cleared when the owner goes. Binding a pass walks up those
 * links to gather render state from the material down, and to find a program state when the pass
 * has none. Objects from create() belong to the autorelease pool until something retains them, so
 * draining it decides when owners die.
 */
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <string>

#include "ember/core/AutoreleasePool.h"
#include "ember/core/AutoreleasePoolManager.h"
#include "ember/renderer/GLProgram.h"
#include "ember/renderer/GLProgramState.h"
#include "ember/renderer/Material.h"
#include "ember/renderer/MeshVertexBinding.h"
#include "ember/renderer/Pass.h"
#include "ember/renderer/Technique.h"
#include "tests/support/GLTest.h"
#include "tests/support/LogCapture.h"

using ember::GLProgram;
using ember::GLProgramState;
using ember::Mat4;
using ember::Material;
using ember::MeshVertexBinding;
using ember::Pass;
using ember::Technique;
using ember::test::glInteger;
using ember::test::makeQuad;
using StateBlock = ember::RenderState::StateBlock;

namespace {

class PassTest : public ember::test::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        uColor = GLProgramState::getForProgramKey(GLProgram::SHADER_NAME_POSITION_U_COLOR);
        positionColor = GLProgramState::getForProgramKey(GLProgram::SHADER_NAME_POSITION_COLOR);
        // Stops the test body from running with a null program state, as a fatal failure in SetUp
        // does.
        ASSERT_NE(uColor, nullptr);
        ASSERT_NE(positionColor, nullptr);
    }

    static bool depthWrite() {
        GLboolean value = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &value);
        return value == GL_TRUE;
    }
    // Drops the pool's references, which destroys whatever no owner or test has retained.
    static void drainPool() { ember::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear(); }

    GLProgramState* uColor = nullptr;
    GLProgramState* positionColor = nullptr;
};

}  // namespace

TEST_F(PassTest, BindingAppliesVerticesProgramUniformsAndTheChainFromTheMaterialDown) {
    const MeshVertexBinding::Mesh mesh = makeQuadMesh(makeQuad(0, 0, 8, 8, ember::Color4B(255, 0, 0, 255)));
    Material* material = Material::create();
    StateBlock* materialBlock = StateBlock::create();
    // The three levels set three different states, so a failed check further down tells which
    // level of the chain was left out.
    materialBlock->setCullFace(true);
    material->setStateBlock(materialBlock);
    Technique* technique = Technique::create();
    StateBlock* techniqueBlock = StateBlock::create();
    techniqueBlock->setDepthFunction(GL_LEQUAL);
    technique->setStateBlock(techniqueBlock);
    material->addTechnique(technique);
    Pass* pass = Pass::create(uColor);
    StateBlock* passBlock = StateBlock::create();
    passBlock->setDepthWrite(true);
    pass->setStateBlock(passBlock);
    // Made for the same program state as the pass, since a binding is laid out for the attributes
    // of one program.
    pass->setVertexBinding(MeshVertexBinding::create(mesh, uColor));
    technique->addPass(pass);
    ASSERT_EQ(material->getTechnique(), technique);
    ASSERT_EQ(pass->getTechnique(), technique);
    uColor->setUniformFloat("u_pointSize", 7.0f);

    pass->bind(Mat4::IDENTITY);
    const GLuint program = uColor->getGLProgram()->getProgram();
    EXPECT_EQ(glInteger(GL_CURRENT_PROGRAM), static_cast<GLint>(program));
    // Starts at 0, so a uniform that was never sent or a query that GL rejects fails the
    // comparison with 7.
    GLfloat pointSize = 0;
    glGetUniformfv(program, uColor->getGLProgram()->getUniformLocation("u_pointSize"), &pointSize);
    EXPECT_EQ(pointSize, 7.0f);
    EXPECT_EQ(glInteger(GL_ELEMENT_ARRAY_BUFFER_BINDING), static_cast<GLint>(mesh.indexBuffer));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_EQ(glInteger(GL_DEPTH_FUNC), GL_LEQUAL);
    EXPECT_TRUE(depthWrite());

    pass->unbind();
    // Unbinding has to undo the states of all three levels, not just the pass's own. GL itself
    // starts with depth writes on, so the false expected below is the default of the render state
    // and not that of GL.
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    EXPECT_EQ(glInteger(GL_DEPTH_FUNC), GL_LESS);
    EXPECT_FALSE(depthWrite());
    EXPECT_EQ(glInteger(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0);

    // Without its attributes the pass leaves the vertices alone.
    pass->bind(Mat4::IDENTITY, false);
    // The unbind above left 0 here, so a 0 now means that this bind did not touch the vertex
    // buffers, while the render state is applied as before.
    EXPECT_EQ(glInteger(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    pass->unbind();
}

TEST_F(PassTest, APassWithoutAProgramStateDrawsWithThatOfItsMaterialsTarget) {
    Material* material = Material::create();
    Technique* technique = Technique::create();
    material->addTechnique(technique);
    Pass* borrowing = Pass::create();
    Pass* own = Pass::create(uColor);
    technique->addPass(borrowing);
    technique->addPass(own);
    // The path from pass to technique to material is complete here; only the target is missing,
    // and the answer is null.
    EXPECT_EQ(borrowing->getEffectiveGLProgramState(), nullptr) << "no target yet";

    material->setTarget(nullptr, positionColor);
    EXPECT_EQ(borrowing->getEffectiveGLProgramState(), positionColor);
    // A program state of the pass's own wins over that of the target.
    EXPECT_EQ(own->getEffectiveGLProgramState(), uColor);
    borrowing->bind(Mat4::IDENTITY);
    EXPECT_EQ(glInteger(GL_CURRENT_PROGRAM), static_cast<GLint>(positionColor->getGLProgram()->getProgram()));
    borrowing->unbind();

    // A pass of no technique binds its render state alone.
    Pass* loose = Pass::create();
    StateBlock* block = StateBlock::create();
    block->setCullFace(true);
    loose->setStateBlock(block);
    loose->bind(Mat4::IDENTITY);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    loose->unbind();
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
}

TEST_F(PassTest, PartsKeptLongerThanTheirOwnersForgetThem) {
    Material* material = Material::create();
    Technique* technique = Technique::create();
    Pass* pass = Pass::create();
    technique->addPass(pass);
    material->addTechnique(technique);
    material->setTarget(nullptr, positionColor);
    // Both must be retained before the drain: the material's references go with the material and
    // the pool's go with the drain, so these are the last ones.
    technique->retain();
    pass->retain();
    drainPool();  // the material goes, the technique and the pass stay

    EXPECT_EQ(technique->getMaterial(), nullptr);
    EXPECT_EQ(technique->getParent(), nullptr);
    // The pass still has its technique, but the technique no longer leads to a material, so the
    // target's program state is out of reach.
    EXPECT_EQ(pass->getEffectiveGLProgramState(), nullptr);
    // Drops the last reference to the technique, and its destruction has to clear the links in the
    // pass that the test still holds.
    technique->release();
    EXPECT_EQ(pass->getTechnique(), nullptr);
    EXPECT_EQ(pass->getParent(), nullptr);
    // With no owner and no program state left, binding and unbinding must still run without
    // following a stale link.
    pass->bind(Mat4::IDENTITY);
    pass->unbind();
    pass->release();
}

TEST_F(PassTest, APartJoinsOneOwnerOnly) {
    Technique* first = Technique::create();
    Technique* second = Technique::create();
    Pass* pass = Pass::create();
    first->addPass(pass);
    ember::test::LogCapture log;
    second->addPass(pass);
    // The refused call leaves the first owner in place and adds nothing to the second, so no pass
    // is listed under two techniques.
    EXPECT_EQ(pass->getTechnique(), first);
    EXPECT_TRUE(second->getPasses().empty());
    EXPECT_NE(log.first().find("Technique::addPass"), std::string::npos) << log.first();

    Material* a = Material::create();
    Material* b = Material::create();
    a->addTechnique(first);
    // Clears the message of the refused pass, or first() would return that one again below.
    log.clear();
    b->addTechnique(first);
    EXPECT_EQ(first->getMaterial(), a);
    EXPECT_EQ(b->getTechnique(), nullptr);
    EXPECT_NE(log.first().find("Material::addTechnique"), std::string::npos) << log.first();
}
