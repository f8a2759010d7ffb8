#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

namespace ember {

// The identity two batched commands share when they draw with the same program, texture and blend
// function: XXH32 (seed 0) of the four values. 0 means "never merged".
uint32_t computeMaterialIdentity(GLuint program, GLuint texture, GLenum blendSrc, GLenum blendDst);

}  // namespace ember
