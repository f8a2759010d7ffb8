/*
 * Draws bitmap font labels and compares the surface pixel by pixel with a picture put together in
 * software. blit copies letter rectangles of the fixture page to the places the layout should give
 * them, and the tests hold its result against readPixels, index by index. This is done for a
 * centred text of two lines, for a font read from a binary description, and for a font whose
 * letters lie on two pages, which shows how many pages each kind of draw command covers. A label
 * has to be in the scene and rendered before its pixels are read.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ember/renderer/TextureCache.h"
#include "ember/scene/Font.h"
#include "ember/scene/FontAtlas.h"
#include "tests/scene/LabelTestSupport.h"

namespace ember::test {
namespace {

class LabelRenderTest : public LabelGLTest {};

// Where a letter's rectangle of the page lands on the surface: left and top edge (exclusive), pixels.
struct Placement {
    char id;
    // The top being exclusive, an H with top 49 and 7 rows fills the rows 48 down to 42.
    int left, top;
};

// The fixture page blitted in software onto a clear surface, rows bottom to top.
std::vector<Color4B> blit(const std::vector<Placement>& placements) {
    // Row 0 is the bottom one and pixels are indexed by y * kGLTestSize + x. The comparisons with
    // readPixels rely on this order.
    std::vector<Color4B> surface(static_cast<size_t>(kGLTestSize) * kGLTestSize, Color4B(0, 0, 0, 0));
    const auto glyphs = fixture::glyphs();
    for (const Placement& p : placements) {
        for (const FixtureGlyph& g : glyphs) {
            if (g.id != static_cast<uint32_t>(p.id)) continue;
            for (int dy = 0; dy < g.height; ++dy) {
                for (int dx = 0; dx < g.width; ++dx) {
                    const int x = p.left + dx;
                    // Page rows run downwards and surface rows upwards, so row dy of the letter
                    // lies dy below its first row.
                    const int y = p.top - 1 - dy;
                    // Without this check a letter hanging over the left edge would write into the
                    // end of the row below, and one over the top edge past the end of the vector.
                    if (x < 0 || y < 0 || x >= kGLTestSize || y >= kGLTestSize) continue;
                    // Texels replace what is there and are not blended, clear ones included, so
                    // the picture holds only for letters whose rectangles do not overlap.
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
    // Anchor zero and a whole position let layout units fall on whole pixels, so texels can be
    // compared one to one.
    label->setAnchorPoint(Vec2::ZERO);
    label->setPosition(Vec2(4, 30));
    scene->addChild(label);
    // Ten letters on one page must go out in a single draw.
    EXPECT_EQ(render(), 1);
    savePNG("label_hello_world");

    // Each letter at the label's origin plus its line offset and pen position; tops at the label's
    // height (20) less the letter's y offset, the second line 10 lower.
    const int x0 = 4;
    const int top = 30 + 20;
    // W, for instance, gets its left edge at 4 + 7 + 0 = 11 and its top at 50 - 11 = 39.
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
            // Only the first five pixels are named, so a shifted picture does not flood the
            // output; the full count is checked after the loop.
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
    // The place of o shows that the kerning pairs were read from the binary form too: W advances
    // by 8, so without the kerning of -1 the o would stand at 10, not 9.
    const std::vector<Color4B> expected = blit(
        {{'W', 2, top - 1}, {'o', 9, top - 3}, {'r', 16, top - 3}, {'l', 21, top - 1}, {'d', 24, top - 1}});
    const std::vector<Color4B> actual = readPixels();
    for (size_t i = 0; i < actual.size(); ++i) {
        ASSERT_TRUE(colorNear(actual[i], expected[i], 1))
            << "pixel " << i % kGLTestSize << ", " << i / kGLTestSize;
    }
}

// A font of two pages, each the fixture picture: H lies on page 0, e on page 1.
class TwoPageFont : public Font {
public:
    // The textures are kept as plain pointers and no reference is taken here, so they must live at
    // least until createFontAtlas has passed them on.
    TwoPageFont(Texture2D* first, Texture2D* second) : _pages{first, second} {}

    FontAtlas* createFontAtlas() override {
        // The reference that comes with new goes to the caller, who has to release the atlas.
        auto* atlas = new FontAtlas(this);
        atlas->setLineHeight(fixture::kLineHeight);
        for (const FixtureGlyph& g : fixture::glyphs()) {
            if (g.id != 'H' && g.id != 'e') continue;
            FontLetterDefinition d;
            d.U = static_cast<float>(g.x);
            d.V = static_cast<float>(g.y);
            d.width = static_cast<float>(g.width);
            d.height = static_cast<float>(g.height);
            d.offsetX = static_cast<float>(g.xOffset);
            d.offsetY = static_cast<float>(g.yOffset);
            d.xAdvance = g.xAdvance;
            d.validDefinition = true;
            // This number must match the slot given to addTexture below, as it decides on which
            // page the letter is looked up.
            d.textureID = g.id == 'H' ? 0 : 1;
            atlas->addLetterDefinition(static_cast<char16_t>(g.id), d);
        }
        atlas->addTexture(_pages[0], 0);
        atlas->addTexture(_pages[1], 1);
        return atlas;
    }
    // An empty list stands for no kerning, so the advance of H alone puts e at 6.
    std::vector<int> getHorizontalKerningForText(const std::u16string&) const override { return {}; }

private:
    Texture2D* _pages[2];
};

TEST_F(LabelRenderTest, TheQuadCommandDrawsPageZeroAndTheShadowsCommandEveryPage) {
    // The second page holds the same picture as the first, so a letter looks the same from either.
    // What the test tells apart is which letters are drawn at all.
    fonts.writePage("second.png", fixture::page(fixture::glyphs()));
    TextureCache* cache = director->getTextureCache();
    Texture2D* first = cache->addImage(fonts.dir.file("fixture.png"));
    Texture2D* second = cache->addImage(fonts.dir.file("second.png"));
    ASSERT_TRUE(first && second);
    auto* font = new TwoPageFont(first, second);
    FontAtlas* atlas = font->createFontAtlas();
    font->release();

    LabelProbe* label = LabelProbe::create();
    // The atlas is handed over directly and not loaded from a font file, so the label type has to
    // be set by hand as well.
    label->setFontAtlas(atlas);
    label->setLabelType(LabelType::BMFONT);
    label->setString("He");
    label->setAnchorPoint(Vec2::ZERO);
    label->setPosition(Vec2(2, 2));
    scene->addChild(label);
    // e must have its quad on page 1, so that its absence from the first picture comes from the
    // drawing and not from the layout.
    ASSERT_EQ(label->pageQuads(1).size(), 1u);

    const int top = 2 + 10;
    // A failed ASSERT in here leaves only the lambda; the steps after the call still run.
    auto expectSurface = [&](const std::vector<Placement>& placements) {
        const std::vector<Color4B> expected = blit(placements);
        const std::vector<Color4B> actual = readPixels();
        for (size_t i = 0; i < actual.size(); ++i) {
            ASSERT_TRUE(colorNear(actual[i], expected[i], 1))
                << "pixel " << i % kGLTestSize << ", " << i / kGLTestSize;
        }
    };
    EXPECT_EQ(render(), 1);
    expectSurface({{'H', 2, top - 1}});

    // A clear shadow far to the right: only the label's own command draws, and it draws both pages.
    label->enableShadow(Color4B(0, 0, 0, 0), Size(30, 0), 0);
    render();
    savePNG("label_two_pages");
    // e now appears at 2 + 6 = 8, beside an H that has not moved.
    expectSurface({{'H', 2, top - 1}, {'e', 8, top - 3}});

    // The label lets the atlas go; it was never the cache's.
    label->setFontAtlas(nullptr);
    // The one reference left is the test's own, from createFontAtlas.
    EXPECT_EQ(atlas->getReferenceCount(), 1u);
    atlas->release();
}

}  // namespace
}  // namespace ember::test
