#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ember/platform/ios/GLViewImpl.h"

namespace ember {

// The GL view of tests and tools: an EMEAGLView on a screen of its own without a window (a headless
// display), with 8-bit RGBA colour and a 24-bit depth / 8-bit stencil buffer, laid out at once. Touches
// are injected in surface pixels (y down) through the view's own touch path, and the frame can be read
// back or written as a PNG.
class HeadlessGLView : public GLViewImpl {
public:
    // A view whose surface is width x height pixels, its context current; autoreleased. Null, with a
    // log line, when no headless context can be made.
    static HeadlessGLView* create(int width, int height);

    ~HeadlessGLView() override;

    void end() override;
    void swapBuffers() override;

    bool makeCurrent();

    // One touch at a surface pixel.
    void touchBegan(intptr_t id, float x, float y);
    void touchMoved(intptr_t id, float x, float y);
    void touchEnded(intptr_t id, float x, float y);
    void touchCancelled(intptr_t id, float x, float y);

    // The frame's pixels, 8-bit RGBA, rows from the top.
    std::vector<uint8_t> readPixels();
    // The frame as a PNG; false, with a log line, when it cannot be written.
    bool writePNG(const std::string& path);

    int getSwapCount() const { return _swaps; }
    int getEndCount() const { return _ends; }

private:
    HeadlessGLView() = default;

    int _swaps = 0;
    int _ends = 0;
};

}  // namespace ember
