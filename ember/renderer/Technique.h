#pragma once

#include "ember/core/Vector.h"
#include "ember/renderer/RenderState.h"

namespace ember {

class Material;
class Pass;

// The passes that draw a mesh one after another, with the render state they share.
class Technique : public RenderState {
public:
    static Technique* create();
    ~Technique() override;

    // The pass is retained and this technique becomes its parent; a pass already in a technique is
    // refused.
    void addPass(Pass* pass);
    const Vector<Pass*>& getPasses() const { return _passes; }

    // The material the technique was added to, null before.
    Material* getMaterial() const { return _material; }

protected:
    Technique() = default;

private:
    friend class Material;

    Vector<Pass*> _passes;
    Material* _material = nullptr;
};

}  // namespace ember
