/*
 * Keeps a material's techniques linked to it and its target up to date. addTechnique sets the back
 * pointer and the parent, and the destructor clears both.
 */
#include "ember/renderer/Material.h"

#include <new>

#include "ember/core/Log.h"
#include "ember/renderer/GLProgramState.h"
#include "ember/renderer/Technique.h"

namespace ember {

Material* Material::create() {
    Material* material = new (std::nothrow) Material();
    if (material) material->autorelease();
    return material;
}

Material::~Material() {
    // A technique kept elsewhere must not reach back into a material that is gone.
    for (Technique* technique : _techniques) {
        technique->_material = nullptr;
        technique->setParent(nullptr);
    }
    if (_targetProgramState) _targetProgramState->release();
}

void Material::addTechnique(Technique* technique) {
    if (!technique) return;
    if (technique->_material) {
        log("Material::addTechnique: the technique already belongs to a material");
        return;
    }
    // Retained by the vector; the back pointer set next is what makes a later addTechnique refuse
    // this technique.
    _techniques.pushBack(technique);
    technique->_material = this;
    technique->setParent(this);
}

void Material::setTarget(Node* target, GLProgramState* targetProgramState) {
    _target = target;
    // The node has already been replaced by now, so a new node with the same program state still
    // takes effect.
    if (targetProgramState == _targetProgramState) return;
    if (targetProgramState) targetProgramState->retain();
    if (_targetProgramState) _targetProgramState->release();
    _targetProgramState = targetProgramState;
}

}  // namespace ember
