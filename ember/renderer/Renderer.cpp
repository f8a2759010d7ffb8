#include "ember/renderer/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#if defined(__SSE__) && !defined(EMBER_NO_SIMD)
#include <xmmintrin.h>
#endif

#include "ember/core/Log.h"
#include "ember/renderer/BatchCommand.h"
#include "ember/renderer/BufferUpload.h"
#include "ember/renderer/CustomCommand.h"
#include "ember/renderer/GLCapabilities.h"
#include "ember/renderer/GLExtensions.h"
#include "ember/renderer/GLStateCache.h"
#include "ember/renderer/GroupCommand.h"
#include "ember/renderer/GroupCommandManager.h"
#include "ember/renderer/MeshCommand.h"
#include "ember/renderer/PrimitiveCommand.h"
#include "ember/renderer/QuadCommand.h"
#include "ember/renderer/RenderEnvironment.h"
#include "ember/renderer/RenderState.h"
#include "ember/renderer/TrianglesCommand.h"

namespace ember {

namespace {

RenderState::StateBlock* defaults() {
    return RenderState::StateBlock::getDefaultStateBlock();
}

// Copies count vertices, each position transformed by mv as a point.
inline void copyTransformed(const TexturedVertex* source, TexturedVertex* target, ssize_t count,
                            const Mat4& mv) {
#if defined(__SSE__) && !defined(EMBER_NO_SIMD)
    const __m128 c0 = _mm_loadu_ps(mv.m);
    const __m128 c1 = _mm_loadu_ps(mv.m + 4);
    const __m128 c2 = _mm_loadu_ps(mv.m + 8);
    const __m128 c3 = _mm_loadu_ps(mv.m + 12);
    for (ssize_t i = 0; i < count; ++i) {
        const TexturedVertex& in = source[i];
        TexturedVertex& out = target[i];
        __m128 p = _mm_add_ps(_mm_mul_ps(c0, _mm_set1_ps(in.vertices.x)), c3);
        p = _mm_add_ps(p, _mm_mul_ps(c1, _mm_set1_ps(in.vertices.y)));
        p = _mm_add_ps(p, _mm_mul_ps(c2, _mm_set1_ps(in.vertices.z)));
        // Sixteen bytes land on the position and the colour; the colour is written right after.
        _mm_storeu_ps(&out.vertices.x, p);
        std::memcpy(&out.colors, &in.colors, sizeof(TexturedVertex) - offsetof(TexturedVertex, colors));
    }
#else
    const float* m = mv.m;
    for (ssize_t i = 0; i < count; ++i) {
        const TexturedVertex& in = source[i];
        TexturedVertex& out = target[i];
        const float x = in.vertices.x, y = in.vertices.y, z = in.vertices.z;
        out.vertices.x = m[0] * x + m[4] * y + m[8] * z + m[12];
        out.vertices.y = m[1] * x + m[5] * y + m[9] * z + m[13];
        out.vertices.z = m[2] * x + m[6] * y + m[10] * z + m[14];
        out.colors = in.colors;
        out.texCoords = in.texCoords;
    }
#endif
}

}  // namespace

Renderer::Renderer() : _verts{}, _indices{}, _quadVerts{}, _quadIndices{} {
    _commandGroupStack.push_back(0);
    _renderGroups.emplace_back();
    _queueBeingDrawn.push_back(false);
    _batchedCommands.reserve(BATCH_TRIAGCOMMAND_RESERVED_SIZE);
    _batchQuadCommands.reserve(BATCH_TRIAGCOMMAND_RESERVED_SIZE);
    _groupCommandManager = new (std::nothrow) GroupCommandManager();
}

Renderer::~Renderer() {
    resetQueues();
    if (_groupCommandManager) _groupCommandManager->release();
    if (!_glViewAssigned) return;
    glDeleteBuffers(2, _buffersVBO);
    glDeleteBuffers(2, _quadbuffersVBO);
    if (_useVAO) {
        const GLExtensionFunctions& f = glExtensionFunctions();
        f.deleteVertexArraysOES(1, &_buffersVAO);
        f.deleteVertexArraysOES(1, &_quadVAO);
        GL::bindVertexArray(0);
    }
}

void Renderer::prepareGLResources() {
    if (_glViewAssigned) return;
    setupQuadIndices();
    createBuffers();
    _glViewAssigned = true;
}

void Renderer::setupQuadIndices() {
    for (int i = 0; i < MAX_QUADS; ++i) {
        const GLushort v = static_cast<GLushort>(i * 4);
        GLushort* q = _quadIndices + i * 6;
        q[0] = v;
        q[1] = static_cast<GLushort>(v + 1);
        q[2] = static_cast<GLushort>(v + 2);
        q[3] = static_cast<GLushort>(v + 3);
        q[4] = static_cast<GLushort>(v + 2);
        q[5] = static_cast<GLushort>(v + 1);
    }
}

void Renderer::createBuffers() {
    _useVAO = GLCapabilities::supportsVertexArrayObject();
    if (_useVAO) {
        createBuffersWithVAO();
    } else {
        glGenBuffers(2, _buffersVBO);
        glGenBuffers(2, _quadbuffersVBO);
        uploadBuffers();
    }
}

void Renderer::createBuffersWithVAO() {
    const GLExtensionFunctions& f = glExtensionFunctions();
    struct Set {
        GLuint* vao;
        GLuint* buffers;
        const void* vertices;
        const void* indices;
    };
    const Set sets[] = {{&_buffersVAO, _buffersVBO, _verts, _indices},
                        {&_quadVAO, _quadbuffersVBO, _quadVerts, _quadIndices}};
    for (const Set& set : sets) {
        f.genVertexArraysOES(1, set.vao);
        GL::bindVertexArray(*set.vao);
        glGenBuffers(2, set.buffers);
        glBindBuffer(GL_ARRAY_BUFFER, set.buffers[0]);
        glBufferData(GL_ARRAY_BUFFER, sizeof(_verts), set.vertices, GL_DYNAMIC_DRAW);
        // The arrays enabled here belong to the vertex array, not to the cached default one.
        for (GLuint i = 0; i < 3; ++i) glEnableVertexAttribArray(i);
        GL::setTexturedVertexLayout();
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, set.buffers[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(_indices), set.indices, GL_STATIC_DRAW);
        GL::bindVertexArray(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
}

void Renderer::uploadBuffers() {
    GL::bindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, sizeof(_verts), _verts, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, _quadbuffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, sizeof(_quadVerts), _quadVerts, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(_indices), _indices, GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _quadbuffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(_quadIndices), _quadIndices, GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void Renderer::addCommand(RenderCommand* command) {
    if (!command) return;
    _renderGroups[static_cast<size_t>(_commandGroupStack.back())].push(command);
}

void Renderer::render() {
    _isRendering = true;
    if (_glViewAssigned) {
        for (RenderQueue& queue : _renderGroups) queue.sort();
        drawQueue(0);
    }
    resetQueues();
    _isRendering = false;
}

void Renderer::resetQueues() {
    for (RenderQueue& queue : _renderGroups) queue.clear();
    _batchedCommands.clear();
    _batchQuadCommands.clear();
    _filledVertex = 0;
    _filledIndex = 0;
    _numberQuads = 0;
    _lastMaterialID = 0;
    _lastBatchedMeshCommand = nullptr;
}

void Renderer::clear() {
    glDepthMask(GL_TRUE);
    glClearColor(_clearColor.r, _clearColor.g, _clearColor.b, _clearColor.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDepthMask(GL_FALSE);
    if (RenderState::StateBlock* d = defaults()) d->setDepthWrite(false);
}

void Renderer::setDepthTest(bool enable) {
    RenderState::StateBlock* d = defaults();
    if (enable) {
        glClearDepthf(1.0f);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        if (d) {
            d->setDepthTest(true);
            d->setDepthFunction(GL_LEQUAL);
        }
    } else {
        glDisable(GL_DEPTH_TEST);
        if (d) d->setDepthTest(false);
    }
    _isDepthTestFor2D = enable;
}

void Renderer::setBucketGLState(RenderQueue::Bucket bucket) {
    RenderState::StateBlock* d = defaults();
    switch (bucket) {
        case RenderQueue::OPAQUE_3D:
            glEnable(GL_DEPTH_TEST);
            glDepthMask(GL_TRUE);
            glDisable(GL_BLEND);
            glEnable(GL_CULL_FACE);
            if (d) {
                d->setDepthTest(true);
                d->setDepthWrite(true);
                d->setBlend(false);
                d->setCullFace(true);
            }
            break;
        case RenderQueue::TRANSPARENT_3D:
            glEnable(GL_DEPTH_TEST);
            glDepthMask(GL_FALSE);
            glEnable(GL_BLEND);
            GL::blendEnabledOutsideCache();
            glEnable(GL_CULL_FACE);
            if (d) {
                d->setDepthTest(true);
                d->setDepthWrite(false);
                d->setBlend(true);
                d->setCullFace(true);
            }
            break;
        default:
            if (_isDepthTestFor2D) {
                glEnable(GL_DEPTH_TEST);
                glDepthMask(GL_TRUE);
            } else {
                glDisable(GL_DEPTH_TEST);
                glDepthMask(GL_FALSE);
            }
            glEnable(GL_BLEND);
            GL::blendEnabledOutsideCache();
            if (d) {
                d->setDepthTest(_isDepthTestFor2D);
                d->setDepthWrite(_isDepthTestFor2D);
                d->setBlend(true);
            }
            glDisable(GL_CULL_FACE);
            if (d) d->setCullFace(false);
            break;
    }
}

void Renderer::drawQueue(int queueIndex) {
    RenderQueue& queue = _renderGroups[static_cast<size_t>(queueIndex)];
    _queueBeingDrawn[static_cast<size_t>(queueIndex)] = true;
    queue.captureGLState();
    for (int b = 0; b < RenderQueue::QUEUE_COUNT; ++b) {
        const auto bucket = static_cast<RenderQueue::Bucket>(b);
        // By index: a command drawn here may queue further commands.
        const std::vector<RenderCommand*>& commands = queue.getSubQueue(bucket);
        if (commands.empty()) continue;
        setBucketGLState(bucket);
        for (size_t i = 0; i < commands.size(); ++i) dispatchCommand(commands[i]);
        flushAll();
    }
    queue.reapplyGLState();
    _queueBeingDrawn[static_cast<size_t>(queueIndex)] = false;
}

void Renderer::endMeshBatch() {
    if (!_lastBatchedMeshCommand) return;
    _lastBatchedMeshCommand->endBatch();
    _lastBatchedMeshCommand = nullptr;
}

void Renderer::dispatchCommand(RenderCommand* command) {
    switch (command->getType()) {
        case RenderCommand::Type::QUAD_COMMAND:
            dispatchQuads(static_cast<QuadCommand*>(command));
            break;
        case RenderCommand::Type::TRIANGLES_COMMAND:
            dispatchTriangles(static_cast<TrianglesCommand*>(command));
            break;
        case RenderCommand::Type::CUSTOM_COMMAND:
            flushAll();
            _lastMaterialID = 0;
            static_cast<CustomCommand*>(command)->execute();
            break;
        case RenderCommand::Type::BATCH_COMMAND:
            flushAll();
            _lastMaterialID = 0;
            static_cast<BatchCommand*>(command)->execute();
            break;
        case RenderCommand::Type::PRIMITIVE_COMMAND:
            flushAll();
            _lastMaterialID = 0;
            static_cast<PrimitiveCommand*>(command)->execute(this);
            break;
        case RenderCommand::Type::GROUP_COMMAND: {
            flushAll();
            _lastMaterialID = 0;
            const int id = static_cast<GroupCommand*>(command)->getRenderQueueID();
            // A queue drawn inside itself would never end.
            if (id < 0 || static_cast<size_t>(id) >= _renderGroups.size() ||
                _queueBeingDrawn[static_cast<size_t>(id)]) {
                log("Renderer::dispatchCommand: a group command names render queue %d, which cannot be drawn "
                    "here",
                    id);
                break;
            }
            drawQueue(id);
            break;
        }
        case RenderCommand::Type::MESH_COMMAND:
            dispatchMesh(static_cast<MeshCommand*>(command));
            break;
        default:
            break;
    }
}

void Renderer::dispatchQuads(QuadCommand* command) {
    endMeshBatch();
    if (_filledIndex > 0) {
        flushTriangles();
        _lastMaterialID = 0;
    }
    const ssize_t quadCount = command->getQuadCount();
    if (quadCount <= 0) return;
    if (!command->getQuads()) {
        log("Renderer::dispatchQuads: a quad command of %zd quads has no quads", quadCount);
        return;
    }
    if (command->isSkipBatching() || _numberQuads + quadCount > MAX_QUADS) flushQuads();
    // A command larger than a whole buffer goes in buffer-sized pieces.
    ssize_t first = 0;
    while (first < quadCount) {
        if (_numberQuads == MAX_QUADS) flushQuads();
        const ssize_t count = std::min<ssize_t>(quadCount - first, MAX_QUADS - _numberQuads);
        _batchQuadCommands.push_back({command, first, count});
        appendQuads(command, first, count);
        first += count;
    }
    if (command->isSkipBatching()) flushQuads();
}

void Renderer::dispatchTriangles(TrianglesCommand* command) {
    endMeshBatch();
    if (_numberQuads > 0) {
        flushQuads();
        _lastMaterialID = 0;
    }
    const ssize_t vertCount = command->getVertexCount();
    const ssize_t indexCount = command->getIndexCount();
    if (vertCount > VBO_SIZE || indexCount > INDEX_VBO_SIZE || vertCount < 0 || indexCount < 0) {
        log("Renderer::dispatchTriangles: a triangles command of %zd vertices and %zd indices does not fit a "
            "batch buffer "
            "(%d vertices, %d indices); it is not drawn",
            vertCount, indexCount, VBO_SIZE, INDEX_VBO_SIZE);
        return;
    }
    if ((vertCount > 0 && !command->getVertices()) || (indexCount > 0 && !command->getIndices())) {
        log("Renderer::dispatchTriangles: a triangles command has counts but no arrays; it is not drawn");
        return;
    }
    if (command->isSkipBatching() || _filledVertex + vertCount > VBO_SIZE ||
        _filledIndex + indexCount > INDEX_VBO_SIZE)
        flushTriangles();
    _batchedCommands.push_back(command);
    appendTriangles(command);
    if (command->isSkipBatching()) flushTriangles();
}

void Renderer::dispatchMesh(MeshCommand* command) {
    flushBatches2D();
    _lastMaterialID = 0;
    const bool batchable = !command->isSkipBatching() && command->getMaterialID() != MATERIAL_ID_DO_NOT_BATCH;
    if (batchable && _lastBatchedMeshCommand &&
        _lastBatchedMeshCommand->getMaterialID() == command->getMaterialID()) {
        command->drawInBatch(this);
        return;
    }
    endMeshBatch();
    if (!batchable) {
        command->execute(this);
    } else {
        command->beginBatch();
        command->drawInBatch(this);
        _lastBatchedMeshCommand = command;
    }
}

void Renderer::appendTriangles(const TrianglesCommand* command) {
    const ssize_t vertCount = command->getVertexCount();
    const ssize_t indexCount = command->getIndexCount();
    copyTransformed(command->getVertices(), _verts + _filledVertex, vertCount, command->getModelView());
    const GLushort* indices = command->getIndices();
    const GLushort base = static_cast<GLushort>(_filledVertex);
    GLushort* target = _indices + _filledIndex;
    for (ssize_t i = 0; i < indexCount; ++i) target[i] = static_cast<GLushort>(base + indices[i]);
    _filledVertex += static_cast<int>(vertCount);
    _filledIndex += static_cast<int>(indexCount);
}

void Renderer::appendQuads(const QuadCommand* command, ssize_t first, ssize_t count) {
    const auto* source = reinterpret_cast<const TexturedVertex*>(command->getQuads() + first);
    copyTransformed(source, _quadVerts + _numberQuads * 4, count * 4, command->getModelView());
    _numberQuads += static_cast<int>(count);
}

void Renderer::drawRun(ssize_t startIndex, ssize_t indexCount) {
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indexCount), GL_UNSIGNED_SHORT,
                   reinterpret_cast<GLvoid*>(static_cast<uintptr_t>(startIndex) * sizeof(GLushort)));
    _drawnBatches += 1;
    _drawnVertices += indexCount;
}

void Renderer::uploadBatchVertices(GLuint vao, GLuint vbo, const void* vertices, size_t bytes) {
    if (_useVAO) {
        GL::bindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        GL::uploadArrayBuffer(vertices, bytes, bytes);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), vertices, GL_DYNAMIC_DRAW);
        GL::setEnabledAttributes(0x7);
        GL::setTexturedVertexLayout();
    }
}

void Renderer::unbindBatchBuffers() {
    if (_useVAO) {
        GL::bindVertexArray(0);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
}

bool Renderer::beginMaterial(uint32_t materialID, ssize_t* startIndex, ssize_t* indexToDraw) {
    if (materialID != MATERIAL_ID_DO_NOT_BATCH && materialID == _lastMaterialID) return false;
    if (*indexToDraw > 0) {
        drawRun(*startIndex, *indexToDraw);
        *startIndex += *indexToDraw;
        *indexToDraw = 0;
    }
    _lastMaterialID = materialID;
    return true;
}

void Renderer::flushTriangles() {
    if (_filledVertex <= 0 || _filledIndex <= 0 || _batchedCommands.empty()) {
        _batchedCommands.clear();
        _filledVertex = _filledIndex = 0;
        return;
    }
    const size_t vertexBytes = sizeof(TexturedVertex) * static_cast<size_t>(_filledVertex);
    uploadBatchVertices(_buffersVAO, _buffersVBO[0], _verts, vertexBytes);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(GLushort) * _filledIndex), _indices,
                 GL_STATIC_DRAW);

    ssize_t indexToDraw = 0;
    ssize_t startIndex = 0;
    for (const TrianglesCommand* command : _batchedCommands) {
        if (beginMaterial(command->getMaterialID(), &startIndex, &indexToDraw)) command->applyMaterial();
        indexToDraw += command->getIndexCount();
    }
    if (indexToDraw > 0) drawRun(startIndex, indexToDraw);

    unbindBatchBuffers();
    _batchedCommands.clear();
    _filledVertex = 0;
    _filledIndex = 0;
    // What the next run applies must not depend on what was applied before this flush.
    _lastMaterialID = 0;
}

void Renderer::flushQuads() {
    if (_numberQuads <= 0 || _batchQuadCommands.empty()) {
        _batchQuadCommands.clear();
        _numberQuads = 0;
        return;
    }
    const size_t vertexBytes = sizeof(TexturedQuad) * static_cast<size_t>(_numberQuads);
    uploadBatchVertices(_quadVAO, _quadbuffersVBO[0], _quadVerts, vertexBytes);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _quadbuffersVBO[1]);

    ssize_t indexToDraw = 0;
    ssize_t startIndex = 0;
    for (const QueuedQuads& entry : _batchQuadCommands) {
        if (beginMaterial(entry.command->getMaterialID(), &startIndex, &indexToDraw)) {
            entry.command->applyMaterial();
        }
        indexToDraw += entry.count * 6;
    }
    if (indexToDraw > 0) drawRun(startIndex, indexToDraw);

    unbindBatchBuffers();
    _batchQuadCommands.clear();
    _numberQuads = 0;
    _lastMaterialID = 0;
}

void Renderer::flushBatches2D() {
    if (_numberQuads > 0) {
        flushQuads();
        _lastMaterialID = 0;
    }
    if (_filledIndex > 0) {
        flushTriangles();
        _lastMaterialID = 0;
    }
}

void Renderer::flushAll() {
    flushBatches2D();
    endMeshBatch();
}

bool Renderer::isVisibleOnScreen(const Mat4& transform, const Size& size) const {
    const RenderEnvironment* environment = RenderEnvironment::get();
    if (!environment->cullsAgainstScreen()) return true;

    Rect visibleRect = environment->getVisibleRect();
    const float hSizeX = size.width / 2;
    const float hSizeY = size.height / 2;
    Vec3 center(hSizeX, hSizeY, 0.0f);
    transform.transformPoint(&center);
    const Vec2 projected = environment->projectToWindow(center);

    const float* m = transform.m;
    const float wshw =
        std::max(std::fabs(hSizeX * m[0] + hSizeY * m[4]), std::fabs(hSizeX * m[0] - hSizeY * m[4]));
    const float wshh =
        std::max(std::fabs(hSizeX * m[1] + hSizeY * m[5]), std::fabs(hSizeX * m[1] - hSizeY * m[5]));
    visibleRect.origin.x -= wshw;
    visibleRect.origin.y -= wshh;
    visibleRect.size.width += wshw * 2;
    visibleRect.size.height += wshh * 2;
    return visibleRect.containsPoint(projected);
}

}  // namespace ember
