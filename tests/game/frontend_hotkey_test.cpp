// The hot-key prompt: opened for an inventory cell, a digit key binds that
// quick slot of the player's display to the cell's item type and closes the
// prompt; other keys leave it open; a prompt no longer on show, or without
// a player display, assigns nothing.
#include <gtest/gtest.h>

#include "engine/MvEngine.h"
#include "engine/ui/MvHUD.h"
#include "game/frontend/MvKRNHotKeyPrompt.h"
#include "game/frontend/MvKRNInvItemCtrl.h"
#include "game/frontend/MvKRNPlayerHUD.h"
#include "game/player_test_support.h"

namespace {

MvStringT<char> S(const char* text) { return MvStringT<char>(text); }

class HotKeyTest : public playertest::PlayerWorld {
protected:
  void SetUp() override {
    playertest::PlayerWorld::SetUp();
    WriteMediaFile("Config\\f4.cfg", "[Potion]\nType=MvKRNItem\nText=Potion\nCharges=1\n");
    krntest::TestMap::SetConfigFiles({"Config\\w2.cfg", "Config\\w4.cfg", "Config\\f4.cfg"});
    Map()->LoadObjectConfig();
    player = SpawnPlayer("Lamplighter");
    ASSERT_NE(player, nullptr);
    display = player->GetPlayerHUD();
    ASSERT_NE(display, nullptr);
    MvDemoEntity* potion = Map()->SpawnScripted(S("Potion"));
    ASSERT_NE(potion, nullptr);
    Map()->AddObject(potion);
    ASSERT_GE(player->AddToInventory(potion->GetID()), 0);
    cell = display->GetInvCell(0);
    ASSERT_NE(cell, nullptr);
    ASSERT_EQ(cell->GetInvItemType(), S("Potion"));
  }
  void TearDown() override {
    gui.SetModalControl(nullptr);
    playertest::PlayerWorld::TearDown();
  }

  MvKRNPlayer* player = nullptr;
  MvKRNPlayerHUD* display = nullptr;
  MvKRNInvItemCtrl* cell = nullptr;
};

TEST_F(HotKeyTest, ADigitKeyAssignsThatQuickSlotAndCloses) {
  struct Case {
    int key;
    int slot;
  };
  const Case cases[] = {{'5', 5}, {'0', 0}, {'9', 9}};
  for (const Case& c : cases) {
    MvKRNUIHotKeyPrompt* prompt = MvKRNUIHotKeyPrompt::OpenFor(cell);
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->GetID(), S("hotkeyctrl"));
    EXPECT_EQ(prompt->GetParentControl(), game->GetHUD());
    ASSERT_EQ(gui.GetModalControl(), prompt);
    EXPECT_EQ(prompt->GetItemType(), S("Potion"));

    gui.SetFocusControl(prompt);
    gui.KeyPressed(c.key);
    EXPECT_EQ(display->GetQuickSlot(c.slot), S("Potion")) << c.slot;
    EXPECT_FALSE(gui.IsModal());
    EXPECT_FALSE(prompt->IsActive());
  }
  // Each assignment moved the type: only the last slot holds it.
  EXPECT_EQ(display->GetQuickSlot(9), S("Potion"));
  EXPECT_NE(display->GetQuickSlot(5), S("Potion"));
}

TEST_F(HotKeyTest, OtherKeysLeaveThePromptOpen) {
  MvKRNUIHotKeyPrompt* prompt = MvKRNUIHotKeyPrompt::OpenFor(cell);
  ASSERT_NE(prompt, nullptr);
  for (int key : {'A', ' ', '/', ':'}) prompt->KeyPressed(key);
  EXPECT_EQ(gui.GetModalControl(), prompt);
  for (int i = 0; i < MvKRNPlayerHUD::kNumQuickSlots; ++i) EXPECT_NE(display->GetQuickSlot(i), S("Potion")) << i;
  prompt->KeyPressed('3');
  EXPECT_EQ(display->GetQuickSlot(3), S("Potion"));
  EXPECT_FALSE(gui.IsModal());
}

TEST_F(HotKeyTest, APromptNoLongerOnShowOrWithoutAPlayerDisplayAssignsNothing) {
  // Replaced by another modal control: the key only closes the prompt.
  MvKRNUIHotKeyPrompt* replaced = MvKRNUIHotKeyPrompt::OpenFor(cell);
  ASSERT_NE(replaced, nullptr);
  MvUIControl* other = Engine().Spawn<MvUIControl>("MvUIControl");
  ASSERT_NE(other, nullptr);
  other->Init();
  game->GetHUD()->AddChildControl(other);
  other->SetModal(true);
  replaced->KeyPressed('4');
  EXPECT_NE(display->GetQuickSlot(4), S("Potion"));
  EXPECT_EQ(gui.GetModalControl(), other);
  EXPECT_FALSE(replaced->IsActive());
  gui.SetModalControl(nullptr);

  // The player is gone: the prompt closes without assigning.
  MvKRNUIHotKeyPrompt* orphan = MvKRNUIHotKeyPrompt::OpenFor(cell);
  ASSERT_NE(orphan, nullptr);
  player->Destroy();
  orphan->KeyPressed('6');
  EXPECT_NE(display->GetQuickSlot(6), S("Potion"));
  EXPECT_FALSE(gui.IsModal());
}

}  // namespace
