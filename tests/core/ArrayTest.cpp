#include <gtest/gtest.h>

#include <vector>

#include "ember/core/Array.h"
#include "ember/core/AutoreleasePool.h"
#include "ember/core/DataVisitor.h"
#include "ember/core/String.h"
#include "tests/core/RefProbe.h"

using ember::__Array;
using ember::__String;
using ember::AutoreleasePool;
using ember::test::Probe;

TEST(ArrayTest, CreateGivesAnEmptyAutoreleasedArrayWithSevenPlaces) {
    AutoreleasePool pool("test");
    __Array* array = __Array::create();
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
        __Array* array = __Array::create();
        for (int i = 0; i < 8; ++i) array->addObject(i % 2 ? b : a);
        EXPECT_EQ(array->count(), 8);
        EXPECT_EQ(array->capacity(), 14);
        EXPECT_EQ(a->getReferenceCount(), 5u);
        EXPECT_EQ(array->getObjectAtIndex(1), b);
        EXPECT_EQ(array->getObjectAtIndex(8), nullptr);
        EXPECT_EQ(array->getObjectAtIndex(-1), nullptr);
        EXPECT_EQ(array->getIndexOfObject(b), 1);
        EXPECT_TRUE(array->containsObject(a));

        array->removeObject(a);
        EXPECT_EQ(a->getReferenceCount(), 4u);
        EXPECT_EQ(array->getObjectAtIndex(0), b);
        array->removeObject(a, false);
        EXPECT_EQ(a->getReferenceCount(), 4u);
        a->release();
        array->removeObjectAtIndex(0);
        EXPECT_EQ(b->getReferenceCount(), 4u);
        EXPECT_EQ(array->count(), 5);
    }
    EXPECT_EQ(a->getReferenceCount(), 1u);
    EXPECT_EQ(b->getReferenceCount(), 1u);
    a->release();
    b->release();
    EXPECT_EQ(destroyed, (std::vector<int>{1, 2}));
}

TEST(ArrayTest, CloneHoldsNewCopiesOfTheStrings) {
    AutoreleasePool pool("test");
    __Array* array = __Array::create();
    __String* first = __String::create("first");
    __String* second = __String::create("second");
    array->addObject(first);
    array->addObject(second);

    __Array* copy = array->clone();
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, array);
    EXPECT_TRUE(pool.contains(copy));
    ASSERT_EQ(copy->count(), 2);
    EXPECT_EQ(copy->capacity(), 2);
    auto* copiedFirst = dynamic_cast<__String*>(copy->getObjectAtIndex(0));
    auto* copiedSecond = dynamic_cast<__String*>(copy->getObjectAtIndex(1));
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
    __Array* array = __Array::create();
    array->addObject(__String::create("a"));
    array->addObject(&plain);
    array->addObject(__String::create("b"));
    array->addObject(nullptr);
    array->addObject(__String::create("after null"));
    EXPECT_EQ(array->count(), 5);

    __Array* copy = array->clone();
    ASSERT_EQ(copy->count(), 2);
    EXPECT_EQ(copy->capacity(), 5);
    EXPECT_STREQ(static_cast<__String*>(copy->getObjectAtIndex(0))->getCString(), "a");
    EXPECT_STREQ(static_cast<__String*>(copy->getObjectAtIndex(1))->getCString(), "b");
    array->removeObject(&plain);
    EXPECT_EQ(plain.getReferenceCount(), 1u);

    EXPECT_EQ(__Array::create()->clone()->capacity(), 1);
}

TEST(ArrayTest, AcceptVisitorCallsTheArrayVisit) {
    struct Visitor : ember::DataVisitor {
        void visit(const __String*) override { ++strings; }
        void visit(const __Array* array) override { arrays.push_back(array); }
        int strings = 0;
        std::vector<const __Array*> arrays;
    } visitor;
    AutoreleasePool pool("test");
    __Array* array = __Array::create();
    array->addObject(__String::create("not visited"));
    array->acceptVisitor(visitor);
    EXPECT_EQ(visitor.arrays, std::vector<const __Array*>{array});
    EXPECT_EQ(visitor.strings, 0);
}
