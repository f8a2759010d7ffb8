#pragma once

#include <GLES2/gl2.h>

#include <cstdint>
#include <map>

namespace ember {

// Vertex streams of a 3-D primitive: per attribute index, the GL buffer it is read from and its layout.
class VertexData {
public:
    struct Stream {
        GLuint buffer = 0;
        GLsizei sizePerVertex = 0;
        GLint size = 0;
        GLenum type = GL_FLOAT;
        GLboolean normalize = GL_FALSE;
        uintptr_t offset = 0;
    };

    // Replaces the stream of the attribute index.
    void setStream(GLuint attributeIndex, const Stream& stream) { _streams[attributeIndex] = stream; }
    bool empty() const { return _streams.empty(); }

    // Enables exactly the streams' attribute arrays and points them at their buffers.
    void bind() const;

private:
    std::map<GLuint, Stream> _streams;
};

// A 3-D primitive: vertex data, an optional index buffer of 16- or 32-bit indices, and the range drawn.
class Primitive {
public:
    struct IndexBuffer {
        GLuint buffer = 0;
        // GL_UNSIGNED_SHORT or GL_UNSIGNED_INT.
        GLenum type = GL_UNSIGNED_SHORT;
    };

    Primitive(const VertexData* vertexData, const IndexBuffer* indexBuffer, GLenum primitiveType);

    void setStart(GLint start) { _start = start; }
    void setCount(GLint count) { _count = count; }
    GLint getStart() const { return _start; }
    GLint getCount() const { return _count; }

    // Nothing without vertex data; leaves no array or element buffer bound.
    void draw() const;

private:
    const VertexData* _vertexData;
    const IndexBuffer* _indexBuffer;
    GLenum _type;
    GLint _start = 0;
    GLint _count = 0;
};

}  // namespace ember
