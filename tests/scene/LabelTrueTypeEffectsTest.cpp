#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "ember/core/AutoreleasePoolManager.h"
#include "ember/renderer/GLProgram.h"
#include "ember/renderer/GLProgramState.h"
#include "ember/renderer/Texture2D.h"
#include "ember/renderer/TextureAtlas.h"
#include "ember/scene/FontAtlas.h"
#include "ember/scene/FontAtlasCache.h"
#include "ember/scene/FontFreeType.h"
#include "ember/scene/LayerColor.h"
#include "tests/scene/LabelTestSupport.h"
#include "tests/scene/TrueTypeWriter.h"
#include "tests/support/LogCapture.h"

namespace ember::test {
namespace {

constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The ground the labels are drawn on: opaque, so that every effect shows against it.
const Color4B kGround(0, 0, 96, 255);
const Color4B kYellow(255, 255, 0, 255);
const Color4B kRed(255, 0, 0, 255);
const Color4B kGreen(0, 255, 0, 255);
const Color4B kMagenta(255, 0, 255, 255);

// ---- What the label programs make of a texel, worked out on the CPU ----

struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;
};

Rgba toRgba(const Color4B& c) {
    return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

float smoothstep(float edge0, float edge1, float x) {
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

enum class Look { PLAIN, OUTLINE, DISTANCE_FIELD, GLOW };

// One draw of every letter quad: where it lands and the two colours it is given.
struct Pass {
    Vec2 offset;
    Rgba text, effect;
};

// The colour a fragment gets from a texel of the page (glyph coverage, outline coverage), straight
// alpha; false where the fragment is dropped.
bool shade(Look look, float glyph, float outline, const Pass& pass, Rgba* out) {
    const Rgba& t = pass.text;
    const Rgba& e = pass.effect;
    switch (look) {
        case Look::PLAIN:
            *out = {t.r, t.g, t.b, t.a * glyph};
            return true;
        case Look::OUTLINE: {
            if (glyph + outline <= 0) return false;
            const float keep = 1 - glyph;
            *out = {t.r * glyph + e.r * keep, t.g * glyph + e.g * keep, t.b * glyph + e.b * keep,
                    std::max(glyph, outline) * (t.a * glyph + e.a * keep)};
            return true;
        }
        case Look::DISTANCE_FIELD:
            *out = {t.r, t.g, t.b, smoothstep(0.46f, 0.54f, glyph) * t.a};
            return true;
        case Look::GLOW: {
            const float alpha = smoothstep(0.46f, 0.54f, glyph);
            const float mu = smoothstep(0.5f, 1.0f, std::sqrt(glyph));
            const float keep = 1 - alpha;
            const float a = t.a * alpha + e.a * keep;
            *out = {t.r * alpha + e.r * keep, t.g * alpha + e.g * keep, t.b * alpha + e.b * keep,
                    std::max(alpha, mu) * a};
            return true;
        }
    }
    return false;
}

// The CPU copy of a page, read as the GL texture of the same bytes is sampled.
class PageTwin : public FontAtlas {
public:
    explicit PageTwin(FontFreeType* font) : FontAtlas(font) { font->release(); }
    int bytesPerPixel() const { return _currentPageDataSize / (CacheTextureWidth * CacheTextureHeight); }
    // Glyph coverage (or distance) and outline coverage of texel (x, y), rows from the top.
    void texel(int x, int y, float* glyph, float* outline) const {
        const unsigned char* p =
            _currentPageData + (static_cast<size_t>(y) * CacheTextureWidth + x) * bytesPerPixel();
        *glyph = p[bytesPerPixel() - 1] / 255.0f;
        *outline = bytesPerPixel() == 2 ? p[0] / 255.0f : 0.0f;
    }
};

// The label's quads drawn pass after pass over the ground, with straight-alpha blending, rounded to
// bytes after each quad as the frame buffer is.
std::vector<Color4B> composite(const std::vector<TexturedQuad>& quads, const Vec2& position,
                               const PageTwin& page, Look look, const std::vector<Pass>& passes) {
    std::vector<Color4B> surface(static_cast<size_t>(kGLTestSize) * kGLTestSize, kGround);
    const auto byte = [](float v) {
        return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
    };
    for (const Pass& pass : passes) {
        for (const TexturedQuad& q : quads) {
            const float left = q.bl.vertices.x + position.x + pass.offset.x;
            const float bottom = q.bl.vertices.y + position.y + pass.offset.y;
            const float width = q.br.vertices.x - q.bl.vertices.x;
            const float height = q.tl.vertices.y - q.bl.vertices.y;
            for (int y = static_cast<int>(std::ceil(bottom - 0.5f)); y + 0.5f < bottom + height; ++y) {
                for (int x = static_cast<int>(std::ceil(left - 0.5f)); x + 0.5f < left + width; ++x) {
                    if (x < 0 || y < 0 || x >= kGLTestSize || y >= kGLTestSize) continue;
                    const float s = (x + 0.5f - left) / width;
                    const float t = (y + 0.5f - bottom) / height;
                    const float u = q.bl.texCoords.u + s * (q.br.texCoords.u - q.bl.texCoords.u);
                    const float v = q.bl.texCoords.v + t * (q.tl.texCoords.v - q.bl.texCoords.v);
                    float glyph = 0, outline = 0;
                    page.texel(static_cast<int>(u * FontAtlas::CacheTextureWidth),
                               static_cast<int>(v * FontAtlas::CacheTextureHeight), &glyph, &outline);
                    Rgba src;
                    if (!shade(look, glyph, outline, pass, &src)) continue;
                    Color4B& d = surface[static_cast<size_t>(y) * kGLTestSize + x];
                    const Rgba dst = toRgba(d);
                    const float keep = 1 - src.a;
                    d = Color4B(byte(src.r * src.a + dst.r * keep), byte(src.g * src.a + dst.g * keep),
                                byte(src.b * src.a + dst.b * keep), byte(src.a * src.a + dst.a * keep));
                }
            }
        }
    }
    return surface;
}

// ---- A face of boxes whose coverage is known ----

// 'I' is a box 8 pixels wide and 20 high at 32 pixels (8 units a pixel), 2 pixels right of the pen,
// with an advance of 9: two of them leave one pixel between them. Ascender 28, line height 32.
TrueTypeWriter boxFace() {
    TrueTypeWriter writer;
    TrueTypeWriter::Glyph bar;
    bar.contours = {TrueTypeWriter::box(16, 0, 80, 160)};
    bar.advance = 72;
    writer.map('I', writer.addGlyph(bar));
    return writer;
}

constexpr int kBoxSize = 32;

// Where the letters of the box face land, in surface pixels: each 'I' of a label whose bottom-left
// corner is at (x, y) fills [pen + 2, pen + 10) x [baseline, baseline + 20), the pens 9 apart; an
// outline of o widens the line by 2o and moves the letters down by o, below the top of their rings.
struct BoxLayer {
    struct Box {
        int left, bottom, right, top;
    };
    std::vector<Box> glyphs;
    int ring = 0;
    Color4B glyphColor, ringColor;

    static BoxLayer of(int letters, int x, int y, int outline, const Color4B& glyphColor,
                       const Color4B& ringColor = Color4B()) {
        BoxLayer layer;
        const int baseline = y + 4 + outline;
        for (int i = 0; i < letters; ++i) {
            const int pen = x + 9 * i;
            layer.glyphs.push_back({pen + 2, baseline, pen + 10, baseline + 20});
        }
        layer.ring = outline;
        layer.glyphColor = glyphColor;
        layer.ringColor = ringColor;
        return layer;
    }

    enum Kind { NONE, GLYPH, RING, ROUNDED };
    // The rings' rounded corners have coverage between none and full: they are not checked.
    Kind at(int x, int y) const {
        Kind kind = NONE;
        for (const Box& g : glyphs) {
            if (x >= g.left && x < g.right && y >= g.bottom && y < g.top) return GLYPH;
            if (x < g.left - ring || x >= g.right + ring || y < g.bottom - ring || y >= g.top + ring)
                continue;
            const bool beside = x < g.left || x >= g.right;
            const bool above = y < g.bottom || y >= g.top;
            if (!(beside && above)) {
                kind = RING;
            } else if (kind == NONE) {
                kind = ROUNDED;
            }
        }
        return kind;
    }
};

// What the layers show, drawn in order over the ground; false where a rounded corner leaves the colour
// open.
bool expectedColor(const std::vector<BoxLayer>& layers, int x, int y, Color4B* color) {
    Color4B shown = kGround;
    bool known = true;
    for (const BoxLayer& layer : layers) {
        switch (layer.at(x, y)) {
            case BoxLayer::GLYPH:
                shown = layer.glyphColor;
                known = true;
                break;
            case BoxLayer::RING:
                shown = layer.ringColor;
                known = true;
                break;
            case BoxLayer::ROUNDED:
                known = false;
                break;
            case BoxLayer::NONE:
                break;
        }
    }
    if (known) *color = shown;
    return known;
}

class LabelTrueTypeEffectsTest : public LabelGLTest {
protected:
    void SetUp() override {
        LabelGLTest::SetUp();
        if (HasFatalFailure()) return;
        boxFont = fonts.dir.file("box.ttf");
        ASSERT_TRUE(boxFace().write(boxFont));
        // A copy under a name of this test's own: its atlases start empty, as the twins' do.
        std::ifstream in(kDejaVu, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        dejaVu = fonts.write("dejavu.ttf", bytes.str());
        scene->addChild(LayerColor::create(kGround));
    }
    void TearDown() override {
        FontFreeType::shutdownFreeType();
        LabelGLTest::TearDown();
    }

    // A TrueType label in the scene, its bottom-left corner at `position`.
    LabelProbe* ttfLabel(const TTFConfig& config, const std::string& text, const Vec2& position) {
        LabelProbe* label = LabelProbe::create();
        EXPECT_TRUE(label->setTTFConfig(config));
        label->setString(text);
        label->setAnchorPoint(Vec2::ZERO);
        label->setPosition(position);
        scene->addChild(label);
        return label;
    }

    const GLProgramState* programState(const char* key) { return GLProgramState::getForProgramKey(key); }

    // Whether the label draws from the atlas the cache holds for the configuration.
    static bool holdsAtlasOf(const Label* label, const TTFConfig& config) {
        FontAtlas* atlas = FontAtlasCache::getFontAtlasTTF(config);
        const bool held = atlas && atlas == label->getFontAtlas();
        FontAtlasCache::releaseFontAtlas(atlas);
        return held;
    }

    static TTFConfig boxConfig(const std::string& file, int outline, bool field) {
        TTFConfig config(file, kBoxSize);
        config.outlineSize = outline;
        config.distanceFieldEnabled = field;
        return config;
    }

    ::testing::AssertionResult drawn(const std::vector<Color4B>& expected, int tolerance) {
        const std::vector<Color4B> actual = readPixels();
        int mismatches = 0;
        std::string first;
        for (size_t i = 0; i < actual.size(); ++i) {
            if (colorNear(actual[i], expected[i], tolerance)) continue;
            if (mismatches++ == 0) {
                first = "(" + std::to_string(i % kGLTestSize) + ", " + std::to_string(i / kGLTestSize) +
                        ") " + colorNear(actual[i], expected[i], tolerance).message();
            }
        }
        if (mismatches == 0) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << mismatches << " pixels differ, the first at " << first;
    }

    // Every pixel whose colour the layers settle. Alpha is left out: straight blending of a rounded
    // corner over another ring leaves the colour and lowers the (never shown) alpha of the surface.
    ::testing::AssertionResult drawn(const std::vector<BoxLayer>& layers) {
        std::vector<Color4B> expected = readPixels();
        for (int y = 0; y < kGLTestSize; ++y) {
            for (int x = 0; x < kGLTestSize; ++x) {
                Color4B& pixel = expected[y * kGLTestSize + x];
                const uint8_t alpha = pixel.a;
                expectedColor(layers, x, y, &pixel);
                pixel.a = alpha;
            }
        }
        return drawn(expected, 1);
    }

    // The label drawn over the ground in software from a twin of its atlas, through the passes.
    std::vector<Color4B> composite(LabelProbe* label, const PageTwin& twin, Look look,
                                   const std::vector<Pass>& passes) {
        return ember::test::composite(label->pageQuads(), label->getPosition(), twin, look, passes);
    }

    // The box (lowest left, highest right) of the pixels with more red than not: the yellow text's,
    // on a ground and in glows that have none.
    static BoxLayer::Box redInk(const std::vector<Color4B>& pixels) {
        BoxLayer::Box box{kGLTestSize, kGLTestSize, -1, -1};
        for (int y = 0; y < kGLTestSize; ++y) {
            for (int x = 0; x < kGLTestSize; ++x) {
                if (pixels[y * kGLTestSize + x].r <= 128) continue;
                box = {std::min(box.left, x), std::min(box.bottom, y), std::max(box.right, x + 1),
                       std::max(box.top, y + 1)};
            }
        }
        return box;
    }

    std::string boxFont;
    std::string dejaVu;
};

// A twin of the atlas that labels of the configuration get, prepared with the same text; it checks
// that the label's letters lie where the twin's do.
class Twin {
public:
    Twin(const TTFConfig& config, const std::u16string& text, const FontAtlas* labels) {
        const bool field = config.distanceFieldEnabled && config.outlineSize <= 0;
        FontFreeType* font =
            FontFreeType::create(config.fontFilePath, config.fontSize, GlyphCollection::DYNAMIC, nullptr,
                                 field, config.outlineSize);
        if (!font) {
            ADD_FAILURE() << "no font " << config.fontFilePath;
            return;
        }
        _page = new PageTwin(font);
        _page->prepareLetterDefinitions(text);
        if (!labels) {
            ADD_FAILURE() << "the label has no atlas";
            return;
        }
        for (char16_t code : text) {
            FontLetterDefinition mine, theirs;
            _page->getLetterDefinitionForChar(code, &mine);
            labels->getLetterDefinitionForChar(code, &theirs);
            EXPECT_TRUE(mine.U == theirs.U && mine.V == theirs.V && mine.width == theirs.width &&
                        mine.height == theirs.height && mine.textureID == theirs.textureID)
                << "letter " << static_cast<int>(code) << " lies elsewhere in the label's atlas";
        }
    }
    ~Twin() {
        if (_page) _page->release();
    }
    Twin(const Twin&) = delete;
    Twin& operator=(const Twin&) = delete;
    const PageTwin& page() const { return *_page; }
    explicit operator bool() const { return _page != nullptr; }

private:
    PageTwin* _page = nullptr;
};

TEST_F(LabelTrueTypeEffectsTest, AnOutlineRingsEachGlyphInItsColourWithoutCoveringTheNextGlyph) {
    TTFConfig config(boxFont, kBoxSize);
    config.outlineSize = 2;
    LabelProbe* label = ttfLabel(config, "II", Vec2(4, 10));
    label->setTextColor(kYellow);
    label->enableOutline(kRed, 2);
    EXPECT_EQ(label->getLabelEffectType(), LabelEffect::OUTLINE);
    EXPECT_EQ(label->getGLProgramState(), programState(GLProgram::SHADER_NAME_LABEL_OUTLINE));
    // Up to the second pen, the right of its ring and the empty edge of its box; the line is taller
    // by the rings above and below.
    EXPECT_TRUE(sizeEq(label->getContentSize(), Size(9 + 12 + 1, 32 + 2 * 2)));
    // The ground, the outlines with their glyphs, the glyphs again.
    EXPECT_EQ(render(), 1 + 2);
    savePNG("label_ttf_box_outline");
    // The rings of the two letters overlap each other's glyphs by a pixel: the glyphs stay whole.
    EXPECT_TRUE(drawn({BoxLayer::of(2, 4, 10, 2, kYellow, kRed)}));

    // Another colour of the same width is only a uniform.
    FontAtlas* atlas = label->getFontAtlas();
    label->enableOutline(kGreen, 2);
    EXPECT_EQ(label->getFontAtlas(), atlas);
    EXPECT_FALSE(label->contentDirty());
    render();
    EXPECT_TRUE(drawn({BoxLayer::of(2, 4, 10, 2, kYellow, kGreen)}));

    // A size of 0 recolours the outline that is on.
    label->enableOutline(kMagenta, 0);
    EXPECT_EQ(label->getTTFConfig().outlineSize, 2);
    render();
    EXPECT_TRUE(drawn({BoxLayer::of(2, 4, 10, 2, kYellow, kMagenta)}));

    label->disableEffect(LabelEffect::OUTLINE);
    EXPECT_EQ(label->getLabelEffectType(), LabelEffect::NORMAL);
    EXPECT_EQ(label->getTTFConfig().outlineSize, 0);
    EXPECT_EQ(label->getGLProgramState(), programState(GLProgram::SHADER_NAME_LABEL_NORMAL));
    render();
    EXPECT_TRUE(drawn({BoxLayer::of(2, 4, 10, 0, kYellow)}));
}

TEST_F(LabelTrueTypeEffectsTest, GlowOnAnOutlinedLabelDrawsFromADistanceFieldWithTheGlowProgram) {
    TTFConfig config(boxFont, kBoxSize);
    config.outlineSize = 2;
    LabelProbe* label = ttfLabel(config, "II", Vec2(4, 10));
    label->setTextColor(kYellow);
    label->enableOutline(kRed, 2);
    render();
    FontAtlas* outlined = label->getFontAtlas();

    label->enableGlow(kGreen);
    EXPECT_EQ(label->getLabelEffectType(), LabelEffect::GLOW);
    EXPECT_TRUE(label->getTTFConfig().distanceFieldEnabled);
    EXPECT_EQ(label->getTTFConfig().outlineSize, 0);
    EXPECT_EQ(label->getGLProgramState(), programState(GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW));
    EXPECT_NE(label->getFontAtlas(), outlined);
    TTFConfig field(boxFont, kBoxSize);
    field.distanceFieldEnabled = true;
    FontAtlas* fieldAtlas = FontAtlasCache::getFontAtlasTTF(field);
    EXPECT_EQ(label->getFontAtlas(), fieldAtlas) << "the cache's distance-field atlas of the font";
    FontAtlasCache::releaseFontAtlas(fieldAtlas);

    EXPECT_EQ(render(), 2);
    savePNG("label_ttf_box_glow");
    const Twin twin(field, u"II", label->getFontAtlas());
    ASSERT_TRUE(twin);
    EXPECT_TRUE(
        drawn(composite(label, twin.page(), Look::GLOW, {{Vec2::ZERO, toRgba(kYellow), toRgba(kGreen)}}), 2));
    // The glyphs keep their place; the ground beside them takes on the glow, which fades out.
    const std::vector<Color4B> pixels = readPixels();
    const BoxLayer::Box ink = redInk(pixels);
    EXPECT_EQ(ink.left, 4 + 2);
    EXPECT_EQ(ink.right, 4 + 9 + 10);
    EXPECT_EQ(ink.bottom, 10 + 4);
    EXPECT_EQ(ink.top, 10 + 4 + 20);
    const Color4B besides = pixelAt(4 + 1, 10 + 14);
    const Color4B further = pixelAt(4 - 1, 10 + 14);
    EXPECT_LT(besides.r, 16);
    EXPECT_GT(besides.g, 40);
    EXPECT_LT(further.g, besides.g);
    EXPECT_TRUE(colorNear(pixelAt(4 + 30, 10 + 14), kGround, 0));

    label->disableEffect(LabelEffect::GLOW);
    EXPECT_EQ(label->getLabelEffectType(), LabelEffect::NORMAL);
    EXPECT_EQ(label->getGLProgramState(), programState(GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL));
    render();
    EXPECT_TRUE(
        drawn(composite(label, twin.page(), Look::DISTANCE_FIELD, {{Vec2::ZERO, toRgba(kYellow), {}}}), 2));
    // Beside the glyphs only the faint edge of the yellow text is left.
    const Color4B edge = pixelAt(4 + 1, 10 + 14);
    EXPECT_NEAR(edge.g, edge.r, 1) << "no glow left";
    EXPECT_LT(edge.g, 20);
}

TEST_F(LabelTrueTypeEffectsTest, TheTextColourOfATrueTypeLabelIsAUniform) {
    const struct {
        const char* name;
        int outline;
        bool field;
        bool glow;
    } cases[] = {{"plain", 0, false, false},
                 {"outlined", 2, false, false},
                 {"distance field", 0, true, false},
                 {"glowing", 0, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTFConfig config(boxFont, kBoxSize);
        config.outlineSize = c.outline;
        config.distanceFieldEnabled = c.field;
        LabelProbe* label = ttfLabel(config, "I", Vec2(20, 20));
        if (c.glow) label->enableGlow(kGreen);
        render();
        const std::vector<TexturedQuad> quads = label->pageQuads();
        ASSERT_EQ(quads.size(), 1u);
        EXPECT_TRUE(colorNear(pixelAt(26, 34), Color4B::WHITE, 0));
        // Beside the glyph: the ground, the ring or the glow, none of them the text's.
        const Color4B beside = pixelAt(20, 34);

        label->setTextColor(kMagenta);
        EXPECT_FALSE(label->contentDirty());
        EXPECT_EQ(label->getTextColor(), kMagenta);
        render();
        EXPECT_TRUE(colorNear(pixelAt(26, 34), kMagenta, 0));
        EXPECT_TRUE(colorNear(pixelAt(20, 34), beside, 0));
        ASSERT_EQ(label->pageQuads().size(), 1u);
        EXPECT_EQ(std::memcmp(&label->pageQuads()[0], &quads[0], sizeof(TexturedQuad)), 0)
            << "the letters are left as they were";
        scene->removeChild(label);
    }
}

TEST_F(LabelTrueTypeEffectsTest, AShadowIsDrawnOffsetInTheShadowColourUnderTheText) {
    for (const int outline : {0, 2}) {
        SCOPED_TRACE(outline);
        TTFConfig config(boxFont, kBoxSize);
        config.outlineSize = outline;
        LabelProbe* label = ttfLabel(config, "II", Vec2(4, 12));
        label->setTextColor(kYellow);
        if (outline) label->enableOutline(kRed, outline);
        label->enableShadow(kGreen, Size(3, -4), 0);
        EXPECT_EQ(render(), 1 + 1 + (outline ? 2 : 1)) << "the ground, the shadow, the text";
        savePNG(outline ? "label_ttf_box_outline_shadow" : "label_ttf_box_shadow");
        const BoxLayer shadow = BoxLayer::of(2, 4 + 3, 12 - 4, outline, kGreen, kGreen);
        EXPECT_TRUE(drawn({shadow, BoxLayer::of(2, 4, 12, outline, kYellow, kRed)}));

        // Moved, both go.
        label->setPosition(Vec2(20, 20));
        render();
        EXPECT_TRUE(drawn({BoxLayer::of(2, 20 + 3, 20 - 4, outline, kGreen, kGreen),
                           BoxLayer::of(2, 20, 20, outline, kYellow, kRed)}));

        // All effects off: the shadow first, then the outline.
        label->disableEffect(LabelEffect::ALL);
        EXPECT_FALSE(label->isShadowEnabled());
        EXPECT_EQ(label->getLabelEffectType(), LabelEffect::NORMAL);
        render();
        EXPECT_TRUE(drawn({BoxLayer::of(2, 20, 20, 0, kYellow)}));
        scene->removeChild(label);
    }
}

// Curved glyphs of a real face, every pixel of each effect against the software composite.
TEST_F(LabelTrueTypeEffectsTest, EachEffectDrawsWhatTheCompositeOfItsAtlasShows) {
    const Color4B shadowColor(255, 0, 255, 160);
    const struct {
        const char* name;
        Look look;
        bool shadow;
    } cases[] = {
        {"plain", Look::PLAIN, false},
        {"outline", Look::OUTLINE, false},
        {"distance_field", Look::DISTANCE_FIELD, false},
        {"glow", Look::GLOW, false},
        {"plain_shadow", Look::PLAIN, true},
        {"outline_shadow", Look::OUTLINE, true},
        {"glow_shadow", Look::GLOW, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Outline and glow are switched on by the label, which takes the atlas they need.
        TTFConfig config(dejaVu, 20);
        config.distanceFieldEnabled = c.look == Look::DISTANCE_FIELD;
        LabelProbe* label = ttfLabel(config, "Og", Vec2(8, 18));
        label->setTextColor(kYellow);
        Color4B effect;
        if (c.look == Look::OUTLINE) {
            effect = kRed;
            label->enableOutline(effect, 1);
        }
        if (c.look == Look::GLOW) {
            effect = kGreen;
            label->enableGlow(effect);
        }
        if (c.shadow) label->enableShadow(shadowColor, Size(2, -3), 0);

        std::vector<Pass> passes;
        if (c.shadow) passes.push_back({Vec2(2, -3), toRgba(shadowColor), toRgba(shadowColor)});
        passes.push_back({Vec2::ZERO, toRgba(kYellow), toRgba(effect)});
        if (c.look == Look::OUTLINE) {
            // The glyphs again over every outline, the outline channel shut off.
            passes.push_back({Vec2::ZERO, toRgba(kYellow), toRgba(Color4B(effect.r, effect.g, effect.b, 0))});
        }
        EXPECT_EQ(render(), 1 + static_cast<ssize_t>(passes.size()));
        savePNG(std::string("label_ttf_effect_") + c.name);
        // The pages hold coverage, not premultiplied colour.
        EXPECT_EQ(label->getBlendFunc().src, BlendFunc::STRAIGHT.src);
        EXPECT_EQ(label->getBlendFunc().dst, BlendFunc::STRAIGHT.dst);
        EXPECT_EQ(label->getTTFConfig().outlineSize, c.look == Look::OUTLINE ? 1 : 0);
        EXPECT_EQ(label->getTTFConfig().distanceFieldEnabled,
                  c.look == Look::DISTANCE_FIELD || c.look == Look::GLOW);
        const Twin twin(label->getTTFConfig(), u"Og", label->getFontAtlas());
        ASSERT_TRUE(twin);
        EXPECT_TRUE(drawn(composite(label, twin.page(), c.look, passes), 2));
        scene->removeChild(label);
    }
}

TEST_F(LabelTrueTypeEffectsTest, AnOutlineTakesTheAtlasOfItsWidthAndGivesItBackWhenSwitchedOff) {
    const size_t cached = FontAtlasCache::getCachedAtlasCount();
    for (const bool field : {false, true}) {
        SCOPED_TRACE(field ? "from a distance field" : "from plain glyphs");
        LabelProbe* label = ttfLabel(boxConfig(boxFont, 0, field), "II", Vec2(4, 10));
        label->setTextColor(kYellow);
        render();
        for (const int width : {2, 3}) {
            SCOPED_TRACE(width);
            label->enableOutline(kRed, width);
            EXPECT_EQ(label->getLabelEffectType(), LabelEffect::OUTLINE);
            EXPECT_EQ(label->getTTFConfig().outlineSize, width);
            EXPECT_FALSE(label->getTTFConfig().distanceFieldEnabled);
            EXPECT_EQ(label->getGLProgramState(), programState(GLProgram::SHADER_NAME_LABEL_OUTLINE));
            EXPECT_TRUE(holdsAtlasOf(label, boxConfig(boxFont, width, false)));
            // Outline and glyph coverage side by side in each texel.
            EXPECT_EQ(label->getFontAtlas()->getTexture(0)->getPixelFormat(), PixelFormat::AI88);
            // The atlas the label left went with its last reference.
            EXPECT_EQ(FontAtlasCache::getCachedAtlasCount(), cached + 1);
            // The second letter's box and ring; the line taller by a ring above and below.
            EXPECT_TRUE(sizeEq(label->getContentSize(), Size(20 + width, 32 + 2 * width)));
            EXPECT_EQ(render(), 1 + 2);
            savePNG("label_ttf_box_outline_" + std::to_string(width) + (field ? "_from_field" : ""));
            EXPECT_TRUE(drawn({BoxLayer::of(2, 4, 10, width, kYellow, kRed)}));
        }

        // Off, the plain glyphs come back (an outline dropped the distance field for good).
        label->disableEffect(LabelEffect::OUTLINE);
        EXPECT_EQ(label->getLabelEffectType(), LabelEffect::NORMAL);
        EXPECT_EQ(label->getTTFConfig().outlineSize, 0);
        EXPECT_FALSE(label->getTTFConfig().distanceFieldEnabled);
        EXPECT_EQ(label->getGLProgramState(), programState(GLProgram::SHADER_NAME_LABEL_NORMAL));
        EXPECT_TRUE(holdsAtlasOf(label, boxConfig(boxFont, 0, false)));
        EXPECT_EQ(label->getFontAtlas()->getTexture(0)->getPixelFormat(), PixelFormat::A8);
        EXPECT_EQ(FontAtlasCache::getCachedAtlasCount(), cached + 1);
        EXPECT_TRUE(sizeEq(label->getContentSize(), Size(20, 32)));
        EXPECT_EQ(render(), 1 + 1);
        EXPECT_TRUE(drawn({BoxLayer::of(2, 4, 10, 0, kYellow)}));
        scene->removeChild(label);
        // The label goes, and its atlas with it.
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
        EXPECT_EQ(FontAtlasCache::getCachedAtlasCount(), cached);
    }
}

TEST_F(LabelTrueTypeEffectsTest, AGlowTakesTheDistanceFieldAtlasOnceAndTradesPlacesWithAnOutline) {
    const size_t cached = FontAtlasCache::getCachedAtlasCount();
    LabelProbe* label = ttfLabel(boxConfig(boxFont, 0, false), "II", Vec2(4, 10));
    label->setTextColor(kYellow);
    render();

    const TTFConfig field = boxConfig(boxFont, 0, true);
    label->enableGlow(kGreen);
    EXPECT_TRUE(holdsAtlasOf(label, field));
    EXPECT_EQ(label->getGLProgramState(), programState(GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW));
    EXPECT_EQ(render(), 1 + 1);
    FontAtlas* atlas = label->getFontAtlas();
    const size_t letters = atlas->getLetterDefinitionCount();

    // Glowing already: another colour is only a uniform.
    label->enableGlow(kMagenta);
    EXPECT_EQ(label->getFontAtlas(), atlas);
    EXPECT_FALSE(label->contentDirty());
    EXPECT_EQ(atlas->getLetterDefinitionCount(), letters);
    EXPECT_EQ(FontAtlasCache::getCachedAtlasCount(), cached + 1);
    EXPECT_EQ(label->getGLProgramState(), programState(GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW));
    EXPECT_EQ(render(), 1 + 1);
    const Twin twin(field, u"II", atlas);
    ASSERT_TRUE(twin);
    EXPECT_TRUE(drawn(
        composite(label, twin.page(), Look::GLOW, {{Vec2::ZERO, toRgba(kYellow), toRgba(kMagenta)}}), 2));

    // An outline takes the glow's place, and a glow the outline's.
    label->enableOutline(kRed, 2);
    EXPECT_EQ(label->getLabelEffectType(), LabelEffect::OUTLINE);
    EXPECT_TRUE(holdsAtlasOf(label, boxConfig(boxFont, 2, false)));
    EXPECT_EQ(label->getGLProgramState(), programState(GLProgram::SHADER_NAME_LABEL_OUTLINE));
    EXPECT_EQ(render(), 1 + 2);
    EXPECT_TRUE(drawn({BoxLayer::of(2, 4, 10, 2, kYellow, kRed)}));
    label->enableGlow(kGreen);
    EXPECT_EQ(label->getLabelEffectType(), LabelEffect::GLOW);
    EXPECT_TRUE(holdsAtlasOf(label, field));
    EXPECT_EQ(label->getGLProgramState(), programState(GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW));
    EXPECT_EQ(FontAtlasCache::getCachedAtlasCount(), cached + 1);
    EXPECT_EQ(render(), 1 + 1);
    EXPECT_TRUE(
        drawn(composite(label, twin.page(), Look::GLOW, {{Vec2::ZERO, toRgba(kYellow), toRgba(kGreen)}}), 2));

    // Off, the glyphs are drawn from the same field without a glow.
    atlas = label->getFontAtlas();
    label->disableEffect(LabelEffect::GLOW);
    EXPECT_EQ(label->getLabelEffectType(), LabelEffect::NORMAL);
    EXPECT_EQ(label->getFontAtlas(), atlas);
    EXPECT_FALSE(label->contentDirty());
    EXPECT_EQ(label->getGLProgramState(), programState(GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL));
    EXPECT_EQ(render(), 1 + 1);
    EXPECT_TRUE(
        drawn(composite(label, twin.page(), Look::DISTANCE_FIELD, {{Vec2::ZERO, toRgba(kYellow), {}}}), 2));
}

TEST_F(LabelTrueTypeEffectsTest, WithoutItsShadowATrueTypeLabelDrawsWhatItDrewBefore) {
    const struct {
        const char* name;
        int outline;
        bool glow;
    } cases[] = {{"plain", 0, false}, {"outline", 2, false}, {"glow", 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LabelProbe* label = ttfLabel(boxConfig(boxFont, c.outline, false), "II", Vec2(12, 16));
        label->setTextColor(kYellow);
        if (c.outline) label->enableOutline(kRed, c.outline);
        if (c.glow) label->enableGlow(kGreen);
        const ssize_t draws = render();
        const std::vector<Color4B> before = readPixels();
        const GLProgramState* program = label->getGLProgramState();

        // The shadow pass draws with the label's own program, in the shadow's colour.
        label->enableShadow(kMagenta, Size(-5, -6), 0);
        EXPECT_EQ(label->getGLProgramState(), program);
        EXPECT_EQ(render(), draws + 1);
        savePNG(std::string("label_ttf_box_shadow_") + c.name);
        EXPECT_NE(readPixels(), before);
        EXPECT_TRUE(colorNear(pixelAt(12 + 2 - 5 + 1, 16 + 4 + c.outline - 6 + 1), kMagenta, 0));

        label->disableEffect(LabelEffect::SHADOW);
        EXPECT_FALSE(label->isShadowEnabled());
        EXPECT_EQ(label->getLabelEffectType(), c.outline ? LabelEffect::OUTLINE
                                               : c.glow  ? LabelEffect::GLOW
                                                         : LabelEffect::NORMAL);
        EXPECT_EQ(label->getGLProgramState(), program);
        EXPECT_EQ(render(), draws);
        EXPECT_TRUE(drawn(before, 0));
        scene->removeChild(label);
    }
}

// A font definition, or a system font asked for, turns a TrueType label into a system-font label; the
// effects that follow are the system font's.
TEST_F(LabelTrueTypeEffectsTest, EffectsAfterASystemFontWasAskedForBelongToTheSystemFont) {
    FontDefinition stroked;
    stroked.fontName = "Marker Felt";
    stroked.fontSize = 20;
    stroked.stroke.enabled = true;
    stroked.stroke.size = 2;
    stroked.stroke.color = Color3B(255, 0, 0);
    FontDefinition storedFont = stroked;
    storedFont.fontName = "Helvetica";
    storedFont.fontSize = 12;
    const struct {
        const char* name;
        int outline;
        std::function<void(Label*)> ask;
        float stroke;
    } cases[] = {
        {"stroked definition", 0, [&](Label* l) { l->setFontDefinition(stroked); }, 2},
        {"definition of the stored font", 0, [&](Label* l) { l->setFontDefinition(storedFont); }, 2},
        {"name, then an outline", 0,
         [](Label* l) {
             l->setSystemFontName("Marker Felt");
             l->enableOutline(kRed, 3);
         },
         3},
        {"size, then a glow", 0,
         [](Label* l) {
             l->setSystemFontSize(20);
             l->enableGlow(kGreen);
         },
         0},
        {"refresh, then the outline off", 2,
         [](Label* l) {
             l->requestSystemFontRefresh();
             l->disableEffect(LabelEffect::OUTLINE);
         },
         0},
    };
    const size_t cached = FontAtlasCache::getCachedAtlasCount();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LabelProbe* label = ttfLabel(boxConfig(boxFont, c.outline, false), "II", Vec2(4, 10));
        render();
        FontAtlas* atlas = label->getFontAtlas();
        c.ask(label);
        EXPECT_EQ(label->getFontAtlas(), atlas) << "nothing rebuilt on the way";
        EXPECT_EQ(label->getTTFConfig().outlineSize, c.outline);
        // No platform text drawing here: the label is left empty and says so.
        LogCapture log;
        label->getContentSize();
        EXPECT_EQ(label->labelType(), LabelType::STRING_TEXTURE);
        EXPECT_EQ(label->getFontAtlas(), nullptr);
        EXPECT_EQ(FontAtlasCache::getCachedAtlasCount(), cached);
        const FontDefinition drawn = label->getFontDefinition();
        EXPECT_EQ(drawn.stroke.enabled, c.stroke > 0);
        if (c.stroke > 0) {
            EXPECT_EQ(drawn.stroke.size, c.stroke);
            EXPECT_EQ(drawn.stroke.color, Color3B(255, 0, 0));
        }
        scene->removeChild(label);
    }
}

// A letter handed out steers its glyph in whichever atlas an effect switches the label to.
TEST_F(LabelTrueTypeEffectsTest, ALetterHandedOutFollowsItsGlyphIntoEachNewAtlas) {
    LabelProbe* label = ttfLabel(boxConfig(boxFont, 0, false), "II", Vec2(4, 10));
    label->setTextColor(kYellow);
    Sprite* letter = label->getLetter(1);
    ASSERT_NE(letter, nullptr);
    const struct {
        const char* name;
        std::function<void(Label*)> effect;
        int outline;
    } steps[] = {
        {"outline", [](Label* l) { l->enableOutline(kRed, 2); }, 2},
        {"wider outline", [](Label* l) { l->enableOutline(kRed, 3); }, 3},
        {"glow", [](Label* l) { l->enableGlow(kGreen); }, 0},
        {"glow off", [](Label* l) { l->disableEffect(LabelEffect::GLOW); }, 0},
        {"outline again", [](Label* l) { l->enableOutline(kRed, 1); }, 1},
        {"all off", [](Label* l) { l->disableEffect(LabelEffect::ALL); }, 0},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.effect(label);
        ASSERT_EQ(label->getLetter(1), letter);
        EXPECT_EQ(letter->getTexture(), label->getFontAtlas()->getTexture(0));
        ASSERT_NE(letter->getTextureAtlas(), nullptr);
        render();
        const std::vector<TexturedQuad> laidOut = label->pageQuads();
        ASSERT_EQ(laidOut.size(), 2u);
        EXPECT_EQ(letter->getTextureAtlas()->getQuads()[1].bl.vertices.x, laidOut[1].bl.vertices.x);

        // Moved, its glyph moves; its neighbour stays.
        letter->setPosition(letter->getPosition() + Vec2(20, 0));
        render();
        const std::vector<TexturedQuad> moved = label->pageQuads();
        EXPECT_EQ(moved[0].bl.vertices.x, laidOut[0].bl.vertices.x);
        EXPECT_EQ(moved[1].bl.vertices.x, laidOut[1].bl.vertices.x + 20);
        if (label->getLabelEffectType() != LabelEffect::GLOW && !label->getTTFConfig().distanceFieldEnabled) {
            const int o = step.outline;
            EXPECT_TRUE(drawn({BoxLayer::of(1, 4, 10, o, kYellow, kRed),
                               BoxLayer::of(1, 4 + 9 + 20, 10, o, kYellow, kRed)}));
        }
    }
    savePNG("label_ttf_box_letter_moved");
}
}  // namespace
}  // namespace ember::test
