#pragma once

#include <cstdint>

namespace ember {

class Ref;

// A plain growable array of retained objects (every non-null element holds one reference). Capacity
// starts at 7 unless given and doubles when more room is needed; it never shrinks.
struct RefArray {
    int64_t count;
    int64_t capacity;
    Ref** items;

    // Null when out of memory.
    static RefArray* create(int64_t capacity);
    // Releases every element, frees the array and sets the owner's pointer to null.
    static void destroy(RefArray*& array);
    // Releases the elements last to first, lowering the count before each release.
    static void removeAll(RefArray* array);
    static bool doubleCapacity(RefArray* array);
    static bool ensureExtraCapacity(RefArray* array, int64_t extra);
    // The first index holding the object, or -1.
    static int64_t indexOf(const RefArray* array, const Ref* object);
    static bool contains(const RefArray* array, const Ref* object);
    // Retains the object and stores it after the last element; refused (false) when the array is
    // full.
    static bool append(RefArray* array, Ref* object);
    static bool appendWithResize(RefArray* array, Ref* object);
    // Removes the element at the index, releasing it when asked; later elements move down one
    // place. Refused (false) for an index outside the elements.
    static bool removeAt(RefArray* array, int64_t index, bool releaseObject);
    // Removes the first element that is the object; nothing when absent.
    static void removeObject(RefArray* array, Ref* object, bool releaseObject);
};

}  // namespace ember
