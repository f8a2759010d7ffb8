/*
 * Manages a heap block of object pointers in which each stored non-null element accounts for one
 * reference. Adding retains and removal normally releases, while removal without release leaves
 * that reference to the caller. Growth is separate from storing: append never reallocates, and
 * appendWithResize makes room first. Apart from destroy, the functions expect a non-null array.
 */
#include "ember/core/RefArray.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include "ember/core/Log.h"
#include "ember/core/Ref.h"

namespace ember {

namespace {

constexpr int64_t kDefaultCapacity = 7;

}  // namespace

RefArray* RefArray::create(int64_t capacity) {
    if (capacity <= 0) capacity = kDefaultCapacity;
    // Bounds the slot bytes by size_t; where that type has 32 bits, the cast below would otherwise
    // cut the capacity.
    if (static_cast<uint64_t>(capacity) > std::numeric_limits<size_t>::max() / sizeof(Ref*)) return nullptr;
    auto* array = static_cast<RefArray*>(std::malloc(sizeof(RefArray)));
    if (!array) return nullptr;
    array->items = static_cast<Ref**>(std::calloc(static_cast<size_t>(capacity), sizeof(Ref*)));
    if (!array->items) {
        std::free(array);
        return nullptr;
    }
    array->count = 0;
    array->capacity = capacity;
    return array;
}

void RefArray::destroy(RefArray*& array) {
    if (!array) return;
    removeAll(array);
    std::free(array->items);
    std::free(array);
    array = nullptr;
}

void RefArray::removeAll(RefArray* array) {
    while (array->count > 0) {
        // A release may run a destructor that reaches this array, which by then no longer counts
        // the outgoing element. Anything appended meanwhile is released by this loop too.
        Ref* object = array->items[--array->count];
        if (object) object->release();
    }
}

bool RefArray::doubleCapacity(RefArray* array) {
    // The first test keeps the doubling itself within int64_t, the second keeps the byte size
    // within size_t.
    if (array->capacity > std::numeric_limits<int64_t>::max() / 2 ||
        static_cast<uint64_t>(array->capacity) * 2 > std::numeric_limits<size_t>::max() / sizeof(Ref*)) {
        return false;
    }
    const int64_t capacity = array->capacity * 2;
    auto* items =
        static_cast<Ref**>(std::realloc(array->items, static_cast<size_t>(capacity) * sizeof(Ref*)));
    // A failed realloc leaves the old block valid, so items and capacity stay untouched until
    // success.
    if (!items) {
        log("RefArray::doubleCapacity: out of memory growing to %lld places",
            static_cast<long long>(capacity));
        return false;
    }
    array->items = items;
    array->capacity = capacity;
    return true;
}

bool RefArray::ensureExtraCapacity(RefArray* array, int64_t extra) {
    // With 7 elements in 7 places and 10 more wanted, capacity goes to 14, then 28, as 17 must
    // fit.
    while (array->capacity < array->count + extra) {
        if (!doubleCapacity(array)) return false;
    }
    return true;
}

int64_t RefArray::indexOf(const RefArray* array, const Ref* object) {
    for (int64_t i = 0; i < array->count; ++i) {
        if (array->items[i] == object) return i;
    }
    return -1;
}

bool RefArray::contains(const RefArray* array, const Ref* object) {
    return indexOf(array, object) != -1;
}

bool RefArray::append(RefArray* array, Ref* object) {
    if (array->count >= array->capacity) {
        log("RefArray::append: append to a full array (%lld places) refused",
            static_cast<long long>(array->capacity));
        return false;
    }
    // A null is stored and counted like any element, just without a reference.
    if (object) object->retain();
    array->items[array->count++] = object;
    return true;
}

bool RefArray::appendWithResize(RefArray* array, Ref* object) {
    // If growth fails, append is not reached and the object is not retained.
    return ensureExtraCapacity(array, 1) && append(array, object);
}

bool RefArray::removeAt(RefArray* array, int64_t index, bool releaseObject) {
    if (index < 0 || index >= array->count) {
        log("RefArray::removeAt: removal at index %lld of %lld elements refused",
            static_cast<long long>(index), static_cast<long long>(array->count));
        return false;
    }
    Ref* object = array->items[index];
    if (releaseObject && object) object->release();
    // Removing index 1 of 5 lowers the count to 4 and leaves 3 elements to move.
    const int64_t remaining = --array->count - index;
    if (remaining > 0) {
        std::memmove(&array->items[index], &array->items[index + 1],
                     static_cast<size_t>(remaining) * sizeof(Ref*));
    }
    return true;
}

void RefArray::removeObject(RefArray* array, Ref* object, bool releaseObject) {
    const int64_t index = indexOf(array, object);
    if (index != -1) removeAt(array, index, releaseObject);
}

}  // namespace ember
