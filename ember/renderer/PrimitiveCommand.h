#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

#include "ember/core/BlendFunc.h"
#include "ember/core/Mat4.h"
#include "ember/renderer/RenderCommand.h"

namespace ember {

class GLProgramState;
class Primitive;
class Renderer;

// One 3-D primitive drawn with a program state, a texture and a blend function.
class PrimitiveCommand : public RenderCommand {
public:
    PrimitiveCommand();
    ~PrimitiveCommand() override;

    void init(float globalOrder, GLuint textureID, GLProgramState* glProgramState, BlendFunc blendType,
              const Primitive* primitive, const Mat4& mv, uint32_t flags);
    // Draws and counts the draw call and its vertices on the renderer.
    void execute(Renderer* renderer) const;

    GLuint getTextureID() const { return _textureID; }
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    BlendFunc getBlendType() const { return _blendType; }
    const Primitive* getPrimitive() const { return _primitive; }
    const Mat4& getModelView() const { return _mv; }

protected:
    GLuint _textureID = 0;
    GLProgramState* _glProgramState = nullptr;
    BlendFunc _blendType = BlendFunc::DISABLED;
    const Primitive* _primitive = nullptr;
    Mat4 _mv;
};

}  // namespace ember
