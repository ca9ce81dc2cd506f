// Image file writers. The format follows the file name's extension:
// ".png" through libpng, ".jpg" through libjpeg, and our own writers for
// ".bmp" (24-bit, bottom-up), ".tga" (32-bit uncompressed BGRA, bottom-up)
// and ".dds" (DXT1 blocks, opaque pictures only).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/mediagen/Canvas.h"

namespace mediagen {

std::vector<uint8_t> EncodeTga(const Canvas& image);
std::vector<uint8_t> EncodeBmp(const Canvas& image);
std::vector<uint8_t> EncodeDds(const Canvas& image);
std::vector<uint8_t> EncodePng(const Canvas& image);
std::vector<uint8_t> EncodeJpeg(const Canvas& image, int quality = 90);

// Encodes by the extension of path (case ignored); empty for an unknown one.
std::vector<uint8_t> EncodeImage(const Canvas& image, const std::string& path);

// Little-endian appends shared by the writers.
void Put16(std::vector<uint8_t>* out, uint16_t v);
void Put32(std::vector<uint8_t>* out, uint32_t v);

}  // namespace mediagen
