/*
 * Fills a command with a triangle list and its material, and at draw time applies texture, blend
 * function and program state.
 */
#include "ember/renderer/TrianglesCommand.h"

#include "ember/renderer/GLProgramState.h"

namespace ember {

TrianglesCommand::TrianglesCommand() {
    _type = Type::TRIANGLES_COMMAND;
}

TrianglesCommand::~TrianglesCommand() = default;

void TrianglesCommand::init(float globalOrder, GLuint textureID, GLProgramState* glProgramState,
                            BlendFunc blendType, const TriangleList& triangles, const Mat4& mv,
                            uint32_t flags, bool referenceTransform) {
    RenderCommand::init(globalOrder, mv, flags);
    // Copies the pointers and counts, not the arrays.
    _triangles = triangles;
    _visitQuad = -1;
    // Leaves whole triangles only: 7 indices become 6. The caller's own list keeps its count.
    if (_triangles.indexCount % 3 != 0) _triangles.indexCount -= _triangles.indexCount % 3;
    setMaterial(textureID, glProgramState, blendType, mv, referenceTransform);
}

void TrianglesCommand::applyMaterial() const {
    applyTextureAndBlend();
    if (_glProgramState) _glProgramState->apply(getModelView());
}

}  // namespace ember
