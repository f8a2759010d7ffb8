#pragma once

#include <cstdint>
#include <string>

#include "ember/core/Rect.h"
#include "ember/core/Ref.h"
#include "ember/core/Size.h"

namespace ember {

// A GID (global tile identifier) carries three flag bits above its tile number; 0 is an empty cell.
constexpr uint32_t kGidFlipHorizontal = 0x80000000u;
constexpr uint32_t kGidFlipVertical = 0x40000000u;
// Mirrored along the diagonal; with the other two flags this gives the quarter turns.
constexpr uint32_t kGidFlipDiagonal = 0x20000000u;
constexpr uint32_t kGidFlags = kGidFlipHorizontal | kGidFlipVertical | kGidFlipDiagonal;
constexpr uint32_t kGidTileMask = 0x1FFFFFFFu;

// A tile set of a map: a picture cut into equal tiles, which own the tile numbers from the first GID
// upwards, row by row.
class TMXTilesetInfo : public Ref {
public:
    TMXTilesetInfo() = default;

    // The tile's rectangle in the picture, in pixels with y down from the top: (0, 0, 0, 0) for a tile
    // number below the first GID, which is no tile of this set.
    Rect getRectForGID(uint32_t gid) const;

    const std::string& getName() const { return _name; }
    void setName(const std::string& name) { _name = name; }
    uint32_t getFirstGid() const { return _firstGid; }
    void setFirstGid(uint32_t firstGid) { _firstGid = firstGid; }
    // In pixels.
    const Size& getTileSize() const { return _tileSize; }
    void setTileSize(const Size& tileSize) { _tileSize = tileSize; }
    int getSpacing() const { return _spacing; }
    void setSpacing(int spacing) { _spacing = spacing; }
    int getMargin() const { return _margin; }
    void setMargin(int margin) { _margin = margin; }
    const std::string& getSourceImage() const { return _sourceImage; }
    void setSourceImage(const std::string& sourceImage) { _sourceImage = sourceImage; }
    // In pixels; zero until a layer that draws from the set has loaded the picture.
    const Size& getImageSize() const { return _imageSize; }
    void setImageSize(const Size& imageSize) { _imageSize = imageSize; }

private:
    std::string _name;
    uint32_t _firstGid = 0;
    Size _tileSize;
    int _spacing = 0;
    int _margin = 0;
    std::string _sourceImage;
    Size _imageSize;
};

}  // namespace ember
