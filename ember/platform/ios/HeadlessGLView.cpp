#include "ember/platform/ios/HeadlessGLView.h"

#include <GLES2/gl2.h>

#include <new>

#include "ember/platform/host/Screenshot.h"
#include "ember/platform/ios/EngineBindings.h"

namespace ember {

HeadlessGLView* HeadlessGLView::create(int width, int height) {
    EngineBindings::install();
    std::unique_ptr<host::HeadlessGLContext> context = host::HeadlessGLContext::create(width, height);
    if (!context) return nullptr;
    auto* view = new (std::nothrow) HeadlessGLView();
    if (!view) return nullptr;
    view->_context = std::move(context);
    view->setFrameSize(static_cast<float>(width), static_cast<float>(height));
    view->setViewName("ember (headless)");
    view->autorelease();
    return view;
}

HeadlessGLView::~HeadlessGLView() = default;

void HeadlessGLView::end() {
    ++_ends;
    release();
}

void HeadlessGLView::swapBuffers() {
    ++_swaps;
    glFlush();
}

std::vector<uint8_t> HeadlessGLView::readPixels() {
    if (!makeCurrent()) return {};
    return host::readFramebufferPixels(_context->getWidth(), _context->getHeight());
}

bool HeadlessGLView::writePNG(const std::string& path) {
    if (!_context) return false;
    return host::writePngFile(path, _context->getWidth(), _context->getHeight(), readPixels());
}

}  // namespace ember
