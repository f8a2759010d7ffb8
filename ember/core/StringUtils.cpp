/*
 * Formats text, parses and rounds numbers, converts UTF-8 to wider units and classifies UTF-16
 * units. A conversion runs from UTF8ToUTF16, which owns the buffer, through convertUTF8ToWide,
 * which picks the unit width, to a converter that walks the text by sequences: the lead byte gives
 * the length, isLegalUTF8Sequence checks the bytes, and decode joins them into a code point.
 * Decoding relies on that check having passed. On failure the source cursor stops at the sequence
 * that caused it, which becomes the error position.
 */
#include "ember/core/StringUtils.h"

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ember/core/CLocale.h"

namespace ember {

// ---------------------------------------------------------------------------------------------------
// Formatting and numbers

namespace StringUtils {

// The heap buffer holds kMaxFormatLength bytes plus the closing zero, so a longer result is cut to
// that length. A null format, a failed allocation and a failed format all give an empty string.
std::string format(const char* format, ...) {
    if (!format) return std::string();
    constexpr size_t kBufferSize = kMaxFormatLength + 1;
    char* buffer = static_cast<char*>(std::malloc(kBufferSize));
    if (!buffer) return std::string();

    // Declared outside the block because the block ends the locale object's life right after
    // formatting, while this outcome is still needed below.
    int written;
    {
        ScopedCLocale cLocale;
        va_list args;
        va_start(args, format);
        written = std::vsnprintf(buffer, kBufferSize, format, args);
        va_end(args);
    }
    // A failed format leaves the buffer undefined: give nothing rather than garbage.
    std::string result = written < 0 ? std::string() : std::string(buffer);
    std::free(buffer);
    return result;
}

}  // namespace StringUtils

// Parses a number with at most seven characters after the first point: in "1.23456789" the point
// is at index 1, a zero goes to index 9, and 1.2345678 is parsed. The cut is made in a local copy,
// so the caller's text stays as it is. Null gives 0, as does text with no number at its start.
double atofTrimmed(const char* text) {
    if (!text) return 0.0;

    constexpr size_t kCopySize = 256;
    // Seven characters after a point at this index still end inside the copy.
    constexpr ptrdiff_t kLastTrimmedPoint = kCopySize - 1 - 8;
    char copy[kCopySize];
    // Takes at most 255 bytes, which leaves room for the closing zero; the rest of a longer text
    // is ignored.
    const size_t length = strnlen(text, kCopySize - 1);
    std::memcpy(copy, text, length);
    copy[length] = '\0';

    if (char* point = std::strchr(copy, '.')) {
        // A point at index 247 puts the zero on 255, the last byte of the copy. In a short text
        // the zero lands behind the terminator and changes nothing. A point further on needs no
        // cut, since fewer than seven characters can follow it.
        if (point - copy <= kLastTrimmedPoint) point[8] = '\0';
    }
    // Plain strtod follows the current locale, whose decimal sign may be a comma, so it is only
    // the fallback when cLocale gives nothing.
    if (locale_t c = cLocale()) return strtod_l(copy, nullptr, c);
    return std::strtod(copy, nullptr);
}

// Rounds up by spreading the highest set bit of x - 1 into all lower bits and adding one: 5
// becomes 4, fills up to 7 and gives 8. Subtracting first keeps exact powers, so 8 stays 8. Zero
// and negative values give 0. Anything above 2^30 gives 2^30, because 2^31 does not fit in an int.
int nextPowerOfTwo(int x) {
    if (x <= 0) return 0;
    constexpr unsigned kLargest = 1u << 30;
    if (static_cast<unsigned>(x) > kLargest) return static_cast<int>(kLargest);
    unsigned v = static_cast<unsigned>(x) - 1;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return static_cast<int>(v + 1);
}

// ---------------------------------------------------------------------------------------------------
// UTF-8

namespace {

// Trailing bytes announced by each lead byte. Continuation bytes announce none (and then fail the
// lead-byte check); 0xF8 to 0xFF announce the obsolete five- and six-byte forms, which are never legal.
constexpr unsigned char kTrailingBytes[256] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5,
};

// What the six-bits-at-a-time sum of a sequence carries from its marker bits, by trailing bytes.
constexpr char32_t kOffsets[6] = {0x00000000, 0x00003080, 0x000E2080, 0x03C82080, 0xFA082080, 0x82082080};

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kMaxBmp = 0xFFFF;
constexpr char32_t kMaxCodePoint = 0x10FFFF;
constexpr char32_t kSurrogateHighStart = 0xD800;
constexpr char32_t kSurrogateLowStart = 0xDC00;
constexpr char32_t kSurrogateEnd = 0xDFFF;

bool isSurrogate(char32_t ch) {
    return ch >= kSurrogateHighStart && ch <= kSurrogateEnd;
}

// Sums the bytes in steps of six bits without masking their marker bits, then subtracts what the
// markers added. For C3 A9, 0xC3 shifted by six is 0x30C0, plus 0xA9 is 0x3169, minus 0x3080 is
// U+00E9. It checks nothing itself, so the sequence must already be known to be legal.
char32_t decode(const unsigned char* source, int trailing) {
    char32_t ch = 0;
    for (int i = 0; i <= trailing; ++i) {
        if (i > 0) ch <<= 6;
        ch += source[i];
    }
    return ch - kOffsets[trailing];
}

}  // namespace

// Judges exactly one sequence; the caller must make sure that length bytes can be read.
bool isLegalUTF8Sequence(const unsigned char* source, int length) {
    if (!source || length < 1 || length > 4) return false;
    const unsigned char lead = source[0];
    // 0x80 to 0xBF are continuation bytes, and 0xC0 and 0xC1 could only start overlong forms of
    // ASCII.
    if (lead >= 0x80 && lead < 0xC2) return false;
    if (lead > 0xF4) return false;
    // The lead byte decides the length of its sequence.
    if (kTrailingBytes[lead] + 1 != length) return false;
    for (int i = 1; i < length; ++i) {
        if (source[i] < 0x80 || source[i] > 0xBF) return false;
    }
    if (length >= 2) {
        const unsigned char second = source[1];
        // After these leads the second byte has a narrower range. E0 A0 80 is U+0800, the first
        // code point that needs three bytes, and F0 90 80 80 is U+10000, the first that needs
        // four. ED A0 80 would be the surrogate U+D800 and F4 90 80 80 would be U+110000, so both
        // are refused.
        switch (lead) {
            case 0xE0:
                return second >= 0xA0;  // overlong
            case 0xED:
                return second < 0xA0;  // surrogates
            case 0xF0:
                return second >= 0x90;  // overlong
            case 0xF4:
                return second < 0x90;  // beyond U+10FFFF
            default:
                break;
        }
    }
    return true;
}

// On false the cursor points at the start of the first illegal or truncated sequence; on true it
// equals end. Empty text is legal.
bool isLegalUTF8Text(const unsigned char** cursor, const unsigned char* end) {
    while (*cursor != end) {
        const int length = kTrailingBytes[**cursor] + 1;
        // The remaining length is compared first, so the sequence check does not read past end.
        if (length > end - *cursor || !isLegalUTF8Sequence(*cursor, length)) return false;
        *cursor += length;
    }
    return true;
}

// Both cursors are written back whatever the result: the source at the first sequence not
// converted, the target just past the last unit written. A caller can therefore go on from there
// with more input or more room.
ConversionResult convertUTF8ToUTF16(const unsigned char** sourceStart, const unsigned char* sourceEnd,
                                    char16_t** targetStart, char16_t* targetEnd, bool strict) {
    ConversionResult result = CONVERSION_OK;
    const unsigned char* source = *sourceStart;
    char16_t* target = *targetStart;
    while (source < sourceEnd) {
        const int trailing = kTrailingBytes[*source];
        // A sequence takes its lead plus the trailing bytes, so equality already means that one
        // byte is missing. This has to come before the legality check, which reads them all.
        if (trailing >= sourceEnd - source) {
            result = SOURCE_EXHAUSTED;
            break;
        }
        if (!isLegalUTF8Sequence(source, trailing + 1)) {
            result = SOURCE_ILLEGAL;
            break;
        }
        const char32_t ch = decode(source, trailing);
        if (target >= targetEnd) {
            result = TARGET_EXHAUSTED;
            break;
        }
        if (ch <= kMaxBmp) {
            if (isSurrogate(ch)) {
                if (strict) {
                    result = SOURCE_ILLEGAL;
                    break;
                }
                *target++ = static_cast<char16_t>(kReplacement);
            } else {
                *target++ = static_cast<char16_t>(ch);
            }
        } else if (ch > kMaxCodePoint) {
            if (strict) {
                result = SOURCE_ILLEGAL;
                break;
            }
            *target++ = static_cast<char16_t>(kReplacement);
        } else {
            // A surrogate pair is written whole or not at all; with room for one unit only, the
            // source stays at this sequence.
            if (target + 1 >= targetEnd) {
                result = TARGET_EXHAUSTED;
                break;
            }
            // For U+1F600 the offset is 0xF600: its upper ten bits, 0x3D, give 0xD83D and its
            // lower ten, 0x200, give 0xDE00.
            const char32_t offset = ch - 0x10000;
            *target++ = static_cast<char16_t>(kSurrogateHighStart + (offset >> 10));
            *target++ = static_cast<char16_t>(kSurrogateLowStart + (offset & 0x3FF));
        }
        source += trailing + 1;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

// Makes the same checks in the same order as convertUTF8ToUTF16 and hands the cursors back the
// same way, but a code point takes one unit, so one free unit is enough.
ConversionResult convertUTF8ToUTF32(const unsigned char** sourceStart, const unsigned char* sourceEnd,
                                    char32_t** targetStart, char32_t* targetEnd, bool strict) {
    ConversionResult result = CONVERSION_OK;
    const unsigned char* source = *sourceStart;
    char32_t* target = *targetStart;
    while (source < sourceEnd) {
        const int trailing = kTrailingBytes[*source];
        if (trailing >= sourceEnd - source) {
            result = SOURCE_EXHAUSTED;
            break;
        }
        if (!isLegalUTF8Sequence(source, trailing + 1)) {
            result = SOURCE_ILLEGAL;
            break;
        }
        const char32_t ch = decode(source, trailing);
        if (target >= targetEnd) {
            result = TARGET_EXHAUSTED;
            break;
        }
        if (ch <= kMaxCodePoint) {
            if (isSurrogate(ch)) {
                if (strict) {
                    result = SOURCE_ILLEGAL;
                    break;
                }
                *target++ = kReplacement;
            } else {
                *target++ = ch;
            }
        } else {
            // Reported, replaced, and conversion goes on.
            result = SOURCE_ILLEGAL;
            *target++ = kReplacement;
        }
        source += trailing + 1;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

// resultPtr must have room for source.size() units of the given width and be aligned for them. On
// success it moves past the last unit, and no terminator is added. On failure it keeps its value,
// though units before the error may already be written, and errorPtr gets the start of the
// sequence that failed.
bool convertUTF8ToWide(unsigned width, const std::string& source, char*& resultPtr,
                       const unsigned char*& errorPtr) {
    const unsigned char* sourceStart = reinterpret_cast<const unsigned char*>(source.data());
    const unsigned char* sourceEnd = sourceStart + source.size();
    // Every sequence of n bytes yields at most n units (four bytes make a surrogate pair), so the
    // target limit is the source length in units of either width.
    switch (width) {
        case 1:
            if (!isLegalUTF8Text(&sourceStart, sourceEnd)) {
                errorPtr = sourceStart;
                return false;
            }
            // Copies from source.data() because the check has moved sourceStart to the end. The
            // test for empty text avoids calling memcpy with a pointer that may be null, which is
            // not allowed even for zero bytes.
            if (!source.empty()) std::memcpy(resultPtr, source.data(), source.size());
            resultPtr += source.size();
            return true;
        case 2: {
            char16_t* target = reinterpret_cast<char16_t*>(resultPtr);
            if (convertUTF8ToUTF16(&sourceStart, sourceEnd, &target, target + source.size(), true) !=
                CONVERSION_OK) {
                errorPtr = sourceStart;
                return false;
            }
            resultPtr = reinterpret_cast<char*>(target);
            return true;
        }
        case 4: {
            char32_t* target = reinterpret_cast<char32_t*>(resultPtr);
            if (convertUTF8ToUTF32(&sourceStart, sourceEnd, &target, target + source.size(), true) !=
                CONVERSION_OK) {
                errorPtr = sourceStart;
                return false;
            }
            resultPtr = reinterpret_cast<char*>(target);
            return true;
        }
        default:
            // No unit of this width exists, so the error position is the start of the text.
            errorPtr = sourceStart;
            return false;
    }
}

// ---------------------------------------------------------------------------------------------------
// UTF-16 text and character classes

namespace StringUtils {

// When memory runs out or the UTF-8 is malformed, outUtf16 keeps its old text.
bool UTF8ToUTF16(const std::string& utf8, std::u16string& outUtf16) {
    if (utf8.empty()) {
        outUtf16.clear();
        return true;
    }
    // One unit per source byte at most, plus a terminating zero unit.
    const size_t bytes = utf8.size() * 2 + 2;
    // Zero-filled, because the conversion writes no terminator and the string constructor below
    // looks for one. Two source bytes, C3 A9, get six bytes here: one unit is written and the rest
    // stays zero.
    char* buffer = static_cast<char*>(std::calloc(bytes, 1));
    if (!buffer) return false;

    // The conversion advances its pointer, so buffer keeps the start for reading the result and
    // freeing it.
    char* cursor = buffer;
    const unsigned char* error = nullptr;
    const bool ok = convertUTF8ToWide(2, utf8, cursor, error);
    if (ok) outUtf16 = std::u16string(reinterpret_cast<const char16_t*>(buffer));
    std::free(buffer);
    return ok;
}

// The no-break spaces 0x00A0 and 0x202F count as spaces; the zero-width space 0x200B, just past
// the 0x2000 to 0x200A range, does not.
bool isUnicodeSpace(char16_t ch) {
    return (ch >= 0x0009 && ch <= 0x000D) || ch == 0x0020 || ch == 0x0085 || ch == 0x00A0 || ch == 0x1680 ||
           (ch >= 0x2000 && ch <= 0x200A) || ch == 0x2028 || ch == 0x2029 || ch == 0x202F || ch == 0x205F ||
           ch == 0x3000;
}

// Looks at a single unit, so an ideograph beyond U+FFFF, which is stored as a surrogate pair,
// gives false for both halves: no range here covers 0xD800 to 0xDFFF.
bool isCJKUnicode(char16_t ch) {
    return (ch >= 0x2E80 && ch <= 0x2FDF)      // radicals, Kangxi radicals
           || (ch >= 0x2FF0 && ch <= 0x30FF)   // ideographic description, CJK symbols, kana
           || (ch >= 0x3100 && ch <= 0x31BF)   // bopomofo, hangul compatibility jamo, kanbun
           || (ch >= 0x31C0 && ch <= 0x4DFF)   // strokes, enclosed and compatibility forms, extension A
           || (ch >= 0x4E00 && ch <= 0x9FBF)   // unified ideographs
           || (ch >= 0xAC00 && ch <= 0xD7AF)   // hangul syllables
           || (ch >= 0xF900 && ch <= 0xFAFF)   // compatibility ideographs
           || (ch >= 0xFE30 && ch <= 0xFE4F);  // compatibility forms
}

}  // namespace StringUtils

}  // namespace ember
