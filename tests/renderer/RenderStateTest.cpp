/*
 * Checks that state blocks record GL state and apply it with as few calls as possible. A block has
 * a bit set for a value that differs from the default, and one shared default block records what
 * has been changed in GL. Binding a block puts back recorded changes it does not override and
 * applies its own, so record and GL must agree for the call counts to hold. The last test does the
 * same through a chain of parents.
 */
#include <gtest/gtest.h>

#include <functional>

#include "ember/renderer/GLStateCache.h"
#include "ember/renderer/RenderState.h"
#include "tests/support/GLTest.h"

using ember::RenderState;
using ember::test::GLCallCounter;
using StateBlock = ember::RenderState::StateBlock;

namespace {

class RenderStateTest : public ember::test::GLTest {};

// A pass-like state for chain tests.
class ChainState : public RenderState {
public:
    // The autorelease pool takes over the reference from new, so the tests do not release the
    // state.
    static ChainState* create() {
        auto* state = new ChainState();
        state->autorelease();
        return state;
    }
};

}  // namespace

TEST(StateBlockBits, EachSetterSetsItsBitOnlyAwayFromTheDefault) {
    struct Case {
        const char* name;
        std::function<void(StateBlock*)> away;
        std::function<void(StateBlock*)> back;
        uint32_t bit;
    };
    // The back values are the defaults: blending on with GL_ONE and GL_ZERO, culling off, depth
    // test on with GL_LESS, depth writes off. Source and destination factor share one bit, so
    // changing the source alone sets it too.
    const Case cases[] = {
        {"blend", [](StateBlock* b) { b->setBlend(false); }, [](StateBlock* b) { b->setBlend(true); },
         StateBlock::RS_BLEND},
        {"blend func", [](StateBlock* b) { b->setBlendFunc(GL_SRC_ALPHA, GL_ONE); },
         [](StateBlock* b) { b->setBlendFunc(GL_ONE, GL_ZERO); }, StateBlock::RS_BLEND_FUNC},
        {"blend src", [](StateBlock* b) { b->setBlendSrc(GL_SRC_ALPHA); },
         [](StateBlock* b) { b->setBlendSrc(GL_ONE); }, StateBlock::RS_BLEND_FUNC},
        {"cull face", [](StateBlock* b) { b->setCullFace(true); },
         [](StateBlock* b) { b->setCullFace(false); }, StateBlock::RS_CULL_FACE},
        {"depth test", [](StateBlock* b) { b->setDepthTest(false); },
         [](StateBlock* b) { b->setDepthTest(true); }, StateBlock::RS_DEPTH_TEST},
        {"depth write", [](StateBlock* b) { b->setDepthWrite(true); },
         [](StateBlock* b) { b->setDepthWrite(false); }, StateBlock::RS_DEPTH_WRITE},
        {"depth func", [](StateBlock* b) { b->setDepthFunction(GL_LEQUAL); },
         [](StateBlock* b) { b->setDepthFunction(GL_LESS); }, StateBlock::RS_DEPTH_FUNC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new block per case, so an exact match with c.bit also shows that no other bit was
        // touched.
        StateBlock* block = StateBlock::create();
        EXPECT_EQ(block->getBits(), 0u);
        c.away(block);
        EXPECT_EQ(block->getBits(), c.bit);
        c.back(block);
        EXPECT_EQ(block->getBits(), 0u);
    }
}

TEST_F(RenderStateTest, CreatingTheDefaultBlockTwiceKeepsTheFirst) {
    StateBlock* first = StateBlock::getDefaultStateBlock();
    ASSERT_NE(first, nullptr);
    // Replacing the default block would lose the record of what has been changed in GL.
    StateBlock::createDefault();
    EXPECT_EQ(StateBlock::getDefaultStateBlock(), first);
}

TEST_F(RenderStateTest, RestoreWithEveryChangedBitOverriddenIssuesNothing) {
    StateBlock* defaults = StateBlock::getDefaultStateBlock();
    defaults->setCullFace(true);
    defaults->setDepthWrite(true);
    GLCallCounter calls;
    // The mask names what the next block sets itself. The changed bits without the mask leave
    // nothing here, so no call is due.
    StateBlock::restore(StateBlock::RS_CULL_FACE | StateBlock::RS_DEPTH_WRITE);
    EXPECT_EQ(calls.total(), 0u) << calls.describe();
}

TEST_F(RenderStateTest, RestorePutsBackWhatIsNotOverridden) {
    StateBlock* defaults = StateBlock::getDefaultStateBlock();
    // GL and the record are changed together by hand, so that restore() starts from a matching
    // pair.
    glEnable(GL_CULL_FACE);
    defaults->setCullFace(true);
    glDepthMask(GL_TRUE);
    defaults->setDepthWrite(true);

    GLCallCounter calls;
    StateBlock::restore(StateBlock::RS_DEPTH_WRITE);
    EXPECT_EQ(calls["glDisable"], 1u);
    EXPECT_EQ(calls["glDepthMask"], 0u);
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(defaults->isCullFaceEnabled());
    EXPECT_EQ(defaults->getBits(), static_cast<uint32_t>(StateBlock::RS_DEPTH_WRITE));

    // An empty mask puts back the one change still recorded, the depth writes.
    StateBlock::restore(0);
    GLboolean depthWrite = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
    EXPECT_EQ(depthWrite, GL_FALSE);
    EXPECT_EQ(defaults->getBits(), 0u);
}

TEST_F(RenderStateTest, ABlockWithDepthTestOffIssuesOneCallThenNothing) {
    StateBlock* block = StateBlock::create();
    block->setDepthTest(false);
    GLCallCounter calls;
    block->bind();
    EXPECT_EQ(calls["glDisable"], 1u);
    EXPECT_EQ(calls.total(), 1u) << calls.describe();
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));

    // The default block now records the depth test as off, so the same value is not sent again.
    calls.reset();
    block->bind();
    EXPECT_EQ(calls.total(), 0u) << calls.describe();
}

TEST_F(RenderStateTest, BindingAnotherBlockRestoresWhatTheFirstChanged) {
    StateBlock* noDepth = StateBlock::create();
    noDepth->setDepthTest(false);
    StateBlock* culling = StateBlock::create();
    culling->setCullFace(true);
    noDepth->bind();
    // The second block leaves the depth test at its default, so binding it has to undo the first
    // block's glDisable.
    culling->bind();
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
}

TEST_F(RenderStateTest, BlendFunctionOfABlockGoesThroughTheCache) {
    StateBlock* block = StateBlock::create();
    block->setBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    block->bind();
    GLint src = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &src);
    EXPECT_EQ(src, GL_SRC_ALPHA);
    // If bind() went through the cache, the cache already holds this pair and the same request
    // costs no call.
    GLCallCounter calls;
    ember::GL::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(calls.total(), 0u) << calls.describe();
}

TEST_F(RenderStateTest, AChainAppliesEveryBlockFromTheRootAndBindsTheTexture) {
    const GLuint texture = makeSolidTexture(ember::Color4B::WHITE);
    // Unbinds first, so the binding read below must come from the pass.
    ember::GL::bindTexture2D(0);
    ChainState* root = ChainState::create();
    StateBlock* rootBlock = StateBlock::create();
    rootBlock->setCullFace(true);
    root->setStateBlock(rootBlock);
    ChainState* pass = ChainState::create();
    StateBlock* passBlock = StateBlock::create();
    passBlock->setDepthWrite(true);
    pass->setStateBlock(passBlock);
    pass->setParent(root);
    pass->setTexture(texture);

    // The overrides of root and pass have to be taken together when restoring. Restoring for the
    // pass block alone would turn off the culling that the root block asks for.
    pass->bind();
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    GLboolean depthWrite = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
    EXPECT_EQ(depthWrite, GL_TRUE);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, static_cast<GLint>(texture));

    // Binding it again changes nothing: every state the chain overrides is kept.
    GLCallCounter calls;
    pass->bind();
    EXPECT_EQ(calls.total(), 0u) << calls.describe();
}
