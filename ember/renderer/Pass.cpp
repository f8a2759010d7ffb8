/*
 * Sets up and takes down the GL state for one drawing. The pass owns a reference to its program
 * state and to its vertex binding, while the technique is a plain pointer that it never releases.
 * A draw belongs between bind and unbind.
 */
#include "ember/renderer/Pass.h"

#include <new>

#include "ember/renderer/GLProgramState.h"
#include "ember/renderer/Material.h"
#include "ember/renderer/MeshVertexBinding.h"
#include "ember/renderer/Technique.h"

namespace ember {

Pass* Pass::create(GLProgramState* programState) {
    Pass* pass = new (std::nothrow) Pass();
    if (!pass) return nullptr;
    pass->setGLProgramState(programState);
    pass->autorelease();
    return pass;
}

Pass::~Pass() {
    if (_vertexBinding) _vertexBinding->release();
    if (_glProgramState) _glProgramState->release();
}

void Pass::setGLProgramState(GLProgramState* programState) {
    if (programState == _glProgramState) return;
    // Retaining before releasing keeps the new state alive even if the old one held the last other
    // reference to it.
    if (programState) programState->retain();
    if (_glProgramState) _glProgramState->release();
    _glProgramState = programState;
}

GLProgramState* Pass::getEffectiveGLProgramState() const {
    if (_glProgramState) return _glProgramState;
    Material* material = _technique ? _technique->getMaterial() : nullptr;
    return material ? material->getTargetProgramState() : nullptr;
}

void Pass::setVertexBinding(MeshVertexBinding* binding) {
    if (binding == _vertexBinding) return;
    if (binding) binding->retain();
    if (_vertexBinding) _vertexBinding->release();
    _vertexBinding = binding;
}

void Pass::bind(const Mat4& modelView, bool bindAttributes) {
    if (bindAttributes && _vertexBinding) _vertexBinding->bind();
    if (GLProgramState* state = getEffectiveGLProgramState()) {
        state->applyProgram(modelView);
        state->applyUniforms();
    }
    // The qualifier is required, since the bind declared in Pass hides the base class's.
    RenderState::bind();
}

void Pass::unbind() {
    RenderState::StateBlock::restore(0);
    // This happens even if bind was told to leave the attributes alone.
    if (_vertexBinding) _vertexBinding->unbind();
}

}  // namespace ember
