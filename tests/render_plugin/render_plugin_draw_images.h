// Small image files written by the drawing tests.
#pragma once

#include <cstdint>
#include <string>

namespace renderplugintest {

// A 24-bit BMP of width x height texels of one colour (0xRRGGBB).
inline std::string SolidBmp(int width, int height, uint32_t rgb) {
  const int rowBytes = (width * 3 + 3) & ~3;
  const uint32_t dataBytes = static_cast<uint32_t>(rowBytes * height);
  std::string bmp;
  auto put16 = [&](uint32_t v) {
    bmp += static_cast<char>(v & 0xFF);
    bmp += static_cast<char>((v >> 8) & 0xFF);
  };
  auto put32 = [&](uint32_t v) {
    put16(v & 0xFFFF);
    put16(v >> 16);
  };
  bmp += "BM";
  put32(54 + dataBytes);
  put32(0);
  put32(54);
  put32(40);
  put32(static_cast<uint32_t>(width));
  put32(static_cast<uint32_t>(height));
  put16(1);
  put16(24);
  put32(0);
  put32(dataBytes);
  put32(2835);
  put32(2835);
  put32(0);
  put32(0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      bmp += static_cast<char>(rgb & 0xFF);
      bmp += static_cast<char>((rgb >> 8) & 0xFF);
      bmp += static_cast<char>((rgb >> 16) & 0xFF);
    }
    for (int pad = width * 3; pad < rowBytes; ++pad) bmp += '\0';
  }
  return bmp;
}

// An uncompressed 32-bit TGA of width x height opaque texels of one colour
// (0xRRGGBB), rows from the top.
inline std::string SolidTga(int width, int height, uint32_t rgb) {
  std::string tga(18, '\0');
  tga[2] = 2;  // true colour, uncompressed
  tga[12] = static_cast<char>(width & 0xFF);
  tga[13] = static_cast<char>((width >> 8) & 0xFF);
  tga[14] = static_cast<char>(height & 0xFF);
  tga[15] = static_cast<char>((height >> 8) & 0xFF);
  tga[16] = 32;
  tga[17] = 0x28;  // eight alpha bits, first row at the top
  for (int i = 0; i < width * height; ++i) {
    tga += static_cast<char>(rgb & 0xFF);
    tga += static_cast<char>((rgb >> 8) & 0xFF);
    tga += static_cast<char>((rgb >> 16) & 0xFF);
    tga += static_cast<char>(0xFF);
  }
  return tga;
}

// A baseline JPEG of width x height texels of one colour (0xRRGGBB), at
// the highest quality (render_plugin_draw_images.cpp, on libjpeg).
std::string SolidJpg(int width, int height, uint32_t rgb);

}  // namespace renderplugintest
