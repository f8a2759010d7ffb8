#include "ember/renderer/GLCapabilities.h"

#include <GLES2/gl2.h>

#include <cstring>

#include "ember/core/Configuration.h"
#include "ember/renderer/GLExtensions.h"

namespace ember {

namespace {

struct Probed {
    bool done = false;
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
    const GLExtensionFunctions& f = glExtensionFunctions();
    probed.done = true;
    probed.mapBuffer = lists(extensions, "GL_OES_mapbuffer") && f.mapBufferOES && f.unmapBufferOES;
    probed.discardFramebuffer = lists(extensions, "GL_EXT_discard_framebuffer") && f.discardFramebufferEXT;
}

bool GLCapabilities::supportsVertexArrayObject() {
    const Configuration* configuration = Configuration::getInstance();
    if (!configuration || !configuration->supportsVertexArrayObject()) return false;
    const GLExtensionFunctions& f = glExtensionFunctions();
    return f.genVertexArraysOES && f.bindVertexArrayOES && f.deleteVertexArraysOES;
}
bool GLCapabilities::supportsMapBuffer() {
    return current().mapBuffer;
}
bool GLCapabilities::supportsDiscardFramebuffer() {
    return current().discardFramebuffer;
}

}  // namespace ember
