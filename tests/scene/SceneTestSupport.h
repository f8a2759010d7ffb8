#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "ember/core/AutoreleasePool.h"
#include "ember/core/AutoreleasePoolManager.h"
#include "ember/core/Mat4.h"
#include "ember/core/Vec3.h"
#include "ember/loop/Director.h"
#include "ember/loop/GLView.h"
#include "ember/renderer/FrameBuffer.h"
#include "ember/renderer/RenderEnvironment.h"
#include "ember/renderer/Renderer.h"
#include "ember/scene/Camera.h"
#include "ember/scene/Scene.h"
#include "tests/support/GLTest.h"

namespace ember::test {

// A view over the shared test context: its frame and design size are the context's.
class TestGLView : public GLView {
public:
    static TestGLView* create(float width, float height) {
        auto* view = new TestGLView();
        view->setFrameSize(width, height);
        view->setDesignResolutionSize(width, height, ResolutionPolicy::STRETCH);
        view->autorelease();
        return view;
    }
    void end() override {}
    bool isGLReady() override { return true; }
    void swapBuffers() override {}
    void setKeyboardVisible(bool) override {}
};

// What the renderer reads, answered by the director's projection stack and the visiting camera.
class DirectorRenderEnvironment : public RenderEnvironment {
public:
    const Mat4& getProjectionMatrix() const override {
        return Director::getInstance()->getMatrix(Director::MatrixStackType::PROJECTION);
    }
    bool getVisitingCameraViewDepth(const Mat4& transform, float* depth) const override {
        const Camera* camera = Camera::getVisitingCamera();
        if (!camera) return false;
        *depth = camera->getViewDepth(transform);
        return true;
    }
};

// The GL test context with the director attached to a view of its size, in the given projection.
class SceneGLTest : public GLTest {
protected:
    void SetUp() override { setUpWithProjection(Director::Projection::THREE_D); }

    void setUpWithProjection(Director::Projection projection) {
        GLTest::SetUp();
        if (HasFatalFailure()) return;
        director = Director::getInstance();
        director->setProjection(projection);
        view = TestGLView::create(kGLTestSize, kGLTestSize);
        director->setOpenGLView(view);
        RenderEnvironment::set(&directorEnvironment);
        Camera::setDefaultViewport(Viewport(0, 0, kGLTestSize, kGLTestSize));
        screenFrameBuffer = experimental::FrameBuffer::getDefault(nullptr);
    }

    void TearDown() override {
        if (director) {
            director->reset();
            director->setOpenGLView(nullptr);
            director->resetMatrixStack();
        }
        Camera::setDefaultViewport(Viewport());
        GLTest::TearDown();
    }

    // A new scene made the running one.
    Scene* runScene() {
        Scene* scene = Scene::create();
        director->pushScene(scene);
        director->setNextScene();
        return scene;
    }
    // The scene drawn on a cleared surface, the draw counters counting only it.
    void renderScene(Scene* scene) {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        director->getRenderer()->clearDrawStats();
        scene->render(director->getRenderer());
    }

    Director* director = nullptr;
    TestGLView* view = nullptr;
    // The screen's frame buffer, which the director took when it got its view.
    experimental::FrameBuffer* screenFrameBuffer = nullptr;
    DirectorRenderEnvironment directorEnvironment;
};

inline ::testing::AssertionResult vecNear(const Vec3& actual, const Vec3& expected, float tolerance = 1e-4f) {
    if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance &&
        std::fabs(actual.z - expected.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not within " << tolerance
           << " of (" << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

inline Vec3 transformPoint(const Mat4& m, float x, float y, float z = 0.0f) {
    Vec3 p(x, y, z);
    m.transformPoint(&p);
    return p;
}

}  // namespace ember::test
