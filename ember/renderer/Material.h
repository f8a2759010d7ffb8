#pragma once

#include "ember/core/Vector.h"
#include "ember/renderer/RenderState.h"

namespace ember {

class GLProgramState;
class Node;
class Technique;

// What a mesh command draws with: techniques of passes under the render state of the material, and
// the node it is attached to, whose program state serves passes without one.
class Material : public RenderState {
public:
    static Material* create();
    ~Material() override;

    // The technique is retained and this material becomes its parent; the first one added is the one
    // drawn. A technique already in a material is refused.
    void addTechnique(Technique* technique);
    // The technique drawn, null while there is none.
    Technique* getTechnique() const { return _techniques.front(); }

    // The node the material is attached to (not retained) and the program state it draws with
    // (retained).
    void setTarget(Node* target, GLProgramState* targetProgramState);
    Node* getTarget() const { return _target; }
    GLProgramState* getTargetProgramState() const { return _targetProgramState; }

protected:
    Material() = default;

private:
    Vector<Technique*> _techniques;
    Node* _target = nullptr;
    GLProgramState* _targetProgramState = nullptr;
};

}  // namespace ember
