/*
 * Points GL at the vertex streams and issues one draw call, indexed or not. A primitive keeps
 * plain pointers to its vertex data and index buffer, so both must outlive it.
 */
#include "ember/renderer/Primitive.h"

#include "ember/renderer/GLStateCache.h"

namespace ember {

void VertexData::bind() const {
    uint32_t flags = 0;
    // One bit per attribute index: streams 0 and 2 give 5. Indices must stay below 32.
    for (const auto& entry : _streams) flags |= 1u << entry.first;
    GL::setEnabledAttributes(flags);

    GLuint lastBuffer = 0;
    bool first = true;
    for (const auto& entry : _streams) {
        const Stream& stream = entry.second;
        // The pointer call below records the buffer bound at that moment. The first flag forces
        // the initial bind, as lastBuffer starts at a value a stream may also hold.
        if (first || stream.buffer != lastBuffer) glBindBuffer(GL_ARRAY_BUFFER, stream.buffer);
        first = false;
        lastBuffer = stream.buffer;
        glVertexAttribPointer(entry.first, stream.size, stream.type, stream.normalize, stream.sizePerVertex,
                              reinterpret_cast<const GLvoid*>(stream.offset));
    }
}

Primitive::Primitive(const VertexData* vertexData, const IndexBuffer* indexBuffer, GLenum primitiveType)
    : _vertexData(vertexData), _indexBuffer(indexBuffer), _type(primitiveType) {}

void Primitive::draw() const {
    if (!_vertexData) return;
    _vertexData->bind();
    if (_indexBuffer) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer->buffer);
        // GL wants a byte offset: start 6 is byte 12 with 16-bit indices.
        const uintptr_t indexSize = _indexBuffer->type == GL_UNSIGNED_INT ? 4 : 2;
        glDrawElements(_type, _count, _indexBuffer->type,
                       reinterpret_cast<const GLvoid*>(static_cast<uintptr_t>(_start) * indexSize));
    } else {
        glDrawArrays(_type, _start, _count);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

}  // namespace ember
