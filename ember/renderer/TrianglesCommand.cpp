#include "ember/renderer/TrianglesCommand.h"

#include "ember/renderer/GLProgramState.h"
#include "ember/renderer/GLStateCache.h"
#include "ember/renderer/MaterialId.h"

namespace ember {

TrianglesCommand::TrianglesCommand() {
    _type = Type::TRIANGLES_COMMAND;
}

TrianglesCommand::~TrianglesCommand() = default;

void TrianglesCommand::init(float globalOrder, GLuint textureID, GLProgramState* glProgramState,
                            BlendFunc blendType, const TriangleList& triangles, const Mat4& mv,
                            uint32_t flags) {
    RenderCommand::init(globalOrder, mv, flags);
    _triangles = triangles;
    if (_triangles.indexCount % 3 != 0) _triangles.indexCount -= _triangles.indexCount % 3;
    _mv = mv;
    if (_textureID != textureID || _blendType.src != blendType.src || _blendType.dst != blendType.dst ||
        _glProgramState != glProgramState) {
        _textureID = textureID;
        _blendType = blendType;
        _glProgramState = glProgramState;
        computeMaterialId();
    }
}

void TrianglesCommand::computeMaterialId() {
    // A state with uniform values of its own cannot be shared with another draw.
    if (!_glProgramState || _glProgramState->getUniformCount() > 0 || !_glProgramState->getGLProgram()) {
        _materialID = 0;
        return;
    }
    _materialID = computeMaterialIdentity(_glProgramState->getGLProgram()->getProgram(), _textureID,
                                          _blendType.src, _blendType.dst);
}

void TrianglesCommand::applyMaterial() const {
    GL::bindTexture2D(_textureID);
    GL::blendFunc(_blendType.src, _blendType.dst);
    if (_glProgramState) _glProgramState->apply(_mv);
}

}  // namespace ember
