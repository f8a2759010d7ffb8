#pragma once

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

namespace ember {

// Entry points of the optional GL ES extensions the renderer may use. The GLES library does not
// export them: the platform looks them up at start-up and installs them here; until then every entry
// is null and the plain ES 2 roads are taken. A non-null entry says nothing about support: callers use
// one only when the context reports its extension (see GLCapabilities).
struct GLExtensionFunctions {
    PFNGLGENVERTEXARRAYSOESPROC genVertexArraysOES = nullptr;
    PFNGLBINDVERTEXARRAYOESPROC bindVertexArrayOES = nullptr;
    PFNGLDELETEVERTEXARRAYSOESPROC deleteVertexArraysOES = nullptr;
    PFNGLMAPBUFFEROESPROC mapBufferOES = nullptr;
    PFNGLUNMAPBUFFEROESPROC unmapBufferOES = nullptr;
    PFNGLDISCARDFRAMEBUFFEREXTPROC discardFramebufferEXT = nullptr;
};

const GLExtensionFunctions& glExtensionFunctions();

// Finds the address of an entry point by its GL name ("glGenVertexArraysOES"); null when there is none.
using GLProcAddressLookUp = void* (*)(const char* name);

// Looks every entry up and installs them; before the renderer's first GL query. Null uninstalls them.
void installGLExtensionFunctions(GLProcAddressLookUp lookUp);

}  // namespace ember
