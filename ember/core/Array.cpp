/*
 * Wraps a RefArray block as an object that can be created, visited and cloned. Calls are passed to
 * the RefArray functions only when the block exists, so an object without one acts as an empty
 * array. create() and clone() both go through initWithCapacity, which supplies the block.
 */
#include "ember/core/Array.h"

#include <algorithm>
#include <new>

#include "ember/core/DataVisitor.h"

namespace ember {

namespace {
constexpr int64_t kDefaultCapacity = 7;
}

ArrayObject::~ArrayObject() {
    RefArray::destroy(_data);
}

ArrayObject* ArrayObject::create() {
    return createAutoreleased(new (std::nothrow) ArrayObject(), &ArrayObject::initWithCapacity,
                              kDefaultCapacity);
}

// Drops the old block first, so calling this again empties the array. It returns false when no
// block could be made.
bool ArrayObject::initWithCapacity(int64_t capacity) {
    RefArray::destroy(_data);
    _data = RefArray::create(capacity);
    return _data != nullptr;
}

void ArrayObject::addObject(Ref* object) {
    if (_data) RefArray::appendWithResize(_data, object);
}

void ArrayObject::removeObject(Ref* object, bool releaseObject) {
    if (_data) RefArray::removeObject(_data, object, releaseObject);
}

void ArrayObject::removeObjectAtIndex(int64_t index, bool releaseObject) {
    if (_data) RefArray::removeAt(_data, index, releaseObject);
}

void ArrayObject::removeAllObjects() {
    if (_data) RefArray::removeAll(_data);
}

// An index out of range gives null.
Ref* ArrayObject::getObjectAtIndex(int64_t index) const {
    return _data && index >= 0 && index < _data->count ? _data->items[index] : nullptr;
}

bool ArrayObject::containsObject(const Ref* object) const {
    return _data && RefArray::contains(_data, object);
}

int64_t ArrayObject::getIndexOfObject(const Ref* object) const {
    return _data ? RefArray::indexOf(_data, object) : -1;
}

void ArrayObject::acceptVisitor(DataVisitor& visitor) const {
    visitor.visit(this);
}

// Copies the elements too, not just the references. Elements that are not Clonable are left out,
// so later ones move up: A, a plain object, B becomes A, B. The capacity is at least 1 even for an
// empty array.
ArrayObject* ArrayObject::clone() const {
    ArrayObject* copy = createAutoreleased(new (std::nothrow) ArrayObject(), &ArrayObject::initWithCapacity,
                                           std::max<int64_t>(1, count()));
    if (!copy) return nullptr;
    for (Ref* element : *this) {
        if (!element) break;
        const auto* clonable = dynamic_cast<const Clonable*>(element);
        if (!clonable) continue;
        Clonable* cloned = clonable->clone();
        // Clonable is not itself a Ref, so the cast finds out whether the copy can be stored; a
        // null copy fails it too, and deleting null does nothing.
        if (Ref* object = dynamic_cast<Ref*>(cloned)) {
            copy->addObject(object);
        } else {
            delete cloned;  // a copy that is no object cannot be kept
        }
    }
    return copy;
}

}  // namespace ember
