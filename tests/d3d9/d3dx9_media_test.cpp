// Texture files as untrusted input: files cut short are refused with a log
// line, our BMP and TGA readers decode every layout they accept, a JPEG
// with a broken Huffman table is refused cleanly, and decoded images are
// kept across device resets until their file changes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <png.h>

#include "d3d9/d3d9_support.h"
#include "d3d9/image_writer.h"
#include "platform/d3d9/d3dx9_image.h"
#include "platform/d3d9/d3dx9_image_cache.h"
#include "platform/win32/win32_log.h"

namespace d3d9test {
namespace {

std::vector<std::string>& Lines() {
  static std::vector<std::string> lines;
  return lines;
}

void Put16(std::vector<uint8_t>* out, size_t at, uint32_t v) {
  (*out)[at] = static_cast<uint8_t>(v);
  (*out)[at + 1] = static_cast<uint8_t>(v >> 8);
}

void Put32(std::vector<uint8_t>* out, size_t at, uint32_t v) {
  Put16(out, at, v & 0xFFFFu);
  Put16(out, at + 2, v >> 16);
}

// An 8 x 8 RGB test card: four coloured quarters.
std::vector<uint8_t> Card(int size = 8) {
  std::vector<uint8_t> rgb;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const int quarter = (y >= size / 2 ? 2 : 0) + (x >= size / 2 ? 1 : 0);
      const uint8_t colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
      rgb.insert(rgb.end(), colours[quarter], colours[quarter] + 3);
    }
  return rgb;
}

class MediaFiles : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    Lines().clear();
    w32SetLogSink([](const char* line) { Lines().push_back(line); });
  }
  void TearDown() override {
    w32SetLogSink(nullptr);
    DeviceTest::TearDown();
  }

  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = dir_.Path(name);
    WriteFileBytes(path, bytes);
    return path;
  }

  // Loads a file; null when it is refused.
  IDirect3DTexture9* Load(const std::string& path) {
    IDirect3DTexture9* texture = reinterpret_cast<IDirect3DTexture9*>(0x1);
    const HRESULT hr = D3DXCreateTextureFromFileA(device_, path.c_str(), &texture);
    EXPECT_EQ(FAILED(hr), texture == nullptr) << path;
    return texture;
  }

  std::vector<uint32_t> Texels(IDirect3DTexture9* texture) {
    D3DSURFACE_DESC desc;
    texture->GetLevelDesc(0, &desc);
    D3DLOCKED_RECT locked;
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    const uint32_t* p = static_cast<const uint32_t*>(locked.pBits);
    std::vector<uint32_t> texels(p, p + static_cast<size_t>(desc.Width) * desc.Height);
    texture->UnlockRect(0);
    return texels;
  }

  // The texels of the file, or nothing when it is refused.
  std::vector<uint32_t> LoadTexels(const std::string& path) {
    IDirect3DTexture9* texture = Load(path);
    if (!texture) return {};
    std::vector<uint32_t> texels = Texels(texture);
    texture->Release();
    return texels;
  }

  bool Logged(const std::string& text) const {
    return std::any_of(Lines().begin(), Lines().end(),
                       [&](const std::string& line) { return line == text; });
  }

  TempDir dir_;
};

// ---- Entries that are no files ----------------------------------------------------

// A named pipe (whose open would wait for a writer for ever) or a folder
// under a texture's name is refused without being read, with a line. The
// test holds the pipe open for writing, so that no open of it can block.
TEST_F(MediaFiles, EntriesThatAreNoRegularFilesAreRefusedWithALine) {
  const std::string pipe = dir_.Path("pipe.png");
  const std::string folder = dir_.Path("folder.png");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
  const int writer = open(pipe.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  for (const std::string& path : {pipe, folder}) {
    EXPECT_EQ(Load(path), nullptr) << path;
    EXPECT_TRUE(Logged("D3DX stand-in: " + path + " refused: not a regular file")) << path;
  }
  close(writer);
}

// ---- Files cut short -------------------------------------------------------------

std::vector<uint8_t> DxtFile() {
  std::vector<uint8_t> file(128, 0);
  std::memcpy(file.data(), "DDS ", 4);
  Put32(&file, 4, 124);
  Put32(&file, 8, 0x1 | 0x2 | 0x4 | 0x1000);
  Put32(&file, 12, 8);
  Put32(&file, 16, 8);
  Put32(&file, 76, 32);
  Put32(&file, 80, 0x4);
  Put32(&file, 84, D3DFMT_DXT5);
  file.resize(128 + 4 * 16, 0x5A);
  return file;
}

TEST_F(MediaFiles, FilesShorterThanTheirHeaderAreRefusedWithALine) {
  const std::vector<uint8_t> card = Card(32);
  std::vector<uint8_t> rgba;
  for (size_t i = 0; i < card.size(); i += 3) rgba.insert(rgba.end(), {card[i], card[i + 1], card[i + 2], 200});
  struct Case {
    const char* name;
    const char* format;
    std::vector<uint8_t> whole;
    std::vector<uint8_t> cut;
  };
  auto keep = [](const std::vector<uint8_t>& file, size_t bytes) {
    return std::vector<uint8_t>(file.begin(), file.begin() + static_cast<long>(bytes));
  };
  const std::vector<uint8_t> jpeg = EncodeJpeg(32, 32, card, 90);
  const std::vector<uint8_t> png = EncodePng(32, 32, 4, rgba);
  const std::vector<uint8_t> bmp = EncodeBmp(32, 32, 3, card);
  const std::vector<uint8_t> tga = EncodeTga(32, 32, 4, rgba, false);
  const std::vector<uint8_t> rle = EncodeTga(32, 32, 4, rgba, true);
  const std::vector<uint8_t> dds = DxtFile();
  // A JPEG whose scan is cut and closed with an end marker straight away.
  std::vector<uint8_t> ended = keep(jpeg, jpeg.size() / 2);
  ended.insert(ended.end(), {0xFF, 0xD9});
  const Case cases[] = {
      {"cut.jpg", "JPEG", jpeg, keep(jpeg, jpeg.size() / 2)},
      {"ended.jpg", "JPEG", jpeg, ended},
      {"cut.png", "PNG", png, keep(png, png.size() / 2)},
      {"cut.bmp", "BMP", bmp, keep(bmp, bmp.size() - 1)},
      {"cut.tga", "TGA", tga, keep(tga, tga.size() - 1)},
      {"cut_rle.tga", "TGA", rle, keep(rle, rle.size() - 1)},
      {"cut.dds", "DDS", dds, keep(dds, dds.size() - 1)},
  };
  for (const Case& c : cases) {
    // The whole file loads; cut short, it is refused and says so.
    const std::string whole = Write(std::string("whole_") + c.name, c.whole);
    EXPECT_EQ(LoadTexels(whole).size(), c.format == std::string("DDS") ? 64u : 1024u) << c.name;
    const std::string cut = Write(c.name, c.cut);
    EXPECT_EQ(Load(cut), nullptr) << c.name;
    EXPECT_TRUE(Logged("D3DX stand-in: " + cut + " refused as " + c.format + ": " + d3dx::kShortPixelData))
        << c.name << ": " << (Lines().empty() ? "" : Lines().back());
  }
  // 118 bytes declaring 4096 x 4096 never become a texture.
  std::vector<uint8_t> tiny = EncodeTga(1, 1, 3, {1, 2, 3}, false);
  Put16(&tiny, 12, 4096);
  Put16(&tiny, 14, 4096);
  tiny.resize(118, 0);
  EXPECT_EQ(Load(Write("tiny.tga", tiny)), nullptr);
  EXPECT_TRUE(Logged("D3DX stand-in: " + dir_.Path("tiny.tga") + " refused as TGA: " + d3dx::kShortPixelData));
}

// A DHT segment whose 16 code-length counts add up to 300 (a table holds at
// most 256 codes), with the 300 symbols it announces: the file that made
// the old decoder write past its table.
TEST_F(MediaFiles, JpegWithTooManyHuffmanCodesIsRefused) {
  std::vector<uint8_t> file = EncodeJpeg(8, 8, Card(), 90);
  size_t at = 2;
  while (at + 4 < file.size() && !(file[at] == 0xFF && file[at + 1] == 0xC4))
    at += 2 + ((static_cast<size_t>(file[at + 2]) << 8) | file[at + 3]);
  ASSERT_LT(at + 4, file.size());
  std::vector<uint8_t> table = {0xFF, 0xC4, 0x01, 0x3F, 0x00};  // length 2 + 1 + 16 + 300
  const uint8_t counts[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100, 100, 50, 50};
  table.insert(table.end(), counts, counts + 16);
  for (int i = 0; i < 300; ++i) table.push_back(static_cast<uint8_t>(i));
  file.insert(file.begin() + static_cast<long>(at), table.begin(), table.end());
  const std::string path = Write("huffman.jpg", file);
  EXPECT_EQ(Load(path), nullptr);
  EXPECT_TRUE(std::any_of(Lines().begin(), Lines().end(), [&](const std::string& line) {
    return line.rfind("D3DX stand-in: " + path + " refused as JPEG: ", 0) == 0;
  }));
}

TEST_F(MediaFiles, ProgressiveJpegDecodes) {
  const std::vector<uint32_t> texels = LoadTexels(Write("progressive.jpg", EncodeJpeg(8, 8, Card(), 95, true)));
  ASSERT_EQ(texels.size(), 64u);
  EXPECT_NEAR(Channel(texels[0], 2), 255, 24);
  EXPECT_NEAR(Channel(texels[63], 0), 255, 24);
  EXPECT_NEAR(Channel(texels[63 - 7], 0), 255, 24);  // bottom-left: blue
  EXPECT_NEAR(Channel(texels[63 - 7], 2), 0, 24);
}

// ---- PNG colour types through libpng's transforms -----------------------------------

// A 2 x 2 PNG of the given type and depth from packed rows; a palette of
// red, green, blue and grey, the second entry half transparent when asked.
std::vector<uint8_t> Png(int type, int depth, bool interlaced, bool transparency,
                         const std::vector<std::vector<uint8_t>>& rows) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t n) {
        auto* bytes = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
        bytes->insert(bytes->end(), data, data + n);
      },
      nullptr);
  png_set_IHDR(png, info, 2, 2, depth, type, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {128, 128, 128}};
  png_byte alpha[2] = {255, 128};
  if (type == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, palette, 4);
  if (transparency) png_set_tRNS(png, info, alpha, 2, nullptr);
  png_write_info(png, info);
  const int passes = png_set_interlace_handling(png);
  for (int pass = 0; pass < passes; ++pass)
    for (const auto& row : rows) png_write_row(png, row.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

TEST_F(MediaFiles, PngColourTypesBecomeArgbTexels) {
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    std::vector<uint32_t> texels;
  };
  const Case cases[] = {
      {"palette with transparency, interlaced",
       Png(PNG_COLOR_TYPE_PALETTE, 8, true, true, {{0, 1}, {2, 3}}),
       {0xFFFF0000u, 0x8000FF00u, 0xFF0000FFu, 0xFF808080u}},
      {"2-bit palette", Png(PNG_COLOR_TYPE_PALETTE, 2, false, false, {{0x10}, {0x10}}),  // indices 0, 1
       {0xFFFF0000u, 0xFF00FF00u, 0xFFFF0000u, 0xFF00FF00u}},
      {"16-bit grey", Png(PNG_COLOR_TYPE_GRAY, 16, false, false, {{0x00, 0x00, 0xFF, 0xFF}, {0x80, 0x7F, 0x12, 0x34}}),
       {0xFF000000u, 0xFFFFFFFFu, 0xFF808080u, 0xFF121212u}},
      {"grey and alpha", Png(PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false, {{10, 255, 20, 0}, {30, 128, 40, 255}}),
       {0xFF0A0A0Au, 0x00141414u, 0x801E1E1Eu, 0xFF282828u}},
  };
  int n = 0;
  for (const Case& c : cases) {
    IDirect3DTexture9* texture = Load(Write("colour" + std::to_string(n++) + ".png", c.file));
    ASSERT_NE(texture, nullptr) << c.name;
    D3DSURFACE_DESC desc;
    texture->GetLevelDesc(0, &desc);
    const bool alpha = std::any_of(c.texels.begin(), c.texels.end(), [](uint32_t t) { return t >> 24 != 255; });
    EXPECT_EQ(desc.Format, alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8) << c.name;
    EXPECT_EQ(Texels(texture), c.texels) << c.name;
    texture->Release();
  }
}

// ---- Our readers: every layout gives the same 4 x 2 image --------------------------

// Red, green, blue, white / black, grey, yellow, cyan.
const uint32_t kImage[8] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu,
                            0xFF000000u, 0xFF808080u, 0xFFFFFF00u, 0xFF00FFFFu};

// A BMP of kImage: header size, bits (palette for 8 or fewer), compression
// (0 or 3 with 5-6-5 or 8-8-8 masks), rows top-down when asked.
std::vector<uint8_t> Bmp(uint32_t infoSize, uint32_t bits, uint32_t compression, bool topDown) {
  const uint32_t paletteCount = bits <= 8 ? (1u << bits) : 0;
  const uint32_t masks = compression == 3 && infoSize == 40 ? 12 : 0;
  const uint32_t offset = 14 + infoSize + masks + paletteCount * (infoSize == 12 ? 3 : 4);
  const uint32_t rowBytes = (4 * bits + 31) / 32 * 4;
  std::vector<uint8_t> f(offset + 2 * rowBytes, 0);
  f[0] = 'B';
  f[1] = 'M';
  Put32(&f, 2, static_cast<uint32_t>(f.size()));
  Put32(&f, 10, offset);
  Put32(&f, 14, infoSize);
  if (infoSize == 12) {
    Put16(&f, 18, 4);
    Put16(&f, 20, 2);
    Put16(&f, 22, 1);
    Put16(&f, 24, bits);
  } else {
    Put32(&f, 18, 4);
    Put32(&f, 22, topDown ? static_cast<uint32_t>(-2) : 2u);
    Put16(&f, 26, 1);
    Put16(&f, 28, bits);
    Put32(&f, 30, compression);
  }
  const bool narrow = bits == 16;
  const uint32_t r = narrow ? 0xF800u : 0xFF0000u, g = narrow ? 0x07E0u : 0xFF00u, b = narrow ? 0x1Fu : 0xFFu;
  if (compression == 3) {
    // After a 40-byte header, or inside a larger one: at byte 54 either way.
    Put32(&f, 54, r);
    Put32(&f, 58, g);
    Put32(&f, 62, b);
  }
  // Palette: the eight colours in order (a 1-bit palette holds the first two).
  const size_t paletteAt = 14 + infoSize + masks;
  const size_t entry = infoSize == 12 ? 3 : 4;
  for (uint32_t i = 0; i < paletteCount && i < 8; ++i) {
    f[paletteAt + entry * i] = static_cast<uint8_t>(kImage[i]);
    f[paletteAt + entry * i + 1] = static_cast<uint8_t>(kImage[i] >> 8);
    f[paletteAt + entry * i + 2] = static_cast<uint8_t>(kImage[i] >> 16);
  }
  for (uint32_t y = 0; y < 2; ++y) {
    const uint32_t fileRow = topDown ? y : 1 - y;
    uint8_t* row = &f[offset + fileRow * rowBytes];
    for (uint32_t x = 0; x < 4; ++x) {
      const uint32_t i = y * 4 + x, c = kImage[i];
      const uint32_t index = bits == 1 ? i % 2 : i;
      if (bits <= 8) {
        const uint32_t bit = x * bits;
        row[bit / 8] = static_cast<uint8_t>(row[bit / 8] | (index << (8 - bits - bit % 8)));
      } else if (bits == 16) {
        const uint32_t v = ((c >> 19 & 31u) << 11) | ((c >> 10 & 63u) << 5) | (c >> 3 & 31u);
        Put16(&f, offset + fileRow * rowBytes + 2 * x, v);
      } else {
        for (uint32_t k = 0; k < bits / 8; ++k) row[x * bits / 8 + k] = static_cast<uint8_t>(k < 3 ? c >> (8 * k) : 0);
      }
    }
  }
  return f;
}

// A TGA of kImage: type (1, 2, 3, 9, 10, 11), bits, origin at the top when asked.
std::vector<uint8_t> Tga(uint8_t type, uint8_t bits, bool top) {
  const bool mapped = type % 8 == 1, grey = type % 8 == 3, rle = type > 8;
  std::vector<uint8_t> f(18, 0);
  f[2] = type;
  if (mapped) {
    f[1] = 1;
    Put16(&f, 5, 8);
    f[7] = 24;
  }
  Put16(&f, 12, 4);
  Put16(&f, 14, 2);
  f[16] = bits;
  f[17] = static_cast<uint8_t>(top ? 0x20 : 0);
  if (mapped)
    for (uint32_t c : kImage) f.insert(f.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)});
  for (int row = 0; row < 2; ++row) {
    const int y = top ? row : 1 - row;
    for (int x = 0; x < 4; ++x) {
      const uint32_t i = static_cast<uint32_t>(y * 4 + x), c = kImage[i];
      std::vector<uint8_t> pixel;
      if (mapped) pixel = {static_cast<uint8_t>(i)};
      else if (grey) {
        pixel = {static_cast<uint8_t>(c >> 8)};  // the green channel
        if (bits == 16) pixel.push_back(0x80);  // and alpha
      }
      else if (bits == 16) {
        const uint32_t v = ((c >> 19 & 31u) << 10) | ((c >> 11 & 31u) << 5) | (c >> 3 & 31u);
        pixel = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
      } else {
        pixel = {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)};
        if (bits == 32) pixel.push_back(0xFF);
      }
      if (rle) f.push_back(0);  // a raw packet of one pixel
      f.insert(f.end(), pixel.begin(), pixel.end());
    }
  }
  return f;
}

TEST_F(MediaFiles, OurBmpAndTgaReadersDecodeEveryLayout) {
  auto grey = [](uint32_t c) { return 0xFF000000u | ((c >> 8) & 0xFFu) * 0x010101u; };
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    std::function<uint32_t(uint32_t)> expected;  // from the colour of kImage
  };
  const auto same = [](uint32_t c) { return c; };
  const auto bits565 = [](uint32_t c) {
    const uint32_t r = c >> 19 & 31u, g = c >> 10 & 63u, b = c >> 3 & 31u;
    return 0xFF000000u | ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
  };
  const auto bits555 = [](uint32_t c) {
    const uint32_t r = c >> 19 & 31u, g = c >> 11 & 31u, b = c >> 3 & 31u;
    return 0xFF000000u | ((r << 3 | r >> 2) << 16) | ((g << 3 | g >> 2) << 8) | (b << 3 | b >> 2);
  };
  const Case cases[] = {
      {"bmp 4-bit palette", Bmp(40, 4, 0, false), same},
      {"bmp 8-bit palette, top-down", Bmp(40, 8, 0, true), same},
      {"bmp 8-bit, core header", Bmp(12, 8, 0, false), same},
      {"bmp 24-bit", Bmp(40, 24, 0, false), same},
      {"bmp 32-bit, zero fourth bytes", Bmp(40, 32, 0, false), same},
      {"bmp 16-bit 5-6-5 bit fields", Bmp(40, 16, 3, false), bits565},
      {"bmp 32-bit bit fields, V4 header", Bmp(108, 32, 3, false), same},
      {"tga 24-bit", Tga(2, 24, false), same},
      {"tga 32-bit, top origin", Tga(2, 32, true), same},
      {"tga 16-bit run-length", Tga(10, 16, false), bits555},
      {"tga colour-mapped", Tga(1, 8, false), same},
      {"tga colour-mapped run-length", Tga(9, 8, true), same},
      {"tga grey run-length", Tga(11, 8, false), grey},
      {"tga grey and alpha", Tga(3, 16, false), [&](uint32_t c) { return (grey(c) & 0xFFFFFFu) | 0x80000000u; }},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::vector<uint32_t> texels = LoadTexels(Write("layout" + std::to_string(n++) + ".img", c.file));
    ASSERT_EQ(texels.size(), 8u) << c.name;
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(texels[i], c.expected(kImage[i])) << c.name << " texel " << i;
  }
  // A 1-bit file reads its two palette colours.
  const std::vector<uint32_t> mono = LoadTexels(Write("mono.bmp", Bmp(40, 1, 0, false)));
  ASSERT_EQ(mono.size(), 8u);
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(mono[i], kImage[i % 2]) << i;
}

// ---- Decoded images across device resets --------------------------------------------

TEST_F(MediaFiles, ResetsDecodeOnlyFilesThatChanged) {
  const std::vector<uint8_t> card = Card();
  std::vector<uint8_t> other;  // the card turned round
  for (size_t i = card.size(); i >= 3; i -= 3) other.insert(other.end(), card.begin() + (i - 3), card.begin() + i);
  const std::string stay = Write("stay.png", EncodePng(8, 8, 3, card));
  const std::string change = Write("change.tga", EncodeTga(8, 8, 3, card, false));
  d3dx::ImageCache& cache = d3dx::ImageCache::Instance();

  // Loads both files, as the render plug-in does after each reset, and
  // returns how many were decoded.
  auto reload = [&](std::vector<uint32_t>* stayTexels, std::vector<uint32_t>* changeTexels) {
    const uint64_t before = cache.DecodeCount();
    *stayTexels = LoadTexels(stay);
    *changeTexels = LoadTexels(change);
    return cache.DecodeCount() - before;
  };
  D3DPRESENT_PARAMETERS params = WindowedParams(kWidth, kHeight);
  std::vector<uint32_t> stay1, change1, stay2, change2, stay3, change3;
  EXPECT_EQ(reload(&stay1, &change1), 2u);
  ASSERT_EQ(device_->Reset(&params), D3D_OK);
  EXPECT_EQ(reload(&stay2, &change2), 0u);
  EXPECT_EQ(stay2, stay1);
  EXPECT_EQ(change2, change1);

  // Same size, new content and a later modification time.
  const auto modified = std::filesystem::last_write_time(change);
  Write("change.tga", EncodeTga(8, 8, 3, other, false));
  std::filesystem::last_write_time(change, modified + std::chrono::seconds(2));
  ASSERT_EQ(device_->Reset(&params), D3D_OK);
  EXPECT_EQ(reload(&stay3, &change3), 1u);
  EXPECT_EQ(stay3, stay1);
  EXPECT_NE(change3, change1);
  EXPECT_EQ(change3.front(), change1.back());  // the image turned round

  // A file that no longer decodes is refused, and so is its old image.
  Write("change.tga", {1, 2, 3});
  EXPECT_EQ(Load(change), nullptr);
}

}  // namespace
}  // namespace d3d9test
