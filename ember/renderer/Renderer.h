#pragma once

#include <GLES2/gl2.h>
#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <vector>

#include "ember/core/Color.h"
#include "ember/core/Mat4.h"
#include "ember/core/Size.h"
#include "ember/renderer/CoverageGrid.h"
#include "ember/renderer/RenderEnvironment.h"
#include "ember/renderer/RenderQueue.h"
#include "ember/renderer/VertexTypes.h"
#include "ember/renderer/VisitQuadPool.h"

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
    // A stretch's projection into viewport pixels (the hidden-sprite walk's).
    struct StretchProjection;
    // Where a stretch's projection keeps eye-space points inside the depth range: where clip z and w
    // depend on eye z alone (as through the director's cameras), an interval of z; else the projection's
    // depth and w rows. And whether clip w depends on eye z alone, or on nothing.
    struct DepthRange {
        bool byZ = true;
        bool wByZ = true;
        bool wConstant = true;
        float zLow = 0.0f, zHigh = 0.0f;
        float depthRow[4] = {};
        float wRow[4] = {};
    };

    // Vertices of one batch buffer.
    static constexpr int VBO_SIZE = 65536;
    // Indices of one batch buffer: six for every four vertices.
    static constexpr int INDEX_VBO_SIZE = VBO_SIZE * 6 / 4;
    // Quads of one batch buffer.
    static constexpr int MAX_QUADS = VBO_SIZE / 4;
    static constexpr int BATCH_TRIAGCOMMAND_RESERVED_SIZE = 64;
    static constexpr uint32_t MATERIAL_ID_DO_NOT_BATCH = 0;
    // Vertex buffers each batch kind takes in turn, so that a flush never writes into a buffer the
    // draws just before it still read.
    static constexpr int BUFFER_RING_SIZE = 3;

    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Fills the quad index pattern and creates the GL buffers; needs a current context. Until it has
    // run, render draws nothing and drops what was queued.
    void prepareGLResources();

    void addCommand(RenderCommand* command);
    // Queues a triangles command initialised this frame. A 2-D one of one quad has its four vertices
    // carried into model-view space now, into a place of the frame's visit quads with what drawing asks
    // of it, so that drawing reads that place instead of the command; any other (and every one while the
    // fast paths are off) is queued as addCommand does.
    void addQuadCommand(TrianglesCommand* command);
    void render();
    // Empties the queues and the batch buffers without drawing.
    void resetQueues();
    void clear();

    void setClearColor(const Color4F& clearColor) { _clearColor = clearColor; }
    const Color4F& getClearColor() const { return _clearColor; }
    void setDepthTest(bool enable);
    bool getDepthTest() const { return _isDepthTestFor2D; }

    // Whether a box of the size under the transform can reach the visible screen. Where the environment
    // gives its answers as values they are asked once, until the next clear or render.
    bool isVisibleOnScreen(const Mat4& transform, const Size& size) const;

    // Draw calls and indices drawn; the director zeroes them before it renders a scene.
    ssize_t getDrawnBatches() const { return static_cast<ssize_t>(_drawnBatches); }
    void addDrawnBatches(ssize_t number) { _drawnBatches += number; }
    ssize_t getDrawnVertices() const { return static_cast<ssize_t>(_drawnVertices); }
    void addDrawnVertices(ssize_t number) { _drawnVertices += number; }
    // Of the draw calls, those drawn through an untinted program.
    ssize_t getDrawnUntintedBatches() const { return static_cast<ssize_t>(_drawnUntinted); }
    // Of the commands queued, those left out because opaque sprites drawn after them paint over every
    // pixel they would reach.
    ssize_t getHiddenCommands() const { return static_cast<ssize_t>(_hiddenCommands); }
    void clearDrawStats() {
        _drawnBatches = 0;
        _drawnVertices = 0;
        _drawnUntinted = 0;
        _hiddenCommands = 0;
    }

    // Whether the depth buffer still holds the clear value everywhere: true from clear until
    // something is rendered. A brush that would write the clear value again can skip its draw.
    bool isDepthAtClearValue() const { return _depthAtClearValue; }
    // Any other depth write than the renderer's own ends it.
    void noteDepthWritten() {
        _depthAtClearValue = false;
        _occlusionUsable = false;
    }
    // The screen's frame buffer cleared the screen's depth to this value: the occlusion pass's depths are
    // gone, and over any other depth than 1 (the renderer's own clear's) the pass cannot draw, until the
    // next clear.
    void noteScreenDepthCleared(float depth) {
        _occlusionDepths = false;
        if (!(depth >= 1.0f)) noteDepthWritten();
    }
    // Gives the screen's depth buffer back as drawing without the fast paths leaves it (cleared) where
    // the occlusion pass's depths are still in it; nothing otherwise. The renderer asks before a bucket
    // that tests depth and before a mesh; what tests or writes the screen's depth on its own (a command
    // that turns the depth test on itself, a brush) asks first.
    void clearOcclusionDepths();

    // Runs whose every vertex is opaque white take the untinted program of their material's program
    // when there is one (the same pixels, less to shade), and untinted sprites with an opaque core
    // draw that core first, front to back into the depth buffer, so that what it hides is not shaded
    // (where sprites lie several deep);
    // a sprite whose every pixel such cores drawn after it paint over is not drawn at all; and a sprite's
    // quad is carried into model-view space as it is queued (addQuadCommand). On by default.
    void setFastPathsEnabled(bool enabled) { _fastPaths = enabled; }
    bool getFastPathsEnabled() const { return _fastPaths; }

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
        // The command's, kept here so that drawing the runs does not go back to every command.
        uint32_t materialID;
        // Every vertex of these quads is opaque white.
        bool opaqueWhite;
    };
    struct QueuedTriangles {
        TrianglesCommand* command;
        uint32_t materialID;
        int indexCount;
        bool opaqueWhite;
        // The first of its vertices in the batch, and its opaque core's place among the batch's cores
        // (-1 without one).
        int firstVertex;
        int core;
    };
    // The vertex buffers one batch kind takes in turn, each with its vertex array when there are any.
    struct BufferRing {
        GLuint vao[BUFFER_RING_SIZE] = {};
        GLuint vbo[BUFFER_RING_SIZE] = {};
        int next = 0;
    };

    void createBuffers();
    void createRing(BufferRing* ring);
    void setupQuadIndices();

    void drawQueue(int queueIndex);
    // From the command at start to the next command that may change what later draws reach (or to end),
    // marks in _hidden (from base on) the sprite commands that later opaque cores paint over; the index
    // after that stretch. sprites is the bucket's count of triangles commands when it holds nothing but
    // draws (the stretch is then the rest), else -1.
    size_t hideCoveredCommands(const std::vector<RenderCommand*>& commands, const std::vector<int32_t>& quads,
                               size_t start, size_t end, size_t base, ssize_t sprites);
    // For a stretch deep enough for cores: none where the bucket tests depth at that point, else keeps
    // the depth range of the stretch's projection.
    void prepareStretchCores();
    // Whether every pixel the sprite command's quad reaches is covered; when not, adds the pixels it
    // reaches to reached and covers what its opaque core paints over.
    bool hideOrCover(const TrianglesCommand* command, const StretchProjection& projection, double* reached);
    // The same for a visit quad, whose corners are in model-view space already.
    bool hideOrCoverQuad(int index, const TrianglesCommand* command, const StretchProjection& projection,
                         double* reached);
    // Covers what the opaque core of a visit quad whose corners share z paints over, when its material
    // keeps cores and nothing of it is clipped in depth.
    void coverWithQuadCore(int index, const TrianglesCommand* command, const StretchProjection& projection);
    // Whether every pixel of the box (left, bottom, right, top in viewport pixels; pixels, the box
    // floored and ceiled outwards) is covered; when not, adds its pixels to reached.
    bool reachesOnlyCovered(const float* box, const int* pixels, const StretchProjection& projection,
                            double* reached);
    // What hideOrCover does once a quad's corners are in viewport pixels (with their clip w).
    bool hideOrCoverAt(const float* x, const float* y, const float* w, bool inDepth, const TexturedVertex* corners,
                       const Rect* core, bool white, uint32_t materialID, const TrianglesCommand* command,
                       const StretchProjection& projection, double* reached);
    // Covers the cells the opaque core paints over, the quad's corners being at these viewport pixels.
    void coverWithCore(const TexturedVertex* corners, const Rect& core, const float* windowX, const float* windowY);
    // Whether the command's material (of that identity) draws an opaque core's texels as they are
    // (asked once per material).
    bool materialKeepsCores(uint32_t materialID, const TrianglesCommand* command);
    void setBucketGLState(RenderQueue::Bucket bucket);
    void dispatchCommand(RenderCommand* command);
    void dispatchQuads(QuadCommand* command);
    void dispatchTriangles(TrianglesCommand* command);
    void dispatchVisitQuad(TrianglesCommand* command, int index);
    // The mesh batch ended and the quads drawn, before triangles join their batch.
    void endBatchesOtherThanTriangles();
    // Flushes what waits when the next triangles would not fit behind it (or must draw alone).
    void makeRoomForTriangles(ssize_t vertCount, ssize_t indexCount, bool core, bool skipBatching);
    void dispatchMesh(MeshCommand* command);
    void endMeshBatch();

    void appendTriangles(const TrianglesCommand* command);
    // Writes the opaque core of the command's quad (its corners as written into the batch buffer), as a
    // quad, at the end of the batch buffer; its place or -1.
    int appendCore(const TrianglesCommand* command, const Rect* core, uint32_t materialID,
                   const TexturedVertex* corners);
    // Draws the cores of the runs that can be hidden behind, front to back, with depth writes; marks
    // those runs' vertices with their depth. Whether there was any such run.
    void markOccludingRuns();
    void drawCores();
    void appendQuads(const QuadCommand* command, ssize_t first, ssize_t count);
    void flushTriangles();
    void flushQuads();
    void flushBatches2D();
    void flushAll();
    // One draw call of the bound batch, counted (as untinted too when it drew so).
    void drawRun(ssize_t startIndex, ssize_t indexCount, bool untinted = false);
    // Forgets the triangles batched since the last flush.
    void clearTriangleBatch();
    // Binds the ring's next buffer (and vertex array) with the vertices written into it and the
    // element buffer bound.
    void uploadBatchVertices(BufferRing* ring, const void* vertices, size_t bytes, GLuint elements,
                             size_t tailBytes = 0);
    void unbindBatchBuffers();
    // Applies a run's material, through the untinted program when the run allows it; true when it
    // did.
    template <class Command>
    bool applyRunMaterial(const Command* command, bool opaqueWhite);

    Color4F _clearColor = Color4F(0.0f, 0.0f, 0.0f, 1.0f);
    std::deque<int> _commandGroupStack;
    std::vector<RenderQueue> _renderGroups;
    std::vector<bool> _queueBeingDrawn;

    uint32_t _lastMaterialID = 0;
    MeshCommand* _lastBatchedMeshCommand = nullptr;
    std::vector<QueuedTriangles> _batchedCommands;
    std::vector<QueuedQuads> _batchQuadCommands;

    TexturedVertex _verts[VBO_SIZE];
    GLushort _indices[INDEX_VBO_SIZE];
    BufferRing _triangleRing;
    GLuint _triangleIndexBuffer = 0;
    int _filledVertex = 0;
    int _filledIndex = 0;
    // Every triangle list queued since the last flush was one quad (four vertices, the quad index
    // pattern): the batch draws with the quad indices already on the GL side.
    bool _trianglesAreQuads = true;
    // Cores written so far, from the end of _verts down.
    int _coreCount = 0;
    // The runs of the flush being drawn: their entries, and whether they draw with their depth.
    struct RunSpan {
        size_t first;
        size_t end;
        bool occluding;
    };
    std::vector<RunSpan> _runs;
    bool _anyOccluding = false;
    // Only the occlusion pass's depths have been written since the clear, and the next (smaller)
    // depth to hand out.
    bool _occlusionUsable = false;
    int _nextDepth = 0;
    // The pass's depths are in the screen's depth buffer (until clearOcclusionDepths or the clear).
    bool _occlusionDepths = false;
    // The depth range of the stretch whose cores are drawn: a core is drawn unclipped in depth, so a
    // quad clipped there gets none (nor one whose clip w varies).
    DepthRange _stretchDepthRange;
    // Decided when a render starts: the pass may run (usable, fast paths on, the screen bound).
    bool _occlusionThisRender = false;
    // The last material asked about for a core, and whether it may have one.
    uint32_t _coreMaterial = 0;
    bool _coreMaterialAllowed = false;
    // The sprites of the stretch being drawn lie deep enough for their cores to be worth drawing.
    bool _coresThisStretch = false;
    // Per command of the buckets being drawn (nested queues stack theirs), whether it is left out.
    std::vector<uint8_t> _hidden;
    CoverageGrid _coverage;
    VisitQuadPool _visitQuads;
    // The environment's screen test answers (for the environment named), while they hold.
    mutable RenderEnvironment::ScreenCulling _culling;
    mutable const RenderEnvironment* _cullingFor = nullptr;
    mutable bool _cullingKnown = false;

    TexturedVertex _quadVerts[VBO_SIZE];
    GLushort _quadIndices[INDEX_VBO_SIZE];
    BufferRing _quadRing;
    GLuint _quadIndexBuffer = 0;
    int _numberQuads = 0;

    bool _glViewAssigned = false;
    bool _useVAO = false;
    int64_t _drawnBatches = 0;
    int64_t _drawnVertices = 0;
    int64_t _drawnUntinted = 0;
    int64_t _hiddenCommands = 0;
    bool _isRendering = false;
    bool _isDepthTestFor2D = false;
    bool _depthAtClearValue = false;
    bool _fastPaths = true;
    GroupCommandManager* _groupCommandManager = nullptr;
};

}  // namespace ember
