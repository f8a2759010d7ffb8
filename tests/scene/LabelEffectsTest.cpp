/*
 * Checks shadows, outlines, glows and text colour on labels, in two ways. Bitmap-font labels use a
 * solid white font, are rendered, and the whole framebuffer is compared with a Surface on which
 * the expected rectangles were painted. System-font labels are mostly checked without drawing: a
 * test changes a setting, then reads back the FontDefinition, the effect type or the content-dirty
 * flag. That flag is meaningful only once earlier changes have been settled, so tests that look at
 * it call getContentSize or render first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ember/renderer/GLProgram.h"
#include "ember/renderer/GLProgramState.h"
#include "ember/renderer/SystemFontRenderer.h"
#include "tests/scene/LabelTestSupport.h"
#include "tests/support/LogCapture.h"

namespace ember::test {
namespace {

// A bitmap font of two solid white letters, so that a drawn pixel shows the colour it was drawn in:
// A is 6 x 6 at (0, 0) advancing 7, B is 4 x 6 at (8, 0) advancing 5; line height 6.
std::vector<FixtureGlyph> whiteGlyphs() {
    // A covers columns 0 to 5 and B starts at 8, so two transparent columns lie between the
    // letters on the page.
    const Color4B white(255, 255, 255, 255);
    return {{'A', 0, 0, 6, 6, 0, 0, 7, white}, {'B', 8, 0, 4, 6, 0, 0, 5, white}};
}

PngImage whitePage() {
    PngImage png;
    png.width = fixture::kPageWidth;
    png.height = fixture::kPageHeight;
    png.rgba.assign(static_cast<size_t>(png.width) * png.height * 4, 0);
    for (const FixtureGlyph& g : whiteGlyphs()) {
        for (int y = g.y; y < g.y + g.height; ++y) {
            for (int x = g.x; x < g.x + g.width; ++x) {
                std::fill_n(&png.rgba[(static_cast<size_t>(y) * png.width + x) * 4], 4, 255);
            }
        }
    }
    return png;
}

// A surface of the test context's size, rows bottom to top, that rectangles are painted into.
struct Surface {
    // Pixels that are not painted keep Color4B's default value and are compared with the cleared
    // background.
    std::vector<Color4B> pixels = std::vector<Color4B>(static_cast<size_t>(kGLTestSize) * kGLTestSize);

    // Overwrites without blending, so the order of calls decides what lies on top. The rectangle
    // must fit the surface: an x past the right edge would land in the next row.
    void fill(int left, int bottom, int width, int height, const Color4B& color) {
        for (int y = bottom; y < bottom + height; ++y) {
            for (int x = left; x < left + width; ++x) pixels[static_cast<size_t>(y) * kGLTestSize + x] = color;
        }
    }
};

// Half-transparent green (0, 255, 0, 128) becomes (0, 128, 0, 128), while a colour with alpha 255
// is unchanged.
Color4B premultiplied(const Color4B& c) {
    const auto scale = [&](uint8_t v) { return static_cast<uint8_t>(v * c.a / 255); };
    return Color4B(scale(c.r), scale(c.g), scale(c.b), c.a);
}

// "A" of the white font with its bottom-left corner at (left, bottom), over its shadow.
Surface shadowedA(int left, int bottom, int dx, int dy, const Color4B& shadow) {
    // The shadow goes first because the text covers it. With A at (10, 20) and an offset of (4,
    // -4), the shadow fills x 14 to 19 and y 16 to 21, and the letter hides its corner at x 14 to
    // 15, y 20 to 21. Overwriting matches blending here since the text is opaque.
    Surface surface;
    surface.fill(left + dx, bottom + dy, 6, 6, premultiplied(shadow));
    surface.fill(left, bottom, 6, 6, Color4B::WHITE);
    return surface;
}

class LabelEffectsTest : public LabelGLTest {
protected:
    void SetUp() override {
        LabelGLTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so without this
        // check the font would be written on a fixture that is not ready.
        if (HasFatalFailure()) return;
        fonts.writePage("white.png", whitePage());
        whiteFnt = fonts.write("white.fnt", fixture::fntText(whiteGlyphs(), {}, "white.png", 6));
    }

    // "A" of the white font with its bottom-left corner at (10, 20), in the scene.
    LabelProbe* whiteLabel(const std::string& text = "A") {
        LabelProbe* label = LabelProbe::create();
        EXPECT_TRUE(label->setBMFontFilePath(whiteFnt));
        label->setString(text);
        label->setAnchorPoint(Vec2::ZERO);
        label->setPosition(Vec2(10, 20));
        scene->addChild(label);
        return label;
    }

    ::testing::AssertionResult drawn(const Surface& expected) {
        // The whole frame is compared, so stray pixels outside the expected rectangles fail too. A
        // difference of 1 is let through for rounding. Index i is column i % kGLTestSize of row i
        // / kGLTestSize, counted from the bottom.
        const std::vector<Color4B> actual = readPixels();
        int mismatches = 0;
        std::string first;
        for (size_t i = 0; i < actual.size(); ++i) {
            if (colorNear(actual[i], expected.pixels[i], 1)) continue;
            if (mismatches++ == 0) {
                first = "pixel (" + std::to_string(i % kGLTestSize) + ", " + std::to_string(i / kGLTestSize) +
                        ") " + std::string(colorNear(actual[i], expected.pixels[i], 1).message());
            }
        }
        if (mismatches == 0) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << mismatches << " pixels differ, the first " << first;
    }

    // Tests compare the returned pointer with the label's own state, which works as long as a key
    // leads to one shared object.
    const GLProgramState* programState(const char* key) { return GLProgramState::getForProgramKey(key); }

    std::string whiteFnt;
};

TEST_F(LabelEffectsTest, ABitmapFontShadowIsDrawnOffsetInTheShadowColourUnderTheText) {
    const Color4B shadows[] = {Color4B(0, 255, 0, 255), Color4B(0, 255, 0, 128), Color4B(200, 100, 50, 255)};
    for (const Color4B& shadow : shadows) {
        SCOPED_TRACE(std::to_string(shadow.r) + "," + std::to_string(shadow.a));
        // The label of the previous colour would otherwise be drawn too and spoil both the count
        // and the pixels.
        scene->removeAllChildren();
        LabelProbe* label = whiteLabel();
        label->enableShadow(shadow, Size(4, -4), 0);
        EXPECT_EQ(render(), 2);
        savePNG("label_effects_shadow");
        EXPECT_TRUE(drawn(shadowedA(10, 20, 4, -4, shadow)));
        // The shadow colour must not remain in the quads, which the text is drawn from as well.
        EXPECT_EQ(label->pageQuads()[0].tl.colors, Color4B::WHITE);
    }
}

TEST_F(LabelEffectsTest, ABitmapFontLabelMovedAfterItsShadowWasSetDrawsBothAtTheNewPlace) {
    LabelProbe* label = whiteLabel();
    label->enableShadow(Color4B(0, 0, 255, 255), Size(-3, 5), 0);
    render();
    // The first render has already placed the shadow at the old position. Now the letter belongs
    // at (30, 10) and the shadow at (27, 15); a shadow placement kept from before would show.
    label->setPosition(Vec2(30, 10));
    EXPECT_EQ(render(), 2);
    EXPECT_TRUE(drawn(shadowedA(30, 10, -3, 5, Color4B(0, 0, 255, 255))));
}

TEST_F(LabelEffectsTest, WithoutItsShadowABitmapFontLabelDrawsWhereItDidBefore) {
    LabelProbe* label = whiteLabel();
    label->enableShadow(Color4B(0, 255, 0, 255), Size(4, -4), 0);
    render();
    // The shadow has been drawn once by now, so this also checks that nothing of that drawing is
    // left: one draw instead of two, and the plain program.
    label->disableEffect(LabelEffect::SHADOW);
    EXPECT_FALSE(label->isShadowEnabled());
    EXPECT_EQ(label->getGLProgramState(), programState(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
    EXPECT_EQ(render(), 1);
    Surface plain;
    plain.fill(10, 20, 6, 6, Color4B::WHITE);
    EXPECT_TRUE(drawn(plain));

    // And again with it.
    label->enableShadow(Color4B(0, 255, 0, 255), Size(4, -4), 0);
    EXPECT_EQ(render(), 2);
    EXPECT_TRUE(drawn(shadowedA(10, 20, 4, -4, Color4B(0, 255, 0, 255))));
}

TEST_F(LabelEffectsTest, OutlinesAndGlowsLeaveBitmapFontLettersAsTheyAre) {
    LabelProbe* label = whiteLabel("AB");
    render();
    const GLProgramState* program = label->getGLProgramState();

    // With no outline on, a size of 0 changes nothing, and neither does the glow below. The render
    // above left the content clean, so a dirty flag here could come only from these calls.
    label->enableOutline(Color4B(255, 0, 0, 255), 0);
    EXPECT_EQ(label->getLabelEffectType(), LabelEffect::NORMAL);
    EXPECT_FALSE(label->contentDirty());

    label->enableGlow(Color4B(255, 0, 0, 255));
    EXPECT_EQ(label->getLabelEffectType(), LabelEffect::NORMAL);
    EXPECT_FALSE(label->contentDirty());
    EXPECT_EQ(label->getGLProgramState(), program);

    // A real size is recorded as the effect type, yet the program and the pixels stay as they
    // were.
    label->enableOutline(Color4B(255, 0, 0, 255), 2);
    EXPECT_EQ(label->getLabelEffectType(), LabelEffect::OUTLINE);
    EXPECT_EQ(label->getGLProgramState(), program);
    EXPECT_EQ(render(), 1);
    Surface expected;
    expected.fill(10, 20, 6, 6, Color4B::WHITE);
    // B starts at 17, the left edge of A at 10 plus its advance of 7.
    expected.fill(17, 20, 4, 6, Color4B::WHITE);
    EXPECT_TRUE(drawn(expected));

    label->disableEffect(LabelEffect::NORMAL);
    EXPECT_EQ(label->getLabelEffectType(), LabelEffect::OUTLINE);
    label->disableEffect(LabelEffect::OUTLINE);
    EXPECT_EQ(label->getLabelEffectType(), LabelEffect::NORMAL);
}

TEST_F(LabelEffectsTest, DisablingEveryEffectTakesTheShadowAndTheOutline) {
    for (const bool all : {true, false}) {
        SCOPED_TRACE(all ? "disableEffect(ALL)" : "disableAllEffects");
        LabelProbe* label = LabelProbe::create();
        label->setString("Hello");
        label->enableOutline(Color4B(255, 0, 0, 255), 2);
        label->enableShadow(Color4B(0, 0, 0, 255), Size(2, -2), 0);
        if (all) {
            label->disableEffect(LabelEffect::ALL);
        } else {
            label->disableAllEffects();
        }
        EXPECT_FALSE(label->isShadowEnabled());
        EXPECT_EQ(label->getLabelEffectType(), LabelEffect::NORMAL);
        EXPECT_FALSE(label->getFontDefinition().stroke.enabled);
    }
}

// ---- System-font settings (no text drawing needed) ----

TEST_F(LabelEffectsTest, TheFontDefinitionDescribesTheSystemFontLabel) {
    // The fractional size shows that the definition reports whole sizes: 20.7 comes back as 20,
    // cut and not rounded.
    Label* label =
        Label::createWithSystemFont("Hi", "Marker Felt", 20.7f, Size(50, 30), TextHAlignment::CENTER,
                                    TextVAlignment::BOTTOM);
    label->setTextColor(Color4B(10, 20, 30, 40));
    FontDefinition d = label->getFontDefinition();
    EXPECT_EQ(d.fontName, "Marker Felt");
    EXPECT_EQ(d.fontSize, 20);
    EXPECT_EQ(d.alignment, TextHAlignment::CENTER);
    EXPECT_EQ(d.verticalAlignment, TextVAlignment::BOTTOM);
    EXPECT_TRUE(sizeEq(d.dimensions, Size(50, 30)));
    EXPECT_EQ(d.fillColor, Color3B(10, 20, 30));
    EXPECT_EQ(d.fontAlpha, 40);
    EXPECT_FALSE(d.shadow.enabled);
    EXPECT_FALSE(d.stroke.enabled);

    // The definition reports the outline but not the shadow, which stays off in it although the
    // label has one. The outline's alpha of 25 is kept apart from its three-channel colour.
    label->enableShadow(Color4B(0, 0, 0, 255), Size(2, -2), 0);
    label->enableOutline(Color4B(200, 100, 50, 25), 3);
    d = label->getFontDefinition();
    EXPECT_FALSE(d.shadow.enabled);
    EXPECT_TRUE(d.stroke.enabled);
    EXPECT_EQ(d.stroke.size, 3);
    EXPECT_EQ(d.stroke.color, Color3B(200, 100, 50));
    EXPECT_EQ(d.stroke.alpha, 25);
}

TEST_F(LabelEffectsTest, AFontDefinitionSetsFontColourOutlineAndShadow) {
    FontDefinition d;
    d.fontName = "Helvetica";
    d.fontSize = 18;
    d.alignment = TextHAlignment::RIGHT;
    d.verticalAlignment = TextVAlignment::CENTER;
    d.dimensions = Size(80, 40);
    d.fillColor = Color3B(1, 2, 3);
    d.fontAlpha = 200;
    d.stroke.enabled = true;
    // Comes back as 2, so the stroke size loses its fraction just as the font size does.
    d.stroke.size = 2.7f;
    d.stroke.color = Color3B(9, 8, 7);
    d.stroke.alpha = 100;
    d.shadow.enabled = true;
    d.shadow.offset = Size(3, -1);
    d.shadow.opacity = 0.5f;

    LabelProbe* label = LabelProbe::create();
    label->setFontDefinition(d);
    EXPECT_EQ(label->getSystemFontName(), "Helvetica");
    EXPECT_EQ(label->getSystemFontSize(), 18.0f);
    EXPECT_EQ(label->getTextColor(), Color4B(1, 2, 3, 200));
    EXPECT_TRUE(label->isShadowEnabled());
    EXPECT_TRUE(sizeEq(label->getShadowOffset(), Size(3, -1)));
    EXPECT_EQ(label->getLabelEffectType(), LabelEffect::OUTLINE);

    const FontDefinition back = label->getFontDefinition();
    EXPECT_EQ(back.alignment, TextHAlignment::RIGHT);
    EXPECT_EQ(back.verticalAlignment, TextVAlignment::CENTER);
    EXPECT_TRUE(sizeEq(back.dimensions, Size(80, 40)));
    EXPECT_TRUE(back.stroke.enabled);
    EXPECT_EQ(back.stroke.size, 2.0f);
    EXPECT_EQ(back.stroke.color, Color3B(9, 8, 7));
    EXPECT_EQ(back.stroke.alpha, 100);
}

TEST_F(LabelEffectsTest, ADefinitionThatOnlyRealignsTheTextStillRedrawsIt) {
    LabelProbe* label = LabelProbe::create();
    label->setString("Hi");
    FontDefinition d = label->getFontDefinition();
    // Settles the content and so clears the dirty flag set by the new text. Applying the same
    // definition must then leave it clear, while a change of alignment alone must set it.
    label->getContentSize();
    ASSERT_FALSE(label->contentDirty());
    label->setFontDefinition(d);
    EXPECT_FALSE(label->contentDirty());
    d.alignment = TextHAlignment::RIGHT;
    label->setFontDefinition(d);
    EXPECT_TRUE(label->contentDirty());
    EXPECT_EQ(label->getFontDefinition().alignment, TextHAlignment::RIGHT);
}

TEST_F(LabelEffectsTest, AnOutlineSwitchedOffComesBackWithTheSameSettings) {
    LabelProbe* label = LabelProbe::create();
    label->enableOutline(Color4B(255, 0, 0, 255), 2);
    label->disableEffect(LabelEffect::OUTLINE);
    EXPECT_FALSE(label->getFontDefinition().stroke.enabled);
    // Same colour and size as before on purpose: a check that compared just the stored settings
    // would see no change and leave the outline off.
    label->enableOutline(Color4B(255, 0, 0, 255), 2);
    EXPECT_EQ(label->getLabelEffectType(), LabelEffect::OUTLINE);
    EXPECT_TRUE(label->getFontDefinition().stroke.enabled);
    EXPECT_EQ(label->getFontDefinition().stroke.size, 2.0f);
    // A size of 0 on an outline that is on recolours it and drops the stroke.
    label->enableOutline(Color4B(0, 0, 255, 255), 0);
    EXPECT_EQ(label->getLabelEffectType(), LabelEffect::OUTLINE);
    EXPECT_FALSE(label->getFontDefinition().stroke.enabled);
}

TEST_F(LabelEffectsTest, DefinitionsOutOfRangeAreHeldInRange) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The outline column says whether the size leaves a stroke: 1e30 and infinity do, NaN and -3
    // do not. The blur is NaN in all four cases, and the shadow still has to be on.
    const struct {
        float opacity;
        float strokeSize;
        uint8_t alpha;
        bool outline;
    } cases[] = {
        {nan, 1e30f, 0, true},
        {5.0f, nan, 255, false},
        {-1.0f, -3.0f, 0, false},
        {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(), 255, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.opacity) + " " + std::to_string(c.strokeSize));
        FontDefinition d;
        d.stroke.enabled = true;
        d.stroke.size = c.strokeSize;
        d.shadow.enabled = true;
        d.shadow.opacity = c.opacity;
        d.shadow.blur = nan;
        LabelProbe* label = LabelProbe::create();
        label->setFontDefinition(d);
        EXPECT_EQ(label->getLabelEffectType() == LabelEffect::OUTLINE, c.outline);
        if (c.outline) {
            // A huge or infinite size is held at some large value; the test asks for more than 1e9
            // and does not fix the limit.
            EXPECT_GT(label->outlineSize(), 1e9f);
        }
        EXPECT_TRUE(label->isShadowEnabled());
        // The definition the label gives back is as sound as the one it took.
        const FontDefinition back = label->getFontDefinition();
        EXPECT_EQ(back.stroke.enabled, c.outline);
    }
}

TEST_F(LabelEffectsTest, OnlySystemFontLabelsRedrawForANewTextColour) {
    LabelProbe* system = LabelProbe::create();
    system->setString("Hi");
    // Without this call the flag would still be set by setString, and the check after the colour
    // change would pass for the wrong reason. For the bitmap label below, the same leftover would
    // make its check fail.
    system->getContentSize();
    system->setTextColor(Color4B(255, 0, 0, 255));
    EXPECT_TRUE(system->contentDirty());

    LabelProbe* bitmap = whiteLabel();
    bitmap->getContentSize();
    bitmap->setTextColor(Color4B(255, 0, 0, 255));
    EXPECT_FALSE(bitmap->contentDirty());
    EXPECT_EQ(bitmap->getTextColor(), Color4B(255, 0, 0, 255));
}

TEST_F(LabelEffectsTest, WithoutTextDrawingASystemFontLabelIsEmptyAndSaysSo) {
    setSystemFontRenderer(nullptr);
    // Capturing has to start before getContentSize, which is where the label tries to build its
    // text and logs that it cannot. With no text there is neither a text sprite nor a shadow node,
    // although a shadow was asked for.
    LogCapture log;
    LabelProbe* label = LabelProbe::create();
    label->setString("Hello");
    label->enableShadow(Color4B(0, 0, 0, 255), Size(2, -2), 0);
    scene->addChild(label);
    EXPECT_TRUE(sizeEq(label->getContentSize(), Size::ZERO));
    EXPECT_EQ(label->textSprite(), nullptr);
    EXPECT_EQ(label->shadowNode(), nullptr);
    EXPECT_EQ(render(), 0);
    bool said = false;
    for (const std::string& line : log.all()) {
        // rfind with position 0 can match only at the start of the line, so this is a prefix test;
        // one such line among those logged is enough.
        said = said || line.rfind("Label::createSpriteForSystemFont: ", 0) == 0;
    }
    EXPECT_TRUE(said);
}

}  // namespace
}  // namespace ember::test
