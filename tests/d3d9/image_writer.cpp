/*
 * Builds whole image files in memory for the loaders under test: PNG through libpng, JPEG through
 * libjpeg, and BMP and TGA written byte by byte. Each encoder takes top-down rows of RGB or RGBA
 * bytes, width * comp per row with no padding, and returns the file as a byte vector. BMP and TGA
 * store rows bottom-up and reorder channels to blue, green, red. The PNG encoder returns an empty
 * vector when libpng reports an error.
 */
#include "d3d9/image_writer.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>
#include <png.h>

namespace d3d9test {
namespace {

void Put16(std::vector<uint8_t>* out, uint32_t v) {
  out->push_back(static_cast<uint8_t>(v));
  out->push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>* out, uint32_t v) {
  Put16(out, v & 0xFFFFu);
  Put16(out, v >> 16);
}

// libpng write callback: appends each chunk of output to the vector registered as the io pointer.
void PngAppend(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

}  // namespace

std::vector<uint8_t> EncodePng(int width, int height, int comp, const std::vector<uint8_t>& pixels) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back here; the structs are freed and an empty vector is
  // returned.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, PngAppend, nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               comp == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y)
    png_write_row(png, const_cast<png_bytep>(pixels.data() + static_cast<size_t>(y) * width * comp));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::vector<uint8_t> EncodeJpeg(int width, int height, const std::vector<uint8_t>& rgb, int quality,
                                bool progressive) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // libjpeg allocates the output buffer and sets size; it is copied out below and released with
  // free after the compressor is destroyed.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  // Full-resolution colour: tiny test images keep their colours apart.
  for (int c = 0; c < 3; ++c) info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
  if (progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(rgb.data() + static_cast<size_t>(info.next_scanline) * width * 3);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  std::vector<uint8_t> out(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return out;
}

std::vector<uint8_t> EncodeBmp(int width, int height, int comp, const std::vector<uint8_t>& pixels) {
  // Rows pad to a multiple of 4 bytes: width 3 with comp 3 gives 9, rounded up to 12.
  const uint32_t rowBytes = (static_cast<uint32_t>(width) * comp + 3) & ~3u;
  const uint32_t imageBytes = rowBytes * static_cast<uint32_t>(height);
  std::vector<uint8_t> out = {'B', 'M'};
  Put32(&out, 54 + imageBytes);
  Put32(&out, 0);
  Put32(&out, 54);
  Put32(&out, 40);
  Put32(&out, static_cast<uint32_t>(width));
  Put32(&out, static_cast<uint32_t>(height));
  Put16(&out, 1);
  Put16(&out, static_cast<uint32_t>(comp * 8));
  // Compression, image size, two resolutions and two palette counts, all zero.
  for (int i = 0; i < 6; ++i) Put32(&out, 0);
  for (int y = height - 1; y >= 0; --y) {
    const uint8_t* row = pixels.data() + static_cast<size_t>(y) * width * comp;
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = row + x * comp;
      out.insert(out.end(), {p[2], p[1], p[0]});
      if (comp == 4) out.push_back(p[3]);
    }
    for (uint32_t pad = static_cast<uint32_t>(width * comp); pad < rowBytes; ++pad) out.push_back(0);
  }
  return out;
}

std::vector<uint8_t> EncodeTga(int width, int height, int comp, const std::vector<uint8_t>& pixels,
                               bool rle) {
  // Image type 10 is run-length truecolour and 2 plain truecolour; the zeros after it fill the
  // colour map fields and the origin.
  std::vector<uint8_t> out = {0, 0, static_cast<uint8_t>(rle ? 10 : 2), 0, 0, 0, 0, 0, 0, 0, 0, 0};
  Put16(&out, static_cast<uint32_t>(width));
  Put16(&out, static_cast<uint32_t>(height));
  out.push_back(static_cast<uint8_t>(comp * 8));
  // Descriptor: 8 alpha bits for RGBA; its origin bit is clear, so rows run bottom-up, as the loop
  // below writes them.
  out.push_back(comp == 4 ? 8 : 0);
  std::vector<std::vector<uint8_t>> stream;  // pixels in file order, as B, G, R (, A)
  for (int y = height - 1; y >= 0; --y)
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = pixels.data() + (static_cast<size_t>(y) * width + x) * comp;
      std::vector<uint8_t> bgra = {p[2], p[1], p[0]};
      if (comp == 4) bgra.push_back(p[3]);
      stream.push_back(bgra);
    }
  if (!rle) {
    for (const auto& p : stream) out.insert(out.end(), p.begin(), p.end());
    return out;
  }
  // Runs of equal pixels become run packets, everything else raw packets of one.
  for (size_t i = 0; i < stream.size();) {
    size_t run = 1;
    while (i + run < stream.size() && run < 128 && stream[i + run] == stream[i]) ++run;
    // A run header is 0x80 | (run - 1), so three equal pixels give 0x82; a lone pixel gets header
    // 0, a raw packet of one.
    out.push_back(static_cast<uint8_t>(run > 1 ? 0x80 | (run - 1) : 0));
    out.insert(out.end(), stream[i].begin(), stream[i].end());
    i += run;
  }
  return out;
}

}  // namespace d3d9test
