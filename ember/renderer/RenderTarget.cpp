/*
 * Makes an empty texture for a frame buffer to draw into. init checks the size, takes a texture
 * name, allocates the storage and sets the sampling; the destructor deletes the texture.
 */
#include "ember/renderer/RenderTarget.h"

#include <new>

#include "ember/core/Log.h"
#include "ember/core/Ref.h"
#include "ember/renderer/GLStateCache.h"

namespace ember::experimental {

RenderTarget* RenderTarget::create(uint32_t width, uint32_t height) {
    return createAutoreleased(new (std::nothrow) RenderTarget(width, height), &RenderTarget::init);
}

bool RenderTarget::init() {
    if (_width == 0 || _height == 0) {
        log("RenderTarget::init: a %ux%u texture cannot be made", _width, _height);
        return false;
    }
    glGenTextures(1, &_texture);
    if (_texture == 0) {
        log("RenderTarget::init: no texture name for a %ux%u target", _width, _height);
        return false;
    }
    GL::bindTexture2D(_texture);
    // The null pointer allocates storage without uploading pixels, so the contents are undefined
    // until something is drawn.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(_width), static_cast<GLsizei>(_height), 0,
                 GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Core OpenGL ES 2.0 needs clamped edges and a filter without mipmaps to sample a texture
    // whose size is not a power of two.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return true;
}

RenderTarget::~RenderTarget() {
    if (_texture) GL::deleteTexture(_texture);
}

}  // namespace ember::experimental
