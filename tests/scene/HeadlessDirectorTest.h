#pragma once

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

#include "ember/core/AutoreleasePool.h"
#include "ember/core/AutoreleasePoolManager.h"
#include "ember/loop/Director.h"
#include "ember/platform/host/ManualClock.h"
#include "ember/platform/host/RunLoop.h"
#include "ember/platform/ios/HeadlessGLView.h"
#include "ember/scene/Camera.h"

namespace ember::test {

struct Rgba {
    int r, g, b, a;
    constexpr bool operator==(const Rgba& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

inline std::ostream& operator<<(std::ostream& out, const Rgba& c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

inline constexpr Rgba kBlack{0, 0, 0, 255};
inline constexpr Rgba kWhite{255, 255, 255, 255};
inline constexpr Rgba kRed{255, 0, 0, 255};
inline constexpr Rgba kGreen{0, 255, 0, 255};
inline constexpr Rgba kBlue{0, 0, 255, 255};

// A fresh director on a headless view (160 x 120 pixels unless a subclass asks for another size),
// stepped by hand on a manual clock; the director purges itself at the end of each test.
class HeadlessDirectorTest : public testing::Test {
protected:
    HeadlessDirectorTest() = default;
    HeadlessDirectorTest(int width, int height) : viewWidth(width), viewHeight(height) {}

    void SetUp() override {
        host::RunLoop::main().setClock(clock);
        view = HeadlessGLView::create(viewWidth, viewHeight);
        ASSERT_NE(view, nullptr) << "no headless GL context";
        view->retain();
        // A director left reset by an earlier test has lost its per-frame action step and caches.
        Director::getInstance()->purgeDirector();
        director = Director::getInstance();
        director->setOpenGLView(view);
    }
    void TearDown() override {
        if (director) {
            director->end();
            director->mainLoop();
        }
        if (view) view->release();
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
        Camera::setDefaultViewport(Viewport());
        host::RunLoop::main().setClock(nullptr);
    }

    // One tick of the main loop after the clock has moved on by the step.
    void frame(double seconds = 1.0 / 60) {
        clock->advance(seconds);
        director->mainLoop();
    }

    Rgba pixel(int x, int y) {
        view->makeCurrent();
        unsigned char p[4] = {0, 0, 0, 0};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return {p[0], p[1], p[2], p[3]};
    }

    int viewWidth = 160;
    int viewHeight = 120;
    std::shared_ptr<host::ManualClock> clock = std::make_shared<host::ManualClock>(100.0);
    HeadlessGLView* view = nullptr;
    Director* director = nullptr;
};

}  // namespace ember::test
