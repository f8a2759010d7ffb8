#pragma once

#include <GLES2/gl2.h>

#include <cstddef>

#include "ember/core/Color.h"
#include "ember/core/Mat4.h"
#include "ember/core/Vec3.h"

namespace ember {

// The GL side shared by the debug drawers: a vertex buffer of coloured points drawn with the
// position-colour program.
class DebugVertexBuffer {
public:
    // 28 bytes: position, then colour (0..1).
    struct Vertex {
        Vec3 position;
        Color4F color;
    };

    DebugVertexBuffer() = default;
    ~DebugVertexBuffer();
    DebugVertexBuffer(const DebugVertexBuffer&) = delete;
    DebugVertexBuffer& operator=(const DebugVertexBuffer&) = delete;

    // Uses the program with its built-in uniforms for the model-view, binds the buffer (uploading the
    // vertices when asked) and enables the position and colour attributes, through a vertex array
    // object when useVertexArray and the context has them. False when the program is missing.
    bool begin(const Mat4& modelView, const Vertex* vertices, size_t count, GLenum usage, bool upload,
               bool useVertexArray);
    // Unbinds what begin bound.
    void end();

private:
    void setAttributes();

    GLuint _buffer = 0;
    GLuint _vertexArray = 0;
    bool _boundVertexArray = false;
};

static_assert(sizeof(DebugVertexBuffer::Vertex) == 28, "debug vertices are 28 bytes");

}  // namespace ember
