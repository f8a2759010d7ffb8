#include "ember/renderer/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#if defined(__SSE2__) && !defined(EMBER_NO_SIMD)
#include <emmintrin.h>
#elif defined(__SSE__) && !defined(EMBER_NO_SIMD)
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
#include "ember/renderer/UnmaskedClear.h"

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

#if defined(__SSE__) && !defined(EMBER_NO_SIMD)
// A matrix's columns, loaded once for a run of vertices.
struct Columns {
    explicit Columns(const Mat4& mv)
        : c0(_mm_loadu_ps(mv.m)), c1(_mm_loadu_ps(mv.m + 4)), c2(_mm_loadu_ps(mv.m + 8)),
          c3(_mm_loadu_ps(mv.m + 12)) {}
    __m128 c0, c1, c2, c3;
};

// Writes in to out with its position carried by the matrix as a point; gives that position (x, y, z, w).
inline __m128 carryVertex(const Columns& m, const TexturedVertex& in, TexturedVertex& out) {
    __m128 p = _mm_add_ps(_mm_mul_ps(m.c0, _mm_set1_ps(in.vertices.x)), m.c3);
    p = _mm_add_ps(p, _mm_mul_ps(m.c1, _mm_set1_ps(in.vertices.y)));
    p = _mm_add_ps(p, _mm_mul_ps(m.c2, _mm_set1_ps(in.vertices.z)));
    // Sixteen bytes land on the position and the colour; the colour is written right after.
    _mm_storeu_ps(&out.vertices.x, p);
    std::memcpy(&out.colors, &in.colors, sizeof(TexturedVertex) - offsetof(TexturedVertex, colors));
    return p;
}
#endif

// Copies count vertices, each position transformed by mv as a point; true when every colour is
// opaque white.
inline bool copyTransformed(const TexturedVertex* source, TexturedVertex* target, ssize_t count,
                            const Mat4& mv) {
    uint32_t white = kOpaqueWhite;
#if defined(__SSE__) && !defined(EMBER_NO_SIMD)
    const Columns columns(mv);
    for (ssize_t i = 0; i < count; ++i) {
        carryVertex(columns, source[i], target[i]);
        white &= colorWord(source[i].colors);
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

// Narrows (low, high) to the z with a z < b; to nothing where no z has it (or a number is not one).
inline void keepBelow(float a, float b, float* low, float* high) {
    const float bound = b / a;
    // Written so that a bound that is not a number leaves one too, which every comparison fails.
    if (a > 0.0f) {
        *high = *high < bound ? *high : bound;
    } else if (a < 0.0f) {
        *low = *low > bound ? *low : bound;
    } else if (!(a == 0.0f && b > 0.0f)) {
        *low = std::numeric_limits<float>::infinity();
        *high = -std::numeric_limits<float>::infinity();
    }
}

// Whether a core of the quad (corners in eye space) and the quad itself, drawn through the depth
// program, draw what the plain drawing does. That program draws unclipped in depth, so every corner must
// lie inside the depth range, kept clear of its ends as the hidden-sprite walk keeps them (|clip z| <
// 0.999 clip w). And it writes the made-up depth times clip w as clip z, which comes back from the
// division by w as that very depth only where w is the same at every point of the quad; elsewhere the
// quad's pixels may come out a bit behind its own core's and be left out.
inline bool coreDrawsAsPlain(const TexturedVertex* corners, const Renderer::DepthRange& range) {
    if (!range.wByZ) return false;
    // Clip w from eye z alone: the same everywhere on a quad whose corners share z.
    const float z0 = corners[0].vertices.z;
    bool plain = range.wConstant ||
                 (corners[1].vertices.z == z0 && corners[2].vertices.z == z0 && corners[3].vertices.z == z0);
    if (range.byZ) {
        for (int i = 0; i < 4; ++i) {
            const float z = corners[i].vertices.z;
            plain = plain & (z > range.zLow) & (z < range.zHigh);
        }
        return plain;
    }
    const float* d = range.depthRow;
    const float* w = range.wRow;
    for (int i = 0; i < 4; ++i) {
        const Vec3& v = corners[i].vertices;
        const float clipZ = d[0] * v.x + d[3] + d[1] * v.y + d[2] * v.z;
        const float clipW = w[2] * v.z + w[3];
        plain = plain & (std::fabs(clipZ) < clipW * 0.999f);
    }
    return plain;
}

bool isOneQuad(const TrianglesCommand* command) {
    if (command->getVertexCount() != 4 || command->getIndexCount() != 6) return false;
    // Compared as two words: this runs for every sprite.
    uint64_t head, pattern;
    uint32_t tail, patternTail;
    std::memcpy(&head, command->getIndices(), sizeof head);
    std::memcpy(&tail, command->getIndices() + 4, sizeof tail);
    std::memcpy(&pattern, kQuadPattern, sizeof pattern);
    std::memcpy(&patternTail, kQuadPattern + 4, sizeof patternTail);
    return head == pattern && tail == patternTail;
}

// Copies a quad's four vertices, each position carried by mv as a point (as copyTransformed does), and
// writes their box and shared z into info; true when every colour is opaque white.
inline bool carryQuad(const TexturedVertex* source, TexturedVertex* target, const Mat4& mv,
                      VisitQuadPool::Info* info) {
    uint32_t white = kOpaqueWhite;
#if defined(__SSE__) && !defined(EMBER_NO_SIMD)
    const Columns columns(mv);
    const auto carry = [&](int i) {
        white &= colorWord(source[i].colors);
        return carryVertex(columns, source[i], target[i]);
    };
    const __m128 p0 = carry(0), p1 = carry(1), p2 = carry(2), p3 = carry(3);
    const __m128 low = _mm_min_ps(_mm_min_ps(p0, p1), _mm_min_ps(p2, p3));
    const __m128 high = _mm_max_ps(_mm_max_ps(p0, p1), _mm_max_ps(p2, p3));
    const __m128 ordered =
        _mm_and_ps(_mm_and_ps(_mm_cmpord_ps(p0, p1), _mm_cmpord_ps(p2, p3)), _mm_cmpord_ps(low, high));
    // (left, bottom, right, top) from the lows' x and y and the highs'.
    _mm_store_ps(info->box, _mm_movelh_ps(low, high));
    // The shared z, or NaN where the corners' z differ or a corner is not a number (the walk then takes
    // the corners one by one).
    const __m128 z = _mm_shuffle_ps(low, low, _MM_SHUFFLE(2, 2, 2, 2));
    const bool shared = (_mm_movemask_ps(_mm_cmpeq_ss(z, _mm_shuffle_ps(high, high, _MM_SHUFFLE(2, 2, 2, 2)))) & 1) &&
                        (_mm_movemask_ps(ordered) & 7) == 7;
    info->z = shared ? _mm_cvtss_f32(z) : std::numeric_limits<float>::quiet_NaN();
#else
    copyTransformed(source, target, 4, mv);
    float l[3], h[3];
    bool numbers = true;
    for (int a = 0; a < 3; ++a) {
        l[a] = h[a] = (&target[0].vertices.x)[a];
        for (int i = 0; i < 4; ++i) {
            const float v = (&target[i].vertices.x)[a];
            numbers = numbers && v == v;
            l[a] = std::min(l[a], v);
            h[a] = std::max(h[a], v);
        }
    }
    for (int i = 0; i < 4; ++i) white &= colorWord(source[i].colors);
    info->box[0] = l[0];
    info->box[1] = l[1];
    info->box[2] = h[0];
    info->box[3] = h[1];
    info->z = numbers && l[2] == h[2] ? l[2] : std::numeric_limits<float>::quiet_NaN();
#endif
    return white == kOpaqueWhite;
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

void Renderer::addQuadCommand(TrianglesCommand* command) {
    if (!command) return;
    int index = -1;
    TexturedQuad* corners = nullptr;
    VisitQuadPool::Info* info = nullptr;
    if (!_fastPaths || command->is3D() || !command->getVertices() || !isOneQuad(command) ||
        !_visitQuads.next(&index, &corners, &info)) {
        addCommand(command);
        return;
    }
    info->opaqueWhite = carryQuad(command->getVertices(), &corners->tl, command->getModelView(), info);
    info->core = command->getOpaqueCore();
    info->materialID = command->getMaterialID();
    info->skipBatching = command->isSkipBatching();
    command->useVisitQuad(index, &corners->tl);
    _renderGroups[static_cast<size_t>(_commandGroupStack.back())].pushVisitQuad(command, index);
}

void Renderer::render() {
    _isRendering = true;
    bool queued = false;
    bool threeD = false;
    _coreMaterial = MATERIAL_ID_DO_NOT_BATCH;
    _coreMaterialAllowed = false;
    for (const RenderQueue& queue : _renderGroups) {
        queued = queued || queue.size() > 0;
        threeD = threeD || queue.getSubQueueSize(RenderQueue::OPAQUE_3D) > 0 ||
                 queue.getSubQueueSize(RenderQueue::TRANSPARENT_3D) > 0;
    }
    // 3-D draws test and write depth: from here on the pass's depths would be wrong. (Those already
    // written are cleared before the first bucket that tests depth.)
    if (threeD) _occlusionUsable = false;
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
    _visitQuads.clear();
    _cullingKnown = false;
    clearTriangleBatch();
    _batchQuadCommands.clear();
    _numberQuads = 0;
    _lastMaterialID = 0;
    _lastBatchedMeshCommand = nullptr;
}

void Renderer::clear() {
    _cullingKnown = false;
    glDepthMask(GL_TRUE);
    glClearColor(_clearColor.r, _clearColor.g, _clearColor.b, _clearColor.a);
    // A frame buffer's clear may have left another clear depth behind.
    glClearDepthf(1.0f);
    // The whole screen, whatever colour mask or scissor test the last frame left.
    UnmaskedClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT).clear();
    _depthAtClearValue = true;
    _occlusionUsable = true;
    _occlusionDepths = false;
    _nextDepth = kFirstDepth;
    glDepthMask(GL_FALSE);
    if (RenderState::StateBlock* d = defaults()) d->setDepthWrite(false);
}

void Renderer::clearOcclusionDepths() {
    if (!_occlusionDepths) return;
    // They lie in the screen's depth buffer; another frame buffer's is not theirs.
    const experimental::FrameBuffer* bound = experimental::FrameBuffer::getBound();
    if (bound && !bound->isDefaultFBO()) return;
    // The pass ran only over the clear value with nothing else written: clearing gives it back. The
    // whole buffer, whatever the depth mask and the scissor box.
    glClearDepthf(1.0f);
    UnmaskedClear(GL_DEPTH_BUFFER_BIT).clear();
    _occlusionDepths = false;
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
    // What tests depth meets the depth the plain drawing leaves, not the occlusion pass's.
    if (_isDepthTestFor2D || bucket == RenderQueue::OPAQUE_3D || bucket == RenderQueue::TRANSPARENT_3D)
        clearOcclusionDepths();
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
        const std::vector<int32_t>& quads = queue.getVisitQuads(bucket);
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
                if (i >= stretchEnd) {
                    stretchEnd = hideCoveredCommands(
                        commands, quads, i, queued, base,
                        queue.getStateCommandCount(bucket) == 0 ? queue.getTrianglesCommandCount(bucket) : -1);
                    if (_coresThisStretch) prepareStretchCores();
                }
                if (_hidden[base + i]) {
                    ++_hiddenCommands;
                    continue;
                }
            }
            if (quads[i] >= 0) {
                dispatchVisitQuad(static_cast<TrianglesCommand*>(commands[i]), quads[i]);
                continue;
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

// Floor and ceiling of a number well inside the int range (the walk keeps to |x| < 1e7).
inline int floorToInt(float x) {
    const int i = static_cast<int>(x);
    return i - (static_cast<float>(i) > x);
}
inline int ceilToInt(float x) {
    const int i = static_cast<int>(x);
    return i + (static_cast<float>(i) < x);
}

}  // namespace

// A stretch's projection into viewport pixels, taken apart once for all its quads.
struct Renderer::StretchProjection {
    StretchProjection(const Mat4& projection, float halfWidthPixels, float halfHeightPixels)
        : matrix(projection), halfWidth(halfWidthPixels), halfHeight(halfHeightPixels) {
        const float* p = projection.m;
        // Clip w is 1 for every point: nothing to divide by, nothing behind the eye, every quad flat.
        affine = p[3] == 0.0f && p[7] == 0.0f && p[11] == 0.0f && p[15] == 1.0f;
        // Viewport x from eye x alone, y from y alone, depth from z alone.
        axisAligned = affine && p[1] == 0.0f && p[2] == 0.0f && p[4] == 0.0f && p[6] == 0.0f && p[8] == 0.0f &&
                      p[9] == 0.0f;
#if defined(__SSE__) && !defined(EMBER_NO_SIMD)
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) rows[r][c] = _mm_set1_ps(p[c * 4 + r]);
        boxScale = _mm_setr_ps(p[0], p[5], p[0], p[5]);
        boxOffset = _mm_setr_ps(p[12], p[13], p[12], p[13]);
        boxHalf = _mm_setr_ps(halfWidth, halfHeight, halfWidth, halfHeight);
#endif
    }

    const Mat4& matrix;
    float halfWidth, halfHeight;
    bool affine;
    bool axisAligned;
#if defined(__SSE__) && !defined(EMBER_NO_SIMD)
    // Element c of row r in every lane.
    __m128 rows[4][4];
    // What carries a box (left, bottom, right, top) under an axis-aligned projection.
    __m128 boxScale, boxOffset, boxHalf;
#endif
};

namespace {

// Four points in eye space (x, y and z of each) in viewport pixels through the projection, with their
// clip w; false when one is behind the eye or not a number. inDepth says whether all lie inside the
// depth range, so that none of the quad is clipped away.
bool eyeCornersInViewport(const float* ex, const float* ey, const float* ez,
                          const Renderer::StretchProjection& projection, float* x, float* y, float* w,
                          bool* inDepth) {
#if defined(__SSE__) && !defined(EMBER_NO_SIMD)
    // The four corners side by side, a lane each.
    const __m128 vx = _mm_loadu_ps(ex), vy = _mm_loadu_ps(ey), vz = _mm_loadu_ps(ez);
    // Row r of the projection applied to the points (vx, vy, vz, 1).
    const auto row = [&projection, vx, vy, vz](int r) {
        const __m128* e = projection.rows[r];
        __m128 out = _mm_add_ps(_mm_mul_ps(e[0], vx), e[3]);
        out = _mm_add_ps(out, _mm_mul_ps(e[1], vy));
        return _mm_add_ps(out, _mm_mul_ps(e[2], vz));
    };
    const __m128 signBit = _mm_set1_ps(-0.0f);
    const __m128 one = _mm_set1_ps(1.0f);
    __m128 cw = one, nx = row(0), ny = row(1);
    const __m128 cz = row(2);
    if (!projection.affine) {
        cw = row(3);
        // NaN fails the comparison too.
        if (_mm_movemask_ps(_mm_cmpgt_ps(cw, _mm_set1_ps(1e-6f))) != 0xF) return false;
        nx = _mm_div_ps(nx, cw);
        ny = _mm_div_ps(ny, cw);
    }
    *inDepth = _mm_movemask_ps(_mm_cmplt_ps(_mm_andnot_ps(signBit, cz), _mm_mul_ps(cw, _mm_set1_ps(0.999f)))) == 0xF;
    const __m128 px = _mm_mul_ps(_mm_add_ps(nx, one), _mm_set1_ps(projection.halfWidth));
    const __m128 py = _mm_mul_ps(_mm_add_ps(ny, one), _mm_set1_ps(projection.halfHeight));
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
    const float* p = projection.matrix.m;
    *inDepth = true;
    for (int i = 0; i < 4; ++i) {
        const float cw = projection.affine ? 1.0f : p[3] * ex[i] + p[15] + p[7] * ey[i] + p[11] * ez[i];
        if (!(cw > 1e-6f)) return false;
        const float cz = p[2] * ex[i] + p[14] + p[6] * ey[i] + p[10] * ez[i];
        *inDepth = *inDepth && std::fabs(cz) < cw * 0.999f;
        x[i] = ((p[0] * ex[i] + p[12] + p[4] * ey[i] + p[8] * ez[i]) / cw + 1.0f) * projection.halfWidth;
        y[i] = ((p[1] * ex[i] + p[13] + p[5] * ey[i] + p[9] * ez[i]) / cw + 1.0f) * projection.halfHeight;
        w[i] = cw;
        // Far beyond the viewport is as good as anywhere outside it; keeps the pixel numbers ints.
        if (!(std::fabs(x[i]) < 1e7f) || !(std::fabs(y[i]) < 1e7f)) return false;
    }
    return true;
#endif
}

// A quad's corners in viewport pixels through its model-view and the projection, as above.
bool quadInViewport(const TexturedVertex* vertices, const Mat4& mv, const Renderer::StretchProjection& projection,
                    float* x, float* y, float* w, bool* inDepth) {
    const float* m = mv.m;
    float ex[4], ey[4], ez[4];
    for (int i = 0; i < 4; ++i) {
        const Vec3& v = vertices[i].vertices;
        ex[i] = m[0] * v.x + m[12] + m[4] * v.y + m[8] * v.z;
        ey[i] = m[1] * v.x + m[13] + m[5] * v.y + m[9] * v.z;
        ez[i] = m[2] * v.x + m[14] + m[6] * v.y + m[10] * v.z;
    }
    return eyeCornersInViewport(ex, ey, ez, projection, x, y, w, inDepth);
}

// The same for corners in eye space already.
bool eyeQuadInViewport(const TexturedVertex* corners, const Renderer::StretchProjection& projection, float* x,
                       float* y, float* w, bool* inDepth) {
    const float ex[4] = {corners[0].vertices.x, corners[1].vertices.x, corners[2].vertices.x, corners[3].vertices.x};
    const float ey[4] = {corners[0].vertices.y, corners[1].vertices.y, corners[2].vertices.y, corners[3].vertices.y};
    const float ez[4] = {corners[0].vertices.z, corners[1].vertices.z, corners[2].vertices.z, corners[3].vertices.z};
    return eyeCornersInViewport(ex, ey, ez, projection, x, y, w, inDepth);
}

// A visit quad's box in viewport pixels (left, bottom, right, top) where the projection keeps the axes
// apart, and the pixels it touches (the box floored and ceiled outwards): the box's corners go where
// the quad's extreme corners go, with the same arithmetic as theirs. False when it reaches far beyond
// the viewport (as good as anywhere outside; keeps the pixel numbers ints).
inline bool quadPixels(const VisitQuadPool::Info& info, const Renderer::StretchProjection& projection, float* box,
                       int* pixels) {
#if defined(__SSE2__) && !defined(EMBER_NO_SIMD)
    __m128 v = _mm_add_ps(_mm_mul_ps(projection.boxScale, _mm_load_ps(info.box)), projection.boxOffset);
    v = _mm_mul_ps(_mm_add_ps(v, _mm_set1_ps(1.0f)), projection.boxHalf);
    if (_mm_movemask_ps(_mm_cmplt_ps(_mm_andnot_ps(_mm_set1_ps(-0.0f), v), _mm_set1_ps(1e7f))) != 0xF) return false;
    // A projection that mirrors an axis swaps that axis's ends.
    const __m128 swapped = _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 0, 3, 2));
    const __m128 low = _mm_min_ps(v, swapped), high = _mm_max_ps(v, swapped);
    const __m128 ordered = _mm_movelh_ps(low, high);
    _mm_storeu_ps(box, ordered);
    // Truncated, then one down where that went up (the low ends) or one up where it went down (the high).
    const __m128i truncated = _mm_cvttps_epi32(ordered);
    const __m128 back = _mm_cvtepi32_ps(truncated);
    const __m128 lowEnds = _mm_castsi128_ps(_mm_set_epi32(0, 0, -1, -1));
    const __m128i down = _mm_castps_si128(_mm_and_ps(_mm_cmpgt_ps(back, ordered), lowEnds));
    const __m128i up = _mm_castps_si128(_mm_andnot_ps(lowEnds, _mm_cmplt_ps(back, ordered)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels), _mm_sub_epi32(_mm_add_epi32(truncated, down), up));
    return true;
#else
    const float* p = projection.matrix.m;
    const float x0 = (p[0] * info.box[0] + p[12] + 1.0f) * projection.halfWidth;
    const float x1 = (p[0] * info.box[2] + p[12] + 1.0f) * projection.halfWidth;
    const float y0 = (p[5] * info.box[1] + p[13] + 1.0f) * projection.halfHeight;
    const float y1 = (p[5] * info.box[3] + p[13] + 1.0f) * projection.halfHeight;
    if (!(std::fabs(x0) < 1e7f && std::fabs(x1) < 1e7f && std::fabs(y0) < 1e7f && std::fabs(y1) < 1e7f))
        return false;
    box[0] = std::min(x0, x1);
    box[1] = std::min(y0, y1);
    box[2] = std::max(x0, x1);
    box[3] = std::max(y0, y1);
    pixels[0] = floorToInt(box[0]);
    pixels[1] = floorToInt(box[1]);
    pixels[2] = ceilToInt(box[2]);
    pixels[3] = ceilToInt(box[3]);
    return true;
#endif
}

bool opaqueWhite(const TexturedVertex* vertices) {
    uint32_t white = kOpaqueWhite;
    for (int i = 0; i < 4; ++i) white &= colorWord(vertices[i].colors);
    return white == kOpaqueWhite;
}

}  // namespace

void Renderer::prepareStretchCores() {
    // The cores' flush leaves the depth test off, and the other runs draw without it over the cores'
    // depths: cores only where the bucket draws without it (a state block bound before, as a mesh's,
    // turns it on for the rest of the bucket).
    const RenderState::StateBlock* state = defaults();
    if (state && state->isDepthTestEnabled()) {
        _coresThisStretch = false;
        return;
    }
    const float* p = RenderEnvironment::get()->getProjectionMatrix().m;
    DepthRange& range = _stretchDepthRange;
    for (int c = 0; c < 4; ++c) {
        range.depthRow[c] = p[c * 4 + 2];
        range.wRow[c] = p[c * 4 + 3];
    }
    range.wByZ = p[3] == 0.0f && p[7] == 0.0f;
    range.wConstant = range.wByZ && p[11] == 0.0f;
    range.byZ = range.wByZ && p[2] == 0.0f && p[6] == 0.0f;
    if (!range.byZ) return;
    // With clip z = A z + B and clip w = C z + D: A z + B < k (C z + D) and -(A z + B) < k (C z + D).
    constexpr float k = 0.999f;
    const float a = p[10], b = p[14], c = p[11], d = p[15];
    range.zLow = -std::numeric_limits<float>::infinity();
    range.zHigh = std::numeric_limits<float>::infinity();
    keepBelow(a - k * c, k * d - b, &range.zLow, &range.zHigh);
    keepBelow(-a - k * c, k * d + b, &range.zLow, &range.zHigh);
}

size_t Renderer::hideCoveredCommands(const std::vector<RenderCommand*>& commands, const std::vector<int32_t>& quads,
                                     size_t start, size_t end, size_t base, ssize_t sprites) {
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
    const float halfWidth = static_cast<float>(viewport[2]) * 0.5f;
    const float halfHeight = static_cast<float>(viewport[3]) * 0.5f;
    const StretchProjection projection(RenderEnvironment::get()->getProjectionMatrix(), halfWidth, halfHeight);
    // The pixels the sprites left in reach, counted with overlaps.
    double reached = 0;
    // Visit quads lie in order in one place. Other commands lie scattered through memory: the commands
    // some steps ahead, then the vertices and transforms of those a few steps ahead, are asked for
    // before they are needed. (In the loop itself: a helper holding only prefetches counts as free of
    // effects, and its calls are dropped.)
    constexpr size_t kCommandsAhead = 16, kDataAhead = 6;
    // Front to back: what is drawn last is seen first.
    for (size_t k = stop; k-- > start;) {
        if (quads[k] >= 0) {
            const VisitQuadPool::Info& info = _visitQuads.info(quads[k]);
            const auto* command = static_cast<const TrianglesCommand*>(commands[k]);
            float box[4];
            int pixels[4];
            if (!projection.axisAligned || info.z != info.z) {
                if (hideOrCoverQuad(quads[k], command, projection, &reached)) _hidden[base + k] = 1;
            } else if (quadPixels(info, projection, box, pixels)) {
                if (reachesOnlyCovered(box, pixels, projection, &reached)) {
                    _hidden[base + k] = 1;
                } else if (info.core && info.opaqueWhite) {
                    coverWithQuadCore(quads[k], command, projection);
                }
            }
            continue;
        }
        if (k >= start + kCommandsAhead && quads[k - kCommandsAhead] < 0) {
            // A triangles command's type, and its arrays and transform, lie on different lines.
            const char* ahead = reinterpret_cast<const char*>(commands[k - kCommandsAhead]);
            __builtin_prefetch(ahead);
            __builtin_prefetch(ahead + 2 * 64);
        }
        if (k >= start + kDataAhead && quads[k - kDataAhead] < 0 &&
            commands[k - kDataAhead]->getType() == RenderCommand::Type::TRIANGLES_COMMAND) {
            const auto* ahead = static_cast<const TrianglesCommand*>(commands[k - kDataAhead]);
            __builtin_prefetch(ahead->getVertices());
            __builtin_prefetch(reinterpret_cast<const char*>(ahead->getVertices()) + 64);
            __builtin_prefetch(&ahead->getModelView());
        }
        if (commands[k]->getType() != RenderCommand::Type::TRIANGLES_COMMAND) continue;
        if (hideOrCover(static_cast<const TrianglesCommand*>(commands[k]), projection, &reached))
            _hidden[base + k] = 1;
    }
    // Testing depth costs every fragment of the stretch; only where sprites lie several deep do the
    // fragments the cores hide pay for it.
    _coresThisStretch = reached >= kCoreOverdraw * 4.0 * static_cast<double>(halfWidth) * halfHeight;
    return stop;
}

bool Renderer::hideOrCover(const TrianglesCommand* command, const StretchProjection& projection, double* reached) {
    if (command->is3D() || !isOneQuad(command)) return false;
    float x[4], y[4], w[4];
    bool inDepth = false;
    const TexturedVertex* corners = command->getVertices();
    const bool inViewport =
        command->getVisitQuad() >= 0
            ? eyeQuadInViewport(corners, projection, x, y, w, &inDepth)
            : quadInViewport(corners, command->getModelView(), projection, x, y, w, &inDepth);
    if (!inViewport) return false;
    return hideOrCoverAt(x, y, w, inDepth, corners, command->getOpaqueCore(), opaqueWhite(corners),
                         command->getMaterialID(), command, projection, reached);
}

bool Renderer::hideOrCoverQuad(int index, const TrianglesCommand* command, const StretchProjection& projection,
                               double* reached) {
    const VisitQuadPool::Info& info = _visitQuads.info(index);
    const TexturedVertex* corners = &_visitQuads.corners(index).tl;
    float x[4], y[4], w[4];
    bool inDepth = false;
    if (!eyeQuadInViewport(corners, projection, x, y, w, &inDepth)) return false;
    return hideOrCoverAt(x, y, w, inDepth, corners, info.core, info.opaqueWhite, info.materialID, command,
                         projection, reached);
}

void Renderer::coverWithQuadCore(int index, const TrianglesCommand* command, const StretchProjection& projection) {
    const VisitQuadPool::Info& info = _visitQuads.info(index);
    const TexturedVertex* corners = &_visitQuads.corners(index).tl;
    // Nothing of the quad clipped in depth (where all corners share z, through the depth row alone).
    const float* p = projection.matrix.m;
    if (!(std::fabs(p[14] + p[10] * info.z) < 0.999f) || !materialKeepsCores(info.materialID, command)) return;
    float x[4], y[4], w[4];
    bool inDepth = false;
    if (eyeQuadInViewport(corners, projection, x, y, w, &inDepth)) coverWithCore(corners, *info.core, x, y);
}

inline bool Renderer::reachesOnlyCovered(const float* box, const int* pixels, const StretchProjection& projection,
                                         double* reached) {
    // Every pixel the quad touches at all.
    if (_coverage.isCovered(pixels[0], pixels[1], pixels[2], pixels[3])) return true;
    *reached +=
        static_cast<double>(std::max(0.0f, std::min(box[2], 2 * projection.halfWidth) - std::max(box[0], 0.0f))) *
        std::max(0.0f, std::min(box[3], 2 * projection.halfHeight) - std::max(box[1], 0.0f));
    return false;
}

bool Renderer::hideOrCoverAt(const float* x, const float* y, const float* w, bool inDepth,
                             const TexturedVertex* corners, const Rect* core, bool white, uint32_t materialID,
                             const TrianglesCommand* command, const StretchProjection& projection,
                             double* reached) {
    const float box[4] = {std::min({x[0], x[1], x[2], x[3]}), std::min({y[0], y[1], y[2], y[3]}),
                          std::max({x[0], x[1], x[2], x[3]}), std::max({y[0], y[1], y[2], y[3]})};
    const int pixels[4] = {floorToInt(box[0]), floorToInt(box[1]), ceilToInt(box[2]), ceilToInt(box[3])};
    if (reachesOnlyCovered(box, pixels, projection, reached)) return true;
    // Its core covers only when nothing of the quad is clipped and the quad lies flat to the screen.
    const bool flat = projection.affine ||
                      (std::fabs(w[1] - w[0]) <= 1e-6f * w[0] && std::fabs(w[2] - w[0]) <= 1e-6f * w[0] &&
                       std::fabs(w[3] - w[0]) <= 1e-6f * w[0]);
    if (inDepth && flat && core && white && materialKeepsCores(materialID, command))
        coverWithCore(corners, *core, x, y);
    return false;
}

// The core is a rectangle of the texture; on a quad whose edges run along the viewport's axes it is a
// rectangle of the viewport too. Only the pixels lying wholly inside it are painted over for certain.
void Renderer::coverWithCore(const TexturedVertex* corners, const Rect& core, const float* x, const float* y) {
    constexpr float kAligned = 1e-3f;
    const float acrossX = x[3] - x[1], acrossY = y[3] - y[1], upX = x[0] - x[1], upY = y[0] - y[1];
    const bool aligned = (std::fabs(acrossX) < kAligned || std::fabs(acrossY) < kAligned) &&
                         (std::fabs(upX) < kAligned || std::fabs(upY) < kAligned);
    if (!aligned) return;
    const CoreMap map(corners[0].texCoords, corners[1].texCoords, corners[3].texCoords, core);
    if (!map.valid) return;
    float a0, b0, a1, b1;
    map.weights(map.u0, map.v0, &a0, &b0);
    map.weights(map.u1, map.v1, &a1, &b1);
    const float x0 = x[1] + acrossX * a0 + upX * b0, y0 = y[1] + acrossY * a0 + upY * b0;
    const float x1 = x[1] + acrossX * a1 + upX * b1, y1 = y[1] + acrossY * a1 + upY * b1;
    // Far beyond the viewport is as good as its edge; keeps the pixel numbers ints.
    const auto clamp = [](float v) { return std::max(-1e7f, std::min(v, 1e7f)); };
    _coverage.cover(ceilToInt(clamp(std::min(x0, x1))), ceilToInt(clamp(std::min(y0, y1))),
                    floorToInt(clamp(std::max(x0, x1))), floorToInt(clamp(std::max(y0, y1))));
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
    endBatchesOtherThanTriangles();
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
    makeRoomForTriangles(vertCount, indexCount, command->getOpaqueCore() != nullptr, command->isSkipBatching());
    appendTriangles(command);
    if (command->isSkipBatching()) flushTriangles();
}

void Renderer::endBatchesOtherThanTriangles() {
    endMeshBatch();
    if (_numberQuads > 0) {
        flushQuads();
        _lastMaterialID = 0;
    }
}

void Renderer::makeRoomForTriangles(ssize_t vertCount, ssize_t indexCount, bool core, bool skipBatching) {
    // Room for the vertices and, at the buffer's end, the cores (with this one's when it may have one).
    const int coreRoom = core && _occlusionThisRender && _coresThisStretch ? 4 : 0;
    if (skipBatching || _filledVertex + vertCount + 4 * _coreCount + coreRoom > VBO_SIZE ||
        _filledIndex + indexCount > INDEX_VBO_SIZE)
        flushTriangles();
}

// A visit quad's corners are in model-view space already, and what the batch needs lies beside them.
void Renderer::dispatchVisitQuad(TrianglesCommand* command, int index) {
    const VisitQuadPool::Info& quad = _visitQuads.info(index);
    endBatchesOtherThanTriangles();
    makeRoomForTriangles(4, 6, quad.core != nullptr, quad.skipBatching);
    TexturedVertex* target = _verts + _filledVertex;
    std::memcpy(static_cast<void*>(target), &_visitQuads.corners(index), sizeof(TexturedQuad));
    const int core = quad.opaqueWhite ? appendCore(command, quad.core, quad.materialID, target) : -1;
    _batchedCommands.push_back({command, quad.materialID, 6, quad.opaqueWhite, _filledVertex, core});
    if (!_trianglesAreQuads) {
        const GLushort base = static_cast<GLushort>(_filledVertex);
        for (int i = 0; i < 6; ++i) _indices[_filledIndex + i] = static_cast<GLushort>(base + kQuadPattern[i]);
    }
    _filledVertex += 4;
    _filledIndex += 6;
    if (quad.skipBatching) flushTriangles();
}

void Renderer::dispatchMesh(MeshCommand* command) {
    flushBatches2D();
    _lastMaterialID = 0;
    // A mesh's state may test depth, even in a 2-D bucket.
    clearOcclusionDepths();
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
    TexturedVertex* target = _verts + _filledVertex;
    bool white;
    if (command->getVisitQuad() >= 0) {
        // Carried into model-view space when it was queued.
        std::memcpy(target, command->getVertices(), sizeof(TexturedVertex) * static_cast<size_t>(vertCount));
        white = vertCount == 4 && opaqueWhite(target);
    } else {
        white = copyTransformed(command->getVertices(), target, vertCount, command->getModelView());
    }
    const bool quad = isOneQuad(command);
    const int core = quad && white && !command->is3D()
                         ? appendCore(command, command->getOpaqueCore(), command->getMaterialID(), target)
                         : -1;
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

bool Renderer::materialKeepsCores(uint32_t material, const TrianglesCommand* command) {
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

int Renderer::appendCore(const TrianglesCommand* command, const Rect* core, uint32_t materialID,
                         const TexturedVertex* corners) {
    if (!core || !_occlusionThisRender || !_coresThisStretch) return -1;
    if (!materialKeepsCores(materialID, command)) return -1;
    const CoreMap map(corners[0].texCoords, corners[1].texCoords, corners[3].texCoords, *core);
    // A core of less than a quarter of the sprite is not worth its draw.
    if (!map.valid || (map.u1 - map.u0) * (map.v1 - map.v0) * 4 < map.area) return -1;
    if (!coreDrawsAsPlain(corners, _stretchDepthRange)) return -1;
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
    _occlusionDepths = true;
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
    if (!_cullingKnown || _cullingFor != environment) {
        _cullingKnown = environment->getScreenCulling(&_culling);
        _cullingFor = environment;
    }
    if (_cullingKnown ? !_culling.culls : !environment->cullsAgainstScreen()) return true;

    Rect visibleRect = _cullingKnown ? _culling.visibleRect : environment->getVisibleRect();
    const float hSizeX = size.width / 2;
    const float hSizeY = size.height / 2;
    Vec3 center(hSizeX, hSizeY, 0.0f);
    transform.transformPoint(&center);
    Vec2 projected;
    if (!_cullingKnown) {
        projected = environment->projectToWindow(center);
    } else if (!_culling.throughCamera) {
        projected = Vec2(center.x, center.y);
    } else {
        // As the camera projects.
        Vec4 clip;
        _culling.viewProjection.transformVector(Vec4(center.x, center.y, center.z, 1.0f), &clip);
        if (clip.w != 0.0f) {
            clip.x /= clip.w;
            clip.y /= clip.w;
        }
        projected = Vec2((clip.x + 1.0f) * 0.5f * _culling.windowWidth, (clip.y + 1.0f) * 0.5f * _culling.windowHeight);
    }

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
