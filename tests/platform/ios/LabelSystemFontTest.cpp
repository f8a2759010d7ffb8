/*
 * Draws labels with the platform's font renderer into a GL scene and compares the frame, pixel by
 * pixel, with one composed on the CPU. The expected side asks the device for the bitmap of the
 * same text and font definition and lays it on a blank surface, so the comparison covers the
 * label's placement, layering and blending rather than the glyph shapes. Frame checks read back
 * what was last drawn, so a test renders before it compares. Other tests look at the label's
 * sprites directly: which texture they share, when one is replaced and which settings reach them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ember/platform/ios/Device.h"
#include "ember/renderer/SystemFontRenderer.h"
#include "ember/renderer/Texture2D.h"
#include "ember/scene/FontFreeType.h"
#include "ember/scene/MenuItemFont.h"
#include "tests/scene/LabelTestSupport.h"
#include "tests/support/PinnedFonts.h"
#include "tests/support/TextPixels.h"

namespace ember::test {
namespace {

// One text drawn by the platform: premultiplied RGBA rows from the top.
struct Bitmap {
    // Stays empty when the device returns no data, so tests check the width before relying on a
    // comparison.
    std::vector<Color4B> pixels;
    int width = 0;
    int height = 0;

    // Does no range check. In a bitmap 10 wide, (3, 2) is index 23, the fourth pixel of the third
    // row from the top.
    const Color4B& at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

Bitmap bitmapOf(const std::string& text, const FontDefinition& definition) {
    Bitmap bitmap;
    bool premultiplied = false;
    const Data data = Device::getTextBitmap(text.c_str(), definition, Device::TextAlign::TOP_LEFT, &bitmap.width,
                                            &bitmap.height, &premultiplied);
    const auto* bytes = reinterpret_cast<const Color4B*>(data.getBytes());
    // Four bytes make one pixel, so the byte count is divided by 4.
    if (!data.isNull()) bitmap.pixels.assign(bytes, bytes + data.getSize() / 4);
    return bitmap;
}

// What the context shows: rows bottom to top; bitmaps are laid over it as premultiplied blending
// does, their bottom-left corner at (left, bottom).
struct Surface {
    std::vector<Color4B> pixels = std::vector<Color4B>(static_cast<size_t>(kGLTestSize) * kGLTestSize);

    // Call it for the lowest layer first, since each call blends over what is already there.
    void over(const Bitmap& bitmap, int left, int bottom) {
        for (int row = 0; row < bitmap.height; ++row) {
            // Flips the rows: a bitmap 10 high at bottom 20 puts its row 0 at y 29 and its row 9
            // at y 20.
            const int y = bottom + bitmap.height - 1 - row;
            for (int column = 0; column < bitmap.width; ++column) {
                const int x = left + column;
                // Without this clipping, an x past the right edge would land in the next row of
                // the surface.
                if (x < 0 || y < 0 || x >= kGLTestSize || y >= kGLTestSize) continue;
                const Color4B& s = bitmap.at(column, row);
                Color4B& d = pixels[static_cast<size_t>(y) * kGLTestSize + x];
                const auto blend = [&](uint8_t sc, uint8_t dc) {
                    // Adding 127 rounds the division to nearest. Half-covered white (128, alpha
                    // 128) over white gives 128 + 127 = 255. The min keeps a channel larger than
                    // its alpha from wrapping in the cast.
                    return static_cast<uint8_t>(std::min(255, sc + (dc * (255 - s.a) + 127) / 255));
                };
                d = Color4B(blend(s.r, d.r), blend(s.g, d.g), blend(s.b, d.b), blend(s.a, d.a));
            }
        }
    }
};

class LabelSystemFontTest : public SpriteGLTest {
protected:
    void SetUp() override {
        SpriteGLTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be
        // checked here before going on.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(usePinnedFonts());
        Device::installSystemFontRenderer();
    }
    void TearDown() override {
        // The renderer is global state, so it is taken out again before the next test.
        setSystemFontRenderer(nullptr);
        SpriteGLTest::TearDown();
    }

    // A left- and top-aligned system-font label with its bottom-left corner at (left, bottom), in the
    // scene.
    LabelProbe* systemLabel(const std::string& text, float size, int left, int bottom,
                            const std::string& font = "Helvetica") {
        LabelProbe* label = LabelProbe::create();
        label->setSystemFontName(font);
        label->setSystemFontSize(size);
        label->setString(text);
        // With the anchor at zero the position is the bottom-left corner, so a test can pass the
        // same left and bottom to Surface::over.
        label->setAnchorPoint(Vec2::ZERO);
        label->setPosition(Vec2(static_cast<float>(left), static_cast<float>(bottom)));
        scene->addChild(label);
        return label;
    }

    ::testing::AssertionResult drawn(const Surface& expected, int tolerance = 1) {
        const std::vector<Color4B> actual = readPixels();
        int mismatches = 0;
        std::string first;
        for (size_t i = 0; i < actual.size(); ++i) {
            if (colorNear(actual[i], expected.pixels[i], tolerance)) continue;
            // Only the first mismatch is described. Index kGLTestSize + 3 is reported as (3, 1),
            // with y counted from the bottom.
            if (mismatches++ == 0) {
                first = "(" + std::to_string(i % kGLTestSize) + ", " + std::to_string(i / kGLTestSize) + ") " +
                        colorNear(actual[i], expected.pixels[i], tolerance).message();
            }
        }
        if (mismatches == 0) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << mismatches << " pixels differ, the first at " << first;
    }

    // Pixels of the surface whose colour is mostly the given channel (0 red, 1 green, 2 blue).
    int pixelsMostly(int channel) {
        int count = 0;
        for (const Color4B& c : readPixels()) {
            const int v[3] = {c.r, c.g, c.b};
            // The modulo picks the two other channels: for blue (2) they are 0 and 1. (200, 10,
            // 10) counts as red, while white and blended edge colours such as (200, 60, 10) do not
            // count.
            if (v[channel] > 100 && v[(channel + 1) % 3] < 40 && v[(channel + 2) % 3] < 40) ++count;
        }
        return count;
    }
};

TEST_F(LabelSystemFontTest, ALabelShowsThePlatformsBitmapOfItsText) {
    LabelProbe* label = systemLabel("Hi", 24, 4, 10);
    const Bitmap expected = bitmapOf("Hi", label->getFontDefinition());
    ASSERT_GT(expected.width, 0);
    EXPECT_TRUE(sizeEq(label->getContentSize(), Size(expected.width, expected.height)));
    EXPECT_EQ(render(), 1);
    savePNG("label_system_font_hi");
    Surface surface;
    surface.over(expected, 4, 10);
    EXPECT_TRUE(drawn(surface));

    // The label's opacity and colour reach the sprite.
    label->setOpacity(0);
    // At zero opacity the sprite still costs its draw, but leaves the frame blank.
    EXPECT_EQ(render(), 1);
    EXPECT_TRUE(drawn(Surface()));
}

TEST_F(LabelSystemFontTest, AShadowAndAnOutlineAreDrawnUnderAndAroundTheText) {
    LabelProbe* label = systemLabel("Hi", 20, 6, 20);
    // Taken before the outline is enabled, as the base for the size check below.
    const Size plain = label->getContentSize();
    label->setTextColor(Color4B(255, 255, 255, 255));
    label->enableOutline(Color4B(255, 0, 0, 255), 2);
    label->enableShadow(Color4B(0, 0, 255, 255), Size(3, -3), 0);
    EXPECT_EQ(render(), 2);
    savePNG("label_system_font_shadow_outline");

    // The stroke widens the text by 2 on every side.
    EXPECT_TRUE(sizeEq(label->getContentSize(), Size(plain.width + 4, plain.height + 4)));
    const FontDefinition text = label->getFontDefinition();
    ASSERT_TRUE(text.stroke.enabled);
    FontDefinition shadow = text;
    // The shadow is the whole outlined shape in one colour, so fill and stroke both turn blue.
    shadow.fillColor = shadow.stroke.color = Color3B(0, 0, 255);
    Surface surface;
    // The offset (3, -3) moves the shadow from (6, 20) to (9, 17). It is laid down first because
    // the text covers it.
    surface.over(bitmapOf("Hi", shadow), 9, 17);
    surface.over(bitmapOf("Hi", text), 6, 20);
    EXPECT_TRUE(drawn(surface));
    EXPECT_GT(pixelsMostly(0), 20);
    EXPECT_GT(pixelsMostly(2), 20);
}

TEST_F(LabelSystemFontTest, ATrueTypeLabelGivenAFontDefinitionDrawsItsSystemFontText) {
    // Another size, and the very name and size the label had stored.
    for (const int size : {20, 12}) {
        SCOPED_TRACE(size);
        LabelProbe* label = LabelProbe::create();
        ASSERT_TRUE(label->setTTFConfig(TTFConfig("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 20)));
        label->setString("Hi");
        label->setAnchorPoint(Vec2::ZERO);
        label->setPosition(Vec2(6, 20));
        scene->addChild(label);
        EXPECT_EQ(render(), 1);

        FontDefinition definition;
        definition.fontName = "Helvetica";
        definition.fontSize = size;
        definition.alignment = TextHAlignment::LEFT;
        definition.stroke.enabled = true;
        definition.stroke.size = 2;
        definition.stroke.color = Color3B(255, 0, 0);
        label->setFontDefinition(definition);
        EXPECT_EQ(render(), 1);
        savePNG("label_ttf_given_font_definition_" + std::to_string(size));
        // The label has switched from glyphs in an atlas to a single sprite showing the platform's
        // bitmap.
        EXPECT_EQ(label->labelType(), LabelType::STRING_TEXTURE);
        EXPECT_EQ(label->getFontAtlas(), nullptr);
        ASSERT_NE(label->textSprite(), nullptr);
        Surface surface;
        surface.over(bitmapOf("Hi", definition), 6, 20);
        EXPECT_TRUE(drawn(surface));
        EXPECT_GT(pixelsMostly(0), 10) << "the stroke";
        // Otherwise the next round would draw two labels and its draw count and pixels would not
        // match.
        scene->removeChild(label);
    }
    FontFreeType::shutdownFreeType();
}

TEST_F(LabelSystemFontTest, ChineseIsDrawnThroughTheFallbackFont) {
    LabelProbe* label = systemLabel("中文", 20, 2, 20);
    EXPECT_EQ(render(), 1);
    savePNG("label_system_font_chinese");
    FontDefinition direct = label->getFontDefinition();
    // Naming the CJK family directly gives the bitmap that the Helvetica label is expected to
    // reach by fallback.
    direct.fontName = kPinnedCJKFamily;
    const Bitmap cjk = bitmapOf("中文", direct);
    ASSERT_GT(cjk.width, 0);
    Surface surface;
    surface.over(cjk, 2, 20);
    EXPECT_TRUE(drawn(surface));
    const std::vector<Color4B> pixels = readPixels();
    // Two blank images would also compare equal, so the ink is measured as well. At size 20, a
    // width above 30 takes both characters.
    const InkBox ink = inkBox(reinterpret_cast<const unsigned char*>(pixels.data()), kGLTestSize, kGLTestSize, 128);
    EXPECT_GT(ink.width(), 30);
    EXPECT_GT(ink.height(), 14);
}

TEST_F(LabelSystemFontTest, AShadowInTheTextsOwnColourSharesItsTexture) {
    LabelProbe* label = systemLabel("Hi", 20, 4, 20);
    label->enableShadow(Color4B(255, 255, 255, 255), Size(2, -2), 0);
    ASSERT_NE(label->shadowNode(), nullptr);
    EXPECT_EQ(label->shadowNode()->getTexture(), label->textSprite()->getTexture());
    // One texture, one program, one blend: the two sprites share a draw.
    EXPECT_EQ(render(), 1);

    // Black differs from the text colour, so the shadow needs a bitmap of its own, and the second
    // texture breaks the shared draw.
    label->enableShadow(Color4B(0, 0, 0, 255), Size(2, -2), 0);
    ASSERT_NE(label->shadowNode(), nullptr);
    EXPECT_NE(label->shadowNode()->getTexture(), label->textSprite()->getTexture());
    EXPECT_EQ(render(), 2);
}

TEST_F(LabelSystemFontTest, TheLabelsBlendOrderAndCameraReachBothSprites) {
    LabelProbe* label = systemLabel("Hi", 20, 4, 20);
    label->setBlendFunc(BlendFunc::STRAIGHT);
    label->setGlobalZOrder(3);
    label->setCameraMask(4);
    label->setColor(Color3B(10, 20, 30));
    // Enabled last, so the shadow must pick up settings made on the label before it was asked for.
    label->enableShadow(Color4B(0, 0, 0, 255), Size(2, -2), 0);
    for (Sprite* sprite : {label->textSprite(), label->shadowNode()}) {
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->getBlendFunc().src, BlendFunc::STRAIGHT.src);
        EXPECT_EQ(sprite->getBlendFunc().dst, BlendFunc::STRAIGHT.dst);
        EXPECT_EQ(sprite->getGlobalZOrder(), 3);
        EXPECT_EQ(sprite->getCameraMask(), 4);
        EXPECT_EQ(sprite->getDisplayedColor(), Color3B(10, 20, 30));
        // Both sprites hang by their bottom-left corner, which lets the shadow's position equal
        // its offset.
        EXPECT_EQ(sprite->getAnchorPoint(), Vec2::ZERO);
    }
}

TEST_F(LabelSystemFontTest, ANewShadowOffsetMovesTheShadowAndANewColourRedrawsIt) {
    LabelProbe* label = systemLabel("Hi", 20, 4, 20);
    label->getContentSize();
    label->enableShadow(Color4B(0, 0, 0, 255), Size(2, -2), 0);
    Sprite* shadow = label->shadowNode();
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->getPosition(), Vec2(2, -2));
    // Keeps the old sprite alive past its replacement. If it were freed, a new sprite could get
    // the same address and the pointer comparison below would mean nothing.
    shadow->retain();

    label->enableShadow(Color4B(0, 0, 0, 255), Size(5, -1), 0);
    EXPECT_EQ(label->shadowNode(), shadow);
    EXPECT_EQ(shadow->getPosition(), Vec2(5, -1));

    label->enableShadow(Color4B(0, 255, 0, 255), Size(5, -1), 0);
    // The colour is part of the shadow's bitmap, so a new one brings a new sprite, while a new
    // offset only moves the existing one.
    EXPECT_NE(label->shadowNode(), shadow);
    EXPECT_EQ(label->shadowNode()->getPosition(), Vec2(5, -1));
    shadow->release();
    render();
    EXPECT_GT(pixelsMostly(1), 20);

    label->disableEffect(LabelEffect::SHADOW);
    EXPECT_EQ(label->shadowNode(), nullptr);
    EXPECT_EQ(render(), 1);
    EXPECT_EQ(pixelsMostly(1), 0);
}

TEST_F(LabelSystemFontTest, ANewTextColourOrNoOutlineRedrawsTheText) {
    LabelProbe* label = systemLabel("Hi", 20, 4, 20);
    label->enableOutline(Color4B(0, 0, 255, 255), 2);
    const Size outlined = label->getContentSize();
    render();
    EXPECT_GT(pixelsMostly(2), 20);

    label->disableEffect(LabelEffect::OUTLINE);
    label->setTextColor(Color4B(0, 255, 0, 255));
    // Removing the stroke takes back 2 on each side, 4 in each direction.
    EXPECT_TRUE(sizeEq(label->getContentSize(), Size(outlined.width - 4, outlined.height - 4)));
    render();
    EXPECT_EQ(pixelsMostly(2), 0);
    EXPECT_GT(pixelsMostly(1), 20);
}

TEST_F(LabelSystemFontTest, DimensionsSizeTheLabelAndAlignTheTextInside) {
    // The label keeps its default position, so the 60 by 30 box starts at the frame's origin and
    // the ink limits below are also frame coordinates.
    Label* label = Label::createWithSystemFont("Hi", "Helvetica", 16, Size(60, 30), TextHAlignment::RIGHT,
                                               TextVAlignment::BOTTOM);
    label->setAnchorPoint(Vec2::ZERO);
    scene->addChild(label);
    EXPECT_TRUE(sizeEq(label->getContentSize(), Size(60, 30)));
    render();
    const std::vector<Color4B> pixels = readPixels();
    // Rows bottom to top here: the ink's "top" is its lowest row.
    const InkBox ink = inkBox(reinterpret_cast<const unsigned char*>(pixels.data()), kGLTestSize, kGLTestSize, 64);
    ASSERT_FALSE(ink.empty());
    EXPECT_GE(ink.right, 55);
    EXPECT_LE(ink.right, 60);
    EXPECT_LE(ink.top, 6);
    EXPECT_LT(ink.bottom, 30);
}

TEST_F(LabelSystemFontTest, AFontItemIsAsLargeAsItsRenderedText) {
    MenuItemFont* item = MenuItemFont::create("Play");
    ASSERT_NE(item, nullptr);
    auto* label = dynamic_cast<Label*>(item->getLabel());
    ASSERT_NE(label, nullptr);
    // Nothing is rendered here: the item must already have its full size when it is created.
    const Bitmap text = bitmapOf("Play", label->getFontDefinition());
    ASSERT_GT(text.width, 0);
    EXPECT_TRUE(sizeEq(item->getContentSize(), Size(text.width, text.height)));
}

}  // namespace
}  // namespace ember::test
