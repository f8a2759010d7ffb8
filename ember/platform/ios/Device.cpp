/*
 * Draws UTF-8 text in a system font into a premultiplied RGBA bitmap, and passes accelerometer
 * settings on to the dispatcher. getTextBitmap checks the text and the dimensions, picks a font,
 * measures the text, lets layoutBitmap fix the bitmap's size and the first line's position, then
 * has the host renderer draw into a malloc'ed buffer that goes to the returned Data. The
 * out-parameters are zeroed at the start and filled only on success, so a refused call leaves 0 x
 * 0. Texture code reaches the same path through renderForTextures once installSystemFontRenderer
 * has run.
 */
#include "ember/platform/ios/Device.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "ember/core/Log.h"
#include "ember/core/StringUtils.h"
#include "ember/platform/host/Font.h"
#include "ember/platform/host/TextRenderer.h"
#include "ember/platform/ios/EMAccelerometerDispatcher.h"
#include "ember/renderer/GPUTextureSupport.h"
#include "ember/renderer/SystemFontRenderer.h"

namespace ember {

namespace {

// The last path component without its extension: "fonts/Marker Felt.ttf" names "Marker Felt".
std::string familyName(const std::string& fontName) {
    const size_t slash = fontName.find_last_of('/');
    std::string name = slash == std::string::npos ? fontName : fontName.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    // A dot at index 0 does not start an extension: ".ttf" stays whole instead of becoming an
    // empty family name.
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

// The fallback keeps the requested size, so a missing family changes the look of the text but not
// its scale. The result is empty only when the system font cannot be had at that size either.
std::optional<host::Font> fontFor(const FontDefinition& definition) {
    const double size = definition.fontSize;
    std::optional<host::Font> font = host::Font::named(familyName(definition.fontName), size);
    return font ? font : host::Font::system(size);
}

// A dimension as whole pixels, at most `limit`; false when it is negative or not a number.
bool wholePixels(float value, int limit, int* pixels) {
    // NaN compares false with everything, so it needs its own test to be kept from the cast below.
    // The limit is compared as a float before casting, because casting a float outside int's range
    // is undefined: with a limit of 4096, 100.7 gives 100 and infinity gives 4096.
    if (std::isnan(value) || value < 0.0f) return false;
    *pixels = value >= static_cast<float>(limit) ? limit : static_cast<int>(value);
    return true;
}

// Rounds up into 0..limit: 99.2 gives 100, while negative values and NaN give 0, NaN because it
// fails both comparisons. The comparison is made as a double, so a huge value never reaches the
// cast.
int cappedCeil(double value, int limit) {
    const double up = std::ceil(value);
    return up >= limit ? limit : up > 0.0 ? static_cast<int>(up) : 0;
}

// How large the bitmap is and where the text goes in it.
struct BitmapLayout {
    int width = 0;
    int height = 0;
    // Pixels from the top to the top of the first line.
    int top = 0;
};

// Example: a 200 x 100 constraint, a 120 x 40 text, vertical 3 and a stroke of 1.5. The room is
// 60, so top is 30; the margin is 2, which gives a bitmap of 204 x 104 with top at 32.
BitmapLayout layoutBitmap(int constraintWidth, int constraintHeight, const Size& textSize, unsigned vertical,
                          const FontStroke& stroke, int limit) {
    const int textWidth = cappedCeil(textSize.width, limit);
    const int textHeight = cappedCeil(textSize.height, limit);
    BitmapLayout layout;
    // Only spare height can be shared out. With a constraint of 0, or a text taller than the
    // constraint, top stays 0; codes other than 1 and 2 centre the text.
    if (constraintHeight > textHeight && vertical != 1) {
        const int room = constraintHeight - textHeight;
        layout.top = vertical == 2 ? room : room / 2;
    }
    layout.width = constraintWidth != 0 && constraintWidth > textWidth ? constraintWidth : textWidth;
    layout.height = constraintHeight != 0 && constraintHeight > textHeight ? constraintHeight : textHeight;
    // A stroke reaches outside the glyphs: room for it on every side.
    const int margin = stroke.enabled && stroke.size > 0.0f ? cappedCeil(stroke.size, limit) : 0;
    // Text and constraint are each within the limit already, but the margins can push the sum past
    // it, so it is capped again.
    layout.width = std::min(layout.width + 2 * margin, limit);
    layout.height = std::min(layout.height + 2 * margin, limit);
    // Added last because the room above was worked out without the stroke: the text keeps its
    // place in the constraint and the margin surrounds both.
    layout.top += margin;
    return layout;
}

host::TextRenderer::Style styleFor(const FontDefinition& definition, unsigned horizontal) {
    host::TextRenderer::Style style;
    // Codes other than 2 and 3 fall to the left, so an unknown horizontal code still draws.
    style.alignment = horizontal == 2   ? host::TextRenderer::Alignment::RIGHT
                      : horizontal == 3 ? host::TextRenderer::Alignment::CENTER
                                        : host::TextRenderer::Alignment::LEFT;
    const Color3B& fill = definition.fillColor;
    // Dividing by 255.0 rather than 255 avoids integer division: a channel of 51 becomes 0.2, not
    // 0.
    style.fill = {fill.r / 255.0, fill.g / 255.0, fill.b / 255.0, definition.fontAlpha / 255.0};
    const FontStroke& stroke = definition.stroke;
    // This must stay the same condition as in layoutBitmap. A stroke painted without the margin
    // reserved there would be cut off at the bitmap's edge.
    if (stroke.enabled && stroke.size > 0.0f) {
        style.stroke = true;
        style.strokePaint = {stroke.color.r / 255.0, stroke.color.g / 255.0, stroke.color.b / 255.0,
                             stroke.alpha / 255.0};
        style.strokeWidth = stroke.size;
    }
    return style;
}

// Adapter with the plain signature that setSystemFontRenderer takes. TextAlign has unsigned char
// as its underlying type, so the cast keeps both nibbles of the raw alignment byte unchanged.
Data renderForTextures(const char* text, const FontDefinition& definition, unsigned char alignment, int* width,
                       int* height, bool* premultiplied) {
    return Device::getTextBitmap(text, definition, static_cast<Device::TextAlign>(alignment), width, height,
                                 premultiplied);
}

}  // namespace

// Only the constraint's width reaches the measuring, so the result can be taller than the
// constraint; layoutBitmap then lets the bitmap grow to the text. Rounding up keeps a fractional
// last pixel column or row inside the bitmap.
Size Device::measureTextSize(const char* text, const host::Font& font, const Size& constraint) {
    double width = 0.0;
    double height = 0.0;
    if (!host::TextRenderer::measure(text, font, constraint.width, &width, &height)) return Size::ZERO;
    return Size(static_cast<float>(std::ceil(width)), static_cast<float>(std::ceil(height)));
}

Data Device::getTextBitmap(const char* text, const FontDefinition& definition, TextAlign align, int* width,
                           int* height, bool* premultiplied) {
    if (width) *width = 0;
    if (height) *height = 0;
    if (premultiplied) *premultiplied = false;
    if (!text) return Data();
    const auto* begin = reinterpret_cast<const unsigned char*>(text);
    // The check takes the address of its start pointer, so it gets a separate one and text still
    // points at the first byte for measuring and drawing.
    if (!isLegalUTF8Text(&begin, begin + std::strlen(text))) {
        log("Device::getTextBitmap: the text is not valid UTF-8");
        return Data();
    }
    const int limit = maxDecodedImageSize();
    int constraintWidth = 0;
    int constraintHeight = 0;
    if (!wholePixels(definition.dimensions.width, limit, &constraintWidth) ||
        !wholePixels(definition.dimensions.height, limit, &constraintHeight)) {
        log("Device::getTextBitmap: dimensions %g x %g are not sizes", definition.dimensions.width,
            definition.dimensions.height);
        return Data();
    }
    const std::optional<host::Font> font = fontFor(definition);
    if (!font) {
        log("Device::getTextBitmap: no font of size %d", definition.fontSize);
        return Data();
    }
    const Size textSize =
        measureTextSize(text, *font, Size(static_cast<float>(constraintWidth), static_cast<float>(constraintHeight)));
    // Both directions travel in one byte: TOP_RIGHT is 0x12, so code >> 4 gives vertical 1 and
    // code & 0xF gives horizontal 2.
    const unsigned code = static_cast<unsigned>(align);
    const BitmapLayout layout =
        layoutBitmap(constraintWidth, constraintHeight, textSize, code >> 4, definition.stroke, limit);
    // A zero size ends here, before malloc(0), which may return null and would then be reported as
    // lack of memory.
    if (layout.width <= 0 || layout.height <= 0) return Data();

    // At most limit x limit pixels of 4 bytes: this fits a size_t.
    const size_t bytes = static_cast<size_t>(layout.width) * static_cast<size_t>(layout.height) * 4;
    // The renderer clears the pixels itself.
    auto* pixels = static_cast<unsigned char*>(std::malloc(bytes));
    if (!pixels) {
        log("Device::getTextBitmap: no memory for a bitmap of %d x %d", layout.width, layout.height);
        return Data();
    }
    if (!host::TextRenderer::draw(text, *font, styleFor(definition, code & 0xF), layout.top, pixels, layout.width,
                                  layout.height)) {
        log("Device::getTextBitmap: the text could not be drawn (%d x %d)", layout.width, layout.height);
        // Until fastSet the buffer belongs to this function, so a failed drawing has to free it
        // here.
        std::free(pixels);
        return Data();
    }
    Data data;
    // From here on the buffer is the Data's and must not be freed in this function.
    data.fastSet(pixels, static_cast<ssize_t>(bytes));
    if (width) *width = layout.width;
    if (height) *height = layout.height;
    if (premultiplied) *premultiplied = true;
    return data;
}

void Device::installSystemFontRenderer() {
    setSystemFontRenderer(&renderForTextures);
}

// The shared dispatcher comes from a non-throwing new and can be null, in which case the setting
// is dropped. Turning the accelerometer off also creates the dispatcher if nothing has used it
// yet.
void Device::setAccelerometerEnabled(bool enabled) {
    if (EMAccelerometerDispatcher* dispatcher = EMAccelerometerDispatcher::sharedAccelerometerDispatcher())
        dispatcher->setAccelerometerEnabled(enabled);
}

void Device::setAccelerometerInterval(float seconds) {
    if (EMAccelerometerDispatcher* dispatcher = EMAccelerometerDispatcher::sharedAccelerometerDispatcher())
        dispatcher->setAccelerometerInterval(seconds);
}

}  // namespace ember
