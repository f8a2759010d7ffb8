/*
 * Holds the one table of optional GL entry points and fills it by name through the platform's
 * look-up. Each install empties the table first, so a null look-up leaves all entries null.
 */
#include "ember/renderer/GLExtensions.h"

namespace ember {

namespace {

GLExtensionFunctions installed;

template <typename Function>
void lookUp(GLProcAddressLookUp find, Function& slot, const char* name) {
    slot = reinterpret_cast<Function>(find(name));
}

}  // namespace

// The reference stays good across installs, since the table is overwritten in place.
const GLExtensionFunctions& glExtensionFunctions() {
    return installed;
}

void installGLExtensionFunctions(GLProcAddressLookUp find) {
    installed = GLExtensionFunctions();
    if (!find) return;
    lookUp(find, installed.genVertexArraysOES, "glGenVertexArraysOES");
    lookUp(find, installed.bindVertexArrayOES, "glBindVertexArrayOES");
    lookUp(find, installed.deleteVertexArraysOES, "glDeleteVertexArraysOES");
    lookUp(find, installed.mapBufferOES, "glMapBufferOES");
    lookUp(find, installed.unmapBufferOES, "glUnmapBufferOES");
    lookUp(find, installed.discardFramebufferEXT, "glDiscardFramebufferEXT");
}

}  // namespace ember
