/*
 * Implements a growable array of pointer-sized integers as functions over a malloc'd header and a
 * separate malloc'd block of items. An array comes from create, and destroy frees both blocks.
 * Inserting and removing shift the later values so that their order is kept; a refused call logs
 * the reason and returns false with the array unchanged.
 */
#include "ember/core/PlainArray.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include "ember/core/Log.h"

namespace ember {

namespace {

constexpr int64_t kDefaultCapacity = 7;

// Keeps the byte count within size_t; a wrapped product would allocate a block far smaller than
// the recorded capacity.
bool fitsInMemory(int64_t places) {
    return places > 0 &&
           static_cast<uint64_t>(places) <= std::numeric_limits<size_t>::max() / sizeof(uintptr_t);
}

}  // namespace

PlainArray* PlainArray::create(int64_t capacity) {
    if (capacity <= 0) capacity = kDefaultCapacity;
    if (!fitsInMemory(capacity)) return nullptr;
    auto* array = static_cast<PlainArray*>(std::malloc(sizeof(PlainArray)));
    if (!array) return nullptr;
    array->items = static_cast<uintptr_t*>(std::malloc(static_cast<size_t>(capacity) * sizeof(uintptr_t)));
    if (!array->items) {
        std::free(array);
        return nullptr;
    }
    array->count = 0;
    array->capacity = capacity;
    return array;
}

void PlainArray::destroy(PlainArray* array) {
    if (!array) return;
    array->count = 0;
    std::free(array->items);
    std::free(array);
}

bool PlainArray::insertAt(PlainArray* array, uintptr_t value, int64_t index) {
    if (index < 0 || index > array->count) {
        log("PlainArray::insertAt: insertion at index %lld of %lld values refused",
            static_cast<long long>(index), static_cast<long long>(array->count));
        return false;
    }
    // Grows while one place is still free.
    if (array->count + 1 >= array->capacity) {
        // With capacity 7, the seventh insertion finds count at 6 and grows to (6 + 1) * 2 = 14
        // places.
        const int64_t capacity = (array->count + 1) * 2;
        auto* items = fitsInMemory(capacity)
                          ? static_cast<uintptr_t*>(
                                std::realloc(array->items, static_cast<size_t>(capacity) * sizeof(uintptr_t)))
                          : nullptr;
        // A failed realloc leaves the old block allocated and array->items still points to it, so
        // the stored values survive.
        if (!items) {
            log("PlainArray::insertAt: out of memory growing to %lld places",
                static_cast<long long>(capacity));
            return false;
        }
        array->items = items;
        array->capacity = capacity;
    }
    const int64_t moving = array->count - index;
    // The ranges overlap, hence memmove; inserting at the end moves nothing.
    if (moving > 0) {
        std::memmove(&array->items[index + 1], &array->items[index],
                     static_cast<size_t>(moving) * sizeof(uintptr_t));
    }
    array->items[index] = value;
    ++array->count;
    return true;
}

bool PlainArray::removeAt(PlainArray* array, int64_t index) {
    if (index < 0 || index >= array->count) {
        log("PlainArray::removeAt: removal at index %lld of %lld values refused",
            static_cast<long long>(index), static_cast<long long>(array->count));
        return false;
    }
    // The count drops first, so this is the number of values behind the removed one: taking index
    // 1 out of 4 gives 3 - 1 = 2.
    const int64_t remaining = --array->count - index;
    if (remaining > 0) {
        std::memmove(&array->items[index], &array->items[index + 1],
                     static_cast<size_t>(remaining) * sizeof(uintptr_t));
    }
    return true;
}

}  // namespace ember
