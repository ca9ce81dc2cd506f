/*
 * Turns a Canvas into file bytes in one of five formats, which EncodeImage picks from the path's
 * extension. The TGA, BMP and DDS headers are assembled field by field with the little-endian
 * Put16 and Put32. PNG and JPEG go through libpng and libjpeg writing into memory. Every encoder
 * starts from the canvas's 8-bit RGBA copy, which is indexed top row first.
 */
#include "tools/mediagen/ImageFiles.h"

#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace mediagen {

// Low byte first: 0x1234 is written as 0x34 then 0x12.
void Put16(std::vector<uint8_t>* out, uint16_t v) {
  out->push_back(static_cast<uint8_t>(v & 0xFF));
  out->push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>* out, uint32_t v) {
  Put16(out, static_cast<uint16_t>(v & 0xFFFF));
  Put16(out, static_cast<uint16_t>(v >> 16));
}

std::vector<uint8_t> EncodeTga(const Canvas& image) {
  // Width and height are truncated to 16 bits, the size of the TGA fields.
  const uint16_t w = static_cast<uint16_t>(image.Width()), h = static_cast<uint16_t>(image.Height());
  std::vector<uint8_t> out;
  out.reserve(18 + size_t{w} * h * 4);
  out.push_back(0);     // no image ID
  out.push_back(0);     // no colour map
  out.push_back(2);     // uncompressed true colour
  Put16(&out, 0);       // colour map first entry
  Put16(&out, 0);       // colour map length
  out.push_back(0);     // colour map entry size
  Put16(&out, 0);       // x origin
  Put16(&out, 0);       // y origin
  Put16(&out, w);
  Put16(&out, h);
  out.push_back(32);    // bits per pixel
  out.push_back(0x08);  // 8 alpha bits, origin bottom left
  const std::vector<uint8_t> rgba = image.Rgba8();
  // Rows go out last to first to match the bottom-left origin set above, and each pixel is
  // reordered to B, G, R, A.
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
      out.push_back(p[2]);
      out.push_back(p[1]);
      out.push_back(p[0]);
      out.push_back(p[3]);
    }
  }
  return out;
}

std::vector<uint8_t> EncodeBmp(const Canvas& image) {
  const uint32_t w = static_cast<uint32_t>(image.Width()), h = static_cast<uint32_t>(image.Height());
  // Rows are padded to a multiple of four bytes: width 5 needs 15 bytes, padded to 16.
  const uint32_t rowBytes = (w * 3 + 3) & ~3u;
  const uint32_t dataBytes = rowBytes * h;
  std::vector<uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  // 54 is the 14-byte file header plus the 40-byte info header.
  Put32(&out, 54 + dataBytes);  // file size
  Put32(&out, 0);               // reserved
  Put32(&out, 54);              // offset of the pixels
  Put32(&out, 40);              // BITMAPINFOHEADER
  Put32(&out, w);
  Put32(&out, h);               // positive: bottom-up rows
  Put16(&out, 1);               // planes
  Put16(&out, 24);              // bits per pixel
  Put32(&out, 0);               // BI_RGB
  Put32(&out, dataBytes);
  Put32(&out, 2835);            // 72 dpi
  Put32(&out, 2835);
  Put32(&out, 0);
  Put32(&out, 0);
  const std::vector<uint8_t> rgba = image.Rgba8();
  for (int y = static_cast<int>(h) - 1; y >= 0; --y) {
    const size_t start = out.size();
    for (uint32_t x = 0; x < w; ++x) {
      const uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
      out.push_back(p[2]);
      out.push_back(p[1]);
      out.push_back(p[0]);
    }
    // Zero-fills the row's padding up to rowBytes.
    out.resize(start + rowBytes, 0);
  }
  return out;
}

namespace {

// Keeps the top 5, 6 and 5 bits of red, green and blue.
uint16_t To565(const uint8_t* p) {
  return static_cast<uint16_t>(((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3));
}

// Widens back to 8 bits by repeating the high bits in the low bits, so 31 becomes 255 and 0 stays
// 0.
void From565(uint16_t c, int out[3]) {
  const int r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
  out[0] = (r << 3) | (r >> 2);
  out[1] = (g << 2) | (g >> 4);
  out[2] = (b << 3) | (b >> 2);
}

// One 4 x 4 block: the two texels farthest apart are the end colours, every
// texel takes the nearest of the four colours they span.
void EncodeDxt1Block(const uint8_t texels[16][3], std::vector<uint8_t>* out) {
  // Tries all 120 pairs by squared RGB distance; on ties the first pair found is kept.
  int bestA = 0, bestB = 0, bestDistance = -1;
  for (int i = 0; i < 16; ++i) {
    for (int j = i + 1; j < 16; ++j) {
      int d = 0;
      for (int k = 0; k < 3; ++k) d += (texels[i][k] - texels[j][k]) * (texels[i][k] - texels[j][k]);
      if (d > bestDistance) {
        bestDistance = d;
        bestA = i;
        bestB = j;
      }
    }
  }
  uint16_t c0 = To565(texels[bestA]), c1 = To565(texels[bestB]);
  // c0 above c1 selects DXT1's four-colour mode. When they are equal the indices stay 0, which
  // decodes as c0 in either mode.
  if (c0 < c1) std::swap(c0, c1);
  uint32_t indices = 0;
  if (c0 != c1) {
    int a[3], b[3], palette[4][3];
    From565(c0, a);
    From565(c1, b);
    for (int k = 0; k < 3; ++k) {
      palette[0][k] = a[k];
      palette[1][k] = b[k];
      // The in-between colours lie a third and two thirds of the way, rounded: ends 255 and 0 give
      // 170 and 85.
      palette[2][k] = (2 * a[k] + b[k] + 1) / 3;
      palette[3][k] = (a[k] + 2 * b[k] + 1) / 3;
    }
    for (int i = 0; i < 16; ++i) {
      int best = 0, bestD = 1 << 30;
      for (int p = 0; p < 4; ++p) {
        int d = 0;
        for (int k = 0; k < 3; ++k) d += (texels[i][k] - palette[p][k]) * (texels[i][k] - palette[p][k]);
        if (d < bestD) {
          bestD = d;
          best = p;
        }
      }
      // Texel i takes bits 2i and 2i+1, reading the block row by row from the top left.
      indices |= static_cast<uint32_t>(best) << (2 * i);
    }
  }
  Put16(out, c0);
  Put16(out, c1);
  Put32(out, indices);
}

}  // namespace

std::vector<uint8_t> EncodeDds(const Canvas& image) {
  const uint32_t w = static_cast<uint32_t>(image.Width()), h = static_cast<uint32_t>(image.Height());
  // Blocks tile the image in 4 x 4 squares: a 10 x 6 image needs 3 x 2 blocks, 48 bytes at 8 bytes
  // each.
  const uint32_t blocksWide = (w + 3) / 4, blocksHigh = (h + 3) / 4;
  std::vector<uint8_t> out;
  out.insert(out.end(), {'D', 'D', 'S', ' '});
  Put32(&out, 124);                                   // header size
  Put32(&out, 0x1 | 0x2 | 0x4 | 0x1000 | 0x80000);    // caps, height, width, pixel format, linear size
  Put32(&out, h);
  Put32(&out, w);
  Put32(&out, blocksWide * blocksHigh * 8);           // bytes of the top level
  Put32(&out, 0);                                     // depth
  Put32(&out, 0);                                     // mip levels
  for (int i = 0; i < 11; ++i) Put32(&out, 0);        // reserved
  Put32(&out, 32);                                    // pixel format size
  Put32(&out, 0x4);                                   // four-character code follows
  out.insert(out.end(), {'D', 'X', 'T', '1'});
  for (int i = 0; i < 5; ++i) Put32(&out, 0);         // bit count and masks
  Put32(&out, 0x1000);                                // a texture
  for (int i = 0; i < 4; ++i) Put32(&out, 0);         // caps2, caps3, caps4, reserved
  const std::vector<uint8_t> rgba = image.Rgba8();
  for (uint32_t by = 0; by < blocksHigh; ++by) {
    for (uint32_t bx = 0; bx < blocksWide; ++bx) {
      uint8_t texels[16][3];
      for (uint32_t i = 0; i < 16; ++i) {
        // In edge blocks, texels beyond the image repeat the last column or row.
        const uint32_t x = std::min(w - 1, bx * 4 + i % 4), y = std::min(h - 1, by * 4 + i / 4);
        std::memcpy(texels[i], &rgba[(size_t{y} * w + x) * 4], 3);
      }
      EncodeDxt1Block(texels, &out);
    }
  }
  return out;
}

namespace {

// libpng delivers the compressed bytes in pieces; each piece is appended to the vector set as the
// io pointer.
void PngWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void PngFlush(png_structp) {}

}  // namespace

std::vector<uint8_t> EncodePng(const Canvas& image) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return out;
  png_infop info = png_create_info_struct(png);
  std::vector<uint8_t> rgba = image.Rgba8();
  std::vector<png_bytep> rows(static_cast<size_t>(image.Height()));
  for (int y = 0; y < image.Height(); ++y) rows[y] = &rgba[static_cast<size_t>(y) * image.Width() * 4];
  // libpng jumps back here on an error, with setjmp returning nonzero. The structs are then
  // destroyed and empty bytes returned, which Generate reports as "cannot make".
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return {};
  }
  png_set_write_fn(png, &out, PngWrite, PngFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.Width()), static_cast<png_uint_32>(image.Height()),
               8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_rows(png, info, rows.data());
  // The RGBA rows are written unchanged, top row first.
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Compresses into a buffer that jpeg_mem_dest allocates, copies it out and frees it. Alpha is
// dropped by copying three of every four bytes per row.
std::vector<uint8_t> EncodeJpeg(const Canvas& image, int quality) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(image.Width());
  cinfo.image_height = static_cast<JDIMENSION>(image.Height());
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  // Full colour resolution: small tiling textures keep their colours up to
  // the edges, where the halved colour planes would blur them.
  for (int i = 0; i < cinfo.num_components; ++i) {
    cinfo.comp_info[i].h_samp_factor = 1;
    cinfo.comp_info[i].v_samp_factor = 1;
  }
  jpeg_start_compress(&cinfo, TRUE);
  const std::vector<uint8_t> rgba = image.Rgba8();
  std::vector<uint8_t> row(static_cast<size_t>(image.Width()) * 3);
  // Feeds one scanline per call; next_scanline advances after each write.
  while (cinfo.next_scanline < cinfo.image_height) {
    const size_t y = cinfo.next_scanline;
    for (int x = 0; x < image.Width(); ++x)
      std::memcpy(&row[static_cast<size_t>(x) * 3], &rgba[(y * image.Width() + x) * 4], 3);
    JSAMPROW rowPointer = row.data();
    jpeg_write_scanlines(&cinfo, &rowPointer, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::vector<uint8_t> out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

// The extension is taken after the last dot and lowercased, so "Sky.TGA" picks TGA. With no dot,
// npos + 1 wraps to 0 and the whole path is tested. An unknown extension returns empty bytes.
std::vector<uint8_t> EncodeImage(const Canvas& image, const std::string& path) {
  std::string ext = path.substr(path.find_last_of('.') + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == "tga") return EncodeTga(image);
  if (ext == "bmp") return EncodeBmp(image);
  if (ext == "dds") return EncodeDds(image);
  if (ext == "png") return EncodePng(image);
  if (ext == "jpg" || ext == "jpeg") return EncodeJpeg(image);
  return {};
}

}  // namespace mediagen
