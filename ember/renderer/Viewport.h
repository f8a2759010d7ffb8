#pragma once

namespace ember {

// A rectangle of a render target: left, bottom, width and height. Cameras hold it in fractions of
// their frame buffer; the camera class's default viewport is in pixels of the screen.
struct Viewport {
    float left = 0.0f;
    float bottom = 0.0f;
    float width = 1.0f;
    float height = 1.0f;

    constexpr Viewport() = default;
    constexpr Viewport(float l, float b, float w, float h) : left(l), bottom(b), width(w), height(h) {}
};

}  // namespace ember
