#pragma once

#include <cstdint>
#include <string>

#include "ember/core/EventTouch.h"
#include "ember/core/Rect.h"
#include "ember/core/Ref.h"
#include "ember/core/Size.h"
#include "ember/core/Vec2.h"

namespace ember {

// The bits the platform view's GL surface is created with.
struct GLContextAttributes {
    int redBits;
    int greenBits;
    int blueBits;
    int alphaBits;
    int depthBits;
    int stencilBits;
};

// The platform-neutral half of the window the engine draws into: the frame size (the surface in
// pixels), the design resolution a program lays out in and the policy mapping one onto the other, from
// which come the scale factors and the viewport; and the routing of raw platform touches into touch
// events. A platform subclass creates the surface and swaps its buffers. Main thread only.
class GLView : public Ref {
public:
    enum class ResolutionPolicy : int {
        // Separate x and y scales: the whole frame is used, the picture may be distorted.
        STRETCH = 0,
        // The larger scale for both: the design area covers the frame, cropped on one axis.
        FILL = 1,
        // The smaller scale for both: the whole design area shows, with bands on one axis.
        FIT = 2,
        // The height fits; the design width follows the frame.
        FIXED_HEIGHT = 3,
        // The width fits; the design height follows the frame.
        FIXED_WIDTH = 4,
        // The initial value; scales as STRETCH.
        UNSET = 5,
    };

    ~GLView() override;

    // Tears the platform view down and gives up the reference the director took when the view was
    // attached; the director calls it when it is purged and forgets the view.
    virtual void end() = 0;
    virtual bool isGLReady() = 0;
    virtual void swapBuffers() = 0;
    virtual void setKeyboardVisible(bool visible) = 0;
    virtual bool shouldClose() { return false; }
    virtual void pollInputEvents() { pollEvents(); }
    // Called once per frame by the director.
    virtual void pollEvents() {}

    virtual const Size& getFrameSize() const { return _screenSize; }
    // The frame and the design size both become (width, height); nothing is recomputed.
    virtual void setFrameSize(float width, float height);

    // Hooks of other platforms; nothing here uses them.
    virtual void setAuxScale(float /*scale*/) {}
    virtual float getAuxScale() const { return 1.0f; }
    virtual void setAuxFlag(bool /*flag*/) {}
    virtual int getAuxFactor() const { return 1; }

    virtual bool setContentScaleFactor(float /*scale*/) { return false; }
    virtual float getContentScaleFactor() const { return 1.0f; }
    virtual bool isHighResolutionDisplay() { return false; }
    virtual void* getNativeView() const { return nullptr; }

    // The part of the design area on screen: FILL crops it, every other policy shows all of it.
    virtual Size getVisibleSize() const;
    virtual Vec2 getVisibleOrigin() const;
    virtual Rect getVisibleRect() const;

    // A zero width or height changes nothing, not even the policy.
    virtual void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    virtual const Size& getDesignResolutionSize() const { return _designResolutionSize; }

    // A rectangle in design points made the cameras' default viewport, in pixels.
    virtual void setViewportInPoints(float x, float y, float w, float h);
    virtual void setScissorInPoints(float x, float y, float w, float h);
    virtual bool isScissorEnabled();
    // The GL scissor box in design points.
    virtual Rect getScissorRect() const;

    virtual void setViewName(const std::string& viewName) { _viewName = viewName; }
    const std::string& getViewName() const { return _viewName; }

    // Raw touches: num entries of platform identifiers and surface points (pixels, y down).
    virtual void handleTouchesBegin(int num, intptr_t ids[], float xs[], float ys[]);
    virtual void handleTouchesMove(int num, intptr_t ids[], float xs[], float ys[]);
    virtual void handleTouchesEnd(int num, intptr_t ids[], float xs[], float ys[]);
    virtual void handleTouchesCancel(int num, intptr_t ids[], float xs[], float ys[]);

    // Where the design area lies in the frame, in pixels (its origin is negative when it is larger).
    const Rect& getViewportRect() const { return _viewPortRect; }
    float getScaleX() const { return _scaleX; }
    float getScaleY() const { return _scaleY; }
    ResolutionPolicy getResolutionPolicy() const { return _resolutionPolicy; }

    // The process-wide attributes platform views are created with (initially 5, 6, 5, 0, 16, 0).
    static void setGLContextAttributes(const GLContextAttributes& attributes);
    static GLContextAttributes getGLContextAttributes();

protected:
    GLView() = default;

    // Recomputes the scales and the viewport from the frame, the design size and the policy, then
    // tells the director its window size changed.
    void updateDesignResolution();
    void handleTouchesEndOrCancel(EventTouch::EventCode eventCode, int num, intptr_t ids[], float xs[],
                                  float ys[]);

    Size _screenSize;
    Size _designResolutionSize;
    Rect _viewPortRect;
    std::string _viewName;
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    ResolutionPolicy _resolutionPolicy = ResolutionPolicy::UNSET;
};

}  // namespace ember
