// The scroll dialog's layout (on the recording render device, without
// starting the engine), the game-over dialog and loading a mod (through the
// running game).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "engine/MvEngine.h"
#include "engine/ui/MvGUI.h"
#include "engine/ui/MvHUD.h"
#include "engine/ui/MvUIListBox.h"
#include "engine/ui_render_fixture.h"
#include "frontend/frontend_test_support.h"
#include "game/frontend/MvKRNUIDialog.h"
#include "game/world/MvKRNPlayer.h"

namespace fronttest {
namespace {

namespace fs = std::filesystem;
using enginetest::RunInChild;

class ScrollDialogTest : public uitest::UiFixture {
protected:
  MvKRNUIDialog* MakeScroll(const char* text, float padding) {
    MvKRNUIDialog* dialog = Engine().Spawn<MvKRNUIDialog>("MvKRNUIDialog");
    EXPECT_NE(dialog, nullptr);
    dialog->Init();
    dialog->SetID(MvStringT<char>("dlg_test"));
    dialog->SetArea(0.3f, 0.4f, 0.4f, 0.9f);
    dialog->SetTexture(MvStringT<char>("Textures\\ui\\menus\\scrollm.tga"));
    dialog->SetTopTexture(MvStringT<char>("Textures\\ui\\menus\\scrollt.tga"));
    dialog->SetBaseTexture(MvStringT<char>("Textures\\ui\\menus\\scrollb.tga"));
    dialog->SetDialogText(MvStringT<char>(text));
    dialog->AddDialogOption(MvStringT<char>("Yes"), MvStringT<char>("DialogNextLevel"), true);
    dialog->AddDialogOption(MvStringT<char>("No"), MvStringT<char>("CancelModal"), true);
    dialog->SetDialogFont(MvStringT<char>("Fonts\\fontVanilla.tga"));
    dialog->SetPadding(padding);
    owned.reset(dialog);
    return dialog;
  }

  // The quad drawn with the effector, or null.
  const uitest::SpriteCall* QuadOf(int effector) {
    for (const uitest::SpriteCall& s : device.sprites) {
      if (static_cast<int>(s.fx) == effector) return &s;
    }
    return nullptr;
  }

  std::unique_ptr<MvKRNUIDialog> owned;
};

// The first draw fits the height to text and options; the strips, as high
// as the margin, sit centred on the top and bottom edges; the middle repeats
// once per half screen height.
TEST_F(ScrollDialogTest, FirstDrawFitsTheHeightAndPlacesTheStrips) {
  MvKRNUIDialog* dialog = MakeScroll("Go down?", 0.125f);
  ASSERT_NE(dialog->GetTopEffector(), 0);
  ASSERT_NE(dialog->GetBaseEffector(), 0);
  ASSERT_NE(dialog->GetEffector(), 0);
  dialog->Draw(&device);
  EXPECT_TRUE(dialog->IsLaidOut());
  EXPECT_EQ(dialog->GetNumChildControls(), 2);
  const float m = 0.125f * 0.4f;
  const float h = dialog->GetHeight();
  EXPECT_NE(h, 0.9f);
  // Margin, text, two option rows, margin.
  float options = 0.0f;
  for (int i = 0; i < 2; ++i) options += dialog->GetChildControl(i)->GetHeight();
  EXPECT_GT(h, 2 * m + options);
  EXPECT_FLOAT_EQ(dialog->GetPosX(), 0.3f);
  EXPECT_FLOAT_EQ(dialog->GetPosY(), 0.4f);
  EXPECT_FLOAT_EQ(dialog->GetWidth(), 0.4f);

  const uitest::SpriteCall* top = QuadOf(dialog->GetTopEffector());
  const uitest::SpriteCall* base = QuadOf(dialog->GetBaseEffector());
  const uitest::SpriteCall* middle = QuadOf(dialog->GetEffector());
  ASSERT_TRUE(top && base && middle);
  EXPECT_FLOAT_EQ(top->h, 0.05f);
  EXPECT_FLOAT_EQ(top->y, 0.4f - 0.025f);
  EXPECT_FLOAT_EQ(base->h, 0.05f);
  EXPECT_FLOAT_EQ(base->y, 0.4f + h - 0.025f);
  EXPECT_FLOAT_EQ(middle->h, h);
  EXPECT_NEAR(middle->vMax, h / 0.5f - 0.001f, 1e-6f);
  EXPECT_FLOAT_EQ(middle->uMax, 0.999f);
  ASSERT_FALSE(device.texts.empty());
  EXPECT_EQ(device.texts.back().text, "Go down?");
  EXPECT_FLOAT_EQ(device.texts.back().x, 0.3f + m);
  EXPECT_FLOAT_EQ(device.texts.back().y, 0.4f + m);

  // Options added after the first draw never get buttons; the height stays.
  dialog->AddDialogOption(MvStringT<char>("Late"), MvStringT<char>("Late"), true);
  dialog->Draw(&device);
  EXPECT_EQ(dialog->GetNumChildControls(), 2);
  EXPECT_FLOAT_EQ(dialog->GetHeight(), h);
}

TEST_F(ScrollDialogTest, EmptyTextMakesNoButtonsAndTwoMarginsOfHeight) {
  MvKRNUIDialog* dialog = MakeScroll("", 0.125f);
  dialog->Draw(&device);
  EXPECT_EQ(dialog->GetNumChildControls(), 0);
  EXPECT_FLOAT_EQ(dialog->GetHeight(), 2 * 0.125f * 0.4f);
}

// The game-over dialog: closing it ends the game and returns to the main
// menu once; closing it again, or the display's tree dying with the
// engine, ends nothing.
TEST(FrontGameOver, ClosingReturnsToTheMainMenuOnce) {
  StagedTree tree;
  ASSERT_EQ(RunInChild([&] {
              MvKRNGame* game = StartGame(tree, Recording());
              ASSERT_NE(game, nullptr);
              ASSERT_NE(CreateTestMap(game, 4), nullptr);
              auto addPlayer = [&] {
                MvKRNPlayer* player = Engine().Spawn<MvKRNPlayer>("MvKRNPlayer");
                EXPECT_NE(player, nullptr);
                player->Init();
                // The running map: playing entered from the main menu starts a
                // new game on a new map.
                game->Map()->AddObject(player);
                return player;
              };
              auto raise = [&] {
                MvKRNUIGameOverDialog* dialog = Engine().Spawn<MvKRNUIGameOverDialog>("MvKRNUIGameOverDialog");
                EXPECT_NE(dialog, nullptr);
                dialog->Init();
                dialog->SetID(MvStringT<char>("dlg_gameover"));
                dialog->SetModal(true);
                dialog->AddDialogOption(MvStringT<char>("OK"), MvStringT<char>("AcceptGameOver"), true);
                game->GetHUD()->AddChildControl(dialog);
                dialog->SetActive(true);
                return dialog;
              };
              addPlayer();
              game->ChangeToState(MvStringT<char>("MvKRNGameStatePlaying"));
              MvKRNUIGameOverDialog* dialog = raise();
              EXPECT_EQ(ModalId(), "dlg_gameover");
              const int menus = FrontState::Entries("MvKRNGameStateMainMenu");

              EXPECT_TRUE(Click(game, "AcceptGameOver"));
              EXPECT_EQ(ModalId(), "");
              EXPECT_EQ(State(), "MvKRNGameStateMainMenu");
              // The stand-in counts its entries; the real main menu was just entered.
              if (game->GetCurrentState()->IsA(FrontState::Type)) {
                EXPECT_EQ(FrontState::Entries("MvKRNGameStateMainMenu"), menus + 1);
              } else {
                EXPECT_EQ(game->TimeInCurrState(), 0.0f);
              }
              EXPECT_EQ(game->GetPlayer(), nullptr);
              EXPECT_TRUE(dialog->GameEnded());

              // A second close of the same dialog does nothing more.
              game->ChangeToState(MvStringT<char>("MvKRNGameStatePlaying"));
              addPlayer();
              dialog->Destroy();
              EXPECT_EQ(State(), "MvKRNGameStatePlaying");
              EXPECT_NE(game->GetPlayer(), nullptr);

              // A dialog destroyed while the engine shuts down (its display's
              // tree going) ends nothing: the player and the state stay.
              raise();
              GExit = true;
              Engine().GUI()->SetModalControl(nullptr);
              EXPECT_EQ(State(), "MvKRNGameStatePlaying");
              EXPECT_NE(game->GetPlayer(), nullptr);
            }),
            0);
}

// Without a player, closing the game-over dialog only releases it.
TEST(FrontGameOver, WithoutAPlayerOnlyTheDialogGoes) {
  StagedTree tree;
  ASSERT_EQ(RunInChild([&] {
              MvKRNGame* game = StartGame(tree, Recording());
              ASSERT_NE(game, nullptr);
              game->ChangeToState(MvStringT<char>("MvKRNGameStatePlaying"));
              MvKRNUIGameOverDialog* dialog = Engine().Spawn<MvKRNUIGameOverDialog>("MvKRNUIGameOverDialog");
              ASSERT_NE(dialog, nullptr);
              dialog->Init();
              game->GetHUD()->AddChildControl(dialog);
              dialog->SetModal(true);
              EXPECT_TRUE(Click(game, "AcceptGameOver"));
              EXPECT_EQ(State(), "MvKRNGameStatePlaying");
              EXPECT_FALSE(dialog->IsActive());
            }),
            0);
}

// Loading a mod makes its folder the media folder and reads its settings;
// they go back to the mod's own file, never over the game's main.cfg. The
// mod's libraries load from its own "Libs" folder only. Names that are not
// one folder name are refused.
TEST(FrontMods, LoadingAModKeepsTheGamesConfiguration) {
  StagedTree tree;
  const fs::path mod = tree.Bin() / "Mods" / "testmod" / "config";
  fs::create_directories(mod);
  fs::create_directories(mod.parent_path() / "Libs");
  StagedTree::Copy(fs::path(MV_ENGINE_I_MODULE_DIR) / "MvTestGame.so", mod.parent_path() / "Libs" / "ModLib.so");
  StagedTree::WriteFile(mod / "main.cfg",
                        "[Engine]\nSafe=0\nLibs=ModLib,..\\Media\\Libs\\EvilLib\n\n[App]\nTitle=ModTitle\nHints=1\n\n[KRN]\nShowIntro=0\n");
  ASSERT_EQ(RunInChild([&] {
              MvKRNGame* game = StartGame(tree, Recording());
              ASSERT_NE(game, nullptr);
              game->ChangeToState(MvStringT<char>("MvKRNGameStateModsMenu"));
              for (const char* name : {"..", ".", "a\\b", "x/y", "C:"}) {
                SCOPED_TRACE(name);
                MvGUI* gui = Engine().GUI();
                if (MvUIControl* old = gui->GetControl(MvStringT<char>("ModsMenuListBox"), true)) old->SetID("");
                AddSelectedListItem(game, "ModsMenuListBox", name);
                EXPECT_FALSE(Click(game, "ModsLoadBtn"));
                EXPECT_EQ(std::string(Engine().getMediaDir().c_str()), "..\\Media");
                EXPECT_EQ(State(), "MvKRNGameStateModsMenu");
              }
              EXPECT_EQ(LogCount(tree, "ERROR: Refusing the mod folder name"), 5);

              if (MvUIControl* old = Engine().GUI()->GetControl(MvStringT<char>("ModsMenuListBox"), true))
                old->SetID("");
              AddSelectedListItem(game, "ModsMenuListBox", "testmod");
              EXPECT_FALSE(Click(game, "ModsLoadBtn"));
              EXPECT_EQ(std::string(Engine().getMediaDir().c_str()), "Mods\\testmod");
              EXPECT_EQ(State(), "MvKRNGameStateMainMenu");
              MvStringT<char> title;
              EXPECT_TRUE(Cache().GetString("App", "Title", title));
              EXPECT_EQ(std::string(title.c_str()), "ModTitle");
              EXPECT_EQ(LogCount(tree, "Engine: Loaded lib ModLib"), 1);
              EXPECT_EQ(LogCount(tree, "ERROR: Refused game library name ..\\Media\\Libs\\EvilLib"), 1);
              EXPECT_EQ(Engine().GameLibraries().GetCount(), 1);

              // What the host does at the end: the settings go back to the mod's file.
              Cache().SetInteger("App", "Hints", 0);
              EXPECT_TRUE(Cache().WriteConfigToFile(&ConfigFile()));
            }),
            0);
  const std::vector<std::string> gameLines = enginetest::ReadLines(tree.ConfigPath());
  EXPECT_EQ(enginetest::CountLines(gameLines, "Title=FrontTest"), 1);
  EXPECT_EQ(enginetest::CountLines(gameLines, "Hints=1"), 1);
  const std::vector<std::string> modLines = enginetest::ReadLines(mod / "main.cfg");
  EXPECT_EQ(enginetest::CountLines(modLines, "Title=ModTitle"), 1);
  EXPECT_EQ(enginetest::CountLines(modLines, "Hints=0"), 1);
}

}  // namespace
}  // namespace fronttest
