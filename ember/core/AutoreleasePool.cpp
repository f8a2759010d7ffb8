#include "ember/core/AutoreleasePool.h"

#include <algorithm>

#include "ember/core/AutoreleasePoolManager.h"
#include "ember/core/Ref.h"

namespace ember {

namespace {
constexpr size_t kReservedObjects = 150;
}

AutoreleasePool::AutoreleasePool(const std::string& name) : _name(name) {
    _managedObjects.reserve(kReservedObjects);
    AutoreleasePoolManager::getInstance()->push(this);
}

AutoreleasePool::~AutoreleasePool() {
    // Objects autoreleased by the destructors that a clear runs would have no later clear to wait
    // for; keep clearing so nothing is left behind.
    while (!_managedObjects.empty()) clear();
    AutoreleasePoolManager::getInstance()->remove(this);
}

void AutoreleasePool::addObject(Ref* object) {
    _managedObjects.push_back(object);
}

void AutoreleasePool::clear() {
    // The pool's own list is empty while the releases run, so whatever they autorelease waits for
    // the next clear.
    std::vector<Ref*> releasing;
    releasing.swap(_managedObjects);
    for (Ref* object : releasing) object->release();
}

bool AutoreleasePool::contains(const Ref* object) const {
    return std::find(_managedObjects.begin(), _managedObjects.end(), object) != _managedObjects.end();
}

}  // namespace ember
