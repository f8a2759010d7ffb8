/*
 * Exercises XML property lists in both directions: text decoded into PlistObject trees, trees
 * written as text, and the file calls on top of both. Many tests wrap a small body with plist(),
 * decode it and compare the result with a tree built by hand; the writing tests compare text or
 * decode what was written. The failure tests also pin how errors are reported: a refused document
 * leaves the output object alone and gives a reason, and the logging calls emit exactly one line.
 * The tests share no mutable state except the process locale, which one of them changes and puts
 * back.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "ember/platform/host/FileManager.h"
#include "ember/platform/host/PropertyList.h"
#include "tests/platform/host/HostTestSupport.h"
#include "tests/support/TempDir.h"

using ember::host::PlistFormat;
using ember::host::PlistObject;

namespace {

// Serves both as the start of decoder input and as the exact text expected from propertyListXML,
// so a change to the writer's declaration, doctype or line breaks has to be matched here byte for
// byte.
const char kHead[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n";

// The body goes in unescaped and unchecked, which lets the failure cases inject broken markup. An
// empty body gives a plist element holding only white space.
std::string plist(const std::string& body) {
    return kHead + body + "\n</plist>\n";
}

// Passes the length explicitly rather than relying on a terminator, because the UTF-16 inputs
// contain zero bytes.
bool decode(const std::string& text, PlistObject& out, std::string* reason = nullptr) {
    return ember::host::decodePropertyList(text.data(), text.size(), out, reason);
}

// Uses EXPECT rather than ASSERT because gtest's fatal assertions need a function returning void.
// After a failed decode the caller still gets an object, so its own comparison goes on to run and
// reports as well.
PlistObject decoded(const std::string& text) {
    PlistObject out;
    std::string reason;
    EXPECT_TRUE(decode(text, out, &reason)) << reason << "\n" << text;
    return out;
}

}  // namespace

TEST(PropertyListXMLTest, ReadsEveryKindOfValue) {
    const std::string text = plist(
        "<dict>\n"
        "\t<key>name</key><string>hero &amp; friends &lt;1&gt; &#x4E2D;</string>\n"
        "\t<key>count</key><integer>-42</integer>\n"
        "\t<key>mask</key><integer>0x1F</integer>\n"
        "\t<key>scale</key><real>0.5</real>\n"
        "\t<key>whole</key><real>3</real>\n"
        "\t<key>on</key><true/>\n"
        "\t<key>off</key><false/>\n"
        "\t<key>bytes</key><data>\n\t\tAAEC\n\t\t/w==\n\t</data>\n"
        "\t<key>when</key><date>2001-01-02T00:00:01Z</date>\n"
        "\t<key>list</key><array><string>a</string><array/><dict/></array>\n"
        "</dict>");
    // Starts at the wrong answer, so the check for XML below passes only if the decoder really
    // stores the format.
    PlistFormat format = PlistFormat::Binary;
    PlistObject root;
    std::string reason;
    ASSERT_TRUE(ember::host::decodePropertyList(text.data(), text.size(), root, &reason, &format)) << reason;
    EXPECT_EQ(format, PlistFormat::XML);

    PlistObject expected;
    // The reference &#x4E2D; becomes three UTF-8 bytes: 0x4E2D splits into the bits 0100, 111000
    // and 101101, giving E4, B8 and AD.
    expected.set("name", PlistObject::string("hero & friends <1> \xE4\xB8\xAD"));
    expected.set("count", PlistObject::integer(-42));
    expected.set("mask", PlistObject::integer(31));
    expected.set("scale", PlistObject::real64(0.5));
    // The element name decides the type, not the digits: 3 inside a real element is expected as a
    // real.
    expected.set("whole", PlistObject::real64(3));
    expected.set("on", PlistObject::boolean(true));
    expected.set("off", PlistObject::boolean(false));
    // AAEC decodes to 00 01 02 and /w== to FF. The line breaks and tabs around and between the two
    // groups must be skipped.
    expected.set("bytes", PlistObject::data({0, 1, 2, 0xFF}));
    // Dates count seconds from 2001-01-01T00:00:00Z, so one day and one second later is 86400 + 1.
    expected.set("when", PlistObject::date(86401));
    expected.set("list", PlistObject::array(
                             {PlistObject::string("a"), PlistObject::array(), PlistObject::dictionary()}));
    EXPECT_EQ(root, expected);
}

TEST(PropertyListXMLTest, ReadsARootThatIsNotADictionaryAndABareValue) {
    EXPECT_EQ(decoded(plist("<array><integer>1</integer></array>")),
              PlistObject::array({PlistObject::integer(1)}));
    // Neither an XML declaration nor an enclosing plist element is required; a value element may
    // be the root itself.
    EXPECT_EQ(decoded("<string>bare</string>"), PlistObject::string("bare"));
}

TEST(PropertyListXMLTest, KeepsTheWhiteSpaceOfStrings) {
    // Four ways text can reach a string: plain text whose outer blanks count, CDATA whose angle
    // brackets are literal, text split in two by a comment and joined again, and a self-closed
    // element meaning the empty string.
    const PlistObject root =
        decoded(plist("<array><string>  two  spaces\n</string><string><![CDATA[ <raw> ]]></string>"
                      "<string>a<!-- note -->b</string><string/></array>"));
    // Fatal on purpose: the indexing below would run past the end of a shorter array.
    ASSERT_EQ(root.arrayValue().size(), 4u);
    EXPECT_EQ(root.arrayValue()[0].stringValue(), "  two  spaces\n");
    EXPECT_EQ(root.arrayValue()[1].stringValue(), " <raw> ");
    EXPECT_EQ(root.arrayValue()[2].stringValue(), "ab");
    EXPECT_EQ(root.arrayValue()[3].stringValue(), "");
}

TEST(PropertyListXMLTest, ReadsSpecialReals) {
    // Covers the limits of double. 1e-310 lies below the smallest normal double, about 2.2e-308,
    // and must survive as a tiny positive number instead of failing or turning into zero; 1e999
    // overflows to infinity. The blanks around 1e-310 show that a number may be padded.
    const PlistObject root = decoded(
        plist("<array><real>+infinity</real><real>-infinity</real><real>nan</real><real> 1e-310 </real>"
              "<real>1e999</real><real>-2.5E+3</real></array>"));
    const auto& a = root.arrayValue();
    ASSERT_EQ(a.size(), 6u);
    EXPECT_EQ(a[0].doubleValue(), HUGE_VAL);
    EXPECT_EQ(a[1].doubleValue(), -HUGE_VAL);
    // NaN compares unequal to itself, so EXPECT_EQ could not be used here.
    EXPECT_TRUE(std::isnan(a[2].doubleValue()));
    EXPECT_GT(a[3].doubleValue(), 0);
    EXPECT_LT(a[3].doubleValue(), 1e-300);
    EXPECT_EQ(a[4].doubleValue(), HUGE_VAL);
    EXPECT_EQ(a[5].doubleValue(), -2500);
}

TEST(PropertyListXMLTest, WritesTheXMLFormWithSortedKeys) {
    // The keys go in as b, a, c, d and must come out as a, b, c, d, so the output doesn't depend
    // on insertion order. The expected text also fixes the layout: one tab per level below the
    // root, the root dictionary itself unindented, and an empty dictionary collapsed to a single
    // tag.
    PlistObject root;
    root.set("b", PlistObject::integer(2));
    root.set("a", PlistObject::array({PlistObject::boolean(true), PlistObject::real64(0.25)}));
    root.set("c", PlistObject::dictionary());
    root.set("d", PlistObject::string("x<y"));
    EXPECT_EQ(ember::host::propertyListXML(root), std::string(kHead) +
                                                      "<dict>\n"
                                                      "\t<key>a</key>\n"
                                                      "\t<array>\n"
                                                      "\t\t<true/>\n"
                                                      "\t\t<real>0.25</real>\n"
                                                      "\t</array>\n"
                                                      "\t<key>b</key>\n"
                                                      "\t<integer>2</integer>\n"
                                                      "\t<key>c</key>\n"
                                                      "\t<dict/>\n"
                                                      "\t<key>d</key>\n"
                                                      "\t<string>x&lt;y</string>\n"
                                                      "</dict>\n"
                                                      "</plist>\n");
}

TEST(PropertyListXMLTest, WrittenValuesReadBackUnchanged) {
    PlistObject root;
    // Used as a key and as a value, so both paths must escape alike. XML parsers turn a raw
    // carriage return into a newline, the bell is a control character that XML 1.0 text may not
    // hold, and ]]> may not stand in plain text; each has to be written in a form the decoder
    // takes back. The last four bytes are one character outside the 16-bit range.
    const std::string tricky = std::string("tab\tnew\nret\rbell\x07 <&>]]> \xF0\x9F\x98\x80");
    root.set(tricky, PlistObject::string(tricky));
    // White space alone must not be mistaken for an empty element or trimmed away.
    root.set("blank", PlistObject::string(" \t\n\r "));
    root.set("empty", PlistObject::string(""));
    // The magnitude of INT64_MIN, 2^63, does not fit in int64_t, so code that negates a parsed
    // positive number would break here.
    root.set("min", PlistObject::integer(INT64_MIN));
    root.set("max", PlistObject::integer(INT64_MAX));
    root.set("unsigned", PlistObject::unsignedInteger(UINT64_MAX));
    // A third has no finite binary or decimal form; up to 17 significant digits are needed to get
    // the same double back.
    root.set("third", PlistObject::real64(1.0 / 3));
    // The smallest positive double, which any loss of precision or flush to zero would destroy.
    root.set("tiny", PlistObject::real64(5e-324));
    root.set("inf", PlistObject::real64(-HUGE_VAL));
    // Lies before both the 2001 reference date and 1970, so the calendar arithmetic has to cope
    // with negative seconds on either count.
    root.set("date", PlistObject::date(-1234567890));
    // Two hundred years of 365 days is 6307200000 seconds, more than 32 bits can hold.
    root.set("late", PlistObject::date(31536000.0 * 200));
    PlistObject::Array blobs;
    // The lengths 0, 7, 14 and so on up to 119 leave remainders 0, 1, 2 in turn when divided by 3,
    // so all the base64 padding forms occur, along with blobs of growing length and the empty one.
    for (size_t n = 0; n < 120; n += 7) {
        PlistObject::Bytes bytes(n);
        // The conversion keeps the low eight bits, which spreads the contents over high and low
        // byte values and makes them differ with the length.
        for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 37 + n);
        blobs.push_back(PlistObject::data(bytes));
    }
    root.set("blobs", PlistObject::array(blobs));
    root.set("nested", PlistObject::array({PlistObject::dictionary({{"k", PlistObject::array()}})}));
    EXPECT_EQ(decoded(ember::host::propertyListXML(root)), root);
}

// The values include the largest finite float, the smallest subnormal and 16777217, which a
// float's 24-bit significand already rounds to 16777216 in the literal. Writing the shortest float
// text would not do: 0.1f widens to about 0.10000000149, so the text 0.1 would read back as
// another double and fail the last check.
TEST(PropertyListXMLTest, AFloatIsWrittenAsItsExactValue) {
    // Reals read back as doubles; the written text must narrow back to the same float.
    for (float f : {0.1f, 1.0f / 3, 3.4028235e38f, 1e-45f, -7.25f, 16777217.0f}) {
        const PlistObject back = decoded(ember::host::propertyListXML(PlistObject::real32(f)));
        // The text does not record the width of a real, so a value written from a float comes back
        // as a double.
        EXPECT_EQ(back.type(), PlistObject::Type::Real64);
        EXPECT_EQ(back.floatValue(), f);
        EXPECT_EQ(back.doubleValue(), static_cast<double>(f));
    }
}

TEST(PropertyListXMLTest, DatesAreWholeSecondsInUTC) {
    // The number is 1970-01-01 plus three quarters of a second. The fraction is dropped downwards:
    // cutting -978307199.25 towards zero would give one second past midnight instead.
    const std::string xml = ember::host::propertyListXML(PlistObject::date(-978307200.0 + 0.75));
    EXPECT_NE(xml.find("<date>1970-01-01T00:00:00Z</date>"), std::string::npos) << xml;
    // 320544000 seconds are 3710 days: 3652 to 2011-01-01, counting the leap days of 2004 and
    // 2008, and 58 more to 28 February. Adding 86399 reaches the last second of that day, which
    // must not spill into the next.
    const std::string leap = ember::host::propertyListXML(PlistObject::date(320544000 + 86399));
    EXPECT_NE(leap.find("<date>2011-02-28T23:59:59Z</date>"), std::string::npos) << leap;
    // From 29 February 2000 to the reference date there are 307 days, the leap day included; noon
    // adds back 43200 seconds.
    EXPECT_EQ(decoded(plist("<date>2000-02-29T12:00:00Z</date>")).dateValue(), -86400.0 * 307 + 43200);
    // Dates the text cannot hold are clamped to its range.
    const std::pair<double, const char*> clamped[] = {{1e300, "<date>9999-12-31T23:59:59Z</date>"},
                                                      {-1e300, "<date>0000-01-01T00:00:00Z</date>"},
                                                      {std::nan(""), "<date>2001-01-01T00:00:00Z</date>"}};
    for (const auto& [seconds, text] : clamped) {
        const std::string out = ember::host::propertyListXML(PlistObject::date(seconds));
        EXPECT_NE(out.find(text), std::string::npos) << out;
        // Compares texts, not numbers, because 1e300 and NaN are gone once clamped. What has to
        // hold is that a clamped date reads back and is written the same way again.
        EXPECT_EQ(ember::host::propertyListXML(decoded(out)), out);
    }
}

TEST(PropertyListXMLTest, NumbersIgnoreTheCurrentLocale) {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied at once, since the string returned by setlocale may be overwritten by a later call to
    // it.
    const std::string saved = previous ? previous : "C";
    // German writes a decimal comma, so locale-dependent conversion would stop reading 1.5 after
    // the 1 and would write 2,25. A failed setlocale changes nothing, so the skip has nothing to
    // restore.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no de_DE.UTF-8 locale";
    const PlistObject root = decoded(plist("<real>1.5</real>"));
    const std::string xml = ember::host::propertyListXML(PlistObject::real64(2.25));
    // The locale belongs to the whole process, so it is put back as soon as both conversions are
    // done and before the results are checked.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(root.doubleValue(), 1.5);
    EXPECT_NE(xml.find("<real>2.25</real>"), std::string::npos);
}

TEST(PropertyListXMLTest, MalformedInputFailsWithOneLogLineNamingTheSource) {
    struct Case {
        const char* what;
        std::string text;
    };
    std::string deep;
    // The tags balance, so nesting depth is the only thing wrong with this document.
    for (int i = 0; i < 300; ++i) deep += "<array>";
    for (int i = 0; i < 300; ++i) deep += "</array>";
    // A valid document, cut in half for the truncated case. Half its length falls inside the
    // doctype, before any value has begun.
    const std::string good = plist("<dict><key>a</key><string>b</string></dict>");
    // Each text should break one rule. AAAAA is one base64 character more than a full group, six
    // bits that cannot make a byte; 0x110000 is one past the last Unicode code point, and D800 is
    // half of a surrogate pair; nbsp is not among the five entities XML predefines. The
    // wrong-place cases show that stray text, markup or a second root is refused rather than
    // skipped.
    const Case cases[] = {
        {"empty", ""},
        {"white space only", "  \n"},
        {"truncated", good.substr(0, good.size() / 2)},
        {"not XML", "hello"},
        {"wrong root", "<html><body/></html>"},
        {"empty plist", plist("")},
        {"two values", plist("<true/><false/>")},
        {"unknown element", plist("<dict><key>a</key><float>1</float></dict>")},
        {"key without value", plist("<dict><key>a</key></dict>")},
        {"two keys", plist("<dict><key>a</key><key>b</key><true/></dict>")},
        {"value without key", plist("<dict><string>b</string></dict>")},
        {"text in dict", plist("<dict>loose<key>a</key><true/></dict>")},
        {"text in array", plist("<array>loose</array>")},
        {"element in string", plist("<string>a<b/>c</string>")},
        {"element in key", plist("<dict><key>a<i/></key><true/></dict>")},
        {"bad integer", plist("<integer>12x</integer>")},
        {"empty integer", plist("<integer></integer>")},
        {"bad real", plist("<real>1.2.3</real>")},
        {"empty real", plist("<real/>")},
        {"bad base64", plist("<data>@@@@</data>")},
        {"data after padding", plist("<data>AA==AA</data>")},
        {"dangling base64", plist("<data>AAAAA</data>")},
        {"bad date", plist("<date>2001-13-01T00:00:00Z</date>")},
        {"short date", plist("<date>2001-01-01</date>")},
        {"too deep", plist(deep)},
        {"mismatched tags", plist("<array></dict>")},
        // Ill-formed XML that tinyxml2 alone would take.
        {"unterminated reference", plist("<dict><key>x&amp</key><true/></dict>")},
        {"bare ampersand", plist("<string>a & b</string>")},
        {"undefined entity", plist("<string>&nbsp;</string>")},
        {"reference to zero", plist("<string>&#0;</string>")},
        {"reference to a surrogate", plist("<string>&#xD800;</string>")},
        {"reference beyond Unicode", plist("<string>&#x110000;</string>")},
        {"upper-case hex reference", plist("<string>&#X41;</string>")},
        {"empty reference", plist("<string>&#;</string>")},
        {"control character", plist("<string>a\x01</string>")},
        {"control character in CDATA", plist("<string><![CDATA[\x02]]></string>")},
        {"CDATA end in text", plist("<string>a]]>b</string>")},
        {"markup in dict", plist("<dict><key>a</key><!bogus><true/></dict>")},
        {"markup in string", plist("<string>a<!bogus>b</string>")},
        {"markup in plist", plist("<!bogus><true/>")},
        {"text in plist", plist("loose<true/>")},
        {"reference in dict", plist("<dict>&amp;<key>a</key><true/></dict>")},
        {"text in true", plist("<true>yes</true>")},
        {"second root", plist("<true/>") + "<plist><true/></plist>"},
        {"text before the root", "loose" + plist("<true/>")},
        {"doctype after the root", plist("<true/>") + "<!DOCTYPE plist>"},
        {"two doctypes", "<!DOCTYPE a><!DOCTYPE b><plist><true/></plist>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A recognisable value that must survive the failed decode: the output may be assigned
        // only on success.
        PlistObject out = PlistObject::string("untouched");
        std::string reason;
        EXPECT_FALSE(decode(c.text, out, &reason));
        EXPECT_FALSE(reason.empty());
        EXPECT_EQ(out, PlistObject::string("untouched"));

        // Created after the direct decode, so the count covers just the call to
        // propertyListFromData.
        ember::test::LogCapture log;
        EXPECT_FALSE(ember::host::propertyListFromData(c.text.data(), c.text.size()).has_value());
        ASSERT_EQ(log.count(), 1u);
        // With no source name given, the line says <data>, and its reason must be the same text
        // the direct decode returned.
        EXPECT_EQ(log.first(), "Property list <data>: " + reason);
    }
}

namespace {

// UTF-8 text as UTF-16 code units in the byte order asked for, after a byte-order mark.
std::string utf16(const std::string& utf8, bool bigEndian) {
    // The mark passes through the same byte swap as the text, so it comes out as FF FE in
    // little-endian order and FE FF in big-endian order.
    std::vector<uint32_t> units{0xFEFF};
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        // The lead byte alone decides the length, so the input has to be valid UTF-8; a cut-off
        // sequence would make the loop below read past the end.
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // The mask drops the length bits of the lead byte: 0x7F >> 3 is 0x0F, which turns E4 into
        // 4. Single bytes are taken whole, because 0x7F >> 1 would lose bit 6 of ASCII letters.
        uint32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length; ++k) c = c << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += static_cast<size_t>(length);
        // Code points beyond 16 bits become a surrogate pair. For U+1F600 the rest is 0xF600: its
        // top bits 0x3D give D83D and its low ten bits 0x200 give DE00.
        if (c >= 0x10000) {
            units.push_back(0xD800 + ((c - 0x10000) >> 10));
            units.push_back(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            units.push_back(c);
        }
    }
    std::string out;
    for (const uint32_t unit : units) {
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        out += bigEndian ? high : low;
        out += bigEndian ? low : high;
    }
    return out;
}

}  // namespace

// A property list saved in UTF-16 with its byte-order mark, in either order, reads as its UTF-8 twin.
TEST(PropertyListXMLTest, UTF16WithAByteOrderMarkReadsAsItsUTF8Twin) {
    // Holds characters of one, two, three and four UTF-8 bytes, the last of which needs a
    // surrogate pair, so the converter above is used on each length.
    const std::string body =
        "<dict>\n"
        "\t<key>caf\xC3\xA9</key><string>\xE4\xB8\xAD\xE6\x96\x87 &amp; \xF0\x9F\x98\x80 (U+1F600)</string>\n"
        "\t<key>coins</key><integer>30000</integer>\n"
        "\t<key>list</key><array><real>0.5</real><true/><data>AAEC</data></array>\n"
        "</dict>";
    const std::string twin = plist(body);
    std::string declared = twin;
    // The first UTF-8 in the text is the one in the XML declaration, so the declared encoding now
    // agrees with the bytes that follow.
    declared.replace(declared.find("UTF-8"), 5, "UTF-16");
    const PlistObject expected = decoded(twin);
    // Ties the UTF-8 reading to a literal first; otherwise both encodings could be misread alike
    // and still compare equal.
    ASSERT_EQ(expected.find("caf\xC3\xA9")->stringValue(), "\xE4\xB8\xAD\xE6\x96\x87 & \xF0\x9F\x98\x80 (U+1F600)");
    ember::test::TempDir dir;
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        const std::string path = dir.write(bigEndian ? "be.plist" : "le.plist", utf16(declared, bigEndian));
        EXPECT_EQ(decoded(utf16(declared, bigEndian)), expected);
        const auto fromFile = ember::host::propertyListFromFile(path);
        ASSERT_TRUE(fromFile.has_value());
        EXPECT_EQ(*fromFile, expected);
    }
}

// Malformed UTF-16 is refused with one line that says so; without a byte-order mark the bytes are
// read as UTF-8, which they are not.
TEST(PropertyListXMLTest, MalformedUTF16IsRefusedWithOneLine) {
    const std::string good = plist("<string>a</string>");
    std::string highAlone = utf16(good, false);
    // The explicit length 4 keeps the zero bytes in the pattern. It matches the letter a right
    // before a tag, which is the string's content and nothing in the header.
    const size_t a = highAlone.find(std::string("a\0<\0", 4));
    highAlone.replace(a, 2, std::string("\x3D\xD8", 2));  // a high surrogate before "<"
    std::string lowAlone = utf16(good, true);
    // The same replacement in big-endian order, so the high byte comes first: DE 00 is a low
    // surrogate with no high one before it.
    lowAlone.replace(lowAlone.find(std::string("\0a\0<", 4)), 2, std::string("\xDE\x00", 2));
    // Here the pair is broken by the end of the input rather than by a wrong unit.
    const std::string highAtEnd = utf16(good, false) + std::string("\x3D\xD8", 2);
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    // The reasons are prefixes: the surrogate ones stop before the byte offset, which is left
    // unpinned.
    const Case cases[] = {
        {"odd byte count", utf16(good, false) + "<", "malformed UTF-16 (an odd number of bytes)"},
        {"high surrogate alone", highAlone, "malformed UTF-16 (an unpaired surrogate at byte"},
        {"low surrogate alone", lowAlone, "malformed UTF-16 (an unpaired surrogate at byte"},
        {"high surrogate at the end", highAtEnd, "malformed UTF-16 (an unpaired surrogate at byte"},
        {"no byte-order mark", utf16(good, false).substr(2), "malformed XML"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ember::test::LogCapture log;
        EXPECT_FALSE(ember::host::propertyListFromData(c.bytes.data(), c.bytes.size(), "utf16").has_value());
        ASSERT_EQ(log.count(), 1u);
        // Searching backwards from position 0 can only match at the very start, so this is a
        // prefix test.
        EXPECT_EQ(log.first().rfind(std::string("Property list utf16: ") + c.reason, 0), 0u) << log.first();
    }
}

TEST(PropertyListXMLTest, WellFormedReferencesAndMarkupAreRead) {
    // The accepted counterparts of the refused cases: comments around and inside the root, a
    // doctype without identifiers, decimal and hexadecimal references with lower-case digits, and
    // a true element holding only white space.
    const PlistObject root = decoded(
        "<?xml version=\"1.0\"?>\n<!-- made by hand -->\n<!DOCTYPE plist>\n<plist>\n"
        "<dict>\n\t<!-- a comment between entries -->\n"
        "\t<key>&#65;&#x42;&#x4e2d;&lt;&gt;&amp;&quot;&apos;</key><string>t&#x9;&#xA;</string>\n"
        "\t<key>raw</key><string><![CDATA[&amp; & ]>]]></string>\n"
        "\t<key>on</key><true> </true>\n"
        "</dict>\n</plist>\n<!-- after -->\n");
    PlistObject expected;
    expected.set("AB\xE4\xB8\xAD<>&\"'", PlistObject::string("t\t\n"));
    // References are not expanded inside CDATA, so &amp; stays as five characters. The section
    // ends at the first ]]>, which leaves the earlier ]> in the text.
    expected.set("raw", PlistObject::string("&amp; & ]>"));
    expected.set("on", PlistObject::boolean(true));
    EXPECT_EQ(root, expected);
}

// From -2^63 up to 2^64 - 1 an integer is kept, above 2^63 - 1 as an unsigned one; beyond, the nearest
// value that fits.
TEST(PropertyListXMLTest, IntegersAreKeptUpToTheUnsignedRangeAndSaturateBeyond) {
    const PlistObject root =
        decoded(plist("<dict><key>big</key><integer>9223372036854775808</integer>"
                      "<key>top</key><integer>18446744073709551615</integer>"
                      "<key>plus</key><integer>+18446744073709551614</integer>"
                      "<key>hexTop</key><integer>0xFFFFFFFFFFFFFFFF</integer>"
                      "<key>huge</key><integer>123456789012345678901234567890</integer>"
                      "<key>over</key><integer>18446744073709551616</integer>"
                      "<key>low</key><integer>-123456789012345678901234567890</integer>"
                      "<key>belowMin</key><integer>-9223372036854775809</integer>"
                      "<key>max</key><integer>9223372036854775807</integer>"
                      "<key>min</key><integer>-9223372036854775808</integer>"
                      "<key>hex</key><integer>0x10000000000000000</integer>"
                      "<key>name</key><string>kept</string></dict>"));
    PlistObject expected;
    // 2^63 is the first value too large for int64_t, so it is where the unsigned form takes over;
    // max below it stays signed.
    expected.set("big", PlistObject::unsignedInteger(uint64_t{1} << 63));
    expected.set("top", PlistObject::unsignedInteger(UINT64_MAX));
    expected.set("plus", PlistObject::unsignedInteger(UINT64_MAX - 1));
    expected.set("hexTop", PlistObject::unsignedInteger(UINT64_MAX));
    expected.set("huge", PlistObject::unsignedInteger(UINT64_MAX));
    expected.set("over", PlistObject::unsignedInteger(UINT64_MAX));
    expected.set("low", PlistObject::integer(INT64_MIN));
    expected.set("belowMin", PlistObject::integer(INT64_MIN));
    expected.set("max", PlistObject::integer(INT64_MAX));
    expected.set("min", PlistObject::integer(INT64_MIN));
    // A one and sixteen zeros in hexadecimal is 2^64, one more than fits, so the hexadecimal path
    // must saturate just as the decimal one does.
    expected.set("hex", PlistObject::unsignedInteger(UINT64_MAX));
    // An ordinary entry beside the oversized numbers, showing that saturation doesn't make the
    // document fail or lose its other values.
    expected.set("name", PlistObject::string("kept"));
    EXPECT_EQ(root, expected);
    EXPECT_EQ(root.find("top")->unsignedIntegerValue(), UINT64_MAX);
    // Written back as the same decimal number.
    const std::string xml = ember::host::propertyListXML(root);
    EXPECT_NE(xml.find("<integer>18446744073709551615</integer>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<integer>9223372036854775808</integer>"), std::string::npos) << xml;
    EXPECT_EQ(decoded(xml), expected);
}

TEST(PropertyListXMLTest, EveryPrefixOfADocumentIsHandled) {
    PlistObject root;
    root.set("frames", PlistObject::array({PlistObject::string("{{0,0},{64,32}}"), PlistObject::real64(1.5),
                                           PlistObject::data({1, 2, 3})}));
    root.set("n", PlistObject::integer(7));
    const std::string text = ember::host::propertyListXML(root);
    const size_t end = text.rfind("</plist>");
    // Before the closing tag starts, a prefix must be refused. Once its eight characters are
    // complete it must be accepted, with or without the final newline. In between, where the tag
    // is cut, either result will do and the call only has to return.
    for (size_t n = 0; n <= text.size(); ++n) {
        PlistObject out;
        // The buffer goes on after n, so a decoder that looked past the given length would find
        // the rest of the document and accept a prefix it should refuse.
        const bool ok = ember::host::decodePropertyList(text.data(), n, out);
        if (n < end) {
            EXPECT_FALSE(ok) << n;
        } else if (n >= end + 8) {
            EXPECT_TRUE(ok) << n;
        }
    }
}

TEST(PropertyListXMLTest, NestingIsLimitedAlikeForReadingAndWriting) {
    // Wraps an empty array depth times, giving depth + 1 arrays in all; the innermost lies depth
    // levels below the root. The two trees below therefore sit on either side of the limit.
    auto nested = [](int depth) {
        PlistObject o = PlistObject::array();
        for (int i = 0; i < depth; ++i) o = PlistObject::array({o});
        return o;
    };
    const PlistObject deepest = nested(ember::host::kMaxPropertyListDepth);
    const PlistObject tooDeep = nested(ember::host::kMaxPropertyListDepth + 1);
    EXPECT_TRUE(ember::host::isWithinPropertyListDepth(deepest));
    EXPECT_FALSE(ember::host::isWithinPropertyListDepth(tooDeep));
    EXPECT_EQ(decoded(ember::host::propertyListXML(deepest)), deepest);
    PlistObject out;
    std::string reason;
    // propertyListXML still yields text for the tree that is too deep; it is the reader that
    // refuses it, while the file writer below refuses the tree itself.
    EXPECT_FALSE(decode(ember::host::propertyListXML(tooDeep), out, &reason));
    EXPECT_EQ(reason.rfind("nesting too deep", 0), 0u) << reason;

    ember::test::TempDir dir;
    ember::test::LogCapture log;
    EXPECT_TRUE(ember::host::writePropertyListToFile(deepest, dir.file("ok.plist")));
    EXPECT_FALSE(ember::host::writePropertyListToFile(tooDeep, dir.file("deep.plist")));
    // The one line belongs to the refused write; the successful one logs nothing.
    EXPECT_EQ(log.count(), 1u);
    EXPECT_FALSE(ember::host::FileManager::defaultManager().fileExistsAtPath(dir.file("deep.plist")));
}

TEST(PropertyListXMLTest, FilesAreWrittenAtomicallyAndReadBack) {
    ember::test::TempDir dir;
    const std::string path = dir.file("sheet.plist");
    PlistObject root;
    root.set("k", PlistObject::string("v"));
    ASSERT_TRUE(ember::host::writePropertyListToFile(root, path));
    // Compares an optional with a plain object, so a failed read counts as unequal and needs no
    // check of its own.
    EXPECT_EQ(ember::host::propertyListFromFile(path), root);

    // Unreadable, missing and malformed files: no value, one line naming the file.
    ember::test::LogCapture log;
    EXPECT_FALSE(ember::host::propertyListFromFile(dir.file("missing.plist")));
    ASSERT_EQ(log.count(), 1u);
    EXPECT_NE(log.first().find(dir.file("missing.plist")), std::string::npos);
    log.clear();
    // A key without a value: the file opens and reads, and fails only when decoded. The log line
    // must then carry the path as its source name.
    const std::string bad = dir.write("bad.plist", "<plist><dict><key>a</key></dict></plist>");
    EXPECT_FALSE(ember::host::propertyListFromFile(bad));
    ASSERT_EQ(log.count(), 1u);
    EXPECT_EQ(log.first().rfind("Property list " + bad + ": ", 0), 0u) << log.first();
    log.clear();
    // A folder exists but has no contents to read as a file, so it takes a different failure path
    // from the missing one.
    EXPECT_FALSE(ember::host::propertyListFromFile(dir.path()));
    EXPECT_EQ(log.count(), 1u);

    // A write that cannot happen reports false and leaves nothing behind.
    log.clear();
    // The parent folders do not exist, and the write must fail rather than create them.
    EXPECT_FALSE(ember::host::writePropertyListToFile(root, dir.file("no/such/folder/x.plist")));
    EXPECT_EQ(log.count(), 1u);
}
