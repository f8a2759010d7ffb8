/*
 * Exercises the reference-counted string object: creation from text or a printf-style format,
 * comparison, cloning and visitor dispatch. Each test opens an AutoreleasePool first, because the
 * create and clone calls hand back autoreleased objects that the tests never release themselves.
 * The pool must therefore outlive every use of those pointers within the test.
 */
#include <gtest/gtest.h>

#include <string>

#include "ember/core/Array.h"
#include "ember/core/AutoreleasePool.h"
#include "ember/core/DataVisitor.h"
#include "ember/core/String.h"
#include "tests/core/RefProbe.h"

using ember::AutoreleasePool;
using ember::StringObject;

namespace {

// Overrides both visit overloads, so a string that dispatched to the array one would show up in
// the wrong list. It stores bare pointers, valid as long as the pool keeps the objects.
struct RecordingVisitor : ember::DataVisitor {
    void visit(const StringObject* string) override { strings.push_back(string); }
    void visit(const ember::ArrayObject* array) override { arrays.push_back(array); }
    std::vector<const StringObject*> strings;
    std::vector<const ember::ArrayObject*> arrays;
};

}  // namespace

TEST(StringTest, CreateGivesAnAutoreleasedCopyOfTheText) {
    AutoreleasePool pool("test");
    std::string text = "hello";
    StringObject* string = StringObject::create(text);
    // Changing the source after creation proves that the object holds its own text.
    text[0] = 'j';
    EXPECT_STREQ(string->getCString(), "hello");
    // The count is 1 although the pool lists the object, so being in the pool adds no reference.
    EXPECT_EQ(string->getReferenceCount(), 1u);
    EXPECT_TRUE(pool.contains(string));
}

TEST(StringTest, CreateWithFormatFormatsPrintfStyle) {
    AutoreleasePool pool("test");
    EXPECT_STREQ(StringObject::createWithFormat("%d coins, %s %.1f", 30000, "x", 2.5)->getCString(),
                 "30000 coins, x 2.5");
    EXPECT_STREQ(StringObject::createWithFormat("%s", "")->getCString(), "");
}

TEST(StringTest, FormattingKeepsAtMost102399Bytes) {
    AutoreleasePool pool("test");
    // The lengths straddle the limit: 102399 still fits whole, 102400 loses one byte.
    for (size_t length : {size_t{102398}, size_t{102399}, size_t{102400}, size_t{150000}}) {
        const std::string text(length, 'q');
        const std::string result = StringObject::createWithFormat("%s", text.c_str())->getCString();
        EXPECT_EQ(result.size(), std::min<size_t>(length, 102399)) << length;
        EXPECT_EQ(result, text.substr(0, 102399));
    }
    EXPECT_EQ(StringObject::kMaxFormattedLength, 102399u);
}

TEST(StringTest, IsEqualComparesTextsOfStringsOnly) {
    AutoreleasePool pool("test");
    StringObject* a = StringObject::create("a");
    struct Case {
        const ember::Ref* other;
        bool equal;
    };
    // A Ref of another class has to compare unequal instead of being read as a string.
    ember::test::Probe notAString;
    const Case cases[] = {
        {nullptr, false},
        {&notAString, false},
        {a, true},
        {StringObject::create("a"), true},
        {StringObject::create("b"), false},
        {StringObject::create("ab"), false},
        {StringObject::create(""), false},
        {StringObject::create(std::string("a\0b", 3)), false},
    };
    for (const Case& c : cases) EXPECT_EQ(a->isEqual(c.other), c.equal);
    // The explicit length 3 keeps the bytes behind the zero. A C-string comparison would stop
    // there and call "a" and "a\0b" equal.
    EXPECT_TRUE(
        StringObject::create(std::string("a\0b", 3))->isEqual(StringObject::create(std::string("a\0b", 3))));
}

TEST(StringTest, CloneIsANewAutoreleasedStringWithTheSameText) {
    AutoreleasePool pool("test");
    StringObject* original = StringObject::create("copy me");
    StringObject* copy = original->clone();
    ASSERT_NE(copy, original);
    EXPECT_STREQ(copy->getCString(), "copy me");
    EXPECT_TRUE(pool.contains(copy));

    // Through the Clonable face as well.
    const ember::Clonable& face = *original;
    // The cast checks the dynamic type, since this call goes through the Clonable interface.
    auto* viaFace = dynamic_cast<StringObject*>(face.clone());
    ASSERT_NE(viaFace, nullptr);
    EXPECT_TRUE(viaFace->isEqual(original));
}

TEST(StringTest, AcceptVisitorCallsTheStringVisit) {
    AutoreleasePool pool("test");
    RecordingVisitor visitor;
    StringObject* string = StringObject::create("v");
    string->acceptVisitor(visitor);
    EXPECT_EQ(visitor.strings, std::vector<const StringObject*>{string});
    EXPECT_TRUE(visitor.arrays.empty());
}
