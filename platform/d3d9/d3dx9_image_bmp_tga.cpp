// Our own BMP and TGA readers. Every header field is checked against the
// file's size before it is used, and all the pixel data a header declares
// must be present.
#include <cstring>

#include "platform/d3d9/d3dx9_image.h"
#include "platform/d3d9/d3dx9_image_bits.h"

namespace d3dx {
namespace {

// Palette and colour-map indices past the entries read give this value, and Start fills the buffer
// with it before decoding.
constexpr uint32_t kOpaqueBlack = 0xFF000000u;

void Start(DecodedImage* image, UINT width, UINT height) {
  image->width = width;
  image->height = height;
  // Both sides are already limited to 4096 by the callers, so the product is at most 16M pixels.
  image->pixels.assign(size_t{width} * height, kOpaqueBlack);
  image->hasAlpha = false;
}

// Stops at the first pixel whose alpha is below 255, so a fully opaque image keeps hasAlpha false.
void MarkAlpha(DecodedImage* image) {
  image->hasAlpha = false;
  for (uint32_t pixel : image->pixels) {
    if ((pixel >> 24) != 255u) {
      image->hasAlpha = true;
      return;
    }
  }
}

// ---- BMP --------------------------------------------------------------------------

constexpr size_t kBmpFileHeader = 14;
// The BMP compression codes: 0 uncompressed, 3 with red, green and blue masks, 6 with an alpha
// mask as well.
constexpr uint32_t kBiRgb = 0, kBiBitFields = 3, kBiAlphaBitFields = 6;

}  // namespace

bool DecodeBmp(const uint8_t* data, size_t size, DecodedImage* image, std::string* why) {
  // The 4 bytes past the file header make the info header's own size field at offset 14 readable.
  if (!data || size < kBmpFileHeader + 4 || data[0] != 'B' || data[1] != 'M') return Refuse(why, "no BMP signature");
  const uint32_t pixelOffset = Read32(data + 10);
  const uint32_t infoSize = Read32(data + 14);
  // 12 is the OS/2 core header; 40 to 124 covers the Windows info headers, and fields past 40 are
  // read only when infoSize shows they are present.
  if (infoSize != 12 && (infoSize < 40 || infoSize > 124)) return Refuse(why, "unknown info header");
  if (size < kBmpFileHeader + infoSize) return Refuse(why, "the header is cut short");
  const uint8_t* info = data + kBmpFileHeader;

  int64_t width, height;
  uint32_t bits, compression = kBiRgb, colorsUsed = 0;
  size_t paletteEntryBytes = 4;
  // The core header has unsigned 16-bit sizes, no compression and no colour count, so it is never
  // top-down and its palette entries are 3 bytes.
  if (infoSize == 12) {  // the OS/2 core header
    width = Read16(info + 4);
    height = Read16(info + 6);
    bits = Read16(info + 10);
    paletteEntryBytes = 3;
  } else {
    // Read signed so a negative height marks a top-down file; in int64_t even -2147483648 negates
    // without overflow.
    width = static_cast<int32_t>(Read32(info + 4));
    height = static_cast<int32_t>(Read32(info + 8));
    bits = Read16(info + 14);
    compression = Read32(info + 16);
    colorsUsed = Read32(info + 32);
  }
  const bool topDown = height < 0;
  if (topDown) height = -height;
  if (width <= 0 || height <= 0 || width > kMaxImageSize || height > kMaxImageSize)
    return Refuse(why, "the size is 0 or larger than 4096");
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    return Refuse(why, "unsupported bit count");

  // Masks: in the larger headers, or after the 40-byte one for bit fields.
  size_t afterHeader = kBmpFileHeader + infoSize;
  uint32_t masks[4] = {0, 0, 0, 0};
  if (compression == kBiBitFields || compression == kBiAlphaBitFields) {
    if (bits != 16 && bits != 32) return Refuse(why, "bit fields need 16 or 32 bits");
    const size_t maskCount = compression == kBiAlphaBitFields ? 4 : 3;
    if (infoSize == 40) {
      if (size < afterHeader + 4 * maskCount) return Refuse(why, "the header is cut short");
      for (size_t i = 0; i < maskCount; ++i) masks[i] = Read32(data + afterHeader + 4 * i);
      afterHeader += 4 * maskCount;
    } else if (infoSize >= 52) {
      // Headers of 52 bytes or more hold red, green and blue masks at offset 40; alpha at 52
      // exists only from 56 bytes on.
      for (size_t i = 0; i < 3; ++i) masks[i] = Read32(info + 40 + 4 * i);
      if (infoSize >= 56) masks[3] = Read32(info + 52);
    } else {
      return Refuse(why, "bit fields without masks");
    }
  } else if (compression != kBiRgb) {
    return Refuse(why, "compressed BMP files are not supported");
  } else if (bits == 16) {
    // The default 16-bit layout is 5-5-5 with the top bit unused.
    masks[0] = 0x7C00u;
    masks[1] = 0x03E0u;
    masks[2] = 0x001Fu;
  } else if (bits == 32) {
    masks[0] = 0x00FF0000u;
    masks[1] = 0x0000FF00u;
    masks[2] = 0x000000FFu;
    // Files that leave this byte 0 in every pixel are made opaque after decoding.
    masks[3] = 0xFF000000u;
  }
  const Channel red(masks[0]), green(masks[1]), blue(masks[2]), alpha(masks[3]);
  // valid() needs the shifted mask to be 2^n-1: 0x0F0 gives shift 4 and max 15, but 0x0A0 gives
  // max 10 and is refused. A 5-bit value of 31 then scales to (31*255+15)/31 = 255.
  if (!red.valid() || !green.valid() || !blue.valid() || !alpha.valid())
    return Refuse(why, "a channel mask is not one run of bits");

  // The palette; indices past it read opaque black.
  uint32_t palette[256];
  for (uint32_t& entry : palette) entry = kOpaqueBlack;
  if (bits <= 8) {
    const uint32_t most = 1u << bits;
    // A count of 0, or one larger than the bit depth allows, means the full 2^bits entries; at 4
    // bits with colorsUsed 5 only 5 entries are read and indices 5 to 15 stay black.
    const uint32_t count = colorsUsed == 0 || colorsUsed > most ? most : colorsUsed;
    if (size < afterHeader + paletteEntryBytes * count) return Refuse(why, "the palette is cut short");
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t* p = data + afterHeader + paletteEntryBytes * i;
      // Entries are stored blue, green, red; the fourth byte of 4-byte entries is ignored and
      // alpha is 255.
      palette[i] = Argb(255, p[2], p[1], p[0]);
    }
  }

  // Rows are padded to a multiple of 4 bytes: 3 pixels at 24 bits take 72 bits, so (72+31)/32*4 =
  // 12 bytes.
  const size_t rowBytes = (static_cast<size_t>(width) * bits + 31) / 32 * 4;
  // pixelOffset is checked first so size - pixelOffset cannot wrap; the product is at most
  // 4096*16*4096 bytes.
  if (pixelOffset > size || rowBytes * static_cast<size_t>(height) > size - pixelOffset)
    return Refuse(why, kShortPixelData);

  Start(image, static_cast<UINT>(width), static_cast<UINT>(height));
  bool anyAlpha = false;
  for (size_t row = 0; row < static_cast<size_t>(height); ++row) {
    const uint8_t* src = data + pixelOffset + row * rowBytes;
    // In a bottom-up file the first stored row is the image's last row.
    const size_t y = topDown ? row : static_cast<size_t>(height) - 1 - row;
    uint32_t* dst = &image->pixels[y * static_cast<size_t>(width)];
    for (size_t x = 0; x < static_cast<size_t>(width); ++x) {
      uint32_t pixel;
      if (bits <= 8) {
        const size_t bit = x * bits;
        // The leftmost pixel sits in the highest bits: at 4 bits, x = 0 shifts by 4 and x = 1 by
        // 0. The index is below 2^bits, at most 256, so it always falls inside the palette.
        const uint32_t index = (src[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        pixel = palette[index];
      } else if (bits == 24) {
        pixel = Argb(255, src[3 * x + 2], src[3 * x + 1], src[3 * x]);
      } else {
        const uint32_t v = bits == 16 ? Read16(src + 2 * x) : Read32(src + 4 * x);
        const uint32_t a = alpha.Get(v, 255);
        // A 16-bit file without an alpha mask reads 255 here, so only masks that really give 0
        // everywhere trigger the opaque rule below.
        if (a != 0) anyAlpha = true;
        pixel = Argb(a, red.Get(v, 0), green.Get(v, 0), blue.Get(v, 0));
      }
      dst[x] = pixel;
    }
  }
  // Many tools write 32-bit files with the fourth byte always 0: such an
  // image is opaque, not invisible.
  if (bits >= 16 && !anyAlpha) {
    // For 24-bit images every alpha is already 255, so this changes nothing there.
    for (uint32_t& pixel : image->pixels) pixel |= 0xFF000000u;
  }
  // Computed from the final pixels, so 1, 4, 8 and 24-bit images always end with hasAlpha false.
  MarkAlpha(image);
  return true;
}

// ---- TGA --------------------------------------------------------------------------

namespace {

// The fixed TGA header; an image ID of idLength bytes follows it.
constexpr size_t kTgaHeader = 18;

// One pixel of bytes (1 to 4) as 0xAARRGGBB: grey, grey and alpha, 5-5-5,
// BGR or BGRA.
uint32_t TgaPixel(const uint8_t* p, size_t bytes, bool grey) {
  switch (bytes) {
    case 1: return grey ? Argb(255, p[0], p[0], p[0]) : kOpaqueBlack;
    case 2: {
      // Grey with alpha: the first byte is the grey level, the second the alpha.
      if (grey) return Argb(p[1], p[0], p[0], p[0]);
      const uint32_t v = Read16(p);
      const uint32_t r = (v >> 10) & 31u, g = (v >> 5) & 31u, b = v & 31u;
      // 5-bit values widen by repeating their top bits: 31 gives 248|7 = 255 and 16 gives 128|4 =
      // 132; bit 15 is ignored.
      return Argb(255, (r << 3) | (r >> 2), (g << 3) | (g >> 2), (b << 3) | (b >> 2));
    }
    case 3: return Argb(255, p[2], p[1], p[0]);
    default: return Argb(p[3], p[2], p[1], p[0]);
  }
}

}  // namespace

bool DecodeTga(const uint8_t* data, size_t size, DecodedImage* image, std::string* why) {
  if (!data || size < kTgaHeader) return Refuse(why, "the header is cut short");
  const uint32_t idLength = data[0], mapType = data[1], type = data[2];
  const uint32_t mapFirst = Read16(data + 3), mapLength = Read16(data + 5), mapEntryBits = data[7];
  const uint32_t width = Read16(data + 12), height = Read16(data + 14);
  const uint32_t bits = data[16], descriptor = data[17];
  // Types 1 to 3 are plain and 9 to 11 their run-length forms, so subtracting 8 gives the same
  // base.
  const bool rle = type >= 9;
  const uint32_t base = rle ? type - 8 : type;
  if (base < 1 || base > 3 || (type > 3 && type < 9) || type > 11 || mapType > 1)
    return Refuse(why, "not a TGA image");
  const bool mapped = base == 1, grey = base == 3;
  if (mapped && mapType != 1) return Refuse(why, "a colour-mapped image without a map");
  if (width == 0 || height == 0 || width > kMaxImageSize || height > kMaxImageSize)
    return Refuse(why, "the size is 0 or larger than 4096");
  if ((mapped && bits != 8 && bits != 16) || (grey && bits != 8 && bits != 16) ||
      (base == 2 && bits != 15 && bits != 16 && bits != 24 && bits != 32))
    return Refuse(why, "unsupported bit count");

  // Skips the image ID field.
  size_t at = kTgaHeader + idLength;
  // The colour map, present whenever the map type says so.
  std::vector<uint32_t> map;
  // A map in a true-colour or grey file is still checked and skipped but never used.
  if (mapType == 1) {
    if (mapEntryBits != 15 && mapEntryBits != 16 && mapEntryBits != 24 && mapEntryBits != 32)
      return Refuse(why, "unsupported colour-map entry size");
    const size_t entryBytes = (mapEntryBits + 7) / 8;
    // at is compared first so size - at cannot wrap.
    if (at > size || size_t{mapLength} * entryBytes > size - at) return Refuse(why, kShortPixelData);
    if (mapped) {
      map.reserve(mapLength);
      for (uint32_t i = 0; i < mapLength; ++i) map.push_back(TgaPixel(data + at + i * entryBytes, entryBytes, false));
    }
    at += size_t{mapLength} * entryBytes;
  }
  // Without a map, a long ID field alone can run past the end.
  if (at > size) return Refuse(why, kShortPixelData);

  const size_t pixelBytes = (bits + 7) / 8;
  const size_t count = size_t{width} * height;
  if (!rle && count * pixelBytes > size - at) return Refuse(why, kShortPixelData);
  // Every run-length packet holds at least one pixel in two bytes or more.
  if (rle && (count + 127) / 128 * (1 + pixelBytes) > size - at) return Refuse(why, kShortPixelData);

  auto convert = [&](const uint8_t* p) {
    if (!mapped) return TgaPixel(p, pixelBytes, grey);
    const uint32_t index = pixelBytes == 1 ? p[0] : Read16(p);
    // Indices below mapFirst or past the map read black: with mapFirst 16, index 16 gives map[0]
    // and index 10 gives black.
    return index >= mapFirst && index - mapFirst < map.size() ? map[index - mapFirst] : kOpaqueBlack;
  };

  Start(image, width, height);
  std::vector<uint32_t>& out = image->pixels;
  size_t done = 0;
  if (!rle) {
    for (; done < count; ++done) out[done] = convert(data + at + done * pixelBytes);
  } else {
    while (done < count) {
      if (at >= size) return Refuse(why, kShortPixelData);
      const uint32_t header = data[at++];
      // The low 7 bits give 1 to 128 pixels: header 0x85 is a repeat packet of 6.
      const size_t run = (header & 0x7Fu) + 1;
      // A run reaching past the last pixel is cut to what remains, but its bytes are still
      // required and skipped.
      const size_t take = run < count - done ? run : count - done;
      if (header & 0x80u) {
        // A repeat packet holds one pixel value.
        if (pixelBytes > size - at) return Refuse(why, kShortPixelData);
        const uint32_t pixel = convert(data + at);
        at += pixelBytes;
        for (size_t i = 0; i < take; ++i) out[done++] = pixel;
      } else {
        // A raw packet holds run pixel values in a row.
        if (run * pixelBytes > size - at) return Refuse(why, kShortPixelData);
        for (size_t i = 0; i < take; ++i) out[done++] = convert(data + at + i * pixelBytes);
        at += run * pixelBytes;
      }
    }
  }
  // Rows are stored from the bottom unless the descriptor says otherwise.
  if (!(descriptor & 0x20u)) {
    // Swaps row y with row height-1-y; with 5 rows, 0 swaps with 4 and 1 with 3, and row 2 stays.
    for (size_t y = 0; y < height / 2; ++y) {
      uint32_t* a = &out[y * width];
      uint32_t* b = &out[(height - 1 - y) * width];
      for (size_t x = 0; x < width; ++x) std::swap(a[x], b[x]);
    }
  }
  // Set from the final pixels, so any alpha below 255 marks the image.
  MarkAlpha(image);
  return true;
}

}  // namespace d3dx
