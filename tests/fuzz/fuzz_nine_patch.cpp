// The nine-patch parser on pixels: a small RGBA picture, a frame inside or around it (possibly
// rotated) and the cap insets read from its border.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ember/renderer/Image.h"
#include "ember/renderer/NinePatchImageParser.h"
#include "tests/fuzz/FuzzSupport.h"

// Layout: width, height (1 to 64 each), frame x, y, width, height (signed bytes, in pixels), a byte
// whose low bit says rotated, then the pixels (missing ones are transparent).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 7) return 0;
    const int width = data[0] % 64 + 1;
    const int height = data[1] % 64 + 1;
    const float frame[4] = {static_cast<float>(static_cast<int8_t>(data[2])),
                            static_cast<float>(static_cast<int8_t>(data[3])),
                            static_cast<float>(static_cast<int8_t>(data[4])),
                            static_cast<float>(static_cast<int8_t>(data[5]))};
    const bool rotated = data[6] & 1;
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4, 0);
    std::memcpy(pixels.data(), data + 7, std::min(pixels.size(), size - 7));

    ember::Image* image = new ember::Image();
    if (image->initWithPixels(pixels.data(), static_cast<ssize_t>(pixels.size()), width, height, 8)) {
        ember::NinePatchImageParser parser(image, ember::Rect(frame[0], frame[1], frame[2], frame[3]), rotated);
        const ember::Rect insets = parser.parseCapInsets();
        if (!std::isfinite(insets.origin.x) || !std::isfinite(insets.origin.y) ||
            !std::isfinite(insets.size.width) || !std::isfinite(insets.size.height)) {
            __builtin_trap();
        }
    }
    image->release();
    return 0;
}
