/*
 * Matches a mesh's vertex layout to the attributes of a program and shares the result. create
 * looks for a live binding of an equal mesh and the same program state before making one. init
 * checks the layout, works out stride and offsets, and records them in a vertex array where
 * supported. bind selects that array or sets up buffers and attributes afresh, and unbind follows
 * the same choice. The list of live bindings retains nothing, so the destructor takes each one
 * out.
 */
#include "ember/renderer/MeshVertexBinding.h"

#include <algorithm>
#include <new>

#include "ember/core/Log.h"
#include "ember/renderer/GLCapabilities.h"
#include "ember/renderer/GLExtensions.h"
#include "ember/renderer/GLProgram.h"
#include "ember/renderer/GLProgramState.h"
#include "ember/renderer/GLStateCache.h"

namespace ember {

// Indexed by attribute kind, so the order here must follow the kinds' values.
const char* const MeshVertexBinding::ATTRIBUTE_NAMES[ATTRIBUTE_KIND_MAX] = {
    "a_position",  "a_color",  "a_texCoord",    "a_texCoord1",  "a_texCoord2",
    "a_texCoord3", "a_normal", "a_blendWeight", "a_blendIndex",
};

namespace {

// Every binding alive, so that passes over the same mesh and program state share one.
std::vector<MeshVertexBinding*>& cachedBindings() {
    static std::vector<MeshVertexBinding*> bindings;
    return bindings;
}

bool sameMesh(const MeshVertexBinding::Mesh& a, const MeshVertexBinding::Mesh& b) {
    // The order of attributes counts, because it fixes their offsets: position then normal is not
    // the same mesh as normal then position.
    return a.vertexBuffer == b.vertexBuffer && a.indexBuffer == b.indexBuffer &&
           std::equal(a.attributes.begin(), a.attributes.end(), b.attributes.begin(), b.attributes.end(),
                      [](const MeshVertexBinding::Attribute& x, const MeshVertexBinding::Attribute& y) {
                          return x.kind == y.kind && x.size == y.size && x.type == y.type &&
                                 x.normalized == y.normalized;
                      });
}

// Bytes of one component; 0 for a type a vertex attribute cannot have.
GLsizei componentBytes(GLenum type) {
    switch (type) {
        case GL_BYTE:
        case GL_UNSIGNED_BYTE:
            return 1;
        case GL_SHORT:
        case GL_UNSIGNED_SHORT:
            return 2;
        case GL_FLOAT:
        case GL_FIXED:
            return 4;
        default:
            return 0;
    }
}

}  // namespace

MeshVertexBinding* MeshVertexBinding::create(const Mesh& mesh, GLProgramState* programState) {
    for (MeshVertexBinding* binding : cachedBindings()) {
        // A shared binding comes back without an extra retain, so a caller that keeps it must
        // retain it.
        if (binding->_programState == programState && sameMesh(binding->_mesh, mesh)) return binding;
    }
    return createAutoreleased(new (std::nothrow) MeshVertexBinding(), &MeshVertexBinding::init, mesh,
                              programState);
}

size_t MeshVertexBinding::getCachedBindingCount() {
    return cachedBindings().size();
}

bool MeshVertexBinding::init(const Mesh& mesh, GLProgramState* programState) {
    if (!programState || !programState->getGLProgram()) {
        log("MeshVertexBinding::init: a mesh binding needs a program state with a program");
        return false;
    }
    // The stride has to be known before any pointer is set, hence a first pass over the
    // attributes. Three floats of position, three of normal and two of texture coordinates give 12
    // + 12 + 8 = 32 bytes.
    GLsizei sizePerVertex = 0;
    for (const Attribute& attribute : mesh.attributes) {
        const GLsizei bytes = componentBytes(attribute.type);
        const int kind = static_cast<int>(attribute.kind);
        // The kind is checked because it indexes ATTRIBUTE_NAMES below; GL accepts 1 to 4
        // components.
        if (kind < 0 || kind >= ATTRIBUTE_KIND_MAX || bytes == 0 || attribute.size < 1 ||
            attribute.size > 4) {
            log("MeshVertexBinding::init: a mesh attribute of kind %d, type 0x%x and %d components cannot be "
                "bound",
                kind, attribute.type, attribute.size);
            // Nothing has been retained or added to the list at this point.
            return false;
        }
        sizePerVertex += bytes * attribute.size;
    }

    _mesh = mesh;
    _programState = programState;
    _programState->retain();
    // Attributes the program does not read are stepped over, not bound.
    GLProgram* program = programState->getGLProgram();
    uintptr_t offset = 0;
    for (const Attribute& attribute : mesh.attributes) {
        GLProgram::AttributeInfo* info = program->getAttribute(ATTRIBUTE_NAMES[attribute.kind]);
        if (info) {
            AttributeValue value(info);
            value.setPointer(attribute.size, attribute.type, attribute.normalized, sizePerVertex,
                             reinterpret_cast<GLvoid*>(offset));
            _attributes.push_back(value);
            // One bit per attribute index: index 2 sets 0x4.
            _vertexAttribsFlags |= 1u << info->index;
        }
        // Advances for unread attributes too. In the 32-byte layout above, texture coordinates
        // stay at offset 24 even if the program has no normal.
        offset += static_cast<uintptr_t>(componentBytes(attribute.type) * attribute.size);
    }
    // Needs the attribute values and flags gathered above.
    if (GLCapabilities::supportsVertexArrayObject()) buildVAO();
    // Only a fully initialised binding is listed, so create cannot hand out a failed one.
    cachedBindings().push_back(this);
    return true;
}

MeshVertexBinding::~MeshVertexBinding() {
    auto& bindings = cachedBindings();
    // Without this, create would compare against, and could return, a destroyed binding.
    bindings.erase(std::remove(bindings.begin(), bindings.end(), this), bindings.end());
    if (_vao) {
        GL::bindVertexArray(0);
        glExtensionFunctions().deleteVertexArraysOES(1, &_vao);
    }
    if (_programState) _programState->release();
}

void MeshVertexBinding::buildVAO() {
    glExtensionFunctions().genVertexArraysOES(1, &_vao);
    GL::bindVertexArray(_vao);
    // Bound before applyAttributes, whose pointers refer to the current array buffer.
    glBindBuffer(GL_ARRAY_BUFFER, _mesh.vertexBuffer);
    for (GLuint i = 0; i < 32; ++i) {
        if (_vertexAttribsFlags & (1u << i)) glEnableVertexAttribArray(i);
    }
    applyAttributes();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _mesh.indexBuffer);
    // Unbound before the index buffer is cleared, so that the vertex array keeps its index buffer.
    GL::bindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void MeshVertexBinding::applyAttributes() {
    for (AttributeValue& value : _attributes) value.apply();
}

void MeshVertexBinding::bind() {
    if (_vao) {
        GL::bindVertexArray(_vao);
        return;
    }
    // Buffer bindings below belong to the default vertex array.
    GL::bindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, _mesh.vertexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _mesh.indexBuffer);
    // No vertex array holds the layout on this path, so the enabled set and the pointers are set
    // on every bind.
    GL::setEnabledAttributes(_vertexAttribsFlags);
    applyAttributes();
}

void MeshVertexBinding::unbind() {
    if (_vao) {
        // The buffers were bound inside the vertex array's set-up, so leaving the array is enough.
        GL::bindVertexArray(0);
        return;
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

}  // namespace ember
