#include "ember/renderer/Technique.h"

#include <new>

#include "ember/core/Log.h"
#include "ember/renderer/Pass.h"

namespace ember {

Technique* Technique::create() {
    Technique* technique = new (std::nothrow) Technique();
    if (technique) technique->autorelease();
    return technique;
}

Technique::~Technique() {
    // A pass kept elsewhere must not reach back into a technique that is gone.
    for (Pass* pass : _passes) {
        pass->_technique = nullptr;
        pass->setParent(nullptr);
    }
}

void Technique::addPass(Pass* pass) {
    if (!pass) return;
    if (pass->_technique) {
        log("Technique::addPass: the pass already belongs to a technique");
        return;
    }
    _passes.pushBack(pass);
    pass->_technique = this;
    pass->setParent(this);
}

}  // namespace ember
