#include "ember/core/AutoreleasePoolManager.h"

#include <algorithm>
#include <new>

#include "ember/core/Assert.h"
#include "ember/core/AutoreleasePool.h"
#include "ember/core/Log.h"

namespace ember {

namespace {

constexpr size_t kReservedPools = 10;

// Constant-initialised: safe to reach from any file's static initialisers.
AutoreleasePoolManager* singleton = nullptr;

}  // namespace

AutoreleasePoolManager* AutoreleasePoolManager::getInstance() {
    if (!singleton) {
        singleton = new (std::nothrow) AutoreleasePoolManager();
        if (!singleton) {
            log("AutoreleasePoolManager::getInstance: out of memory");
            return nullptr;
        }
        // Stored first: the pool's constructor pushes itself onto this very manager.
        new AutoreleasePool("ember autorelease pool");
    }
    return singleton;
}

void AutoreleasePoolManager::destroyInstance() {
    // The pointer stays set while the pools are deleted, so releases that autorelease more objects
    // reach the pool being emptied instead of building a new manager.
    delete singleton;
    singleton = nullptr;
}

AutoreleasePoolManager::AutoreleasePoolManager() {
    _poolStack.reserve(kReservedPools);
}

AutoreleasePoolManager::~AutoreleasePoolManager() {
    while (!_poolStack.empty()) delete _poolStack.back();
}

AutoreleasePool* AutoreleasePoolManager::getCurrentPool() const {
    EMBER_ASSERT(!_poolStack.empty(), "no autorelease pool");
    return _poolStack.back();
}

void AutoreleasePoolManager::push(AutoreleasePool* pool) {
    _poolStack.push_back(pool);
}

void AutoreleasePoolManager::remove(AutoreleasePool* pool) {
    // Normally the top; a pool destroyed out of order must still not stay behind as a dangling entry.
    auto found = std::find(_poolStack.rbegin(), _poolStack.rend(), pool);
    if (found != _poolStack.rend()) _poolStack.erase(std::next(found).base());
}

}  // namespace ember
