#pragma once

namespace ember {

// Which optional GL roads the engine takes. A road is taken only when the current context lists its
// extension and the extension's entry points were found; otherwise the plain ES 2 road is used.
class GLCapabilities {
public:
    // Vertex-array objects (any vendor's "vertex_array_object" extension, through the OES entry points).
    static bool supportsVertexArrayObject();
    // glMapBufferOES / glUnmapBufferOES.
    static bool supportsMapBuffer();
    // glDiscardFramebufferEXT.
    static bool supportsDiscardFramebuffer();

    // A GL limit, or the fallback when the context does not know the query (an enumerant of an
    // extension it lacks); no GL error is left pending either way.
    static int queryInteger(unsigned int pname, int fallback);

    // Reads the current context's extension list. Done on the first query; call it again when another
    // context becomes current. Without a current context every road is off and the next query
    // probes again.
    static void probe();
};

}  // namespace ember
