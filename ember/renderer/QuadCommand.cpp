/*
 * Fills a quad command for the frame and later puts its material into GL. init hands order, matrix
 * and flags to RenderCommand and the material to setMaterial; applyMaterial uses what init stored,
 * so init must come first.
 */
#include "ember/renderer/QuadCommand.h"

#include "ember/renderer/GLProgramState.h"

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
    // When setMaterial returns false, this block leaves _skipBatching as it is.
    if (setMaterial(textureID, glProgramState, blendType, mv)) {
        // A program state with uniform values of its own is drawn on its own.
        _skipBatching =
            _glProgramState && _glProgramState->getGLProgram() && _glProgramState->getUniformCount() > 0;
    }
}

void QuadCommand::applyMaterial() const {
    applyTextureAndBlend();
    if (_glProgramState) {
        _glProgramState->applyProgram(getModelView());
        _glProgramState->applyUniforms();
    }
}

}  // namespace ember
