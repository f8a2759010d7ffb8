/*
 * Tests an owning byte buffer: copying in, deep copies, moves, and taking over a buffer from
 * malloc. bytesOf() turns the content into a string for comparison, and pointer checks show
 * whether a buffer was shared, handed over or replaced. Several cases feed an object its own bytes
 * or itself, where freeing the old buffer too early would destroy the source.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "ember/core/Data.h"

using ember::Data;

namespace {

std::string bytesOf(const Data& data) {
    // Null is handled apart because a string must not be built from a null pointer.
    return data.isNull() ? std::string()
                         : std::string(reinterpret_cast<const char*>(data.getBytes()), data.getSize());
}

// The copy has no terminating zero, so its length must be passed along. It comes from malloc
// because fastSet() takes it over and Data frees it later.
unsigned char* mallocCopy(const char* text) {
    auto* bytes = static_cast<unsigned char*>(std::malloc(std::strlen(text)));
    std::memcpy(bytes, text, std::strlen(text));
    return bytes;
}

const auto* kHello = reinterpret_cast<const unsigned char*>("hello");

}  // namespace

TEST(DataTest, StartsEmptyLikeNull) {
    Data data;
    EXPECT_TRUE(data.isNull());
    EXPECT_EQ(data.getBytes(), nullptr);
    EXPECT_EQ(data.getSize(), 0);
    EXPECT_TRUE(Data::Null.isNull());
    Data copy(Data::Null);
    EXPECT_TRUE(copy.isNull());
}

TEST(DataTest, CopyOwnsItsOwnBytes) {
    Data data;
    data.copy(kHello, 5);
    EXPECT_EQ(bytesOf(data), "hello");
    EXPECT_NE(data.getBytes(), kHello);
    data.copy(kHello, 2);  // the old bytes are freed (the leak checker watches)
    EXPECT_EQ(bytesOf(data), "he");
}

TEST(DataTest, CopyOfNothingLeavesAnEmptyObject) {
    struct Case {
        const unsigned char* bytes;
        ssize_t size;
    };
    for (const Case& c : {Case{kHello, 0}, Case{kHello, -3}, Case{nullptr, 5}}) {
        Data data;
        // The object is filled first, so the checks show that a copy of nothing removes the old
        // content and does not merely leave a new object empty.
        data.copy(kHello, 5);
        data.copy(c.bytes, c.size);
        EXPECT_TRUE(data.isNull());
        EXPECT_EQ(data.getBytes(), nullptr);
        EXPECT_EQ(data.getSize(), 0);
    }
}

TEST(DataTest, CopyFromItsOwnBytesIsSafe) {
    Data data;
    data.copy(kHello, 5);
    // The source lies inside the buffer being replaced, so the new bytes have to be copied before
    // the old ones are freed. Offset 1 and length 3 of "hello" give "ell".
    data.copy(data.getBytes() + 1, 3);
    EXPECT_EQ(bytesOf(data), "ell");
}

TEST(DataTest, CopyConstructionAndAssignmentAreDeep) {
    Data source;
    source.copy(kHello, 5);
    Data copy(source);
    EXPECT_EQ(bytesOf(copy), "hello");
    EXPECT_NE(copy.getBytes(), source.getBytes());

    Data assigned;
    assigned.copy(kHello, 1);
    assigned = source;
    EXPECT_EQ(bytesOf(assigned), "hello");
    EXPECT_NE(assigned.getBytes(), source.getBytes());
    Data& alias = assigned;
    // Through the reference the object is assigned to itself, and its content has to survive.
    assigned = alias;
    EXPECT_EQ(bytesOf(assigned), "hello");
}

TEST(DataTest, MovesTakeTheBufferAndLeaveTheSourceEmpty) {
    Data source;
    source.copy(kHello, 5);
    // The address is noted before the move, since afterwards the source gives null. Finding it
    // again in the target proves that no bytes were copied.
    unsigned char* buffer = source.getBytes();
    Data moved(std::move(source));
    EXPECT_EQ(moved.getBytes(), buffer);
    EXPECT_TRUE(source.isNull());
    EXPECT_EQ(source.getSize(), 0);

    Data target;
    target.copy(kHello, 3);  // freed by the move assignment
    target = std::move(moved);
    EXPECT_EQ(target.getBytes(), buffer);
    EXPECT_EQ(target.getSize(), 5);
    EXPECT_TRUE(moved.isNull());

    Data& alias = target;
    // A move onto itself must keep the bytes, although a move normally leaves its source empty.
    target = std::move(alias);
    EXPECT_EQ(bytesOf(target), "hello");
}

TEST(DataTest, FastSetTakesOwnershipAndFreesWhatWasHeld) {
    Data data;
    unsigned char* first = mallocCopy("first");
    data.fastSet(first, 5);
    EXPECT_EQ(data.getBytes(), first);
    EXPECT_EQ(bytesOf(data), "first");
    data.fastSet(mallocCopy("second"), 6);  // the first buffer must not leak
    EXPECT_EQ(bytesOf(data), "second");
    // Passing the held pointer again changes only the size, here from 6 to 3. Freeing it first
    // would leave the object pointing at released memory.
    data.fastSet(data.getBytes(), 3);  // the same buffer is kept, not freed
    EXPECT_EQ(bytesOf(data), "sec");
    data.clear();
    EXPECT_TRUE(data.isNull());
}
