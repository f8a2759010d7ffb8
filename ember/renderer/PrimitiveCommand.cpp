/*
 * Carries what one primitive needs from init until execute sets the GL state and draws. The
 * program state and primitive are held as plain pointers, so they must stay alive until then.
 */
#include "ember/renderer/PrimitiveCommand.h"

#include "ember/renderer/GLProgramState.h"
#include "ember/renderer/GLStateCache.h"
#include "ember/renderer/Primitive.h"
#include "ember/renderer/Renderer.h"

namespace ember {

PrimitiveCommand::PrimitiveCommand() {
    _type = Type::PRIMITIVE_COMMAND;
}

PrimitiveCommand::~PrimitiveCommand() = default;

void PrimitiveCommand::init(float globalOrder, GLuint textureID, GLProgramState* glProgramState,
                            BlendFunc blendType, const Primitive* primitive, const Mat4& mv, uint32_t flags) {
    RenderCommand::init(globalOrder, mv, flags);
    _textureID = textureID;
    _glProgramState = glProgramState;
    _blendType = blendType;
    _primitive = primitive;
    _mv = mv;
}

void PrimitiveCommand::execute(Renderer* renderer) const {
    GL::bindTexture2D(_textureID);
    GL::blendFunc(_blendType.src, _blendType.dst);
    if (_glProgramState) _glProgramState->apply(_mv);
    // Without a primitive the texture, blending and program are still applied, but nothing is
    // counted.
    if (!_primitive) return;
    _primitive->draw();
    if (renderer) {
        renderer->addDrawnBatches(1);
        // For an indexed primitive this is the number of indices.
        renderer->addDrawnVertices(_primitive->getCount());
    }
}

}  // namespace ember
