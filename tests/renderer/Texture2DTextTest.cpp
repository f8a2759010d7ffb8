/*
 * Checks how Texture2D::initWithText turns a string and a FontDefinition into a texture, with a
 * fake in place of the platform's text renderer. The fixture installs the fake before a test and
 * takes it out afterwards. A test calls initWithText, then reads the fake's static fields to see
 * what was asked of it, or the texture to see what became of the answer. Those fields are shared
 * by the tests, so SetUp resets the call count and the two that steer the answer.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "ember/renderer/SystemFontRenderer.h"
#include "ember/renderer/Texture2D.h"
#include "tests/support/GLTest.h"
#include "tests/support/LogCapture.h"

namespace ember {
namespace {

// Stands in for the platform: records what it is asked and answers a 3 x 2 bitmap (or nothing).
struct FakeTextRenderer {
    // Static because the renderer is installed as a plain function with no object behind it. text,
    // definition and alignment keep the values of the last call, even across tests.
    static inline int calls = 0;
    static inline std::string text;
    static inline FontDefinition definition;
    static inline unsigned char alignment = 0;
    static inline bool answerEmpty = false;
    // The width claimed, not the width sent: render answers the same 24 bytes (3 x 2 x 4) whatever
    // stands here, so 4 claims 32 bytes and makes the bitmap too short.
    static inline int answerWidth = 3;

    static Data render(const char* t, const FontDefinition& d, unsigned char a, int* width, int* height,
                       bool* premultiplied) {
        ++calls;
        text = t ? t : "";
        definition = d;
        alignment = a;
        *width = answerWidth;
        *height = 2;
        *premultiplied = true;
        // The size and the flag are already filled in, so only the data itself tells the caller
        // that there is no bitmap.
        if (answerEmpty) return Data();
        // Half-transparent red, premultiplied, then opaque green and blue, rows from the top.
        const unsigned char rows[] = {128, 0, 0, 128, 0, 255, 0, 255, 0, 0, 255, 255,
                                      255, 255, 255, 255, 0, 0, 0, 0, 64, 64, 64, 64};
        Data data;
        data.copy(rows, sizeof rows);
        return data;
    }
};

class Texture2DTextTest : public test::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        FakeTextRenderer::calls = 0;
        FakeTextRenderer::answerEmpty = false;
        FakeTextRenderer::answerWidth = 3;
        setSystemFontRenderer(&FakeTextRenderer::render);
    }
    void TearDown() override {
        // The renderer and the default pixel format outlive the test; left as they are, they would
        // reach the next one.
        setSystemFontRenderer(nullptr);
        Texture2D::setDefaultPixelFormat(PixelFormat::AUTO);
        GLTest::TearDown();
    }

    static FontDefinition definition(TextHAlignment h = TextHAlignment::CENTER,
                                     TextVAlignment v = TextVAlignment::TOP) {
        FontDefinition d;
        d.fontName = "Helvetica";
        d.fontSize = 20;
        d.alignment = h;
        d.verticalAlignment = v;
        return d;
    }
};

TEST_F(Texture2DTextTest, AlignmentsReachThePlatformAsNibbles) {
    const struct {
        TextHAlignment h;
        TextVAlignment v;
        // The high nibble is the vertical alignment, the low one the horizontal: 1 for top or
        // left, 2 for bottom or right, 3 for centre. RIGHT with TOP is therefore 0x12, and the
        // unknown horizontal value 9 is coded as right too.
        unsigned char code;
    } cases[] = {
        {TextHAlignment::LEFT, TextVAlignment::TOP, 0x11},     {TextHAlignment::RIGHT, TextVAlignment::BOTTOM, 0x22},
        {TextHAlignment::CENTER, TextVAlignment::CENTER, 0x33}, {TextHAlignment::CENTER, TextVAlignment::TOP, 0x13},
        {TextHAlignment::LEFT, TextVAlignment::CENTER, 0x31},  {TextHAlignment::RIGHT, TextVAlignment::TOP, 0x12},
        {TextHAlignment::LEFT, TextVAlignment::BOTTOM, 0x21},  {static_cast<TextHAlignment>(9), TextVAlignment::TOP, 0x12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.code));
        Texture2D texture;
        EXPECT_TRUE(texture.initWithText("Hi", definition(c.h, c.v)));
        EXPECT_EQ(FakeTextRenderer::alignment, c.code);
    }
    Texture2D texture;
    // An unknown vertical alignment, unlike a horizontal one, is refused before the renderer is
    // asked, so the count stays at the eight calls of the table.
    EXPECT_FALSE(texture.initWithText("Hi", definition(TextHAlignment::LEFT, static_cast<TextVAlignment>(5))));
    EXPECT_EQ(FakeTextRenderer::calls, 8);
}

TEST_F(Texture2DTextTest, TheDefinitionIsScaledToPixelsWithoutItsShadow) {
    environment.contentScaleFactor = 2;
    FontDefinition d = definition();
    d.dimensions = Size(100, 30.5f);
    d.stroke.enabled = true;
    d.stroke.size = 1.5f;
    d.shadow.enabled = true;
    d.shadow.offset = Size(3, -3);
    Texture2D texture;
    ASSERT_TRUE(texture.initWithText("Hello", d));
    const FontDefinition& asked = FakeTextRenderer::definition;
    EXPECT_EQ(FakeTextRenderer::text, "Hello");
    EXPECT_EQ(asked.fontName, "Helvetica");
    EXPECT_EQ(asked.fontSize, 40);
    EXPECT_EQ(asked.dimensions.width, 200);
    EXPECT_EQ(asked.dimensions.height, 61);
    EXPECT_TRUE(asked.stroke.enabled);
    EXPECT_EQ(asked.stroke.size, 3);
    // The shadow was enabled in d, yet the renderer is asked for none; the stroke is passed on,
    // scaled like the font size and the dimensions.
    EXPECT_FALSE(asked.shadow.enabled);
    // The texture is in pixels; its size in points follows the scale.
    EXPECT_EQ(texture.getPixelWidth(), 3);
    // 3 pixels at a scale of 2 are 1.5 points.
    EXPECT_EQ(texture.getContentSize().width, 1.5f);
}

TEST_F(Texture2DTextTest, AScaledFontSizePastTheIntsRangeIsHeldInIt) {
    environment.contentScaleFactor = 2;
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    const struct {
        int size;
        // kMax / 2 + 1 is 2^30, whose double is 2^31, one more than an int holds, so it is held at
        // kMax. 1 << 29 doubles to 2^30, which fits and passes unchanged.
        int pixels;
    } cases[] = {{kMax, kMax}, {kMax / 2 + 1, kMax}, {kMin, kMin}, {1 << 29, 1 << 30}, {-7, -14}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        FontDefinition d = definition();
        d.fontSize = c.size;
        Texture2D texture;
        // The result is left unchecked: only the size the renderer was asked for matters here.
        texture.initWithText("Hi", d);
        EXPECT_EQ(FakeTextRenderer::definition.fontSize, c.pixels);
    }
}

TEST_F(Texture2DTextTest, TheBitmapBecomesAPremultipliedRGBATexture) {
    Texture2D texture;
    ASSERT_TRUE(texture.initWithText("Hi", definition()));
    EXPECT_EQ(texture.getPixelFormat(), PixelFormat::RGBA8888);
    EXPECT_EQ(texture.getPixelWidth(), 3);
    EXPECT_EQ(texture.getPixelHeight(), 2);
    EXPECT_TRUE(texture.hasPremultipliedAlpha());
    // Indices 0 and 2 are the two ends of the first row, 5 is the end of the second. With no
    // tolerance, the red of 128 also shows that the colour was not multiplied by its alpha again,
    // which would give about 64.
    const std::vector<Color4B> texels = test::readTexels(texture.getName(), 3, 2);
    ASSERT_EQ(texels.size(), 6u);
    EXPECT_TRUE(test::colorNear(texels[0], Color4B(128, 0, 0, 128), 0));
    EXPECT_TRUE(test::colorNear(texels[2], Color4B(0, 0, 255, 255), 0));
    EXPECT_TRUE(test::colorNear(texels[5], Color4B(64, 64, 64, 64), 0));
}

TEST_F(Texture2DTextTest, ADefaultPixelFormatOtherThanRGBA8888ConvertsTheBitmap) {
    Texture2D::setDefaultPixelFormat(PixelFormat::RGBA4444);
    Texture2D texture;
    ASSERT_TRUE(texture.initWithText("Hi", definition()));
    EXPECT_EQ(texture.getPixelFormat(), PixelFormat::RGBA4444);
    EXPECT_EQ(texture.getBitsPerPixel(), 16u);
    EXPECT_TRUE(texture.hasPremultipliedAlpha());
}

TEST_F(Texture2DTextTest, NoTextNoRendererOrNoBitmapMakesNoTexture) {
    Texture2D texture;
    EXPECT_FALSE(texture.initWithText(nullptr, definition()));
    EXPECT_FALSE(texture.initWithText("", definition()));
    // Null and empty text are turned away before the renderer is reached.
    EXPECT_EQ(FakeTextRenderer::calls, 0);

    FakeTextRenderer::answerEmpty = true;
    EXPECT_FALSE(texture.initWithText("Hi", definition()));
    // A bitmap shorter than the size it claims is not uploaded.
    FakeTextRenderer::answerEmpty = false;
    // 4 x 2 pixels need 32 bytes and the fake sends 24.
    FakeTextRenderer::answerWidth = 4;
    EXPECT_FALSE(texture.initWithText("Hi", definition()));
    EXPECT_EQ(texture.getName(), 0u);

    setSystemFontRenderer(nullptr);
    // Captured from here on, so that first() is the message of this call and not one from the
    // failures above.
    test::LogCapture log;
    EXPECT_FALSE(texture.initWithText("Hi", definition()));
    EXPECT_EQ(log.first(), "Texture2D::initWithText: no system-font renderer is installed");
}

}  // namespace
}  // namespace ember
