#pragma once

#include <cstdint>

namespace ember {

// A plain growable array of pointer-sized unsigned values. Capacity starts at 7 unless given and
// doubles when an insertion would leave no place free.
struct PlainArray {
    int64_t count;
    int64_t capacity;
    uintptr_t* items;

    // Null when out of memory.
    static PlainArray* create(int64_t capacity);
    // Nothing for null.
    static void destroy(PlainArray* array);
    // Stores the value at the index, moving the later values up one place; an index equal to the
    // count appends. Refused (false) for an index outside 0..count or when out of memory.
    static bool insertAt(PlainArray* array, uintptr_t value, int64_t index);
    // Removes the value at the index, moving the later values down one place. Refused (false) for an
    // index outside the values.
    static bool removeAt(PlainArray* array, int64_t index);
};

}  // namespace ember
