#pragma once

#include <GLES2/gl2.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "ember/core/Mat4.h"
#include "ember/core/Ref.h"
#include "ember/renderer/AttributeValue.h"
#include "ember/renderer/GLProgram.h"
#include "ember/renderer/UniformValue.h"

namespace ember {

class GLProgramState;
class Node;

// Resolves an automatic uniform binding of a program state bound to a node.
class AutoBindingResolver {
public:
    AutoBindingResolver();
    virtual ~AutoBindingResolver();
    AutoBindingResolver(const AutoBindingResolver&) = delete;
    AutoBindingResolver& operator=(const AutoBindingResolver&) = delete;

    // True when it handled the binding.
    virtual bool resolveAutoBinding(GLProgramState* state, Node* node, const std::string& uniformName,
                                    const std::string& autoBinding) = 0;
};

// A program together with the values of its user uniforms and vertex attributes, applied right before
// a draw. States are shared one per program (GLProgramStateCache); a state with any uniform value is
// never batched with another draw.
class GLProgramState : public Ref {
public:
    // The shared state of the program, or null when no program has the key.
    static GLProgramState* getForProgramKey(const std::string& key);
    static GLProgramState* getForProgram(GLProgram* program);

    ~GLProgramState() override;

    bool init(GLProgram* program);

    void apply(const Mat4& modelView);
    void applyProgram(const Mat4& modelView);
    // With setMask, the enabled attribute arrays become exactly this state's; a state without
    // enabled attribute values leaves them as they are.
    void applyAttributes(bool applyAttribFlags = true);
    void applyUniforms();

    GLProgram* getGLProgram() const { return _glprogram; }
    uint32_t getVertexAttribsFlags() const { return _vertexAttribsFlags; }
    ssize_t getVertexAttribCount() const { return static_cast<ssize_t>(_attributes.size()); }
    ssize_t getUniformCount() const { return static_cast<ssize_t>(_uniforms.size()); }

    UniformValue* getUniformValue(const std::string& name);
    AttributeValue* getVertexAttribValue(const std::string& name);
    // A name the program does not have is ignored.
    void setUniformFloat(const std::string& uniformName, float value);
    // Enables the attribute's value with this layout (and its bit in the mask); an attribute the
    // program does not have is ignored.
    void setVertexAttribPointer(const std::string& name, GLint size, GLenum type, GLboolean normalized,
                                GLsizei stride, GLvoid* pointer);

    void bindToNode(Node* node);
    Node* getNodeBinding() const { return _nodeBinding; }

protected:
    GLProgramState() = default;
    friend class GLProgramStateCache;

    void refreshBindings();

    bool _dirty = true;
    std::unordered_map<std::string, GLint> _uniformsByName;
    std::unordered_map<GLint, UniformValue> _uniforms;
    std::unordered_map<std::string, AttributeValue> _attributes;
    std::unordered_map<std::string, int> _boundTextureUnits;
    int _textureUnitIndex = 4;
    uint32_t _vertexAttribsFlags = 0;
    GLProgram* _glprogram = nullptr;
    Node* _nodeBinding = nullptr;
    std::unordered_map<std::string, std::string> _autoBindings;

    static std::vector<AutoBindingResolver*> _customAutoBindingResolvers;
    friend class AutoBindingResolver;
};

}  // namespace ember
