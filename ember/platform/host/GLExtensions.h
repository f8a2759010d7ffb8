#pragma once

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

namespace ember::host {

// Entry points of the optional GL ES extensions the engine may use. The GLES library does not export
// them; they are looked up through EGL. A non-null pointer says nothing about support: callers use one
// only when the context reports its extension.
struct GLExtensionFunctions {
    PFNGLGENVERTEXARRAYSOESPROC genVertexArraysOES = nullptr;
    PFNGLBINDVERTEXARRAYOESPROC bindVertexArrayOES = nullptr;
    PFNGLDELETEVERTEXARRAYSOESPROC deleteVertexArraysOES = nullptr;
    PFNGLMAPBUFFEROESPROC mapBufferOES = nullptr;
    PFNGLUNMAPBUFFEROESPROC unmapBufferOES = nullptr;
    PFNGLDISCARDFRAMEBUFFEREXTPROC discardFramebufferEXT = nullptr;
};

// Looked up once, on first use.
const GLExtensionFunctions& glExtensionFunctions();

}  // namespace ember::host
