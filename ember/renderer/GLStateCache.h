#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

namespace ember::GL {

// Texture units whose bound texture is remembered; binds on higher units always reach GL.
constexpr GLuint kMaxCachedTextureUnits = 16;

// Forgets every cached value (and resets the matrix stacks), so that a new context starts clean.
void resetStateCache();

void useProgram(GLuint program);
// Forgets the program when it is the cached one; deletes it in any case.
void deleteProgram(GLuint program);

// (GL_ONE, GL_ZERO) disables blending; a pair equal to the cached one issues nothing.
void blendFunc(GLenum sfactor, GLenum dfactor);
// Sets the pair without looking at the cache (and records it in the default state block).
void setBlending(GLenum sfactor, GLenum dfactor);
// GL_BLEND was switched on without the cache: a cached ONE / ZERO pair, which stands for blending off,
// no longer describes the context.
void blendEnabledOutsideCache();

void bindTexture2D(GLuint textureId);
void bindTexture2DOnUnit(GLuint textureUnit, GLuint textureId);
void bindTextureOnUnit(GLuint textureUnit, GLuint textureId, GLenum textureType);
// Forgets the texture on every unit that holds it, then deletes it.
void deleteTexture(GLuint textureId);

// Nothing when vertex-array objects are not used.
void bindVertexArray(GLuint vaoId);
// Bit i enables vertex attribute array i; only the bits that change reach GL. Unbinds any vertex array
// first.
void setEnabledAttributes(uint32_t flags);

void onProjectionChanged();

}  // namespace ember::GL
