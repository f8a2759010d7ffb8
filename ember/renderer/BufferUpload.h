#pragma once

#include <cstddef>

namespace ember::GL {

// Re-creates the bound array buffer at `bufferBytes` and fills its first `bytes` from `data`, through a
// mapping when the context offers one. Orphaning first means GL need not wait for draws still reading
// the old contents.
void uploadArrayBuffer(const void* data, size_t bytes, size_t bufferBytes);

}  // namespace ember::GL
