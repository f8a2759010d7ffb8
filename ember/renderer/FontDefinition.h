#pragma once

#include <cstdint>
#include <string>

#include "ember/core/Color.h"
#include "ember/core/Size.h"
#include "ember/core/TextAlignment.h"

namespace ember {

// The drop shadow of a system-font text.
struct FontShadow {
    bool enabled = false;
    Size offset;
    float blur = 0.0f;
    // 0..1
    float opacity = 0.0f;
};

// The outline of a system-font text: a stroke of `size` pixels centred on the glyph outlines.
struct FontStroke {
    bool enabled = false;
    Color3B color = Color3B::BLACK;
    uint8_t alpha = 255;
    float size = 0.0f;
};

// A system-font text's description: built by labels, turned into a texture by Texture2D, drawn by the
// platform. A dimension of 0 follows the text.
struct FontDefinition {
    std::string fontName;
    int fontSize = 0;
    TextHAlignment alignment = TextHAlignment::CENTER;
    TextVAlignment verticalAlignment = TextVAlignment::TOP;
    Size dimensions;
    Color3B fillColor = Color3B::WHITE;
    uint8_t fontAlpha = 255;
    FontShadow shadow;
    FontStroke stroke;
};

}  // namespace ember
