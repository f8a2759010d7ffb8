/*
 * Checks the array of reference-counted objects: growth, refusal when full, removal, lookup and
 * the references it takes and gives back. The fixture holds one reference to each of ten probes,
 * so a count of 2 means that the array holds one as well and 1 means that it has let go. Probes
 * also record their destruction, which shows the release order when the array was the last owner.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ember/core/RefArray.h"
#include "tests/core/RefProbe.h"

using ember::RefArray;
using ember::test::Probe;

namespace {

class RefArrayTest : public testing::Test {
protected:
    void SetUp() override {
        // The new probe's first reference belongs to the fixture and is given back in TearDown, so
        // removals by the array leave these probes alive for checking.
        for (int tag = 0; tag < 10; ++tag) probes.push_back(new Probe(&destroyed, tag));
        array = RefArray::create(0);
        ASSERT_NE(array, nullptr);
    }
    void TearDown() override {
        // The array goes first, while the probes it may still hold are alive. A test may have
        // destroyed it already; the pointer is then null and the call does nothing.
        RefArray::destroy(array);
        for (Probe* probe : probes) probe->release();
    }
    std::vector<int> tags() const {
        std::vector<int> result;
        for (int64_t i = 0; i < array->count; ++i)
            result.push_back(static_cast<Probe*>(array->items[i])->tag());
        return result;
    }

    std::vector<int> destroyed;
    std::vector<Probe*> probes;
    RefArray* array = nullptr;
};

}  // namespace

TEST_F(RefArrayTest, CreateGivesTheCapacityOrSevenZeroFilledPlaces) {
    EXPECT_EQ(array->count, 0);
    EXPECT_EQ(array->capacity, 7);
    for (int64_t i = 0; i < array->capacity; ++i) EXPECT_EQ(array->items[i], nullptr);
    RefArray* ten = RefArray::create(10);
    EXPECT_EQ(ten->capacity, 10);
    RefArray::destroy(ten);
    // The call takes the caller's pointer by reference and clears it, which makes a second destroy
    // harmless.
    EXPECT_EQ(ten, nullptr);
    RefArray::destroy(ten);  // null: nothing
}

TEST_F(RefArrayTest, EighthAppendDoublesTheCapacityToFourteen) {
    for (int i = 0; i < 7; ++i) ASSERT_TRUE(RefArray::appendWithResize(array, probes[i]));
    EXPECT_EQ(array->capacity, 7);
    ASSERT_TRUE(RefArray::appendWithResize(array, probes[7]));
    EXPECT_EQ(array->capacity, 14);
    EXPECT_EQ(array->count, 8);
    EXPECT_EQ(tags(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(probes[7]->getReferenceCount(), 2u);
}

TEST_F(RefArrayTest, EnsureExtraCapacityDoublesUntilTheRoomFits) {
    struct Case {
        int64_t initial;
        int64_t extra;
        int64_t expected;
    };
    // The room is counted from an empty array: 1 doubles through 2 and 4 to 8 for 5 more, 7
    // already fits 7, and 3 doubles through 6 and 12 to 24 for 13.
    for (const Case& c : {Case{1, 5, 8}, Case{7, 7, 7}, Case{7, 8, 14}, Case{3, 13, 24}}) {
        RefArray* a = RefArray::create(c.initial);
        EXPECT_TRUE(RefArray::ensureExtraCapacity(a, c.extra));
        EXPECT_EQ(a->capacity, c.expected) << c.initial << " + " << c.extra;
        RefArray::destroy(a);
    }
}

TEST_F(RefArrayTest, AppendToAFullArrayIsRefused) {
    for (int i = 0; i < 7; ++i) ASSERT_TRUE(RefArray::append(array, probes[i]));
    // Unlike appendWithResize, this call does not grow the array, and a refusal must not take a
    // reference.
    EXPECT_FALSE(RefArray::append(array, probes[7]));
    EXPECT_EQ(array->count, 7);
    EXPECT_EQ(probes[7]->getReferenceCount(), 1u);
}

TEST_F(RefArrayTest, RemoveAtShiftsTheRestAndReleasesOnlyWhenAsked) {
    for (int i = 0; i < 4; ++i) RefArray::append(array, probes[i]);
    ASSERT_TRUE(RefArray::removeAt(array, 1, true));
    EXPECT_EQ(tags(), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(probes[1]->getReferenceCount(), 1u);

    // The last element: nothing moves, and without the flag the count stays.
    ASSERT_TRUE(RefArray::removeAt(array, 2, false));
    EXPECT_EQ(tags(), (std::vector<int>{0, 2}));
    EXPECT_EQ(array->items[2], probes[3]);  // the vacated place is not touched
    EXPECT_EQ(probes[3]->getReferenceCount(), 2u);
    // Removal without the flag leaves the array's reference with the caller, so it is given back
    // here; otherwise TearDown would not bring the count to 0 and the probe would leak.
    probes[3]->release();
}

TEST_F(RefArrayTest, RemoveAtOutsideTheElementsIsRefused) {
    RefArray::append(array, probes[0]);
    // Index 1 equals the count and 7 the capacity: allocated places past the elements are refused
    // too.
    for (int64_t index : {-1, 1, 7, 100}) {
        EXPECT_FALSE(RefArray::removeAt(array, index, true)) << index;
    }
    EXPECT_EQ(tags(), std::vector<int>{0});
    EXPECT_EQ(probes[0]->getReferenceCount(), 2u);
}

TEST_F(RefArrayTest, LookupAndRemovalByObject) {
    for (int i : {0, 1, 0, 2}) RefArray::append(array, probes[i]);
    EXPECT_EQ(RefArray::indexOf(array, probes[0]), 0);
    EXPECT_EQ(RefArray::indexOf(array, probes[2]), 3);
    EXPECT_EQ(RefArray::indexOf(array, probes[5]), -1);
    EXPECT_TRUE(RefArray::contains(array, probes[1]));
    EXPECT_FALSE(RefArray::contains(array, probes[5]));

    // Only the first match goes: 0, 1, 0, 2 becomes 1, 0, 2. The object's count falls from 3 to 2,
    // for the fixture and the occurrence that stays.
    RefArray::removeObject(array, probes[0], true);
    EXPECT_EQ(tags(), (std::vector<int>{1, 0, 2}));
    RefArray::removeObject(array, probes[5], true);
    EXPECT_EQ(tags(), (std::vector<int>{1, 0, 2}));
    EXPECT_EQ(probes[0]->getReferenceCount(), 2u);
}

TEST_F(RefArrayTest, RemoveAllReleasesLastToFirstWithTheCountAlreadyLowered) {
    std::vector<int> order;
    std::vector<int64_t> countsSeen;
    for (int tag : {1, 2, 3}) {
        auto* probe = new Probe(&order, tag);
        // The destructor looks at the array while removeAll is still running, so the count must
        // already exclude the object being destroyed: 2, 1, 0.
        probe->onDestroy = [&] { countsSeen.push_back(array->count); };
        RefArray::append(array, probe);
        // This leaves the array as sole owner, so its release destroys the probe.
        probe->release();
    }
    RefArray::removeAll(array);
    EXPECT_EQ(order, (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(countsSeen, (std::vector<int64_t>{2, 1, 0}));
    EXPECT_EQ(array->capacity, 7);
}

TEST_F(RefArrayTest, DestroyReleasesEveryElement) {
    // Nine elements force one growth from 7 to 14, so the references must also survive the move to
    // larger storage.
    for (int i = 0; i < 9; ++i) RefArray::appendWithResize(array, probes[i]);
    RefArray::destroy(array);
    EXPECT_EQ(array, nullptr);
    for (Probe* probe : probes) EXPECT_EQ(probe->getReferenceCount(), 1u);
}
