/*
 * Tests a map that owns a reference to each of its values: inserting retains, and erasing,
 * replacing, clearing or destroying the map releases. The fixture keeps one reference to each of
 * three probes, so their counts start at 1 and every key holding a probe adds one more. Most tests
 * change a map and then compare all three counts at once, which also catches a retain or release
 * on the wrong object.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ember/core/Map.h"
#include "tests/core/RefProbe.h"

using ember::Map;
using ember::test::Probe;
using ProbeMap = Map<std::string, Probe*>;

namespace {

class MapTest : public testing::Test {
protected:
    void SetUp() override {
        // A new probe starts with a count of 1, and that reference belongs to the fixture.
        for (int tag = 0; tag < 3; ++tag) probes.push_back(new Probe(&destroyed, tag));
    }
    void TearDown() override {
        for (Probe* probe : probes) probe->release();
    }
    std::vector<uint32_t> counts() const {
        std::vector<uint32_t> result;
        for (Probe* probe : probes) result.push_back(probe->getReferenceCount());
        return result;
    }
    // The map promises no order for its keys, so they are sorted before being compared.
    static std::vector<std::string> sorted(std::vector<std::string> keys) {
        std::sort(keys.begin(), keys.end());
        return keys;
    }

    // Probes write here when they die, so the vector has to outlive them; TearDown releases them
    // before the members go.
    std::vector<int> destroyed;
    std::vector<Probe*> probes;
};

}  // namespace

TEST_F(MapTest, InsertRetainsAndReplacingReleasesTheOldValue) {
    ProbeMap map;
    map.insert("a", probes[0]);
    map.insert("b", probes[0]);
    // The first probe sits under two keys: 1 from the fixture plus 2 makes 3.
    EXPECT_EQ(counts(), (std::vector<uint32_t>{3, 1, 1}));
    map.insert("a", probes[1]);
    EXPECT_EQ(map.at("a"), probes[1]);
    EXPECT_EQ(map.size(), 2);
    // Replacing "a" takes one reference from the first probe (3 to 2) and gives one to the second
    // (1 to 2).
    EXPECT_EQ(counts(), (std::vector<uint32_t>{2, 2, 1}));
}

TEST_F(MapTest, InsertingTheStoredObjectUnderItsKeyKeepsItAliveAndItsCount) {
    ProbeMap map;
    auto* only = new Probe(&destroyed, 9);
    map.insert("k", only);
    only->release();
    // The map now holds the only reference. Releasing the old value before retaining the new one
    // would destroy the object being inserted.
    map.insert("k", only);
    EXPECT_TRUE(destroyed.empty());
    EXPECT_EQ(only->getReferenceCount(), 1u);
    EXPECT_EQ(map.at("k"), only);
}

TEST_F(MapTest, EraseReportsWhetherTheKeyWasThere) {
    ProbeMap map;
    map.insert("a", probes[0]);
    EXPECT_EQ(map.erase("missing"), 0u);
    EXPECT_EQ(map.size(), 1);
    EXPECT_EQ(counts(), (std::vector<uint32_t>{2, 1, 1}));
    EXPECT_EQ(map.erase("a"), 1u);
    EXPECT_TRUE(map.empty());
    EXPECT_EQ(counts(), (std::vector<uint32_t>{1, 1, 1}));

    map.insert("a", probes[0]);
    map.insert("b", probes[1]);
    map.insert("c", probes[2]);
    // Erasing at end() is harmless and returns end().
    EXPECT_EQ(map.erase(map.find("missing")), map.end());
    map.erase(map.find("b"));
    // Keys in the list that are not in the map are skipped.
    map.erase(std::vector<std::string>{"a", "missing"});
    EXPECT_EQ(map.keys(), std::vector<std::string>{"c"});
    EXPECT_EQ(counts(), (std::vector<uint32_t>{1, 1, 2}));
}

TEST_F(MapTest, ClearAndDestructionReleaseEveryValue) {
    std::vector<int> order;
    {
        ProbeMap map;
        for (int tag : {1, 2, 3}) {
            auto* probe = new Probe(&order, tag);
            map.insert(std::to_string(tag), probe);
            // Leaves the map as sole owner, so clearing it must destroy the probe.
            probe->release();
        }
        map.clear();
        EXPECT_EQ(order.size(), 3u);
        EXPECT_TRUE(map.empty());
        // Left in the map on purpose: the closing brace tests release by the destructor, as
        // clear() was tested above.
        map.insert("x", probes[0]);
    }
    EXPECT_EQ(counts(), (std::vector<uint32_t>{1, 1, 1}));
}

TEST_F(MapTest, Lookups) {
    ProbeMap map;
    map.insert("a", probes[0]);
    map.insert("b", probes[1]);
    map.insert("c", probes[0]);
    // A missing key gives null, where std::map::at would throw.
    EXPECT_EQ(map.at("missing"), nullptr);
    EXPECT_TRUE(map.contains("b"));
    EXPECT_FALSE(map.contains("d"));
    ASSERT_NE(map.find("b"), map.end());
    EXPECT_EQ(map.find("b")->second, probes[1]);
    EXPECT_EQ(sorted(map.keys()), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(sorted(map.keys(probes[0])), (std::vector<std::string>{"a", "c"}));
    EXPECT_TRUE(map.keys(probes[2]).empty());
    size_t visited = 0;
    // The comparison adds 1 for each entry that agrees with its own lookup, so 3 means all were
    // visited and matched.
    for (const auto& entry : map) visited += entry.second == map.at(entry.first);
    EXPECT_EQ(visited, 3u);
}

TEST_F(MapTest, CopyMoveAndSelfAssignment) {
    ProbeMap source;
    source.insert("a", probes[0]);
    ProbeMap copy(source);
    EXPECT_EQ(counts(), (std::vector<uint32_t>{3, 1, 1}));

    ProbeMap target;
    target.insert("b", probes[1]);
    // Assignment drops the old content first held under "b", so the second probe is back to 1. The
    // first is held by the fixture, source, copy and target: 4.
    target = source;
    EXPECT_EQ(target.keys(), std::vector<std::string>{"a"});
    EXPECT_EQ(counts(), (std::vector<uint32_t>{4, 1, 1}));

    ProbeMap& alias = target;
    // Self-assignment must neither lose the content nor change a count.
    target = alias;
    EXPECT_EQ(counts(), (std::vector<uint32_t>{4, 1, 1}));

    ProbeMap moved(std::move(copy));
    EXPECT_TRUE(copy.empty());
    target = std::move(moved);
    EXPECT_TRUE(moved.empty());
    // A move transfers references without adding any. The target's earlier one was released, which
    // leaves the fixture, source and target: 3.
    EXPECT_EQ(counts(), (std::vector<uint32_t>{3, 1, 1}));
}

TEST_F(MapTest, NullIsRefused) {
    ProbeMap map;
    // In a debug build the insert must abort, in a child process. In a release build it runs right
    // here, and the map must still be empty afterwards.
    EXPECT_DEBUG_DEATH(map.insert("a", nullptr), "");
    EXPECT_TRUE(map.empty());
}
