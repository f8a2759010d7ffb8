#pragma once

#include <cstdint>

#include "ember/core/Color.h"

namespace ember {

// The colour of a text node's vertices: its displayed colour and opacity, the colour multiplied by the
// opacity when the texture holds premultiplied colour.
inline Color4B vertexColor(const Color3B& displayedColor, uint8_t displayedOpacity,
                           bool opacityModifiesColor) {
    Color4B color(displayedColor.r, displayedColor.g, displayedColor.b, displayedOpacity);
    if (opacityModifiesColor) {
        const double factor = displayedOpacity / 255.0;
        color.r = static_cast<uint8_t>(factor * color.r);
        color.g = static_cast<uint8_t>(factor * color.g);
        color.b = static_cast<uint8_t>(factor * color.b);
    }
    return color;
}

// The colour of a sprite's vertices, and of anything that must look the same as a sprite would with
// those values: as above, with the factor in single precision.
inline Color4B spriteVertexColor(const Color3B& displayedColor, uint8_t displayedOpacity,
                                 bool opacityModifiesColor) {
    Color4B color(displayedColor.r, displayedColor.g, displayedColor.b, displayedOpacity);
    if (opacityModifiesColor) {
        const float factor = displayedOpacity / 255.0f;
        color.r = static_cast<uint8_t>(color.r * factor);
        color.g = static_cast<uint8_t>(color.g * factor);
        color.b = static_cast<uint8_t>(color.b * factor);
    }
    return color;
}

}  // namespace ember
