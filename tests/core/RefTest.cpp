/*
 * Checks the life of a reference-counted object: its first count and id, retain and release, and
 * creation in two phases through createAutoreleased. Probes append their tag to a local list when
 * destroyed, so the tests can tell when and how often that happens. The creation tests open their
 * own autorelease pool first, because the factory hands a finished object to the current pool.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "ember/core/AutoreleasePool.h"
#include "ember/core/AutoreleasePoolManager.h"
#include "ember/core/Ref.h"
#include "tests/core/RefProbe.h"

using ember::AutoreleasePool;
using ember::AutoreleasePoolManager;
using ember::test::Probe;

TEST(RefTest, StartsWithOneReferenceAndNoScriptCounterpart) {
    Probe probe;
    EXPECT_EQ(probe.getReferenceCount(), 1u);
    EXPECT_EQ(probe.getScriptHandle(), 0);
    EXPECT_EQ(probe.getScriptObject(), nullptr);
}

TEST(RefTest, IdsGrowByOneFromObjectToObject) {
    Probe first;
    Probe second;
    Probe third;
    // Other tests in the same process may have built objects before, so only the distance between
    // ids can be checked here.
    EXPECT_EQ(second.getObjectId(), first.getObjectId() + 1);
    EXPECT_EQ(third.getObjectId(), second.getObjectId() + 1);
}

TEST(RefTest, FirstObjectOfAProcessHasIdOne) {
    // A fresh process: the re-executed test binary has built no object yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Probe first;
            Probe second;
            std::exit(first.getObjectId() == 1 && second.getObjectId() == 2 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(RefTest, RetainAndReleaseCount) {
    std::vector<int> destroyed;
    auto* probe = new Probe(&destroyed, 1);
    probe->retain();
    probe->retain();
    EXPECT_EQ(probe->getReferenceCount(), 3u);
    probe->release();
    probe->release();
    EXPECT_EQ(probe->getReferenceCount(), 1u);
    EXPECT_TRUE(destroyed.empty());
    probe->release();
    EXPECT_EQ(destroyed, std::vector<int>{1});
}

TEST(RefTest, LastReleaseDeletesBeforeReturning) {
    std::vector<int> destroyed;
    bool returned = false;
    auto* probe = new Probe(&destroyed, 7);
    // The hook reads the flag by reference from inside the destructor; a deletion put off until
    // after release() would find it true.
    probe->onDestroy = [&] { EXPECT_FALSE(returned); };
    probe->release();
    returned = true;
    EXPECT_EQ(destroyed, std::vector<int>{7});
}

namespace {

// Releases itself once more while being destroyed, when its count is already 0.
class SelfReleasing : public ember::Ref {
public:
    explicit SelfReleasing(int* destructions) : _destructions(destructions) {}
    ~SelfReleasing() override {
        ++*_destructions;
        // The count reached 0 before the destructor began, so this call must not start a second
        // deletion.
        release();
    }

private:
    int* _destructions;
};

}  // namespace

TEST(RefTest, ReleaseAtZeroAssertsAndNeverDeletesTwice) {
    int destructions = 0;
    // Debug builds stop at the assert; release builds ignore the extra release (the sanitizer build
    // would report a second delete).
    EXPECT_DEBUG_DEATH(
        {
            auto* object = new SelfReleasing(&destructions);
            object->release();
        },
        "");
#if !defined(EMBER_DEBUG)
    // A death check runs its statement in a child process, whose counter changes do not reach this
    // one. The parent can therefore check the number only where the statement runs in place.
    EXPECT_EQ(destructions, 1);
#endif
}

TEST(TwoPhaseCreationTest, SuccessfulFactoryGivesAnObjectOwnedByThePool) {
    std::vector<int> destroyed;
    AutoreleasePool pool("test");
    Probe* probe = Probe::create(&destroyed, 3);
    ASSERT_NE(probe, nullptr);
    // The creator's single reference has passed to the pool without another being added, so
    // clearing the pool destroys the probe.
    EXPECT_EQ(probe->getReferenceCount(), 1u);
    EXPECT_TRUE(pool.contains(probe));
    pool.clear();
    EXPECT_EQ(destroyed, std::vector<int>{3});
}

TEST(TwoPhaseCreationTest, FailedInitialiserGivesNullAndLeavesNothingInThePool) {
    std::vector<int> destroyed;
    AutoreleasePool pool("test");
    EXPECT_EQ(Probe::create(&destroyed, 4, false), nullptr);
    // The half-built object is destroyed inside the factory, before null is returned.
    EXPECT_EQ(destroyed, std::vector<int>{4});
    EXPECT_EQ(pool.getObjectCount(), 0u);
}

TEST(TwoPhaseCreationTest, FailedAllocationGivesNull) {
    AutoreleasePool pool("test");
    Probe* none = nullptr;
    // Without an object the initialiser must not be called; the factory returns null directly.
    EXPECT_EQ(ember::createAutoreleased(none, [](Probe*) { return true; }), nullptr);
    EXPECT_EQ(pool.getObjectCount(), 0u);
}

TEST(TwoPhaseCreationTest, InitialiserMayBeACallableWithArguments) {
    // Declared before the pool and so destroyed after it: a probe the pool still holds at the end
    // can write its tag here.
    std::vector<int> destroyed;
    AutoreleasePool pool("test");
    int seen = 0;
    Probe* probe = ember::createAutoreleased(
        new Probe(&destroyed, 5),
        [&](Probe* object, int value) { return (seen = value + object->tag()) > 0; }, 10);
    ASSERT_NE(probe, nullptr);
    // The callable gets the new object first and then the extra argument: 10 + tag 5 = 15, and a
    // result above 0 counts as success.
    EXPECT_EQ(seen, 15);
    EXPECT_TRUE(pool.contains(probe));
}
