/*
 * Provides a GL view on a virtual display of its own, for drawing, sending touches and reading the
 * picture back without a window. create() builds the display, the view and its surface, then wraps
 * the view through the base class. Touches are given in pixels and converted to points before they
 * go to the view. end() and swapBuffers() count their calls before handing on to the base class.
 */
#include "ember/platform/ios/HeadlessGLView.h"

#include <GLES2/gl2.h>

#include <new>

#include "ember/core/Log.h"
#include "ember/platform/host/GLContext.h"
#include "ember/platform/host/HeadlessDisplay.h"
#include "ember/platform/host/Screenshot.h"
#include "ember/platform/ios/EMEAGLView.h"
#include "ember/platform/ios/EMESRenderer.h"
#include "ember/platform/ios/EngineBindings.h"

namespace ember {

namespace {

constexpr unsigned kDepth24Stencil8 = 0x88F0;

}  // namespace

HeadlessGLView* HeadlessGLView::create(int width, int height) {
    EngineBindings::install();
    if (width <= 0 || height <= 0) {
        log("HeadlessGLView::create: the surface size %d x %d is not positive", width, height);
        return nullptr;
    }
    // At scale 1 points and pixels agree: 640 x 480 asks for a surface of as many pixels. The
    // display is passed to the view directly and does not become the main one.
    auto screen = std::make_shared<host::HeadlessDisplay>(static_cast<float>(width), static_cast<float>(height), 1.0f);
    EMEAGLView* eaglView =
        EMEAGLView::viewWithFrame(Rect(0, 0, static_cast<float>(width), static_cast<float>(height)),
                                  host::kColorFormatRGBA8, kDepth24Stencil8, false, nullptr, false, 0, screen);
    if (!eaglView) return nullptr;
    eaglView->setMultipleTouchEnabled(true);
    // Tests draw at once: the surface is made now, not on the run loop's next pass.
    eaglView->layoutIfNeeded();
    auto* view = new (std::nothrow) HeadlessGLView();
    if (!view) return nullptr;
    if (!view->initWithEAGLView(eaglView)) {
        view->release();
        return nullptr;
    }
    view->setViewName("ember (headless)");
    view->autorelease();
    return view;
}

HeadlessGLView::~HeadlessGLView() = default;

void HeadlessGLView::end() {
    ++_ends;
    GLViewImpl::end();
}

void HeadlessGLView::swapBuffers() {
    ++_swaps;
    GLViewImpl::swapBuffers();
}

// False when there is no view or its context cannot be made current; GL calls on this surface need
// it to succeed first.
bool HeadlessGLView::makeCurrent() {
    EMEAGLView* view = getEAGLView();
    return view && host::GLContext::setCurrentContext(view->getContext());
}

void HeadlessGLView::touchBegan(intptr_t id, float x, float y) {
    // The view expects points: at a scale of 2, pixel 100 becomes point 50. The other touch
    // functions convert in the same way, and the id ties the calls of one finger together.
    const float scale = getContentScaleFactor();
    getEAGLView()->touchesBegan({{id, x / scale, y / scale}});
}

void HeadlessGLView::touchMoved(intptr_t id, float x, float y) {
    const float scale = getContentScaleFactor();
    getEAGLView()->touchesMoved({{id, x / scale, y / scale}});
}

void HeadlessGLView::touchEnded(intptr_t id, float x, float y) {
    const float scale = getContentScaleFactor();
    getEAGLView()->touchesEnded({{id, x / scale, y / scale}});
}

void HeadlessGLView::touchCancelled(intptr_t id, float x, float y) {
    const float scale = getContentScaleFactor();
    getEAGLView()->touchesCancelled({{id, x / scale, y / scale}});
}

// Gives an empty vector when the context cannot be made current. Otherwise that context stays
// current afterwards.
std::vector<uint8_t> HeadlessGLView::readPixels() {
    if (!makeCurrent()) return {};
    EMEAGLView* view = getEAGLView();
    GLint bound = 0;
    // The current binding is remembered and put back after the read, so a caller in the middle of
    // drawing to another frame buffer carries on there.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    glBindFramebuffer(GL_FRAMEBUFFER, view->getRenderer()->defaultFrameBuffer());
    std::vector<uint8_t> pixels = host::readFramebufferPixels(view->getWidth(), view->getHeight());
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
    return pixels;
}

bool HeadlessGLView::writePNG(const std::string& path) {
    EMEAGLView* view = getEAGLView();
    if (!view) return false;
    // The size is the surface's in pixels, the same one readPixels uses, so that data and
    // dimensions agree.
    return host::writePngFile(path, view->getWidth(), view->getHeight(), readPixels());
}

}  // namespace ember
