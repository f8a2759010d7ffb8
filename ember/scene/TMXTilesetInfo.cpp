#include "ember/scene/TMXTilesetInfo.h"

namespace ember {

Rect TMXTilesetInfo::getRectForGID(uint32_t gid) const {
    const uint32_t number = gid & kGidTileMask;
    if (number < _firstGid) return Rect::ZERO;
    const uint32_t n = number - _firstGid;

    // A stride of zero or less, or a picture narrower than its margins, holds no full column: every
    // tile then lies in the first row.
    const double strideX = static_cast<double>(_tileSize.width) + _spacing;
    const double strideY = static_cast<double>(_tileSize.height) + _spacing;
    uint32_t columns = 0;
    if (strideX > 0) {
        const double across = (static_cast<double>(_imageSize.width) - 2.0 * _margin + _spacing) / strideX;
        if (across >= 1 && across < 4294967296.0) columns = static_cast<uint32_t>(across);
    }
    const uint32_t column = columns ? n % columns : n;
    const uint32_t row = columns ? n / columns : 0;
    return Rect(static_cast<float>(column * strideX + _margin), static_cast<float>(row * strideY + _margin),
                _tileSize.width, _tileSize.height);
}

}  // namespace ember
