/*
 * Hashes the four values as one 16-byte block, so their order in it counts.
 */
#include "ember/renderer/MaterialId.h"

#include <xxhash.h>

namespace ember {

uint32_t computeMaterialIdentity(GLuint program, GLuint texture, GLenum blendSrc, GLenum blendDst) {
    const uint32_t key[4] = {program, texture, blendSrc, blendDst};
    return XXH32(key, sizeof(key), 0);
}

}  // namespace ember
