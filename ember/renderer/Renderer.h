#pragma once

#include <GLES2/gl2.h>
#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <vector>

#include "ember/core/Color.h"
#include "ember/core/Mat4.h"
#include "ember/core/Size.h"
#include "ember/renderer/RenderQueue.h"
#include "ember/renderer/VertexTypes.h"

namespace ember {

class GroupCommandManager;
class MeshCommand;
class QuadCommand;
class RenderCommand;
class TrianglesCommand;

// Turns the render commands queued during one visit of the node tree into GL draw calls: the commands
// are kept in a render queue by bucket, sorted where the bucket needs an order, drawn bucket after
// bucket with the depth, blend and cull state each bucket needs, and consecutive triangle and quad
// commands of equal material identity are merged into shared vertex and index buffers so that a run
// of them costs one upload and one draw call. Main thread only.
class Renderer {
public:
    // Vertices of one batch buffer.
    static constexpr int VBO_SIZE = 65536;
    // Indices of one batch buffer: six for every four vertices.
    static constexpr int INDEX_VBO_SIZE = VBO_SIZE * 6 / 4;
    // Quads of one batch buffer.
    static constexpr int MAX_QUADS = VBO_SIZE / 4;
    static constexpr int BATCH_TRIAGCOMMAND_RESERVED_SIZE = 64;
    static constexpr uint32_t MATERIAL_ID_DO_NOT_BATCH = 0;

    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Fills the quad index pattern and creates the GL buffers; needs a current context. Until it has
    // run, render draws nothing and drops what was queued.
    void prepareGLResources();

    void addCommand(RenderCommand* command);
    void render();
    // Empties the queues and the batch buffers without drawing.
    void resetQueues();
    void clear();

    void setClearColor(const Color4F& clearColor) { _clearColor = clearColor; }
    const Color4F& getClearColor() const { return _clearColor; }
    void setDepthTest(bool enable);
    bool getDepthTest() const { return _isDepthTestFor2D; }

    // Whether a box of the size under the transform can reach the visible screen.
    bool isVisibleOnScreen(const Mat4& transform, const Size& size) const;

    // Draw calls and indices drawn; the director zeroes them before it renders a scene.
    ssize_t getDrawnBatches() const { return static_cast<ssize_t>(_drawnBatches); }
    void addDrawnBatches(ssize_t number) { _drawnBatches += number; }
    ssize_t getDrawnVertices() const { return static_cast<ssize_t>(_drawnVertices); }
    void addDrawnVertices(ssize_t number) { _drawnVertices += number; }
    void clearDrawStats() {
        _drawnBatches = 0;
        _drawnVertices = 0;
    }

    bool isRendering() const { return _isRendering; }
    // Whether the batch buffers live in vertex-array objects (decided when the buffers are made).
    bool usesVertexArrays() const { return _useVAO; }

protected:
    struct QueuedQuads {
        QuadCommand* command;
        // Of the command's quads starting at first; more than one entry when a command fills more
        // than a whole buffer.
        ssize_t first;
        ssize_t count;
    };

    void createBuffers();
    void createBuffersWithVAO();
    void uploadBuffers();
    void setupQuadIndices();

    void drawQueue(int queueIndex);
    void setBucketGLState(RenderQueue::Bucket bucket);
    void dispatchCommand(RenderCommand* command);
    void dispatchQuads(QuadCommand* command);
    void dispatchTriangles(TrianglesCommand* command);
    void dispatchMesh(MeshCommand* command);
    void endMeshBatch();

    void appendTriangles(const TrianglesCommand* command);
    void appendQuads(const QuadCommand* command, ssize_t first, ssize_t count);
    void flushTriangles();
    void flushQuads();
    void flushBatches2D();
    void flushAll();
    void drawRun(ssize_t startIndex, ssize_t indexCount);
    // Binds a batch's vertex array (or buffer and layout) with the vertices uploaded, and lets go.
    void uploadBatchVertices(GLuint vao, GLuint vbo, const void* vertices, size_t bytes);
    void unbindBatchBuffers();
    // Draws the run so far when the material changes; true when the caller must apply the new one.
    bool beginMaterial(uint32_t materialID, ssize_t* startIndex, ssize_t* indexToDraw);

    Color4F _clearColor = Color4F(0.0f, 0.0f, 0.0f, 1.0f);
    std::deque<int> _commandGroupStack;
    std::vector<RenderQueue> _renderGroups;
    std::vector<bool> _queueBeingDrawn;

    uint32_t _lastMaterialID = 0;
    MeshCommand* _lastBatchedMeshCommand = nullptr;
    std::vector<TrianglesCommand*> _batchedCommands;
    std::vector<QueuedQuads> _batchQuadCommands;

    TexturedVertex _verts[VBO_SIZE];
    GLushort _indices[INDEX_VBO_SIZE];
    GLuint _buffersVAO = 0;
    GLuint _buffersVBO[2] = {0, 0};
    int _filledVertex = 0;
    int _filledIndex = 0;

    TexturedVertex _quadVerts[VBO_SIZE];
    GLushort _quadIndices[INDEX_VBO_SIZE];
    GLuint _quadVAO = 0;
    GLuint _quadbuffersVBO[2] = {0, 0};
    int _numberQuads = 0;

    bool _glViewAssigned = false;
    bool _useVAO = false;
    int64_t _drawnBatches = 0;
    int64_t _drawnVertices = 0;
    bool _isRendering = false;
    bool _isDepthTestFor2D = false;
    GroupCommandManager* _groupCommandManager = nullptr;
};

}  // namespace ember
