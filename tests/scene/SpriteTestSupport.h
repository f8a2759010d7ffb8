#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ember/core/Color.h"
#include "ember/core/FileUtils.h"
#include "ember/core/Rect.h"
#include "ember/core/Value.h"
#include "ember/loop/Director.h"
#include "ember/renderer/Renderer.h"
#include "ember/renderer/TextureCache.h"
#include "ember/scene/Scene.h"
#include "ember/scene/SpriteFrameCache.h"
#include "tests/scene/SceneTestSupport.h"
#include "tests/support/PngFile.h"
#include "tests/support/TempDir.h"

namespace ember::test {

// The test sheet: a 64 x 64 picture with one block of distinct colour per frame, so that a pixel tells
// which rectangle, rotation or flip was drawn. Rectangles are in pixels, y down from the top row.
namespace sheet {

constexpr int kSize = 64;
const Color4B kRed(255, 0, 0, 255);
const Color4B kGreen(0, 255, 0, 255);
const Color4B kBlue(0, 0, 255, 255);
const Color4B kYellow(255, 255, 0, 255);
const Color4B kMagenta(255, 0, 255, 255);
const Color4B kOrange(255, 128, 0, 255);
const Color4B kSky(0, 128, 255, 255);
const Color4B kCyan(0, 255, 255, 255);
const Color4B kPurple(64, 0, 128, 255);
const Color4B kClear(0, 0, 0, 0);

// red.png (0,0,16,16); green.png (16,0,16,16); turned.png shows 16 x 8 (left half blue, right half
// yellow), stored turned at (32,0) as 8 across and 16 down; small.png (48,0,8,8) magenta, trimmed from
// 16 x 16; halves.png (0,16,16,16) orange left, sky right; levels.png (16,16,16,16) cyan top, purple
// bottom; button.9.png (0,40,10,10) a nine-patch frame with a black run on its top row and left column.
inline Color4B texel(int x, int y) {
    if (y < 16) {
        if (x < 16) return kRed;
        if (x < 32) return kGreen;
        if (x < 40) return y < 8 ? kBlue : kYellow;
        if (x >= 48 && x < 56 && y < 8) return kMagenta;
        return kClear;
    }
    if (y < 32) {
        if (x < 8) return kOrange;
        if (x < 16) return kSky;
        if (x < 32) return y < 24 ? kCyan : kPurple;
        return kClear;
    }
    if (y >= 40 && y < 50 && x < 10) {
        const bool border = y == 40 || x == 0;
        if (!border) return Color4B(200, 200, 200, 255);
        const int along = y == 40 ? x : y - 40;
        return along >= 3 && along <= 6 ? Color4B(0, 0, 0, 255) : kClear;
    }
    return kClear;
}

inline PngImage image() {
    PngImage png;
    png.width = png.height = kSize;
    png.rgba.resize(kSize * kSize * 4);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const Color4B c = texel(x, y);
            uint8_t* out = &png.rgba[(y * kSize + x) * 4];
            out[0] = c.r;
            out[1] = c.g;
            out[2] = c.b;
            out[3] = c.a;
        }
    }
    return png;
}

inline std::string rectText(float x, float y, float w, float h) {
    char buffer[128];
    snprintf(buffer, sizeof(buffer), "{{%g,%g},{%g,%g}}", x, y, w, h);
    return buffer;
}

inline std::string pairText(float a, float b) {
    char buffer[64];
    snprintf(buffer, sizeof(buffer), "{%g,%g}", a, b);
    return buffer;
}

// A format 1 or 2 frame.
inline Value frame2(const Rect& r, bool rotated, const Vec2& offset, const Size& source) {
    ValueMap m;
    m["frame"] = Value(rectText(r.origin.x, r.origin.y, r.size.width, r.size.height));
    m["offset"] = Value(pairText(offset.x, offset.y));
    m["sourceSize"] = Value(pairText(source.width, source.height));
    m["rotated"] = Value(rotated);
    return Value(m);
}

// Every frame of the sheet in format 2.
inline ValueMap framesFormat2() {
    ValueMap frames;
    frames["red.png"] = frame2(Rect(0, 0, 16, 16), false, Vec2::ZERO, Size(16, 16));
    frames["green.png"] = frame2(Rect(16, 0, 16, 16), false, Vec2::ZERO, Size(16, 16));
    frames["turned.png"] = frame2(Rect(32, 0, 16, 8), true, Vec2::ZERO, Size(16, 8));
    frames["small.png"] = frame2(Rect(48, 0, 8, 8), false, Vec2(2, 0), Size(16, 16));
    frames["halves.png"] = frame2(Rect(0, 16, 16, 16), false, Vec2::ZERO, Size(16, 16));
    frames["levels.png"] = frame2(Rect(16, 16, 16, 16), false, Vec2::ZERO, Size(16, 16));
    frames["button.9.png"] = frame2(Rect(0, 40, 10, 10), false, Vec2::ZERO, Size(10, 10));
    return frames;
}

inline ValueMap sheetDict(const ValueMap& frames, int format, const std::string& textureFileName = "",
                          bool withMetadata = true, const std::string& size = "{64,64}") {
    ValueMap dict;
    dict["frames"] = Value(frames);
    if (withMetadata) {
        ValueMap meta;
        meta["format"] = Value(format);
        meta["size"] = Value(size);
        if (!textureFileName.empty()) meta["textureFileName"] = Value(textureFileName);
        dict["metadata"] = Value(meta);
    }
    return dict;
}

}  // namespace sheet

// Writes property lists and the sheet picture into a fresh folder.
class SheetFiles {
public:
    std::string writePicture(const std::string& relative) const {
        const std::string path = dir.file(relative);
        dir.write(relative, "");
        EXPECT_TRUE(writePng(path, sheet::image()));
        return path;
    }
    std::string writePlist(const std::string& relative, const ValueMap& dict) const {
        const std::string path = dir.file(relative);
        dir.write(relative, "");
        EXPECT_TRUE(FileUtils::getInstance()->writeValueMapToFile(dict, path));
        return path;
    }
    TempDir dir;
};

// A render environment over the director's projection with a content scale factor the test sets.
class ScalableEnvironment : public DirectorRenderEnvironment {
public:
    float getContentScaleFactor() const override { return scale; }
    // Culling against the 64 x 64 window, as the director does while the default camera visits.
    bool cullsAgainstScreen() const override {
        return culls && Camera::getVisitingCamera() &&
               Camera::getVisitingCamera() == Camera::getDefaultCamera();
    }
    Rect getVisibleRect() const override { return Rect(0, 0, kGLTestSize, kGLTestSize); }
    Vec2 projectToWindow(const Vec3& worldPoint) const override {
        if (const Camera* camera = Camera::getVisitingCamera()) return camera->project(worldPoint);
        return Vec2(worldPoint.x, worldPoint.y);
    }
    // Atlases that draw themselves count their calls in the director's renderer.
    Renderer* getRenderer() const override { return Director::getInstance()->getRenderer(); }
    float scale = 1.0f;
    bool culls = false;
};

// The GL test context, the director with a 2-D projection over it (one point per pixel, origin at
// the bottom left) and a running scene; the sprite-frame cache is emptied after each test.
class SpriteGLTest : public SceneGLTest {
protected:
    void SetUp() override {
        setUpWithProjection(Director::Projection::TWO_D);
        if (HasFatalFailure()) return;
        RenderEnvironment::set(&environment);
        // A reset at the end of an earlier test took the director's cache.
        director->createTextureCache();
        scene = Scene::create();
        director->pushScene(scene);
        director->setNextScene();
    }
    void TearDown() override {
        SpriteFrameCache::destroyInstance();
        SceneGLTest::TearDown();
    }

    TextureCache* textures() const { return director->getTextureCache(); }

    // Draws the scene into the cleared surface; returns the draw calls.
    ssize_t render() {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        director->getRenderer()->clearDrawStats();
        scene->render(director->getRenderer());
        return director->getRenderer()->getDrawnBatches();
    }

    ScalableEnvironment environment;
    Scene* scene = nullptr;
    SheetFiles files;
};

}  // namespace ember::test
