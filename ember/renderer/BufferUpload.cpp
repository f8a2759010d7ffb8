/*
 * Fills the array buffer that is currently bound and describes its vertex layout to GL.
 * uploadArrayBuffer only allocates and leaves the copying to writeArrayBuffer, so both share the
 * mapping and its fallback.
 */
#include "ember/renderer/BufferUpload.h"

#include <GLES2/gl2.h>

#include <cstddef>
#include <cstring>

#include "ember/renderer/GLCapabilities.h"
#include "ember/renderer/GLExtensions.h"
#include "ember/renderer/VertexTypes.h"

namespace ember::GL {

void uploadArrayBuffer(const void* data, size_t bytes, size_t bufferBytes) {
    // Null data allocates without copying. bufferBytes must be at least bytes, or the write that
    // follows would run past the end.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bufferBytes), nullptr, GL_DYNAMIC_DRAW);
    writeArrayBuffer(data, bytes);
}

void writeArrayBuffer(const void* data, size_t bytes) {
    if (bytes == 0) return;
    if (GLCapabilities::supportsMapBuffer()) {
        const GLExtensionFunctions& f = glExtensionFunctions();
        // A null mapping falls through to glBufferSubData below.
        if (void* mapped = f.mapBufferOES(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES)) {
            std::memcpy(mapped, data, bytes);
            // A lost mapping leaves the contents undefined: write them again.
            if (f.unmapBufferOES(GL_ARRAY_BUFFER) == GL_TRUE) return;
        }
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
}

void setTexturedVertexLayout() {
    constexpr GLsizei stride = sizeof(TexturedVertex);
    // With a buffer bound, the last argument is a byte offset into it, not an address.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<GLvoid*>(offsetof(TexturedVertex, vertices)));
    // Normalised, so a colour byte of 255 reaches the shader as 1.0.
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<GLvoid*>(offsetof(TexturedVertex, colors)));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<GLvoid*>(offsetof(TexturedVertex, texCoords)));
}

}  // namespace ember::GL
