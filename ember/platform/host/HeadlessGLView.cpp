/*
 * Stands in for a window with an offscreen context that the view owns. Swapping only counts the
 * frame and flushes GL, and pixels are read back from the context's own surface on request.
 */
#include "ember/platform/host/HeadlessGLView.h"

#include <GLES2/gl2.h>

#include <new>

#include "ember/platform/host/Screenshot.h"

namespace ember::host {

HeadlessGLView* HeadlessGLView::create(int width, int height) {
    std::unique_ptr<HeadlessGLContext> context = HeadlessGLContext::create(width, height);
    if (!context) return nullptr;
    auto* view = new (std::nothrow) HeadlessGLView();
    // The local pointer still owns the context here, so returning frees it.
    if (!view) return nullptr;
    view->_context = std::move(context);
    view->setFrameSize(static_cast<float>(width), static_cast<float>(height));
    view->setViewName("ember (headless)");
    view->autorelease();
    return view;
}

HeadlessGLView::~HeadlessGLView() = default;

void HeadlessGLView::end() {
    // Counted before release(), which may destroy the view.
    ++_ends;
    release();
}

void HeadlessGLView::swapBuffers() {
    ++_swaps;
    glFlush();
}

std::vector<uint8_t> HeadlessGLView::readPixels() {
    // Another context may be current, and glReadPixels would read from that one.
    if (!makeCurrent()) return {};
    return readFramebufferPixels(_context->getWidth(), _context->getHeight());
}

bool HeadlessGLView::writePNG(const std::string& path) {
    if (!_context) return false;
    return writePngFile(path, _context->getWidth(), _context->getHeight(), readPixels());
}

}  // namespace ember::host
