#pragma once

#include <cstddef>

namespace ember::GL {

// Re-creates the bound array buffer at `bufferBytes` and fills its first `bytes` from `data`, through a
// mapping when the context offers one. Orphaning first means GL need not wait for draws still reading
// the old contents.
void uploadArrayBuffer(const void* data, size_t bytes, size_t bufferBytes);

// Writes the first `bytes` of the bound array buffer from `data` without re-creating it (through a
// mapping when the context offers one): for buffers that are not in use by the draws still pending,
// such as a ring's next buffer.
void writeArrayBuffer(const void* data, size_t bytes);

// Points attributes 0, 1 and 2 at the position, colour and texture coordinates of textured vertices
// in the bound array buffer.
void setTexturedVertexLayout();

}  // namespace ember::GL
