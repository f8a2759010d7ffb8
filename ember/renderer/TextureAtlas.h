#pragma once

#include <GLES2/gl2.h>
#include <sys/types.h>

#include <string>

#include "ember/core/Ref.h"
#include "ember/renderer/VertexTypes.h"

namespace ember {

class Texture2D;

// One texture and a growable array of textured quads with their index array and GL buffers; any run
// of the quads draws with one call. Quads are in node space: the caller sets the program, its
// uniforms and the blend function before drawing. Indices are 16-bit, so an atlas holds at most
// kMaxCapacity quads; an index or range outside the quads is refused with a log line. Main thread
// only.
class TextureAtlas : public Ref {
public:
    static constexpr ssize_t kMaxCapacity = 16384;

    // Null when the capacity is outside 0 to kMaxCapacity or memory runs out.
    static TextureAtlas* createWithTexture(Texture2D* texture, ssize_t capacity);

    TextureAtlas();
    ~TextureAtlas() override;

    virtual std::string getDescription() const;

    // Retains the texture and makes room for `capacity` quads.
    bool initWithTexture(Texture2D* texture, ssize_t capacity);

    ssize_t getTotalQuads() const { return _totalQuads; }
    ssize_t getCapacity() const { return _capacity; }
    Texture2D* getTexture() const { return _texture; }
    // Retains the new texture, then releases the old one.
    void setTexture(Texture2D* texture);
    // The caller may write into the array, so the quads count as changed.
    TexturedQuad* getQuads();
    bool isDirty() const { return _dirty; }
    void setDirty(bool dirty) { _dirty = dirty; }

    // Stores the quad at index (below the capacity); the quads in use grow to cover it.
    bool updateQuad(const TexturedQuad* quad, ssize_t index);
    // Moves the quads from index (at most the quads in use) up by one and stores the quad there; needs
    // a free slot.
    bool insertQuad(const TexturedQuad* quad, ssize_t index);
    // Moves the quads after index down by one.
    bool removeQuad(ssize_t index);
    void removeAllQuads() { _totalQuads = 0; }
    // The quads in use grow (or shrink) by amount, within 0 and the capacity.
    bool addToTotalQuads(ssize_t amount);

    // Reallocates for `capacity` quads (0 to kMaxCapacity), keeping the quads that still fit. When memory
    // runs out the atlas is left empty.
    bool resize(ssize_t capacity);

    void drawQuads();
    // n quads from quad start, within the quads in use.
    void drawQuadRange(ssize_t n, ssize_t start);

private:
    void fillIndices();
    void setupBuffers();
    void createBuffersWithVAO();
    void uploadBuffers();
    void uploadQuads();
    void releaseBuffers();

    GLushort* _indices = nullptr;
    GLuint _VAOname = 0;
    GLuint _buffersVBO[2] = {0, 0};
    bool _dirty = false;
    ssize_t _totalQuads = 0;
    ssize_t _capacity = 0;
    Texture2D* _texture = nullptr;
    TexturedQuad* _quads = nullptr;
    // Whether the buffers were set up in a vertex-array object (decided once, at initialisation).
    bool _useVAO = false;
};

}  // namespace ember
