// The player's display in the running game: play steps it once per frame
// (and the main menu does not), and drawn by the playing state through the
// real render plug-in (DxRender, loaded by the engine from a staged tree) a
// screenshot shows the health gauge over the player cell, the oil gauge over
// the lantern cell, the stats bar and the translucent inventory cells at
// their places. Each run is in a child process, as every engine start of
// these tests.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/MvCfgFile.h"
#include "engine/MvEngine.h"
#include "engine/render/MvRenderBase.h"
#include "engine/render/MvSpriteDaemon.h"
#include "frontend/frontend_test_support.h"
#include "game/frontend/MvKRNPlayerHUD.h"
#include "game/world/MvKRNPlayer.h"
#include "render_plugin/render_plugin_draw_images.h"

namespace {

// Spawns a player with a lantern from the media folder's "Config\shot.cfg"
// into the running map.
MvKRNPlayer* AddPlayer(MvKRNGame* game) {
  MvCfgFile file;
  EXPECT_TRUE(file.Open("..\\Media\\Config\\shot.cfg", MVFILE_NOFLAG | MVFILE_READWRITE));
  MvKRNPlayer* player = Engine().Spawn<MvKRNPlayer>("MvKRNPlayer");
  if (!player) return nullptr;
  player->Init();
  player->LoadScript("ShotPlayer", &file);
  game->Map()->AddObject(player);
  return player;
}

void WritePlayerConfig(const enginetest::StagedTree& tree) {
  std::filesystem::create_directories(tree.Media() / "Config");
  enginetest::StagedTree::WriteFile(tree.Media() / "Config" / "shot.cfg",
                                    "[ShotPlayer]\nType=MvKRNPlayer\nHealth=100\nHasLantern=1\n");
}

TEST(PlayerHudInPlay, PlayStepsThePlayersDisplayOncePerFrameAndTheMainMenuDoesNot) {
  enginetest::StagedTree tree;
  WritePlayerConfig(tree);
  ASSERT_EQ(enginetest::RunInChild([&] {
              MvKRNGame* game = fronttest::StartGame(tree);
              ASSERT_NE(game, nullptr);
              ASSERT_NE(fronttest::CreateTestMap(game), nullptr);
              ASSERT_NE(AddPlayer(game), nullptr);
              MvKRNPlayerHUD* hud = MvKRNPlayerHUD::OfRunningPlayer();
              ASSERT_NE(hud, nullptr);
              MvKRNPlayerMsg message;
              message.text = "Hello";
              message.time = 5.0f;
              hud->AddMessage(message);

              game->ChangeToState(MvStringT<char>("MvKRNGameStatePlaying"));
              ASSERT_EQ(fronttest::State(), "MvKRNGameStatePlaying");
              // Once per frame: the player steps its display with itself.
              game->Step(1.0f);
              EXPECT_FLOAT_EQ(hud->GetMessages()[0].time, 4.0f);
              game->ChangeToState(MvStringT<char>("MvKRNGameStateMainMenu"));
              game->Step(1.0f);
              EXPECT_FLOAT_EQ(hud->GetMessages()[0].time, 4.0f);
              Engine().Exit();
            }),
            0);
}

}  // namespace

#ifdef MV_DXRENDER_PLUGIN

namespace {

using enginetest::RunInChild;
using enginetest::StagedTree;
namespace fs = std::filesystem;

// A 24-bit bottom-up BMP as screenshots write it, read texel by texel.
struct Shot {
  int width = 0, height = 0, rowBytes = 0;
  uint32_t offset = 0;
  std::vector<uint8_t> bytes;
  explicit Shot(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') return;
    auto u32 = [&](size_t at) {
      return static_cast<uint32_t>(bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) |
                                   (static_cast<uint32_t>(bytes[at + 3]) << 24));
    };
    offset = u32(10);
    width = static_cast<int>(u32(18));
    height = static_cast<int>(u32(22));
    rowBytes = (width * 3 + 3) & ~3;
    if (width <= 0 || height <= 0 || offset + static_cast<uint64_t>(rowBytes) * height > bytes.size()) width = 0;
  }
  uint32_t At(int x, int y) const {
    const size_t at = offset + static_cast<size_t>(height - 1 - y) * rowBytes + static_cast<size_t>(x) * 3;
    return static_cast<uint32_t>(bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16));
  }
  // The bounding box of the texels within tolerance of a colour, and their
  // number.
  struct Box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1, count = 0;
    int Width() const { return x1 - x0 + 1; }
    int Height() const { return y1 - y0 + 1; }
  };
  Box Find(uint32_t rgb, int tolerance) const {
    Box box;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        if (!Near(At(x, y), rgb, tolerance)) continue;
        box.x0 = std::min(box.x0, x);
        box.y0 = std::min(box.y0, y);
        box.x1 = std::max(box.x1, x);
        box.y1 = std::max(box.y1, y);
        ++box.count;
      }
    }
    return box;
  }
  static bool Near(uint32_t got, uint32_t want, int tolerance) {
    for (int shift : {16, 8, 0}) {
      const int a = static_cast<int>((got >> shift) & 0xFF), b = static_cast<int>((want >> shift) & 0xFF);
      if (std::abs(a - b) > tolerance) return false;
    }
    return true;
  }
};

TEST(PlayerHudShot, GaugesStatsBarAndCellsAppearOnTheScreenshot) {
  StagedTree tree;
  StagedTree::Copy(MV_DXRENDER_PLUGIN, tree.Plugins() / "DxRender.so");
  const fs::path textures = tree.Media() / "Textures";
  fs::create_directories(textures / "ui" / "hud");
  using renderplugintest::SolidBmp;
  StagedTree::WriteFile(textures / "noshader.bmp", SolidBmp(8, 8, 0xFF00FF));
  // Every picture of the display is plain white, except the player and
  // lantern cells (blue) and the stats bar (red); the gauges tint theirs.
  StagedTree::WriteFile(textures / "ui" / "invcellback.jpg", SolidBmp(8, 8, 0xFFFFFF));
  StagedTree::WriteFile(textures / "ui" / "hud" / "statbar.tga", SolidBmp(8, 8, 0xFF0000));
  StagedTree::WriteFile(textures / "ui" / "hud" / "playercell.tga", SolidBmp(8, 8, 0x0000FF));
  StagedTree::WriteFile(textures / "ui" / "hud" / "lanterncell.tga", SolidBmp(8, 8, 0x0000FF));
  for (int n = 1; n <= 10; ++n) {
    char name[32];
    std::snprintf(name, sizeof(name), "hgauge%02d.tga", n);
    StagedTree::WriteFile(textures / "ui" / "hud" / name, SolidBmp(8, 8, 0xFFFFFF));
  }
  WritePlayerConfig(tree);

  ASSERT_EQ(RunInChild([&] {
              void* pinned = dlopen((tree.Plugins() / "DxRender.so").c_str(), RTLD_NOW | RTLD_NODELETE);
              ASSERT_NE(pinned, nullptr) << dlerror();
              fronttest::FrontConfig config;
              config.renderDevice = "DxRender";
              MvKRNGame* game = fronttest::StartGame(tree, config);
              ASSERT_NE(game, nullptr);
              ASSERT_NE(fronttest::CreateTestMap(game), nullptr);
              MvKRNPlayer* player = AddPlayer(game);
              ASSERT_NE(player, nullptr);
              ASSERT_NE(MvKRNPlayerHUD::OfRunningPlayer(), nullptr);
              player->SetMaxHealth(100);
              player->SetHealth(80);  // 8 segments: green
              player->AddOil(-200.0f);
              player->AddOil(50.0f);  // 5 segments: yellow

              // Drawn as every frame of play draws it: the playing state's
              // heads-up layer, once its fade-in is over.
              game->ChangeToState(MvStringT<char>("MvKRNGameStatePlaying"));
              game->Step(5.0f);
              player->SetHealth(80);
              MvRenderBase* render = Engine().Render();
              ASSERT_NE(render, nullptr);
              ASSERT_EQ(render->PreRender(PRCF_ClearAll), 0);
              game->DrawHUD(render);
              render->SpriteDaemon()->DrawAll(render);
              render->EndRender();
              const fs::path path = tree.Root() / "hud.bmp";
              render->takeScreenshot(MvStringT<char>(path.string().c_str()));
              const Shot shot(path);
              Engine().Exit();
              ASSERT_GT(shot.width, 0);

              // The frame is 800 x 600 at the window's place in the
              // screenshot; its columns are exact, so the boxes are checked
              // by their columns and their order from top to bottom.
              const Shot::Box health = shot.Find(0x00FF00, 8);   // 8 segments: green
              const Shot::Box oil = shot.Find(0xFFE63A, 8);      // 5 segments: yellow
              const Shot::Box stats = shot.Find(0xFF0000, 8);    // the stats bar
              const Shot::Box cells = shot.Find(0x404040, 12);   // white at half grey, half alpha
              ASSERT_GT(health.count, 0) << "no health gauge";
              ASSERT_GT(oil.count, 0) << "no oil gauge";
              ASSERT_GT(stats.count, 0) << "no stats bar";
              ASSERT_GT(cells.count, 0) << "no inventory cells";
              EXPECT_EQ(health.x0, 0);
              EXPECT_NEAR(health.Width(), 120, 2);  // 0.15 of the frame
              EXPECT_NEAR(oil.x0, 680, 2);          // 0.85
              EXPECT_NEAR(oil.Width(), 120, 2);
              EXPECT_EQ(oil.y0, health.y0);
              EXPECT_EQ(oil.y1, health.y1);
              EXPECT_NEAR(cells.x0, 200, 2);  // 0.25 to 0.75: ten cells a row
              EXPECT_NEAR(cells.Width(), 400, 2);
              EXPECT_NEAR(stats.x0, 160, 2);  // 0.2 to 0.8
              EXPECT_NEAR(stats.Width(), 480, 2);
              // The cells abut: one solid block. The gauges cover their
              // cells but for what the game's own display (cursor, screen
              // controls) draws on top.
              EXPECT_EQ(cells.count, cells.Width() * cells.Height());
              EXPECT_GT(health.count, health.Width() * health.Height() * 9 / 10);
              EXPECT_GT(oil.count, oil.Width() * oil.Height() * 9 / 10);
              // From the top: the cells' rows start below the top of the
              // player cell, and the stats bar lies below the cells.
              EXPECT_GT(cells.y0, health.y0);
              EXPECT_GT(stats.y0, cells.y1);
              EXPECT_GE(health.y1, stats.y1);
            }),
            0);
}

}  // namespace

#endif  // MV_DXRENDER_PLUGIN
