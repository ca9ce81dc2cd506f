// The real engine loading the built DxRender plug-in from a staged tree:
// sprites queued through the engine's sprite daemon and text in a bitmap
// font reach the screen (checked on a screenshot, where the frame lies at
// the window's place). Each start runs in a child process.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/render/MvEffector.h"
#include "engine/render/MvSpriteDaemon.h"
#include "engine/render/MvTextureBase.h"
#include "tests/engine/engine_test_support.h"
#include "tests/render_plugin/render_plugin_draw_images.h"

namespace renderplugintest {
namespace {

using namespace enginetest;

// A width x height 32-bit TGA of one opaque colour (0xRRGGBB).
std::string SolidTga(int width, int height, uint32_t rgb) {
  std::string tga(18, '\0');
  tga[2] = 2;
  tga[12] = static_cast<char>(width & 0xFF);
  tga[13] = static_cast<char>(width >> 8);
  tga[14] = static_cast<char>(height & 0xFF);
  tga[15] = static_cast<char>(height >> 8);
  tga[16] = 32;
  tga[17] = 8;
  for (int i = 0; i < width * height; ++i) {
    tga += static_cast<char>(rgb & 0xFF);
    tga += static_cast<char>((rgb >> 8) & 0xFF);
    tga += static_cast<char>((rgb >> 16) & 0xFF);
    tga += static_cast<char>(0xFF);
  }
  return tga;
}

// The bounding box of the texels of one colour, and their number.
struct Box {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1, count = 0;
};

// A 24-bit bottom-up BMP as written by screenshots, read texel by texel.
struct Screenshot {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bytes;
  uint32_t dataOffset = 0;
  int rowBytes = 0;

  explicit Screenshot(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') return;
    auto u32 = [&](size_t at) {
      return static_cast<uint32_t>(bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) |
                                   (static_cast<uint32_t>(bytes[at + 3]) << 24));
    };
    dataOffset = u32(10);
    width = static_cast<int>(u32(18));
    height = static_cast<int>(u32(22));
    rowBytes = (width * 3 + 3) & ~3;
    if (width <= 0 || height <= 0 || dataOffset + static_cast<uint64_t>(rowBytes) * height > bytes.size()) {
      width = height = 0;
    }
  }

  // The texel at (x, y), y downwards, as 0xRRGGBB.
  uint32_t At(int x, int y) const {
    const size_t at = dataOffset + static_cast<size_t>(height - 1 - y) * static_cast<size_t>(rowBytes) +
                      static_cast<size_t>(x) * 3;
    return static_cast<uint32_t>(bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16));
  }

  Box Find(uint32_t rgb) const {
    Box box;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        if (At(x, y) != rgb) continue;
        box.x0 = std::min(box.x0, x);
        box.y0 = std::min(box.y0, y);
        box.x1 = std::max(box.x1, x);
        box.y1 = std::max(box.y1, y);
        ++box.count;
      }
    }
    return box;
  }
};

class DrawEngine : public ::testing::Test {
protected:
  void SetUp() override {
    StagedTree::Copy(MV_DXRENDER_PLUGIN, tree.Plugins() / "DxRender.so");
    fs::create_directories(tree.Media() / "Textures");
    fs::create_directories(tree.Media() / "Fonts");
    StagedTree::WriteFile(tree.Media() / "Textures" / "noshader.bmp", SolidBmp(8, 8, 0xFF00FF));
    StagedTree::WriteFile(tree.Media() / "Textures" / "red.bmp", SolidBmp(8, 8, 0xFF0000));
    StagedTree::WriteFile(tree.Media() / "Fonts" / "white.tga", SolidTga(64, 64, 0xFFFFFF));
    TestConfig config;
    config.renderDevice = "DxRender";
    std::string text = config.Text();
    text.replace(text.find("[App]\n"), 6, "[App]\nDefaultFont=Fonts\\white.tga\n");
    StagedTree::WriteFile(tree.ConfigPath(), text);
  }

  StagedTree tree;
};

TEST_F(DrawEngine, SpriteAndTextReachTheScreen) {
  ASSERT_EQ(RunInChild([&] {
              // The plug-in's image decoder keeps thread-local data; the leak
              // check at the child's exit reads it, so the plug-in must stay
              // mapped after the engine unloads it.
              void* pinned = dlopen((tree.Plugins() / "DxRender.so").c_str(), RTLD_NOW | RTLD_NODELETE);
              ASSERT_NE(pinned, nullptr) << dlerror();
              ASSERT_TRUE(StartEngine(tree));
              MvRenderBase* render = Engine().Render();
              ASSERT_NE(render, nullptr);
              MvEffector* copy = render->FXMgr()->CreateEffector(MvStringT<char>("Shader2d"));
              ASSERT_NE(copy, nullptr);
              copy->GetPass(0)->texture =
                  static_cast<int32_t>(render->TextureMgr()->GetTexture(MvStringT<char>("Textures\\red.bmp")));
              const int effect = render->FXMgr()->AddEffector(MvStringT<char>("RedSprite"), copy);
              ASSERT_GE(effect, 4);

              ASSERT_EQ(render->PreRender(PRCF_ClearAll), 0);
              ASSERT_TRUE(render->DrawSprite(0.25f, 0.5f, 0.1f, 0.1f, static_cast<uint32_t>(effect), 0.5f,
                                             MvARGB(255, 255, 255, 255), 0.0f, 0.0f, 0.0f, 1.0f, 1.0f));
              render->DrawText(0.6f, 0.1f, MvARGB(255, 255, 255, 255), FFF_Left, "MMMM");
              render->SpriteDaemon()->DrawAll(render);
              render->EndRender();
              const fs::path shot = tree.Root() / "shot.bmp";
              render->takeScreenshot(MvStringT<char>(shot.string().c_str()));
              const Screenshot picture(shot);
              Engine().Exit();
              ASSERT_GT(picture.width, 0);
              // The sprite is 0.1 x 0.1 of the 800 x 600 frame, and its left
              // edge lies 0.35 of the frame width left of the text's start.
              const Box sprite = picture.Find(0xFF0000u);
              const Box text = picture.Find(0xFFFFFFu);
              ASSERT_GT(sprite.count, 0) << "no sprite drawn";
              ASSERT_GT(text.count, 0) << "no text drawn";
              EXPECT_NEAR(sprite.x1 - sprite.x0 + 1, 80, 3);
              EXPECT_NEAR(sprite.y1 - sprite.y0 + 1, 60, 4);
              EXPECT_NEAR(text.x0 - sprite.x0, 280, 4);
              EXPECT_LT(text.y1, sprite.y0) << "the text lies above the sprite";
              EXPECT_EQ(sprite.count, (sprite.x1 - sprite.x0 + 1) * (sprite.y1 - sprite.y0 + 1)) << "one solid sprite";
            }),
            0);
}

}  // namespace
}  // namespace renderplugintest
