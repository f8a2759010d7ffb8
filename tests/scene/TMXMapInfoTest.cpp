/*
 * Checks the reader that turns a tile map's XML into layers, tile sets, object groups and
 * properties. A test builds the text with helpers such as mapXml, layerXml and dataXml, reads it
 * from memory or from a file in a temporary folder, and compares the result with values worked out
 * by hand. LogCapture shows whether a problem was reported and what the line named. One
 * distinction runs through the tests: input that holds no usable map gives null, while damage
 * inside a layer or element leaves a map with whatever could be kept.
 */
#include "ember/scene/TMXMapInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "ember/core/AutoreleasePool.h"
#include "ember/core/AutoreleasePoolManager.h"
#include "ember/renderer/RenderEnvironment.h"
#include "tests/scene/TMXTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/NamedPipe.h"
#include "tests/support/TempDir.h"

using namespace ember;
using namespace ember::test::tmx;
using ember::test::LogCapture;

namespace {

class TMXMapInfoTest : public testing::Test {
protected:
    // Empties the current autorelease pool after each test, so objects put there do not pile up
    // over the run. Pointers to a map info must not be kept beyond the test that read it.
    void TearDown() override { AutoreleasePoolManager::getInstance()->getCurrentPool()->clear(); }

    // A map from memory whose relative paths resolve in the test folder.
    TMXMapInfo* read(const std::string& xml) { return TMXMapInfo::createWithXML(xml, dir.path()); }
    // Gives an empty vector for a layer without tiles, which keeps that case apart from a layer of
    // empty cells, such as {0, 0, 0, 0}. Width and height are cut to whole numbers separately
    // before multiplying: a layer of 2.7 x 1 has two cells.
    std::vector<uint32_t> tiles(const TMXLayerInfo* layer) const {
        const Size& size = layer->getLayerSize();
        const uint32_t* t = layer->getTiles();
        return t ? std::vector<uint32_t>(t, t + size_t(size.width) * size_t(size.height))
                 : std::vector<uint32_t>();
    }

    test::TempDir dir;
};

// Every flag combination over small tile numbers, empty cells, and the largest tile number.
const std::vector<uint32_t> kFlaggedGids = {
    1,
    2 | kGidFlipHorizontal,
    3 | kGidFlipVertical,
    1 | kGidFlipDiagonal,
    2 | kGidFlipHorizontal | kGidFlipVertical,
    3 | kGidFlipHorizontal | kGidFlipDiagonal,
    1 | kGidFlipVertical | kGidFlipDiagonal,
    2 | kGidFlags,
    0,
    kGidTileMask,
    0,
    3,
};

// The default size of 4 x 3 fits the 12 values of kFlaggedGids; a list of another length needs its
// own width and height.
std::string oneLayerMap(const std::vector<uint32_t>& gids, Encoding encoding, int width = 4, int height = 3) {
    return mapXml(
        width, height, 16, 16,
        tilesetXml(1, "tiles.png", 64, 64, 16) + layerXml("ground", width, height, dataXml(gids, encoding)));
}

const ValueMap& objectAt(const TMXObjectGroup* group, size_t index) {
    return group->getObjects().at(index).asValueMap();
}

}  // namespace

// The raw 32-bit values are compared, so a decoder that drops the flag bits, swaps bytes or cuts
// off the largest tile number fails here.
TEST_F(TMXMapInfoTest, EveryEncodingGivesTheSameGidsWithTheirFlags) {
    for (Encoding encoding : {Encoding::TileElements, Encoding::Base64, Encoding::Base64Gzip,
                              Encoding::Base64Zlib, Encoding::Csv}) {
        // The name of the encoding is the only thing that differs between the rounds, and its
        // number in the message tells which one failed.
        TMXMapInfo* info = read(oneLayerMap(kFlaggedGids, encoding));
        ASSERT_NE(info, nullptr) << int(encoding);
        ASSERT_EQ(info->getLayers().size(), 1);
        EXPECT_EQ(tiles(info->getLayers().at(0)), kFlaggedGids) << int(encoding);
    }
}

// CSV as the map editor writes it, a row to a line with a comma after each row but the last, and with
// other white space: the cells of the base64 form of the same layer.
TEST_F(TMXMapInfoTest, CsvDataReadsAsItsBase64Form) {
    // Builds the same 12 values in several layouts. The line end also stands before the first
    // value, and the spacing goes on both sides of each one, so csv("\n", "", false) starts with a
    // line break, then "1,2147483650,": the second value is tile 2 with the horizontal flag, 2^31
    // + 2.
    auto csv = [](const std::string& lineEnd, const std::string& space, bool closingComma) {
        std::string text = lineEnd;
        for (size_t i = 0; i < kFlaggedGids.size(); ++i) {
            text += space + std::to_string(kFlaggedGids[i]) + space;
            // The last value gets a comma only on request, as some writers close the list with
            // one.
            if (i + 1 < kFlaggedGids.size() || closingComma) text += ",";
            // A row is four cells, so a break follows the values 3, 7 and 11.
            if (i % 4 == 3) text += lineEnd;
        }
        return "  <data encoding=\"csv\">" + text + "</data>\n";
    };
    // The expected cells come from the base64 form rather than from the list itself, so this test
    // states that both forms agree.
    TMXMapInfo* base64 = read(oneLayerMap(kFlaggedGids, Encoding::Base64));
    ASSERT_NE(base64, nullptr);
    const std::vector<uint32_t> expected = tiles(base64->getLayers().at(0));
    for (const std::string& data :
         {csv("\n", "", false), csv("\r\n", "", false), csv("\n", " \t", false), csv("", "", true),
          csv("\n  ", "  ", true)}) {
        LogCapture log;
        TMXMapInfo* info = read(mapXml(4, 3, 16, 16, tilesetXml(1, "tiles.png", 64, 64, 16) +
                                                         layerXml("ground", 4, 3, data)));
        ASSERT_NE(info, nullptr) << data;
        EXPECT_EQ(tiles(info->getLayers().at(0)), expected) << data;
        // Line breaks, blanks and a closing comma are ordinary CSV here, so none of them may cause
        // a log line.
        EXPECT_EQ(log.count(), 0u) << data << log.first();
    }
}

// Fewer values than cells leave the rest empty, more are ignored, and a value that is no unsigned
// 32-bit number costs the layer its tiles; each with a log line. CSV is never compressed.
TEST_F(TMXMapInfoTest, CsvDataOfTheWrongSizeOrWithBadValues) {
    struct Case {
        const char* name;
        std::string data;
        std::vector<uint32_t> tiles;  // empty: the layer has none
        const char* logged;
    };
    // In "more", the values beyond the fourth are counted but not parsed, so "abc" does no harm
    // and the closing comma adds no value: 2 too many. 4294967295 is 2^32 - 1, the largest value
    // that fits; one more is refused. Blanks around a value are dropped, but one inside it, as in
    // "2 3", spoils it. "007" is read as decimal 7.
    const std::vector<Case> cases = {
        {"fewer", "1,2,3", {1, 2, 3, 0}, "3 of 4"},
        {"none", " \n ", {0, 0, 0, 0}, "0 of 4"},
        {"more", "1,2,3,4,5,abc,", {1, 2, 3, 4}, "2 values more"},
        {"largest", "4294967295,0,0,1", {0xFFFFFFFFu, 0, 0, 1}, nullptr},
        {"leading zeros", "007,0,0,0", {7, 0, 0, 0}, nullptr},
        {"too large", "1,4294967296,3,4", {}, "\"4294967296\""},
        {"negative", "1,-1,3,4", {}, "\"-1\""},
        {"signed", "+1,2,3,4", {}, "\"+1\""},
        {"hexadecimal", "1,0x10,3,4", {}, "\"0x10\""},
        {"fraction", "1,2.5,3,4", {}, "\"2.5\""},
        {"word", "1,2,three,4", {}, "\"three\""},
        {"two in one", "1,2 3,4", {}, "\"2 3\""},
        {"missing value", "1,,3,4", {}, "value 2"},
        {"leading comma", ",1,2,3", {}, "value 1"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        TMXMapInfo* info = read(mapXml(2, 2, 16, 16,
                                       tilesetXml(1, "tiles.png", 64, 64, 16) +
                                           layerXml("l", 2, 2, "<data encoding=\"csv\">" + c.data + "</data>")));
        ASSERT_NE(info, nullptr) << c.name;
        const TMXLayerInfo* layer = info->getLayers().at(0);
        // No tiles means a null pointer, not an array of zeros: "none" keeps four empty cells,
        // while a bad value anywhere among the needed ones drops the whole layer.
        if (c.tiles.empty()) {
            EXPECT_EQ(layer->getTiles(), nullptr) << c.name;
        } else {
            EXPECT_EQ(tiles(layer), c.tiles) << c.name;
        }
        // Cases without an expected text must stay silent. Skipping the rest also avoids searching
        // for a null string.
        if (!c.logged) {
            EXPECT_EQ(log.count(), 0u) << c.name << ": " << log.first();
            continue;
        }
        // One line per layer, however many values follow the bad one. It has to name both the
        // layer and the value, or the count, so that the place can be found in the map.
        ASSERT_EQ(log.count(), 1u) << c.name;
        EXPECT_NE(log.first().find("\"l\""), std::string::npos) << c.name << ": " << log.first();
        EXPECT_NE(log.first().find(c.logged), std::string::npos) << c.name << ": " << log.first();
    }
    // The data is the valid value 1, so only the compression attribute can be the reason for the
    // refusal, and the line has to name it.
    for (const char* compression : {"zlib", "gzip"}) {
        LogCapture log;
        TMXMapInfo* info =
            read(mapXml(1, 1, 16, 16,
                        layerXml("l", 1, 1,
                                 std::string("<data encoding=\"csv\" compression=\"") + compression + "\">1</data>")));
        ASSERT_NE(info, nullptr) << compression;
        EXPECT_EQ(info->getLayers().at(0)->getTiles(), nullptr) << compression;
        ASSERT_EQ(log.count(), 1u) << compression;
        EXPECT_NE(log.first().find(std::string("\"") + compression + "\""), std::string::npos) << log.first();
    }
    // An encoding the format does not know is named, and its layer has no tiles.
    LogCapture log;
    TMXMapInfo* info = read(mapXml(1, 1, 16, 16, layerXml("l", 1, 1, "<data encoding=\"hex\">01</data>")));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getLayers().at(0)->getTiles(), nullptr);
    ASSERT_EQ(log.count(), 1u);
    EXPECT_NE(log.first().find("\"hex\""), std::string::npos) << log.first();
}

// Encoding and compression belong to one data element. A setting carried over from the element
// before would decode the plain base64 layer as zlib, or the csv layer as gzip, so each step of
// the list changes at least one of the two.
TEST_F(TMXMapInfoTest, EachDataElementIsDecodedWithItsOwnEncoding) {
    // Layers of one map in turn: compressed, plain base64, tile elements, gzip, csv, and base64 again.
    const std::vector<Encoding> encodings = {Encoding::Base64Zlib, Encoding::Base64, Encoding::TileElements,
                                             Encoding::Base64Gzip, Encoding::Csv,    Encoding::Base64};
    std::string body = tilesetXml(1, "tiles.png", 64, 64, 16);
    for (size_t i = 0; i < encodings.size(); ++i) {
        // Layer i is filled with i + 1, and its cell i holds a flagged 7. Layer 2, for example,
        // reads 3, 3, flagged 7, 3 and so on, so neither swapped layers nor shifted cells can go
        // unnoticed.
        std::vector<uint32_t> gids(12, uint32_t(i + 1));
        gids[i] = kGidFlipHorizontal | 7;
        body += layerXml("layer" + std::to_string(i), 4, 3, dataXml(gids, encodings[i]));
    }
    TMXMapInfo* info = read(mapXml(4, 3, 16, 16, body));
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->getLayers().size(), 6);
    for (size_t i = 0; i < encodings.size(); ++i) {
        const TMXLayerInfo* layer = info->getLayers().at(ssize_t(i));
        std::vector<uint32_t> expected(12, uint32_t(i + 1));
        expected[i] = kGidFlipHorizontal | 7;
        EXPECT_EQ(tiles(layer), expected) << layer->getName();
    }
}

TEST_F(TMXMapInfoTest, TileElementsFillTheCellsInOrderAndNoFurther) {
    // Two elements for four cells: the first two are filled in order and the others stay 0.
    const std::string few = "  <data>\n   <tile gid=\"5\"/><tile gid=\"2147483649\"/>\n  </data>\n";
    std::string many = "  <data>\n";
    // Nine elements for four cells: the values 5 to 9 have no cell and must not be written past
    // the end.
    for (int i = 1; i <= 9; ++i) many += "<tile gid=\"" + std::to_string(i) + "\"/>";
    many += "</data>\n";
    // Each of the four elements uses up a cell, even if it has no usable number. "99999999999"
    // does not fit in 32 bits and becomes 0, "-1" becomes 0xFFFFFFFF, and an element without a gid
    // counts as empty.
    const std::string odd =
        "<data><tile gid=\"abc\"/><tile gid=\"-1\"/><tile gid=\"99999999999\"/><tile/></data>";
    TMXMapInfo* info = read(mapXml(2, 2, 16, 16,
                                   tilesetXml(1, "tiles.png", 64, 64, 16) + layerXml("few", 2, 2, few) +
                                       layerXml("many", 2, 2, many) + layerXml("odd", 2, 2, odd)));
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->getLayers().size(), 3);
    // 2^31 + 1: the horizontal flag over tile 1.
    EXPECT_EQ(tiles(info->getLayers().at(0)), (std::vector<uint32_t>{5, kGidFlipHorizontal | 1, 0, 0}));
    EXPECT_EQ(tiles(info->getLayers().at(1)), (std::vector<uint32_t>{1, 2, 3, 4}));
    // Text that is no 32-bit number reads as 0; -1 keeps its bit pattern.
    EXPECT_EQ(tiles(info->getLayers().at(2)), (std::vector<uint32_t>{0, 0xFFFFFFFFu, 0, 0}));
}

TEST_F(TMXMapInfoTest, OrientationsAndSizes) {
    struct Case {
        const char* name;
        int orientation;
    };
    // The numbers are compared directly, so the order of the orientation values is fixed here. A
    // name the reader does not know falls back to 0, orthogonal, and the map still loads.
    for (const Case& c : {Case{"orthogonal", 0}, Case{"hexagonal", 1}, Case{"isometric", 2},
                          Case{"staggered", 3}, Case{"oblique", 0}}) {
        TMXMapInfo* info = read(mapXml(25, 15, 32, 16, "", c.name));
        ASSERT_NE(info, nullptr) << c.name;
        EXPECT_EQ(info->getOrientation(), c.orientation) << c.name;
        EXPECT_EQ(info->getMapSize().width, 25);
        EXPECT_EQ(info->getMapSize().height, 15);
        EXPECT_EQ(info->getTileSize().width, 32);
        EXPECT_EQ(info->getTileSize().height, 16);
    }
}

TEST_F(TMXMapInfoTest, ObjectsTurnYUpAndKeepPolygonPointsAsWritten) {
    const std::string groups =
        " <objectgroup name=\"things\">\n"
        "  <object name=\"box\" type=\"crate\" x=\"32\" y=\"0\" width=\"64\" height=\"32\"/>\n"
        "  <object x=\"10\" y=\"20\">\n"
        "   <properties><property name=\"x\" value=\"77\"/><property name=\"speed\" value=\"3\"/>"
        "<property name=\"speed\" value=\"4\"/></properties>\n"
        "   <polygon points=\"0,0 10,5 -3,7 3,\"/>\n"
        "  </object>\n"
        " </objectgroup>\n"
        " <objectgroup name=\"shifted\" x=\"1\" y=\"2\">\n"
        "  <properties><property name=\"kind\" value=\"a\"/><property name=\"kind\" "
        "value=\"b\"/></properties>\n"
        "  <object x=\"0\" y=\"0\" height=\"16\"><polyline points=\"1,1 2,2\"/></object>\n"
        " </objectgroup>\n";
    // The map is 10 x 32 = 320 pixels high, the value from which the object heights below are
    // turned.
    TMXMapInfo* info = read(mapXml(10, 10, 32, 32, groups));
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->getObjectGroups().size(), 2);
    const TMXObjectGroup* things = info->getObjectGroups().at(0);
    EXPECT_EQ(things->getGroupName(), "things");
    ASSERT_EQ(things->getObjects().size(), 2u);
    const ValueMap& box = objectAt(things, 0);
    EXPECT_FLOAT_EQ(box.at("x").asFloat(), 32);
    EXPECT_FLOAT_EQ(box.at("y").asFloat(), 288);  // 10 x 32 - 0 - 32
    EXPECT_FLOAT_EQ(box.at("width").asFloat(), 64);
    EXPECT_EQ(box.at("name").asString(), "box");
    EXPECT_EQ(box.at("type").asString(), "crate");
    const ValueMap& shape = objectAt(things, 1);
    // Properties share one map with the object's attributes, so a property named "x" takes the
    // place of x = 10, and it does so as text.
    EXPECT_EQ(shape.at("x").asString(), "77");  // a property replaces the attribute
    // For an object the later of two equal names wins, unlike the group below.
    EXPECT_EQ(shape.at("speed").asString(), "4");
    // 320 - 20 - 0: an object without a height counts as 0 high.
    EXPECT_FLOAT_EQ(shape.at("y").asFloat(), 300);
    const ValueVector& points = shape.at("points").asValueVector();
    ASSERT_EQ(points.size(), 4u);
    EXPECT_EQ(points[1].asValueMap().at("x").asInt(), 10);
    EXPECT_EQ(points[1].asValueMap().at("y").asInt(), 5);  // not turned
    EXPECT_EQ(points[2].asValueMap().at("x").asInt(), -3);
    // A half-written pair still gives a point. It has an x but no y entry at all, so code using
    // the points has to look before reading y.
    EXPECT_EQ(points[3].asValueMap().count("y"), 0u);  // nothing after the comma

    const TMXObjectGroup* shifted = info->getObjectGroups().at(1);
    // The group's offset is in tiles and stays y down: 1 x 32 and 2 x 32.
    EXPECT_EQ(shifted->getPositionOffset(), Vec2(32, 64));
    EXPECT_EQ(shifted->getProperties().at("kind").asString(), "a");  // the first value stays
    const ValueMap& line = objectAt(shifted, 0);
    EXPECT_FLOAT_EQ(line.at("x").asFloat(), 32);
    // The offset is added before y is turned: 0 + 64 from the top, then the object's height of 16,
    // leaves 240.
    EXPECT_FLOAT_EQ(line.at("y").asFloat(), 320 - 64 - 16);
    const ValueVector& polyline = line.at("polylinePoints").asValueVector();
    ASSERT_EQ(polyline.size(), 2u);
    // The points take on the group's offset too, 1 + 32 and 1 + 64, but are not turned. The
    // polygon in the first group looks unchanged only because that group has no offset.
    EXPECT_EQ(polyline[0].asValueMap().at("x").asInt(), 33);
    EXPECT_EQ(polyline[0].asValueMap().at("y").asInt(), 65);
}

// A scale factor of 2 halves every length. The y value is turned in pixels and gives 288, which is
// 144 points.
TEST_F(TMXMapInfoTest, ObjectsAreInPointsAtTheContentScaleFactor) {
    class Doubled : public RenderEnvironment {
    public:
        float getContentScaleFactor() const override { return 2.0f; }
    } doubled;
    // The environment is global and the reader converts while it reads, so the scale has to be in
    // place before read is called.
    RenderEnvironment::set(&doubled);
    TMXMapInfo* info = read(mapXml(
        10, 10, 32, 32, "<objectgroup><object x=\"32\" y=\"0\" width=\"8\" height=\"32\"/></objectgroup>"));
    // Reset before the first assertion: ASSERT_NE leaves the function, and the global pointer
    // would otherwise still name an object on this stack frame.
    RenderEnvironment::set(nullptr);
    ASSERT_NE(info, nullptr);
    const ValueMap& object = objectAt(info->getObjectGroups().at(0), 0);
    EXPECT_FLOAT_EQ(object.at("x").asFloat(), 16);
    EXPECT_FLOAT_EQ(object.at("y").asFloat(), 144);
    EXPECT_FLOAT_EQ(object.at("width").asFloat(), 4);
    EXPECT_FLOAT_EQ(object.at("height").asFloat(), 16);
}

TEST_F(TMXMapInfoTest, PropertiesGoToTheElementTheyFollow) {
    const std::string body =
        " <properties><property name=\"music\" value=\"a.mp3\"/><property name=\"music\" value=\"b.mp3\"/>"
        "</properties>\n"
        " <tileset firstgid=\"5\" name=\"set\" tilewidth=\"16\" tileheight=\"16\">\n"
        "  <properties><property name=\"early\" value=\"1\"/></properties>\n"
        "  <image source=\"tiles.png\"/>\n"
        "  <tile id=\"2\"><properties><property name=\"rootY\" value=\"31\"/>"
        "<property name=\"rootY\" value=\"30\"/></properties></tile>\n"
        "  <tile id=\"3\"/>\n"
        " </tileset>\n" +
        layerXml("ground", 1, 1, dataXml({7}, Encoding::Base64), "",
                 "  <properties><property name=\"em_vertexz\" value=\"3\"/>"
                 "<property name=\"em_vertexz\" value=\"9\"/></properties>\n");
    // The same name is given twice to the map, to a tile and to the layer, because the rule for
    // duplicates differs by owner: map and layer keep the first value, a tile takes the last.
    TMXMapInfo* info = read(mapXml(1, 1, 16, 16, body));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getProperties().at("music").asString(), "a.mp3");
    EXPECT_EQ(info->getProperties().at("early").asString(), "1");  // before the first tile: the map's
    // Tile properties are stored under the GID, not the id inside the set: first GID 5 plus id 2
    // is 7, and id 3 is 8.
    const ValueMapIntKey& tiles = info->getTileProperties();
    ASSERT_EQ(tiles.count(7), 1u);
    EXPECT_EQ(tiles.at(7).asValueMap().at("rootY").asString(), "30");  // a later value replaces
    ASSERT_EQ(tiles.count(8), 1u);
    // A tile element without properties still gets an entry, an empty one, so a found key does not
    // mean that there are properties.
    EXPECT_TRUE(tiles.at(8).asValueMap().empty());
    EXPECT_EQ(info->getLayers().at(0)->getProperties().at("em_vertexz").asString(), "3");
}

// The properties of a group, an image layer, a wang colour or a terrain belong to nothing this reader
// keeps: none of them lands on the tile read last, the map, or a layer.
TEST_F(TMXMapInfoTest, PropertiesOfElementsNotKeptAreSkipped) {
    // Each {name} stands for a list of one property of that name.
    auto withProperties = [](std::string xml) {
        // Searching goes on from the start of the replaced text. The inserted list holds no brace,
        // so the next hit is a later name and the loop ends. Each opening brace needs its closing
        // one.
        for (size_t open = xml.find('{'); open != std::string::npos; open = xml.find('{', open)) {
            const size_t close = xml.find('}', open);
            const std::string name = xml.substr(open + 1, close - open - 1);
            xml.replace(open, close - open + 1,
                        "<properties><property name=\"" + name + "\" value=\"1\"/></properties>");
        }
        return xml;
    };
    // The wang colour follows a tile here too, so an external set must not pass its property on to
    // tile 0 either.
    dir.write("outside.tsx",
              withProperties("<tileset name=\"outside\" tilewidth=\"16\" tileheight=\"16\">"
                             "<tile id=\"0\">{outsideTile}</tile><wangsets><wangset name=\"w\">"
                             "<wangcolor name=\"c\">{outsideWang}</wangcolor></wangset></wangsets>"
                             "</tileset>"));
    // Terrain and wang colours come right after a tile that is kept. If the reader merely
    // remembered the last tile, their properties would land on it.
    const std::string tiles = withProperties(
        "  <tile id=\"1\">{own}</tile>\n"
        "  <terraintypes><terrain name=\"t\" tile=\"0\">{terrain}</terrain></terraintypes>\n"
        "  <wangsets><wangset name=\"w\" type=\"corner\" tile=\"-1\"><wangcolor name=\"c\" color=\"#ff0000\" "
        "tile=\"-1\" probability=\"1\">{wang}</wangcolor></wangset></wangsets>\n");
    // The names say where each property stands. {afterInner} follows a closed inner group, which
    // checks that leaving it returns to the outer group and not to the map, and {group} stands
    // before a layer that must still be read.
    const std::string body =
        withProperties(" {stage}\n") + tilesetXml(1, "tiles.png", 64, 64, 16, 0, 0, tiles) +
        withProperties(" <tileset firstgid=\"20\" source=\"outside.tsx\"/>\n <group name=\"g\">{group}\n") +
        layerXml("inside", 1, 1, dataXml({1}, Encoding::Base64), "", withProperties("{insideLayer}")) +
        withProperties(
            "  <group name=\"inner\">{innerGroup}</group>\n {afterInner}</group>\n"
            " <imagelayer name=\"sky\">{image}<image source=\"sky.png\"/></imagelayer>\n") +
        layerXml("after", 1, 1, dataXml({2}, Encoding::Base64), "", withProperties("{afterLayer}")) +
        withProperties(
            " <objectgroup name=\"o\">{objects}<object x=\"0\" y=\"0\"><text>{text}hi</text>"
            "</object></objectgroup>\n");
    dir.write("map.tmx", mapXml(1, 1, 16, 16, body));
    TMXMapInfo* info = TMXMapInfo::create(dir.file("map.tmx"));
    ASSERT_NE(info, nullptr);
    // The names are sorted so that the comparison does not depend on the order in which the map
    // yields its entries. Comparing whole lists also catches names that should not be there.
    auto keys = [](const ValueMap& map) {
        std::vector<std::string> names;
        for (const auto& entry : map) names.push_back(entry.first);
        std::sort(names.begin(), names.end());
        return names;
    };
    using Names = std::vector<std::string>;
    const ValueMapIntKey& tileProperties = info->getTileProperties();
    ASSERT_EQ(tileProperties.size(), 2u);
    // First GID 1 plus id 1 is key 2; the external set's tile 0 is key 20. These two must be the
    // only entries.
    EXPECT_EQ(keys(tileProperties.at(2).asValueMap()), Names{"own"});
    EXPECT_EQ(keys(tileProperties.at(20).asValueMap()), Names{"outsideTile"});
    EXPECT_EQ(keys(info->getProperties()), Names{"stage"});
    ASSERT_EQ(info->getLayers().size(), 2);
    // Layers inside a group are kept in file order with those outside, although the group itself
    // and its property are dropped.
    EXPECT_EQ(keys(info->getLayers().at(0)->getProperties()), Names{"insideLayer"});
    EXPECT_EQ(keys(info->getLayers().at(1)->getProperties()), Names{"afterLayer"});
    ASSERT_EQ(info->getObjectGroups().size(), 1);
    EXPECT_EQ(keys(info->getObjectGroups().at(0)->getProperties()), Names{"objects"});
    // The text element sits inside the object, so its property would be the easiest one to take
    // for the object's own.
    EXPECT_EQ(objectAt(info->getObjectGroups().at(0), 0).count("text"), 0u);
}

// A property of a custom class holds its members: they are a map under the property's own name, and
// never replace the fields of the element that owns the property.
TEST_F(TMXMapInfoTest, AClassPropertyIsAMapOfItsMembersUnderItsOwnName) {
    // The member names are chosen to clash with an object's own fields (x, y, width, name) and
    // with the outer property "kind". "limits" nests a second class, "empty" has no members at
    // all, and "after" shows whether the outer list goes on once the class is closed.
    const std::string spawn =
        "<properties><property name=\"kind\" value=\"plain\"/>"
        "<property name=\"spawn\" type=\"class\" propertytype=\"Spawn\"><properties>"
        "<property name=\"x\" type=\"int\" value=\"999\"/><property name=\"name\" value=\"intruder\"/>"
        "<property name=\"width\" value=\"7\"/><property name=\"y\" value=\"-5\"/><property name=\"kind\" "
        "value=\"member\"/><property name=\"limits\" type=\"class\" propertytype=\"Range\"><properties>"
        "<property name=\"low\" value=\"1\"/><property name=\"high\" value=\"9\"/></properties></property>"
        "</properties></property>"
        "<property name=\"empty\" type=\"class\" propertytype=\"Nothing\"/>"
        "<property name=\"after\" value=\"2\"/></properties>";
    // The same list goes to the map, a tile, a layer, a group and an object, since each of them
    // stores properties in a place of its own.
    const std::string body =
        " " + spawn + "\n" +
        tilesetXml(1, "tiles.png", 64, 64, 16, 0, 0, "  <tile id=\"0\">" + spawn + "</tile>\n") +
        layerXml("ground", 1, 1, dataXml({1}, Encoding::Base64), "", spawn) + " <objectgroup name=\"o\">" +
        spawn + "<object name=\"hero\" x=\"0\" y=\"0\" width=\"16\" height=\"16\">" + spawn +
        "</object></objectgroup>\n";
    TMXMapInfo* info = read(mapXml(10, 10, 16, 16, body));
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->getLayers().size(), 1);
    ASSERT_EQ(info->getObjectGroups().size(), 1);
    const ValueMap& object = objectAt(info->getObjectGroups().at(0), 0);
    // The object's fields still come from its attributes: y is 10 x 16 - 0 - 16 = 144, not the
    // member's -5.
    EXPECT_FLOAT_EQ(object.at("x").asFloat(), 0);
    EXPECT_FLOAT_EQ(object.at("y").asFloat(), 144);
    EXPECT_FLOAT_EQ(object.at("width").asFloat(), 16);
    EXPECT_EQ(object.at("name").asString(), "hero");
    // The pointers lead into the map info's own data, so they hold only as long as the info does.
    const std::pair<const char*, const ValueMap*> owners[] = {
        {"map", &info->getProperties()},
        {"tile", &info->getTileProperties().at(1).asValueMap()},
        {"layer", &info->getLayers().at(0)->getProperties()},
        {"object group", &info->getObjectGroups().at(0)->getProperties()},
        {"object", &object},
    };
    for (const auto& [owner, properties] : owners) {
        SCOPED_TRACE(owner);
        // "kind" also exists as a member with the value "member", so this fails if the inner list
        // writes into the outer one.
        EXPECT_EQ(properties->at("kind").asString(), "plain");
        EXPECT_EQ(properties->at("after").asString(), "2");
        // Names from the second level must not come up to the top either.
        EXPECT_EQ(properties->count("low"), 0u);
        ASSERT_EQ(properties->at("spawn").getType(), Value::Type::MAP);
        const ValueMap& members = properties->at("spawn").asValueMap();
        // The six are x, name, width, y, kind and limits. The nested class counts as one member;
        // its own two are checked below.
        EXPECT_EQ(members.size(), 6u);
        EXPECT_EQ(members.at("x").asString(), "999");
        EXPECT_EQ(members.at("name").asString(), "intruder");
        EXPECT_EQ(members.at("width").asString(), "7");
        EXPECT_EQ(members.at("y").asString(), "-5");
        EXPECT_EQ(members.at("kind").asString(), "member");
        ASSERT_EQ(members.at("limits").getType(), Value::Type::MAP);
        const ValueMap& limits = members.at("limits").asValueMap();
        EXPECT_EQ(limits.size(), 2u);
        EXPECT_EQ(limits.at("low").asString(), "1");
        EXPECT_EQ(limits.at("high").asString(), "9");
        // A class without members is an empty map, not a missing entry or an empty string.
        ASSERT_EQ(properties->at("empty").getType(), Value::Type::MAP);
        EXPECT_TRUE(properties->at("empty").asValueMap().empty());
    }
}

// A string with line breaks is written as the property element's text, without a value attribute.
TEST_F(TMXMapInfoTest, AMultiLinePropertyIsTheElementsText) {
    // Holds what an XML reader could easily change: line breaks, leading blanks and an entity,
    // which arrives decoded as "&" in the expected text.
    const std::string text = "Line 1\nLine 2 &amp; more\n  indented";
    const std::string expected = "Line 1\nLine 2 & more\n  indented";
    // "both" has a value attribute as well as text, and the attribute wins. The CDATA part holds
    // "<b>", which must stay text and not open an element. The text inside the class has to reach
    // the member "note", not the class itself.
    const std::string list = "<properties><property name=\"story\">" + text +
                             "</property><property name=\"typed\" type=\"string\">" + text +
                             "</property><property name=\"both\" value=\"attribute\">ignored</property>"
                             "<property name=\"data\"><![CDATA[a <b>\nc]]></property>"
                             "<property name=\"spawn\" type=\"class\"><properties><property name=\"note\">" +
                             text + "</property></properties></property></properties>";
    const std::string body =
        " " + list + "\n" +
        tilesetXml(1, "tiles.png", 64, 64, 16, 0, 0, "  <tile id=\"0\">" + list + "</tile>\n") +
        layerXml("ground", 1, 1, dataXml({1}, Encoding::Base64), "", list) +
        " <objectgroup name=\"o\"><object x=\"0\" y=\"0\">" + list + "</object></objectgroup>\n";
    TMXMapInfo* info = read(mapXml(1, 1, 16, 16, body));
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->getLayers().size(), 1);
    ASSERT_EQ(info->getObjectGroups().size(), 1);
    const std::pair<const char*, const ValueMap*> owners[] = {
        {"map", &info->getProperties()},
        {"tile", &info->getTileProperties().at(1).asValueMap()},
        {"layer", &info->getLayers().at(0)->getProperties()},
        {"object", &objectAt(info->getObjectGroups().at(0), 0)},
    };
    for (const auto& [owner, properties] : owners) {
        SCOPED_TRACE(owner);
        // The blanks before "indented" have to survive, so the text may not be trimmed.
        EXPECT_EQ(properties->at("story").asString(), expected);
        EXPECT_EQ(properties->at("typed").asString(), expected);
        EXPECT_EQ(properties->at("both").asString(), "attribute");
        EXPECT_EQ(properties->at("data").asString(), "a <b>\nc");
        EXPECT_EQ(properties->at("spawn").asValueMap().at("note").asString(), expected);
    }
}

TEST_F(TMXMapInfoTest, TilesetsInlineAndExternal) {
    // The file carries a first GID of its own, 40, while the map says 20. The map's must win, or
    // the set's tiles would not match the GIDs in the layers.
    dir.write(
        "sets/outside.tsx",
        "<?xml version=\"1.0\"?>\n<tileset firstgid=\"40\" name=\"outside\" tilewidth=\"8\" tileheight=\"8\" "
        "spacing=\"2\" margin=\"1\"><image source=\"outside.png\"/>"
        "<tile id=\"1\"><properties><property name=\"p\" value=\"q\"/></properties></tile></tileset>\n");
    // A set that names itself as its source would be read without end if sources inside set files
    // were followed.
    dir.write("self.tsx",
              "<tileset source=\"self.tsx\" name=\"self\" tilewidth=\"8\" tileheight=\"8\">"
              "<image source=\"self.png\"/></tileset>");
    // The missing set stands in the middle, so the sets after it show that reading goes on.
    const std::string body = tilesetXml(1, "inline.png", 64, 64, 16) +
                             " <tileset firstgid=\"20\" source=\"sets/outside.tsx\"/>\n"
                             " <tileset firstgid=\"30\" source=\"missing.tsx\"/>\n"
                             " <tileset firstgid=\"50\" source=\"self.tsx\"/>\n" +
                             tilesetXml(60, "last.png", 32, 32, 16);
    LogCapture log;
    dir.write("map.tmx", mapXml(2, 2, 16, 16, body));
    TMXMapInfo* info = TMXMapInfo::create(dir.file("map.tmx"));
    ASSERT_NE(info, nullptr);
    // Inline, outside, self and last remain, in file order; the indexes below rely on it.
    ASSERT_EQ(info->getTilesets().size(), 4);  // the missing one is left out
    const TMXTilesetInfo* inlineSet = info->getTilesets().at(0);
    EXPECT_EQ(inlineSet->getFirstGid(), 1u);
    EXPECT_EQ(inlineSet->getSourceImage(), dir.file("inline.png"));
    const TMXTilesetInfo* outside = info->getTilesets().at(1);
    EXPECT_EQ(outside->getName(), "outside");
    EXPECT_EQ(outside->getFirstGid(), 20u);  // the map's, not the file's
    EXPECT_EQ(outside->getSpacing(), 2);
    EXPECT_EQ(outside->getMargin(), 1);
    EXPECT_EQ(outside->getTileSize().width, 8);
    EXPECT_EQ(outside->getSourceImage(), dir.file("sets/outside.png"));  // next to the tile set file
    // The map's first GID counts here as well: 20 + 1 = 21, not 41.
    EXPECT_EQ(info->getTileProperties().at(21).asValueMap().at("p").asString(), "q");
    const TMXTilesetInfo* self = info->getTilesets().at(2);
    EXPECT_EQ(self->getName(), "self");  // read once: its own source is not followed
    EXPECT_EQ(self->getFirstGid(), 50u);
    EXPECT_EQ(info->getTilesets().at(3)->getFirstGid(), 60u);
    // The log may hold other lines too, so it is searched for the file name instead of being
    // counted.
    bool missingLogged = false;
    for (const std::string& line : log.all()) missingLogged |= line.find("missing.tsx") != std::string::npos;
    EXPECT_TRUE(missingLogged);
}

TEST_F(TMXMapInfoTest, ATilesetHoldsNothingOfTheMap) {
    // A tile's collision shapes, and a tile-set file that is a whole map of its own.
    dir.write("other.tmx", mapXml(9, 9, 8, 8,
                                  tilesetXml(1, "other.png", 8, 8, 8) +
                                      layerXml("foreign", 9, 9, dataXml({1}, Encoding::TileElements)) +
                                      "<objectgroup name=\"foreign\"><object x=\"1\" y=\"1\"/></objectgroup>",
                                  "isometric"));
    // The shapes use the same objectgroup element as the map does, but inside a tile. The tile has
    // properties before and after them, which checks that skipping the group does not end the
    // tile.
    const std::string shapes =
        "  <tile id=\"0\"><properties><property name=\"solid\" value=\"1\"/></properties>\n"
        "   <objectgroup draworder=\"index\"><object id=\"1\" x=\"0\" y=\"0\" width=\"16\" "
        "height=\"8\"><polygon points=\"0,0 4,4\"/></object></objectgroup>\n"
        "   <properties><property name=\"after\" value=\"2\"/></properties>\n"
        "  </tile>\n";
    const std::string body = tilesetXml(1, "tiles.png", 64, 64, 16, 0, 0, shapes) +
                             " <tileset firstgid=\"20\" source=\"other.tmx\"/>\n" +
                             layerXml("ground", 2, 1, dataXml({1, 2}, Encoding::Base64)) +
                             " <objectgroup name=\"enemy\"><object x=\"3\" y=\"4\"/></objectgroup>\n";
    dir.write("map.tmx", mapXml(2, 1, 16, 16, body));
    LogCapture log;
    TMXMapInfo* info = TMXMapInfo::create(dir.file("map.tmx"));
    ASSERT_NE(info, nullptr);
    // The other file is an isometric map of 9 x 9 tiles of 8 pixels. If its attributes were
    // applied while it is read as a tile set, these three values would change.
    EXPECT_EQ(info->getOrientation(), TMXMapInfo::ORTHOGONAL);
    EXPECT_TRUE(info->getMapSize().equals(Size(2, 1)));
    EXPECT_TRUE(info->getTileSize().equals(Size(16, 16)));
    // Neither the layer and group named "foreign" nor the collision shapes of tile 0 may turn up
    // in these lists.
    ASSERT_EQ(info->getLayers().size(), 1);
    EXPECT_EQ(info->getLayers().at(0)->getName(), "ground");
    ASSERT_EQ(info->getObjectGroups().size(), 1);
    EXPECT_EQ(info->getObjectGroups().at(0)->getGroupName(), "enemy");
    const ValueMap& tile = info->getTileProperties().at(1).asValueMap();
    // Tile 0 of the set with first GID 1 has the key 1.
    EXPECT_EQ(tile.at("solid").asString(), "1");
    EXPECT_EQ(tile.at("after").asString(), "2");  // still the tile's, after its shapes
    EXPECT_EQ(info->getTileProperties().size(), 1u);
    // The map file named as a tile set gives none.
    EXPECT_EQ(info->getTilesets().size(), 1);
    bool told = false;
    for (const std::string& line : log.all())
        told |= line.find("other.tmx\" holds no tile set") != std::string::npos;
    EXPECT_TRUE(told);
}

TEST_F(TMXMapInfoTest, RectForGIDWalksTheGridWithMarginAndSpacing) {
    TMXTilesetInfo set;
    set.setFirstGid(10);
    set.setTileSize(Size(16, 16));
    set.setMargin(2);
    set.setSpacing(1);
    // The width is 54. Two margins off and one spacing on gives 51, and 51 / (16 + 1) is three
    // columns.
    set.setImageSize(Size(2 * 2 + 3 * 16 + 2 * 1, 40));  // three columns
    struct Case {
        uint32_t gid;
        Rect rect;
    };
    // GID 11 is tile 1, at x = 2 + 17 = 19. GID 13 is tile 3, which starts the second row at y =
    // 19. GID 17 is tile 7, so column 1 and row 2: (19, 36), with its flags masked off first. GIDs
    // below the first one belong to another set or to no tile and give an empty rectangle.
    for (const Case& c :
         {Case{10, Rect(2, 2, 16, 16)}, Case{11, Rect(19, 2, 16, 16)}, Case{12, Rect(36, 2, 16, 16)},
          Case{13, Rect(2, 19, 16, 16)}, Case{17 | kGidFlags, Rect(19, 36, 16, 16)}, Case{9, Rect::ZERO},
          Case{0, Rect::ZERO}}) {
        EXPECT_TRUE(set.getRectForGID(c.gid).equals(c.rect)) << c.gid;
    }
    // No room for a column, or no stride at all: every tile in the first row.
    set.setImageSize(Size::ZERO);
    // With an image size of zero no column fits. The reader must not divide by that count; tile 2
    // simply goes on to the right, 2 + 2 x 17 = 36.
    EXPECT_TRUE(set.getRectForGID(12).equals(Rect(36, 2, 16, 16)));
    // A width of -1 without spacing is a step of -1, so tile 2 lands at 2 - 2 = 0.
    set.setTileSize(Size(-1, 16));
    set.setSpacing(0);
    EXPECT_TRUE(set.getRectForGID(12).equals(Rect(0, 2, -1, 16)));
}

TEST_F(TMXMapInfoTest, LayerAttributes) {
    const std::string data = dataXml({1, 1, 1, 1}, Encoding::Base64);
    // All four layers share the same valid data, so only the attributes differ. "plain" has none
    // and shows the defaults: visible, fully opaque.
    const std::string body =
        layerXml("plain", 2, 2, data) +
        layerXml("hidden", 2, 2, data, "visible=\"0\" opacity=\"0.5\" x=\"1\" y=\"-2\"") +
        layerXml("shown", 2, 2, data, "visible=\"1\" opacity=\"2\"") +
        layerXml("clear", 2, 2, data, "opacity=\"-1\"");
    TMXMapInfo* info = read(mapXml(2, 2, 16, 16, body));
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->getLayers().size(), 4);
    const TMXLayerInfo* plain = info->getLayers().at(0);
    EXPECT_TRUE(plain->isVisible());
    EXPECT_EQ(plain->getOpacity(), 255);
    EXPECT_TRUE(plain->isOwnTiles());
    const TMXLayerInfo* hidden = info->getLayers().at(1);
    EXPECT_FALSE(hidden->isVisible());
    // 0.5 x 255 is 127.5, and the fraction is dropped.
    EXPECT_EQ(hidden->getOpacity(), 127);
    // The offset is kept in tiles, with its sign, as the file gives it.
    EXPECT_EQ(hidden->getOffset(), Vec2(1, -2));
    EXPECT_EQ(info->getLayers().at(2)->getOpacity(), 255);  // clamped, not wrapped
    EXPECT_EQ(info->getLayers().at(3)->getOpacity(), 0);
}

TEST_F(TMXMapInfoTest, NewerEditorMarkupIsSkipped) {
    // None of these elements may stop the reader or upset its neighbours: the tile element carries
    // an animation instead of properties, the layer sits inside a group, and the image layer has
    // an image element just as a tile set does.
    const std::string body =
        " <editorsettings><export target=\"x.json\" format=\"json\"/></editorsettings>\n" +
        tilesetXml(
            1, "tiles.png", 64, 64, 16, 0, 0,
            "  <tile id=\"0\" class=\"solid\"><animation><frame tileid=\"1\" duration=\"100\"/></animation>"
            "</tile>\n"
            "  <wangsets><wangset name=\"w\" type=\"corner\" tile=\"-1\"/></wangsets>\n") +
        " <group name=\"g\" class=\"c\">\n" +
        layerXml("inside", 2, 1, dataXml({1, 2}, Encoding::Base64Zlib),
                 "id=\"3\" class=\"k\" tintcolor=\"#ff0000\"") +
        " </group>\n"
        " <imagelayer name=\"sky\"><image source=\"sky.png\"/></imagelayer>\n"
        " <objectgroup name=\"o\" class=\"x\">\n"
        "  <object id=\"1\" template=\"t.tx\" x=\"4\" y=\"4\"/>\n"
        "  <object id=\"2\" x=\"1\" y=\"1\"><point/></object>\n"
        "  <object id=\"3\" x=\"1\" y=\"1\" width=\"9\" height=\"9\"><ellipse/></object>\n"
        "  <object id=\"4\" x=\"1\" y=\"1\"><text wrap=\"1\">Hello &amp; welcome</text></object>\n"
        " </objectgroup>\n";
    TMXMapInfo* info = read(mapXml(2, 1, 16, 16, body, "orthogonal",
                                   "tiledversion=\"1.10.2\" class=\"m\" infinite=\"0\" nextlayerid=\"9\""));
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->getLayers().size(), 1);
    EXPECT_EQ(tiles(info->getLayers().at(0)), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(info->getTilesets().at(0)->getSourceImage(), dir.file("tiles.png"));  // not the image layer's
    // The template object and the three with a point, an ellipse or a text still count as objects;
    // what is inside them is passed over.
    EXPECT_EQ(info->getObjectGroups().at(0)->getObjects().size(), 4u);
}

TEST_F(TMXMapInfoTest, AnInfiniteMapIsRefused) {
    LogCapture log;
    // An infinite map stores its cells in chunks inside the data element, so they do not fill the
    // layer from its first cell on.
    const std::string chunk =
        "<data encoding=\"base64\"><chunk x=\"0\" y=\"0\" width=\"16\" height=\"16\">AAAA</chunk></data>";
    // The whole map is refused, not just the layer. The attribute decides: the test above reads a
    // map with infinite="0".
    EXPECT_EQ(read(mapXml(2, 2, 16, 16, layerXml("l", 2, 2, chunk), "orthogonal", "infinite=\"1\"")),
              nullptr);
    ASSERT_GE(log.count(), 1u);
    EXPECT_NE(log.first().find("infinite"), std::string::npos) << log.first();
}

TEST_F(TMXMapInfoTest, AnUnknownCompressionIsNamed) {
    LogCapture log;
    const std::string data = "<data encoding=\"base64\" compression=\"zstd\">KLUv/SAEIQAAAQAAAA==</data>";
    TMXMapInfo* info = read(mapXml(1, 1, 16, 16, layerXml("l", 1, 1, data)));
    ASSERT_NE(info, nullptr);
    // The layer stays in the list without tiles, so the others keep their indexes. The name in the
    // log line tells which compression was asked for.
    EXPECT_EQ(info->getLayers().at(0)->getTiles(), nullptr);
    ASSERT_EQ(log.count(), 1u);
    EXPECT_NE(log.first().find("\"zstd\""), std::string::npos) << log.first();
}

TEST_F(TMXMapInfoTest, FilesThatCannotBeReadGiveNull) {
    LogCapture log;
    // The cases below go from no file at all to a well-formed document with the wrong root, and
    // each of them has to end in null.
    EXPECT_EQ(TMXMapInfo::create(dir.file("none.tmx")), nullptr);
    dir.write("empty.tmx", "");
    EXPECT_EQ(TMXMapInfo::create(dir.file("empty.tmx")), nullptr);
    const std::string whole = oneLayerMap(kFlaggedGids, Encoding::Base64Zlib);
    // Half of the text leaves open elements. The same text loads whole at the end of this test, so
    // the cut alone is the cause of the failure.
    dir.write("cut.tmx", whole.substr(0, whole.size() / 2));
    EXPECT_EQ(TMXMapInfo::create(dir.file("cut.tmx")), nullptr);
    // Cut short right after its declaration, or holding something other than a map.
    dir.write("declaration.tmx", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    EXPECT_EQ(TMXMapInfo::create(dir.file("declaration.tmx")), nullptr);
    dir.write("tileset.tmx", "<?xml version=\"1.0\"?>\n" + tilesetXml(1, "tiles.png", 64, 64, 16));
    EXPECT_EQ(TMXMapInfo::create(dir.file("tileset.tmx")), nullptr);
    dir.write("whole.tmx", whole);
    EXPECT_NE(TMXMapInfo::create(dir.file("whole.tmx")), nullptr);
    // At least one line for each of the five failures above; the whole file adds none that is
    // needed.
    EXPECT_GE(log.count(), 5u);
    EXPECT_TRUE(std::any_of(log.all().begin(), log.all().end(), [](const std::string& line) {
        return line.find("declaration.tmx holds no map element") != std::string::npos;
    }));
}

// A named pipe in place of the map is refused at once with one line, as a folder there is.
TEST_F(TMXMapInfoTest, ANamedPipeInPlaceOfTheMapIsRefusedAsAFolderIs) {
    // Opening a pipe for reading normally waits until somebody opens it for writing, and nobody
    // does here, so the reader has to look at the kind of file before it opens it.
    const test::NamedPipe pipe(dir.file("choose.tmx"));
    ASSERT_TRUE(pipe.made());
    // Writing a file below it makes folder.tmx a folder.
    dir.write("folder.tmx/inside", "x");
    for (const std::string& path : {pipe.path(), dir.file("folder.tmx")}) {
        SCOPED_TRACE(path);
        LogCapture log;
        TMXMapInfo* info = nullptr;
        // The read runs under a time limit, so a reader that waits on the pipe fails this check
        // instead of stopping the whole run.
        EXPECT_TRUE(pipe.finishesWithin([&] { info = TMXMapInfo::create(path); }));
        EXPECT_EQ(info, nullptr);
        // A fresh capture in each round, so exactly one line belongs to this path.
        ASSERT_EQ(log.count(), 1u);
        EXPECT_NE(log.first().find(path), std::string::npos) << log.first();
    }
}

// Malformed maps: each reads without a fault (run under the sanitizers), as a failure or as a map with
// what could be kept.
TEST_F(TMXMapInfoTest, MalformedMapsAreReadSafely) {
    const std::string ts = tilesetXml(1, "tiles.png", 64, 64, 16);
    // One MiB of 0x01 bytes packs into a short stream, while its layer of two cells needs 8 bytes.
    // Unpacking must stop at the layer's size, which gives 0x01010101 twice.
    const std::string zlibBomb = "<data encoding=\"base64\" compression=\"zlib\">" +
                                 base64(deflated(std::string(1 << 20, '\x01'), false)) + "</data>";
    // The changed byte lies behind the two-byte zlib header, so the stream looks right at first
    // and only fails while it is unpacked.
    std::string corrupt = deflated(littleEndian({1, 2, 3, 4}), false);
    corrupt[3] ^= 0x55;
    struct Case {
        const char* name;
        std::string xml;
        // False where there is no complete document with a map as its root; damage further inside
        // leaves it true.
        bool reads;
        // Left empty, it demands that no layer of the map has tiles, not just the first.
        std::vector<uint32_t> firstLayer;  // the first layer's tiles, when the map reads
    };
    // Short data is padded with empty cells: 5, 6, 7 become {5, 6, 7, 0}, and two stray bytes
    // after a whole value are dropped. Of two data elements the later one counts. A zlib stream is
    // accepted where gzip is announced. A layer of 100000 x 100000 would need 10^10 cells, more
    // than 32 bits can count, so it gets no tiles, as do negative and nan sizes; a width of 2.7
    // counts as 2.
    const std::vector<Case> cases = {
        {"empty", "", false, {}},
        {"not xml", "this is not a map", false, {}},
        {"truncated", oneLayerMap({1, 2}, Encoding::TileElements, 2, 1).substr(0, 200), false, {}},
        {"unclosed root", "<map width=\"2\" height=\"1\"><layer width=\"2\" height=\"1\">", false, {}},
        {"declaration only", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>", false, {}},
        {"comment only", "<?xml version=\"1.0\"?><!-- map -->", false, {}},
        {"map inside a tile set",
         "<tileset><map width=\"1\" height=\"1\">" + layerXml("l", 1, 1, dataXml({1}, Encoding::Csv)) +
             "</map></tileset>",
         false,
         {}},
        {"csv without layer", mapXml(1, 1, 16, 16, dataXml({1}, Encoding::Csv)), true, {}},
        {"huge csv layer",
         mapXml(1, 1, 16, 16, layerXml("l", 100000, 100000, dataXml({1}, Encoding::Csv))),
         true,
         {}},
        {"tile without layer or set", mapXml(1, 1, 16, 16, "<tile id=\"3\" gid=\"4\"/>"), true, {}},
        {"image without set", mapXml(1, 1, 16, 16, "<image source=\"x.png\"/>"), true, {}},
        {"data without layer", mapXml(1, 1, 16, 16, dataXml({1}, Encoding::TileElements)), true, {}},
        {"object without group",
         mapXml(1, 1, 16, 16, "<object x=\"1\"/><polygon points=\"1,1\"/>"),
         true,
         {}},
        {"polygon without object",
         mapXml(1, 1, 16, 16, "<objectgroup><polyline points=\"1,1\"/></objectgroup>"),
         true,
         {}},
        {"property after its element",
         mapXml(1, 1, 16, 16, "<layer name=\"l\"/><property name=\"a\" value=\"b\"/>"),
         true,
         {}},
        {"tile outside data",
         mapXml(2, 1, 16, 16,
                layerXml("l", 2, 1, "<tile gid=\"3\"/>" + dataXml({1}, Encoding::TileElements))),
         true,
         {1, 0}},
        {"short base64",
         mapXml(2, 2, 16, 16, layerXml("l", 2, 2, dataXml({5, 6, 7}, Encoding::Base64))),
         true,
         {5, 6, 7, 0}},
        {"odd byte count",
         mapXml(2, 1, 16, 16,
                layerXml("l", 2, 1,
                         "<data encoding=\"base64\">" + base64(littleEndian({9}) + "\x01\x02") + "</data>")),
         true,
         {9, 0}},
        {"short zlib",
         mapXml(2, 2, 16, 16, layerXml("l", 2, 2, dataXml({5}, Encoding::Base64Zlib))),
         true,
         {5, 0, 0, 0}},
        {"long zlib", mapXml(2, 1, 16, 16, layerXml("l", 2, 1, zlibBomb)), true, {0x01010101, 0x01010101}},
        {"corrupt zlib",
         mapXml(2, 2, 16, 16,
                layerXml("l", 2, 2,
                         "<data encoding=\"base64\" compression=\"zlib\">" + base64(corrupt) + "</data>")),
         true,
         {}},
        {"gzip said, zlib given",
         mapXml(2, 2, 16, 16,
                layerXml("l", 2, 2,
                         "<data encoding=\"base64\" compression=\"gzip\">" +
                             base64(deflated(littleEndian({1, 2, 3, 4}), false)) + "</data>")),
         true,
         {1, 2, 3, 4}},
        {"not base64",
         mapXml(1, 1, 16, 16, layerXml("l", 1, 1, "<data encoding=\"base64\">!!!!</data>")),
         true,
         {}},
        {"empty base64",
         mapXml(1, 1, 16, 16, layerXml("l", 1, 1, "<data encoding=\"base64\"></data>")),
         true,
         {}},
        {"negative size",
         mapXml(1, 1, 16, 16, layerXml("l", -2, 3, dataXml({1}, Encoding::TileElements))),
         true,
         {}},
        {"huge size",
         mapXml(1, 1, 16, 16, layerXml("l", 100000, 100000, dataXml({1}, Encoding::Base64))),
         true,
         {}},
        {"nan size",
         mapXml(1, 1, 16, 16,
                " <layer name=\"l\" width=\"nan\" height=\"inf\">" + dataXml({1}, Encoding::TileElements) +
                    "</layer>"),
         true,
         {}},
        {"fractional size",
         mapXml(1, 1, 16, 16,
                " <layer name=\"l\" width=\"2.7\" height=\"1\">" + dataXml({4, 5}, Encoding::TileElements) +
                    "</layer>"),
         true,
         {4, 5}},
        {"two data elements",
         mapXml(1, 1, 16, 16,
                layerXml("l", 1, 1, dataXml({1}, Encoding::Base64) + dataXml({2}, Encoding::TileElements))),
         true,
         {2}},
        {"data text outside data",
         mapXml(1, 1, 16, 16, "AAAA" + layerXml("l", 1, 1, "AAAA" + dataXml({3}, Encoding::Base64) + "AAAA")),
         true,
         {3}},
        {"huge numbers",
         mapXml(1, 1, 16, 16,
                "<tileset firstgid=\"99999999999\" tilewidth=\"1e39\" spacing=\"-9\"/>"
                "<tile id=\"2147483647\"><property name=\"a\" value=\"b\"/></tile>"
                "<objectgroup x=\"1e38\" y=\"-1e38\"><object x=\"99999999999\" y=\"-99999999999\" "
                "height=\"2147483647\"><polygon points=\"1e300,-1e300 nan,inf\"/></object>"
                "</objectgroup>"),
         true,
         {}},
        {"self-closing everything",
         mapXml(1, 1, 16, 16,
                "<tileset/><layer/><data/><objectgroup/><object/><tile/>"
                "<image/><polygon/><property/>"),
         true,
         {}},
    };
    for (const Case& c : cases) {
        LogCapture log;
        TMXMapInfo* info = read(c.xml);
        // Compared as two truth values, so a map that loads where it should not is reported just
        // like one that does not load.
        EXPECT_EQ(info != nullptr, c.reads) << c.name;
        if (!info) continue;
        if (c.firstLayer.empty()) {
            // A map without layers passes here too: for such input the point is that it is read to
            // the end.
            for (const TMXLayerInfo* layer : info->getLayers())
                EXPECT_EQ(layer->getTiles(), nullptr) << c.name;
            continue;
        }
        // Checked first because at(0) below needs a layer to be there.
        ASSERT_GE(info->getLayers().size(), 1) << c.name;
        EXPECT_EQ(tiles(info->getLayers().at(0)), c.firstLayer) << c.name;
    }
}
