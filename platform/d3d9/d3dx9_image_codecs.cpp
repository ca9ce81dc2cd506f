// JPEG through libjpeg-turbo and PNG through libpng, both from memory. The
// libraries report errors by long jumps: each decoding function keeps only
// objects that were built before its jump point, and the libraries' own
// state is released on both paths.
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
// jerror.h after jpeglib.h: it names the library's messages.
#include <jerror.h>
#include <png.h>

#include "platform/d3d9/d3dx9_image.h"
#include "platform/d3d9/d3dx9_image_bits.h"

namespace d3dx {
namespace {

// ---- JPEG -------------------------------------------------------------------------

struct JpegErrors {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void JpegFail(j_common_ptr info) {
  JpegErrors* errors = reinterpret_cast<JpegErrors*>(info->err);
  info->err->format_message(info, errors->message);
  std::longjmp(errors->jump, 1);
}

// Warnings are not printed. The two that say the image data ended early
// (at the end of the file, or at a marker inside a scan), after which the
// library would go on with grey blocks, end the decoding.
void JpegMessage(j_common_ptr info, int level) {
  if (level >= 0) return;
  if (info->err->msg_code == JWRN_JPEG_EOF || info->err->msg_code == JWRN_HIT_MARKER) {
    JpegErrors* errors = reinterpret_cast<JpegErrors*>(info->err);
    std::snprintf(errors->message, sizeof errors->message, "%s", kShortPixelData);
    std::longjmp(errors->jump, 1);
  }
}

// ---- PNG --------------------------------------------------------------------------

struct PngSource {
  const uint8_t* data;
  size_t size;
  size_t at;
  char message[128];
};

[[noreturn]] void PngFail(png_structp png, png_const_charp message) {
  PngSource* source = static_cast<PngSource*>(png_get_error_ptr(png));
  // libpng says this when the image data ends before the image does.
  const char* text = std::strcmp(message, "Not enough image data") == 0 ? kShortPixelData : message;
  std::snprintf(source->message, sizeof source->message, "%s", text);
  png_longjmp(png, 1);
}

void PngWarn(png_structp, png_const_charp) {}

void PngRead(png_structp png, png_bytep out, png_size_t length) {
  PngSource* source = static_cast<PngSource*>(png_get_io_ptr(png));
  if (length > source->size - source->at) png_error(png, kShortPixelData);
  std::memcpy(out, source->data + source->at, length);
  source->at += length;
}

}  // namespace

bool DecodeJpeg(const uint8_t* data, size_t size, DecodedImage* image, std::string* why) {
  if (!data || size < 3) return Refuse(why, "no JPEG signature");
  jpeg_decompress_struct info;
  std::memset(&info, 0, sizeof info);
  JpegErrors errors;
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = JpegFail;
  errors.manager.emit_message = JpegMessage;
  errors.message[0] = '\0';
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&info);
    image->pixels.clear();
    return Refuse(why, errors.message);
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  // The size is checked before anything is decoded.
  if (info.image_width == 0 || info.image_height == 0 || info.image_width > kMaxImageSize ||
      info.image_height > kMaxImageSize) {
    jpeg_destroy_decompress(&info);
    return Refuse(why, "the size is 0 or larger than 4096");
  }
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
  jpeg_start_decompress(&info);
  const UINT width = info.output_width, height = info.output_height;
  image->width = width;
  image->height = height;
  image->pixels.assign(size_t{width} * height, 0);
  image->hasAlpha = false;
  while (info.output_scanline < height) {
    JSAMPROW row = reinterpret_cast<JSAMPROW>(&image->pixels[size_t{info.output_scanline} * width]);
    jpeg_read_scanlines(&info, &row, 1);
  }
  if (cmyk) {
    // Adobe writes CMYK inverted: each stored value is 255 - ink.
    for (uint32_t& pixel : image->pixels) {
      const uint32_t c = pixel & 0xFFu, m = (pixel >> 8) & 0xFFu, y = (pixel >> 16) & 0xFFu, k = pixel >> 24;
      pixel = Argb(255, (c * k + 127) / 255, (m * k + 127) / 255, (y * k + 127) / 255);
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

bool DecodePng(const uint8_t* data, size_t size, DecodedImage* image, std::string* why) {
  if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0) return Refuse(why, "no PNG signature");
  PngSource source = {data, size, 8, {0}};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, PngFail, PngWarn);
  if (!png) return Refuse(why, "out of memory");
  png_infop info = png_create_info_struct(png);
  std::vector<png_bytep> rows;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return Refuse(why, "out of memory");
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    image->pixels.clear();
    return Refuse(why, source.message);
  }
  png_set_read_fn(png, &source, PngRead);
  png_set_sig_bytes(png, 8);
  // libpng refuses larger sizes itself, before the image data.
  png_set_user_limits(png, kMaxImageSize, kMaxImageSize);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
  const int colorType = png_get_color_type(png, info);
  // Everything becomes 8-bit B, G, R, A bytes: 0xAARRGGBB words.
  png_set_expand(png);
  png_set_strip_16(png);
  if (!(colorType & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
  png_set_bgr(png);
  if (!(colorType & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != size_t{width} * 4) png_error(png, "unexpected row size");
  image->width = width;
  image->height = height;
  image->pixels.assign(size_t{width} * height, 0);
  rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = reinterpret_cast<png_bytep>(&image->pixels[size_t{y} * width]);
  png_read_image(png, rows.data());
  png_destroy_read_struct(&png, &info, nullptr);
  image->hasAlpha = false;
  for (uint32_t pixel : image->pixels) {
    if ((pixel >> 24) != 255u) {
      image->hasAlpha = true;
      break;
    }
  }
  return true;
}

}  // namespace d3dx
