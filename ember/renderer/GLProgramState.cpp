/*
 * Keeps the user uniform and vertex attribute values of one program and sends them to GL for a
 * draw. init builds the value tables from what the program reports, the setters find a value by
 * name and change it, and apply puts the program in use before it sends attributes and uniforms.
 * Lookups and the apply steps first go through refreshBindings, which does work only while _dirty
 * is set. The getFor methods hand out one shared state per program, so a value set through one is
 * seen by other users of that program.
 */
#include "ember/renderer/GLProgramState.h"

#include <algorithm>

#include "ember/renderer/GLProgramCache.h"
#include "ember/renderer/GLProgramStateCache.h"
#include "ember/renderer/GLStateCache.h"

namespace ember {

// Raw pointers in order of construction; the list owns none of them, and each resolver adds and
// removes itself.
std::vector<AutoBindingResolver*> GLProgramState::_customAutoBindingResolvers;

AutoBindingResolver::AutoBindingResolver() {
    GLProgramState::_customAutoBindingResolvers.push_back(this);
}

AutoBindingResolver::~AutoBindingResolver() {
    auto& list = GLProgramState::_customAutoBindingResolvers;
    // Without this, bindToNode would call a resolver that is already destroyed.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

GLProgramState* GLProgramState::getForProgramKey(const std::string& key) {
    GLProgram* program = GLProgramCache::getInstance()->getProgram(key);
    if (!program) return nullptr;
    return GLProgramStateCache::getInstance()->getState(program);
}

GLProgramState* GLProgramState::getForProgram(GLProgram* program) {
    return GLProgramStateCache::getInstance()->getState(program);
}

GLProgramState::~GLProgramState() {
    if (_glprogram) _glprogram->release();
}

bool GLProgramState::init(GLProgram* program) {
    if (!program) return false;
    // Retain comes before release, so that calling init again with the same program cannot drop
    // its last reference in between.
    program->retain();
    if (_glprogram) _glprogram->release();
    _glprogram = program;

    _attributes.clear();
    for (const auto& entry : program->getVertexAttribs())
        _attributes.emplace(entry.first, AttributeValue(program->getAttribute(entry.first)));

    _uniforms.clear();
    _uniformsByName.clear();
    for (const auto& entry : program->getUserUniforms()) {
        GLProgram::UniformInfo* info = program->getUniform(entry.first);
        // Values are keyed by location, and the second map leads from name to location, so a
        // lookup by name takes two steps.
        _uniforms.emplace(info->location, UniformValue(info, program));
        _uniformsByName[entry.first] = info->location;
    }
    _dirty = true;
    return true;
}

// Fetches the uniform and attribute infos from the program again and rebuilds the mask from the
// enabled attributes: enabled ones at indices 0 and 2 give 0b101, which is 5.
void GLProgramState::refreshBindings() {
    if (!_dirty || !_glprogram) return;
    for (const auto& entry : _uniformsByName) {
        auto found = _uniforms.find(entry.second);
        if (found != _uniforms.end()) found->second.setUniform(_glprogram->getUniform(entry.first));
    }
    _vertexAttribsFlags = 0;
    for (auto& entry : _attributes) {
        GLProgram::AttributeInfo* info = _glprogram->getAttribute(entry.first);
        entry.second.setAttribute(info);
        if (info && entry.second.isEnabled()) _vertexAttribsFlags |= 1u << info->index;
    }
    _dirty = false;
}

void GLProgramState::apply(const Mat4& modelView) {
    // The program goes first because GL sets uniforms on the program in use.
    applyProgram(modelView);
    applyAttributes(true);
    applyUniforms();
}

void GLProgramState::applyProgram(const Mat4& modelView) {
    if (!_glprogram) return;
    refreshBindings();
    _glprogram->use();
    _glprogram->applyBuiltinUniforms(modelView);
}

void GLProgramState::applyAttributes(bool applyAttribFlags) {
    refreshBindings();
    if (_vertexAttribsFlags == 0) return;
    if (applyAttribFlags) GL::setEnabledAttributes(_vertexAttribsFlags);
    for (auto& entry : _attributes) entry.second.apply();
}

void GLProgramState::applyUniforms() {
    refreshBindings();
    for (auto& entry : _uniforms) entry.second.apply();
}

// The pointer leads into the state's own map and is good until init clears it; an unknown name
// gives null.
UniformValue* GLProgramState::getUniformValue(const std::string& name) {
    refreshBindings();
    auto byName = _uniformsByName.find(name);
    if (byName == _uniformsByName.end()) return nullptr;
    auto found = _uniforms.find(byName->second);
    return found == _uniforms.end() ? nullptr : &found->second;
}

AttributeValue* GLProgramState::getVertexAttribValue(const std::string& name) {
    refreshBindings();
    auto found = _attributes.find(name);
    return found == _attributes.end() ? nullptr : &found->second;
}

void GLProgramState::setUniformFloat(const std::string& uniformName, float value) {
    if (UniformValue* uniform = getUniformValue(uniformName)) uniform->setFloat(value);
}

void GLProgramState::setVertexAttribPointer(const std::string& name, GLint size, GLenum type,
                                            GLboolean normalized, GLsizei stride, GLvoid* pointer) {
    AttributeValue* value = getVertexAttribValue(name);
    if (!value || !value->getAttribute()) return;
    value->setPointer(size, type, normalized, stride, pointer);
    // The lookup above has already run refreshBindings, so the bit added here is not wiped by a
    // pending rebuild. Index 3 adds 8.
    _vertexAttribsFlags |= 1u << value->getAttribute()->index;
}

void GLProgramState::bindToNode(Node* node) {
    _nodeBinding = node;
    for (const auto& binding : _autoBindings) {
        // Resolvers are asked in order of construction, and the first that returns true ends the
        // search for this binding.
        for (AutoBindingResolver* resolver : _customAutoBindingResolvers) {
            if (resolver->resolveAutoBinding(this, node, binding.first, binding.second)) break;
        }
    }
}

}  // namespace ember
