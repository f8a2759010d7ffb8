#include "ember/core/StringUtils.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>

using ember::atofTrimmed;
using ember::nextPowerOfTwo;
namespace StringUtils = ember::StringUtils;

TEST(StringUtilsTest, FormatsPrintfStyle) {
    EXPECT_EQ(StringUtils::format("%s-%d-%.2f-%c", "abc", -12, 2.5, 'z'), "abc--12-2.50-z");
    EXPECT_EQ(StringUtils::format("no arguments"), "no arguments");
    EXPECT_EQ(StringUtils::format("%s", ""), "");
    EXPECT_EQ(StringUtils::format("<Node | Tag = %d", 5), "<Node | Tag = 5");
}

TEST(StringUtilsTest, FormatCutsAt102399Characters) {
    const std::string big(200000, 'q');
    struct Case {
        size_t length;
        size_t expected;
    };
    const Case cases[] = {{102398, 102398}, {102399, 102399}, {102400, 102399}, {200000, 102399}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const std::string out = StringUtils::format("%.*s", static_cast<int>(c.length), big.c_str());
        EXPECT_EQ(out.size(), c.expected);
        EXPECT_EQ(out, big.substr(0, c.expected));
    }
    // The cut also falls inside a formatted number, not only inside an argument's text.
    const std::string out = StringUtils::format("%s%d", std::string(102397, 'p').c_str(), 12345);
    EXPECT_EQ(out, std::string(102397, 'p') + "12");
}

TEST(StringUtilsTest, FormatGivesNothingForAFormatThatCannotBeRendered) {
    // A wide character with no form in the "C" locale's character set is an encoding error.
    EXPECT_EQ(StringUtils::format("before %ls after", L"\u00e9"), "");
}

TEST(StringUtilsTest, AtofTrimmedKeepsSevenCharactersAfterThePoint) {
    struct Case {
        const char* text;
        double expected;
    };
    const Case cases[] = {
        {"3.14159265", 3.1415926},
        {"12", 12.0},
        {"0.123456789", 0.1234567},
        {"-1.99999999", -1.9999999},  // cut, not rounded
        {"0.12345675", 0.1234567},
        {"2.5", 2.5},
        {"  7.25", 7.25},
        {"1.5e3", 1500.0},           // fewer than seven characters follow the point
        {"1.2345678e3", 1.2345678},  // the exponent falls behind the cut
        {"1.5.123456789", 1.5},      // only the first point counts
        {"1e3", 1000.0},
        {"abc", 0.0},
        {"", 0.0},
        {".5", 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(atofTrimmed(c.text), c.expected);
    }
    EXPECT_EQ(atofTrimmed(nullptr), 0.0);
}

TEST(StringUtilsTest, AtofTrimmedReadsOnlyTheFirst255Characters) {
    const std::string ones(300, '1');
    EXPECT_EQ(atofTrimmed(ones.c_str()), std::strtod(ones.substr(0, 255).c_str(), nullptr));
    EXPECT_NE(atofTrimmed(ones.c_str()), std::strtod(ones.c_str(), nullptr));

    // A point at index 240 is trimmed as usual...
    const std::string zeros240 = std::string(240, '0') + ".123456789";
    EXPECT_EQ(atofTrimmed(zeros240.c_str()), 0.1234567);
    // ...the last one that is: at index 247 the seventh following character is the copy's last...
    const std::string zeros247 = std::string(247, '0') + ".123456789";
    EXPECT_EQ(atofTrimmed(zeros247.c_str()), 0.1234567);
    // ...and past that the copy's end cuts sooner.
    const std::string zeros250 = std::string(250, '0') + ".123456789";
    EXPECT_EQ(atofTrimmed(zeros250.c_str()), 0.1234);
    // A point beyond the copy is never seen.
    const std::string zeros260 = std::string(260, '0') + ".5";
    EXPECT_EQ(atofTrimmed(zeros260.c_str()), 0.0);
}

TEST(StringUtilsTest, NextPowerOfTwo) {
    struct Case {
        int x;
        int expected;
    };
    const Case cases[] = {
        {0, 0},
        {1, 1},
        {2, 2},
        {3, 4},
        {5, 8},
        {64, 64},
        {65, 128},
        {1000, 1024},
        {1 << 29, 1 << 29},
        {(1 << 29) + 1, 1 << 30},
        {1 << 30, 1 << 30},
        // Above 2^30 the answer is not representable: the largest power of two an int holds.
        {(1 << 30) + 1, 1 << 30},
        {INT_MAX, 1 << 30},
        {-1, 0},
        {-1000, 0},
        {INT_MIN, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(nextPowerOfTwo(c.x), c.expected);
    }
}

TEST(StringUtilsTest, UnicodeSpaces) {
    const char16_t spaces[] = {0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x0020, 0x0085, 0x00A0, 0x1680,
                               0x2000, 0x2005, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
    const char16_t others[] = {0x0000, 0x0008, 0x000E, 0x001F, 0x0021, 'a',    0x0084, 0x0086,
                               0x009F, 0x00A1, 0x167F, 0x1681, 0x1FFF, 0x200B, 0x2027, 0x202A,
                               0x202E, 0x2030, 0x205E, 0x2060, 0x2FFF, 0x3001, 0xFEFF, 0xFFFF};
    for (char16_t ch : spaces) EXPECT_TRUE(StringUtils::isUnicodeSpace(ch)) << std::hex << int(ch);
    for (char16_t ch : others) EXPECT_FALSE(StringUtils::isUnicodeSpace(ch)) << std::hex << int(ch);
}

TEST(StringUtilsTest, CJKCharacters) {
    const char16_t cjk[] = {0x2E80, 0x2FDF, 0x2FF0, 0x3000, 0x3042, 0x30FF, 0x3100, 0x31BF, 0x31C0, 0x4DFF,
                            0x4E00, 0x4E2D, 0x9FBF, 0xAC00, 0xD7AF, 0xF900, 0xFAFF, 0xFE30, 0xFE4F};
    const char16_t others[] = {'A',    0x00E9, 0x2E7F, 0x2FE0, 0x2FEF, 0x9FC0, 0xABFF,
                               0xD7B0, 0xD800, 0xF8FF, 0xFB00, 0xFE2F, 0xFE50, 0xFFFF};
    for (char16_t ch : cjk) EXPECT_TRUE(StringUtils::isCJKUnicode(ch)) << std::hex << int(ch);
    for (char16_t ch : others) EXPECT_FALSE(StringUtils::isCJKUnicode(ch)) << std::hex << int(ch);
}
