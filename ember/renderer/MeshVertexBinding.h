#pragma once

#include <GLES2/gl2.h>

#include <cstdint>
#include <vector>

#include "ember/core/Ref.h"
#include "ember/renderer/AttributeValue.h"

namespace ember {

class GLProgramState;

// How a mesh's interleaved vertices feed the attributes of one program state: the attribute values
// (and their mask) and, where vertex arrays exist, a vertex array holding them with the mesh's
// buffers. Bindings are shared: one per mesh and program state while any pass holds it.
class MeshVertexBinding : public Ref {
public:
    // What a mesh's vertices carry, in the order of the attribute-name table.
    enum AttributeKind {
        POSITION,
        COLOR,
        TEX_COORD,
        TEX_COORD1,
        TEX_COORD2,
        TEX_COORD3,
        NORMAL,
        BLEND_WEIGHT,
        BLEND_INDEX,
        ATTRIBUTE_KIND_MAX,
    };
    // The program attribute each kind is read into.
    static const char* const ATTRIBUTE_NAMES[ATTRIBUTE_KIND_MAX];

    struct Attribute {
        AttributeKind kind = POSITION;
        GLint size = 0;
        GLenum type = GL_FLOAT;
        GLboolean normalized = GL_FALSE;
    };
    // A mesh in GL buffers: its vertices hold the attributes one after another, in this order.
    struct Mesh {
        GLuint vertexBuffer = 0;
        GLuint indexBuffer = 0;
        std::vector<Attribute> attributes;
    };

    // The binding of the mesh to the program state: the one already made for an equal mesh and the
    // same state, else a new one, autoreleased. Null without a program state or with an attribute of
    // an unknown kind or type.
    static MeshVertexBinding* create(const Mesh& mesh, GLProgramState* programState);
    // How many bindings are alive (and so shared).
    static size_t getCachedBindingCount();

    ~MeshVertexBinding() override;

    // Its vertex array, or the mesh's buffers with exactly its attribute arrays enabled and pointed.
    void bind();
    // Vertex array 0, or no array and element buffers.
    void unbind();

    const Mesh& getMesh() const { return _mesh; }
    GLProgramState* getGLProgramState() const { return _programState; }
    uint32_t getVertexAttribsFlags() const { return _vertexAttribsFlags; }
    GLuint getVAO() const { return _vao; }

protected:
    MeshVertexBinding() = default;
    bool init(const Mesh& mesh, GLProgramState* programState);

private:
    void buildVAO();
    void applyAttributes();

    Mesh _mesh;
    GLProgramState* _programState = nullptr;
    std::vector<AttributeValue> _attributes;
    uint32_t _vertexAttribsFlags = 0;
    GLuint _vao = 0;
};

}  // namespace ember
