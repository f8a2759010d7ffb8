#pragma once

#include "ember/core/Mat4.h"
#include "ember/renderer/RenderState.h"

namespace ember {

class GLProgramState;
class MeshVertexBinding;
class Technique;

// One drawing of a mesh within a technique: a program state, the binding of the mesh's vertices to
// it, and the render state of the chain pass, technique, material.
class Pass : public RenderState {
public:
    // Autoreleased; a pass without a program state draws with that of its material's target.
    static Pass* create(GLProgramState* programState = nullptr);
    ~Pass() override;

    // The vertex binding (when bindAttributes), the program with its built-in and user uniforms, then
    // the render state of the chain.
    void bind(const Mat4& modelView, bool bindAttributes = true);
    // Puts back the default render state and unbinds the vertex binding.
    void unbind();

    // Retained; null leaves the pass to its material's target's program state.
    void setGLProgramState(GLProgramState* programState);
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    // The program state bind applies: the pass's own, else its material's target's; null when neither.
    GLProgramState* getEffectiveGLProgramState() const;

    // Retained; null draws without binding vertices.
    void setVertexBinding(MeshVertexBinding* binding);
    MeshVertexBinding* getVertexBinding() const { return _vertexBinding; }

    // The technique the pass was added to, null before.
    Technique* getTechnique() const { return _technique; }

protected:
    Pass() = default;

private:
    friend class Technique;

    GLProgramState* _glProgramState = nullptr;
    MeshVertexBinding* _vertexBinding = nullptr;
    Technique* _technique = nullptr;
};

}  // namespace ember
