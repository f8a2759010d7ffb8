/*
 * Checks how a reference-counted array holds, gives up and copies its elements. A pool owns the
 * arrays that create() and clone() return, so they last until the pool's scope ends. Probe objects
 * belong to the test itself, which lets their reference counts show exactly what the array took
 * and gave back.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ember/core/Array.h"
#include "ember/core/AutoreleasePool.h"
#include "ember/core/DataVisitor.h"
#include "ember/core/String.h"
#include "tests/core/RefProbe.h"

using ember::ArrayObject;
using ember::AutoreleasePool;
using ember::StringObject;
using ember::test::Probe;

TEST(ArrayTest, CreateGivesAnEmptyAutoreleasedArrayWithSevenPlaces) {
    AutoreleasePool pool("test");
    ArrayObject* array = ArrayObject::create();
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->count(), 0);
    EXPECT_EQ(array->capacity(), 7);
    EXPECT_TRUE(pool.contains(array));
}

TEST(ArrayTest, HoldsOneReferencePerElementUntilRemovedOrDestroyed) {
    std::vector<int> destroyed;
    auto* a = new Probe(&destroyed, 1);
    auto* b = new Probe(&destroyed, 2);
    {
        AutoreleasePool pool("test");
        ArrayObject* array = ArrayObject::create();
        // a fills the even places and b the odd ones, so each gets 4 references besides the test's
        // own, 5 in all. The eighth add exceeds the 7 places, and the capacity goes to 14.
        for (int i = 0; i < 8; ++i) array->addObject(i % 2 ? b : a);
        EXPECT_EQ(array->count(), 8);
        EXPECT_EQ(array->capacity(), 14);
        EXPECT_EQ(a->getReferenceCount(), 5u);
        EXPECT_EQ(array->getObjectAtIndex(1), b);
        EXPECT_EQ(array->getObjectAtIndex(8), nullptr);
        EXPECT_EQ(array->getObjectAtIndex(-1), nullptr);
        EXPECT_EQ(array->getIndexOfObject(b), 1);
        EXPECT_TRUE(array->containsObject(a));

        // Only the first match goes, giving up one reference, and the rest move down, so b is now
        // at index 0.
        array->removeObject(a);
        EXPECT_EQ(a->getReferenceCount(), 4u);
        EXPECT_EQ(array->getObjectAtIndex(0), b);
        // With false the element leaves the array but its reference is not given up: the count
        // stays at 4, and the test has to release it itself.
        array->removeObject(a, false);
        EXPECT_EQ(a->getReferenceCount(), 4u);
        a->release();
        array->removeObjectAtIndex(0);
        EXPECT_EQ(b->getReferenceCount(), 4u);
        EXPECT_EQ(array->count(), 5);
    }
    // The array died with the pool and gave back what it still held, leaving the test's own
    // reference.
    EXPECT_EQ(a->getReferenceCount(), 1u);
    EXPECT_EQ(b->getReferenceCount(), 1u);
    a->release();
    b->release();
    EXPECT_EQ(destroyed, (std::vector<int>{1, 2}));
}

TEST(ArrayTest, CloneHoldsNewCopiesOfTheStrings) {
    AutoreleasePool pool("test");
    ArrayObject* array = ArrayObject::create();
    StringObject* first = StringObject::create("first");
    StringObject* second = StringObject::create("second");
    array->addObject(first);
    array->addObject(second);

    ArrayObject* copy = array->clone();
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, array);
    EXPECT_TRUE(pool.contains(copy));
    ASSERT_EQ(copy->count(), 2);
    EXPECT_EQ(copy->capacity(), 2);
    auto* copiedFirst = dynamic_cast<StringObject*>(copy->getObjectAtIndex(0));
    auto* copiedSecond = dynamic_cast<StringObject*>(copy->getObjectAtIndex(1));
    ASSERT_TRUE(copiedFirst && copiedSecond);
    EXPECT_NE(copiedFirst, first);
    EXPECT_NE(copiedSecond, second);
    EXPECT_STREQ(copiedFirst->getCString(), "first");
    EXPECT_STREQ(copiedSecond->getCString(), "second");
    // One reference from the copy, one from the pool that clone handed them to.
    EXPECT_EQ(copiedFirst->getReferenceCount(), 2u);
}

TEST(ArrayTest, CloneSkipsObjectsThatCannotBeClonedAndStopsAtNull) {
    AutoreleasePool pool("test");
    Probe plain;
    ArrayObject* array = ArrayObject::create();
    array->addObject(StringObject::create("a"));
    array->addObject(&plain);
    array->addObject(StringObject::create("b"));
    array->addObject(nullptr);
    array->addObject(StringObject::create("after null"));
    EXPECT_EQ(array->count(), 5);

    ArrayObject* copy = array->clone();
    ASSERT_EQ(copy->count(), 2);
    // The copy's capacity follows the source's count of 5, null included, though only 2 elements
    // reach it.
    EXPECT_EQ(copy->capacity(), 5);
    EXPECT_STREQ(static_cast<StringObject*>(copy->getObjectAtIndex(0))->getCString(), "a");
    EXPECT_STREQ(static_cast<StringObject*>(copy->getObjectAtIndex(1))->getCString(), "b");
    // plain is a local declared after the pool, so it is destroyed first; the array must let go of
    // it here, or the pool's later release of the array would touch a dead object. The count of 1
    // also shows that the copy took no reference.
    array->removeObject(&plain);
    EXPECT_EQ(plain.getReferenceCount(), 1u);

    // An empty source still gives a capacity of 1, not 0.
    EXPECT_EQ(ArrayObject::create()->clone()->capacity(), 1);
}

TEST(ArrayTest, AcceptVisitorCallsTheArrayVisit) {
    struct Visitor : ember::DataVisitor {
        void visit(const StringObject*) override { ++strings; }
        void visit(const ArrayObject* array) override { arrays.push_back(array); }
        int strings = 0;
        std::vector<const ArrayObject*> arrays;
    } visitor;
    AutoreleasePool pool("test");
    ArrayObject* array = ArrayObject::create();
    array->addObject(StringObject::create("not visited"));
    // The array hands itself to the visitor and does not walk its elements, so a visitor that
    // wants them has to do that in its own visit.
    array->acceptVisitor(visitor);
    EXPECT_EQ(visitor.arrays, std::vector<const ArrayObject*>{array});
    EXPECT_EQ(visitor.strings, 0);
}
