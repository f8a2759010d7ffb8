/*
 * Keeps one uniform's value in a union and sends it to the GL program on apply. The type tag says
 * how the union is to be read: each setter drops a callback held before, writes its own member and
 * then sets the tag. Apply chooses by that tag first and by the uniform's GL type second. No
 * setter compares its value with the uniform's type, so the caller must pick the setter that fits:
 * a float set on a GL_INT uniform would be read as an int. The callback is the one member that
 * owns heap memory, which is why copying and destruction are written out here.
 */
#include "ember/renderer/UniformValue.h"

#include <cstring>
#include <new>

#include "ember/renderer/GLStateCache.h"

namespace ember {

UniformValue::UniformValue() {
    // The union has no initialiser of its own; zeroed, a value applied before any setter ran sends
    // zeros instead of stray memory.
    std::memset(&_value, 0, sizeof(_value));
}

UniformValue::UniformValue(GLProgram::UniformInfo* uniform, GLProgram* glprogram)
    : _uniform(uniform), _glprogram(glprogram) {
    std::memset(&_value, 0, sizeof(_value));
}

// The default constructor has to run first: the assignment begins by dropping the callback, which
// reads the tag and could otherwise delete a garbage pointer.
UniformValue::UniformValue(const UniformValue& other) : UniformValue() {
    *this = other;
}

UniformValue& UniformValue::operator=(const UniformValue& other) {
    // Without this test, self-assignment would delete the callback and then copy from the freed
    // object.
    if (this == &other) return *this;
    dropCallback();
    _uniform = other._uniform;
    _glprogram = other._glprogram;
    _type = other._type;
    // A callback is copied as an object, so that each value deletes its own; copying the pointer
    // would have two destructors delete the same one. When the allocation fails the tag stays
    // CALLBACK_FN with a null pointer, which apply skips.
    if (other._type == Type::CALLBACK_FN) {
        _value.callback =
            other._value.callback ? new (std::nothrow) Callback(*other._value.callback) : nullptr;
    } else {
        // For a POINTER value this copies the address and count, so both values then read the same
        // caller's floats.
        std::memcpy(&_value, &other._value, sizeof(_value));
    }
    return *this;
}

UniformValue::~UniformValue() {
    dropCallback();
}

// Must run before another union member is written, since that overwrites the pointer and leaks the
// callback. Resetting the tag makes a second call harmless.
void UniformValue::dropCallback() {
    if (_type == Type::CALLBACK_FN) {
        delete _value.callback;
        _value.callback = nullptr;
        _type = Type::VALUE;
    }
}

void UniformValue::apply() {
    if (!_uniform || !_glprogram) return;
    const GLint location = _uniform->location;
    switch (_type) {
        case Type::CALLBACK_FN:
            // The pointer is null after a failed allocation, and the function it points to may
            // itself be empty; either way nothing is sent.
            if (_value.callback && *_value.callback) (*_value.callback)(_glprogram, _uniform);
            break;
        case Type::POINTER:
            switch (_uniform->type) {
                case GL_FLOAT:
                    // The size counts elements, not floats: for a GL_FLOAT_VEC3 uniform a size of
                    // 2 stands for 6 floats.
                    _glprogram->setUniform1fv(location, _value.floatv.pointer, _value.floatv.size);
                    break;
                case GL_FLOAT_VEC2:
                    _glprogram->setUniform2fv(location, _value.floatv.pointer, _value.floatv.size);
                    break;
                case GL_FLOAT_VEC3:
                    _glprogram->setUniform3fv(location, _value.floatv.pointer, _value.floatv.size);
                    break;
                case GL_FLOAT_VEC4:
                    _glprogram->setUniform4fv(location, _value.floatv.pointer, _value.floatv.size);
                    break;
                // Arrays of other types, matrices and ints among them, are silently not sent.
                default:
                    break;
            }
            break;
        case Type::VALUE:
            switch (_uniform->type) {
                case GL_INT:
                    _glprogram->setUniform1i(location, _value.intValue);
                    break;
                case GL_FLOAT:
                    _glprogram->setUniform1f(location, _value.floatValue);
                    break;
                case GL_FLOAT_VEC2:
                    _glprogram->setUniform2f(location, _value.v2Value[0], _value.v2Value[1]);
                    break;
                case GL_FLOAT_VEC3:
                    _glprogram->setUniform3f(location, _value.v3Value[0], _value.v3Value[1],
                                             _value.v3Value[2]);
                    break;
                case GL_FLOAT_VEC4:
                    _glprogram->setUniform4f(location, _value.v4Value[0], _value.v4Value[1],
                                             _value.v4Value[2], _value.v4Value[3]);
                    break;
                case GL_FLOAT_MAT4:
                    _glprogram->setUniformMatrix4fv(location, _value.matrixValue, 1);
                    break;
                case GL_SAMPLER_2D:
                    // A sampler uniform holds a unit number, never a texture name: after
                    // setTexture(7, 1) the uniform gets 1 and texture 7 is bound on unit 1.
                    _glprogram->setUniform1i(location, static_cast<GLint>(_value.tex.textureUnit));
                    GL::bindTexture2DOnUnit(_value.tex.textureUnit, _value.tex.textureId);
                    break;
                case GL_SAMPLER_CUBE:
                    _glprogram->setUniform1i(location, static_cast<GLint>(_value.tex.textureUnit));
                    GL::bindTextureOnUnit(_value.tex.textureUnit, _value.tex.textureId, GL_TEXTURE_CUBE_MAP);
                    break;
                default:
                    break;
            }
            break;
    }
}

void UniformValue::setFloat(float value) {
    dropCallback();
    _value.floatValue = value;
    _type = Type::VALUE;
}

void UniformValue::setInt(int value) {
    dropCallback();
    _value.intValue = value;
    _type = Type::VALUE;
}

void UniformValue::setVec2(const Vec2& value) {
    dropCallback();
    _value.v2Value[0] = value.x;
    _value.v2Value[1] = value.y;
    _type = Type::VALUE;
}

void UniformValue::setVec3(const Vec3& value) {
    dropCallback();
    _value.v3Value[0] = value.x;
    _value.v3Value[1] = value.y;
    _value.v3Value[2] = value.z;
    _type = Type::VALUE;
}

void UniformValue::setVec4(const Vec4& value) {
    dropCallback();
    _value.v4Value[0] = value.x;
    _value.v4Value[1] = value.y;
    _value.v4Value[2] = value.z;
    _value.v4Value[3] = value.w;
    _type = Type::VALUE;
}

void UniformValue::setMat4(const Mat4& value) {
    dropCallback();
    // Copies 16 floats, 64 bytes, in the order the matrix stores them.
    std::memcpy(_value.matrixValue, value.m, sizeof(_value.matrixValue));
    _type = Type::VALUE;
}

void UniformValue::setTexture(GLuint textureId, GLuint textureUnit) {
    dropCallback();
    _value.tex.textureId = textureId;
    _value.tex.textureUnit = textureUnit;
    _type = Type::VALUE;
}

// The floats are read at each apply, so they must outlive the last one, and changes made to them
// in between are sent without another call here.
void UniformValue::setFloatv(GLsizei count, const float* pointer) {
    dropCallback();
    _value.floatv.pointer = pointer;
    _value.floatv.size = count;
    _type = Type::POINTER;
}

void UniformValue::setCallback(const Callback& callback) {
    dropCallback();
    // The value owns this copy until the next setter, assignment or destruction drops it.
    _value.callback = new (std::nothrow) Callback(callback);
    _type = Type::CALLBACK_FN;
}

}  // namespace ember
