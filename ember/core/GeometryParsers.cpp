/*
 * Parses brace-delimited text into points, sizes and rectangles. splitBracedPair checks the form
 * and cuts out two number texts; the point and size parsers use it once, while the rectangle
 * parser first separates the two inner pairs and runs it on each. Text of the wrong form gives a
 * default-constructed value, which callers cannot tell from a parsed zero.
 */
#include "ember/core/GeometryParsers.h"

#include "ember/core/StringUtils.h"

namespace ember {

namespace {

float number(const std::string& text) {
    return static_cast<float>(atofTrimmed(text.c_str()));
}

}  // namespace

bool splitBracedPair(const std::string& text, std::vector<std::string>& out) {
    out.clear();
    if (text.empty()) return false;
    const size_t open = text.find('{');
    const size_t close = text.find('}');
    if (open == std::string::npos || close == std::string::npos || open > close) return false;
    const std::string inner = text.substr(open + 1, close - open - 1);
    // A second "{" before the first "}" means nested text, such as a rectangle, which is not a
    // pair.
    if (inner.empty() || inner.find('{') != std::string::npos) return false;

    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;) {
        const size_t comma = inner.find(',', start);
        pieces.push_back(inner.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    // "1,,2" makes three pieces and "1," an empty second one, so both are refused.
    if (pieces.size() != 2 || pieces[0].empty() || pieces[1].empty()) return false;
    out = std::move(pieces);
    return true;
}

Vec2 vec2FromString(const std::string& text) {
    std::vector<std::string> pieces;
    if (!splitBracedPair(text, pieces)) return Vec2();
    return Vec2(number(pieces[0]), number(pieces[1]));
}

Size sizeFromString(const std::string& text) {
    std::vector<std::string> pieces;
    if (!splitBracedPair(text, pieces)) return Size();
    return Size(number(pieces[0]), number(pieces[1]));
}

Rect rectFromString(const std::string& text) {
    if (text.empty()) return Rect();
    const size_t open = text.find('{');
    size_t close = text.find('}');
    // Two more steps reach the third "}", the outer one. In "{{0,1},{20,30}}" close goes from 5 to
    // 13 to 14, leaving "{0,1},{20,30}" as content.
    for (int i = 0; i < 2 && close != std::string::npos; ++i) close = text.find('}', close + 1);
    if (open == std::string::npos || close == std::string::npos || open > close) return Rect();

    const std::string content = text.substr(open + 1, close - open - 1);
    const size_t pointEnd = content.find('}');
    if (pointEnd == std::string::npos) return Rect();
    // Searching from the point's "}" skips the comma inside the point, so the one found, at 5 in
    // that example, separates the pairs.
    const size_t comma = content.find(',', pointEnd);
    if (comma == std::string::npos) return Rect();

    std::vector<std::string> origin;
    std::vector<std::string> size;
    if (!splitBracedPair(content.substr(0, comma), origin) ||
        !splitBracedPair(content.substr(comma + 1), size)) {
        return Rect();
    }
    return Rect(number(origin[0]), number(origin[1]), number(size[0]), number(size[1]));
}

}  // namespace ember
