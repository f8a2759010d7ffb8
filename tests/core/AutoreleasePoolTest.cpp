/*
 * Checks deferred release: autorelease() hands one reference to the current pool, and clearing or
 * destroying that pool gives it up. The manager keeps the pools, with the newest one current, so a
 * local AutoreleasePool catches whatever its test autoreleases. Probes given a vector record their
 * tag there on destruction, which makes both the moment and the order of death visible. An
 * onDestroy hook autoreleases a further object in the middle of a release, the hardest case for
 * clear() and for both kinds of destruction.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ember/core/AutoreleasePool.h"
#include "ember/core/AutoreleasePoolManager.h"
#include "tests/core/RefProbe.h"
#include "tests/support/AllocationCounter.h"

using ember::AutoreleasePool;
using ember::AutoreleasePoolManager;
using ember::test::Probe;

TEST(AutoreleasePoolTest, FirstPoolIsNamedAndCurrent) {
    AutoreleasePoolManager* manager = AutoreleasePoolManager::getInstance();
    ASSERT_NE(manager->getCurrentPool(), nullptr);
    // A count of one also relies on other tests having destroyed the pools they made.
    EXPECT_EQ(manager->getPoolCount(), 1u);
    EXPECT_EQ(manager->getCurrentPool()->getName(), "ember autorelease pool");
}

TEST(AutoreleasePoolTest, NewPoolBecomesCurrentUntilDestroyed) {
    AutoreleasePool* first = AutoreleasePoolManager::getInstance()->getCurrentPool();
    const size_t firstCount = first->getObjectCount();
    std::vector<int> destroyed;
    {
        AutoreleasePool inner("inner");
        EXPECT_EQ(AutoreleasePoolManager::getInstance()->getCurrentPool(), &inner);
        auto* probe = new Probe(&destroyed, 1);
        probe->autorelease();
        EXPECT_TRUE(inner.contains(probe));
        // The probe went to the inner pool alone, so the outer pool's count is unchanged.
        EXPECT_EQ(first->getObjectCount(), firstCount);
    }
    EXPECT_EQ(destroyed, std::vector<int>{1});
    EXPECT_EQ(AutoreleasePoolManager::getInstance()->getCurrentPool(), first);
}

TEST(AutoreleasePoolTest, AutoreleaseKeepsTheCountAndReturnsTheObject) {
    AutoreleasePool pool("test");
    auto* probe = new Probe;
    EXPECT_EQ(probe->autorelease(), probe);
    // The creator's reference becomes the pool's, so the count stays at 1 and the test must not
    // release the probe itself.
    EXPECT_EQ(probe->getReferenceCount(), 1u);
    EXPECT_TRUE(pool.contains(probe));
}

TEST(AutoreleasePoolTest, UnretainedFactoryObjectDiesAtTheNextClear) {
    std::vector<int> destroyed;
    AutoreleasePool pool("test");
    Probe* kept = Probe::create(&destroyed, 1);
    Probe::create(&destroyed, 2);
    // Both objects enter clear() held by the pool. The retain lifts this one to 2, so it drops to
    // 1 and survives, while the other goes from 1 to 0.
    kept->retain();
    pool.clear();
    EXPECT_EQ(destroyed, std::vector<int>{2});
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    EXPECT_EQ(pool.getObjectCount(), 0u);
    kept->release();
}

TEST(AutoreleasePoolTest, ObjectAutoreleasedTwiceIsReleasedTwice) {
    std::vector<int> destroyed;
    AutoreleasePool pool("test");
    auto* probe = new Probe(&destroyed, 1);
    // Two pool entries need two references: clear() takes the count from 2 to 1 to 0. Without this
    // retain the second release would hit a destroyed object.
    probe->retain();
    probe->autorelease();
    probe->autorelease();
    EXPECT_EQ(pool.getObjectCount(), 2u);
    pool.clear();
    EXPECT_EQ(destroyed, std::vector<int>{1});
}

TEST(AutoreleasePoolTest, ClearReleasesInTheOrderOfAddition) {
    std::vector<int> destroyed;
    AutoreleasePool pool("test");
    // The tags are unsorted, so neither sorting nor reversal could pass for the order of addition.
    for (int tag : {3, 1, 4, 5, 9, 2, 6}) (new Probe(&destroyed, tag))->autorelease();
    pool.clear();
    EXPECT_EQ(destroyed, (std::vector<int>{3, 1, 4, 5, 9, 2, 6}));
}

TEST(AutoreleasePoolTest, ObjectAutoreleasedDuringAClearWaitsForTheNextOne) {
    std::vector<int> destroyed;
    AutoreleasePool pool("test");
    auto* dying = new Probe(&destroyed, 1);
    // The hook runs while clear() is releasing, so the new probe joins a pool that is being
    // emptied. It must survive that pass and be the one object left for the next.
    dying->onDestroy = [&] { (new Probe(&destroyed, 2))->autorelease(); };
    dying->autorelease();
    pool.clear();
    EXPECT_EQ(destroyed, std::vector<int>{1});
    EXPECT_EQ(pool.getObjectCount(), 1u);
    pool.clear();
    EXPECT_EQ(destroyed, (std::vector<int>{1, 2}));
}

TEST(AutoreleasePoolTest, DestroyedPoolAlsoReleasesWhatItsLastClearAutoreleased) {
    std::vector<int> destroyed;
    {
        AutoreleasePool pool("test");
        auto* dying = new Probe(&destroyed, 1);
        // The new probe arrives while the pool is being destroyed and no later clear() will come,
        // so the destructor has to go on until nothing is left.
        dying->onDestroy = [&] { (new Probe(&destroyed, 2))->autorelease(); };
        dying->autorelease();
    }
    EXPECT_EQ(destroyed, (std::vector<int>{1, 2}));
}

TEST(AutoreleasePoolTest, PoolsDestroyedOutOfOrderLeaveNoDanglingEntry) {
    AutoreleasePoolManager* manager = AutoreleasePoolManager::getInstance();
    AutoreleasePool* base = manager->getCurrentPool();
    const size_t before = manager->getPoolCount();
    auto* lower = new AutoreleasePool("lower");
    auto* upper = new AutoreleasePool("upper");
    // This removes a pool from beneath the current one. The count falls from before + 2 to before
    // + 1, and the upper pool has to stay current.
    delete lower;
    EXPECT_EQ(manager->getPoolCount(), before + 1);
    EXPECT_EQ(manager->getCurrentPool(), upper);
    delete upper;
    EXPECT_EQ(manager->getCurrentPool(), base);
}

TEST(AutoreleasePoolTest, DestroyingTheManagerReleasesPooledObjectsOnceAndUseStartsAfresh) {
    std::vector<int> destroyed;
    AutoreleasePoolManager::destroyInstance();  // start from a manager of our own
    auto* kept = new Probe(&destroyed, 1);
    // The count is now 2, one reference for the pool and one for the test, so the probe outlives
    // the manager.
    kept->retain();
    kept->autorelease();
    Probe::create(&destroyed, 2);
    auto* lastWords = new Probe(&destroyed, 3);
    lastWords->onDestroy = [&] { (new Probe(&destroyed, 4))->autorelease(); };
    lastWords->autorelease();

    AutoreleasePoolManager::destroyInstance();
    // Tag 4 was autoreleased while the manager was going down and is still released. Tag 1 is
    // absent because the test's reference holds it.
    EXPECT_EQ(destroyed, (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(kept->getReferenceCount(), 1u);

    // This passes on the last reference while no manager exists. The object has to turn up in the
    // first pool of a new one.
    kept->autorelease();
    AutoreleasePoolManager* manager = AutoreleasePoolManager::getInstance();
    EXPECT_EQ(manager->getPoolCount(), 1u);
    EXPECT_EQ(manager->getCurrentPool()->getName(), "ember autorelease pool");
    EXPECT_TRUE(manager->getCurrentPool()->contains(kept));
    manager->getCurrentPool()->clear();
    EXPECT_EQ(destroyed, (std::vector<int>{2, 3, 4, 1}));
}

TEST(AutoreleasePoolTest, First150AutoreleasesAllocateNothing) {
    AutoreleasePool pool("test");
    std::vector<Probe*> probes;
    // The probes are made before counting starts, so that neither they nor the growth of the
    // vector is counted.
    for (int i = 0; i < 151; ++i) probes.push_back(new Probe);
    {
        ember::test::AllocationCounter counter;
        for (int i = 0; i < 150; ++i) probes[i]->autorelease();
        EXPECT_EQ(counter.allocations(), 0u);
        // The 151st entry is the first to exceed the room reserved in the pool and costs exactly
        // one allocation.
        probes[150]->autorelease();
        EXPECT_EQ(counter.allocations(), 1u);
    }
    EXPECT_EQ(pool.getObjectCount(), 151u);
}
