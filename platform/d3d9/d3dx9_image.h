// Image decoding and encoding for D3DX: files in memory to 32-bit pixels
// (stb_image for BMP, JPEG, PNG and TGA; our own reader for DDS) and pixels
// to a 24-bit BMP file. Every size is checked before memory is taken.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/d3d9/d3d9_types.h"

namespace d3dx {

constexpr UINT kMaxImageSize = 4096;  // texels on a side, as the device allows

struct DecodedImage {
  UINT width = 0;
  UINT height = 0;
  std::vector<uint32_t> pixels;  // 0xAARRGGBB, rows from the top
  bool hasAlpha = false;         // false: every alpha is 255
};

// A DDS file: the first image of an uncompressed (16, 24 or 32 bits with
// channel masks) or DXT1 to DXT5 file. False for anything else or anything
// malformed.
bool DecodeDds(const uint8_t* data, size_t size, DecodedImage* image);

// Any file: DDS by its signature, everything else through stb_image.
bool DecodeImage(const uint8_t* data, size_t size, DecodedImage* image);

// A bottom-up 24-bit BMP file of width x height pixels read row by row
// (pitch in pixels) from the top.
std::vector<uint8_t> EncodeBmp24(const uint32_t* pixels, UINT width, UINT height, UINT pitch);

}  // namespace d3dx
