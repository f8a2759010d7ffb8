/*
 * Puts the engine's view on a host window: create builds the window and its context, init sizes
 * the frame from the drawable, and pollEvents turns the window's callbacks into engine touches
 * under one fixed id. The window pointer is the state the rest depends on. Once end has dropped
 * it, swapping and polling do nothing and the native view is null.
 */
#include "ember/platform/ios/SDLGLView.h"

#include <cstdint>
#include <new>

#include "ember/platform/host/SDLWindow.h"
#include "ember/platform/ios/EngineBindings.h"

namespace ember {

namespace {

// The mouse's one touch.
constexpr intptr_t kMouseTouchId = 1;

}  // namespace

SDLGLView* SDLGLView::create(const std::string& name, int width, int height) {
    EngineBindings::install();
    auto* view = new (std::nothrow) SDLGLView();
    if (!view) return nullptr;
    if (!view->init(name, width, height)) {
        // The view is not autoreleased yet at this point, so its creation reference is given up by
        // hand.
        view->release();
        return nullptr;
    }
    view->autorelease();
    return view;
}

SDLGLView::SDLGLView() = default;

SDLGLView::~SDLGLView() = default;

bool SDLGLView::init(const std::string& name, int width, int height) {
    const GLContextAttributes attributes = getGLContextAttributes();
    host::SDLWindow::ContextBits bits;
    bits.red = attributes.redBits;
    bits.green = attributes.greenBits;
    bits.blue = attributes.blueBits;
    bits.alpha = attributes.alphaBits;
    bits.depth = attributes.depthBits;
    bits.stencil = attributes.stencilBits;
    _window = host::SDLWindow::create(name, width, height, bits);
    if (!_window) return false;

    // The frame is measured in drawable pixels, which on a high-density display can exceed the
    // requested size, such as 1600 x 1200 for an 800 x 600 window.
    int pixelWidth = width, pixelHeight = height;
    _window->getDrawableSize(&pixelWidth, &pixelHeight);
    setFrameSize(static_cast<float>(pixelWidth), static_cast<float>(pixelHeight));
    setViewName(name);
    return true;
}

void SDLGLView::end() {
    // The window goes first because release may destroy this view, after which no member may be
    // touched.
    _window.reset();
    release();
}

void SDLGLView::swapBuffers() {
    if (_window) _window->swapBuffers();
}

void* SDLGLView::getNativeView() const {
    return _window ? _window->getNativeWindow() : nullptr;
}

void SDLGLView::pollEvents() {
    if (!_window) return;
    _window->pollEvents([this](host::SDLWindow::TouchPhase phase, float x, float y) {
        intptr_t id = kMouseTouchId;
        switch (phase) {
            case host::SDLWindow::TouchPhase::BEGAN:
                handleTouchesBegin(1, &id, &x, &y);
                break;
            case host::SDLWindow::TouchPhase::MOVED:
                handleTouchesMove(1, &id, &x, &y);
                break;
            case host::SDLWindow::TouchPhase::ENDED:
                handleTouchesEnd(1, &id, &x, &y);
                break;
        }
    });
    // Read after the events are handled, so a close request among them shows in this same poll.
    _shouldClose = _window->shouldClose();
}

}  // namespace ember
