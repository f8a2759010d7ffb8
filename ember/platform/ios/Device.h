#pragma once

#include "ember/core/Data.h"
#include "ember/core/Size.h"
#include "ember/renderer/FontDefinition.h"

namespace ember {

namespace host {
class Font;
}

// The device services of the platform: system-font text drawn into bitmaps.
class Device {
public:
    // Low nibble horizontal (1 left, 2 right, 3 centre), high nibble vertical (1 top, 2 bottom,
    // 3 centre).
    enum class TextAlign : unsigned char {
        CENTER = 0x33,
        TOP = 0x13,
        TOP_RIGHT = 0x12,
        RIGHT = 0x32,
        BOTTOM_RIGHT = 0x22,
        BOTTOM = 0x23,
        BOTTOM_LEFT = 0x21,
        LEFT = 0x31,
        TOP_LEFT = 0x11,
    };

    Device() = delete;

    // Draws the text (UTF-8) as the definition, already in pixels, describes it: the font is the
    // family named by the definition's font name without folder and extension, or the system font of
    // the same size when that family is not installed. The bitmap is as large as the text, or as a
    // larger dimension of the definition; the text is aligned inside it, and a stroke widens it by
    // twice the stroke size rounded up each way, the text moving down (not right) by that size.
    // Gives width x height x 4 bytes of premultiplied RGBA rows from the top (premultiplied is always
    // true), or empty data, with a log line, for null or invalid text, a negative or NaN dimension, a
    // font size out of range, or nothing to draw. Dimensions are capped at the maximum texture size.
    static Data getTextBitmap(const char* text, const FontDefinition& definition, TextAlign align, int* width,
                              int* height, bool* premultiplied);

    // The size of the text laid out in the constraint, each dimension rounded up; a constraint
    // dimension of 0 does not limit. Zero for null or invalid text.
    static Size measureTextSize(const char* text, const host::Font& font, const Size& constraint);

    // Makes getTextBitmap the renderer that textures of text use.
    static void installSystemFontRenderer();

    // The device's accelerometer, through the accelerometer dispatcher: on or off, and its interval.
    static void setAccelerometerEnabled(bool enabled);
    static void setAccelerometerInterval(float seconds);
};

}  // namespace ember
