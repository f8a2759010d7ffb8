#include "ember/core/Ref.h"

#include "ember/core/Assert.h"
#include "ember/core/AutoreleasePool.h"
#include "ember/core/AutoreleasePoolManager.h"
#include "ember/core/ScriptEngineManager.h"

namespace ember {

namespace {

// Zero-initialised before any dynamic initialiser runs, so objects built by other files' static
// initialisers still get proper ids.
uint32_t lastObjectId = 0;

}  // namespace

Ref::Ref() : _referenceCount(1), _id(++lastObjectId), _scriptHandle(0), _scriptObject(nullptr) {}

Ref::~Ref() {
    ScriptEngineManager* manager = ScriptEngineManager::getInstance();
    ScriptEngineProtocol* engine = manager ? manager->getScriptEngine() : nullptr;
    if (engine && (_scriptHandle != 0 || engine->getScriptType() == kScriptTypeChecked)) {
        engine->removeScriptObjectByObject(this);
    }
}

void Ref::retain() {
    ++_referenceCount;
}

void Ref::release() {
    EMBER_ASSERT(_referenceCount > 0, "release of an object whose reference count is already 0");
    // Releasing at 0 means the object is being destroyed or already gone: never wrap the count
    // around and never delete twice.
    if (_referenceCount == 0) return;
    if (--_referenceCount == 0) delete this;
}

Ref* Ref::autorelease() {
    AutoreleasePoolManager::getInstance()->getCurrentPool()->addObject(this);
    return this;
}

}  // namespace ember
