/*
 * Checks that a texture made from text holds exactly the bitmap the platform draws, and that the
 * content scale factor enlarges its pixels but not its size in points. The fixture pins the fonts
 * and installs the system font renderer, which initWithText draws through.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ember/platform/ios/Device.h"
#include "ember/renderer/SystemFontRenderer.h"
#include "ember/renderer/Texture2D.h"
#include "tests/support/GLTest.h"
#include "tests/support/PinnedFonts.h"
#include "tests/support/TextPixels.h"

namespace ember {
namespace {

class TextTextureTest : public test::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        // Pinned fonts keep the glyph shapes, and so the bitmap sizes, from depending on what the
        // machine has installed.
        ASSERT_TRUE(test::usePinnedFonts());
        Device::installSystemFontRenderer();
    }
    void TearDown() override {
        // The renderer is global, so it is removed before the GL environment goes.
        setSystemFontRenderer(nullptr);
        GLTest::TearDown();
    }

    static FontDefinition hello(int size) {
        FontDefinition d;
        d.fontName = "Helvetica";
        d.fontSize = size;
        d.alignment = TextHAlignment::LEFT;
        return d;
    }
};

TEST_F(TextTextureTest, TheTextureHoldsThePlatformsBitmap) {
    const FontDefinition d = hello(24);
    int width = 0, height = 0;
    bool premultiplied = false;
    const Data bitmap = Device::getTextBitmap("Hello", d, Device::TextAlign::TOP_LEFT, &width, &height, &premultiplied);
    ASSERT_FALSE(bitmap.isNull());

    Texture2D texture;
    ASSERT_TRUE(texture.initWithText("Hello", d));
    EXPECT_EQ(texture.getPixelWidth(), width);
    EXPECT_EQ(texture.getPixelHeight(), height);
    EXPECT_TRUE(texture.hasPremultipliedAlpha());
    const std::vector<Color4B> texels = test::readTexels(texture.getName(), width, height);
    // A texel is 4 bytes. The sizes must agree before memcmp, which would otherwise read past the
    // shorter buffer.
    ASSERT_EQ(texels.size() * 4, static_cast<size_t>(bitmap.getSize()));
    EXPECT_EQ(std::memcmp(texels.data(), bitmap.getBytes(), texels.size() * 4), 0);
    test::saveBitmapPNG("text-texture-hello", reinterpret_cast<const unsigned char*>(texels.data()), width,
                        height);
}

TEST_F(TextTextureTest, AContentScaleOfTwoDrawsTheTextTwiceAsLarge) {
    Texture2D single;
    ASSERT_TRUE(single.initWithText("Hello", hello(24)));
    // Taken before the scale factor changes, as the reference in points.
    const Size points = single.getContentSize();
    environment.contentScaleFactor = 2;
    Texture2D doubled;
    ASSERT_TRUE(doubled.initWithText("Hello", hello(24)));
    // Rounding may differ between the two sizes: a single width of 55 pixels accepts 108 to 112.
    EXPECT_NEAR(doubled.getPixelWidth(), 2 * single.getPixelWidth(), 2);
    EXPECT_NEAR(doubled.getPixelHeight(), 2 * single.getPixelHeight(), 2);
    // The same size in points.
    EXPECT_NEAR(doubled.getContentSize().width, points.width, 1);
    EXPECT_NEAR(doubled.getContentSize().height, points.height, 1);
}

}  // namespace
}  // namespace ember
