#pragma once

#include <GLES2/gl2.h>

#include "ember/core/HeldFunction.h"
#include "ember/renderer/GLProgram.h"

namespace ember {

// The value a program state binds to one of its program's vertex attributes: a client-memory or
// buffer-offset pointer description, or a callback. Only an enabled value is applied.
class AttributeValue {
public:
    using Callback = HeldFunction<void(GLProgram::AttributeInfo*)>;

    explicit AttributeValue(GLProgram::AttributeInfo* attribute = nullptr);
    AttributeValue(const AttributeValue& other);
    AttributeValue& operator=(const AttributeValue& other);
    ~AttributeValue();

    void setPointer(GLint size, GLenum type, GLboolean normalized, GLsizei stride, GLvoid* pointer);
    void setCallback(const Callback& callback);
    void apply();

    GLProgram::AttributeInfo* getAttribute() const { return _attribute; }
    void setAttribute(GLProgram::AttributeInfo* attribute) { _attribute = attribute; }
    bool isEnabled() const { return _enabled; }
    void setEnabled(bool enabled) { _enabled = enabled; }

private:
    void dropCallback();

    GLProgram::AttributeInfo* _attribute = nullptr;
    bool _useCallback = false;
    bool _enabled = false;
    Callback* _callback = nullptr;
    struct {
        GLint size = 0;
        GLenum type = 0;
        GLboolean normalized = GL_FALSE;
        GLsizei stride = 0;
        GLvoid* pointer = nullptr;
    } _pointer;
};

}  // namespace ember
