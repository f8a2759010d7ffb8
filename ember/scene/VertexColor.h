#pragma once

#include <cstdint>

#include "ember/core/Color.h"

namespace ember {

// The colour of a node's vertices as a sprite colours them: its displayed colour and opacity, the
// colour multiplied by the opacity when the texture holds premultiplied colour. Text, tile cells and
// gauges use it too, so that they look as a sprite with those values would.
inline Color4B vertexColor(const Color3B& displayedColor, uint8_t displayedOpacity,
                           bool opacityModifiesColor) {
    Color4B color(displayedColor.r, displayedColor.g, displayedColor.b, displayedOpacity);
    if (opacityModifiesColor) {
        // In single precision: a product that is whole (147 of 255 of 85 is 49) stays whole.
        const float factor = displayedOpacity / 255.0f;
        color.r = static_cast<uint8_t>(color.r * factor);
        color.g = static_cast<uint8_t>(color.g * factor);
        color.b = static_cast<uint8_t>(color.b * factor);
    }
    return color;
}

}  // namespace ember
