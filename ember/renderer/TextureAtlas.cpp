/*
 * Keeps an array of textured quads in memory and draws ranges of it with one GL call per range.
 * Edits change the array and set a dirty flag; the next draw copies the quads in use to the vertex
 * buffer and clears it. Indices depend on the capacity alone, so they are written and uploaded at
 * set-up and on resize. Drawing goes through a vertex array object where the GPU supports one and
 * otherwise binds the buffers and attributes for each draw. A current GL context is needed for
 * set-up, resizing, drawing and destruction.
 */
#include "ember/renderer/TextureAtlas.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "ember/core/Log.h"
#include "ember/renderer/BufferUpload.h"
#include "ember/renderer/GLCapabilities.h"
#include "ember/renderer/GLExtensions.h"
#include "ember/renderer/GLStateCache.h"
#include "ember/renderer/RenderEnvironment.h"
#include "ember/renderer/Renderer.h"
#include "ember/renderer/Texture2D.h"

namespace ember {

namespace {

constexpr size_t kQuadBytes = sizeof(TexturedQuad);
constexpr size_t kIndicesPerQuad = 6;
// Two triangles of three 16-bit indices: 12 bytes per quad.
constexpr size_t kQuadIndexBytes = kIndicesPerQuad * sizeof(GLushort);

bool validCapacity(ssize_t capacity) {
    return capacity >= 0 && capacity <= TextureAtlas::kMaxCapacity;
}

}  // namespace

TextureAtlas* TextureAtlas::createWithTexture(Texture2D* texture, ssize_t capacity) {
    return createAutoreleased(new (std::nothrow) TextureAtlas(), &TextureAtlas::initWithTexture, texture,
                              capacity);
}

TextureAtlas::TextureAtlas() = default;

// free accepts the null arrays of an empty atlas. The texture reference taken by setTexture is
// given back here.
TextureAtlas::~TextureAtlas() {
    std::free(_quads);
    std::free(_indices);
    _quads = nullptr;
    _indices = nullptr;
    releaseBuffers();
    if (_texture) _texture->release();
    _texture = nullptr;
}

// Sets the names to 0, so a second call deletes nothing. That lets initWithTexture call it on a
// new atlas as well as on a used one.
void TextureAtlas::releaseBuffers() {
    if (_buffersVBO[0] || _buffersVBO[1]) glDeleteBuffers(2, _buffersVBO);
    _buffersVBO[0] = _buffersVBO[1] = 0;
    if (_VAOname) {
        glExtensionFunctions().deleteVertexArraysOES(1, &_VAOname);
        // GL falls back to vertex array 0 when the bound one is deleted; binding 0 here gives the
        // same state whichever was bound.
        GL::bindVertexArray(0);
    }
    _VAOname = 0;
}

std::string TextureAtlas::getDescription() const {
    char text[64];
    std::snprintf(text, sizeof text, "<TextureAtlas | totalQuads = %d>", static_cast<int>(_totalQuads));
    return text;
}

bool TextureAtlas::initWithTexture(Texture2D* texture, ssize_t capacity) {
    // Checked before anything is freed, so a refused capacity leaves the atlas as it was.
    if (!validCapacity(capacity)) {
        log("TextureAtlas::initWithTexture: capacity %zd is outside 0 to %zd quads", capacity, kMaxCapacity);
        return false;
    }
    // A second initialisation starts over.
    std::free(_quads);
    std::free(_indices);
    _quads = nullptr;
    _indices = nullptr;
    releaseBuffers();

    _totalQuads = 0;
    _capacity = capacity;
    setTexture(texture);

    if (capacity > 0) {
        _quads = static_cast<TexturedQuad*>(std::calloc(static_cast<size_t>(capacity), kQuadBytes));
        _indices = static_cast<GLushort*>(std::calloc(static_cast<size_t>(capacity), kQuadIndexBytes));
        // One of the two may have succeeded, so both are freed; the atlas is left empty, without
        // its texture.
        if (!_quads || !_indices) {
            log("TextureAtlas::initWithTexture: out of memory for %zd quads", capacity);
            std::free(_quads);
            std::free(_indices);
            _quads = nullptr;
            _indices = nullptr;
            _capacity = 0;
            setTexture(nullptr);
            return false;
        }
    }

    // Must come before setupBuffers, which uploads the indices; drawing later refreshes the quads
    // alone.
    fillIndices();
    setupBuffers();
    _dirty = true;
    return true;
}

// Retaining first keeps the texture alive when the same one is set again and this atlas holds its
// last reference.
void TextureAtlas::setTexture(Texture2D* texture) {
    if (texture) texture->retain();
    if (_texture) _texture->release();
    _texture = texture;
}

// The caller may write through the pointer, so the quads count as changed. A draw clears the flag,
// so later writes need a new call, and resize can move the array.
TexturedQuad* TextureAtlas::getQuads() {
    _dirty = true;
    return _quads;
}

void TextureAtlas::fillIndices() {
    for (ssize_t i = 0; i < _capacity; ++i) {
        // A quad owns four consecutive vertices, and its two triangles share the edge between the
        // second and third. Quad 2 gives 8, 9, 10 and 11, 10, 9. Quad 16383 is the last that
        // 16-bit indices can reach: 16383 * 4 + 3 = 65535.
        const GLushort base = static_cast<GLushort>(i * 4);
        GLushort* index = _indices + i * static_cast<ssize_t>(kIndicesPerQuad);
        index[0] = base;
        index[1] = base + 1;
        index[2] = base + 2;
        index[3] = base + 3;
        index[4] = base + 2;
        index[5] = base + 1;
    }
}

void TextureAtlas::setupBuffers() {
    // Decided once per set-up; the draw calls follow this flag so that they match the objects
    // created here.
    _useVAO = GLCapabilities::supportsVertexArrayObject();
    if (_useVAO) {
        createBuffersWithVAO();
    } else {
        glGenBuffers(2, _buffersVBO);
        uploadBuffers();
    }
}

void TextureAtlas::createBuffersWithVAO() {
    glExtensionFunctions().genVertexArraysOES(1, &_VAOname);
    GL::bindVertexArray(_VAOname);
    glGenBuffers(2, _buffersVBO);
    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    // Sized for the full capacity, not for the quads in use, so later uploads fit without a new
    // allocation.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kQuadBytes * static_cast<size_t>(_capacity)),
                 _quads, GL_DYNAMIC_DRAW);
    // The arrays enabled here belong to the vertex array, not to the cached default one.
    for (GLuint i = 0; i < 3; ++i) glEnableVertexAttribArray(i);
    GL::setTexturedVertexLayout();
    // The element buffer binding is part of the vertex array's state, so it must be made while the
    // array is bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(kQuadIndexBytes * static_cast<size_t>(_capacity)), _indices,
                 GL_STATIC_DRAW);
    // The vertex array is unbound first; clearing the element buffer while it was bound would
    // erase that buffer from it.
    GL::bindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void TextureAtlas::uploadBuffers() {
    // With array 0 bound, the element buffer bindings below cannot alter another vertex array.
    // After a resize the buffers keep their names, so an existing vertex array still refers to
    // them.
    GL::bindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kQuadBytes * static_cast<size_t>(_capacity)),
                 _quads, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(kQuadIndexBytes * static_cast<size_t>(_capacity)), _indices,
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

bool TextureAtlas::updateQuad(const TexturedQuad* quad, ssize_t index) {
    if (!quad || index < 0 || index >= _capacity) {
        log("TextureAtlas::updateQuad: cannot update quad %zd of an atlas with room for %zd", index,
            _capacity);
        return false;
    }
    // Writing past the end extends the quads in use: index 5 with 2 in use makes 6, and slots 2 to
    // 4 are drawn with whatever they hold.
    if (index + 1 > _totalQuads) _totalQuads = index + 1;
    _quads[index] = *quad;
    _dirty = true;
    return true;
}

bool TextureAtlas::insertQuad(const TexturedQuad* quad, ssize_t index) {
    // An index equal to the number in use appends. The room is checked as well, because the shift
    // below writes one slot past the last quad in use.
    if (!quad || index < 0 || index > _totalQuads || _totalQuads >= _capacity) {
        log("TextureAtlas::insertQuad: cannot insert a quad at %zd of %zd quads in use, room for %zd", index,
            _totalQuads, _capacity);
        return false;
    }
    const ssize_t after = _totalQuads - index;
    // Inserting at 1 of 3 quads moves two up by one slot; memmove is needed because the ranges
    // overlap. The new quad is copied after the shift, so it must not point into the slots being
    // moved.
    if (after > 0) std::memmove(&_quads[index + 1], &_quads[index], kQuadBytes * static_cast<size_t>(after));
    _totalQuads += 1;
    _quads[index] = *quad;
    _dirty = true;
    return true;
}

bool TextureAtlas::removeQuad(ssize_t index) {
    if (index < 0 || index >= _totalQuads) {
        log("TextureAtlas::removeQuad: cannot remove quad %zd of %zd quads in use", index, _totalQuads);
        return false;
    }
    const ssize_t after = _totalQuads - index - 1;
    // Closes the gap and keeps the drawing order. The old last slot keeps its contents but is no
    // longer counted.
    if (after > 0) std::memmove(&_quads[index], &_quads[index + 1], kQuadBytes * static_cast<size_t>(after));
    _totalQuads -= 1;
    _dirty = true;
    return true;
}

bool TextureAtlas::addToTotalQuads(ssize_t amount) {
    const ssize_t total = _totalQuads + amount;
    // The amount may be negative: with 10 quads in use and room for 16, amounts from -10 to 6
    // pass.
    if (total < 0 || total > _capacity) {
        log("TextureAtlas::addToTotalQuads: %zd quads in use plus %zd is outside the room for %zd",
            _totalQuads, amount, _capacity);
        return false;
    }
    _totalQuads = total;
    return true;
}

bool TextureAtlas::resize(ssize_t capacity) {
    if (capacity == _capacity) return true;
    if (!validCapacity(capacity)) {
        log("TextureAtlas::resize: cannot resize to %zd quads; the capacity stays %zd", capacity, _capacity);
        return false;
    }
    const ssize_t oldCapacity = _capacity;
    // Shrinking cuts off the quads beyond the new capacity.
    if (_totalQuads > capacity) _totalQuads = capacity;
    _capacity = capacity;

    TexturedQuad* quads = nullptr;
    GLushort* indices = nullptr;
    bool allocated = true;
    // What realloc does with size 0 depends on the library, so both arrays are freed outright and
    // the null locals are stored below.
    if (capacity == 0) {
        std::free(_quads);
        std::free(_indices);
    } else {
        quads = static_cast<TexturedQuad*>(std::realloc(_quads, kQuadBytes * static_cast<size_t>(capacity)));
        if (quads) {
            // Stored at once because realloc has already given up the old block. If the other
            // array then fails, the clean-up frees valid pointers.
            _quads = quads;
        } else {
            allocated = false;
        }
        indices =
            static_cast<GLushort*>(std::realloc(_indices, kQuadIndexBytes * static_cast<size_t>(capacity)));
        if (indices) {
            _indices = indices;
        } else {
            allocated = false;
        }
    }
    if (!allocated) {
        log("TextureAtlas::resize: out of memory resizing to %zd quads; the atlas is emptied", capacity);
        std::free(_quads);
        std::free(_indices);
        _quads = nullptr;
        _indices = nullptr;
        _totalQuads = 0;
        _capacity = 0;
        return false;
    }
    _quads = quads;
    _indices = indices;
    if (capacity > oldCapacity) {
        // realloc leaves the added part undefined; it is zeroed to match what calloc gives a new
        // atlas.
        std::memset(static_cast<void*>(&_quads[oldCapacity]), 0,
                    kQuadBytes * static_cast<size_t>(capacity - oldCapacity));
        std::memset(&_indices[oldCapacity * static_cast<ssize_t>(kIndicesPerQuad)], 0,
                    kQuadIndexBytes * static_cast<size_t>(capacity - oldCapacity));
    }

    fillIndices();
    // Both buffers get new storage for the new capacity, so the whole index list is sent again.
    uploadBuffers();
    _dirty = true;
    return true;
}

void TextureAtlas::drawQuads() {
    drawQuadRange(_totalQuads, 0);
}

// The vertex buffer must already be bound to GL_ARRAY_BUFFER. All quads in use are copied, even
// for a draw of a smaller range, so a cleared flag holds for the other ranges too.
void TextureAtlas::uploadQuads() {
    const size_t bytes = kQuadBytes * static_cast<size_t>(_totalQuads);
    if (_useVAO) {
        GL::uploadArrayBuffer(_quads, bytes, kQuadBytes * static_cast<size_t>(_capacity));
    } else {
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), _quads);
    }
    _dirty = false;
}

void TextureAtlas::drawQuadRange(ssize_t n, ssize_t start) {
    if (n == 0) return;
    // Comparing with the difference avoids overflow in start + n. With 10 in use, 4 quads can
    // start at 6 but not at 7.
    if (n < 0 || start < 0 || start > _totalQuads - n) {
        log("TextureAtlas::drawQuadRange: cannot draw %zd quads from %zd of %zd quads in use", n, start,
            _totalQuads);
        return;
    }
    GL::bindTexture2D(_texture ? _texture->getName() : 0);

    const GLsizei indexCount = static_cast<GLsizei>(n * static_cast<ssize_t>(kIndicesPerQuad));
    // With an element buffer bound, GL takes this pointer as a byte offset into it: quad 5 starts
    // at byte 60.
    const GLvoid* offset = reinterpret_cast<GLvoid*>(static_cast<uintptr_t>(start) * kQuadIndexBytes);
    if (_useVAO) {
        if (_dirty) {
            // GL_ARRAY_BUFFER is not part of a vertex array's state, so the upload can run before
            // the array is bound.
            glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
            uploadQuads();
            glBindBuffer(GL_ARRAY_BUFFER, 0);
        }
        GL::bindVertexArray(_VAOname);
        glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, offset);
        GL::bindVertexArray(0);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
        if (_dirty) uploadQuads();
        // The mask enables attributes 0, 1 and 2. The layout call after it records the buffer
        // bound at that moment, so the vertex buffer must still be bound.
        GL::setEnabledAttributes(0x7);
        GL::setTexturedVertexLayout();
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
        glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, offset);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }

    if (Renderer* renderer = RenderEnvironment::get()->getRenderer()) {
        renderer->addDrawnBatches(1);
        // Counts indices, six per quad, not the four stored vertices.
        renderer->addDrawnVertices(indexCount);
    }
}

}  // namespace ember
