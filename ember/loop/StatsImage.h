#pragma once

#include <cstddef>

namespace ember {

// The PNG the director's statistics labels draw from: white characters "." to "~" on transparency, one
// row of 12 x 32 pixel cells in code order. An asset of the engine, drawn by tools/stats-image.
extern const unsigned char kStatsImagePNG[];
extern const size_t kStatsImagePNGLength;

}  // namespace ember
