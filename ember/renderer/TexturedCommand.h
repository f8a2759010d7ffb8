#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

#include "ember/core/BlendFunc.h"
#include "ember/core/Mat4.h"
#include "ember/renderer/RenderCommand.h"

namespace ember {

class GLProgram;
class GLProgramState;

// What the quad and the triangles commands share: a material (texture, program state and blend
// function) whose identity lets the renderer merge their draws, and the model-view transform.
class TexturedCommand : public RenderCommand {
public:
    uint32_t getMaterialID() const { return _materialID; }
    GLuint getTextureID() const { return _textureID; }
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    BlendFunc getBlendType() const { return _blendType; }
    const Mat4& getModelView() const { return *_mvSource; }

    // The material with another program in place of the program state's (which has no uniform values
    // of its own): texture, blend function, the program and its built-in uniforms.
    void applyMaterialWith(GLProgram* program) const;

    TexturedCommand(const TexturedCommand&) = delete;
    TexturedCommand& operator=(const TexturedCommand&) = delete;

protected:
    TexturedCommand() = default;

    // Stores the transform and the material. The identity is recomputed only when the texture, the
    // blend function or the program state changed; true when one did. A referenced transform is not
    // copied: it must stay unchanged until the frame is drawn (a node's own model-view does).
    bool setMaterial(GLuint textureID, GLProgramState* glProgramState, const BlendFunc& blendType,
                     const Mat4& mv, bool referenceTransform = false) {
        if (referenceTransform) {
            _mvSource = &mv;
        } else {
            _mv = mv;
            _mvSource = &_mv;
        }
        if (_textureID == textureID && _blendType == blendType && _glProgramState == glProgramState)
            return false;
        _textureID = textureID;
        _blendType = blendType;
        _glProgramState = glProgramState;
        computeMaterialId();
        return true;
    }
    // Binds the texture and sets the blend function.
    void applyTextureAndBlend() const;

    uint32_t _materialID = 0;
    GLuint _textureID = 0;
    GLProgramState* _glProgramState = nullptr;
    BlendFunc _blendType = BlendFunc::DISABLED;
    Mat4 _mv;
    const Mat4* _mvSource = &_mv;

private:
    // 0 without a program, and for a state with uniform values of its own, which cannot be shared with
    // another draw.
    void computeMaterialId();
};

}  // namespace ember
