// Texture files cut short, loaded by the render plug-in's texture manager on
// the software device: each is refused by D3DX with its log line, and the
// manager answers the fallback texture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "d3d9/image_writer.h"
#include "platform/d3d9/d3dx9_image.h"
#include "plugins/render_d3d9/MvD3DTexture.h"
#include "tests/render_plugin/render_plugin_draw_support.h"

namespace {

using FallbackTextures = renderplugintest::DrawFixture;

// Returns the first keep bytes of file as a string, the form WriteFile takes.
std::string Cut(const std::vector<uint8_t>& file, size_t keep) {
  return std::string(file.begin(), file.begin() + static_cast<long>(keep));
}

TEST_F(FallbackTextures, FilesCutShortAreRefusedAndTheFallbackIsUsed) {
  std::vector<uint8_t> rgb, rgba;
  // Red follows the pixel index, so the 32 x 32 images are not one flat colour.
  for (int i = 0; i < 32 * 32; ++i) {
    rgb.insert(rgb.end(), {static_cast<uint8_t>(i), 40, 200});
    rgba.insert(rgba.end(), {static_cast<uint8_t>(i), 40, 200, 128});
  }
  std::vector<uint8_t> dds(128, 0);
  // The first eight header words, stored little-endian: magic, header size 124, flags 0x1007
  // (caps, height, width, pixel format), height 8, width 8, then zeros.
  const uint32_t header[] = {0x20534444u, 124, 0x1007, 8, 8, 0, 0, 0};
  for (size_t i = 0; i < 8; ++i)
    for (int b = 0; b < 4; ++b) dds[4 * i + static_cast<size_t>(b)] = static_cast<uint8_t>(header[i] >> (8 * b));
  // Pixel format size 32 at offset 76, flag 0x4 for a four-character code at 80, and the code DXT1
  // at 84.
  dds[76] = 32;
  dds[80] = 4;
  const char dxt1[] = "DXT1";
  for (int b = 0; b < 4; ++b) dds[84 + static_cast<size_t>(b)] = static_cast<uint8_t>(dxt1[b]);
  // An 8 x 8 DXT1 image needs four 8-byte blocks after the 128-byte header; cutting 8 bytes below
  // leaves three.
  dds.resize(128 + 4 * 8, 0x33);

  const std::vector<uint8_t> jpeg = d3d9test::EncodeJpeg(32, 32, rgb, 90);
  const std::vector<uint8_t> png = d3d9test::EncodePng(32, 32, 4, rgba);
  const std::vector<uint8_t> bmp = d3d9test::EncodeBmp(32, 32, 3, rgb);
  const std::vector<uint8_t> tga = d3d9test::EncodeTga(32, 32, 4, rgba, true);
  const struct {
    const char* name;
    const char* format;
    std::string bytes;
  } files[] = {
      {"cut.jpg", "JPEG", Cut(jpeg, jpeg.size() / 2)}, {"cut.png", "PNG", Cut(png, png.size() / 2)},
      {"cut.bmp", "BMP", Cut(bmp, bmp.size() - 3)},    {"cut.tga", "TGA", Cut(tga, tga.size() - 2)},
      {"cut.dds", "DDS", Cut(dds, dds.size() - 8)},
  };
  // Debug output is switched on before any load, and the log lines checked below are expected with
  // it on.
  GIsDebug = true;
  for (const auto& file : files) {
    WriteFile(std::string("Media/Textures/") + file.name, file.bytes);
    const std::string name = std::string("Textures\\") + file.name;
    // A refused file gives texture id 0, not a new id.
    EXPECT_EQ(textures->GetTexture(MvStringT<char>(name.c_str())), 0u) << file.name;
    EXPECT_TRUE(HasLine("D3DX stand-in: Media\\" + name + " refused as " + file.format + ": " +
                        d3dx::kShortPixelData))
        << file.name;
    EXPECT_TRUE(HasLine("WARNING: Failed to load Media\\" + name + " texture")) << file.name;
  }
  // Id 0 is the fallback, loaded and bound like any texture.
  MvD3DTexture* fallback = static_cast<MvD3DTexture*>(textures->GetTexture(0));
  ASSERT_NE(fallback, nullptr);
  EXPECT_EQ(fallback->Name(), MvStringT<char>("Textures\\noshader.bmp"));
  // The fallback's static interface slot must hold a created texture.
  void** interface = textures->GetTextureInterface(0, TT_Static);
  ASSERT_NE(interface, nullptr);
  EXPECT_NE(*interface, nullptr);
}

}  // namespace
