/*
 * Feeds hand-built binary property lists to the decoder and compares the results with expected
 * values. Well-formed inputs go through decoded(), which also checks the detected format.
 * Containers are often added as empty placeholders and filled in once the numbers of their
 * children are known. Malformed inputs start from small() and damage one thing at a time; they
 * must fail with a reason and leave the output object alone. The rest covers 16-byte integers,
 * unique ids, the nesting limit, cut inputs and changed bytes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "ember/platform/host/PropertyList.h"
#include "tests/platform/host/HostTestSupport.h"

using ember::host::PlistFormat;
using ember::host::PlistObject;
using ember::test::BinaryPlist;

namespace {

PlistObject decoded(const std::string& bytes) {
    PlistObject out;
    std::string reason;
    // Starts as the wrong format, so the check below passes only if the decoder really reports
    // Binary.
    PlistFormat format = PlistFormat::XML;
    EXPECT_TRUE(ember::host::decodePropertyList(bytes.data(), bytes.size(), out, &reason, &format)) << reason;
    EXPECT_EQ(format, PlistFormat::Binary);
    return out;
}

// A dictionary {"k": [1, 2.5, "s"]}: objects 0 dict, 1 key, 2 array, 3..5 elements.
BinaryPlist small() {
    // The layout matters to the tests that patch bytes. The objects start at offsets 8, 11, 13,
    // 17, 19 and 28, the six one-byte table entries at 30 and the trailer at 36, which makes 68
    // bytes in all.
    BinaryPlist b;
    b.add(b.dict({1}, {2}));
    b.add(BinaryPlist::ascii("k"));
    b.add(b.array({3, 4, 5}));
    b.add(BinaryPlist::integer(1, 1));
    b.add(BinaryPlist::real64(2.5));
    b.add(BinaryPlist::ascii("s"));
    return b;
}

}  // namespace

TEST(PropertyListBinaryTest, ReadsEveryKindOfValue) {
    BinaryPlist b;
    const std::vector<std::string> keys = {"t",  "f", "i1",    "i2",    "i4",   "i8",   "r4",
                                           "r8", "d", "ascii", "utf16", "data", "empty"};
    std::vector<uint64_t> keyRefs, valueRefs;
    b.add("");  // the root, filled in below
    for (const auto& k : keys) keyRefs.push_back(b.add(BinaryPlist::ascii(k)));
    valueRefs.push_back(b.add(BinaryPlist::boolean(true)));
    valueRefs.push_back(b.add(BinaryPlist::boolean(false)));
    valueRefs.push_back(b.add(BinaryPlist::integer(0xFF, 1)));
    valueRefs.push_back(b.add(BinaryPlist::integer(0xFFFF, 2)));
    valueRefs.push_back(b.add(BinaryPlist::integer(0xFFFFFFFF, 4)));
    valueRefs.push_back(b.add(BinaryPlist::integer(~uint64_t{0}, 8)));
    valueRefs.push_back(b.add(BinaryPlist::real32(0.1f)));
    valueRefs.push_back(b.add(BinaryPlist::real64(0.1)));
    valueRefs.push_back(b.add(BinaryPlist::date(-3600.5)));
    // A byte above 0x7F in a one-byte string is read as Latin-1: 0xE9 becomes U+00E9, or C3 A9 in
    // UTF-8.
    valueRefs.push_back(b.add(BinaryPlist::ascii(std::string("caf\xE9", 4))));
    // "中" U+1F600 (a surrogate pair) and a lone high surrogate.
    valueRefs.push_back(b.add(BinaryPlist::utf16({0x4E2D, 0xD83D, 0xDE00, 0xD800, 0x41})));
    // The length is given because the bytes begin with a zero, which would end a C string.
    valueRefs.push_back(b.add(BinaryPlist::data(std::string("\0\x01\xFF", 3))));
    valueRefs.push_back(b.add(b.array({})));
    // Works only because add() gave the root number 0 first; build() computes the offsets later,
    // so the longer root moves the other objects correctly.
    b.objects[0] = b.dict(keyRefs, valueRefs);

    const PlistObject root = decoded(b.build());
    PlistObject expected;
    expected.set("t", PlistObject::boolean(true));
    expected.set("f", PlistObject::boolean(false));
    expected.set("i1", PlistObject::integer(255));  // 1, 2 and 4 bytes are unsigned
    expected.set("i2", PlistObject::integer(65535));
    expected.set("i4", PlistObject::integer(4294967295));
    expected.set("i8", PlistObject::integer(-1));  // 8 bytes are signed
    expected.set("r4", PlistObject::real32(0.1f));
    expected.set("r8", PlistObject::real64(0.1));
    expected.set("d", PlistObject::date(-3600.5));
    expected.set("ascii", PlistObject::string("caf\xC3\xA9"));
    // The pair D83D DE00 combines to U+1F600, and the lone D800 becomes U+FFFD without swallowing
    // the 0x41 after it. The literal is split because "A" would otherwise be read as part of the
    // hex escape.
    expected.set("utf16", PlistObject::string("\xE4\xB8\xAD\xF0\x9F\x98\x80\xEF\xBF\xBD"
                                              "A"));
    expected.set("data", PlistObject::data({0, 1, 0xFF}));
    expected.set("empty", PlistObject::array());
    EXPECT_EQ(root, expected);
    // Reals keep their stored width, which matters because the two widths never compare equal.
    EXPECT_EQ(root.find("r4")->type(), PlistObject::Type::Real32);
    EXPECT_EQ(root.find("r8")->type(), PlistObject::Type::Real64);
}

TEST(PropertyListBinaryTest, ReadsWideReferencesOffsetsAndExtendedCounts) {
    for (int width = 1; width <= 8; ++width) {
        SCOPED_TRACE(width);
        BinaryPlist b;
        // One-byte references address 256 objects; offsets past 255 need two bytes.
        const int count = width == 1 ? 200 : 300;
        // Must come before b.array() below, which encodes the references in this width.
        b.refSize = width;
        b.offsetSize = std::max(width, 2);
        std::vector<uint64_t> refs;
        b.add("");
        for (int i = 0; i < count; ++i)
            refs.push_back(b.add(BinaryPlist::integer(static_cast<uint64_t>(i), 2)));
        // Both counts need the extended form: 200 is written as 0xAF 0x10 0xC8, and 300 as 0xAF
        // 0x11 0x01 0x2C.
        b.objects[0] = b.array(refs);
        // The root does not refer to this string, so it adds an object to the file without
        // changing the decoded array.
        b.add(BinaryPlist::ascii(std::string(40, 'x')));  // a string with an extended count
        b.top = 0;
        const PlistObject root = decoded(b.build());
        ASSERT_EQ(root.arrayValue().size(), static_cast<size_t>(count));
        // Element i has object number i + 1, so the last reference of the wide case, 300, must
        // lead to the value 299. A reader that used only its low byte would land on object 44.
        EXPECT_EQ(root.arrayValue().back().integerValue(), count - 1);
    }
}

TEST(PropertyListBinaryTest, SharedObjectsAreCopiedIntoEachPlace) {
    BinaryPlist b;
    // The string is reached four times, twice directly and twice through array 2. Reaching an
    // object again is fine as long as it does not contain itself.
    b.add(b.array({1, 1, 2, 2}));
    b.add(BinaryPlist::ascii("same"));
    b.add(b.array({1}));
    const PlistObject root = decoded(b.build());
    const PlistObject inner = PlistObject::array({PlistObject::string("same")});
    EXPECT_EQ(root,
              PlistObject::array({PlistObject::string("same"), PlistObject::string("same"), inner, inner}));
}

TEST(PropertyListBinaryTest, ASpriteSheetReadsTheSameInBothForms) {
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
        "\t<key>frames</key>\n\t<dict>\n"
        "\t\t<key>run1.png</key>\n\t\t<dict>\n"
        "\t\t\t<key>frame</key><string>{{2,2},{60,80}}</string>\n"
        "\t\t\t<key>offset</key><string>{0,-1}</string>\n"
        "\t\t\t<key>rotated</key><false/>\n"
        "\t\t\t<key>sourceSize</key><string>{64,82}</string>\n"
        "\t\t</dict>\n"
        "\t\t<key>run2.png</key>\n\t\t<dict>\n"
        "\t\t\t<key>frame</key><string>{{64,2},{58,80}}</string>\n"
        "\t\t\t<key>offset</key><string>{1,0}</string>\n"
        "\t\t\t<key>rotated</key><true/>\n"
        "\t\t\t<key>sourceSize</key><string>{64,82}</string>\n"
        "\t\t</dict>\n"
        "\t</dict>\n"
        "\t<key>metadata</key>\n\t<dict>\n"
        "\t\t<key>format</key><integer>2</integer>\n"
        "\t\t<key>scale</key><real>1.5</real>\n"
        "\t\t<key>textureFileName</key><string>run.png</string>\n"
        "\t</dict>\n"
        "</dict>\n</plist>\n";

    // The same content as a binary writer lays it out: keys and equal strings shared.
    BinaryPlist b;
    // Containers are added empty to reserve their numbers, because their children come later in
    // the list. The assignments to b.objects further down fill them in.
    const uint64_t root = b.add("");
    const uint64_t kFrames = b.add(BinaryPlist::ascii("frames"));
    const uint64_t kMetadata = b.add(BinaryPlist::ascii("metadata"));
    const uint64_t frames = b.add("");
    const uint64_t metadata = b.add("");
    const uint64_t kRun1 = b.add(BinaryPlist::ascii("run1.png"));
    const uint64_t kRun2 = b.add(BinaryPlist::ascii("run2.png"));
    const uint64_t run1 = b.add("");
    const uint64_t run2 = b.add("");
    const uint64_t kFrame = b.add(BinaryPlist::ascii("frame"));
    const uint64_t kOffset = b.add(BinaryPlist::ascii("offset"));
    const uint64_t kRotated = b.add(BinaryPlist::ascii("rotated"));
    const uint64_t kSource = b.add(BinaryPlist::ascii("sourceSize"));
    const uint64_t source = b.add(BinaryPlist::ascii("{64,82}"));
    const uint64_t no = b.add(BinaryPlist::boolean(false));
    const uint64_t yes = b.add(BinaryPlist::boolean(true));
    // This text has 15 characters, just enough for the extended count, while the seven-character
    // size above keeps its count in the marker.
    const uint64_t f1 = b.add(BinaryPlist::ascii("{{2,2},{60,80}}"));
    const uint64_t o1 = b.add(BinaryPlist::ascii("{0,-1}"));
    const uint64_t f2 = b.add(BinaryPlist::ascii("{{64,2},{58,80}}"));
    const uint64_t o2 = b.add(BinaryPlist::ascii("{1,0}"));
    const uint64_t kFormat = b.add(BinaryPlist::ascii("format"));
    const uint64_t kScale = b.add(BinaryPlist::ascii("scale"));
    const uint64_t kTexture = b.add(BinaryPlist::ascii("textureFileName"));
    const uint64_t two = b.add(BinaryPlist::integer(2, 1));
    const uint64_t scale = b.add(BinaryPlist::real64(1.5));
    // Stored as UTF-16 although the text is plain ASCII. The comparison with the XML form shows
    // that the storage form does not become part of the value.
    const uint64_t texture = b.add(BinaryPlist::utf16({'r', 'u', 'n', '.', 'p', 'n', 'g'}));
    // One-byte offsets still suffice: the last object starts at offset 211 and the table at 226. A
    // longer sheet would need a larger offsetSize.
    b.objects[root] = b.dict({kFrames, kMetadata}, {frames, metadata});
    b.objects[frames] = b.dict({kRun1, kRun2}, {run1, run2});
    b.objects[run1] = b.dict({kFrame, kOffset, kRotated, kSource}, {f1, o1, no, source});
    b.objects[run2] = b.dict({kFrame, kOffset, kRotated, kSource}, {f2, o2, yes, source});
    b.objects[metadata] = b.dict({kFormat, kScale, kTexture}, {two, scale, texture});

    PlistObject fromXML;
    ASSERT_TRUE(ember::host::decodePropertyList(xml.data(), xml.size(), fromXML));
    const PlistObject fromBinary = decoded(b.build());
    // Equality includes the type, so this also requires that an XML real decodes to the 64-bit
    // kind, as real64 does here.
    EXPECT_EQ(fromXML, fromBinary);
    EXPECT_EQ(fromBinary.find("frames")->find("run2.png")->find("frame")->stringValue(), "{{64,2},{58,80}}");
}

TEST(PropertyListBinaryTest, MalformedInputFailsWithOneLogLine) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    const std::string good = small().build();
    // Overwrites bytes in place and keeps the length, so the other offsets stay valid and only the
    // patched field is wrong.
    auto patched = [&](size_t at, const std::string& with) {
        std::string s = good;
        s.replace(at, with.size(), with);
        return s;
    };
    // The trailer is the last 32 bytes. Offset size is at trailer + 6, reference size at trailer +
    // 7, and trailer - 6 is the table entry of object 0.
    const size_t trailer = good.size() - 32;
    // Changes the builder before the bytes are made, so the table follows objects whose length has
    // changed.
    auto variant = [](auto change) {
        BinaryPlist b = small();
        change(b);
        return b.build();
    };
    std::string deep;
    {
        BinaryPlist b;
        // There are 301 objects, more than one-byte references can number, and their offsets run
        // past 255.
        b.refSize = b.offsetSize = 2;
        for (uint64_t i = 0; i < 300; ++i) b.add(b.array({i + 1}));
        b.add(b.array({}));
        deep = b.build();
    }
    std::string bomb;  // every level holds its child twice: 2^40 elements once expanded
    {
        BinaryPlist b;
        // Only 41 objects, about 200 bytes of input. No cycle exists and nesting is 40 levels, so
        // the size of the expanded result is what has to be limited.
        for (uint64_t i = 0; i < 40; ++i) b.add(b.array({i + 1, i + 1}));
        b.add(BinaryPlist::ascii("leaf"));
        bomb = b.build();
    }
    // Each row is wrong in a different place. Several sit right at a limit: small() has six
    // objects, so root number 6 is the first invalid one, and a count of 7 makes the table run one
    // byte into the trailer.
    const Case cases[] = {
        {"empty", ""},
        {"magic only", "bplist00"},
        {"truncated to the header", good.substr(0, 20)},
        {"truncated trailer", good.substr(0, good.size() - 1)},
        {"wrong version", patched(6, "01")},
        {"offset size 0", patched(trailer + 6, std::string(1, '\0'))},
        {"offset size 9", patched(trailer + 6, "\x09")},
        {"reference size 9", patched(trailer + 7, "\x09")},
        {"reference size 0", patched(trailer + 7, std::string(1, '\0'))},
        {"no objects", variant([](BinaryPlist& b) { b.countOverride = 0; })},
        {"object count beyond the table", variant([](BinaryPlist& b) { b.countOverride = 7; })},
        {"huge object count", variant([](BinaryPlist& b) { b.countOverride = ~uint64_t{0} >> 1; })},
        {"root out of range", variant([](BinaryPlist& b) { b.top = 6; })},
        {"table inside the header", variant([](BinaryPlist& b) { b.tableOverride = 4; })},
        {"table past the end", variant([](BinaryPlist& b) { b.tableOverride = 1u << 30; })},
        {"table overlapping the trailer", variant([](BinaryPlist& b) { b.tableOverride = 40; })},
        {"object offset past the objects", patched(trailer - 6, "\xF0")},
        {"object offset inside the header", patched(trailer - 6, "\x02")},
        {"reference out of range", variant([](BinaryPlist& b) {
             // Object numbers end at 5, so 9 has no entry in the table.
             b.objects[2] = b.array({3, 4, 9});
         })},
        {"string longer than the data", variant([](BinaryPlist& b) {
             // The marker announces 14 characters but one follows, so the string would run past
             // the end of the object data.
             b.objects[5] =
                 "\x5E"
                 "s";
         })},
        {"huge extended count",
         variant([](BinaryPlist& b) { b.objects[5] = "\x5F\x13\x7F\xFF\xFF\xFF\xFF\xFF\xFF\xFF"; })},
        {"bad extended count marker", variant([](BinaryPlist& b) { b.objects[5] = "\x5F\x23\x00"; })},
        {"array longer than the data", variant([](BinaryPlist& b) { b.objects[2] = "\xAE\x03\x04"; })},
        {"32-byte integer", variant([](BinaryPlist& b) { b.objects[3] = "\x15" + std::string(32, '\0'); })},
        {"truncated 16-byte integer", variant([](BinaryPlist& b) { b.objects = {"\x14" + std::string(15, '\0')}; })},
        {"truncated integer", variant([](BinaryPlist& b) { b.objects = {"\x13\x01"}; })},
        {"2-byte real", variant([](BinaryPlist& b) { b.objects[4] = "\x21\x00\x00"; })},
        {"bad date marker", variant([](BinaryPlist& b) { b.objects[4] = "\x34" + std::string(8, '\0'); })},
        {"null object", variant([](BinaryPlist& b) { b.objects[3] = std::string(1, '\0'); })},
        {"unique id as the root", variant([](BinaryPlist& b) { b.objects = {"\x80\x01"}; })},
        {"truncated unique id", variant([](BinaryPlist& b) { b.objects = {b.array({1}), "\x81\x01"}; })},
        {"unique id as a key", variant([](BinaryPlist& b) { b.objects[1] = "\x80\x01"; })},
        {"set", variant([](BinaryPlist& b) {
             b.objects[2] = b.array({3});
             // Turns the array marker 0xA1 into 0xC1: still one element, but another kind of
             // container.
             b.objects[2][0] = '\xC1';
         })},
        {"key that is not a string", variant([](BinaryPlist& b) { b.objects[0] = b.dict({3}, {2}); })},
        {"array holding itself", variant([](BinaryPlist& b) {
             // Object 2 is this array, so following the reference would never end.
             b.objects[2] = b.array({3, 2});
         })},
        {"dictionary reached again through an array", variant([](BinaryPlist& b) {
             // The loop here goes through two objects, root to array and back to root, so a check
             // for direct self-reference would miss it.
             b.objects[2] = b.array({3, 0});
         })},
        {"too deep", deep},
        {"expands beyond the limit", bomb},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A recognisable value, so that a decoder that writes partial results before failing is
        // noticed.
        PlistObject out = PlistObject::string("untouched");
        std::string reason;
        // Through the format detection, and straight into the binary reader.
        EXPECT_FALSE(ember::host::decodePropertyList(c.bytes.data(), c.bytes.size(), out, &reason));
        EXPECT_FALSE(reason.empty());
        EXPECT_FALSE(ember::host::decodeBinaryPropertyList(c.bytes.data(), c.bytes.size(), out));
        EXPECT_EQ(out, PlistObject::string("untouched"));

        // Created after the direct decoder calls, so the single line it expects belongs to
        // propertyListFromData alone. Its text must end with the same reason that
        // decodePropertyList gave.
        ember::test::LogCapture log;
        EXPECT_FALSE(ember::host::propertyListFromData(c.bytes.data(), c.bytes.size(), "sheet.plist"));
        ASSERT_EQ(log.count(), 1u);
        EXPECT_EQ(log.first(), "Property list sheet.plist: " + reason);
    }
    std::string reason;
    PlistObject out;
    // Calls the binary reader directly with input that lacks its header, once with just 8 bytes
    // and once with enough bytes to hold a trailer.
    EXPECT_FALSE(ember::host::decodeBinaryPropertyList("xplist00", 8, out, &reason));
    EXPECT_FALSE(ember::host::decodeBinaryPropertyList(std::string(64, 'x').data(), 64, out, &reason));
    EXPECT_NE(reason.find("magic"), std::string::npos) << reason;
}

// The writer's form of an unsigned value above 2^63 - 1 is a 16-byte integer: kept whole from -2^63 up
// to 2^64 - 1, and the nearest value that fits beyond.
TEST(PropertyListBinaryTest, SixteenByteIntegersAreKeptUpToTheUnsignedRangeAndSaturateBeyond) {
    // Joins two 64-bit halves, high half first, into one 16-byte two's complement integer.
    auto wide = [](uint64_t high, uint64_t low) {
        return "\x14" + BinaryPlist::be(high, 8) + BinaryPlist::be(low, 8);
    };
    BinaryPlist b;
    b.add("");
    std::vector<uint64_t> keys, values;
    // A high half of 0 means the low half is the whole value, up to 2^64 - 1. wide(1, 0) is 2^64,
    // one too many, and saturates to UINT64_MAX. With a high half of all ones, the low half 2^64 -
    // 3 means -3, while 5 means 5 - 2^64, far below INT64_MIN, so it saturates there.
    const std::pair<const char*, std::string> entries[] = {
        {"small", wide(0, 5)},
        {"unsigned", wide(0, uint64_t{1} << 63)},
        {"top", wide(0, ~uint64_t{0})},
        {"big", wide(1, 0)},
        {"minus three", wide(~uint64_t{0}, ~uint64_t{0} - 2)},
        {"very negative", wide(~uint64_t{0}, 5)},
        {"most negative", wide(uint64_t{1} << 63, 0)},
        {"eight bytes", "\x13" + BinaryPlist::be(~uint64_t{0}, 8)},
        {"name", BinaryPlist::ascii("kept")},
    };
    for (const auto& [key, value] : entries) {
        keys.push_back(b.add(BinaryPlist::ascii(key)));
        values.push_back(b.add(value));
    }
    b.objects[0] = b.dict(keys, values);
    PlistObject expected;
    expected.set("small", PlistObject::integer(5));
    expected.set("unsigned", PlistObject::unsignedInteger(uint64_t{1} << 63));
    expected.set("top", PlistObject::unsignedInteger(UINT64_MAX));
    expected.set("big", PlistObject::unsignedInteger(UINT64_MAX));
    expected.set("minus three", PlistObject::integer(-3));
    expected.set("very negative", PlistObject::integer(INT64_MIN));
    expected.set("most negative", PlistObject::integer(INT64_MIN));
    expected.set("eight bytes", PlistObject::integer(-1));  // 8 bytes are signed
    expected.set("name", PlistObject::string("kept"));
    const PlistObject root = decoded(b.build());
    EXPECT_EQ(root, expected);
    EXPECT_EQ(root.find("top")->unsignedIntegerValue(), UINT64_MAX);
}

// A keyed archive: unique ids have no value here, so entries and elements holding one are left out.
TEST(PropertyListBinaryTest, UniqueIdsAreLeftOutAndTheRestIsKept) {
    BinaryPlist b;
    b.add("");
    const uint64_t archiver = b.add(BinaryPlist::ascii("$archiver"));
    const uint64_t archiverName = b.add(BinaryPlist::ascii("NSKeyedArchiver"));
    const uint64_t top = b.add(BinaryPlist::ascii("$top"));
    const uint64_t rootKey = b.add(BinaryPlist::ascii("root"));
    const uint64_t uid1 = b.add("\x80\x01");
    const uint64_t uid2 = b.add("\x81\x00\x02");  // two bytes
    // The only value is a unique id, so the entry is dropped but the dictionary remains, and $top
    // is expected to be empty.
    const uint64_t topDict = b.add(b.dict({rootKey}, {uid1}));
    const uint64_t objects = b.add(BinaryPlist::ascii("$objects"));
    const uint64_t null = b.add(BinaryPlist::ascii("$null"));
    const uint64_t text = b.add(BinaryPlist::ascii("x"));
    // Ids are dropped from between and after the strings, so four elements become two in their old
    // order. "$null" is an ordinary string and stays.
    const uint64_t list = b.add(b.array({null, uid2, text, uid1}));
    b.objects[0] = b.dict({archiver, top, objects}, {archiverName, topDict, list});

    PlistObject expected;
    expected.set("$archiver", PlistObject::string("NSKeyedArchiver"));
    expected.set("$top", PlistObject::dictionary());
    expected.set("$objects", PlistObject::array({PlistObject::string("$null"), PlistObject::string("x")}));
    EXPECT_EQ(decoded(b.build()), expected);
}

TEST(PropertyListBinaryTest, NestingIsLimited) {
    for (int depth : {ember::host::kMaxPropertyListDepth, ember::host::kMaxPropertyListDepth + 1}) {
        BinaryPlist b;
        // Builds depth arrays around one empty array: a depth of 2 gives [[[]]]. The two depths
        // tried are the last accepted and the first refused, so a limit that is off by one fails
        // here.
        for (uint64_t i = 0; i < static_cast<uint64_t>(depth); ++i) b.add(b.array({i + 1}));
        b.add(b.array({}));
        const std::string bytes = b.build();
        PlistObject out;
        EXPECT_EQ(ember::host::decodeBinaryPropertyList(bytes.data(), bytes.size(), out),
                  depth == ember::host::kMaxPropertyListDepth);
    }
}

TEST(PropertyListBinaryTest, EveryPrefixAndEveryByteChangeIsHandled) {
    const std::string good = small().build();
    PlistObject out;
    // Runs from the empty input to one byte short of the full 68. A cut input ends in the wrong 32
    // bytes, so what is read as its trailer must not be accepted.
    for (size_t n = 0; n < good.size(); ++n) {
        EXPECT_FALSE(ember::host::decodeBinaryPropertyList(good.data(), n, out)) << n;
    }
    // Single-byte changes either fail or give some value; never read outside the input.
    for (size_t at = 0; at < good.size(); ++at) {
        // Five values at 68 positions make 340 inputs. The result is not checked because some
        // changes are harmless: setting byte 18, the payload of the integer 1, to 0x7F just gives
        // 127.
        for (int v : {0x00, 0x0F, 0x7F, 0x80, 0xFF}) {
            std::string s = good;
            s[at] = static_cast<char>(v);
            ember::host::decodeBinaryPropertyList(s.data(), s.size(), out);
        }
    }
}
