/*
 * Tests the platform file utilities against a throwaway bundle and data folder: path lookup,
 * reading and writing property lists, and removing folders. Most lists are made in the test, as
 * XML text or through a small writer of the binary format, then read back from a file or from
 * memory and compared by value and type. A log capture stands beside many of the reads, because
 * the number and wording of log lines is part of what is checked. The fixture swaps process-wide
 * folders and the shared instance, and puts the folders back afterwards.
 */
#include "ember/platform/ios/FileUtilsApple.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "ember/core/GeometryParsers.h"
#include "ember/platform/host/Bundle.h"
#include "ember/platform/host/StandardFolders.h"
#include "tests/support/LogCapture.h"
#include "tests/support/NamedPipe.h"
#include "tests/support/TempDir.h"

namespace {

using ember::FileUtils;
using ember::Value;
using ember::ValueMap;
using ember::ValueVector;
using ember::test::LogCapture;
using ember::test::TempDir;

// Declared ahead because maps and values compare each other recursively.
bool sameValue(const Value& a, const Value& b);

// With equal sizes, finding each key of one map in the other is enough; no second pass the other
// way is needed.
bool sameMap(const ValueMap& a, const ValueMap& b) {
    if (a.size() != b.size()) return false;
    for (const auto& [key, value] : a) {
        const auto it = b.find(key);
        if (it == b.end() || !sameValue(value, it->second)) return false;
    }
    return true;
}

bool sameValue(const Value& a, const Value& b) {
    // Types are compared first, so an integer 2 and a real 2.0 differ even though their numbers
    // agree.
    if (a.getType() != b.getType()) return false;
    switch (a.getType()) {
        case Value::Type::MAP:
            return sameMap(a.asValueMap(), b.asValueMap());
        case Value::Type::VECTOR: {
            const ValueVector& x = a.asValueVector();
            const ValueVector& y = b.asValueVector();
            if (x.size() != y.size()) return false;
            for (size_t i = 0; i < x.size(); ++i) {
                if (!sameValue(x[i], y[i])) return false;
            }
            return true;
        }
        case Value::Type::FLOAT:
            // Compared exactly, with no tolerance: a real that lost precision in one of the
            // formats should show as a difference.
            return a.asFloat() == b.asFloat();
        case Value::Type::DOUBLE:
            return a.asDouble() == b.asDouble();
        default:
            // The remaining types are compared as text. The type check above keeps an integer 1
            // from matching the string "1".
            return a.asString() == b.asString();
    }
}

// A missing key gives a shared empty value, so a test fails on its expectation and the map is not
// changed. Otherwise the reference points into the map and lasts only as long as the map does.
const Value& at(const ValueMap& map, const std::string& key) {
    static const Value none;
    const auto it = map.find(key);
    return it == map.end() ? none : it->second;
}

// Builds "bplist00" bytes object by object; children are added before the containers that refer to
// them. References are one byte, offsets two.
class BinaryPlist {
public:
    // Like the other adding methods, returns the object's index, which is what array(), dict() and
    // build() take as a reference.
    int string(const std::string& s) { return add(head(0x5, s.size()) + s); }
    int boolean(bool v) { return add(std::string(1, v ? '\x09' : '\x08')); }
    // The low digit of a number's marker is the power of two of its byte count: 3 for eight bytes
    // here, 2 for the four of real32() and 4 for sixteen.
    int integer(int64_t v) { return add("\x13" + be(static_cast<uint64_t>(v), 8)); }
    // The 16-byte form, which holds values above INT64_MAX.
    int unsignedInteger(uint64_t v) { return add("\x14" + be(0, 8) + be(v, 8)); }
    int real64(double d) {
        uint64_t bits;
        // Copying the bits keeps the exact value and avoids reading a double through a pointer to
        // another type.
        std::memcpy(&bits, &d, 8);
        return add("\x23" + be(bits, 8));
    }
    int real32(float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        return add("\x22" + be(bits, 4));
    }
    int date(double d) {
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        return add("\x33" + be(bits, 8));
    }
    int data(const std::string& bytes) { return add(head(0x4, bytes.size()) + bytes); }
    // A reference is cut to one byte, so a list with more than 256 objects would point at the
    // wrong ones.
    int array(const std::vector<int>& refs) {
        std::string out = head(0xA, refs.size());
        for (int r : refs) out += be(static_cast<uint64_t>(r), 1);
        return add(out);
    }
    // The key strings are added here, before the dictionary itself. The references to all keys
    // come first, then those to the values in the same order, and that is how a reader pairs them.
    // Values must have been added by the caller.
    int dict(const std::vector<std::pair<std::string, int>>& entries) {
        std::vector<int> keys;
        for (const auto& entry : entries) keys.push_back(string(entry.first));
        std::string out = head(0xD, entries.size());
        for (int k : keys) out += be(static_cast<uint64_t>(k), 1);
        for (const auto& entry : entries) out += be(static_cast<uint64_t>(entry.second), 1);
        return add(out);
    }

    // Lays out the header, the objects, the table of their offsets and a 32-byte trailer: six zero
    // bytes, two sizes of one byte and three numbers of eight. The first object is at offset 8,
    // right after the header. Offsets take two bytes, so the objects have to start below 65536.
    std::string build(int top) const {
        std::string out = "bplist00";
        std::vector<uint64_t> offsets;
        for (const auto& o : _objects) {
            offsets.push_back(out.size());
            out += o;
        }
        // Taken before the offsets are written, since the trailer has to say where the table
        // starts.
        const uint64_t table = out.size();
        for (uint64_t off : offsets) out += be(off, 2);
        out += std::string(6, '\0');
        out += '\x02';  // offset size
        out += '\x01';  // reference size
        out += be(_objects.size(), 8);
        out += be(static_cast<uint64_t>(top), 8);
        out += be(table, 8);
        return out;
    }

private:
    int add(std::string encoded) {
        _objects.push_back(std::move(encoded));
        return static_cast<int>(_objects.size() - 1);
    }
    // Counts below 15 fit in the marker's low half. From 15 on, that half is 0xF and the count
    // follows as a one-byte integer: the 15 characters of "{{2,2},{99,97}}" start with 5F 10 0F.
    // One byte limits the count to 255.
    static std::string head(int kind, size_t count) {
        if (count < 15) return std::string(1, static_cast<char>((kind << 4) | count));
        return std::string(1, static_cast<char>((kind << 4) | 0xF)) + "\x10" + be(count, 1);
    }
    // Writes the number with its highest byte first by filling from the end: be(258, 2) gives 01
    // 02. Bits above the width are dropped.
    static std::string be(uint64_t v, int width) {
        std::string out(static_cast<size_t>(width), '\0');
        for (int i = width - 1; i >= 0; --i, v >>= 8)
            out[static_cast<size_t>(i)] = static_cast<char>(v & 0xFF);
        return out;
    }

    // An object's position here is its reference number, so entries are only appended.
    std::vector<std::string> _objects;
};

// Holds the same data as sheetBinary(), and the tests compare the two value by value, so a change
// to one has to be made in the other.
const char kSheetXML[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
    <key>frames</key>
    <dict>
        <key>run1.png</key>
        <dict>
            <key>frame</key>
            <string>{{2,2},{99,97}}</string>
            <key>offset</key>
            <string>{0,-1}</string>
            <key>rotated</key>
            <false/>
            <key>sourceColorRect</key>
            <string>{{0,1},{99,97}}</string>
            <key>sourceSize</key>
            <string>{99,99}</string>
        </dict>
        <key>run2.png</key>
        <dict>
            <key>frame</key>
            <string>{{103,2},{97,99}}</string>
            <key>offset</key>
            <string>{1.5,0}</string>
            <key>rotated</key>
            <true/>
            <key>sourceColorRect</key>
            <string>{{2,0},{97,99}}</string>
            <key>sourceSize</key>
            <string>{99,99}</string>
        </dict>
    </dict>
    <key>metadata</key>
    <dict>
        <key>format</key>
        <integer>2</integer>
        <key>realTextureFileName</key>
        <string>run.png</string>
        <key>scale</key>
        <real>0.5</real>
        <key>size</key>
        <string>{256,128}</string>
        <key>textureFileName</key>
        <string>run.png</string>
    </dict>
    <key>order</key>
    <array>
        <string>run1.png</string>
        <string>run2.png</string>
        <integer>-3</integer>
    </array>
</dict>
</plist>
)";

// Builds the tree from the leaves up, because a container needs the indexes of its children. The
// result has 44 objects, and the outermost dictionary, added last, has index 43.
std::string sheetBinary() {
    BinaryPlist b;
    auto frame = [&](const char* rect, const char* offset, bool rotated, const char* source) {
        return b.dict({{"frame", b.string(rect)},
                       {"offset", b.string(offset)},
                       {"rotated", b.boolean(rotated)},
                       {"sourceColorRect", b.string(source)},
                       {"sourceSize", b.string("{99,99}")}});
    };
    const int run1 = frame("{{2,2},{99,97}}", "{0,-1}", false, "{{0,1},{99,97}}");
    const int run2 = frame("{{103,2},{97,99}}", "{1.5,0}", true, "{{2,0},{97,99}}");
    const int frames = b.dict({{"run1.png", run1}, {"run2.png", run2}});
    const int metadata = b.dict({{"format", b.integer(2)},
                                 {"realTextureFileName", b.string("run.png")},
                                 {"scale", b.real64(0.5)},
                                 {"size", b.string("{256,128}")},
                                 {"textureFileName", b.string("run.png")}});
    const int order = b.array({b.string("run1.png"), b.string("run2.png"), b.integer(-3)});
    return b.build(b.dict({{"frames", frames}, {"metadata", metadata}, {"order", order}}));
}

// The platform file utilities over a bundle in a temporary folder, with the data folders there too.
class FileUtilsAppleTest : public ::testing::Test {
protected:
    // The bundle and data folders are changed before the shared instance is made again, so that
    // the new one starts from the temporary folders.
    void SetUp() override {
        _savedRoot = ember::host::Bundle::mainBundle().resourcePath();
        root = dir.file("Resources");
        ::mkdir(root.c_str(), 0755);
        ember::host::Bundle::mainBundle().setResourcePath(root);
        ember::host::setDataFolderOverride(dir.file("data"));
        FileUtils::destroyInstance();
        fu = FileUtils::getInstance();
        ASSERT_NE(fu, nullptr);
        // Some tests expect a log line for a missing file, so reporting is turned on for each
        // test.
        fu->setReportMissingFiles(true);
    }
    void TearDown() override {
        // The instance goes before the folders it worked with are put back.
        FileUtils::destroyInstance();
        ember::host::setDataFolderOverride("");
        ember::host::Bundle::mainBundle().setResourcePath(_savedRoot);
    }
    // Returns the full path, which tests compare with what the lookup finds. The default content
    // is for tests that only need the file to exist.
    std::string resource(const std::string& relative, const std::string& bytes = "x") {
        return dir.write("Resources/" + relative, bytes);
    }

    TempDir dir;
    std::string root;
    FileUtils* fu = nullptr;

private:
    std::string _savedRoot;
};

// Opens the bundle-facing operations to the tests.
class OpenFileUtils : public ember::FileUtilsApple {
public:
    // This object is separate from the shared instance and is not made through getInstance(), so
    // it initialises itself.
    OpenFileUtils() { init(); }
    using FileUtilsApple::getFullPathForDirectoryAndFilename;
    using FileUtilsApple::isFileExistInternal;
};

TEST_F(FileUtilsAppleTest, TheInstanceIsThePlatformClass) {
    EXPECT_NE(dynamic_cast<ember::FileUtilsApple*>(fu), nullptr);
    EXPECT_EQ(FileUtils::getInstance(), fu);
}

TEST_F(FileUtilsAppleTest, WritablePathIsTheDocumentsFolderUnlessSet) {
    const std::string documents = fu->getWritablePath();
    EXPECT_EQ(documents, dir.file("data/Documents/"));
    struct stat st;
    // The folder is on disk once its path has been asked for, so a caller can write there straight
    // away.
    EXPECT_EQ(::stat(documents.c_str(), &st), 0);
    fu->setWritablePath("/some/where");
    // A path that was set comes back as given, with no "/" added, unlike the default one, which
    // ends in "/".
    EXPECT_EQ(fu->getWritablePath(), "/some/where");
}

TEST_F(FileUtilsAppleTest, ExistenceGoesThroughTheBundleForRelativePaths) {
    const std::string hero = resource("images/hero.png");
    const std::string top = resource("top.png");
    OpenFileUtils open;
    EXPECT_TRUE(open.isFileExistInternal("images/hero.png"));
    EXPECT_FALSE(open.isFileExistInternal("hero.png"));  // the root only
    EXPECT_TRUE(open.isFileExistInternal("top.png"));
    EXPECT_FALSE(open.isFileExistInternal("Top.png"));  // case-sensitive
    EXPECT_FALSE(open.isFileExistInternal(""));
    // An absolute path is looked up as it is, outside the bundle's rules for relative names.
    EXPECT_TRUE(open.isFileExistInternal(hero));
    EXPECT_FALSE(open.isFileExistInternal(root + "/none.png"));

    // An empty directory stands for the bundle's root. The answer is a full path, or an empty
    // string when there is no such file.
    EXPECT_EQ(open.getFullPathForDirectoryAndFilename("", "top.png"), top);
    EXPECT_EQ(open.getFullPathForDirectoryAndFilename("images/", "hero.png"), hero);
    EXPECT_EQ(open.getFullPathForDirectoryAndFilename("images/", "none.png"), "");
    // An absolute directory is used as given: the caller supplies its "/".
    EXPECT_EQ(open.getFullPathForDirectoryAndFilename(root + "/images/", "hero.png"), hero);
    // The two parts are simply joined, so this looks for "imageshero.png" in the root.
    EXPECT_EQ(open.getFullPathForDirectoryAndFilename(root + "/images", "hero.png"), "");
}

TEST_F(FileUtilsAppleTest, XMLAndBinarySpriteSheetsReadTheSame) {
    resource("run.plist", kSheetXML);
    resource("run-binary.plist", sheetBinary());
    LogCapture log;
    const ValueMap xml = fu->getValueMapFromFile("run.plist");
    const ValueMap binary = fu->getValueMapFromFile("run-binary.plist");
    EXPECT_EQ(log.count(), 0u);
    ASSERT_EQ(xml.size(), 3u);
    EXPECT_TRUE(sameMap(xml, binary));

    // The values are checked one by one as well, since two readers that made the same mistake
    // would still agree with each other.
    const ValueMap& run2 = at(at(xml, "frames").asValueMap(), "run2.png").asValueMap();
    EXPECT_EQ(at(run2, "rotated").getType(), Value::Type::BOOLEAN);
    EXPECT_TRUE(at(run2, "rotated").asBool());
    const ember::Rect frame = ember::rectFromString(at(run2, "frame").asString());
    EXPECT_EQ(frame.origin.x, 103);
    EXPECT_EQ(frame.size.height, 99);
    EXPECT_EQ(ember::vec2FromString(at(run2, "offset").asString()).x, 1.5f);
    const ValueMap& metadata = at(xml, "metadata").asValueMap();
    EXPECT_EQ(at(metadata, "format").getType(), Value::Type::INTEGER);
    EXPECT_EQ(at(metadata, "format").asInt(), 2);
    EXPECT_EQ(at(metadata, "scale").getType(), Value::Type::DOUBLE);
    const ValueVector& order = at(xml, "order").asValueVector();
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[2].asInt(), -3);

    // The same from memory.
    const std::string bytes = sheetBinary();
    // The length is passed because the binary form contains zero bytes and cannot be measured as a
    // C string.
    EXPECT_TRUE(sameMap(fu->getValueMapFromData(bytes.data(), static_cast<int>(bytes.size())), xml));
    // One is taken off the size because the array also counts the terminating zero.
    EXPECT_TRUE(sameMap(fu->getValueMapFromData(kSheetXML, static_cast<int>(sizeof kSheetXML - 1)), xml));
}

TEST_F(FileUtilsAppleTest, BinaryRealSizesAreKeptAndDataAndDatesDropped) {
    BinaryPlist b;
    // Data and dates have no engine value. In a list the elements after them move up, so 1 and 2
    // end up next to each other.
    const int list = b.array({b.integer(1), b.data("xyz"), b.date(1000.0), b.integer(2)});
    const int top = b.dict({{"single", b.real32(0.1f)},
                            {"double", b.real64(0.1)},
                            {"wide", b.integer((int64_t{1} << 32) + 5)},
                            {"blob", b.data("\x01\x02")},
                            {"when", b.date(12.5)},
                            {"list", list}});
    resource("kinds.plist", b.build(top));
    const ValueMap map = fu->getValueMapFromFile("kinds.plist");
    // Four of the six keys remain: "blob" and "when" are left out altogether and not kept as empty
    // values.
    EXPECT_EQ(map.size(), 4u);
    EXPECT_EQ(at(map, "single").getType(), Value::Type::FLOAT);
    EXPECT_EQ(at(map, "single").asFloat(), 0.1f);
    EXPECT_EQ(at(map, "double").getType(), Value::Type::DOUBLE);
    EXPECT_EQ(at(map, "double").asDouble(), 0.1);
    EXPECT_EQ(at(map, "wide").getType(), Value::Type::INTEGER);
    // The value is 4294967301. Keeping just its low 32 bits would give 5, so the maximum shows
    // that it was limited and not cut.
    EXPECT_EQ(at(map, "wide").asInt(), INT32_MAX);
    EXPECT_EQ(map.count("blob"), 0u);
    EXPECT_EQ(map.count("when"), 0u);
    const ValueVector& elements = at(map, "list").asValueVector();
    ASSERT_EQ(elements.size(), 2u);
    EXPECT_EQ(elements[0].asInt(), 1);
    EXPECT_EQ(elements[1].asInt(), 2);
}

// Engine integers are 32-bit: a wider one takes the nearest value that fits, and one log line per
// property list says how many did and where the first was.
TEST_F(FileUtilsAppleTest, IntegersOutsideThirtyTwoBitsSaturateWithOneLogLine) {
    // Four of these are out of range: "wide", "low", "huge" and the second list element. "edge" is
    // exactly the smallest 32-bit value, so it fits and is not counted.
    const std::string xml =
        "<plist><dict><key>wide</key><integer>4294967301</integer>"
        "<key>low</key><integer>-5000000000</integer>"
        "<key>huge</key><integer>123456789012345678901234567890</integer>"
        "<key>list</key><array><integer>1</integer><integer>18446744073709551615</integer></array>"
        "<key>edge</key><integer>-2147483648</integer>"
        "<key>name</key><string>kept</string></dict></plist>";
    LogCapture log;
    const ValueMap map = fu->getValueMapFromData(xml.data(), static_cast<int>(xml.size()));
    ASSERT_EQ(map.size(), 6u);
    EXPECT_EQ(at(map, "wide").asInt(), INT32_MAX);
    EXPECT_EQ(at(map, "low").asInt(), INT32_MIN);
    EXPECT_EQ(at(map, "huge").asInt(), INT32_MAX);
    EXPECT_EQ(at(map, "list").asValueVector().at(1).asInt(), INT32_MAX);
    EXPECT_EQ(at(map, "edge").asInt(), INT32_MIN);
    EXPECT_EQ(at(map, "name").asString(), "kept");
    ASSERT_EQ(log.count(), 1u);
    // Keys in sorted order: "huge" comes first, and holds the largest value the list keeps.
    EXPECT_EQ(log.first(),
              "FileUtilsApple::getValueMapFromData: property list <data>: 4 integers outside the engine's "
              "32-bit range take the nearest value that fits; the first, \"huge\", is 18446744073709551615");

    // The binary form's unsigned value, in a file and in a list.
    BinaryPlist b;
    // One below the largest 64-bit value: 18446744073709551614. The log line has to show this
    // number and not the limit that "huge" reached above.
    const int wide = b.unsignedInteger(~uint64_t{0} - 1);
    resource("unsigned.plist",
             b.build(b.dict({{"ok", b.integer(7)}, {"nested", b.array({b.integer(0), wide})}})));
    log.clear();
    const ValueMap binary = fu->getValueMapFromFile("unsigned.plist");
    EXPECT_EQ(at(binary, "ok").asInt(), 7);
    EXPECT_EQ(at(binary, "nested").asValueVector().at(1).asInt(), INT32_MAX);
    ASSERT_EQ(log.count(), 1u);
    // With a single value the wording changes to the singular, and the place is given as a path:
    // the key, then the index in brackets.
    EXPECT_NE(log.first().find(": 1 integer outside the engine's 32-bit range takes the nearest value that "
                               "fits; the first, \"nested/[1]\", is 18446744073709551614"),
              std::string::npos)
        << log.first();
    EXPECT_NE(log.first().find("unsigned.plist"), std::string::npos) << log.first();

    // 9223372036854775808 is one more than a signed 64-bit integer can hold, so the reader has to
    // go through an unsigned one. With a list at the root, the place is just the index.
    resource("unsigned-list.plist",
             "<plist><array><integer>2</integer><integer>9223372036854775808</integer>"
             "</array></plist>");
    log.clear();
    const ValueVector list = fu->getValueVectorFromFile("unsigned-list.plist");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].asInt(), INT32_MAX);
    ASSERT_EQ(log.count(), 1u);
    EXPECT_NE(log.first().find("\"[1]\", is 9223372036854775808"), std::string::npos) << log.first();

    // Values that fit say nothing.
    log.clear();
    const std::string fits = "<plist><dict><key>a</key><integer>2147483647</integer></dict></plist>";
    // A limited value would look the same as this one, so only the silent log tells the two apart.
    EXPECT_EQ(at(fu->getValueMapFromData(fits.data(), static_cast<int>(fits.size())), "a").asInt(),
              INT32_MAX);
    EXPECT_EQ(log.count(), 0u);
}

TEST_F(FileUtilsAppleTest, AnArrayRootIsAVectorNotAMap) {
    resource("list.plist",
             "<plist version=\"1.0\"><array><string>a</string><real>2.5</real><dict/></array></plist>");
    LogCapture log;
    // Asking for the wrong kind of root is a failure with a log line, not a conversion; the same
    // file then reads normally as a vector.
    EXPECT_TRUE(fu->getValueMapFromFile("list.plist").empty());
    EXPECT_EQ(log.count(), 1u);
    const ValueVector list = fu->getValueVectorFromFile("list.plist");
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].asString(), "a");
    EXPECT_EQ(list[1].getType(), Value::Type::DOUBLE);
    EXPECT_EQ(list[2].getType(), Value::Type::MAP);

    log.clear();
    resource("map.plist", "<plist><dict/></plist>");
    EXPECT_TRUE(fu->getValueVectorFromFile("map.plist").empty());
    EXPECT_EQ(log.count(), 1u);
}

TEST_F(FileUtilsAppleTest, MalformedPropertyListsGiveEmptyMapsAndOneLogLine) {
    const std::string binary = sheetBinary();
    // Each of the three patches changes the low byte of one trailer number, counted from the end:
    // 1 back for the table's offset, 9 back for the top object's index and 17 back for the object
    // count.
    std::string lyingTable = binary;
    lyingTable[lyingTable.size() - 1] = '\x7F';  // offset table far beyond the end
    std::string badTop = binary;
    // 0x70 is 112, while the last object has index 43.
    badTop[badTop.size() - 9] = '\x70';  // top object out of range
    std::string lyingCount = binary;
    // Claims 127 objects where there are 44.
    lyingCount[lyingCount.size() - 17] = '\x7F';  // more objects than the table holds

    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"text", "just some words"},
        {"truncated-xml", std::string(kSheetXML).substr(0, 300)},
        {"not-a-plist", "<html><body>hello</body></html>"},
        {"broken-xml", "<plist><dict><key>a</key><string>b</dict></plist>"},
        {"magic-only", "bplist00"},
        {"wrong-magic", "bplist99" + binary.substr(8)},
        {"truncated-binary", binary.substr(0, binary.size() / 2)},
        {"lying-table", lyingTable},
        {"bad-top", badTop},
        {"lying-count", lyingCount},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        const std::string path = resource(std::string(name) + ".plist", bytes);
        LogCapture log;
        EXPECT_TRUE(fu->getValueMapFromFile(std::string(name) + ".plist").empty());
        ASSERT_EQ(log.count(), 1u);
        // The line for a file has to name its full path, so that a broken resource can be found.
        EXPECT_NE(log.first().find(path), std::string::npos) << log.first();

        log.clear();
        EXPECT_TRUE(fu->getValueMapFromData(bytes.data(), static_cast<int>(bytes.size())).empty());
        EXPECT_EQ(log.count(), 1u);
    }

    LogCapture log;
    EXPECT_TRUE(fu->getValueMapFromFile("missing.plist").empty());
    ASSERT_EQ(log.count(), 1u);
    EXPECT_NE(log.first().find("missing.plist"), std::string::npos);
    fu->setReportMissingFiles(false);
    // With reporting off a missing file is silent for both readers, though the result is still
    // empty.
    log.clear();
    EXPECT_TRUE(fu->getValueMapFromFile("missing.plist").empty());
    EXPECT_TRUE(fu->getValueVectorFromFile("missing.plist").empty());
    EXPECT_EQ(log.count(), 0u);
    fu->setReportMissingFiles(true);
}

// A named pipe in place of a property list is refused at once with one line, as a folder is.
TEST_F(FileUtilsAppleTest, ANamedPipeInPlaceOfAPropertyListIsRefusedWithoutWaiting) {
    const ember::test::NamedPipe pipe(root + "/run.plist");
    ASSERT_TRUE(pipe.made());
    // Writing a file below it turns "folder.plist" into a folder.
    resource("folder.plist/inside");
    for (const char* name : {"run.plist", "folder.plist"}) {
        SCOPED_TRACE(name);
        LogCapture log;
        // Both start out filled, so finding them empty proves that the reads returned and replaced
        // them.
        ember::ValueMap map{{"kept", ember::Value(1)}};
        ember::ValueVector vector{ember::Value(1)};
        // Opening a pipe that has no writer normally blocks, so the read runs under a time limit.
        EXPECT_TRUE(pipe.finishesWithin([&] { map = fu->getValueMapFromFile(name); }));
        EXPECT_TRUE(pipe.finishesWithin([&] { vector = fu->getValueVectorFromFile(name); }));
        EXPECT_TRUE(map.empty());
        EXPECT_TRUE(vector.empty());
        ASSERT_EQ(log.count(), 2u);
        for (const std::string& line : log.all())
            EXPECT_EQ(line, "Property list " + root + "/" + name + ": not a regular file");
    }
}

TEST_F(FileUtilsAppleTest, WritesPropertyListsAndLeavesOutWhatHasNoForm) {
    ValueMap inner;
    inner["n"] = Value(7);
    // The empty value in the middle has no written form. The list comes back with two elements,
    // and true has moved from index 2 to 1.
    ValueVector list = {Value("a"), Value(), Value(true)};
    ember::ValueMapIntKey intKeys;
    intKeys[1] = Value(1);
    ValueMap map;
    map["none"] = Value();
    map["count"] = Value(120);
    map["ratio"] = Value(0.1f);
    map["precise"] = Value(0.1);
    map["on"] = Value(false);
    // Holds a two-byte letter and the characters XML reserves, so it survives only if the writer
    // escapes and the reader restores them.
    map["name"] = Value("h\xC3\xA9llo <&>");
    map["byte"] = Value(static_cast<unsigned char>(3));
    map["intKeys"] = Value(intKeys);
    map["inner"] = Value(inner);
    map["list"] = Value(list);

    const std::string path = dir.file("saved.plist");
    ASSERT_TRUE(fu->writeValueMapToFile(map, path));
    const ValueMap back = fu->getValueMapFromFile(path);
    // Ten entries went in; "none", "byte" and "intKeys" have no form in a property list and are
    // left out, without making the write fail.
    EXPECT_EQ(back.size(), 7u);
    EXPECT_EQ(back.count("none"), 0u);
    EXPECT_EQ(back.count("byte"), 0u);
    EXPECT_EQ(back.count("intKeys"), 0u);
    EXPECT_EQ(at(back, "count").getType(), Value::Type::INTEGER);
    EXPECT_EQ(at(back, "count").asInt(), 120);
    // XML keeps one kind of real: the float comes back as a double of the same value.
    EXPECT_EQ(at(back, "ratio").getType(), Value::Type::DOUBLE);
    // Enough digits are written for the float to come back unchanged when narrowed again.
    EXPECT_EQ(static_cast<float>(at(back, "ratio").asDouble()), 0.1f);
    EXPECT_EQ(at(back, "precise").asDouble(), 0.1);
    EXPECT_EQ(at(back, "on").getType(), Value::Type::BOOLEAN);
    EXPECT_EQ(at(back, "name").asString(), "h\xC3\xA9llo <&>");
    EXPECT_EQ(at(at(back, "inner").asValueMap(), "n").asInt(), 7);
    const ValueVector& backList = at(back, "list").asValueVector();
    ASSERT_EQ(backList.size(), 2u);
    EXPECT_TRUE(backList[1].asBool());

    EXPECT_TRUE(fu->writeToFile({{"k", Value(1)}}, path));
    // The single entry shows that the earlier seven were replaced, not merged.
    EXPECT_EQ(fu->getValueMapFromFile(path).size(), 1u);

    const std::string listPath = dir.file("list.plist");
    ASSERT_TRUE(fu->writeValueVectorToFile(list, listPath));
    EXPECT_EQ(fu->getValueVectorFromFile(listPath).size(), 2u);
}

TEST_F(FileUtilsAppleTest, FailedPropertyListWritesReportFailure) {
    LogCapture log;
    // A missing parent folder is not created; the write fails.
    EXPECT_FALSE(fu->writeValueMapToFile({{"k", Value(1)}}, dir.file("missing/saved.plist")));
    EXPECT_FALSE(fu->writeToFile({{"k", Value(1)}}, dir.file("missing/saved.plist")));
    EXPECT_FALSE(fu->writeValueVectorToFile({Value(1)}, dir.file("missing/list.plist")));
    ::mkdir(dir.file("folder").c_str(), 0755);
    // Here the target itself is a folder, which cannot be replaced by a file.
    EXPECT_FALSE(fu->writeValueMapToFile({{"k", Value(1)}}, dir.file("folder")));
    EXPECT_GE(log.count(), 4u);
}

TEST_F(FileUtilsAppleTest, RemovesDirectoriesAndLogsTheFirstEntryThatResists) {
    dir.write("tree/a.txt", "a");
    dir.write("tree/sub/b.txt", "b");
    // Without a "/" at the end the path is refused, and the file checked next shows that nothing
    // inside was touched.
    EXPECT_FALSE(fu->removeDirectory(dir.file("tree")));
    EXPECT_EQ(::access(dir.file("tree/a.txt").c_str(), F_OK), 0);

    // "tree/./" itself can never be removed, after everything inside it has been.
    LogCapture log;
    const std::string path = dir.file("tree/./");
    // Contents go first and the folder last, so a failure at the last step still leaves the folder
    // emptied. The log line gives the path without its final "/".
    EXPECT_FALSE(fu->removeDirectory(path));
    ASSERT_EQ(log.count(), 1u);
    EXPECT_EQ(log.first(), "Fail to remove: " + dir.file("tree/.") + " ");
    EXPECT_NE(::access(dir.file("tree/a.txt").c_str(), F_OK), 0);
    EXPECT_NE(::access(dir.file("tree/sub").c_str(), F_OK), 0);

    EXPECT_TRUE(fu->removeDirectory(dir.file("tree/")));
    EXPECT_NE(::access(dir.file("tree").c_str(), F_OK), 0);
}

TEST_F(FileUtilsAppleTest, RefusesToRemoveTheHomeFolder) {
    const std::string canary = dir.write("home/canary.txt", "alive");
    const char* oldHome = std::getenv("HOME");
    // Copied because changing the environment may invalidate the pointer getenv() returned. Later
    // the pointer is only tested for null, to tell an unset variable from an empty one.
    const std::string saved = oldHome ? oldHome : "";
    ::setenv("HOME", dir.file("home").c_str(), 1);
    EXPECT_FALSE(fu->removeDirectory(dir.file("home/")));
    // The folder that contains the home folder is refused too, since removing it would take the
    // home folder with it.
    EXPECT_FALSE(fu->removeDirectory(dir.path() + "/"));
    if (oldHome) {
        ::setenv("HOME", saved.c_str(), 1);
    } else {
        ::unsetenv("HOME");
    }
    // Checked after HOME has been put back, so a failure here cannot leave the changed variable to
    // later tests.
    EXPECT_EQ(::access(canary.c_str(), F_OK), 0);
}

}  // namespace
