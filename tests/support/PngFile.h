#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ember::test {

// 8-bit RGBA images as PNG files; rows are stored top to bottom.
struct PngImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

bool writePng(const std::string& path, const PngImage& image);
// False when the file is missing or not an 8-bit RGBA (or RGB) PNG.
bool readPng(const std::string& path, PngImage* image);

}  // namespace ember::test
