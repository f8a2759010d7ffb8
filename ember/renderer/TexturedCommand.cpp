/*
 * Computes the identity by which draws can be merged and applies the material to GL, with either
 * the command's own program state or a substitute program.
 */
#include "ember/renderer/TexturedCommand.h"

#include "ember/renderer/GLProgram.h"
#include "ember/renderer/GLProgramState.h"
#include "ember/renderer/GLStateCache.h"
#include "ember/renderer/MaterialId.h"

namespace ember {

void TexturedCommand::computeMaterialId() {
    if (!_glProgramState || _glProgramState->getUniformCount() > 0 || !_glProgramState->getGLProgram()) {
        _materialID = 0;
        return;
    }
    _materialID = computeMaterialIdentity(_glProgramState->getGLProgram()->getProgram(), _textureID,
                                          _blendType.src, _blendType.dst);
}

void TexturedCommand::applyMaterialWith(GLProgram* program) const {
    applyTextureAndBlend();
    // Must come before the uniforms, because GL sets uniform values on the program in use.
    program->use();
    program->applyBuiltinUniforms(getModelView());
}

void TexturedCommand::applyTextureAndBlend() const {
    GL::bindTexture2D(_textureID);
    GL::blendFunc(_blendType.src, _blendType.dst);
}

}  // namespace ember
