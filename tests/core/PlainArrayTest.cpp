/*
 * Runs the plain-value array through its static functions, each taking the array pointer first,
 * and reads count, capacity and items directly to check the outcome. Each test creates its own
 * arrays and destroys them by hand at the end. Where order matters, values() copies the contents
 * so that they compare as a vector.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ember/core/PlainArray.h"

using ember::PlainArray;

namespace {

std::vector<uintptr_t> values(const PlainArray* array) {
    return std::vector<uintptr_t>(array->items, array->items + array->count);
}

}  // namespace

TEST(PlainArrayTest, CreateGivesTheCapacityOrSeven) {
    for (auto [asked, expected] : {std::pair<int64_t, int64_t>{0, 7}, {3, 3}, {20, 20}}) {
        PlainArray* array = PlainArray::create(asked);
        ASSERT_NE(array, nullptr);
        EXPECT_EQ(array->capacity, expected);
        EXPECT_EQ(array->count, 0);
        PlainArray::destroy(array);
    }
    PlainArray::destroy(nullptr);
}

TEST(PlainArrayTest, GrowsWhileOnePlaceIsStillFree) {
    PlainArray* array = PlainArray::create(7);
    // Six values leave one of the seven places free, so nothing grows. The seventh would take the
    // last one, which makes the capacity (6 + 1) x 2 = 14 instead.
    for (uintptr_t v = 0; v < 6; ++v) PlainArray::insertAt(array, v, array->count);
    EXPECT_EQ(array->capacity, 7);
    PlainArray::insertAt(array, 6, array->count);
    EXPECT_EQ(array->capacity, 14);
    EXPECT_EQ(array->count, 7);

    // From one place: (count + 1) x 2 whenever the insertion would fill it.
    PlainArray* small = PlainArray::create(1);
    std::vector<int64_t> capacities;
    for (uintptr_t v = 0; v < 4; ++v) {
        PlainArray::insertAt(small, v, small->count);
        capacities.push_back(small->capacity);
    }
    // Counts before each insertion are 0, 1, 2, 3: the first fills 1 place (gives 2), the second
    // fills 2 (gives 4), the third leaves one of 4 free, the fourth fills 4 (gives 8).
    EXPECT_EQ(capacities, (std::vector<int64_t>{2, 4, 4, 8}));
    PlainArray::destroy(small);
    PlainArray::destroy(array);
}

TEST(PlainArrayTest, InsertAndRemoveShiftTheOtherValues) {
    PlainArray* array = PlainArray::create(0);
    PlainArray::insertAt(array, 10, 0);
    PlainArray::insertAt(array, 30, 1);
    PlainArray::insertAt(array, 20, 1);
    PlainArray::insertAt(array, 5, 0);
    EXPECT_EQ(values(array), (std::vector<uintptr_t>{5, 10, 20, 30}));
    EXPECT_TRUE(PlainArray::removeAt(array, 1));
    EXPECT_EQ(values(array), (std::vector<uintptr_t>{5, 20, 30}));
    EXPECT_TRUE(PlainArray::removeAt(array, 2));
    EXPECT_EQ(values(array), (std::vector<uintptr_t>{5, 20}));
    PlainArray::destroy(array);
}

TEST(PlainArrayTest, IndexesOutsideTheValuesAreRefused) {
    PlainArray* array = PlainArray::create(0);
    PlainArray::insertAt(array, 1, 0);
    // An insertion index may equal the count, which appends, so 2 is the first one refused here;
    // removal needs an existing value, so 1 is refused already.
    EXPECT_FALSE(PlainArray::insertAt(array, 2, 2));
    EXPECT_FALSE(PlainArray::insertAt(array, 2, -1));
    EXPECT_FALSE(PlainArray::removeAt(array, 1));
    EXPECT_FALSE(PlainArray::removeAt(array, -1));
    EXPECT_EQ(values(array), std::vector<uintptr_t>{1});
    PlainArray::destroy(array);
}
