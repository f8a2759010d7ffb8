#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ember/core/GLView.h"
#include "ember/platform/host/HeadlessGLContext.h"

namespace ember {

// A GL view without a window: the frame is a pbuffer of the headless GL context. Touches are
// injected in surface pixels (y down) and the frame can be read back or written as a PNG.
class HeadlessGLView : public GLView {
public:
    // A view whose frame is width x height pixels, its context current; autoreleased. Null, with a
    // log line, when no headless context can be made.
    static HeadlessGLView* create(int width, int height);

    ~HeadlessGLView() override;

    // Gives up the reference the director took when it was attached.
    void end() override;
    bool isGLReady() override { return _context != nullptr; }
    // Finishes the frame (a pbuffer has no buffer to show).
    void swapBuffers() override;
    void setKeyboardVisible(bool) override {}

    bool makeCurrent() { return _context && _context->makeCurrent(); }

    // One touch at a surface pixel.
    void touchBegan(intptr_t id, float x, float y) { handleTouchesBegin(1, &id, &x, &y); }
    void touchMoved(intptr_t id, float x, float y) { handleTouchesMove(1, &id, &x, &y); }
    void touchEnded(intptr_t id, float x, float y) { handleTouchesEnd(1, &id, &x, &y); }
    void touchCancelled(intptr_t id, float x, float y) { handleTouchesCancel(1, &id, &x, &y); }

    // The frame's pixels, 8-bit RGBA, rows from the top.
    std::vector<uint8_t> readPixels();
    // The frame as a PNG; false, with a log line, when it cannot be written.
    bool writePNG(const std::string& path);

    int getSwapCount() const { return _swaps; }
    int getEndCount() const { return _ends; }

private:
    HeadlessGLView() = default;

    std::unique_ptr<host::HeadlessGLContext> _context;
    int _swaps = 0;
    int _ends = 0;
};

}  // namespace ember
