/*
 * Connects the engine's GL view to an EMEAGLView, which does the presenting, keyboard and layout
 * work. create() turns the context attributes into the process-wide formats, makes a view of the
 * main display's size with them and passes it to createWithEAGLView, which wraps it. The two
 * objects point at each other, but only this side holds a reference, so the destructor has to
 * clear the view's pointer back. The main display must be in place before create() is called.
 */
#include "ember/platform/ios/GLViewImpl.h"

#include <new>

#include "ember/core/Log.h"
#include "ember/platform/host/Display.h"
#include "ember/platform/host/GLContext.h"
#include "ember/platform/ios/EMDirectorCaller.h"
#include "ember/platform/ios/EMEAGLView.h"
#include "ember/platform/ios/EngineBindings.h"

namespace ember {

namespace {

constexpr unsigned kDepthComponent16 = 0x81A5;
constexpr unsigned kDepth24Stencil8 = 0x88F0;

// Built at the first call, so it does not depend on the order in which static objects are
// initialised.
std::string& pixelFormat() {
    static std::string format = host::kColorFormatRGB565;
    return format;
}

unsigned depthFormat = kDepthComponent16;

}  // namespace

GLViewImpl* GLViewImpl::createWithEAGLView(void* eaglView) {
    EngineBindings::install();
    auto* view = new (std::nothrow) GLViewImpl();
    if (!view) return nullptr;
    if (!view->initWithEAGLView(static_cast<EMEAGLView*>(eaglView))) {
        // Drops the reference that came with new; the destructor copes with a view that was never
        // set.
        view->release();
        return nullptr;
    }
    view->autorelease();
    return view;
}

GLViewImpl* GLViewImpl::create(const std::string& /*viewName*/) {
    EngineBindings::install();
    const std::shared_ptr<host::Display> screen = host::Display::main();
    // Has to come before the view is made, since the two format getters are read in the next call.
    applyGLContextAttributes();
    EMEAGLView* eaglView = EMEAGLView::viewWithFrame(Rect(0, 0, screen->getWidth(), screen->getHeight()),
                                                     getPixelFormat(), getDepthFormat(), false, nullptr, false, 0);
    if (!eaglView) return nullptr;
    eaglView->setMultipleTouchEnabled(true);
    return createWithEAGLView(eaglView);
}

bool GLViewImpl::initWithEAGLView(EMEAGLView* view) {
    if (!view) {
        log("GLViewImpl::createWithEAGLView: no view to wrap");
        return false;
    }
    // Held for as long as this GL view lives, so that it never points at a view that is gone.
    view->retain();
    _eaglView = view;
    _eaglView->_glView = this;
    setFrameSize(static_cast<float>(view->getWidth()), static_cast<float>(view->getHeight()));
    return true;
}

GLViewImpl::~GLViewImpl() {
    if (_eaglView) {
        // Another GL view may have wrapped the same view since, and its pointer must then stay.
        if (_eaglView->_glView == this) _eaglView->_glView = nullptr;
        _eaglView->release();
    }
}

// Colour and depth are matched separately, and an unmatched combination keeps whatever an earlier
// call chose. At first, depth 24 without stencil matches neither depth case and so leaves the
// 16-bit depth format in force.
void GLViewImpl::applyGLContextAttributes() {
    const GLContextAttributes attributes = getGLContextAttributes();
    const int r = attributes.redBits, g = attributes.greenBits, b = attributes.blueBits, a = attributes.alphaBits;
    if (r == 8 && g == 8 && b == 8 && a == 8) {
        pixelFormat() = host::kColorFormatRGBA8;
    } else if (r == 5 && g == 6 && b == 5 && a == 0) {
        pixelFormat() = host::kColorFormatRGB565;
    }
    if (attributes.depthBits == 24 && attributes.stencilBits == 8) {
        depthFormat = kDepth24Stencil8;
    } else if (attributes.depthBits == 0 && attributes.stencilBits == 0) {
        depthFormat = 0;
    }
}

const std::string& GLViewImpl::getPixelFormat() {
    return pixelFormat();
}

unsigned GLViewImpl::getDepthFormat() {
    return depthFormat;
}

// The frame loop is stopped before the view leaves its window. The release comes last because it
// may destroy this object, so no member may be touched after it.
void GLViewImpl::end() {
    EMDirectorCaller::destroy();
    if (_eaglView) _eaglView->removeFromSuperview();
    release();
}

void GLViewImpl::swapBuffers() {
    if (_eaglView) _eaglView->swapBuffers();
}

void GLViewImpl::setKeyboardVisible(bool visible) {
    if (!_eaglView) return;
    if (visible) {
        _eaglView->becomeFirstResponder();
    } else {
        _eaglView->resignFirstResponder();
    }
}

bool GLViewImpl::setContentScaleFactor(float scale) {
    _scaleX = _scaleY = scale;
    if (_eaglView) _eaglView->setNeedsLayout();
    return true;
}

// Asks the view for its factor rather than returning the scale members set above; without a view
// it is 1.
float GLViewImpl::getContentScaleFactor() const {
    return _eaglView ? _eaglView->getContentScaleFactor() : 1.0f;
}

void* GLViewImpl::getNativeView() const {
    return _eaglView;
}

}  // namespace ember
