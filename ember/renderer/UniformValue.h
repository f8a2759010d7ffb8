#pragma once

#include <GLES2/gl2.h>

#include "ember/core/HeldFunction.h"
#include "ember/core/Mat4.h"
#include "ember/core/Vec2.h"
#include "ember/core/Vec3.h"
#include "ember/core/Vec4.h"
#include "ember/renderer/GLProgram.h"

namespace ember {

// The value a program state binds to one of its program's user uniforms, sent by apply through the
// program's uniform setters: a plain value read by the uniform's GL type, a pointer to floats, or a
// callback.
class UniformValue {
public:
    using Callback = HeldFunction<void(GLProgram*, GLProgram::UniformInfo*)>;

    enum class Type { VALUE, POINTER, CALLBACK_FN };

    UniformValue();
    UniformValue(GLProgram::UniformInfo* uniform, GLProgram* glprogram);
    UniformValue(const UniformValue& other);
    UniformValue& operator=(const UniformValue& other);
    ~UniformValue();

    void apply();

    void setFloat(float value);
    void setInt(int value);
    void setVec2(const Vec2& value);
    void setVec3(const Vec3& value);
    void setVec4(const Vec4& value);
    void setMat4(const Mat4& value);
    // A sampler: the texture is bound on the unit, the uniform set to the unit.
    void setTexture(GLuint textureId, GLuint textureUnit);
    // Elements of the uniform's type read from memory that stays the caller's.
    void setFloatv(GLsizei count, const float* pointer);
    void setCallback(const Callback& callback);

    GLProgram::UniformInfo* getUniform() const { return _uniform; }
    void setUniform(GLProgram::UniformInfo* uniform) { _uniform = uniform; }
    Type getType() const { return _type; }

private:
    void dropCallback();

    GLProgram::UniformInfo* _uniform = nullptr;
    GLProgram* _glprogram = nullptr;
    Type _type = Type::VALUE;
    union U {
        float floatValue;
        int intValue;
        float v2Value[2];
        float v3Value[3];
        float v4Value[4];
        float matrixValue[16];
        struct {
            GLuint textureId;
            GLuint textureUnit;
        } tex;
        struct {
            const float* pointer;
            GLsizei size;
        } floatv;
        Callback* callback;
    } _value;
};

}  // namespace ember
