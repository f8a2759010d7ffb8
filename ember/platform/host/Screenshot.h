#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ember::host {

// The current GL read buffer's pixels in the rectangle (0, 0, width, height), 8-bit RGBA, rows from
// the top (GL hands them from the bottom). Empty for a size that is not positive.
std::vector<uint8_t> readFramebufferPixels(int width, int height);

// Writes 8-bit RGBA pixels, rows from the top, as a PNG. False, with a log line, when the file cannot be
// written or the buffer does not hold width x height pixels.
bool writePngFile(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);

}  // namespace ember::host
