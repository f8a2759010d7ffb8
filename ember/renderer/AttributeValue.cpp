/*
 * Keeps either a pointer description or its own heap copy of a callback, and apply uses whichever
 * was set last. Copies clone the callback, so each value deletes just its own, while the attribute
 * pointer is shared and not owned.
 */
#include "ember/renderer/AttributeValue.h"

#include <new>

namespace ember {

AttributeValue::AttributeValue(GLProgram::AttributeInfo* attribute) : _attribute(attribute) {}

// The member initialisers have already made _callback null, so the assignment has nothing stale to
// delete.
AttributeValue::AttributeValue(const AttributeValue& other) {
    *this = other;
}

AttributeValue& AttributeValue::operator=(const AttributeValue& other) {
    // Without this exit, dropCallback would delete the very callback about to be copied.
    if (this == &other) return *this;
    dropCallback();
    _attribute = other._attribute;
    _useCallback = other._useCallback;
    _enabled = other._enabled;
    _pointer = other._pointer;
    if (other._callback) _callback = new (std::nothrow) Callback(*other._callback);
    return *this;
}

AttributeValue::~AttributeValue() {
    dropCallback();
}

void AttributeValue::dropCallback() {
    delete _callback;
    _callback = nullptr;
}

void AttributeValue::setPointer(GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                                GLvoid* pointer) {
    dropCallback();
    _useCallback = false;
    _pointer.size = size;
    _pointer.type = type;
    _pointer.normalized = normalized;
    _pointer.stride = stride;
    _pointer.pointer = pointer;
    _enabled = true;
}

void AttributeValue::setCallback(const Callback& callback) {
    dropCallback();
    _callback = new (std::nothrow) Callback(callback);
    // A failed allocation leaves the value disabled, so apply skips it.
    _useCallback = _callback != nullptr;
    _enabled = _useCallback;
}

void AttributeValue::apply() {
    if (!_enabled || !_attribute) return;
    if (_useCallback) {
        // The callback may be null after a copy that could not be allocated; the pointer
        // description is not used in its place.
        if (_callback && *_callback) (*_callback)(_attribute);
        return;
    }
    glVertexAttribPointer(_attribute->index, _pointer.size, _pointer.type, _pointer.normalized,
                          _pointer.stride, _pointer.pointer);
}

}  // namespace ember
