// Image files for the tests, made from 8-bit RGB or RGBA bytes (comp 3 or
// 4, rows from the top): PNG through libpng, JPEG through libjpeg-turbo,
// BMP and TGA by hand.
#pragma once

#include <cstdint>
#include <vector>

namespace d3d9test {

std::vector<uint8_t> EncodePng(int width, int height, int comp, const std::vector<uint8_t>& pixels);
// Baseline, or progressive when asked; comp 3 only, colour not subsampled.
std::vector<uint8_t> EncodeJpeg(int width, int height, const std::vector<uint8_t>& rgb, int quality,
                                bool progressive = false);
// BI_RGB, bottom-up: 24 bits for comp 3, 32 bits (fourth byte alpha) for 4.
std::vector<uint8_t> EncodeBmp(int width, int height, int comp, const std::vector<uint8_t>& pixels);
// True colour, bottom-up: 24 or 32 bits, run-length encoded when asked.
std::vector<uint8_t> EncodeTga(int width, int height, int comp, const std::vector<uint8_t>& pixels,
                               bool rle);

}  // namespace d3d9test
