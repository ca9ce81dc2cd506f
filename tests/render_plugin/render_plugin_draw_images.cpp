// JPEG pictures for the drawing tests, encoded with libjpeg.
#include "tests/render_plugin/render_plugin_draw_images.h"

#include <jpeglib.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace renderplugintest {

std::string SolidJpg(int width, int height, uint32_t rgb) {
  jpeg_compress_struct compress{};
  jpeg_error_mgr errors{};
  compress.err = jpeg_std_error(&errors);
  jpeg_create_compress(&compress);
  unsigned char* bytes = nullptr;
  unsigned long size = 0;
  // The compressor writes into a buffer it allocates itself; size receives the final length after
  // jpeg_finish_compress.
  jpeg_mem_dest(&compress, &bytes, &size);
  compress.image_width = static_cast<JDIMENSION>(width);
  compress.image_height = static_cast<JDIMENSION>(height);
  compress.input_components = 3;
  compress.in_color_space = JCS_RGB;
  jpeg_set_defaults(&compress);
  jpeg_set_quality(&compress, 100, TRUE);
  jpeg_start_compress(&compress, TRUE);
  // One row of RGB triplets, red first, serves every scanline because the colour is uniform.
  std::vector<unsigned char> row(static_cast<size_t>(width) * 3);
  for (int x = 0; x < width; ++x) {
    row[static_cast<size_t>(x) * 3] = static_cast<unsigned char>((rgb >> 16) & 0xFF);
    row[static_cast<size_t>(x) * 3 + 1] = static_cast<unsigned char>((rgb >> 8) & 0xFF);
    row[static_cast<size_t>(x) * 3 + 2] = static_cast<unsigned char>(rgb & 0xFF);
  }
  // Each call writes one row and advances next_scanline until it reaches the height.
  while (compress.next_scanline < compress.image_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&compress, rows, 1);
  }
  jpeg_finish_compress(&compress);
  jpeg_destroy_compress(&compress);
  // The bytes are copied into the string before the buffer is freed.
  std::string jpg(reinterpret_cast<const char*>(bytes), size);
  std::free(bytes);
  return jpg;
}

}  // namespace renderplugintest
