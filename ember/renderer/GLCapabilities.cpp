#include "ember/renderer/GLCapabilities.h"

#include <GLES2/gl2.h>

#include <cstring>

#include "ember/platform/host/GLExtensions.h"

namespace ember {

namespace {

struct Probed {
    bool done = false;
    bool vertexArrayObject = false;
    bool mapBuffer = false;
    bool discardFramebuffer = false;
};

Probed probed;

bool lists(const char* extensions, const char* name) {
    return extensions && std::strstr(extensions, name) != nullptr;
}

const Probed& current() {
    if (!probed.done) GLCapabilities::probe();
    return probed;
}

}  // namespace

void GLCapabilities::probe() {
    probed = Probed();
    const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!extensions) return;
    const host::GLExtensionFunctions& f = host::glExtensionFunctions();
    probed.done = true;
    probed.vertexArrayObject = lists(extensions, "vertex_array_object") && f.genVertexArraysOES &&
                               f.bindVertexArrayOES && f.deleteVertexArraysOES;
    probed.mapBuffer = lists(extensions, "GL_OES_mapbuffer") && f.mapBufferOES && f.unmapBufferOES;
    probed.discardFramebuffer = lists(extensions, "GL_EXT_discard_framebuffer") && f.discardFramebufferEXT;
}

int GLCapabilities::queryInteger(unsigned int pname, int fallback) {
    while (glGetError() != GL_NO_ERROR) {
    }
    GLint value = fallback;
    glGetIntegerv(static_cast<GLenum>(pname), &value);
    bool failed = false;
    while (glGetError() != GL_NO_ERROR) failed = true;
    return failed ? fallback : value;
}

bool GLCapabilities::supportsVertexArrayObject() {
    return current().vertexArrayObject;
}
bool GLCapabilities::supportsMapBuffer() {
    return current().mapBuffer;
}
bool GLCapabilities::supportsDiscardFramebuffer() {
    return current().discardFramebuffer;
}

}  // namespace ember
