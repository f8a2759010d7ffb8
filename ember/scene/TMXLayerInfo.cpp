/*
 * Frees or replaces a layer record's heap tile array, touching the old one only while owned.
 */
#include "ember/scene/TMXLayerInfo.h"

#include <cstdlib>

namespace ember {

TMXLayerInfo::~TMXLayerInfo() {
    if (_ownTiles) std::free(_tiles);
}

void TMXLayerInfo::setTiles(uint32_t* tiles) {
    if (_ownTiles && _tiles != tiles) std::free(_tiles);
    _tiles = tiles;
    _ownTiles = true;
}

}  // namespace ember
