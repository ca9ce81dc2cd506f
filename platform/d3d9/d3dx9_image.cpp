/*
 * Turns image files into arrays of 32-bit ARGB pixels, and ARGB pixels into 24-bit BMP bytes.
 * DecodeImage looks at the first bytes to choose a decoder: DDS is decoded here, and PNG, JPEG,
 * BMP and TGA go to DecodePng, DecodeJpeg, DecodeBmp and DecodeTga. DecodeDds checks the header
 * and the length of the data before it takes any memory, and gives each refusal a reason through
 * Refuse. EncodeBmp24 builds the bytes of a whole file in memory.
 */
#include "platform/d3d9/d3dx9_image.h"

#include "platform/d3d9/d3dx9_image_bits.h"

#include <cstring>

namespace d3dx {

// Reason text for a body with fewer bytes than the header's size and format call for.
const char* const kShortPixelData = "the pixel data is shorter than the header declares";

namespace {

// Little-endian: 0x1234 pushes 0x34, then 0x12.
void Write16(std::vector<uint8_t>* out, uint32_t v) {
  out->push_back(static_cast<uint8_t>(v));
  out->push_back(static_cast<uint8_t>(v >> 8));
}

void Write32(std::vector<uint8_t>* out, uint32_t v) {
  Write16(out, v & 0xFFFFu);
  Write16(out, v >> 16);
}

// ---- DDS ---------------------------------------------------------------------------

constexpr size_t kDdsHeaderBytes = 128;  // signature + 124-byte header
// Flag bits tested against the header's flags, pixel-format flags and caps2 fields.
constexpr uint32_t kDdsdHeight = 0x2, kDdsdWidth = 0x4, kDdsdMipMapCount = 0x20000;
constexpr uint32_t kDdsdDepth = 0x800000;
constexpr uint32_t kDdpfAlphaPixels = 0x1, kDdpfFourCC = 0x4, kDdpfRgb = 0x40;
constexpr uint32_t kDdsCaps2Cubemap = 0x200, kDdsCaps2Volume = 0x200000;

// Copies the top bits into the low bits so the full range maps to 0..255: red 31 gives 248 | 7 =
// 255. The return value is just c, which callers ignore.
uint32_t Expand565(uint16_t c, uint32_t out[3]) {
  uint32_t r = (c >> 11) & 31u, g = (c >> 5) & 63u, b = c & 31u;
  out[0] = (r << 3) | (r >> 2);
  out[1] = (g << 2) | (g >> 4);
  out[2] = (b << 3) | (b >> 2);
  return c;
}

// The 16 colours of a DXT colour block. DXT1 blocks whose first colour is
// not the larger use three colours and transparent black.
void DecodeColorBlock(const uint8_t* block, bool dxt1, uint32_t out[16], bool* transparent) {
  uint16_t c0 = static_cast<uint16_t>(block[0] | (block[1] << 8));
  uint16_t c1 = static_cast<uint16_t>(block[2] | (block[3] << 8));
  uint32_t a[3], b[3];
  Expand565(c0, a);
  Expand565(c1, b);
  uint32_t palette[4];
  palette[0] = Argb(255, a[0], a[1], a[2]);
  palette[1] = Argb(255, b[0], b[1], b[2]);
  // DXT2 to DXT5 always use four colours; DXT1 does only when c0 > c1. The inner colours are
  // two-thirds and one-third of the way between, rounded: a = 255, b = 0 gives (510 + 1) / 3 =
  // 170.
  if (!dxt1 || c0 > c1) {
    palette[2] = Argb(255, (2 * a[0] + b[0] + 1) / 3, (2 * a[1] + b[1] + 1) / 3,
                      (2 * a[2] + b[2] + 1) / 3);
    palette[3] = Argb(255, (a[0] + 2 * b[0] + 1) / 3, (a[1] + 2 * b[1] + 1) / 3,
                      (a[2] + 2 * b[2] + 1) / 3);
  } else {
    // Three-colour mode: a midpoint, and index 3 is 0, which is black with alpha 0.
    palette[2] = Argb(255, (a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2);
    palette[3] = 0;
  }
  // Two bits per texel, with texel 0 in the lowest bits, row by row across the 4 x 4 block.
  uint32_t indices = Read32(block + 4);
  for (int i = 0; i < 16; ++i) {
    uint32_t index = (indices >> (2 * i)) & 3u;
    out[i] = palette[index];
    // Only ever set to true, so the flag covers every block of the image.
    if (dxt1 && index == 3 && c0 <= c1) *transparent = true;
  }
}

void DecodeExplicitAlpha(const uint8_t* block, uint32_t pixels[16]) {
  for (int i = 0; i < 16; ++i) {
    // Four alpha bits per texel, low nibble first; multiplying by 17 maps 15 to 255.
    uint32_t nibble = (block[i / 2] >> ((i & 1) * 4)) & 0xFu;
    pixels[i] = (pixels[i] & 0x00FFFFFFu) | ((nibble * 17u) << 24);
  }
}

void DecodeInterpolatedAlpha(const uint8_t* block, uint32_t pixels[16]) {
  uint32_t a0 = block[0], a1 = block[1];
  uint32_t values[8] = {a0, a1, 0, 0, 0, 0, 0, 0};
  // Six steps between a0 and a1, or four steps plus fixed 0 and 255. With a0 = 255 and a1 = 0,
  // values[2] = (6 * 255 + 3) / 7 = 219.
  if (a0 > a1) {
    for (uint32_t i = 1; i < 7; ++i) values[i + 1] = ((7 - i) * a0 + i * a1 + 3) / 7;
  } else {
    for (uint32_t i = 1; i < 5; ++i) values[i + 1] = ((5 - i) * a0 + i * a1 + 2) / 5;
    values[6] = 0;
    values[7] = 255;
  }
  uint64_t bits = 0;
  // Sixteen 3-bit indices in 48 little-endian bits.
  for (int i = 0; i < 6; ++i) bits |= static_cast<uint64_t>(block[2 + i]) << (8 * i);
  for (int i = 0; i < 16; ++i) {
    uint32_t index = static_cast<uint32_t>((bits >> (3 * i)) & 7u);
    pixels[i] = (pixels[i] & 0x00FFFFFFu) | (values[index] << 24);
  }
}

}  // namespace

bool DecodeDds(const uint8_t* data, size_t size, DecodedImage* image, std::string* why) {
  if (!data || size < 4 || std::memcmp(data, "DDS ", 4) != 0) return Refuse(why, "no DDS signature");
  // Every field read below lies within these 128 bytes.
  if (size < kDdsHeaderBytes) return Refuse(why, "the header is cut short");
  const uint8_t* h = data + 4;
  const uint32_t headerSize = Read32(h), flags = Read32(h + 4);
  const uint32_t height = Read32(h + 8), width = Read32(h + 12);
  const uint32_t mipCount = Read32(h + 24);
  const uint8_t* pf = h + 72;
  const uint32_t pfSize = Read32(pf), pfFlags = Read32(pf + 4), fourCC = Read32(pf + 8);
  const uint32_t bitCount = Read32(pf + 12);
  const uint32_t caps2 = Read32(h + 108);
  if (headerSize != 124 || pfSize != 32) return Refuse(why, "wrong header size");
  if ((flags & (kDdsdHeight | kDdsdWidth)) != (kDdsdHeight | kDdsdWidth))
    return Refuse(why, "no width or height");
  if (width == 0 || height == 0 || width > kMaxImageSize || height > kMaxImageSize)
    return Refuse(why, "the size is 0 or larger than 4096");
  if ((flags & kDdsdDepth) || (caps2 & (kDdsCaps2Cubemap | kDdsCaps2Volume)))
    return Refuse(why, "cube and volume textures are not supported");
  // The count is only checked, never used, and only the top level is decoded. For 256 x 64 the
  // chain is 9 levels.
  if (flags & kDdsdMipMapCount) {
    uint32_t chain = 1;
    for (uint32_t s = width > height ? width : height; s > 1; s /= 2) ++chain;
    if (mipCount > chain) return Refuse(why, "more mip levels than the size allows");
  }
  const uint8_t* body = data + kDdsHeaderBytes;
  // Cannot wrap, since size is at least kDdsHeaderBytes here.
  const size_t available = size - kDdsHeaderBytes;

  // Memory is taken once the data is known to be all there.
  auto start = [&] {
    image->width = width;
    image->height = height;
    image->pixels.assign(size_t{width} * height, 0);
    image->hasAlpha = false;
  };

  if (pfFlags & kDdpfFourCC) {
    int kind;
    if (fourCC == D3DFMT_DXT1) kind = 1;
    else if (fourCC == D3DFMT_DXT2 || fourCC == D3DFMT_DXT3) kind = 3;
    else if (fourCC == D3DFMT_DXT4 || fourCC == D3DFMT_DXT5) kind = 5;
    else return Refuse(why, "unsupported four-character code");
    const size_t blockBytes = kind == 1 ? 8 : 16;
    // Partial blocks round up: width 5 takes 2 blocks.
    const size_t blocksWide = (width + 3) / 4, blocksHigh = (height + 3) / 4;
    // With both sides at most kMaxImageSize, the product cannot overflow size_t.
    if (blocksWide * blocksHigh * blockBytes > available) return Refuse(why, kShortPixelData);
    start();
    bool transparent = false;
    for (size_t by = 0; by < blocksHigh; ++by) {
      for (size_t bx = 0; bx < blocksWide; ++bx) {
        const uint8_t* block = body + (by * blocksWide + bx) * blockBytes;
        uint32_t texels[16];
        // In DXT2 to DXT5 the colour half follows 8 alpha bytes.
        DecodeColorBlock(block + (kind == 1 ? 0 : 8), kind == 1, texels, &transparent);
        if (kind == 3) DecodeExplicitAlpha(block, texels);
        if (kind == 5) DecodeInterpolatedAlpha(block, texels);
        for (size_t i = 0; i < 16; ++i) {
          size_t x = bx * 4 + i % 4, y = by * 4 + i / 4;
          // Drops the texels of edge blocks that fall outside the image.
          if (x < width && y < height) image->pixels[y * width + x] = texels[i];
        }
      }
    }
    image->hasAlpha = kind != 1 || transparent;
    return true;
  }

  if (!(pfFlags & kDdpfRgb) || (bitCount != 16 && bitCount != 24 && bitCount != 32))
    return Refuse(why, "unsupported pixel format");
  const Channel red(Read32(pf + 16)), green(Read32(pf + 20)), blue(Read32(pf + 24));
  // With no alpha-pixels flag the alpha mask is 0. hasAlpha is then set only when some pixel's
  // alpha is not 255.
  const Channel alpha((pfFlags & kDdpfAlphaPixels) ? Read32(pf + 28) : 0u);
  if (!red.valid() || !green.valid() || !blue.valid() || !alpha.valid())
    return Refuse(why, "a channel mask is not one run of bits");
  const size_t bytesPerPixel = bitCount / 8;
  // Rows are read packed, with no padding between them.
  const size_t pitch = size_t{width} * bytesPerPixel;
  if (pitch * height > available) return Refuse(why, kShortPixelData);
  start();
  for (size_t y = 0; y < height; ++y) {
    const uint8_t* row = body + y * pitch;
    for (size_t x = 0; x < width; ++x) {
      const uint8_t* p = row + x * bytesPerPixel;
      uint32_t v = 0;
      // Puts the pixel's 2 to 4 bytes together, little-endian.
      for (size_t k = 0; k < bytesPerPixel; ++k) v |= static_cast<uint32_t>(p[k]) << (8 * k);
      uint32_t a = alpha.Get(v, 255);
      if (a != 255) image->hasAlpha = true;
      image->pixels[y * width + x] = Argb(a, red.Get(v, 0), green.Get(v, 0), blue.Get(v, 0));
    }
  }
  return true;
}

const char* ImageFormatOf(const uint8_t* data, size_t size) {
  static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // Checks signatures in this order. Anything unmatched is taken as TGA, since TGA files have no
  // fixed leading signature.
  if (size >= 4 && std::memcmp(data, "DDS ", 4) == 0) return "DDS";
  if (size >= 8 && std::memcmp(data, kPng, 8) == 0) return "PNG";
  if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return "JPEG";
  if (size >= 2 && data[0] == 'B' && data[1] == 'M') return "BMP";
  return "TGA";
}

bool DecodeImage(const uint8_t* data, size_t size, DecodedImage* image, std::string* why) {
  // Empty input is refused before any signature is checked.
  if (!data || size == 0) return Refuse(why, "the file is empty");
  const std::string format = ImageFormatOf(data, size);
  if (format == "DDS") return DecodeDds(data, size, image, why);
  if (format == "PNG") return DecodePng(data, size, image, why);
  if (format == "JPEG") return DecodeJpeg(data, size, image, why);
  if (format == "BMP") return DecodeBmp(data, size, image, why);
  return DecodeTga(data, size, image, why);
}

// pitch counts pixels, not bytes, since rows are reached as pixels + y * pitch. Rows are padded to
// 4 bytes: width 5 gives 15 bytes, then 16.
std::vector<uint8_t> EncodeBmp24(const uint32_t* pixels, UINT width, UINT height, UINT pitch) {
  const uint32_t rowBytes = (width * 3 + 3) & ~3u;
  const uint32_t imageBytes = rowBytes * height;
  std::vector<uint8_t> out;
  out.reserve(54 + imageBytes);
  out.push_back('B');
  out.push_back('M');
  // 54 is the 14-byte file header plus the 40-byte info header.
  Write32(&out, 54 + imageBytes);  // file size
  Write32(&out, 0);                // reserved
  Write32(&out, 54);               // offset of the pixels
  Write32(&out, 40);               // info header size
  Write32(&out, width);
  Write32(&out, height);           // positive: rows bottom-up
  Write16(&out, 1);                // planes
  Write16(&out, 24);               // bits per pixel
  Write32(&out, 0);                // no compression
  Write32(&out, imageBytes);
  Write32(&out, 2835);             // 72 dots per inch
  Write32(&out, 2835);
  Write32(&out, 0);                // colours used
  Write32(&out, 0);                // important colours
  // Counts from height - 1 down to 0, so a height of 0 writes no rows and does not wrap.
  for (UINT y = height; y-- > 0;) {
    const uint32_t* row = pixels + size_t{y} * pitch;
    for (UINT x = 0; x < width; ++x) {
      // The low three bytes of ARGB go out as blue, green, red, the order BMP stores. Alpha is
      // dropped.
      out.push_back(static_cast<uint8_t>(row[x]));
      out.push_back(static_cast<uint8_t>(row[x] >> 8));
      out.push_back(static_cast<uint8_t>(row[x] >> 16));
    }
    for (uint32_t pad = width * 3; pad < rowBytes; ++pad) out.push_back(0);
  }
  return out;
}

}  // namespace d3dx
