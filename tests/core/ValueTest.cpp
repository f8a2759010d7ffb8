/*
 * Exercises the variant type Value: conversions between its types, copying and moving, reset,
 * container access and the rendered description. Tables of cases cover the conversions and
 * descriptions, while separate tests check who owns a payload after each kind of assignment. Two
 * rules recur: a copy shares nothing with its source, and a value that has been moved from becomes
 * NONE. Several tests also count heap allocations, and there the counter is created after the
 * values under test so that building them is not included.
 */
#include "ember/core/Value.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <string>
#include <utility>

#include "tests/support/AllocationCounter.h"

using ember::Value;
using ember::ValueMap;
using ember::ValueMapIntKey;
using ember::ValueVector;
using Type = ember::Value::Type;

namespace {

// One value with the result expected from each conversion. The text is a std::string because some
// expected texts contain a zero byte.
struct ConversionCase {
    const char* name;
    Value value;
    Type type;
    int asInt;
    float asFloat;
    double asDouble;
    bool asBool;
    std::string asString;
};

// The helper containers are non-empty, so an empty result in a test means that content was refused
// or lost, not that there was none.
ValueVector someVector() {
    return ValueVector{Value(1), Value("x")};
}
ValueMap someMap() {
    ValueMap m;
    m["k"] = Value(7);
    return m;
}
ValueMapIntKey someIntKeyMap() {
    ValueMapIntKey m;
    m[3] = Value(true);
    return m;
}

// Every conversion from every type.
std::vector<ConversionCase> conversionCases() {
    std::vector<ConversionCase> cases;
    // Takes the value and the text by copy and moves them into the table, so a caller can pass
    // temporaries.
    auto add = [&](const char* name, Value v, Type t, int i, float f, double d, bool b, std::string s) {
        cases.push_back({name, std::move(v), t, i, f, d, b, std::move(s)});
    };
    add("none", Value(), Type::NONE, 0, 0.0f, 0.0, false, "");
    add("byte A", Value(static_cast<unsigned char>(65)), Type::BYTE, 65, 65.0f, 65.0, true, "A");
    // A byte becomes a string of one character with that code, so byte 0 gives a string of length
    // 1 and not an empty one.
    add("byte 0", Value(static_cast<unsigned char>(0)), Type::BYTE, 0, 0.0f, 0.0, false,
        std::string(1, '\0'));
    // The byte is unsigned: 255 must not turn into -1 on its way to an int.
    add("byte 255", Value(static_cast<unsigned char>(255)), Type::BYTE, 255, 255.0f, 255.0, true, "\xff");
    add("integer 2", Value(2), Type::INTEGER, 2, 2.0f, 2.0, true, "2");
    add("integer -42", Value(-42), Type::INTEGER, -42, -42.0f, -42.0, true, "-42");
    add("integer 0", Value(0), Type::INTEGER, 0, 0.0f, 0.0, false, "0");
    add("integer min", Value(INT_MIN), Type::INTEGER, INT_MIN, static_cast<float>(INT_MIN),
        static_cast<double>(INT_MIN), true, "-2147483648");
    // Floats are written with seven decimals and doubles with sixteen, without dropping trailing
    // zeros.
    add("float 1.5", Value(1.5f), Type::FLOAT, 1, 1.5f, 1.5, true, "1.5000000");
    // Conversion to int cuts towards zero, giving -2 and not -3. The expected double is the
    // widened float, which differs from the double literal -2.7.
    add("float -2.7", Value(-2.7f), Type::FLOAT, -2, -2.7f, static_cast<double>(-2.7f), true, "-2.7000000");
    add("float 0", Value(0.0f), Type::FLOAT, 0, 0.0f, 0.0, false, "0.0000000");
    // Truth is decided by the number and not by its text, which shows nothing but zeros here.
    add("float tiny", Value(1e-8f), Type::FLOAT, 0, 1e-8f, static_cast<double>(1e-8f), true, "0.0000000");
    add("double 0.1", Value(0.1), Type::DOUBLE, 0, 0.1f, 0.1, true, "0.1000000000000000");
    // Sixteen decimals are enough to show that 3.99 has no exact double.
    add("double 3.99", Value(3.99), Type::DOUBLE, 3, 3.99f, 3.99, true, "3.9900000000000002");
    add("double -0.5", Value(-0.5), Type::DOUBLE, 0, -0.5f, -0.5, true, "-0.5000000000000000");
    add("bool true", Value(true), Type::BOOLEAN, 1, 1.0f, 1.0, true, "true");
    add("bool false", Value(false), Type::BOOLEAN, 0, 0.0f, 0.0, false, "false");
    add("text 12.75", Value("12.75"), Type::STRING, 12, 12.75f, 12.75, true, "12.75");
    // Of the texts in this table, the exact strings "0" and "false" give false. "0.0", "no",
    // "False" and even the empty string give true, so truth of a text follows neither its number
    // nor its length.
    add("text 0", Value("0"), Type::STRING, 0, 0.0f, 0.0, false, "0");
    add("text false", Value("false"), Type::STRING, 0, 0.0f, 0.0, false, "false");
    add("text False", Value("False"), Type::STRING, 0, 0.0f, 0.0, true, "False");
    add("text no", Value("no"), Type::STRING, 0, 0.0f, 0.0, true, "no");
    add("text 0.0", Value("0.0"), Type::STRING, 0, 0.0f, 0.0, true, "0.0");
    add("text empty", Value(""), Type::STRING, 0, 0.0f, 0.0, true, "");
    // The cast picks the const char* constructor. A null pointer gives an empty text of type
    // STRING, not NONE.
    add("null text", Value(static_cast<const char*>(nullptr)), Type::STRING, 0, 0.0f, 0.0, true, "");
    // The numeric forms read the text with its fraction cut to seven digits, while the text itself
    // is kept in full.
    add("text trimmed", Value(std::string("0.123456789")), Type::STRING, 0, 0.1234567f, 0.1234567, true,
        "0.123456789");
    add("text spaces", Value("  -17abc"), Type::STRING, -17, -17.0f, -17.0, true, "  -17abc");
    // Text beyond the range of int ends at the nearest limit, while float and double still take
    // the large number.
    add("text huge", Value("99999999999"), Type::STRING, INT_MAX, 99999999999.0f, 99999999999.0, true,
        "99999999999");
    add("text -huge", Value("-99999999999"), Type::STRING, INT_MIN, -99999999999.0f, -99999999999.0, true,
        "-99999999999");
    // Containers convert to zero, false and the empty string even though these have elements;
    // nothing inside them is looked at.
    add("vector", Value(someVector()), Type::VECTOR, 0, 0.0f, 0.0, false, "");
    add("map", Value(someMap()), Type::MAP, 0, 0.0f, 0.0, false, "");
    add("int-key map", Value(someIntKeyMap()), Type::INT_KEY_MAP, 0, 0.0f, 0.0, false, "");
    return cases;
}

}  // namespace

TEST(ValueTest, ConvertsEveryTypeToEveryForm) {
    for (const ConversionCase& c : conversionCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.getType(), c.type);
        EXPECT_EQ(c.value.asInt(), c.asInt);
        EXPECT_EQ(c.value.asFloat(), c.asFloat);
        EXPECT_EQ(c.value.asDouble(), c.asDouble);
        EXPECT_EQ(c.value.asBool(), c.asBool);
        EXPECT_EQ(c.value.asString(), c.asString);
        // Converting leaves the value as it was.
        EXPECT_EQ(c.value.getType(), c.type);
    }
}

TEST(ValueTest, TypeTagsHaveTheirNumbers) {
    // The numbers are fixed one by one, so inserting or reordering a tag fails here even if the
    // code still compiles.
    EXPECT_EQ(static_cast<int>(Type::NONE), 0);
    EXPECT_EQ(static_cast<int>(Type::BYTE), 1);
    EXPECT_EQ(static_cast<int>(Type::INTEGER), 2);
    EXPECT_EQ(static_cast<int>(Type::FLOAT), 3);
    EXPECT_EQ(static_cast<int>(Type::DOUBLE), 4);
    EXPECT_EQ(static_cast<int>(Type::BOOLEAN), 5);
    EXPECT_EQ(static_cast<int>(Type::STRING), 6);
    EXPECT_EQ(static_cast<int>(Type::VECTOR), 7);
    EXPECT_EQ(static_cast<int>(Type::MAP), 8);
    EXPECT_EQ(static_cast<int>(Type::INT_KEY_MAP), 9);
    EXPECT_EQ(sizeof(Type), 4u);
}

TEST(ValueTest, FloatToIntTruncatesAndStaysDefinedOutOfRange) {
    struct Case {
        double input;
        int expected;
    };
    // A fraction is dropped before the range matters: -2147483648.9 becomes INT_MIN by truncation,
    // while 1e20 and the infinities are clamped. NaN has no nearest limit and gives 0.
    const Case cases[] = {
        {-2.7, -2},
        {3.99, 3},
        {-0.9, 0},
        {2147483647.0, INT_MAX},
        {1e20, INT_MAX},
        {-1e20, INT_MIN},
        {-2147483648.9, INT_MIN},
        {INFINITY, INT_MAX},
        {-INFINITY, INT_MIN},
        {NAN, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(Value(c.input).asInt(), c.expected);
        // Repeats the extreme inputs through the float type. 1e20 is still finite as a float, so
        // the float conversion has to clamp by itself.
        if (std::isnan(c.input) || std::fabs(c.input) > 1e10) {
            EXPECT_EQ(Value(static_cast<float>(c.input)).asInt(), c.expected);
        }
    }
}

TEST(ValueTest, LongDoublesKeepEveryDigitOfTheirText) {
    const std::string text = Value(DBL_MAX).asString();
    // The largest double has 309 digits before the point, then come the point and 16 decimals: 326
    // characters. A fixed buffer sized for ordinary numbers would cut this.
    EXPECT_EQ(text.size(), 309u + 1 + 16);
    EXPECT_EQ(text.substr(0, 6), "179769");
    EXPECT_EQ(text.substr(text.size() - 17), ".0000000000000000");
    EXPECT_EQ(Value(-FLT_MAX).asString(), "-340282346638528859811704183484516925440.0000000");
}

TEST(ValueTest, ConstructorsCopyTheirSource) {
    std::string text = "abc";
    Value fromString(text);
    // Here and below, the source is changed after construction. A value that shared the source's
    // storage would show the change.
    text[0] = 'X';
    EXPECT_EQ(fromString.asString(), "abc");

    ValueVector vector = someVector();
    Value fromVector(vector);
    vector.clear();
    // ASSERT stops the test on a wrong size, before the line below indexes element 1.
    ASSERT_EQ(fromVector.asValueVector().size(), 2u);
    EXPECT_EQ(fromVector.asValueVector()[1].asString(), "x");

    ValueMap map = someMap();
    Value fromMap(map);
    map["k"] = Value(8);
    EXPECT_EQ(fromMap.asValueMap().at("k").asInt(), 7);
}

TEST(ValueTest, CopiesAreDeep) {
    ValueMap inner;
    inner["n"] = Value(1);
    ValueVector list{Value(inner), Value("s")};
    ValueMap outer;
    outer["list"] = Value(list);
    Value original(outer);

    Value copy(original);
    // Writes through three levels, map, vector and inner map. A copy that was shallow at one of
    // them would change the original's n from 1 to 2.
    copy.asValueMap()["list"].asValueVector()[0].asValueMap()["n"] = Value(2);
    copy.asValueMap()["list"].asValueVector().push_back(Value(3));

    // Read through a const reference and at(), so looking at the original cannot insert entries
    // into it.
    const ValueVector& originalList = original.asValueMap().at("list").asValueVector();
    ASSERT_EQ(originalList.size(), 2u);
    EXPECT_EQ(originalList[0].asValueMap().at("n").asInt(), 1);
    EXPECT_EQ(copy.asValueMap()["list"].asValueVector()[0].asValueMap()["n"].asInt(), 2);
}

TEST(ValueTest, IntKeyMapsCopyAssignMoveAndDestroyAsIntKeyMaps) {
    ValueMapIntKey source;
    source[-1] = Value("minus one");
    source[42] = Value(someVector());
    Value v(source);
    EXPECT_EQ(v.getType(), Type::INT_KEY_MAP);

    Value copy(v);
    EXPECT_EQ(copy.getType(), Type::INT_KEY_MAP);
    // Comparing descriptions covers keys, nested values and order at once. It needs the copied map
    // to iterate in the same order as its source.
    EXPECT_EQ(copy.getDescription(), v.getDescription());

    // Starts as an integer, so the assignment has to switch the type and create a new map.
    Value assigned(3);
    assigned = v;
    EXPECT_EQ(assigned.getType(), Type::INT_KEY_MAP);
    EXPECT_EQ(assigned.getDescription(), v.getDescription());

    Value moved(std::move(copy));
    EXPECT_EQ(moved.getType(), Type::INT_KEY_MAP);
    // Reading the source after the move is intended: being NONE afterwards is part of what Value
    // promises.
    EXPECT_EQ(copy.getType(), Type::NONE);
    EXPECT_EQ(moved.getDescription(), v.getDescription());

    // Overwriting frees the old int-key map (the leak checker of the sanitizer build watches this).
    moved = Value("text");
    EXPECT_EQ(moved.asString(), "text");
    assigned.clear();
    EXPECT_EQ(assigned.getType(), Type::NONE);
}

TEST(ValueTest, CopyAssigningAStringOntoAStringReusesTheTargetString) {
    // The target has room for 200 characters, so the 100 new ones fit into its buffer. Both
    // lengths are beyond a short string's internal storage, so building a new string would show up
    // as an allocation.
    Value target(std::string(200, 't'));
    const Value source(std::string(100, 's'));
    ember::test::AllocationCounter counter;
    target = source;
    // The counts are checked before the text is compared, because creating the expected string
    // allocates too.
    EXPECT_EQ(counter.allocations(), 0u);
    EXPECT_EQ(counter.deallocations(), 0u);
    EXPECT_EQ(target.asString(), std::string(100, 's'));
}

TEST(ValueTest, CopyAssigningOntoAnotherTypeFreesTheOldPayloadFirst) {
    Value target(someMap());
    const Value source(std::string(100, 's'));
    {
        ember::test::AllocationCounter counter;
        target = source;
        // The map, its node and the node's key go; a string object and its text come.
        EXPECT_GE(counter.deallocations(), 1u);
        EXPECT_EQ(counter.allocations(), 2u);
    }
    EXPECT_EQ(target.getType(), Type::STRING);
    EXPECT_EQ(target.asString(), std::string(100, 's'));
    // Asking for the old type now gives an empty map, so nothing of the former payload can be
    // reached.
    EXPECT_TRUE(target.asValueMap().empty());
}

TEST(ValueTest, CopyAssigningAContainerKeepsTheTargetContainer) {
    ValueVector three{Value(1), Value(2), Value(3)};
    Value target(ValueVector{Value(9)});
    // The address shows whether the container object is kept. Assigning a value of the same type
    // fills the existing container, so a pointer to the container stays valid, though its former
    // elements are replaced.
    const ValueVector* before = &target.asValueVector();
    const Value source(three);
    target = source;
    EXPECT_EQ(&target.asValueVector(), before);
    ASSERT_EQ(target.asValueVector().size(), 3u);
    EXPECT_EQ(target.asValueVector()[2].asInt(), 3);

    Value mapTarget(someMap());
    const ValueMap* mapBefore = &mapTarget.asValueMap();
    ValueMap other;
    other["z"] = Value(26);
    const Value otherValue(other);
    mapTarget = otherValue;
    EXPECT_EQ(&mapTarget.asValueMap(), mapBefore);
    // The old key "k" is gone: assignment replaces the entries and does not merge them.
    EXPECT_EQ(mapTarget.asValueMap().size(), 1u);
    EXPECT_EQ(mapTarget.asValueMap().at("z").asInt(), 26);
}

TEST(ValueTest, SelfAssignmentChangesNothing) {
    Value v(someMap());
    Value& alias = v;
    v = alias;
    EXPECT_EQ(v.asValueMap().at("k").asInt(), 7);
    // A move normally leaves its source NONE. Source and target are the same object here, so
    // without a check for that the map would be lost.
    v = std::move(alias);
    EXPECT_EQ(v.getType(), Type::MAP);
    EXPECT_EQ(v.asValueMap().at("k").asInt(), 7);
}

TEST(ValueTest, AssigningAnElementOfItsOwnContainerIsSafe) {
    ValueVector nested{Value(ValueVector{Value(5), Value("deep")}), Value(1)};
    Value v(nested);
    // The right side lives inside the vector being replaced. The new payload has to be secured
    // before the old one is destroyed, or the source would vanish halfway through. [[5, "deep"],
    // 1] becomes [5, "deep"].
    v = v.asValueVector()[0];  // same type: the vector is replaced by its own first element
    ASSERT_EQ(v.getType(), Type::VECTOR);
    ASSERT_EQ(v.asValueVector().size(), 2u);
    EXPECT_EQ(v.asValueVector()[1].asString(), "deep");

    // The type changes here, so the vector that holds the source is freed altogether; the text
    // must have been taken out before that.
    v = v.asValueVector()[1];  // another type
    EXPECT_EQ(v.getType(), Type::STRING);
    EXPECT_EQ(v.asString(), "deep");

    ValueMap map;
    map["inner"] = Value(someMap());
    Value m(map);
    // The moving form has the same problem: the source is a node of the map that the target gives
    // up.
    m = std::move(m.asValueMap()["inner"]);
    ASSERT_EQ(m.getType(), Type::MAP);
    EXPECT_EQ(m.asValueMap().at("k").asInt(), 7);

    Value w(ValueVector{Value(2.5)});
    w = std::move(w.asValueVector()[0]);
    EXPECT_EQ(w.getType(), Type::DOUBLE);
    EXPECT_EQ(w.asDouble(), 2.5);
}

TEST(ValueTest, MovingLeavesTheSourceNone) {
    struct Case {
        const char* name;
        Value value;
    };
    // The array is not const, because the loop moves each value out of it.
    Case cases[] = {{"integer", Value(4)},
                    {"text", Value("moved text")},
                    {"vector", Value(someVector())},
                    {"map", Value(someMap())},
                    {"int-key map", Value(someIntKeyMap())}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Type and text are taken before the move, as the source cannot supply them afterwards.
        const std::string description = c.value.getDescription();
        const Type type = c.value.getType();

        Value constructed(std::move(c.value));
        EXPECT_EQ(c.value.getType(), Type::NONE);
        EXPECT_EQ(c.value.asString(), "");
        EXPECT_EQ(constructed.getType(), type);
        EXPECT_EQ(constructed.getDescription(), description);

        // The target already owns a string, so the move has to free it. The "text" case moves onto
        // the same type, the others onto a different one.
        Value assigned("old payload");
        assigned = std::move(constructed);
        EXPECT_EQ(constructed.getType(), Type::NONE);
        EXPECT_EQ(constructed.asString(), "");
        EXPECT_EQ(assigned.getDescription(), description);
    }
}

TEST(ValueTest, VectorOfValuesMovesElementsWhenItGrows) {
    ValueVector values;
    // 64 characters do not fit into a short string's internal storage, so copying this element
    // would cost an allocation at every growth step.
    values.emplace_back(std::string(64, 'a'));
    const ValueVector* before = &values;
    ember::test::AllocationCounter counter;
    for (int i = 0; i < 100; ++i) values.emplace_back(i);
    // Only the vector's own buffer grows: the text of element 0 is moved, never copied.
    EXPECT_EQ(&values, before);
    // Going from 1 to 101 elements by doubling takes seven buffers: 2, 4, 8, 16, 32, 64 and 128.
    // The vector moves its elements while growing if their move constructor is noexcept; a
    // copyable Value without that would be copied, and the count would exceed 8.
    EXPECT_LE(counter.allocations(), 8u);
    EXPECT_EQ(values[0].asString(), std::string(64, 'a'));
}

TEST(ValueTest, ResetKeepsTheSameTypeAndEmptiesAnotherType) {
    Value v("keep");
    // Resetting to the type it already has does not clear the value; reset is no substitute for
    // clear().
    v.reset(Type::STRING);
    EXPECT_EQ(v.asString(), "keep");

    v.reset(Type::MAP);
    EXPECT_EQ(v.getType(), Type::MAP);
    EXPECT_TRUE(v.asValueMap().empty());
    EXPECT_FLOAT_EQ(v.asValueMap().max_load_factor(), 1.0f);

    v.reset(Type::INTEGER);
    EXPECT_EQ(v.getType(), Type::INTEGER);
    // A changed type starts from its default, here 0, and carries over nothing from the map before
    // it.
    EXPECT_EQ(v.asInt(), 0);

    v.reset(Type::VECTOR);
    EXPECT_TRUE(v.asValueVector().empty());
    v.reset(Type::NONE);
    EXPECT_EQ(v.getType(), Type::NONE);
}

TEST(ValueTest, CopiedMapsTakeTheMaximumLoadFactorOfTheirSource) {
    ValueMap source;
    EXPECT_FLOAT_EQ(source.max_load_factor(), 1.0f);
    // Set to something other than the default 1.0, so the checks below can tell a copied setting
    // from a fresh map.
    source.max_load_factor(0.5f);
    source["a"] = Value(1);

    Value v(source);
    EXPECT_FLOAT_EQ(v.asValueMap().max_load_factor(), 0.5f);
    Value copy(v);
    EXPECT_FLOAT_EQ(copy.asValueMap().max_load_factor(), 0.5f);
    // The target already holds a map with the default setting, so this covers assignment into an
    // existing container as well as construction.
    Value assigned(someMap());
    assigned = v;
    EXPECT_FLOAT_EQ(assigned.asValueMap().max_load_factor(), 0.5f);
}

TEST(ValueTest, MapSubscriptOfAMissingKeyInsertsNone) {
    Value v(someMap());
    // The mutable accessor gives the real map, so a lookup with [] adds the missing key and the
    // size grows from 1 to 2. For a lookup that must not change the value, use at() as the other
    // tests do.
    EXPECT_EQ(v.asValueMap()["missing"].getType(), Type::NONE);
    EXPECT_EQ(v.asValueMap().size(), 2u);
}

TEST(ValueTest, ContainerAccessOnAnotherTypeGivesAnEmptyContainer) {
    Value number(5);
    const Value& constNumber = number;
    EXPECT_TRUE(constNumber.asValueVector().empty());
    EXPECT_TRUE(constNumber.asValueMap().empty());

    // Writing into what a mutable accessor handed out changes neither the value nor later answers.
    number.asValueVector().push_back(Value(1));
    number.asValueMap()["k"] = Value(2);
    EXPECT_EQ(number.getType(), Type::INTEGER);
    EXPECT_EQ(number.asInt(), 5);
    EXPECT_TRUE(number.asValueVector().empty());
    EXPECT_TRUE(number.asValueMap().empty());

    Value none;
    EXPECT_TRUE(none.asValueVector().empty());
    EXPECT_TRUE(Value(someVector()).asValueMap().empty());
    EXPECT_TRUE(Value(someIntKeyMap()).asValueVector().empty());
}

TEST(ValueTest, DescriptionRendersIndentedText) {
    struct Case {
        const char* name;
        Value value;
        std::string expected;
    };
    // Every map in these cases has a single entry, so the expected texts do not depend on the
    // order of an unordered map.
    ValueMap fiveUnderA;
    fiveUnderA["a"] = Value(5);
    ValueMap nested;
    nested["m"] = Value(ValueMap{{"x", Value(1)}});
    ValueMapIntKey intKeys;
    intKeys[7] = Value(2.5f);
    ValueVector inner{Value(true)};
    ValueVector mixed{Value(1), Value("s"), Value(inner), Value(intKeys)};

    // Text begins and ends with a line break, and each level of nesting adds one tab. Vector
    // elements are labelled with their index and map entries with their key. A nested container
    // starts on a new line, so its label ends in a colon and a space with nothing behind them.
    const Case cases[] = {
        {"empty vector", Value(ValueVector()), "\n[\n]\n"},
        {"empty map", Value(ValueMap()), "\n{\n}\n"},
        {"map", Value(fiveUnderA), "\n{\n\ta: 5\n}\n"},
        {"nested map", Value(nested), "\n{\n\tm: \n\t{\n\t\tx: 1\n\t}\n}\n"},
        {"int-key map", Value(intKeys), "\n{\n\t7: 2.5000000\n}\n"},
        {"mixed vector", Value(mixed),
         "\n[\n\t0: 1\n\t1: s\n\t2: \n\t[\n\t\t0: true\n\t]\n\t3: \n\t{\n\t\t7: 2.5000000\n\t}\n]\n"},
        {"integer", Value(2), "\n2\n"},
        {"none", Value(), "\n\n"},
        {"double", Value(0.1), "\n0.1000000000000000\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.getDescription(), c.expected);
    }
}

TEST(ValueTest, DescriptionFollowsTheMapIterationOrder) {
    ValueMap map;
    for (int i = 0; i < 20; ++i) map["key" + std::to_string(i)] = Value(i);
    std::string expected = "\n{\n";
    // The expected text follows the order of the source map, while the description comes from a
    // copy inside the Value. The test therefore also needs the copy to iterate in the same order.
    for (const auto& entry : map) expected += "\t" + entry.first + ": " + entry.second.asString() + "\n";
    expected += "}\n";
    EXPECT_EQ(Value(map).getDescription(), expected);
}
