#include "ember/renderer/BatchCommand.h"

#include "ember/renderer/GLProgram.h"
#include "ember/renderer/GLStateCache.h"

namespace ember {

namespace {

// Where the texture atlas plugs in: its texture's GL name and its draw of every quad.
GLuint atlasTextureName(TextureAtlas* atlas) {
    (void)atlas;
    return 0;
}

void drawAtlasQuads(TextureAtlas* atlas) {
    (void)atlas;
}

}  // namespace

BatchCommand::BatchCommand() {
    _type = Type::BATCH_COMMAND;
}

BatchCommand::~BatchCommand() = default;

void BatchCommand::init(float globalOrder, GLProgram* program, BlendFunc blendType,
                        TextureAtlas* textureAtlas, const Mat4& modelViewTransform, uint32_t flags) {
    RenderCommand::init(globalOrder, modelViewTransform, flags);
    _textureID = atlasTextureName(textureAtlas);
    _glProgram = program;
    _blendType = blendType;
    _textureAtlas = textureAtlas;
    _mv = modelViewTransform;
}

void BatchCommand::execute() {
    if (_glProgram) {
        _glProgram->use();
        _glProgram->applyBuiltinUniforms(_mv);
    }
    GL::bindTexture2D(_textureID);
    GL::blendFunc(_blendType.src, _blendType.dst);
    if (_textureAtlas) drawAtlasQuads(_textureAtlas);
}

}  // namespace ember
