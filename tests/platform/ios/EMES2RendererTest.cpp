/*
 * Checks the frame buffers behind a view at two levels. The first fixture makes a bare renderer,
 * sizes it from a plain host view and asks GL what is attached. The second builds a whole view
 * with a half-red scene, lets the director draw it and reads a row of pixels back. GL answers for
 * whatever context and frame buffer are current, so the helpers and tests bind these before they
 * query or read.
 */
#include "ember/platform/ios/EMES2Renderer.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <regex>

#include "ember/core/Color.h"
#include "ember/platform/host/GLContext.h"
#include "ember/platform/host/View.h"
#include "ember/platform/ios/EMEAGLView.h"
#include "ember/platform/ios/GLViewImpl.h"
#include "ember/renderer/GLExtensions.h"
#include "ember/scene/LayerColor.h"
#include "ember/scene/Scene.h"
#include "tests/platform/ios/PlatformTestSupport.h"
#include "tests/support/GLInterposer.h"

namespace ember::test {
namespace {

constexpr unsigned kRGBA8 = 0x8058;
constexpr unsigned kDepth24Stencil8 = 0x88F0;

// Asks about the frame buffer bound at the moment, so the caller has to bind the one it means
// first.
GLint attachment(GLenum point, GLenum what) {
    GLint value = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, point, what, &value);
    return value;
}

class EMES2RendererTest : public PlatformTest {
protected:
    std::unique_ptr<EMES2Renderer> make(unsigned depth, bool multiSampling, unsigned samples) {
        auto renderer = EMES2Renderer::create(depth, kRGBA8, nullptr, multiSampling, samples, screen);
        // The tests call GL directly afterwards, and those calls need this renderer's context to
        // be current.
        if (renderer) host::GLContext::setCurrentContext(renderer->context());
        return renderer;
    }
    host::View layer{host::Rect{0, 0, 40, 30}};
};

TEST_F(EMES2RendererTest, WithoutDepthOrMultisamplingTheFrameBufferHasOnlyItsColour) {
    auto renderer = make(0, false, 0);
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->backingSize().width, 0);  // no storage before the first resize
    EXPECT_TRUE(renderer->resizeFromLayer(layer));
    EXPECT_EQ(renderer->backingSize().width, 40);
    EXPECT_EQ(renderer->backingSize().height, 30);
    glBindFramebuffer(GL_FRAMEBUFFER, renderer->defaultFrameBuffer());
    EXPECT_EQ(attachment(GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME),
              static_cast<GLint>(renderer->colorRenderBuffer()));
    // The type is asked for here, because with nothing attached it is GL_NONE.
    EXPECT_EQ(attachment(GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE), GL_NONE);
    EXPECT_EQ(renderer->msaaFrameBuffer(), 0u);
    EXPECT_EQ(renderer->depthBuffer(), 0u);
    // The address changes from run to run, so a pattern is matched; it wants exactly eight
    // lower-case hex digits.
    EXPECT_TRUE(std::regex_match(renderer->description(),
                                 std::regex("<EMES2Renderer = 0x[0-9a-f]{8} \\| size = 40x30>")))
        << renderer->description();
}

TEST_F(EMES2RendererTest, TheCombinedDepthFormatIsAlsoTheStencilAndResizingKeepsItsName) {
    auto renderer = make(kDepth24Stencil8, false, 0);
    ASSERT_NE(renderer, nullptr);
    ASSERT_TRUE(renderer->resizeFromLayer(layer));
    const unsigned depth = renderer->depthBuffer();
    ASSERT_NE(depth, 0u);
    glBindFramebuffer(GL_FRAMEBUFFER, renderer->defaultFrameBuffer());
    // The same renderbuffer sits at both the depth and the stencil point, so there is one name to
    // keep and one storage to resize.
    EXPECT_EQ(attachment(GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME), static_cast<GLint>(depth));
    EXPECT_EQ(attachment(GL_STENCIL_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME), static_cast<GLint>(depth));
    layer.setFrame(host::Rect{0, 0, 50, 20});
    ASSERT_TRUE(renderer->resizeFromLayer(layer));
    // Only the storage is replaced on a resize. The name stays, and the width of 50 read below
    // shows the storage is new.
    EXPECT_EQ(renderer->depthBuffer(), depth);
    GLint width = 0;
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
    EXPECT_EQ(width, 50);
}

TEST_F(EMES2RendererTest, MultisamplingUsesAtMostWhatTheDriverAllowsAndANewColourBufferEachResize) {
    GLint maxSamples = 0;
    auto renderer = make(kDepth24Stencil8, true, 64);
    ASSERT_NE(renderer, nullptr);
    // The limit can be asked for only once make() has made a context current. A driver that allows
    // 4 samples turns the 64 asked for into 4.
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    EXPECT_EQ(renderer->samplesToUse(), static_cast<unsigned>(maxSamples));
    ASSERT_NE(renderer->msaaFrameBuffer(), 0u);
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, static_cast<GLint>(renderer->msaaFrameBuffer()));  // frames are drawn into it
    ASSERT_TRUE(renderer->resizeFromLayer(layer));
    const unsigned first = renderer->msaaColorBuffer();
    ASSERT_TRUE(renderer->resizeFromLayer(layer));
    EXPECT_NE(renderer->msaaColorBuffer(), 0u);
    // GL may hand a freed name out again, so an equal name is accepted. This fails only if the old
    // buffer is still there beside a new one.
    EXPECT_FALSE(glIsRenderbuffer(first) && first != renderer->msaaColorBuffer());
    auto fewer = make(0, true, 2);
    ASSERT_NE(fewer, nullptr);
    EXPECT_EQ(fewer->samplesToUse(), maxSamples < 2 ? static_cast<unsigned>(maxSamples) : 2u);
}

// A view drawing a red layer over half of it, presented.
class EMES2RendererViewTest : public PlatformTest {
protected:
    // Layout is forced at once, so the surface has its size before anything is drawn. No frame is
    // drawn here, which leaves the tests free to count what one drawScene() does.
    EMEAGLView* view(unsigned depth, bool multiSampling) {
        EMEAGLView* v = EMEAGLView::viewWithFrame(Rect(0, 0, 32, 16), host::kColorFormatRGBA8, depth, false, nullptr,
                                                  multiSampling, 4);
        if (!v) return nullptr;
        v->layoutIfNeeded();
        GLViewImpl* glView = GLViewImpl::createWithEAGLView(v);
        Director::getInstance()->setOpenGLView(glView);
        glView->setDesignResolutionSize(32, 16, GLView::ResolutionPolicy::STRETCH);
        Scene* scene = Scene::create();
        LayerColor* red = LayerColor::create(Color4B(255, 0, 0, 255));
        // Covers x 0 to 15 of the 32 pixels, so pixel 0 is red while pixels 20 and 24 are not.
        red->setContentSize(Size(16, 16));
        scene->addChild(red);
        Director::getInstance()->runWithScene(scene);
        return v;
    }
    // Returns the row at y = 8 as four bytes a pixel, so pixel n starts at n * 4. It leaves the
    // default frame buffer bound.
    static std::vector<unsigned char> row(EMEAGLView* v) {
        host::GLContext::setCurrentContext(v->getContext());
        glBindFramebuffer(GL_FRAMEBUFFER, v->getRenderer()->defaultFrameBuffer());
        std::vector<unsigned char> pixels(32 * 4);
        glReadPixels(0, 8, 32, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }
};

TEST_F(EMES2RendererViewTest, WithoutMultisamplingOrDepthSwappingDiscardsNothing) {
    if (!glExtensionFunctions().discardFramebufferEXT) GTEST_SKIP() << "no discard entry point";
    EMEAGLView* v = view(0, false);
    ASSERT_NE(v, nullptr);
    // Made after the view, so that only the calls of the drawn frame are counted.
    GLCallCounter calls;
    Director::getInstance()->drawScene();
    EXPECT_EQ(calls["glDiscardFramebufferEXT"], 0u);
    EXPECT_EQ(row(v)[0], 255);
    EXPECT_EQ(row(v)[20 * 4], 0);
    EXPECT_EQ(screen->getPresentCount(), 1);
}

TEST_F(EMES2RendererViewTest, WithADepthBufferSwappingDiscardsIt) {
    if (!glExtensionFunctions().discardFramebufferEXT) GTEST_SKIP() << "no discard entry point";
    EMEAGLView* v = view(kDepth24Stencil8, false);
    ASSERT_NE(v, nullptr);
    GLCallCounter calls;
    Director::getInstance()->drawScene();
    EXPECT_EQ(calls["glDiscardFramebufferEXT"], 1u);
}

TEST_F(EMES2RendererViewTest, AMultisampledFrameIsResolvedIntoTheDefaultFrameBuffer) {
    EMEAGLView* v = view(kDepth24Stencil8, true);
    ASSERT_NE(v, nullptr);
    Director::getInstance()->drawScene();
    const std::vector<unsigned char> pixels = row(v);
    // Byte 4 is the red of pixel 1, byte 1 the green of pixel 0, and byte 96 the red of pixel 24,
    // outside the layer.
    EXPECT_EQ(pixels[4], 255);
    EXPECT_EQ(pixels[1], 0);
    EXPECT_EQ(pixels[24 * 4], 0);
    host::GLContext::setCurrentContext(v->getContext());
    GLint bound = 0;
    // row() left the default frame buffer bound, so the multisampled one is put back before the
    // second frame. The binding read afterwards shows that drawing and resolving end with it bound
    // again.
    glBindFramebuffer(GL_FRAMEBUFFER, v->getRenderer()->msaaFrameBuffer());
    Director::getInstance()->drawScene();
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, static_cast<GLint>(v->getRenderer()->msaaFrameBuffer()));  // the next frame's target
}

}  // namespace
}  // namespace ember::test
