#pragma once

namespace ember {

struct GPUInfo;

// Which optional GL roads the engine takes. A road is taken only when the current context lists its
// extension and the extension's entry points were found; otherwise the plain ES 2 road is used.
class GLCapabilities {
public:
    // Vertex-array objects: the configuration reports them (any vendor's "vertex_array_object"
    // extension) and the OES entry points were found.
    static bool supportsVertexArrayObject();
    // glMapBufferOES / glUnmapBufferOES.
    static bool supportsMapBuffer();
    // glDiscardFramebufferEXT.
    static bool supportsDiscardFramebuffer();

    // Reads the current context's extension list for mapping and discarding. Done on the first query;
    // call it again when another context becomes current. Without a current context those roads are
    // off and the next query probes again.
    static void probe();

    // The configuration's GPU probe: the current context's strings and limits; false without a current
    // context.
    static bool readGPUInfo(GPUInfo* info);
};

}  // namespace ember
