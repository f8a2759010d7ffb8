#pragma once

#include "ember/core/Ref.h"

namespace ember {

// Holds one reference to an object for the scope it lives in. Engine code that calls out to callbacks
// (which may drop the last reference to what the engine works on: a node's own, its parent's) holds
// what it goes on using after the call. A null object holds nothing, nor does one that is being
// destroyed (no reference is left: its destructor called the code), which the release would delete a
// second time.
class RetainScope {
public:
    explicit RetainScope(Ref* ref) : _ref(ref && ref->getReferenceCount() > 0 ? ref : nullptr) {
        if (_ref) _ref->retain();
    }
    ~RetainScope() {
        if (_ref) _ref->release();
    }
    RetainScope(const RetainScope&) = delete;
    RetainScope& operator=(const RetainScope&) = delete;

private:
    Ref* _ref;
};

}  // namespace ember
