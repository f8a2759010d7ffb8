/*
 * Pins down the behaviour of the property list value type. The tests cover what number views
 * answer for each stored type, how integers above the signed range are kept, and what a view of
 * the wrong type returns. They also fix the rules for copying, for equality, and for helpers that
 * change a value's type in place.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "ember/platform/host/PlistObject.h"

using ember::host::PlistObject;

TEST(PlistObjectTest, DefaultIsAnEmptyDictionary) {
    PlistObject o;
    EXPECT_TRUE(o.isDictionary());
    EXPECT_TRUE(o.dictionaryValue().empty());
    EXPECT_EQ(o.find("x"), nullptr);
}

TEST(PlistObjectTest, NumberViewsConvertAsANumberObjectDoes) {
    struct Case {
        PlistObject value;
        bool b;
        int32_t i;
        int64_t i64;
        double d;
    };
    const double big = 1e300;
    // Reals truncate toward zero (-2.75 gives -2) and clamp when out of range. The boolean is not
    // taken from the truncated integer: 0.5 is true although its integer is 0. Strings are read as
    // far as they parse, so "  42abc" gives 42, and "-3.5e1" gives -3 as an integer but -35 as a
    // double. "yes" is true yet counts as 0, and data and containers answer false and 0.
    const Case cases[] = {
        {PlistObject::boolean(true), true, 1, 1, 1.0},
        {PlistObject::boolean(false), false, 0, 0, 0.0},
        {PlistObject::integer(-7), true, -7, -7, -7.0},
        {PlistObject::integer(0), false, 0, 0, 0.0},
        // Wider than 32 bits: the low 32 bits, as a C conversion keeps them.
        {PlistObject::integer((int64_t{1} << 32) + 5), true, 5, (int64_t{1} << 32) + 5, 4294967301.0},
        // Above INT64_MAX: the same 64 bits, as a number object made from an unsigned value answers.
        {PlistObject::unsignedInteger(UINT64_MAX), true, -1, -1, 18446744073709551615.0},
        {PlistObject::unsignedInteger((uint64_t{1} << 63) + 7), true, 7, INT64_MIN + 7,
         9223372036854775815.0},
        {PlistObject::real64(-2.75), true, -2, -2, -2.75},
        {PlistObject::real32(0.5f), true, 0, 0, 0.5},
        {PlistObject::real64(big), true, INT32_MAX, INT64_MAX, big},
        {PlistObject::real64(-big), true, INT32_MIN, INT64_MIN, -big},
        {PlistObject::string("  42abc"), true, 42, 42, 42.0},
        {PlistObject::string("-3.5e1"), true, -3, -3, -35.0},
        {PlistObject::string("yes"), true, 0, 0, 0.0},
        {PlistObject::string("00007"), true, 7, 7, 7.0},
        {PlistObject::string("99999999999999999999"), true, INT32_MAX, INT64_MAX, 1e20},
        {PlistObject::string(""), false, 0, 0, 0.0},
        {PlistObject::data({1, 2}), false, 0, 0, 0.0},
        {PlistObject::array(), false, 0, 0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.value.type()));
        EXPECT_EQ(c.value.boolValue(), c.b);
        EXPECT_EQ(c.value.intValue(), c.i);
        EXPECT_EQ(c.value.integerValue(), c.i64);
        EXPECT_DOUBLE_EQ(c.value.doubleValue(), c.d);
    }
    // NaN has no integer value and no nearer limit to clamp to, so the expected answer is 0.
    EXPECT_EQ(PlistObject::real64(std::nan("")).intValue(), 0);
    EXPECT_EQ(PlistObject::real32(0.1f).floatValue(), 0.1f);
}

TEST(PlistObjectTest, UnsignedIntegersAboveTheSignedRangeAreKeptWhole) {
    const PlistObject top = PlistObject::unsignedInteger(UINT64_MAX);
    EXPECT_TRUE(top.isInteger());
    EXPECT_TRUE(top.isUnsignedInteger());
    EXPECT_EQ(top.unsignedIntegerValue(), UINT64_MAX);
    // 2^63 is the first value that a signed 64-bit integer cannot hold.
    EXPECT_EQ(PlistObject::unsignedInteger(uint64_t{1} << 63).unsignedIntegerValue(), uint64_t{1} << 63);
    // Within the signed range it is a plain integer, equal to one made from the signed value.
    const PlistObject small = PlistObject::unsignedInteger(INT64_MAX);
    EXPECT_FALSE(small.isUnsignedInteger());
    EXPECT_EQ(small, PlistObject::integer(INT64_MAX));
    EXPECT_FALSE(PlistObject::integer(-1).isUnsignedInteger());
    // The same 64 bits are not the same number.
    EXPECT_NE(top, PlistObject::integer(-1));
    EXPECT_EQ(top, PlistObject::unsignedInteger(UINT64_MAX));
    // A copy must carry the unsigned kind along with the bits, otherwise it would equal
    // integer(-1).
    PlistObject copy = top;
    EXPECT_EQ(copy, top);
    // A negative integer is reinterpreted bit for bit, so -1 becomes UINT64_MAX, while a negative
    // real clamps to 0. Reals above the range clamp to UINT64_MAX and others lose their fraction.
    EXPECT_EQ(PlistObject::integer(-1).unsignedIntegerValue(), UINT64_MAX);
    EXPECT_EQ(PlistObject::real64(1e30).unsignedIntegerValue(), UINT64_MAX);
    EXPECT_EQ(PlistObject::real64(-3).unsignedIntegerValue(), 0u);
    EXPECT_EQ(PlistObject::real64(12.9).unsignedIntegerValue(), 12u);
    EXPECT_EQ(PlistObject::real64(std::nan("")).unsignedIntegerValue(), 0u);
}

TEST(PlistObjectTest, PayloadsOfAnotherTypeAreEmpty) {
    // Asking for a payload of another type is allowed and gives an empty value or 0, so callers
    // can read first and check the type later.
    const PlistObject n = PlistObject::integer(3);
    EXPECT_EQ(n.stringValue(), "");
    EXPECT_TRUE(n.dataValue().empty());
    EXPECT_TRUE(n.dictionaryValue().empty());
    EXPECT_TRUE(n.arrayValue().empty());
    EXPECT_EQ(n.dateValue(), 0);
    EXPECT_EQ(PlistObject::date(12.5).dateValue(), 12.5);
    EXPECT_EQ(PlistObject::data("ab", 2).dataValue(), (PlistObject::Bytes{'a', 'b'}));
}

TEST(PlistObjectTest, CopiesAreDeep) {
    PlistObject root;
    PlistObject inner = PlistObject::array({PlistObject::string("a")});
    root.set("list", inner);
    PlistObject copy = root;
    // Changes a nested array through the copy. If the two shared storage, root's list would grow
    // to 2 elements as well.
    copy.mutableDictionary()["list"].append(PlistObject::integer(1));
    EXPECT_EQ(root.find("list")->arrayValue().size(), 1u);
    EXPECT_EQ(copy.find("list")->arrayValue().size(), 2u);
    copy = root;
    EXPECT_EQ(copy, root);
    PlistObject moved = std::move(copy);
    EXPECT_EQ(moved, root);
}

TEST(PlistObjectTest, EqualityNeedsTheSameTypeAndValue) {
    // 1.5 is exact in both widths, so only the stored type can make these two differ.
    EXPECT_NE(PlistObject::real32(1.5f), PlistObject::real64(1.5));
    EXPECT_NE(PlistObject::integer(1), PlistObject::boolean(true));
    EXPECT_EQ(PlistObject::real64(1.5), PlistObject::real64(1.5));
    // NaN differs from itself, so a tree that holds one does not equal its own copy.
    EXPECT_NE(PlistObject::real64(std::nan("")), PlistObject::real64(std::nan("")));
    // An empty container made either way is the same value.
    PlistObject a = PlistObject::array();
    a.mutableArray();
    EXPECT_EQ(a, PlistObject::array());
    EXPECT_NE(PlistObject::array(), PlistObject::dictionary());
}

TEST(PlistObjectTest, ContainerHelpersTurnOtherTypesIntoContainers) {
    PlistObject o = PlistObject::string("x");
    // The string is discarded, not kept as a first element, so the array has one entry afterwards.
    o.append(PlistObject::integer(1));
    ASSERT_TRUE(o.isArray());
    EXPECT_EQ(o.arrayValue().size(), 1u);
    // Removing a key from an array reports false, and the set() below then replaces the array with
    // a dictionary.
    EXPECT_FALSE(o.remove("k"));
    o.set("k", PlistObject::boolean(true));
    ASSERT_TRUE(o.isDictionary());
    EXPECT_TRUE(o.find("k")->boolValue());
    EXPECT_TRUE(o.remove("k"));
    EXPECT_EQ(o.find("k"), nullptr);
}
