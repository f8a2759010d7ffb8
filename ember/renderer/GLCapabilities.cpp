/*
 * Decides which optional GL features are used and reads the GPU's strings and limits. Mapping and
 * discarding are answered from a result kept after the first successful probe, so the entry points
 * have to be installed before that; vertex arrays are worked out afresh on each call from the
 * configuration and the entry points.
 */
#include "ember/renderer/GLCapabilities.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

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

const char* glString(GLenum name) {
    const GLubyte* text = glGetString(name);
    return text ? reinterpret_cast<const char*>(text) : nullptr;
}

// Retries on each query until a probe has found an extension string.
const Probed& current() {
    if (!probed.done) GLCapabilities::probe();
    return probed;
}

}  // namespace

void GLCapabilities::probe() {
    // Starts from all off, so a failed probe leaves nothing from an earlier context behind.
    probed = Probed();
    const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!extensions) return;
    const GLExtensionFunctions& f = glExtensionFunctions();
    probed.done = true;
    // Both entry points are needed: a buffer mapped without an unmap call could not be handed back
    // to GL.
    probed.mapBuffer = lists(extensions, "GL_OES_mapbuffer") && f.mapBufferOES && f.unmapBufferOES;
    probed.discardFramebuffer = lists(extensions, "GL_EXT_discard_framebuffer") && f.discardFramebufferEXT;
}

bool GLCapabilities::readGPUInfo(GPUInfo* info) {
    if (!info) return false;
    info->vendor = glString(GL_VENDOR);
    // The vendor string doubles as the test for a current context; on failure the fields after it
    // are left untouched.
    if (!info->vendor) return false;
    info->renderer = glString(GL_RENDERER);
    info->version = glString(GL_VERSION);
    info->extensions = glString(GL_EXTENSIONS);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &info->maxTextureSize);
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &info->maxTextureUnits);
    // Only GPUs with a multisample extension know this limit; elsewhere the query is an invalid
    // enum, which is taken here so that it is not reported against a later, unrelated GL call.
    info->maxSamplesAllowed = 0;
    glGetIntegerv(GL_MAX_SAMPLES_APPLE, &info->maxSamplesAllowed);
    if (glGetError() == GL_INVALID_ENUM) info->maxSamplesAllowed = 0;
    return true;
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
