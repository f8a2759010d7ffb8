#pragma once

#include <functional>
#include <new>
#include <string>
#include <vector>

#include "ember/core/Ref.h"

namespace ember::test {

// A reference-counted object that reports its destruction: its tag goes to the given list and the
// optional hook runs from the destructor.
class Probe : public Ref {
public:
    explicit Probe(std::vector<int>* destroyed = nullptr, int tag = 0) : _destroyed(destroyed), _tag(tag) {}
    ~Probe() override {
        if (onDestroy) onDestroy();
        if (_destroyed) _destroyed->push_back(_tag);
    }

    static Probe* create(std::vector<int>* destroyed, int tag, bool initSucceeds = true) {
        return createAutoreleased(new (std::nothrow) Probe(destroyed, tag), &Probe::init, initSucceeds);
    }

    int tag() const { return _tag; }
    std::function<void()> onDestroy;

private:
    bool init(bool succeed) { return succeed; }

    std::vector<int>* _destroyed;
    int _tag;
};

}  // namespace ember::test
