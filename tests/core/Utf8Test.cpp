/*
 * Tests UTF-8 checking and conversion to UTF-16, UTF-32 and wide units of a chosen width. The
 * low-level converters take the addresses of a source and a target cursor and advance both, so the
 * tests check the result code together with where each cursor stopped. On an error the source
 * cursor is left at the start of the sequence that could not be converted. UTF8ToUTF16 is the
 * whole-string form, which reports a plain bool and leaves its output alone on failure.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ember/core/StringUtils.h"

using ember::ConversionResult;

namespace {

// The pointer borrows the string's buffer, so the string must outlive it and stay unchanged.
// Passing a temporary would leave it dangling.
const unsigned char* bytes(const std::string& s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

// U+00E9, U+20AC, U+1F600 and ASCII.
const std::string kMixed = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z";

}  // namespace

TEST(Utf8Test, LegalSequences) {
    struct Case {
        std::string sequence;
        bool legal;
    };
    // The length passed is the size of the whole string and must match what the lead byte
    // announces, which is why "\x41\x80" fails with 2 and "\xC3" with 1. For some lead bytes the
    // second byte has a narrower range: at least A0 after E0, at most 9F after ED, at least 90
    // after F0 and at most 8F after F4. The zero byte needs the counted constructor, as a literal
    // would give an empty string.
    const Case cases[] = {
        {"\x41", true},
        {std::string(1, '\0'), true},
        {"\x7F", true},
        {"\x80", false},  // continuation byte as lead
        {"\xBF", false},
        {"\xC0\x80", false},  // overlong
        {"\xC1\xBF", false},  // overlong
        {"\xC2\x80", true},
        {"\xC3\xA9", true},
        {"\xC3\x28", false},  // second byte is no continuation
        {"\xC3\xC3", false},
        {"\xDF\xBF", true},
        {"\xE0\x9F\xBF", false},  // overlong
        {"\xE0\xA0\x80", true},
        {"\xE2\x82\xAC", true},
        {"\xED\x9F\xBF", true},   // U+D7FF
        {"\xED\xA0\x80", false},  // U+D800, a surrogate
        {"\xED\xBF\xBF", false},  // U+DFFF
        {"\xEF\xBF\xBF", true},
        {"\xE2\x82\x41", false},
        {"\xF0\x8F\xBF\xBF", false},  // overlong
        {"\xF0\x90\x80\x80", true},
        {"\xF0\x9F\x98\x80", true},
        {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF
        {"\xF4\x90\x80\x80", false},  // beyond U+10FFFF
        {"\xF5\x80\x80\x80", false},
        {"\xFF", false},
        {"\x41\x80", false},  // the lead byte announces one byte only
        {"\xC3", false},      // the lead byte announces two
        {"\xE2\x82\xAC\x80", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.sequence));
        EXPECT_EQ(ember::isLegalUTF8Sequence(bytes(c.sequence), static_cast<int>(c.sequence.size())),
                  c.legal);
    }
    // A five-byte form is refused whatever its continuation bytes, and so are a length of 0 and a
    // null pointer.
    const unsigned char five[] = {0xF8, 0x88, 0x80, 0x80, 0x80};
    EXPECT_FALSE(ember::isLegalUTF8Sequence(five, 5));
    EXPECT_FALSE(ember::isLegalUTF8Sequence(five, 0));
    EXPECT_FALSE(ember::isLegalUTF8Sequence(nullptr, 1));
}

TEST(Utf8Test, LegalTextStopsAtTheBadSequence) {
    struct Case {
        std::string text;
        bool legal;
        size_t stop;  // where the cursor is left
    };
    // In "ab\xE2\x82" the lead byte announces three bytes but two remain, so the cursor stays at
    // 2, in front of the lead. The literal holding \xFF is split because the hex escape would
    // otherwise swallow the "cd" that follows.
    const Case cases[] = {
        {"", true, 0},
        {kMixed, true, kMixed.size()},
        {"ab\xFF"
         "cd",
         false, 2},
        {"ab\xE2\x82", false, 2},  // runs past the end
        {"\xC3\xA9\xC0\x80", false, 2},
        {"abc\x80", false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        const unsigned char* cursor = bytes(c.text);
        EXPECT_EQ(ember::isLegalUTF8Text(&cursor, bytes(c.text) + c.text.size()), c.legal);
        EXPECT_EQ(static_cast<size_t>(cursor - bytes(c.text)), c.stop);
    }
}

TEST(Utf8Test, ConvertsToUTF16WithSurrogatePairs) {
    const unsigned char* source = bytes(kMixed);
    const unsigned char* end = source + kMixed.size();
    char16_t out[16] = {};
    char16_t* target = out;
    EXPECT_EQ(ember::convertUTF8ToUTF16(&source, end, &target, out + 16, true), ember::CONVERSION_OK);
    EXPECT_EQ(source, end);
    EXPECT_EQ(std::u16string(out, target), std::u16string(u"a\u00E9\u20AC\U0001F600z"));
    // Six units for five characters: one each for a, U+00E9, U+20AC and z, two for U+1F600.
    EXPECT_EQ(target - out, 6);
    // 0x1F600 - 0x10000 = 0xF600. Its upper ten bits, 0x3D, are added to 0xD800 and its lower ten,
    // 0x200, to 0xDC00.
    EXPECT_EQ(out[3], 0xD83D);
    EXPECT_EQ(out[4], 0xDE00);
}

TEST(Utf8Test, UTF16ConversionStopsWithTheRightResult) {
    struct Case {
        const char* name;
        std::string text;
        size_t room;  // target units
        bool strict;
        ConversionResult result;
        // Source bytes consumed, counted up to the end of the last sequence converted whole.
        size_t consumed;
        std::u16string written;
    };
    // A surrogate pair is written whole or not at all: with two units of room, "a" takes one, and
    // the pair's four source bytes stay unread instead of leaving half a pair behind. The lenient
    // case shows that turning strict off still does not let an encoded surrogate through.
    const Case cases[] = {
        {"all", "ab", 2, true, ember::CONVERSION_OK, 2, u"ab"},
        {"empty", "", 0, true, ember::CONVERSION_OK, 0, u""},
        {"cut sequence", "a\xE2\x82", 4, true, ember::SOURCE_EXHAUSTED, 1, u"a"},
        {"illegal", "a\xC0\x80z", 4, true, ember::SOURCE_ILLEGAL, 1, u"a"},
        {"illegal lenient", "a\xED\xA0\x80z", 4, false, ember::SOURCE_ILLEGAL, 1, u"a"},
        {"target full", "abc", 2, true, ember::TARGET_EXHAUSTED, 2, u"ab"},
        {"target full before a pair", "a\xF0\x9F\x98\x80", 1, true, ember::TARGET_EXHAUSTED, 1, u"a"},
        {"one place for a pair", "a\xF0\x9F\x98\x80", 2, true, ember::TARGET_EXHAUSTED, 1, u"a"},
        {"pair fits", "a\xF0\x9F\x98\x80", 3, true, ember::CONVERSION_OK, 5, u"a\U0001F600"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const unsigned char* source = bytes(c.text);
        // One unit more than the converter is told about. It serves as a guard for the check below
        // and keeps the buffer non-empty when room is 0.
        std::vector<char16_t> out(c.room + 1, u'#');
        char16_t* target = out.data();
        EXPECT_EQ(ember::convertUTF8ToUTF16(&source, source + c.text.size(), &target, out.data() + c.room,
                                            c.strict),
                  c.result);
        EXPECT_EQ(static_cast<size_t>(source - bytes(c.text)), c.consumed);
        EXPECT_EQ(std::u16string(out.data(), target), c.written);
        EXPECT_EQ(out[c.room], u'#');  // nothing written past the end
    }
}

TEST(Utf8Test, ConvertsToUTF32) {
    const unsigned char* source = bytes(kMixed);
    const unsigned char* end = source + kMixed.size();
    char32_t out[8] = {};
    char32_t* target = out;
    EXPECT_EQ(ember::convertUTF8ToUTF32(&source, end, &target, out + 8, true), ember::CONVERSION_OK);
    EXPECT_EQ(std::u32string(out, target), std::u32string(U"a\u00E9\u20AC\U0001F600z"));

    // Stops like the UTF-16 conversion.
    const std::string cut = "ab\xF0\x9F";
    source = bytes(cut);
    // The cursors keep their positions from the previous call, so both are set back before each
    // conversion.
    target = out;
    EXPECT_EQ(ember::convertUTF8ToUTF32(&source, source + cut.size(), &target, out + 8, true),
              ember::SOURCE_EXHAUSTED);
    EXPECT_EQ(target - out, 2);
    EXPECT_EQ(source, bytes(cut) + 2);

    // An encoded surrogate, U+DFFF, refused here even with strict off, as in the UTF-16
    // conversion.
    const std::string bad = "a\xED\xBF\xBF";
    source = bytes(bad);
    target = out;
    EXPECT_EQ(ember::convertUTF8ToUTF32(&source, source + bad.size(), &target, out + 8, false),
              ember::SOURCE_ILLEGAL);
    EXPECT_EQ(source, bytes(bad) + 1);

    source = bytes(kMixed);
    target = out;
    EXPECT_EQ(ember::convertUTF8ToUTF32(&source, source + kMixed.size(), &target, out + 3, true),
              ember::TARGET_EXHAUSTED);
    // The three characters that fit take 1 + 2 + 3 = 6 bytes, so the source stops right before the
    // four-byte sequence.
    EXPECT_EQ(source, bytes(kMixed) + 6);
    EXPECT_EQ(target, out + 3);
}

TEST(Utf8Test, ConvertsToWideUnitsOfEachWidth) {
    // No width writes more than one unit per input byte, so four bytes for each of them is enough
    // even for the widest unit.
    std::vector<char> buffer(kMixed.size() * 4, 0);

    char* cursor = buffer.data();
    const unsigned char* error = nullptr;
    ASSERT_TRUE(ember::convertUTF8ToWide(1, kMixed, cursor, error));
    EXPECT_EQ(std::string(buffer.data(), cursor), kMixed);

    // The call moves the cursor past what it wrote, so it must return to the start before the next
    // width.
    cursor = buffer.data();
    ASSERT_TRUE(ember::convertUTF8ToWide(2, kMixed, cursor, error));
    EXPECT_EQ(cursor - buffer.data(), 6 * 2);
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(buffer.data()), 6),
              std::u16string(u"a\u00E9\u20AC\U0001F600z"));

    cursor = buffer.data();
    ASSERT_TRUE(ember::convertUTF8ToWide(4, kMixed, cursor, error));
    EXPECT_EQ(cursor - buffer.data(), 5 * 4);
    EXPECT_EQ(std::u32string(reinterpret_cast<char32_t*>(buffer.data()), 5),
              std::u32string(U"a\u00E9\u20AC\U0001F600z"));
}

TEST(Utf8Test, WideConversionReportsWhereItStopped) {
    const std::string bad = "ok\xE0\x80\x80";
    for (unsigned width : {1u, 2u, 4u}) {
        SCOPED_TRACE(width);
        std::vector<char> buffer(bad.size() * 4, 0);
        char* cursor = buffer.data();
        const unsigned char* error = nullptr;
        EXPECT_FALSE(ember::convertUTF8ToWide(width, bad, cursor, error));
        EXPECT_EQ(error, bytes(bad) + 2);
        // The cursor stays at the start although "ok" in front of the bad sequence was
        // convertible; a caller cannot use it to find a partial result.
        EXPECT_EQ(cursor, buffer.data());
    }
    char unused[8];
    char* cursor = unused;
    const unsigned char* error = nullptr;
    // Unit widths are 1, 2 or 4 bytes; another width is refused even for plain ASCII.
    EXPECT_FALSE(ember::convertUTF8ToWide(3, "abc", cursor, error));
}

TEST(Utf8Test, UTF8ToUTF16) {
    struct Case {
        const char* name;
        std::string input;
        bool ok;
        std::u16string expected;  // the output after the call, starting from "untouched"
    };
    // On failure the old content must survive, even for "cut", where two good characters come
    // first. A zero byte in the input is not an error, but the result ends in front of it: three
    // bytes go in and one unit comes out.
    const Case cases[] = {
        {"ascii", "Hello", true, u"Hello"},
        {"two bytes", "\xC3\xA9", true, u"\u00E9"},
        {"four bytes", "\xF0\x9F\x98\x80", true, u"\U0001F600"},
        {"mixed", kMixed, true, u"a\u00E9\u20AC\U0001F600z"},
        {"chinese", "\xE4\xB8\xAD\xE6\x96\x87", true, u"\u4E2D\u6587"},
        {"empty", "", true, u""},
        {"overlong", "\xC0\x80", false, u"untouched"},
        {"cut", "ab\xE4\xB8", false, u"untouched"},
        {"surrogate", "\xED\xA0\x80", false, u"untouched"},
        {"stops at a zero unit", std::string("a\0b", 3), true, u"a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The preset text tells an output left alone apart from one that was cleared.
        std::u16string out = u"untouched";
        EXPECT_EQ(ember::StringUtils::UTF8ToUTF16(c.input, out), c.ok);
        EXPECT_EQ(out, c.expected);
    }
    std::u16string pair;
    ASSERT_TRUE(ember::StringUtils::UTF8ToUTF16("\xF0\x9F\x98\x80", pair));
    ASSERT_EQ(pair.size(), 2u);
    EXPECT_EQ(pair[0], 0xD83D);
    EXPECT_EQ(pair[1], 0xDE00);
}

TEST(Utf8Test, UTF8ToUTF16OfLongTextFitsItsBuffer) {
    // Four-byte sequences give the most units per byte of any input; one-byte ones the most in all.
    std::string text;
    for (int i = 0; i < 5000; ++i) text += (i % 3 == 0) ? "\xF0\x9F\x98\x80" : "x";
    std::u16string out;
    ASSERT_TRUE(ember::StringUtils::UTF8ToUTF16(text, out));
    // The indices 0, 3, up to 4998 give 1667 pairs, and the other 3333 characters take one unit
    // each: 6667 in total.
    EXPECT_EQ(out.size(), 1667u * 2 + 3333u);
}
