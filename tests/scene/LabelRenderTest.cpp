#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/scene/LabelTestSupport.h"

namespace ember::test {
namespace {

class LabelRenderTest : public LabelGLTest {};

// Where a letter's rectangle of the page lands on the surface: left and top edge (exclusive), pixels.
struct Placement {
    char id;
    int left, top;
};

// The fixture page blitted in software onto a clear surface, rows bottom to top.
std::vector<Color4B> blit(const std::vector<Placement>& placements) {
    std::vector<Color4B> surface(static_cast<size_t>(kGLTestSize) * kGLTestSize, Color4B(0, 0, 0, 0));
    const auto glyphs = fixture::glyphs();
    for (const Placement& p : placements) {
        for (const FixtureGlyph& g : glyphs) {
            if (g.id != static_cast<uint32_t>(p.id)) continue;
            for (int dy = 0; dy < g.height; ++dy) {
                for (int dx = 0; dx < g.width; ++dx) {
                    const int x = p.left + dx;
                    const int y = p.top - 1 - dy;
                    if (x < 0 || y < 0 || x >= kGLTestSize || y >= kGLTestSize) continue;
                    surface[static_cast<size_t>(y) * kGLTestSize + x] =
                        fixture::texel(glyphs, g.x + dx, g.y + dy);
                }
            }
        }
    }
    return surface;
}

TEST_F(LabelRenderTest, HelloWorldMatchesASoftwareBlitOfThePage) {
    LabelProbe* label = fixtureLabel("Hello\nWorld", TextHAlignment::CENTER);
    label->setDimensions(41, 0);
    label->setAnchorPoint(Vec2::ZERO);
    label->setPosition(Vec2(4, 30));
    scene->addChild(label);
    EXPECT_EQ(render(), 1);
    savePNG("label_hello_world");

    // Each letter at the label's origin plus its line offset and pen position; tops at the label's
    // height (20) less the letter's y offset, the second line 10 lower.
    const int x0 = 4;
    const int top = 30 + 20;
    const std::vector<Color4B> expected = blit({{'H', x0 + 8 + 0, top - 1},
                                                {'e', x0 + 8 + 6, top - 3},
                                                {'l', x0 + 8 + 13, top - 1},
                                                {'l', x0 + 8 + 17, top - 1},
                                                {'o', x0 + 8 + 20, top - 3},
                                                {'W', x0 + 7 + 0, top - 11},
                                                {'o', x0 + 7 + 7, top - 13},
                                                {'r', x0 + 7 + 14, top - 13},
                                                {'l', x0 + 7 + 19, top - 11},
                                                {'d', x0 + 7 + 22, top - 11}});
    const std::vector<Color4B> actual = readPixels();
    int mismatches = 0;
    for (int y = 0; y < kGLTestSize; ++y) {
        for (int x = 0; x < kGLTestSize; ++x) {
            const size_t i = static_cast<size_t>(y) * kGLTestSize + x;
            if (colorNear(actual[i], expected[i], 1)) continue;
            if (++mismatches <= 5) ADD_FAILURE() << "pixel (" << x << ", " << y << ")";
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST_F(LabelRenderTest, TheByteFormDrawsTheSameLetters) {
    const std::string binary =
        fonts.write("binary.fnt", fixture::fntBinary(fixture::glyphs(), fixture::kernings(), "fixture.png"));
    LabelProbe* label = LabelProbe::create();
    ASSERT_TRUE(label->setBMFontFilePath(binary));
    label->setString("World");
    label->setAnchorPoint(Vec2::ZERO);
    label->setPosition(Vec2(2, 2));
    scene->addChild(label);
    EXPECT_EQ(render(), 1);
    const int top = 2 + 10;
    const std::vector<Color4B> expected = blit(
        {{'W', 2, top - 1}, {'o', 9, top - 3}, {'r', 16, top - 3}, {'l', 21, top - 1}, {'d', 24, top - 1}});
    const std::vector<Color4B> actual = readPixels();
    for (size_t i = 0; i < actual.size(); ++i) {
        ASSERT_TRUE(colorNear(actual[i], expected[i], 1))
            << "pixel " << i % kGLTestSize << ", " << i / kGLTestSize;
    }
}

}  // namespace
}  // namespace ember::test
