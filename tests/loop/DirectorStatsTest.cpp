#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ember/loop/Director.h"
#include "ember/loop/StatsImage.h"
#include "ember/platform/host/ManualClock.h"
#include "ember/platform/host/RunLoop.h"
#include "ember/renderer/Image.h"
#include "ember/renderer/RenderState.h"
#include "ember/renderer/Texture2D.h"
#include "ember/renderer/TextureAtlas.h"
#include "ember/renderer/TextureCache.h"
#include "ember/scene/LabelAtlas.h"
#include "ember/scene/Sprite.h"
#include "tests/scene/SpriteTestSupport.h"

namespace ember::test {
namespace {

constexpr double kFrame = 1.0 / 60;

class DirectorStatsTest : public SpriteGLTest {
protected:
    void SetUp() override {
        SpriteGLTest::SetUp();
        if (HasFatalFailure()) return;
        host::RunLoop::main().setClock(clock);
        // A frame without the display, so that the next one has a known time step.
        director->setDisplayStats(false);
        director->drawScene();
    }
    void TearDown() override {
        director->setDisplayStats(false);
        host::RunLoop::main().setClock(nullptr);
        SpriteGLTest::TearDown();
    }

    void frame() {
        clock->advance(kFrame);
        director->drawScene();
    }

    std::shared_ptr<host::ManualClock> clock = std::make_shared<host::ManualClock>(9000.0);
};

// The statistics picture as the labels draw it: premultiplied, in 4 bits a channel.
class StatsPicture {
public:
    StatsPicture() {
        EXPECT_TRUE(_image.initWithData(kStatsImagePNG, static_cast<ssize_t>(kStatsImagePNGLength)));
    }
    int width() const { return _image.getWidth(); }
    int height() const { return _image.getHeight(); }
    // Premultiplied RGBA of a texel, y down from the top row; clear outside the picture.
    Color4B texel(int x, int y) const {
        if (x < 0 || y < 0 || x >= width() || y >= height()) return Color4B(0, 0, 0, 0);
        const unsigned char* p = _image.getData() + (static_cast<size_t>(y) * width() + x) * 4;
        auto four = [](unsigned char c) { return static_cast<uint8_t>((c >> 4) * 17); };
        return Color4B(four(p[0]), four(p[1]), four(p[2]), four(p[3]));
    }

private:
    Image _image;
};

// The texts of the three lines composed in software over opaque black, rows bottom to top.
std::vector<Color4B> composeLines(const std::vector<std::pair<std::string, int>>& lines) {
    StatsPicture picture;
    const int perRow = picture.width() / 12;
    std::vector<Color4B> surface(static_cast<size_t>(kGLTestSize) * kGLTestSize, Color4B(0, 0, 0, 255));
    for (const auto& line : lines) {
        for (size_t i = 0; i < line.first.size(); ++i) {
            const auto cell = static_cast<uint8_t>(static_cast<unsigned char>(line.first[i]) - '.');
            const int column = cell % perRow;
            const int row = cell / perRow;
            for (int dy = 0; dy < 32; ++dy) {
                for (int dx = 0; dx < 12; ++dx) {
                    const int x = static_cast<int>(i) * 12 + dx;
                    const int y = line.second + 31 - dy;
                    if (x >= kGLTestSize || y < 0 || y >= kGLTestSize) continue;
                    // Cells past the first row lie below the picture, where its clear edge is sampled.
                    const Color4B src = row == 0 ? picture.texel(column * 12 + dx, dy) : Color4B(0, 0, 0, 0);
                    Color4B& dst = surface[static_cast<size_t>(y) * kGLTestSize + x];
                    const int keep = 255 - src.a;
                    dst.r = static_cast<uint8_t>(src.r + dst.r * keep / 255);
                    dst.g = static_cast<uint8_t>(src.g + dst.g * keep / 255);
                    dst.b = static_cast<uint8_t>(src.b + dst.b * keep / 255);
                    dst.a = static_cast<uint8_t>(src.a + dst.a * keep / 255);
                }
            }
        }
    }
    return surface;
}

TEST_F(DirectorStatsTest, TheBuiltInPictureHoldsTheCharactersInCells) {
    StatsPicture picture;
    EXPECT_EQ(picture.width(), 999);
    EXPECT_EQ(picture.height(), 54);
    // Every cell from "." to "~" shows something white; nothing lies below the cells.
    for (int cell = 0; cell <= '~' - '.'; ++cell) {
        int ink = 0;
        for (int y = 0; y < 32; ++y) {
            for (int x = cell * 12; x < cell * 12 + 12; ++x) {
                const Color4B c = picture.texel(x, y);
                if (c.a > 0) {
                    ++ink;
                    EXPECT_EQ(c.r, c.a);  // white, premultiplied
                }
            }
        }
        EXPECT_GT(ink, 0) << "cell " << cell;
    }
    for (int y = 32; y < 54; ++y) {
        for (int x = 0; x < 999; ++x) ASSERT_EQ(picture.texel(x, y).a, 0) << x << ", " << y;
    }
}

TEST_F(DirectorStatsTest, SwitchingTheDisplayOnShowsThreeLinesAtTheNextFrame) {
    EXPECT_EQ(director->getFPSLabel(), nullptr);
    director->setDisplayStats(true);
    frame();
    LabelAtlas* fps = director->getFPSLabel();
    LabelAtlas* calls = director->getDrawnBatchesLabel();
    LabelAtlas* vertices = director->getDrawnVerticesLabel();
    ASSERT_NE(fps, nullptr);
    ASSERT_NE(calls, nullptr);
    ASSERT_NE(vertices, nullptr);
    // The start texts until the first updates: under a tenth of a second, nothing drawn by the scene.
    EXPECT_EQ(fps->getString(), "00.0");
    EXPECT_EQ(calls->getString(), "000");
    EXPECT_EQ(vertices->getString(), "00000");
    EXPECT_EQ(fps->getPosition(), Vec2(0, 0));
    EXPECT_EQ(calls->getPosition(), Vec2(0, 22));
    EXPECT_EQ(vertices->getPosition(), Vec2(0, 44));
    EXPECT_EQ(fps->getTexture(), textures()->findTexture("/em_fps_images"));
    EXPECT_EQ(fps->getTexture()->getPixelFormat(), PixelFormat::RGBA4444);
    // The default format is back for everything else.
    EXPECT_NE(Texture2D::getDefaultPixelFormat(), PixelFormat::RGBA4444);

    savePNG("director_stats");
    const std::vector<Color4B> expected = composeLines({{"00000", 44}, {"000", 22}, {"00.0", 0}});
    const std::vector<Color4B> actual = readPixels();
    int mismatches = 0;
    for (size_t i = 0; i < actual.size(); ++i) {
        if (colorNear(actual[i], expected[i], 3)) continue;
        if (++mismatches <= 5) ADD_FAILURE() << "pixel " << i % kGLTestSize << ", " << i / kGLTestSize;
    }
    EXPECT_EQ(mismatches, 0);
}

TEST_F(DirectorStatsTest, TheLinesFollowTheFrameRateAndTheCounts) {
    scene->addChild(Sprite::createWithTexture(makeTexture2D(4, 4, std::vector<Color4B>(16, Color4B::WHITE))));
    director->setDisplayStats(true);
    for (int i = 0; i < 8; ++i) frame();
    LabelAtlas* fps = director->getFPSLabel();
    ASSERT_NE(fps, nullptr);
    EXPECT_EQ(director->getDrawnBatchesLabel()->getString(), "GL calls:     1");
    EXPECT_EQ(director->getDrawnVerticesLabel()->getString(), "GL verts:     6");
    savePNG("director_stats_counts");
    // Set once more than a tenth of a second has gone by; close to 60 from the first, since the filter
    // starts from a 60-a-second step.
    const std::string text = fps->getString();
    ASSERT_EQ(text.size(), std::string("00.0 / 0.000").size()) << text;
    EXPECT_EQ(text.substr(4), " / 0.000");
    const double rate = std::atof(text.c_str());
    EXPECT_GT(rate, 55);
    EXPECT_LT(rate, 65);

    // Unchanged counts leave their labels alone: a mark put on a quad survives the next frame, and
    // goes once the count changes and the text is set again.
    TexturedQuad* callsQuads = director->getDrawnBatchesLabel()->getTextureAtlas()->getQuads();
    const Color4B mark(1, 2, 3, 4);
    callsQuads[0].tl.colors = mark;
    frame();
    EXPECT_EQ(callsQuads[0].tl.colors, mark);
    scene->addChild(
        Sprite::createWithTexture(makeTexture2D(2, 2, std::vector<Color4B>(4, Color4B(255, 0, 0, 255)))));
    frame();
    EXPECT_EQ(director->getDrawnBatchesLabel()->getString(), "GL calls:     2");
    EXPECT_EQ(director->getDrawnBatchesLabel()->getTextureAtlas()->getQuads()[0].tl.colors, Color4B::WHITE);
}

TEST_F(DirectorStatsTest, ANewDesignResolutionRemakesTheLabelsWithTheirTextsAtTheVisibleOrigin) {
    director->setDisplayStats(true);
    for (int i = 0; i < 8; ++i) frame();
    LabelAtlas* fps = director->getFPSLabel();
    ASSERT_NE(fps, nullptr);
    const std::string fpsText = fps->getString();
    ASSERT_NE(fpsText, "00.0");
    fps->retain();
    const uint32_t references = fps->getReferenceCount();

    // Half as wide, filling the frame: twice the scale, and a visible area 16 points up.
    view->setDesignResolutionSize(32, 64, GLView::ResolutionPolicy::FILL);
    ASSERT_EQ(director->getVisibleOrigin(), Vec2(0, 16));
    director->drawScene();
    LabelAtlas* remade = director->getFPSLabel();
    ASSERT_NE(remade, nullptr);
    EXPECT_NE(remade, fps);
    EXPECT_EQ(fps->getReferenceCount(), references - 1);
    fps->release();
    EXPECT_EQ(remade->getString(), fpsText);
    EXPECT_EQ(remade->getPosition(), Vec2(0, 16));
    EXPECT_EQ(director->getDrawnBatchesLabel()->getPosition(), Vec2(0, 16 + 22));
    EXPECT_EQ(director->getDrawnVerticesLabel()->getPosition(), Vec2(0, 16 + 44));
}

TEST_F(DirectorStatsTest, AResetLetsTheLabelsGoAndTheNextShownFrameMakesThemAgain) {
    director->setDisplayStats(true);
    frame();
    ASSERT_NE(director->getFPSLabel(), nullptr);
    director->reset();
    EXPECT_EQ(director->getFPSLabel(), nullptr);
    EXPECT_EQ(director->getDrawnBatchesLabel(), nullptr);
    EXPECT_EQ(director->getDrawnVerticesLabel(), nullptr);
    director->createTextureCache();
    RenderState::StateBlock::createDefault();
    director->setDisplayStats(true);
    frame();
    ASSERT_NE(director->getFPSLabel(), nullptr);
    EXPECT_EQ(director->getFPSLabel()->getString(), "00.0");
}

}  // namespace
}  // namespace ember::test
