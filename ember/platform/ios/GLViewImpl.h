#pragma once

#include <string>

#include "ember/loop/GLView.h"

namespace ember {

class EMEAGLView;

// The engine's GL view over an EMEAGLView: it supplies the platform operations of the GL view
// (presenting, the keyboard, the content scale) and turns the GL context attributes into the formats
// new views are made with. It keeps a reference to its view; ending removes the view from its window
// and stops the frame loop. Main thread only.
class GLViewImpl : public GLView {
public:
    // Wraps an existing view (an EMEAGLView*): frame size = design size = the view's surface in
    // pixels. Autoreleased; null for a null view.
    static GLViewImpl* createWithEAGLView(void* eaglView);
    // A new view of the main screen's bounds, in the process-wide formats, with multiple touch on;
    // the caller puts it into a window. Autoreleased; null, with a log line, when no surface can be
    // made. The name is not used.
    static GLViewImpl* create(const std::string& viewName);

    // RGBA 8888 gives the pixel format "EAGLColorFormatRGBA8", RGB 565 "EAGLColorFormat565" (other
    // colours leave it); depth 24 with stencil 8 gives the combined depth-stencil format, depth and
    // stencil 0 no depth buffer (other values leave it).
    static void applyGLContextAttributes();
    // The formats new views are made with: "EAGLColorFormat565" and GL_DEPTH_COMPONENT16 at first.
    static const std::string& getPixelFormat();
    static unsigned getDepthFormat();

    ~GLViewImpl() override;

    // Stops the frame loop, removes the view from its window and gives up the reference the director
    // took.
    void end() override;
    bool isGLReady() override { return _eaglView != nullptr; }
    void swapBuffers() override;
    // The view becomes the first responder (the keyboard shows) or gives it up.
    void setKeyboardVisible(bool visible) override;
    // Both scales become the value; the view is laid out again.
    bool setContentScaleFactor(float scale) override;
    float getContentScaleFactor() const override;
    bool isHighResolutionDisplay() override { return getContentScaleFactor() == 2.0f; }
    // The EMEAGLView.
    void* getNativeView() const override;
    EMEAGLView* getEAGLView() const { return _eaglView; }

protected:
    GLViewImpl() = default;
    bool initWithEAGLView(EMEAGLView* view);

private:
    EMEAGLView* _eaglView = nullptr;
};

}  // namespace ember
