#pragma once

#include <string>

namespace ember {

namespace StringUtils {

// Longest text format() returns; a longer result is cut to its first kMaxFormatLength characters.
constexpr int kMaxFormatLength = 102399;

// printf-style formatting into a string, always in the "C" locale. Returns the empty string when the
// format cannot be rendered or the working buffer cannot be allocated.
std::string format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Converts UTF-8 text to UTF-16, strictly. An empty input clears the output and succeeds. On failure
// (malformed UTF-8) the output is left as it was and the result is false. The output stops at the
// first zero unit.
bool UTF8ToUTF16(const std::string& utf8, std::u16string& outUtf16);

// White space as line wrapping sees it.
bool isUnicodeSpace(char16_t ch);
// Ideographs, kana, hangul and their punctuation: characters a line may break after.
bool isCJKUnicode(char16_t ch);

}  // namespace StringUtils

// Decimal reader: the C atof of the text in the "C" locale, with at most seven characters kept after
// the first '.', so later digits are ignored rather than rounded. Reads at most the first 255
// characters. 0.0 for null.
double atofTrimmed(const char* text);

// The smallest power of two that is not below x; 0 for x <= 0. Values above 2^30 give 2^30, the
// largest power of two an int holds (the next one up is not representable).
int nextPowerOfTwo(int x);

// UTF-8 validation and conversion.

enum ConversionResult : int {
    CONVERSION_OK = 0,     // everything was converted
    SOURCE_EXHAUSTED = 1,  // the source ends inside a sequence
    TARGET_EXHAUSTED = 2,  // no room left in the target
    SOURCE_ILLEGAL = 3,    // an ill-formed sequence or a code point that cannot be written
};

// Whether the length bytes (1 to 4) form exactly one well-formed UTF-8 sequence.
bool isLegalUTF8Sequence(const unsigned char* source, int length);

// Walks [*cursor, end) sequence by sequence. False when a sequence runs past the end or is ill-formed,
// with *cursor left at that sequence; true with *cursor at end otherwise.
bool isLegalUTF8Text(const unsigned char** cursor, const unsigned char* end);

// Convert [*sourceStart, sourceEnd) into [*targetStart, targetEnd). Both cursors are left after what
// was converted. In lenient mode (strict false) code points that cannot be written become U+FFFD.
ConversionResult convertUTF8ToUTF16(const unsigned char** sourceStart, const unsigned char* sourceEnd,
                                    char16_t** targetStart, char16_t* targetEnd, bool strict);
ConversionResult convertUTF8ToUTF32(const unsigned char** sourceStart, const unsigned char* sourceEnd,
                                    char32_t** targetStart, char32_t* targetEnd, bool strict);

// Converts text to units of width 1 (validated copy), 2 (UTF-16) or 4 (UTF-32) bytes, strictly.
// resultPtr must point to room for source.size() units: no output is longer than that. On success
// resultPtr advances past the output and the result is true; otherwise errorPtr points to where
// conversion stopped and the result is false.
bool convertUTF8ToWide(unsigned width, const std::string& source, char*& resultPtr,
                       const unsigned char*& errorPtr);

}  // namespace ember
