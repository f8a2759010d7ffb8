// Geometry text of property lists: any bytes read as {x,y}, {w,h} and {{x,y},{w,h}}.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ember/core/GeometryParsers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> pieces;
    const bool split = ember::splitBracedPair(text, pieces);
    if (split != (pieces.size() == 2)) __builtin_trap();
    if (split && (pieces[0].empty() || pieces[1].empty())) __builtin_trap();
    const ember::Vec2 point = ember::vec2FromString(text);
    const ember::Size size2 = ember::sizeFromString(text);
    // The same text gives the same numbers either way.
    if (!(point.x == size2.width || (point.x != point.x && size2.width != size2.width))) __builtin_trap();
    const ember::Rect rect = ember::rectFromString(text);
    (void)rect;
    return 0;
}
