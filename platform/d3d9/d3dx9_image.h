// Image decoding and encoding for D3DX: files in memory to 32-bit pixels and
// pixels to a 24-bit BMP file. JPEG goes through libjpeg-turbo and PNG
// through libpng; BMP, TGA and DDS through readers of our own. Media files
// come from players and mods, so every reader treats its input as hostile:
// sizes are checked before memory is taken, and a file whose pixel data is
// shorter than its header declares is refused, never padded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9_types.h"

namespace d3dx {

constexpr UINT kMaxImageSize = 4096;  // texels on a side, as the device allows

// The reason given for a file cut short, whatever its format.
extern const char* const kShortPixelData;

struct DecodedImage {
  UINT width = 0;
  UINT height = 0;
  std::vector<uint32_t> pixels;  // 0xAARRGGBB, rows from the top
  bool hasAlpha = false;         // false: every alpha is 255
};

// Each decoder returns false for a file it refuses and, when why is given,
// sets it to a short reason for the log.

// A DDS file: the first image of an uncompressed (16, 24 or 32 bits with
// channel masks) or DXT1 to DXT5 file.
bool DecodeDds(const uint8_t* data, size_t size, DecodedImage* image, std::string* why = nullptr);
// BMP: 1, 4, 8 (palette), 16, 24 or 32 bits, uncompressed or with bit
// fields, bottom-up or top-down. A 32-bit file whose fourth bytes are all 0
// is opaque.
bool DecodeBmp(const uint8_t* data, size_t size, DecodedImage* image, std::string* why = nullptr);
// TGA: colour-mapped, true-colour (15, 16, 24, 32 bits) or grey (8 bits,
// or 16 with alpha), plain or run-length encoded.
bool DecodeTga(const uint8_t* data, size_t size, DecodedImage* image, std::string* why = nullptr);
// JPEG through libjpeg-turbo (grey, colour and Adobe CMYK).
bool DecodeJpeg(const uint8_t* data, size_t size, DecodedImage* image, std::string* why = nullptr);
// PNG through libpng (every colour type and depth, interlaced or not).
bool DecodePng(const uint8_t* data, size_t size, DecodedImage* image, std::string* why = nullptr);

// The format of a file by its first bytes: "DDS", "PNG", "JPEG", "BMP", or
// "TGA" for anything else (TGA has no signature).
const char* ImageFormatOf(const uint8_t* data, size_t size);

// Any file, by its format.
bool DecodeImage(const uint8_t* data, size_t size, DecodedImage* image, std::string* why = nullptr);

// A bottom-up 24-bit BMP file of width x height pixels read row by row
// (pitch in pixels) from the top.
std::vector<uint8_t> EncodeBmp24(const uint32_t* pixels, UINT width, UINT height, UINT pitch);

}  // namespace d3dx
