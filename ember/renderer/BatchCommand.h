/*
 * Carries the state of one atlas draw from init to execute, which reads the fields without
 * changing them, so a command can run again.
 */
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

#include "ember/core/BlendFunc.h"
#include "ember/core/Mat4.h"
#include "ember/renderer/RenderCommand.h"

namespace ember {

class GLProgram;
class TextureAtlas;

// A whole texture atlas drawn with one program in one call.
class BatchCommand : public RenderCommand {
public:
    BatchCommand();
    ~BatchCommand() override;

    void init(float globalOrder, GLProgram* program, BlendFunc blendType, TextureAtlas* textureAtlas,
              const Mat4& modelViewTransform, uint32_t flags);
    // Before init there is no program and no atlas, so this sets texture and blending but draws
    // nothing.
    void execute();

    GLuint getTextureID() const { return _textureID; }
    GLProgram* getGLProgram() const { return _glProgram; }
    BlendFunc getBlendType() const { return _blendType; }
    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    const Mat4& getModelView() const { return _mv; }

protected:
    GLuint _textureID = 0;
    // Neither this program nor the atlas is owned, so both must outlive the last execute.
    GLProgram* _glProgram = nullptr;
    BlendFunc _blendType = BlendFunc::DISABLED;
    TextureAtlas* _textureAtlas = nullptr;
    Mat4 _mv;
};

}  // namespace ember
