/*
 * Fills one table of extension entry points through EGL and keeps it for the rest of the process,
 * so later calls only return a reference to it.
 */
#include "ember/platform/host/GLExtensions.h"

#include <EGL/egl.h>

namespace ember::host {

namespace {

template <typename Function>
void lookUp(Function& slot, const char* name) {
    slot = reinterpret_cast<Function>(eglGetProcAddress(name));
}

GLExtensionFunctions load() {
    GLExtensionFunctions f;
    lookUp(f.genVertexArraysOES, "glGenVertexArraysOES");
    lookUp(f.bindVertexArrayOES, "glBindVertexArrayOES");
    lookUp(f.deleteVertexArraysOES, "glDeleteVertexArraysOES");
    lookUp(f.mapBufferOES, "glMapBufferOES");
    lookUp(f.unmapBufferOES, "glUnmapBufferOES");
    lookUp(f.discardFramebufferEXT, "glDiscardFramebufferEXT");
    return f;
}

}  // namespace

const GLExtensionFunctions& glExtensionFunctions() {
    // C++ initialises a function-local static once even when several threads arrive together.
    static const GLExtensionFunctions functions = load();
    return functions;
}

}  // namespace ember::host
