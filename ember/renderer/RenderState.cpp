/*
 * Applies blend, cull and depth state to GL, skipping calls for values the default block already
 * records. That shared block mirrors the context, and its bits mark the states held away from the
 * defaults. Binding a RenderState gathers the bits of its chain, lets restore reset the marked
 * states that no block overrides, then applies the blocks from the root down, each recording its
 * changes in the mirror. createDefault must come first: without the default block neither restore
 * nor applyChanges touches GL.
 */
#include "ember/renderer/RenderState.h"

#include <new>

#include "ember/renderer/GLStateCache.h"

namespace ember {

using StateBlock = RenderState::StateBlock;

namespace {

StateBlock* defaultBlock = nullptr;

void enableOrDisable(GLenum capability, bool enabled) {
    if (enabled)
        glEnable(capability);
    else
        glDisable(capability);
}

}  // namespace

StateBlock* StateBlock::create() {
    auto* block = new (std::nothrow) StateBlock();
    if (block) block->autorelease();
    return block;
}

void StateBlock::createDefault() {
    if (defaultBlock) return;
    defaultBlock = new (std::nothrow) StateBlock();
}

void StateBlock::destroyDefault() {
    if (!defaultBlock) return;
    defaultBlock->release();
    defaultBlock = nullptr;
}

StateBlock* StateBlock::getDefaultStateBlock() {
    return defaultBlock;
}

// Resets the states that are marked in the default block and absent from overrideBits. With marked
// bits 0x5 (blending and culling) and overrideBits 0x4, 0x5 & ~0x4 leaves 0x1: blending goes back
// on and its bit is cleared, while culling stays for the caller's blocks to settle.
void StateBlock::restore(uint32_t overrideBits) {
    StateBlock* d = defaultBlock;
    if (!d || (d->_bits & ~overrideBits) == 0) return;
    const auto due = [&](uint32_t bit) { return (d->_bits & bit) && !(overrideBits & bit); };
    if (due(RS_BLEND)) {
        glEnable(GL_BLEND);
        // The direct glEnable bypasses the GL state cache, so the cache has to be told.
        GL::blendEnabledOutsideCache();
        d->_blendEnabled = true;
        d->_bits &= ~RS_BLEND;
    }
    if (due(RS_BLEND_FUNC)) {
        GL::blendFunc(GL_ONE, GL_ZERO);
        d->_blendSrc = GL_ONE;
        d->_blendDst = GL_ZERO;
        d->_bits &= ~RS_BLEND_FUNC;
    }
    if (due(RS_CULL_FACE)) {
        glDisable(GL_CULL_FACE);
        d->_cullFaceEnabled = false;
        d->_bits &= ~RS_CULL_FACE;
    }
    if (due(RS_CULL_FACE_SIDE)) {
        glCullFace(GL_BACK);
        d->_cullFaceSide = GL_BACK;
        d->_bits &= ~RS_CULL_FACE_SIDE;
    }
    if (due(RS_FRONT_FACE)) {
        glFrontFace(GL_CCW);
        d->_frontFace = GL_CCW;
        d->_bits &= ~RS_FRONT_FACE;
    }
    if (due(RS_DEPTH_TEST)) {
        glEnable(GL_DEPTH_TEST);
        d->_depthTestEnabled = true;
        d->_bits &= ~RS_DEPTH_TEST;
    }
    if (due(RS_DEPTH_WRITE)) {
        glDepthMask(GL_FALSE);
        d->_depthWriteEnabled = false;
        d->_bits &= ~RS_DEPTH_WRITE;
    }
    if (due(RS_DEPTH_FUNC)) {
        glDepthFunc(GL_LESS);
        d->_depthFunction = GL_LESS;
        d->_bits &= ~RS_DEPTH_FUNC;
    }
}

void StateBlock::bind() {
    restore(_bits);
    applyChanges();
}

// Compares each marked state with the mirror and calls GL on a difference. States whose bit is
// clear are skipped even where the mirror holds another value, so a block alone cannot bring a
// default back; restore does that.
void StateBlock::applyChanges() {
    StateBlock* d = defaultBlock;
    if (!d || d == this) return;
    if ((_bits & RS_BLEND) && _blendEnabled != d->_blendEnabled) {
        enableOrDisable(GL_BLEND, _blendEnabled);
        if (_blendEnabled) GL::blendEnabledOutsideCache();
        d->_blendEnabled = _blendEnabled;
    }
    if ((_bits & RS_BLEND_FUNC) && (_blendSrc != d->_blendSrc || _blendDst != d->_blendDst)) {
        GL::blendFunc(_blendSrc, _blendDst);
        d->_blendSrc = _blendSrc;
        d->_blendDst = _blendDst;
    }
    if ((_bits & RS_CULL_FACE) && _cullFaceEnabled != d->_cullFaceEnabled) {
        enableOrDisable(GL_CULL_FACE, _cullFaceEnabled);
        d->_cullFaceEnabled = _cullFaceEnabled;
    }
    if ((_bits & RS_CULL_FACE_SIDE) && _cullFaceSide != d->_cullFaceSide) {
        glCullFace(_cullFaceSide);
        d->_cullFaceSide = _cullFaceSide;
    }
    if ((_bits & RS_FRONT_FACE) && _frontFace != d->_frontFace) {
        glFrontFace(_frontFace);
        d->_frontFace = _frontFace;
    }
    if ((_bits & RS_DEPTH_TEST) && _depthTestEnabled != d->_depthTestEnabled) {
        enableOrDisable(GL_DEPTH_TEST, _depthTestEnabled);
        d->_depthTestEnabled = _depthTestEnabled;
    }
    if ((_bits & RS_DEPTH_WRITE) && _depthWriteEnabled != d->_depthWriteEnabled) {
        glDepthMask(_depthWriteEnabled ? GL_TRUE : GL_FALSE);
        d->_depthWriteEnabled = _depthWriteEnabled;
    }
    if ((_bits & RS_DEPTH_FUNC) && _depthFunction != d->_depthFunction) {
        glDepthFunc(_depthFunction);
        d->_depthFunction = _depthFunction;
    }
    // Marks the states even where no GL call was needed, so that a later restore knows to reset
    // them.
    d->_bits |= _bits;
}

// Blending is on by default, so the bit marks it being off. setDepthTest works the same way,
// setCullFace and setDepthWrite the opposite way.
void StateBlock::setBlend(bool enabled) {
    _blendEnabled = enabled;
    if (enabled)
        _bits &= ~RS_BLEND;
    else
        _bits |= RS_BLEND;
}

// The bit depends on the pair, so a change of either factor recomputes it: GL_ONE with GL_ONE sets
// it, and going back to GL_ONE with GL_ZERO clears it.
void StateBlock::updateBlendFuncBit() {
    if (_blendSrc == GL_ONE && _blendDst == GL_ZERO)
        _bits &= ~RS_BLEND_FUNC;
    else
        _bits |= RS_BLEND_FUNC;
}

void StateBlock::setBlendSrc(GLenum src) {
    _blendSrc = src;
    updateBlendFuncBit();
}

void StateBlock::setBlendDst(GLenum dst) {
    _blendDst = dst;
    updateBlendFuncBit();
}

void StateBlock::setBlendFunc(GLenum src, GLenum dst) {
    _blendSrc = src;
    _blendDst = dst;
    updateBlendFuncBit();
}

void StateBlock::setCullFace(bool enabled) {
    _cullFaceEnabled = enabled;
    if (enabled)
        _bits |= RS_CULL_FACE;
    else
        _bits &= ~RS_CULL_FACE;
}

void StateBlock::setDepthTest(bool enabled) {
    _depthTestEnabled = enabled;
    if (enabled)
        _bits &= ~RS_DEPTH_TEST;
    else
        _bits |= RS_DEPTH_TEST;
}

void StateBlock::setDepthWrite(bool enabled) {
    _depthWriteEnabled = enabled;
    if (enabled)
        _bits |= RS_DEPTH_WRITE;
    else
        _bits &= ~RS_DEPTH_WRITE;
}

void StateBlock::setDepthFunction(GLenum function) {
    _depthFunction = function;
    if (function == GL_LESS)
        _bits &= ~RS_DEPTH_FUNC;
    else
        _bits |= RS_DEPTH_FUNC;
}

RenderState::~RenderState() {
    if (_state) _state->release();
}

void RenderState::setParent(RenderState* parent) {
    _parent = parent;
}

void RenderState::setStateBlock(StateBlock* block) {
    if (block == _state) return;
    if (block) block->retain();
    if (_state) _state->release();
    _state = block;
}

void RenderState::bind() {
    // With texture 0 nothing is bound, and the texture bound before stays.
    if (_texture) GL::bindTexture2D(_texture);

    // States that a block of the chain marks are kept out of the restore, which saves resetting a
    // value just before it is set again.
    uint32_t overrideBits = 0;
    for (RenderState* state = this; state; state = state->_parent) {
        if (state->_state) overrideBits |= state->_state->getBits();
    }
    StateBlock::restore(overrideBits);
    applyChain();
}

// Parents go first, so a child's marked value wins. A value equal to the default carries no bit:
// if the parent turns depth writes on and the child calls setDepthWrite(false), they stay on.
void RenderState::applyChain() {
    if (_parent) _parent->applyChain();
    if (_state) _state->applyChanges();
}

}  // namespace ember
