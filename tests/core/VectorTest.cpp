/*
 * Exercises a container of reference-counted pointers by watching the counts of five shared
 * probes. The fixture holds one reference to each probe, so a count of 1 means no container holds
 * it, and each place a probe occupies in a container adds one more. Most tests change a container
 * and then compare both the order of tags and all five counts. Probes that report their
 * destruction into a list show when the last reference went and in which order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ember/core/Vector.h"
#include "tests/core/RefProbe.h"

using ember::Vector;
using ember::test::Probe;

namespace {

// Probes owned by the test (one reference each) for the containers to share.
class VectorTest : public testing::Test {
protected:
    void SetUp() override {
        // Each tag equals the probe's index in probes, so the lists from tags() can be read as
        // indexes. The tag is added to destroyed when a probe dies.
        for (int tag = 0; tag < 5; ++tag) probes.push_back(new Probe(&destroyed, tag));
    }
    // Containers local to a test body are gone by now, so this normally drops the last reference.
    // The list the probes report to is a member and still exists.
    void TearDown() override {
        for (Probe* probe : probes) probe->release();
    }
    std::vector<uint32_t> counts() const {
        std::vector<uint32_t> result;
        for (Probe* probe : probes) result.push_back(probe->getReferenceCount());
        return result;
    }
    std::vector<int> tags(const Vector<Probe*>& vector) const {
        std::vector<int> result;
        for (Probe* probe : vector) result.push_back(probe->tag());
        return result;
    }

    std::vector<int> destroyed;
    std::vector<Probe*> probes;
};

}  // namespace

TEST_F(VectorTest, HoldsOneReferencePerElement) {
    {
        Vector<Probe*> vector(4);
        EXPECT_GE(vector.capacity(), 4);
        EXPECT_TRUE(vector.empty());
        vector.pushBack(probes[0]);
        vector.pushBack(probes[1]);
        vector.pushBack(probes[0]);
        EXPECT_EQ(vector.size(), 3);
        // probes[0] sits in two places and is also held by the fixture, hence 3; duplicates are
        // counted once per place.
        EXPECT_EQ(counts(), (std::vector<uint32_t>{3, 2, 1, 1, 1}));
    }
    EXPECT_EQ(counts(), (std::vector<uint32_t>{1, 1, 1, 1, 1}));
}

TEST_F(VectorTest, ClearReleasesFirstToLastAndKeepsTheReservedPlaces) {
    std::vector<int> order;
    Vector<Probe*> vector(16);
    for (int tag : {4, 2, 3}) {
        auto* probe = new Probe(&order, tag);
        vector.pushBack(probe);
        // Giving up the creating reference leaves the vector as sole owner, so clear() must
        // destroy the probe, and the order list records when.
        probe->release();
    }
    vector.clear();
    EXPECT_EQ(order, (std::vector<int>{4, 2, 3}));
    EXPECT_TRUE(vector.empty());
    EXPECT_GE(vector.capacity(), 16);
}

TEST_F(VectorTest, CopyAssignmentReleasesTheOldElementsAndRetainsTheNew) {
    Vector<Probe*> target{probes[0], probes[1]};
    Vector<Probe*> source{probes[1], probes[2]};
    // probes[1] is in both lists and ends at 3: fixture, source and target. probes[0] was only in
    // the old target and falls back to 1.
    target = source;
    EXPECT_EQ(tags(target), (std::vector<int>{1, 2}));
    EXPECT_EQ(counts(), (std::vector<uint32_t>{1, 3, 3, 1, 1}));

    // An element that only the target held dies with the assignment.
    auto* only = new Probe(&destroyed, 9);
    target.pushBack(only);
    only->release();
    // The vector holds the last reference to the extra probe, so replacing the contents destroys
    // it at once.
    target = source;
    EXPECT_EQ(destroyed, std::vector<int>{9});
}

TEST_F(VectorTest, SelfAssignmentChangesNothing) {
    Vector<Probe*> vector{probes[0], probes[1]};
    // The reference makes source and target the same object without spelling out vector = vector,
    // which some compilers warn about. An assignment that cleared its target first would lose the
    // elements here.
    Vector<Probe*>& alias = vector;
    vector = alias;
    EXPECT_EQ(tags(vector), (std::vector<int>{0, 1}));
    EXPECT_EQ(counts(), (std::vector<uint32_t>{2, 2, 1, 1, 1}));
    // Moving onto itself must also keep the contents, although a move from another vector leaves
    // the source empty.
    vector = std::move(alias);
    EXPECT_EQ(tags(vector), (std::vector<int>{0, 1}));
    EXPECT_EQ(counts(), (std::vector<uint32_t>{2, 2, 1, 1, 1}));
}

TEST_F(VectorTest, CopyRetainsAndMoveTransfers) {
    Vector<Probe*> source{probes[0], probes[1]};
    Vector<Probe*> copy(source);
    EXPECT_EQ(counts(), (std::vector<uint32_t>{3, 3, 1, 1, 1}));
    Vector<Probe*> moved(std::move(copy));
    EXPECT_TRUE(copy.empty());
    EXPECT_EQ(counts(), (std::vector<uint32_t>{3, 3, 1, 1, 1}));
    Vector<Probe*> assigned{probes[4]};
    // The move hands over existing references, so probes 0 and 1 stay at 3, while the element
    // previously held, probes[4], is released and returns to 1.
    assigned = std::move(moved);
    EXPECT_TRUE(moved.empty());
    EXPECT_EQ(tags(assigned), (std::vector<int>{0, 1}));
    EXPECT_EQ(counts(), (std::vector<uint32_t>{3, 3, 1, 1, 1}));
}

TEST_F(VectorTest, InsertEraseAndReplaceKeepTheCountsRight) {
    Vector<Probe*> vector{probes[0], probes[1], probes[2]};
    vector.insert(1, probes[3]);
    // An index equal to size() is valid for insert and appends.
    vector.insert(vector.size(), probes[4]);
    EXPECT_EQ(tags(vector), (std::vector<int>{0, 3, 1, 2, 4}));

    // erase returns the position after the removed element: from {0, 3, 1, 2, 4} it takes out 3
    // and points at 1.
    auto next = vector.erase(vector.begin() + 1);
    EXPECT_EQ((*next)->tag(), 1);
    // The list is now {0, 1, 2, 4}, so index 3 removes probe 4, and removing probe 0 by pointer
    // leaves {1, 2}.
    vector.erase(3);
    vector.eraseObject(probes[0]);
    EXPECT_EQ(tags(vector), (std::vector<int>{1, 2}));
    EXPECT_EQ(counts(), (std::vector<uint32_t>{1, 2, 2, 1, 1}));

    vector.replace(0, probes[2]);
    EXPECT_EQ(tags(vector), (std::vector<int>{2, 2}));
    EXPECT_EQ(counts(), (std::vector<uint32_t>{1, 1, 3, 1, 1}));
    // With true, both occurrences go, and probes[2] drops from 3 to 1.
    vector.eraseObject(probes[2], true);
    EXPECT_TRUE(vector.empty());
    EXPECT_EQ(counts(), (std::vector<uint32_t>{1, 1, 1, 1, 1}));
}

TEST_F(VectorTest, ReplacingAnElementByItselfKeepsItAlive) {
    auto* only = new Probe(&destroyed, 9);
    Vector<Probe*> vector{only};
    only->release();
    // The vector has the only reference. Releasing the old element before retaining the new one
    // would destroy the probe that is being stored.
    vector.replace(0, only);
    EXPECT_TRUE(destroyed.empty());
    EXPECT_EQ(only->getReferenceCount(), 1u);
}

TEST_F(VectorTest, RangeErasePopBackAndAppendingItself) {
    Vector<Probe*> vector{probes[0], probes[1], probes[2], probes[3]};
    // The end of the range is exclusive: probes 1 and 2 go, leaving {0, 3}, and popBack then takes
    // 3.
    vector.erase(vector.begin() + 1, vector.begin() + 3);
    vector.popBack();
    EXPECT_EQ(tags(vector), std::vector<int>{0});
    // Source and destination are the same vector, so growing it must neither lose the elements
    // being read nor keep appending what was just added.
    vector.pushBack(vector);
    EXPECT_EQ(tags(vector), (std::vector<int>{0, 0}));
    EXPECT_EQ(counts(), (std::vector<uint32_t>{3, 1, 1, 1, 1}));
    vector.popBack();
    vector.popBack();
    vector.popBack();  // empty: nothing
    EXPECT_EQ(counts(), (std::vector<uint32_t>{1, 1, 1, 1, 1}));
}

TEST_F(VectorTest, Lookups) {
    Vector<Probe*> vector{probes[2], probes[0], probes[2]};
    EXPECT_EQ(vector.front(), probes[2]);
    EXPECT_EQ(vector.back(), probes[2]);
    EXPECT_EQ(vector.at(1), probes[0]);
    EXPECT_TRUE(vector.contains(probes[0]));
    EXPECT_FALSE(vector.contains(probes[1]));
    // With duplicates the first position is returned; a missing element gives -1 here and end()
    // from find.
    EXPECT_EQ(vector.getIndex(probes[2]), 0);
    EXPECT_EQ(vector.getIndex(probes[1]), -1);
    EXPECT_EQ(vector.find(probes[1]), vector.end());
    EXPECT_EQ(std::vector<Probe*>(vector.rbegin(), vector.rend()),
              (std::vector<Probe*>{probes[2], probes[0], probes[2]}));
    Vector<Probe*> empty;
    EXPECT_EQ(empty.front(), nullptr);
    EXPECT_EQ(empty.back(), nullptr);
}

TEST_F(VectorTest, SortingThroughIteratorsKeepsTheCounts) {
    Vector<Probe*> vector{probes[3], probes[1], probes[4], probes[0]};
    // std::sort moves the raw pointers through the iterators without retaining or releasing. That
    // is sound because the same set of pointers is left at the end.
    std::sort(vector.begin(), vector.end(), [](Probe* a, Probe* b) { return a->tag() < b->tag(); });
    EXPECT_EQ(tags(vector), (std::vector<int>{0, 1, 3, 4}));
    EXPECT_EQ(counts(), (std::vector<uint32_t>{2, 2, 1, 2, 2}));
}

TEST_F(VectorTest, BadIndexesAndNullAreRefused) {
    // In a debug build each statement must abort, and does so in a child process. With NDEBUG it
    // runs here and must do nothing, which is why the contents and counts are checked afterwards;
    // at(1) must then return null.
    Vector<Probe*> vector{probes[0]};
    EXPECT_DEBUG_DEATH(vector.pushBack(nullptr), "");
    EXPECT_DEBUG_DEATH(vector.insert(2, probes[1]), "");
    EXPECT_DEBUG_DEATH(vector.replace(1, probes[1]), "");
    EXPECT_DEBUG_DEATH(vector.erase(-1), "");
    EXPECT_DEBUG_DEATH(EXPECT_EQ(vector.at(1), nullptr), "");
    EXPECT_EQ(tags(vector), std::vector<int>{0});
    EXPECT_EQ(counts(), (std::vector<uint32_t>{2, 1, 1, 1, 1}));
}
