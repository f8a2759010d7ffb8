/*
 * Captures an atlas draw in init and issues it in execute: program and uniforms, then texture,
 * blending and quads.
 */
#include "ember/renderer/BatchCommand.h"

#include "ember/renderer/GLProgram.h"
#include "ember/renderer/GLStateCache.h"
#include "ember/renderer/Texture2D.h"
#include "ember/renderer/TextureAtlas.h"

namespace ember {

BatchCommand::BatchCommand() {
    _type = Type::BATCH_COMMAND;
}

BatchCommand::~BatchCommand() = default;

void BatchCommand::init(float globalOrder, GLProgram* program, BlendFunc blendType,
                        TextureAtlas* textureAtlas, const Mat4& modelViewTransform, uint32_t flags) {
    RenderCommand::init(globalOrder, modelViewTransform, flags);
    // The name is read now, so a texture given to the atlas later is not bound until init runs
    // again.
    _textureID = textureAtlas && textureAtlas->getTexture() ? textureAtlas->getTexture()->getName() : 0;
    _glProgram = program;
    _blendType = blendType;
    _textureAtlas = textureAtlas;
    _mv = modelViewTransform;
}

void BatchCommand::execute() {
    // Uniforms go to the program in use, so use comes first. Without a program, the draw keeps
    // whichever one is current.
    if (_glProgram) {
        _glProgram->use();
        _glProgram->applyBuiltinUniforms(_mv);
    }
    GL::bindTexture2D(_textureID);
    GL::blendFunc(_blendType.src, _blendType.dst);
    if (_textureAtlas) _textureAtlas->drawQuads();
}

}  // namespace ember
