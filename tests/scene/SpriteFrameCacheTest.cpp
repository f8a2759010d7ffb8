/*
 * Writes sprite sheets and their picture into a temporary folder, loads them through the sprite
 * frame cache and checks the frames that can then be found by name. The cache is one shared
 * instance that reads a loaded sheet only once and, when loading sheets, keeps the first frame
 * stored under a name. Tests that reuse a frame name for several cases therefore destroy the
 * instance before each case. Faulty input is checked twice over, by which frames exist afterwards
 * and by how many log lines were captured.
 */
#include "ember/scene/SpriteFrameCache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ember/loop/Director.h"
#include "ember/renderer/Image.h"
#include "ember/renderer/NinePatchImageParser.h"
#include "ember/renderer/Texture2D.h"
#include "ember/renderer/TextureCache.h"
#include "ember/scene/Sprite.h"
#include "ember/scene/SpriteFrame.h"
#include "tests/scene/SpriteTestSupport.h"
#include "tests/support/LogCapture.h"

using namespace ember;
using ember::test::colorNear;
using ember::test::LogCapture;
namespace sheet = ember::test::sheet;

namespace {

// Format 0 holds each value as a plain number under its own key, so not-a-number and infinity can
// be passed in directly, without any text to parse.
Value format0(float x, float y, float w, float h, float ox, float oy, int ow, int oh) {
    ValueMap m;
    m["x"] = Value(x);
    m["y"] = Value(y);
    m["width"] = Value(w);
    m["height"] = Value(h);
    m["offsetX"] = Value(ox);
    m["offsetY"] = Value(oy);
    m["originalWidth"] = Value(ow);
    m["originalHeight"] = Value(oh);
    return Value(m);
}

// Format 3 keeps its geometry as text. The one size given serves as both the trimmed and the
// source size, and the offset is fixed at (1, -1). The three mesh arguments are for frames drawn
// as triangles.
Value format3(const std::string& textureRect, const std::string& size,
              const std::vector<std::string>& aliases, const char* vertices = nullptr,
              const char* uv = nullptr, const char* triangles = nullptr) {
    ValueMap m;
    m["spriteSize"] = Value(size);
    m["spriteOffset"] = Value("{1,-1}");
    m["spriteSourceSize"] = Value(size);
    m["textureRect"] = Value(textureRect);
    m["textureRotated"] = Value(false);
    ValueVector list;
    for (const std::string& alias : aliases) list.push_back(Value(alias));
    m["aliases"] = Value(list);
    // A null leaves the key out altogether, which is not the same as storing a text that cannot be
    // used.
    if (vertices) m["vertices"] = Value(vertices);
    if (uv) m["verticesUV"] = Value(uv);
    if (triangles) m["triangles"] = Value(triangles);
    return Value(m);
}

// A 16 x 16 format-2 frame at the origin with one key's text replaced.
Value squareWith(const char* key, const char* text) {
    // Starts from a valid frame so that the replaced text is the only possible cause of what a
    // test sees. It can also hold what the helper's typed arguments cannot, such as unbalanced
    // braces.
    Value frame = sheet::frame2(Rect(0, 0, 16, 16), false, Vec2::ZERO, Size(16, 16));
    frame.asValueMap()[key] = Value(text);
    return frame;
}

class SpriteFrameCacheTest : public test::SpriteGLTest {
protected:
    // The instance is asked for on each use, because some tests destroy it and a stored pointer
    // would then dangle.
    SpriteFrameCache* cache() { return SpriteFrameCache::getInstance(); }
    SpriteFrame* frame(const std::string& name) { return cache()->getSpriteFrameByName(name); }
    // Writes the picture and the sheet next to each other and loads the sheet.
    std::string load(const std::string& plist, const ValueMap& dict) {
        // The picture has to exist before the sheet is loaded, since a sheet whose texture cannot
        // be read adds no frames. The path is returned for tests that look for it in the log.
        files.writePicture("sheet.png");
        const std::string path = files.writePlist(plist, dict);
        cache()->addSpriteFramesWithFile(path);
        return path;
    }
};

TEST_F(SpriteFrameCacheTest, EveryFormatGivesItsRectanglesOffsetsAndSizes) {
    ValueMap frames0;
    // The original width is negative on purpose: format 0 takes the size without its sign, so -40
    // is expected back as 40.
    frames0["zero.png"] = format0(16, 0, 16, 16, 1.5f, -2, -40, 20);
    load("f0.plist", sheet::sheetDict(frames0, 0, "sheet.png"));
    ValueMap frames1;
    // The entry is marked as rotated, but the sheet is loaded as format 1, which must ignore the
    // mark.
    frames1["one.png"] = sheet::frame2(Rect(0, 16, 16, 16), true, Vec2(3, 4), Size(20, 18));
    load("f1.plist", sheet::sheetDict(frames1, 1, "sheet.png"));
    load("f2.plist", sheet::sheetDict(sheet::framesFormat2(), 2, "sheet.png"));
    ValueMap frames3;
    // The size inside the texture rectangle is deliberately wrong. If 99 x 99 came back, the wrong
    // key would have been read.
    frames3["three.png"] = format3("{{48,0},{99,99}}", "{8,8}", {"first alias", "second alias"});
    load("f3.plist", sheet::sheetDict(frames3, 3, "sheet.png"));

    SpriteFrame* zero = frame("zero.png");
    ASSERT_NE(zero, nullptr);
    EXPECT_TRUE(zero->getRectInPixels().equals(Rect(16, 0, 16, 16)));
    EXPECT_EQ(zero->getOffsetInPixels(), Vec2(1.5f, -2));
    EXPECT_TRUE(zero->getUntrimmedSizeInPixels().equals(Size(40, 20)));
    EXPECT_FALSE(zero->isRotated());

    SpriteFrame* one = frame("one.png");
    ASSERT_NE(one, nullptr);
    EXPECT_FALSE(one->isRotated());  // format 1 has no rotation
    EXPECT_EQ(one->getOffsetInPixels(), Vec2(3, 4));
    EXPECT_TRUE(one->getUntrimmedSizeInPixels().equals(Size(20, 18)));

    SpriteFrame* turned = frame("turned.png");
    ASSERT_NE(turned, nullptr);
    EXPECT_TRUE(turned->isRotated());
    // A rotated frame reports its rectangle with the upright width and height, not with the sides
    // swapped as they lie in the picture.
    EXPECT_TRUE(turned->getRect().equals(Rect(32, 0, 16, 8)));

    // Format 3: the origin of textureRect with the size of spriteSize; found under both aliases.
    SpriteFrame* three = frame("three.png");
    ASSERT_NE(three, nullptr);
    EXPECT_TRUE(three->getRectInPixels().equals(Rect(48, 0, 8, 8)));
    EXPECT_EQ(three->getOffsetInPixels(), Vec2(1, -1));
    // An alias leads to the very same frame object, not to a copy of it.
    EXPECT_EQ(frame("first alias"), three);
    EXPECT_EQ(frame("second alias"), three);
    // Without the mesh keys a format 3 frame is an ordinary quad.
    EXPECT_FALSE(three->hasPolygonInfo());
    EXPECT_EQ(frame("nothing"), nullptr);
}

TEST_F(SpriteFrameCacheTest, AFormatThreeMeshIsDrawnAsItsTriangles) {
    ValueMap frames;
    // The upper-left half of the red block.
    frames["mesh.png"] = format3("{{0,0},{16,16}}", "{16,16}", {}, "0 0 16 0 0 16", "0 0 16 0 0 16", "0 1 2");
    load("mesh.plist", sheet::sheetDict(frames, 3, "sheet.png"));
    SpriteFrame* mesh = frame("mesh.png");
    ASSERT_NE(mesh, nullptr);
    ASSERT_TRUE(mesh->hasPolygonInfo());
    EXPECT_EQ(mesh->getPolygonInfo().triangles.vertCount, 3);
    EXPECT_EQ(mesh->getPolygonInfo().triangles.indexCount, 3);
    // Mesh points are given from the top of the picture and stored from the bottom, so in a frame
    // 16 high the point (0, 0) becomes (0, 16).
    EXPECT_EQ(mesh->getPolygonInfo().triangles.verts[0].vertices, Vec3(0, 16, 0));

    Sprite* sprite = Sprite::createWithSpriteFrame(mesh);
    sprite->setAnchorPoint(Vec2::ZERO);
    sprite->setPosition(10, 10);
    scene->addChild(sprite);
    render();
    savePNG("frame_mesh");
    // With the sprite at (10, 10) this is the local point (2, 12), inside the triangle. The next
    // one is (14, 2), beyond its slanted edge, where a plain quad would have been red.
    EXPECT_TRUE(colorNear(pixelAt(12, 22), sheet::kRed));
    EXPECT_TRUE(colorNear(pixelAt(24, 12), sheet::kClear));
}

TEST_F(SpriteFrameCacheTest, InvalidMeshesAreDroppedAndTheFrameStaysAQuad) {
    struct Case {
        const char* name;
        const char* vertices;
        const char* uv;
        const char* triangles;
        const char* size;
    };
    // In order: three numbers that do not pair up into points, two texture points for three
    // vertices, an index of 3 where the last vertex is 2, two indices where a triangle needs
    // three, and a texture size of zero, by which no coordinate can be divided.
    const Case cases[] = {
        {"odd", "0 0 16", "0 0 16 0", "0 1 2", "{64,64}"},
        {"few uv", "0 0 16 0 0 16", "0 0 16 0", "0 1 2", "{64,64}"},
        {"index", "0 0 16 0 0 16", "0 0 16 0 0 16", "0 1 3", "{64,64}"},
        {"no triangle", "0 0 16 0 0 16", "0 0 16 0 0 16", "0 1", "{64,64}"},
        {"no size", "0 0 16 0 0 16", "0 0 16 0 0 16", "0 1 2", "{0,0}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All the cases use the same frame name, so without a fresh cache the frame of the first
        // case would stay and be the one checked in the others.
        SpriteFrameCache::destroyInstance();
        ValueMap frames;
        frames["bad.png"] = format3("{{0,0},{16,16}}", "{16,16}", {}, c.vertices, c.uv, c.triangles);
        LogCapture logs;
        load(std::string(c.name) + ".plist", sheet::sheetDict(frames, 3, "sheet.png", true, c.size));
        SpriteFrame* bad = frame("bad.png");
        ASSERT_NE(bad, nullptr);
        EXPECT_FALSE(bad->hasPolygonInfo());
        // Only the mesh is given up. The frame keeps its rectangle and can still be drawn.
        EXPECT_TRUE(bad->getRectInPixels().equals(Rect(0, 0, 16, 16)));
        EXPECT_EQ(logs.count(), 2u);
    }
}

TEST_F(SpriteFrameCacheTest, LoadingTwiceAddsNothingAndAFailedTextureIsRetried) {
    LogCapture logs;
    // The sheet is written without its picture, so the first load has no texture to give its
    // frames.
    const std::string plist = files.writePlist("late.plist", sheet::sheetDict(sheet::framesFormat2(), 2));
    cache()->addSpriteFramesWithFile(plist);
    EXPECT_EQ(frame("red.png"), nullptr);
    EXPECT_EQ(logs.count(), 2u);  // the image reader's line and the cache's

    // Once the picture exists, the same call works. A failed load must therefore not mark the
    // sheet as loaded, or it would never be tried again.
    files.writePicture("late.png");
    cache()->addSpriteFramesWithFile(plist);
    ASSERT_NE(frame("red.png"), nullptr);

    // A second read of the same sheet: the new entry is not seen.
    ValueMap more = sheet::framesFormat2();
    more["new.png"] = sheet::frame2(Rect(0, 0, 4, 4), false, Vec2::ZERO, Size(4, 4));
    // The file now really holds another entry, so not finding it shows that the sheet was not read
    // a second time.
    files.writePlist("late.plist", sheet::sheetDict(more, 2));
    cache()->addSpriteFramesWithFile(plist);
    EXPECT_EQ(frame("new.png"), nullptr);

    logs.clear();
    cache()->addSpriteFramesWithFile(files.dir.file("absent.plist"));
    // Only a lower bound, as the number of lines logged for a file that is absent is not the point
    // here.
    EXPECT_GE(logs.count(), 1u);
}

TEST_F(SpriteFrameCacheTest, TheTextureNameIsDerivedFromTheSheetName) {
    // dir.old/hero takes dir.png: everything from the last '.' is replaced.
    const struct {
        const char* plist;
        const char* picture;
    } cases[] = {{"hero.plist", "hero.png"}, {"dir.old/hero", "dir.png"}, {"plain/hero", "plain/hero.png"}};
    // The first case swaps the extension. In the second the only dot of the relative path is in
    // the folder's name, so the cut falls there and the file name is lost with it. The third has
    // no dot there, so the extension is appended.
    ValueMap frames;
    frames["red.png"] = sheet::frame2(Rect(0, 0, 16, 16), false, Vec2::ZERO, Size(16, 16));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plist);
        // The same frame name serves each case, and a frame kept from the case before would carry
        // the wrong texture.
        SpriteFrameCache::destroyInstance();
        files.writePicture(c.picture);
        const std::string path = files.writePlist(c.plist, sheet::sheetDict(frames, 1, "", false));
        cache()->addSpriteFramesWithFile(path);
        SpriteFrame* red = frame("red.png");
        ASSERT_NE(red, nullptr);
        // The texture cache is asked under which path it holds the texture, which shows the file
        // that was really opened.
        EXPECT_EQ(textures()->keyOfTexture(red->getTexture()), files.dir.file(c.picture));
    }
}

TEST_F(SpriteFrameCacheTest, TheFirstFrameStoredUnderANameStays) {
    ValueMap first;
    first["shared.png"] = sheet::frame2(Rect(0, 0, 16, 16), false, Vec2::ZERO, Size(16, 16));
    ValueMap second;
    second["shared.png"] = sheet::frame2(Rect(16, 0, 16, 16), false, Vec2::ZERO, Size(16, 16));
    load("first.plist", sheet::sheetDict(first, 2, "sheet.png"));
    load("second.plist", sheet::sheetDict(second, 2, "sheet.png"));
    // The second sheet asks for x 16 under the same name, so x 0 shows that the earlier frame was
    // kept.
    EXPECT_TRUE(frame("shared.png")->getRectInPixels().equals(Rect(0, 0, 16, 16)));

    // An explicit add replaces.
    SpriteFrame* replacement = SpriteFrame::create(files.dir.file("sheet.png"), Rect(1, 2, 3, 4));
    cache()->addSpriteFrame(replacement, "shared.png");
    EXPECT_EQ(frame("shared.png"), replacement);
    LogCapture logs;
    // A null frame is refused with a line in the log, and does not clear the name it was given.
    cache()->addSpriteFrame(nullptr, "shared.png");
    EXPECT_EQ(frame("shared.png"), replacement);
    EXPECT_EQ(logs.count(), 1u);
}

TEST_F(SpriteFrameCacheTest, PointValuesAreHalfThePixelValuesAtContentScaleTwo) {
    // The scale is set before loading, so that the frames are built with it.
    environment.scale = 2.0f;
    ValueMap frames;
    frames["big.png"] = sheet::frame2(Rect(0, 0, 64, 32), false, Vec2(4, 2), Size(64, 32));
    load("big.plist", sheet::sheetDict(frames, 1, "sheet.png"));
    SpriteFrame* big = frame("big.png");
    ASSERT_NE(big, nullptr);
    // Sheets are written in pixels, and points are pixels over the scale: 64 x 32 becomes 32 x 16,
    // and the offset (4, 2) becomes (2, 1).
    EXPECT_TRUE(big->getRect().equals(Rect(0, 0, 32, 16)));
    EXPECT_EQ(big->getOffset(), Vec2(2, 1));
    EXPECT_TRUE(big->getUntrimmedSize().equals(Size(32, 16)));
    // The sprite works in points and samples the whole pixel rectangle.
    Sprite* sprite = Sprite::createWithSpriteFrame(big);
    EXPECT_TRUE(sprite->getContentSize().equals(Size(32, 16)));
    // Texture coordinates stay tied to pixels: the right edge is 64 / 64 and the bottom edge 32 /
    // 64. Had the halved rectangle been used, they would be 0.5 and 0.25.
    EXPECT_FLOAT_EQ(sprite->getQuad().tr.texCoords.u, 1.0f);
    EXPECT_FLOAT_EQ(sprite->getQuad().bl.texCoords.v, 0.5f);
}

TEST_F(SpriteFrameCacheTest, MalformedEntriesAndFormatsAreSkipped) {
    LogCapture logs;
    ValueMap frames;
    // The four entries fail in different ways: text where a map belongs, one number instead of a
    // rectangle, a missing closing brace, and more digits than a float can hold.
    frames["not a map"] = Value("{{0,0},{16,16}}");
    frames["short.png"] = squareWith("frame", "{3.5}");
    frames["brace.png"] = squareWith("frame", "{{1,2},{3,4}");
    frames["digits.png"] = squareWith("offset", "{1.123456789,2.5}");
    load("bad.plist", sheet::sheetDict(frames, 2, "sheet.png"));
    EXPECT_EQ(frame("not a map"), nullptr);
    ASSERT_NE(frame("short.png"), nullptr);
    // Text that is no rectangle does not drop the frame, which is stored with an empty rectangle
    // instead.
    EXPECT_TRUE(frame("short.png")->getRectInPixels().equals(Rect::ZERO));
    EXPECT_TRUE(frame("brace.png")->getRectInPixels().equals(Rect::ZERO));
    EXPECT_NEAR(frame("digits.png")->getOffsetInPixels().x, 1.1234567f, 1e-6f);
    // One line for the whole sheet, so rectangles that cannot be read become zero without each
    // being reported.
    EXPECT_EQ(logs.count(), 1u);

    logs.clear();
    ValueMap four;
    four["four.png"] = sheet::frame2(Rect(0, 0, 16, 16), false, Vec2::ZERO, Size(16, 16));
    // An unknown format number refuses the whole sheet, even though its one entry is well formed.
    load("four.plist", sheet::sheetDict(four, 4, "sheet.png"));
    EXPECT_EQ(frame("four.png"), nullptr);
    EXPECT_EQ(logs.count(), 1u);

    logs.clear();
    // Frames need a texture to point at, so a null one ends the call with a line in the log.
    cache()->addSpriteFramesWithDictionary(four, nullptr);
    EXPECT_EQ(logs.count(), 1u);
}

TEST_F(SpriteFrameCacheTest, FramesThatCannotBeDrawnAreSkippedAndFramesPastTheTextureNamed) {
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    ValueMap frames;
    // The good frame shows that bad neighbours do not stop the rest of the sheet, and it later
    // supplies the texture for the format 0 part.
    frames["good.png"] = sheet::frame2(Rect(0, 0, 16, 16), false, Vec2::ZERO, Size(16, 16));
    frames["negative.png"] = sheet::frame2(Rect(0, 0, -4, 16), false, Vec2::ZERO, Size(16, 16));
    frames["negative source.png"] = sheet::frame2(Rect(0, 0, 4, 4), false, Vec2::ZERO, Size(4, -4));
    frames["nan.png"] = squareWith("frame", "{{0,0},{nan,16}}");
    frames["infinite.png"] = squareWith("frame", "{{0,0},{16,inf}}");
    frames["nan offset.png"] = squareWith("offset", "{nan,0}");
    // The picture is 64 pixels wide. This frame ends at 56 + 16 = 72. The turned one lies on its
    // side, 32 wide and 8 high, and ends at 40 + 32 = 72. The last one starts left of the picture,
    // at -2.
    frames["past.png"] = sheet::frame2(Rect(56, 0, 16, 16), false, Vec2::ZERO, Size(16, 16));
    frames["turned past.png"] = sheet::frame2(Rect(40, 40, 8, 32), true, Vec2::ZERO, Size(8, 32));
    frames["left.png"] = sheet::frame2(Rect(-2, 0, 8, 8), false, Vec2::ZERO, Size(8, 8));
    LogCapture logs;
    const std::string path = load("faulty.plist", sheet::sheetDict(frames, 2, "sheet.png"));
    EXPECT_NE(frame("good.png"), nullptr);
    for (const char* skipped : {"negative.png", "negative source.png", "nan.png", "infinite.png", "nan offset.png"})
        EXPECT_EQ(frame(skipped), nullptr) << skipped;
    // Reaching past the picture is reported but tolerated, unlike sizes and offsets that are
    // negative or not finite.
    for (const char* kept : {"past.png", "turned past.png", "left.png"}) EXPECT_NE(frame(kept), nullptr) << kept;
    // One line a bad frame, naming the sheet and the frame.
    ASSERT_EQ(logs.count(), 8u);
    for (const char* bad : {"negative.png", "negative source.png", "nan.png", "infinite.png", "nan offset.png",
                            "past.png", "turned past.png", "left.png"}) {
        // The search includes the opening quote, so that "past.png" does not also match the line
        // about "turned past.png". Together with the total of eight, this pins exactly one line to
        // each bad frame.
        int lines = 0;
        for (const std::string& line : logs.all()) {
            if (line.find(std::string("frame \"") + bad + "\"") != std::string::npos) {
                ++lines;
                EXPECT_NE(line.find("sheet \"" + path + "\""), std::string::npos) << line;
            }
        }
        EXPECT_EQ(lines, 1) << bad;
    }

    // Format 0 carries plain numbers.
    logs.clear();
    ValueMap zero;
    zero["nan0.png"] = format0(0, 0, nan, 16, 0, 0, 16, 16);
    zero["inf0.png"] = format0(inf, 0, 16, 16, 0, 0, 16, 16);
    zero["fine0.png"] = format0(0, 0, 16, 16, 0, 0, 16, 16);
    ValueMap dict = sheet::sheetDict(zero, 0);
    // Passing a texture that is already loaded keeps files out of this part, so both expected
    // lines come from the numbers themselves.
    cache()->addSpriteFramesWithDictionary(dict, frame("good.png")->getTexture());
    EXPECT_EQ(frame("nan0.png"), nullptr);
    EXPECT_EQ(frame("inf0.png"), nullptr);
    EXPECT_NE(frame("fine0.png"), nullptr);
    EXPECT_EQ(logs.count(), 2u);
}

TEST_F(SpriteFrameCacheTest, NinePatchFramesRegisterTheirInsetsClippedToThePicture) {
    ValueMap frames;
    // The first frame lies wholly inside the picture, while the second ends at 58 + 10 = 68 and so
    // reaches four pixels past the right edge.
    frames["button.9.png"] = sheet::frame2(Rect(0, 40, 10, 10), false, Vec2::ZERO, Size(10, 10));
    frames["edge.9.png"] = sheet::frame2(Rect(58, 40, 10, 10), false, Vec2::ZERO, Size(10, 10));
    LogCapture logs;
    load("nine.plist", sheet::sheetDict(frames, 2, "sheet.png"));
    SpriteFrame* button = frame("button.9.png");
    ASSERT_NE(button, nullptr);
    Texture2D* texture = button->getTexture();

    // The expected insets are worked out separately, by parsing the same rectangle of the same
    // picture, so the test does not depend on the picture's exact pixels.
    Image image;
    ASSERT_TRUE(image.initWithFile(files.dir.file("sheet.png")));
    NinePatchImageParser parser(&image, Rect(0, 40, 10, 10), false);
    const Rect expected = parser.parseCapInsets();
    // Without this check, insets that were empty on both sides would pass the comparison below.
    EXPECT_GT(expected.size.width, 0.0f);
    EXPECT_TRUE(texture->getCapInsetsForFrame(button).equals(expected));
    // The frame past the picture's right edge is read within the picture.
    ASSERT_NE(frame("edge.9.png"), nullptr);
    // The frame at the edge may well log that it passes the texture, so the lines are searched for
    // one word instead of being counted.
    for (const std::string& line : logs.all()) EXPECT_EQ(line.find("inside"), std::string::npos) << line;
}

TEST_F(SpriteFrameCacheTest, IntegerListsSplitAtSingleSpaces) {
    // A second space in a row, or a leading one, makes an empty piece that counts as 0, as does a
    // piece that does not start with a number. A mistyped list thus gets extra zeros and no error.
    const struct {
        const char* text;
        std::vector<int> expected;
    } cases[] = {{"1 2 3", {1, 2, 3}}, {"5", {5}},         {"4  7", {4, 0, 7}},
                 {" 8", {0, 8}},       {"x9 -3", {0, -3}}, {"", {0}}};
    for (const auto& c : cases) {
        // The list starts with a value in it, to show that parsing replaces the contents and does
        // not append to them.
        std::vector<int> out{42};
        cache()->parseIntegerList(c.text, out);
        EXPECT_EQ(out, c.expected) << '"' << c.text << '"';
    }
}

TEST_F(SpriteFrameCacheTest, TheDirectorsResetDestroysTheCache) {
    load("f2.plist", sheet::sheetDict(sheet::framesFormat2(), 2, "sheet.png"));
    SpriteFrame* red = frame("red.png");
    ASSERT_NE(red, nullptr);
    // The test's own reference lets the frame outlive the cache, so that its count can still be
    // read after the reset.
    red->retain();
    const unsigned int held = red->getReferenceCount();
    director->reset();
    // Exactly one reference goes away, the one the cache held.
    EXPECT_EQ(red->getReferenceCount(), held - 1);
    red->release();
    // A texture cache is created again after the reset, before frames are looked up once more.
    // That lookup gets a new, empty frame cache.
    director->createTextureCache();
    EXPECT_EQ(frame("red.png"), nullptr);
}

TEST_F(SpriteFrameCacheTest, FramesCloneWithoutTheirMesh) {
    ValueMap frames;
    frames["mesh.png"] = format3("{{0,0},{16,16}}", "{16,16}", {}, "0 0 16 0 0 16", "0 0 16 0 0 16", "0 1 2");
    load("mesh.plist", sheet::sheetDict(frames, 3, "sheet.png"));
    SpriteFrame* mesh = frame("mesh.png");
    SpriteFrame* copy = mesh->clone();
    ASSERT_NE(copy, nullptr);
    // The copy shares the texture and does not load another.
    EXPECT_EQ(copy->getTexture(), mesh->getTexture());
    EXPECT_TRUE(copy->getRectInPixels().equals(mesh->getRectInPixels()));
    // The copy is drawn as a plain quad, so code that clones a mesh frame loses its outline.
    EXPECT_FALSE(copy->hasPolygonInfo());

    // A frame naming a file loads its texture on demand.
    SpriteFrame* byName = SpriteFrame::create(files.dir.file("sheet.png"), Rect(0, 0, 8, 8));
    // The path leads to the texture that the sheet has already loaded, so both frames end up with
    // the same object.
    EXPECT_EQ(byName->getTexture(), mesh->getTexture());
}

}  // namespace
