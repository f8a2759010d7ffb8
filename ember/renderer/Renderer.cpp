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
#include "ember/renderer/FrameBuffer.h"
#include "ember/renderer/GLCapabilities.h"
#include "ember/renderer/GLExtensions.h"
#include "ember/renderer/GLProgram.h"
#include "ember/renderer/GLProgramState.h"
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

constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;
// The occlusion pass's depths, 16-bit values handed out downwards through a frame (nearer later).
constexpr int kFirstDepth = 65534;
// How many times over, on average, the sprites of a stretch must cover its viewport for their cores
// to be drawn first.
constexpr double kCoreOverdraw = 4.0;
// The index pattern of one quad, as sprites and the quad batches give it.
constexpr GLushort kQuadPattern[6] = {0, 1, 2, 3, 2, 1};

uint32_t colorWord(const Color4B& color) {
    uint32_t word;
    std::memcpy(&word, &color, sizeof word);
    return word;
}

// Copies count vertices, each position transformed by mv as a point; true when every colour is
// opaque white.
inline bool copyTransformed(const TexturedVertex* source, TexturedVertex* target, ssize_t count,
                            const Mat4& mv) {
    uint32_t white = kOpaqueWhite;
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
        white &= colorWord(in.colors);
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
        white &= colorWord(in.colors);
    }
#endif
    return white == kOpaqueWhite;
}

// The last tailBytes of a full batch buffer of vertices (the occlusion pass's cores) into the bound
// array buffer, at the same place.
void writeTail(const void* vertices, size_t tailBytes) {
    if (tailBytes == 0) return;
    const size_t offset = sizeof(TexturedVertex) * Renderer::VBO_SIZE - tailBytes;
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(tailBytes),
                    static_cast<const unsigned char*>(vertices) + offset);
}

// Over a quad tl, bl, tr, br, positions and texture coordinates are affine: a texture coordinate is bl's
// plus a times (br - bl) plus b times (tl - bl), and so is its position. Also the part of an opaque
// core (texture coordinates) the quad shows.
struct CoreMap {
    CoreMap(const Tex2F& tl, const Tex2F& bl, const Tex2F& br, const Rect& core)
        : origin(bl), au(br.u - bl.u), av(br.v - bl.v), bu(tl.u - bl.u), bv(tl.v - bl.v) {
        area = std::fabs(au * bv - av * bu);
        if (area < 1e-12f) return;
        inverse = 1.0f / (au * bv - av * bu);
        u0 = std::max(core.getMinX(), std::min({tl.u, bl.u, br.u}));
        u1 = std::min(core.getMaxX(), std::max({tl.u, bl.u, br.u}));
        v0 = std::max(core.getMinY(), std::min({tl.v, bl.v, br.v}));
        v1 = std::min(core.getMaxY(), std::max({tl.v, bl.v, br.v}));
        valid = u1 > u0 && v1 > v0;
    }
    void weights(float u, float v, float* a, float* b) const {
        const float du = u - origin.u, dv = v - origin.v;
        *a = (du * bv - dv * bu) * inverse;
        *b = (au * dv - av * du) * inverse;
    }

    Tex2F origin;
    float au, av, bu, bv;
    float area = 0.0f, inverse = 0.0f;
    float u0 = 0.0f, u1 = 0.0f, v0 = 0.0f, v1 = 0.0f;
    bool valid = false;
};

bool isOneQuad(const TrianglesCommand* command) {
    return command->getVertexCount() == 4 && command->getIndexCount() == 6 &&
           std::memcmp(command->getIndices(), kQuadPattern, sizeof kQuadPattern) == 0;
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
    glDeleteBuffers(BUFFER_RING_SIZE, _triangleRing.vbo);
    glDeleteBuffers(BUFFER_RING_SIZE, _quadRing.vbo);
    glDeleteBuffers(1, &_triangleIndexBuffer);
    glDeleteBuffers(1, &_quadIndexBuffer);
    if (_useVAO) {
        const GLExtensionFunctions& f = glExtensionFunctions();
        f.deleteVertexArraysOES(BUFFER_RING_SIZE, _triangleRing.vao);
        f.deleteVertexArraysOES(BUFFER_RING_SIZE, _quadRing.vao);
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
        for (int k = 0; k < 6; ++k) q[k] = static_cast<GLushort>(v + kQuadPattern[k]);
    }
}

// The quad indices go to GL once; every buffer is made at its full size once and only written after.
void Renderer::createBuffers() {
    _useVAO = GLCapabilities::supportsVertexArrayObject();
    GL::bindVertexArray(0);
    glGenBuffers(1, &_quadIndexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _quadIndexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(_quadIndices), _quadIndices, GL_STATIC_DRAW);
    glGenBuffers(1, &_triangleIndexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _triangleIndexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(_indices), nullptr, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    createRing(&_triangleRing);
    createRing(&_quadRing);
}

void Renderer::createRing(BufferRing* ring) {
    glGenBuffers(BUFFER_RING_SIZE, ring->vbo);
    if (_useVAO) glExtensionFunctions().genVertexArraysOES(BUFFER_RING_SIZE, ring->vao);
    for (int i = 0; i < BUFFER_RING_SIZE; ++i) {
        if (_useVAO) GL::bindVertexArray(ring->vao[i]);
        glBindBuffer(GL_ARRAY_BUFFER, ring->vbo[i]);
        glBufferData(GL_ARRAY_BUFFER, sizeof(_verts), nullptr, GL_DYNAMIC_DRAW);
        if (!_useVAO) continue;
        // The arrays enabled here belong to the vertex array, not to the cached default one.
        for (GLuint a = 0; a < 3; ++a) glEnableVertexAttribArray(a);
        GL::setTexturedVertexLayout();
        GL::bindVertexArray(0);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void Renderer::addCommand(RenderCommand* command) {
    if (!command) return;
    _renderGroups[static_cast<size_t>(_commandGroupStack.back())].push(command);
}

void Renderer::render() {
    _isRendering = true;
    bool queued = false;
    _coreMaterial = MATERIAL_ID_DO_NOT_BATCH;
    _coreMaterialAllowed = false;
    for (const RenderQueue& queue : _renderGroups) {
        queued = queued || queue.size() > 0;
        // 3-D draws test against the depth buffer: the occlusion pass's depths must not be there.
        if (queue.getSubQueueSize(RenderQueue::OPAQUE_3D) > 0 || queue.getSubQueueSize(RenderQueue::TRANSPARENT_3D) > 0)
            _occlusionUsable = false;
    }
    // Drawing into another frame buffer leaves the screen's depth as it was.
    experimental::FrameBuffer* bound = experimental::FrameBuffer::getBound();
    // The occlusion pass's depths go only into the screen's depth buffer.
    _occlusionThisRender = _occlusionUsable && _fastPaths && (!bound || bound->isDefaultFBO());
    if (queued && bound && !bound->isDefaultFBO()) {
        bound->noteDepthWritten();
    } else if (queued) {
        _depthAtClearValue = false;
    }
    if (_glViewAssigned) {
        for (RenderQueue& queue : _renderGroups) queue.sort();
        drawQueue(0);
    }
    resetQueues();
    _isRendering = false;
}

void Renderer::resetQueues() {
    for (RenderQueue& queue : _renderGroups) queue.clear();
    clearTriangleBatch();
    _batchQuadCommands.clear();
    _numberQuads = 0;
    _lastMaterialID = 0;
    _lastBatchedMeshCommand = nullptr;
}

void Renderer::clear() {
    glDepthMask(GL_TRUE);
    glClearColor(_clearColor.r, _clearColor.g, _clearColor.b, _clearColor.a);
    // A frame buffer's clear may have left another clear depth behind.
    glClearDepthf(1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    _depthAtClearValue = true;
    _occlusionUsable = true;
    _nextDepth = kFirstDepth;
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
    if (enable) _occlusionUsable = false;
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
        // Leaving out what later sprites paint over needs the order of drawing to be the painter's.
        const bool hide = _fastPaths && !_isDepthTestFor2D && bucket != RenderQueue::OPAQUE_3D &&
                          bucket != RenderQueue::TRANSPARENT_3D;
        const size_t queued = commands.size(), base = _hidden.size();
        _coresThisStretch = false;
        if (hide) _hidden.resize(base + queued, 0);
        size_t stretchEnd = 0;
        for (size_t i = 0; i < commands.size(); ++i) {
            if (hide && i < queued) {
                if (i >= stretchEnd)
                    stretchEnd = hideCoveredCommands(
                        commands, i, queued, base,
                        queue.getStateCommandCount(bucket) == 0 ? queue.getTrianglesCommandCount(bucket) : -1);
                if (_hidden[base + i]) {
                    ++_hiddenCommands;
                    continue;
                }
            }
            dispatchCommand(commands[i]);
        }
        flushAll();
        if (hide) _hidden.resize(base);
    }
    queue.reapplyGLState();
    _queueBeingDrawn[static_cast<size_t>(queueIndex)] = false;
}

namespace {

// Anything but a sprite or a quad batch may change where, or whether, later draws reach the pixels.
bool mayChangeWhatDrawsReach(const RenderCommand* command) {
    const RenderCommand::Type type = command->getType();
    return type != RenderCommand::Type::TRIANGLES_COMMAND && type != RenderCommand::Type::QUAD_COMMAND;
}

// A quad's corners in viewport pixels through its model-view and the projection, with their clip w;
// false when a corner is behind the eye or not a number. inDepth says whether all lie inside the depth
// range, so that none of the quad is clipped away.
bool quadInViewport(const TexturedVertex* vertices, const Mat4& mv, const Mat4& projection, float halfWidth,
                    float halfHeight, float* x, float* y, float* w, bool* inDepth) {
    const float* m = mv.m;
    const float* p = projection.m;
#if defined(__SSE__) && !defined(EMBER_NO_SIMD)
    // The four corners side by side, a lane each.
    const __m128 vx = _mm_setr_ps(vertices[0].vertices.x, vertices[1].vertices.x, vertices[2].vertices.x,
                                  vertices[3].vertices.x);
    const __m128 vy = _mm_setr_ps(vertices[0].vertices.y, vertices[1].vertices.y, vertices[2].vertices.y,
                                  vertices[3].vertices.y);
    const __m128 vz = _mm_setr_ps(vertices[0].vertices.z, vertices[1].vertices.z, vertices[2].vertices.z,
                                  vertices[3].vertices.z);
    // Row r of a column-major matrix applied to the points (a, b, c, 1).
    const auto row = [](const float* matrix, int r, __m128 a, __m128 b, __m128 c) {
        __m128 out = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(matrix[r]), a), _mm_set1_ps(matrix[12 + r]));
        out = _mm_add_ps(out, _mm_mul_ps(_mm_set1_ps(matrix[4 + r]), b));
        return _mm_add_ps(out, _mm_mul_ps(_mm_set1_ps(matrix[8 + r]), c));
    };
    const __m128 ex = row(m, 0, vx, vy, vz), ey = row(m, 1, vx, vy, vz), ez = row(m, 2, vx, vy, vz);
    const __m128 cw = row(p, 3, ex, ey, ez);
    // NaN fails the comparison too.
    if (_mm_movemask_ps(_mm_cmpgt_ps(cw, _mm_set1_ps(1e-6f))) != 0xF) return false;
    const __m128 signBit = _mm_set1_ps(-0.0f);
    const __m128 cz = row(p, 2, ex, ey, ez);
    *inDepth = _mm_movemask_ps(_mm_cmplt_ps(_mm_andnot_ps(signBit, cz), _mm_mul_ps(cw, _mm_set1_ps(0.999f)))) == 0xF;
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 px = _mm_mul_ps(_mm_add_ps(_mm_div_ps(row(p, 0, ex, ey, ez), cw), one), _mm_set1_ps(halfWidth));
    const __m128 py = _mm_mul_ps(_mm_add_ps(_mm_div_ps(row(p, 1, ex, ey, ez), cw), one), _mm_set1_ps(halfHeight));
    // Far beyond the viewport is as good as anywhere outside it; keeps the pixel numbers ints.
    const __m128 far = _mm_set1_ps(1e7f);
    if (_mm_movemask_ps(_mm_and_ps(_mm_cmplt_ps(_mm_andnot_ps(signBit, px), far),
                                   _mm_cmplt_ps(_mm_andnot_ps(signBit, py), far))) != 0xF)
        return false;
    _mm_storeu_ps(x, px);
    _mm_storeu_ps(y, py);
    _mm_storeu_ps(w, cw);
    return true;
#else
    *inDepth = true;
    for (int i = 0; i < 4; ++i) {
        const Vec3& v = vertices[i].vertices;
        const float ex = m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12];
        const float ey = m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13];
        const float ez = m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14];
        const float cw = p[3] * ex + p[7] * ey + p[11] * ez + p[15];
        if (!(cw > 1e-6f)) return false;
        const float cz = p[2] * ex + p[6] * ey + p[10] * ez + p[14];
        *inDepth = *inDepth && std::fabs(cz) < cw * 0.999f;
        x[i] = ((p[0] * ex + p[4] * ey + p[8] * ez + p[12]) / cw + 1.0f) * halfWidth;
        y[i] = ((p[1] * ex + p[5] * ey + p[9] * ez + p[13]) / cw + 1.0f) * halfHeight;
        w[i] = cw;
        // Far beyond the viewport is as good as anywhere outside it; keeps the pixel numbers ints.
        if (!(std::fabs(x[i]) < 1e7f) || !(std::fabs(y[i]) < 1e7f)) return false;
    }
    return true;
#endif
}

bool opaqueWhite(const TexturedVertex* vertices) {
    uint32_t white = kOpaqueWhite;
    for (int i = 0; i < 4; ++i) white &= colorWord(vertices[i].colors);
    return white == kOpaqueWhite;
}

}  // namespace

size_t Renderer::hideCoveredCommands(const std::vector<RenderCommand*>& commands, size_t start, size_t end,
                                     size_t base, ssize_t sprites) {
    // Without commands that may change state, the stretch is the rest: no need to go through it twice.
    size_t stop = sprites >= 0 ? end : start;
    if (sprites < 0) sprites = 0;
    for (; stop < end && !mayChangeWhatDrawsReach(commands[stop]); ++stop)
        sprites += commands[stop]->getType() == RenderCommand::Type::TRIANGLES_COMMAND;
    _coresThisStretch = false;
    if (stop == start) return start + 1;
    // One sprite alone has nothing drawn after it to hide behind.
    if (sprites < 2) return stop;
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    _coverage.reset(viewport[2], viewport[3]);
    const Mat4& projection = RenderEnvironment::get()->getProjectionMatrix();
    const float halfWidth = static_cast<float>(viewport[2]) * 0.5f;
    const float halfHeight = static_cast<float>(viewport[3]) * 0.5f;
    // The pixels the sprites left in reach, counted with overlaps.
    double reached = 0;
    // The sprites lie scattered through memory: the commands some steps ahead, then the vertices and
    // transforms of those a few steps ahead, are asked for before they are needed. (In the loop itself:
    // a helper holding only prefetches counts as free of effects, and its calls are dropped.)
    constexpr size_t kCommandsAhead = 16, kDataAhead = 6;
    // Front to back: what is drawn last is seen first.
    for (size_t k = stop; k-- > start;) {
        if (k >= start + kCommandsAhead) {
            // A triangles command's type, and its arrays and transform, lie on different lines.
            const char* ahead = reinterpret_cast<const char*>(commands[k - kCommandsAhead]);
            __builtin_prefetch(ahead);
            __builtin_prefetch(ahead + 2 * 64);
        }
        if (k >= start + kDataAhead &&
            commands[k - kDataAhead]->getType() == RenderCommand::Type::TRIANGLES_COMMAND) {
            const auto* ahead = static_cast<const TrianglesCommand*>(commands[k - kDataAhead]);
            __builtin_prefetch(ahead->getVertices());
            __builtin_prefetch(reinterpret_cast<const char*>(ahead->getVertices()) + 64);
            __builtin_prefetch(&ahead->getModelView());
        }
        if (commands[k]->getType() != RenderCommand::Type::TRIANGLES_COMMAND) continue;
        if (hideOrCover(static_cast<const TrianglesCommand*>(commands[k]), projection, halfWidth, halfHeight,
                        &reached))
            _hidden[base + k] = 1;
    }
    // Testing depth costs every fragment of the stretch; only where sprites lie several deep do the
    // fragments the cores hide pay for it.
    _coresThisStretch = reached >= kCoreOverdraw * 4.0 * static_cast<double>(halfWidth) * halfHeight;
    return stop;
}

bool Renderer::hideOrCover(const TrianglesCommand* command, const Mat4& projection, float halfWidth,
                           float halfHeight, double* reached) {
    if (command->is3D() || !isOneQuad(command)) return false;
    float x[4], y[4], w[4];
    bool inDepth = false;
    if (!quadInViewport(command->getVertices(), command->getModelView(), projection, halfWidth, halfHeight, x, y, w,
                        &inDepth))
        return false;
    const float minX = std::min({x[0], x[1], x[2], x[3]}), maxX = std::max({x[0], x[1], x[2], x[3]});
    const float minY = std::min({y[0], y[1], y[2], y[3]}), maxY = std::max({y[0], y[1], y[2], y[3]});
    // Every pixel the quad touches at all.
    if (_coverage.isCovered(static_cast<int>(std::floor(minX)), static_cast<int>(std::floor(minY)),
                            static_cast<int>(std::ceil(maxX)), static_cast<int>(std::ceil(maxY))))
        return true;
    *reached += static_cast<double>(std::max(0.0f, std::min(maxX, 2 * halfWidth) - std::max(minX, 0.0f))) *
                std::max(0.0f, std::min(maxY, 2 * halfHeight) - std::max(minY, 0.0f));
    // Its core covers only when nothing of the quad is clipped and the quad lies flat to the screen.
    const bool flat = std::fabs(w[1] - w[0]) <= 1e-6f * w[0] && std::fabs(w[2] - w[0]) <= 1e-6f * w[0] &&
                      std::fabs(w[3] - w[0]) <= 1e-6f * w[0];
    if (inDepth && flat && command->getOpaqueCore() && opaqueWhite(command->getVertices()) &&
        materialKeepsCores(command))
        coverWithCore(command, x, y);
    return false;
}

// The core is a rectangle of the texture; on a quad whose edges run along the viewport's axes it is a
// rectangle of the viewport too. Only the pixels lying wholly inside it are painted over for certain.
void Renderer::coverWithCore(const TrianglesCommand* command, const float* x, const float* y) {
    constexpr float kAligned = 1e-3f;
    const float acrossX = x[3] - x[1], acrossY = y[3] - y[1], upX = x[0] - x[1], upY = y[0] - y[1];
    const bool aligned = (std::fabs(acrossX) < kAligned || std::fabs(acrossY) < kAligned) &&
                         (std::fabs(upX) < kAligned || std::fabs(upY) < kAligned);
    if (!aligned) return;
    const TexturedVertex* corners = command->getVertices();
    const CoreMap map(corners[0].texCoords, corners[1].texCoords, corners[3].texCoords, *command->getOpaqueCore());
    if (!map.valid) return;
    float a0, b0, a1, b1;
    map.weights(map.u0, map.v0, &a0, &b0);
    map.weights(map.u1, map.v1, &a1, &b1);
    const float x0 = x[1] + acrossX * a0 + upX * b0, y0 = y[1] + acrossY * a0 + upY * b0;
    const float x1 = x[1] + acrossX * a1 + upX * b1, y1 = y[1] + acrossY * a1 + upY * b1;
    _coverage.cover(static_cast<int>(std::ceil(std::min(x0, x1))), static_cast<int>(std::ceil(std::min(y0, y1))),
                    static_cast<int>(std::floor(std::max(x0, x1))), static_cast<int>(std::floor(std::max(y0, y1))));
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
    // Room for the vertices and, at the buffer's end, the cores (with this one's when it may have one).
    const int coreRoom = command->getOpaqueCore() && _occlusionThisRender && _coresThisStretch ? 4 : 0;
    if (command->isSkipBatching() || _filledVertex + vertCount + 4 * _coreCount + coreRoom > VBO_SIZE ||
        _filledIndex + indexCount > INDEX_VBO_SIZE)
        flushTriangles();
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
    const bool white = copyTransformed(command->getVertices(), _verts + _filledVertex, vertCount,
                                       command->getModelView());
    const bool quad = isOneQuad(command);
    const int core = quad && white ? appendCore(command, _verts + _filledVertex, white) : -1;
    _batchedCommands.push_back({const_cast<TrianglesCommand*>(command), command->getMaterialID(),
                                static_cast<int>(indexCount), white, _filledVertex, core});
    if (_trianglesAreQuads && !quad) {
        // The quads so far had the quad pattern's indices at their places: those go in first.
        _trianglesAreQuads = false;
        std::memcpy(_indices, _quadIndices, sizeof(GLushort) * static_cast<size_t>(_filledIndex));
    }
    if (!_trianglesAreQuads) {
        const GLushort* indices = command->getIndices();
        const GLushort base = static_cast<GLushort>(_filledVertex);
        GLushort* target = _indices + _filledIndex;
        for (ssize_t i = 0; i < indexCount; ++i) target[i] = static_cast<GLushort>(base + indices[i]);
    }
    _filledVertex += static_cast<int>(vertCount);
    _filledIndex += static_cast<int>(indexCount);
}

bool Renderer::materialKeepsCores(const TrianglesCommand* command) {
    const uint32_t material = command->getMaterialID();
    if (material != _coreMaterial) {
        _coreMaterial = material;
        const BlendFunc blend = command->getBlendType();
        const GLProgramState* state = command->getGLProgramState();
        // Where the texel is opaque these blend to the texel itself, as drawing without blending does.
        _coreMaterialAllowed = material != MATERIAL_ID_DO_NOT_BATCH &&
                               (blend == BlendFunc::PREMULTIPLIED || blend == BlendFunc::STRAIGHT) && state &&
                               state->getGLProgram() && state->getGLProgram()->getDepthTwin();
    }
    return _coreMaterialAllowed;
}

int Renderer::appendCore(const TrianglesCommand* command, const TexturedVertex* corners, bool opaqueWhite) {
    const Rect* core = command->getOpaqueCore();
    if (!core || !opaqueWhite || !_occlusionThisRender || !_coresThisStretch || command->is3D()) return -1;
    if (!materialKeepsCores(command)) return -1;
    const CoreMap map(corners[0].texCoords, corners[1].texCoords, corners[3].texCoords, *core);
    // A core of less than a quarter of the sprite is not worth its draw.
    if (!map.valid || (map.u1 - map.u0) * (map.v1 - map.v0) * 4 < map.area) return -1;
    const Vec3& bl = corners[1].vertices;
    const Vec3 across = corners[3].vertices - bl, up = corners[0].vertices - bl;
    TexturedVertex* out = _verts + VBO_SIZE - 4 * (_coreCount + 1);
    const float texCoords[4][2] = {{map.u0, map.v0}, {map.u0, map.v1}, {map.u1, map.v0}, {map.u1, map.v1}};
    for (int i = 0; i < 4; ++i) {
        float a, b;
        map.weights(texCoords[i][0], texCoords[i][1], &a, &b);
        out[i].vertices = bl + across * a + up * b;
        out[i].texCoords = Tex2F(texCoords[i][0], texCoords[i][1]);
    }
    return _coreCount++;
}

void Renderer::appendQuads(const QuadCommand* command, ssize_t first, ssize_t count) {
    const auto* source = reinterpret_cast<const TexturedVertex*>(command->getQuads() + first);
    const bool white = copyTransformed(source, _quadVerts + _numberQuads * 4, count * 4, command->getModelView());
    _batchQuadCommands.push_back({const_cast<QuadCommand*>(command), first, count, command->getMaterialID(), white});
    _numberQuads += static_cast<int>(count);
}

void Renderer::drawRun(ssize_t startIndex, ssize_t indexCount, bool untinted) {
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indexCount), GL_UNSIGNED_SHORT,
                   reinterpret_cast<GLvoid*>(static_cast<uintptr_t>(startIndex) * sizeof(GLushort)));
    _drawnBatches += 1;
    _drawnVertices += indexCount;
    if (untinted) ++_drawnUntinted;
}

void Renderer::uploadBatchVertices(BufferRing* ring, const void* vertices, size_t bytes, GLuint elements,
                                   size_t tailBytes) {
    const int slot = ring->next;
    ring->next = (slot + 1) % BUFFER_RING_SIZE;
    if (_useVAO) {
        GL::bindVertexArray(ring->vao[slot]);
        glBindBuffer(GL_ARRAY_BUFFER, ring->vbo[slot]);
        GL::writeArrayBuffer(vertices, bytes);
        writeTail(vertices, tailBytes);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    } else {
        // Contexts without vertex arrays are the old ones: no mapping there.
        glBindBuffer(GL_ARRAY_BUFFER, ring->vbo[slot]);
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), vertices);
        writeTail(vertices, tailBytes);
        GL::setEnabledAttributes(0x7);
        GL::setTexturedVertexLayout();
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, elements);
}

void Renderer::unbindBatchBuffers() {
    if (_useVAO) {
        GL::bindVertexArray(0);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
}

template <class Command>
bool Renderer::applyRunMaterial(const Command* command, bool opaqueWhite) {
    if (opaqueWhite && _fastPaths && command->getMaterialID() != MATERIAL_ID_DO_NOT_BATCH) {
        // A material with an identity has no uniform values of its own: the twin draws it alike.
        const GLProgramState* state = command->getGLProgramState();
        GLProgram* program = state ? state->getGLProgram() : nullptr;
        if (GLProgram* untinted = program ? program->getUntintedTwin() : nullptr) {
            command->applyMaterialWith(untinted);
            return true;
        }
    }
    command->applyMaterial();
    return false;
}

namespace {

// Calls run(first, end, white) for each run of the queued entries: consecutive entries of one
// material identity (0 is a run of its own); white when every vertex of the run is opaque white.
template <class Entry, class Run>
void forEachRun(const std::vector<Entry>& entries, Run run) {
    size_t i = 0;
    while (i < entries.size()) {
        const uint32_t id = entries[i].materialID;
        bool white = entries[i].opaqueWhite;
        size_t j = i + 1;
        if (id != Renderer::MATERIAL_ID_DO_NOT_BATCH) {
            for (; j < entries.size() && entries[j].materialID == id; ++j)
                white = white && entries[j].opaqueWhite;
        }
        run(i, j, white);
        i = j;
    }
}

// Draws the queued entries run by run, each run's material applied once by apply(command, white,
// run), which says whether it drew untinted.
template <class Entry, class IndexCount, class Apply, class Draw>
void drawRuns(const std::vector<Entry>& entries, IndexCount indexCount, Apply apply, Draw draw) {
    ssize_t start = 0;
    size_t number = 0;
    forEachRun(entries, [&](size_t first, size_t end, bool white) {
        ssize_t count = 0;
        for (size_t k = first; k < end; ++k) count += indexCount(entries[k]);
        const bool untinted = apply(entries[first].command, white, number++);
        if (count > 0) draw(start, count, untinted);
        start += count;
    });
}

void writeDepth(TexturedVertex* vertices, int depth) {
    const Color4B color(static_cast<uint8_t>(depth >> 8), static_cast<uint8_t>(depth & 0xFF), 0, 255);
    for (int i = 0; i < 4; ++i) vertices[i].colors = color;
}

}  // namespace

// A run draws with its depth when each of its sprites has a core; each such sprite gets the next
// depth, on its vertices and its core's (the depth program reads it from the colour, which an
// untinted run does not need).
void Renderer::markOccludingRuns() {
    _runs.clear();
    _anyOccluding = false;
    if (_coreCount == 0) return;
    forEachRun(_batchedCommands, [this](size_t first, size_t end, bool white) {
        bool occluding = white && _coreCount > 0 && _nextDepth - static_cast<int>(end - first) > 0;
        for (size_t k = first; occluding && k < end; ++k) occluding = _batchedCommands[k].core >= 0;
        _runs.push_back({first, end, occluding});
        if (!occluding) return;
        _anyOccluding = true;
        for (size_t k = first; k < end; ++k) {
            const QueuedTriangles& entry = _batchedCommands[k];
            writeDepth(_verts + entry.firstVertex, _nextDepth);
            writeDepth(_verts + VBO_SIZE - 4 * (entry.core + 1), _nextDepth);
            --_nextDepth;
        }
    });
}

// The occluding runs' cores, last run first and each run's last sprite first (the cores lie at the
// buffer's end in reverse order), opaque, with depth test and writes.
void Renderer::drawCores() {
    GL::blendFunc(GL_ONE, GL_ZERO);
    // Depth only: the sprites draw their cores' colours themselves afterwards.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    GLProgram* applied = nullptr;
    for (size_t r = _runs.size(); r-- > 0;) {
        const RunSpan& run = _runs[r];
        if (!run.occluding) continue;
        const TrianglesCommand* command = _batchedCommands[run.first].command;
        GLProgram* program = command->getGLProgramState()->getGLProgram()->getDepthTwin();
        if (program != applied) {
            program->use();
            program->applyBuiltinUniforms(command->getModelView());
            applied = program;
        }
        GL::bindTexture2D(command->getTextureID());
        // Cores first..last of the run are quads MAX_QUADS - 1 - core of the buffer.
        const int lastCore = _batchedCommands[run.end - 1].core;
        const int count = static_cast<int>(run.end - run.first);
        drawRun(static_cast<ssize_t>(MAX_QUADS - 1 - lastCore) * 6, static_cast<ssize_t>(count) * 6);
    }
    glDepthMask(GL_FALSE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void Renderer::clearTriangleBatch() {
    _batchedCommands.clear();
    _filledVertex = 0;
    _filledIndex = 0;
    _trianglesAreQuads = true;
    _coreCount = 0;
}

void Renderer::flushTriangles() {
    if (_filledVertex <= 0 || _filledIndex <= 0 || _batchedCommands.empty()) {
        clearTriangleBatch();
        return;
    }
    markOccludingRuns();
    const size_t vertexBytes = sizeof(TexturedVertex) * static_cast<size_t>(_filledVertex);
    const size_t coreBytes = _anyOccluding ? sizeof(TexturedVertex) * 4 * static_cast<size_t>(_coreCount) : 0;
    uploadBatchVertices(&_triangleRing, _verts, vertexBytes,
                        _trianglesAreQuads || _anyOccluding ? _quadIndexBuffer : _triangleIndexBuffer, coreBytes);
    if (_anyOccluding) {
        drawCores();
        if (!_trianglesAreQuads) glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _triangleIndexBuffer);
    }
    if (!_trianglesAreQuads) {
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(sizeof(GLushort) * _filledIndex),
                        _indices);
    }
    bool depthTest = _anyOccluding;
    drawRuns(
        _batchedCommands, [](const QueuedTriangles& entry) { return static_cast<ssize_t>(entry.indexCount); },
        [this, &depthTest](const TrianglesCommand* command, bool white, size_t run) {
            const bool occluding = _anyOccluding && _runs[run].occluding;
            if (occluding != depthTest) {
                occluding ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
                depthTest = occluding;
            }
            if (!occluding) return applyRunMaterial(command, white);
            command->applyMaterialWith(command->getGLProgramState()->getGLProgram()->getDepthTwin());
            return true;
        },
        [this](ssize_t start, ssize_t count, bool untinted) { drawRun(start, count, untinted); });
    if (depthTest) glDisable(GL_DEPTH_TEST);
    if (_anyOccluding) {
        const RenderState::StateBlock* d = defaults();
        glDepthFunc(d ? d->getDepthFunction() : GL_LESS);
    }

    unbindBatchBuffers();
    clearTriangleBatch();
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
    uploadBatchVertices(&_quadRing, _quadVerts, vertexBytes, _quadIndexBuffer);
    drawRuns(
        _batchQuadCommands, [](const QueuedQuads& entry) { return entry.count * 6; },
        [this](const QuadCommand* command, bool white, size_t) { return applyRunMaterial(command, white); },
        [this](ssize_t start, ssize_t count, bool untinted) { drawRun(start, count, untinted); });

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
