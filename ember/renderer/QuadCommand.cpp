#include "ember/renderer/QuadCommand.h"

#include "ember/renderer/GLProgramState.h"
#include "ember/renderer/GLStateCache.h"
#include "ember/renderer/MaterialId.h"

namespace ember {

QuadCommand::QuadCommand() {
    _type = Type::QUAD_COMMAND;
}

QuadCommand::~QuadCommand() = default;

void QuadCommand::init(float globalOrder, GLuint textureID, GLProgramState* glProgramState,
                       const BlendFunc& blendType, TexturedQuad* quads, ssize_t quadCount, const Mat4& mv,
                       uint32_t flags) {
    RenderCommand::init(globalOrder, mv, flags);
    _quads = quads;
    _quadsCount = quadCount;
    _mv = mv;
    if (_textureID != textureID || _blendType.src != blendType.src || _blendType.dst != blendType.dst ||
        _glProgramState != glProgramState) {
        _textureID = textureID;
        _blendType = blendType;
        _glProgramState = glProgramState;
        computeMaterialId();
    }
}

void QuadCommand::computeMaterialId() {
    _skipBatching = false;
    if (!_glProgramState || !_glProgramState->getGLProgram()) {
        _materialID = 0;
        return;
    }
    if (_glProgramState->getUniformCount() > 0) {
        _skipBatching = true;
        _materialID = 0;
        return;
    }
    _materialID = computeMaterialIdentity(_glProgramState->getGLProgram()->getProgram(), _textureID,
                                          _blendType.src, _blendType.dst);
}

void QuadCommand::applyMaterial() const {
    GL::bindTexture2D(_textureID);
    GL::blendFunc(_blendType.src, _blendType.dst);
    if (_glProgramState) {
        _glProgramState->applyProgram(_mv);
        _glProgramState->applyUniforms();
    }
}

}  // namespace ember
