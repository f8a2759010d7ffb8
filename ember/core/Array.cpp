#include "ember/core/Array.h"

#include <algorithm>
#include <new>

#include "ember/core/DataVisitor.h"

namespace ember {

namespace {
constexpr int64_t kDefaultCapacity = 7;
}

__Array::~__Array() {
    RefArray::destroy(_data);
}

__Array* __Array::create() {
    return createAutoreleased(new (std::nothrow) __Array(), &__Array::initWithCapacity, kDefaultCapacity);
}

bool __Array::initWithCapacity(int64_t capacity) {
    RefArray::destroy(_data);
    _data = RefArray::create(capacity);
    return _data != nullptr;
}

void __Array::addObject(Ref* object) {
    if (_data) RefArray::appendWithResize(_data, object);
}

void __Array::removeObject(Ref* object, bool releaseObject) {
    if (_data) RefArray::removeObject(_data, object, releaseObject);
}

void __Array::removeObjectAtIndex(int64_t index, bool releaseObject) {
    if (_data) RefArray::removeAt(_data, index, releaseObject);
}

void __Array::removeAllObjects() {
    if (_data) RefArray::removeAll(_data);
}

Ref* __Array::getObjectAtIndex(int64_t index) const {
    return _data && index >= 0 && index < _data->count ? _data->items[index] : nullptr;
}

bool __Array::containsObject(const Ref* object) const {
    return _data && RefArray::contains(_data, object);
}

int64_t __Array::getIndexOfObject(const Ref* object) const {
    return _data ? RefArray::indexOf(_data, object) : -1;
}

void __Array::acceptVisitor(DataVisitor& visitor) const {
    visitor.visit(this);
}

__Array* __Array::clone() const {
    __Array* copy = createAutoreleased(new (std::nothrow) __Array(), &__Array::initWithCapacity,
                                       std::max<int64_t>(1, count()));
    if (!copy) return nullptr;
    for (Ref* element : *this) {
        if (!element) break;
        const auto* clonable = dynamic_cast<const Clonable*>(element);
        if (!clonable) continue;
        Clonable* cloned = clonable->clone();
        if (Ref* object = dynamic_cast<Ref*>(cloned)) {
            copy->addObject(object);
        } else {
            delete cloned;  // a copy that is no object cannot be kept
        }
    }
    return copy;
}

}  // namespace ember
