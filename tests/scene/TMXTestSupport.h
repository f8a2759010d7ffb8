#pragma once
// Maps written by the tests: layer data in every encoding the format knows, tile-set pictures whose
// cells a pixel tells apart, and the documents around them.
#include <cstdint>
#include <string>
#include <vector>

#include "ember/core/Color.h"
#include "tests/support/PngFile.h"

namespace ember::test::tmx {

enum class Encoding { TileElements, Base64, Base64Gzip, Base64Zlib, Csv };

std::string base64(const std::string& bytes);
// Four bytes per GID, least significant first.
std::string littleEndian(const std::vector<uint32_t>& gids);
// A zlib stream, or with gzip a gzip member.
std::string deflated(const std::string& bytes, bool gzip);

// The <data> element of the GIDs in that encoding.
std::string dataXml(const std::vector<uint32_t>& gids, Encoding encoding);
// A <layer> element; attributes and children are written in as given.
std::string layerXml(const std::string& name, int width, int height, const std::string& data,
                     const std::string& attributes = "", const std::string& children = "");
// A <tileset> element with an image of the given pixel size; children (tile elements) follow it.
std::string tilesetXml(int firstGid, const std::string& image, int imageWidth, int imageHeight, int tileSize,
                       int spacing = 0, int margin = 0, const std::string& children = "");
// A whole document around the body.
std::string mapXml(int width, int height, int tileWidth, int tileHeight, const std::string& body,
                   const std::string& orientation = "orthogonal", const std::string& attributes = "");

// The tile-set picture: columns x rows cells of tileSize pixels, with margin and spacing in a colour
// no tile uses. Tile n has the colour tileColor(firstColor + n) in its lower half, and its top-left
// quarter white and its top-right quarter black, so that any flip or quarter turn shows.
PngImage tilesetPicture(int columns, int rows, int tileSize, int spacing = 0, int margin = 0,
                        int firstColor = 0);
// A colour of its own for each n.
Color4B tileColor(int n);
const Color4B kMarkWhite(255, 255, 255, 255);
const Color4B kMarkBlack(0, 0, 0, 255);
const Color4B kGap(255, 0, 255, 255);

}  // namespace ember::test::tmx
