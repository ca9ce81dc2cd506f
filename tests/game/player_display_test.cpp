// The player's screen: its own heads-up display with the control that
// holds its cells, the inventory view told of new slots, the row of effect
// icons and the markers drawn for its walking target.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/MvPickup.h"
#include "engine/render/MvRenderBase.h"
#include "game/player_test_support.h"

namespace {

// A timed effect that records where it was asked to draw its icon.
class MUTW4Icon : public MvKRNMutator {
  // MvKRNMutator is registered as spawnable, so the command "W4Icon" below creates it under the
  // "MUT" prefix.
  MV_DECLARE_SPAWNABLE(MUTW4Icon, MvKRNMutator)
  void DrawIcon(MvRenderBase* const, float x, float y, float w, float h) override {
    // Each draw is recorded with the rectangle it was given.
    calls.push_back({x, y, w, h});
  }
  struct Call {
    float x, y, w, h;
  };
  // The calls vector is static, so it is shared by every instance and collects both icons. It
  // persists between tests until cleared.
  static std::vector<Call> calls;
};
MV_IMPLEMENT_SPAWNABLE(MUTW4Icon, MvKRNMutator)
std::vector<MUTW4Icon::Call> MUTW4Icon::calls;

class PlayerDisplayTest : public playertest::PlayerWorld {
protected:
  void SetUp() override {
    playertest::PlayerWorld::SetUp();
    // The recorded calls are cleared here so that calls from an earlier test are not counted.
    MUTW4Icon::calls.clear();
  }

  // Lines drawn in that colour.
  int LinesIn(const MvARGB& colour) {
    int n = 0;
    // Colours are compared by their packed DWORD, so alpha must match as well.
    for (const auto& line : device.Lines()) n += line.colour.GetDWORD() == colour.GetDWORD() ? 1 : 0;
    return n;
  }
};

TEST_F(PlayerDisplayTest, ThePlayerOwnsItsDisplayWithAFullScreenControlForItsCells) {
  MvKRNPlayer* first = SpawnPlayer("Lamplighter");
  ASSERT_NE(first, nullptr);
  MvKRNPlayerHUD* hud = first->GetPlayerHUD();
  ASSERT_NE(hud, nullptr);
  EXPECT_TRUE(gui.HasControl(hud));
  EXPECT_EQ(hud->GetHUDOwner(), first->GetID());
  MvUIControl* cells = hud->GetControl(MvStringT<char>("ingame_playerhud"), true);
  ASSERT_NE(cells, nullptr);
  EXPECT_EQ(cells->GetParentControl(), hud);
  EXPECT_TRUE(cells->IsValid());

  // A later player's display replaces the old cell control.
  MvKRNPlayer* second = SpawnPlayer("Torchless", 5, 5);
  ASSERT_NE(second, nullptr);
  // Spawning the second player invalidates the first player's cell control.
  EXPECT_FALSE(cells->IsValid());
  EXPECT_TRUE(second->GetPlayerHUD()->GetControl(MvStringT<char>("ingame_playerhud"), true)->IsValid());
}

TEST_F(PlayerDisplayTest, OnlyAnItemThatOpensASlotIsShownAsNew) {
  MvKRNPlayer* player = SpawnPlayer("Lamplighter");
  ASSERT_NE(player, nullptr);
  auto give = [&](const char* type) {
    MvDemoEntity* item = Map()->SpawnScripted(MvStringT<char>(type));
    EXPECT_NE(item, nullptr);
    if (!item) return -1;
    Map()->AddObject(item);
    return player->AddToInventory(item->GetID());
  };
  const int arrows = give("Arrow");
  ASSERT_GE(arrows, 0);
  // A second arrow joins the first one's stack, so AddToInventory returns the same slot.
  EXPECT_EQ(give("Arrow"), arrows);  // joins the stack
  const int bread = give("Bread");
  ASSERT_GE(bread, 0);
  MvKRNPlayerHUD* hud = player->GetPlayerHUD();
  EXPECT_EQ(hud->GetInvCellSlot(0), arrows);
  EXPECT_EQ(hud->GetInvCellSlot(1), bread);
  // The joined stack added no cell, so the display lists only two slots and the third cell reads
  // -1.
  EXPECT_EQ(hud->GetInvCellSlot(2), -1);
}

TEST_F(PlayerDisplayTest, TextMessagesGoToTheRunningGame) {
  MvKRNPlayer* player = SpawnPlayer("Lamplighter");
  ASSERT_NE(player, nullptr);
  player->DisplayMsg("You found a key");
  player->DisplayMsgf("%s has %d charges", "Wand", 5);
  const std::string longName(400, 'x');
  player->DisplayMsgf("%s", longName.c_str());
  ASSERT_EQ(game->messages.size(), 3u);
  EXPECT_EQ(game->messages[0], "You found a key");
  EXPECT_EQ(game->messages[1], "Wand has 5 charges");
  // Formatted text longer than the buffer is cut to 259 characters.
  EXPECT_EQ(game->messages[2], std::string(259, 'x'));  // bounded to 260 with the terminator
}

TEST_F(PlayerDisplayTest, EffectIconsRunInACentredRowSkippingFreeEntries) {
  MvKRNPlayer* player = SpawnPlayer("Lamplighter");
  ASSERT_NE(player, nullptr);
  ASSERT_TRUE(player->ApplyMutator(MvStringT<char>("W4Icon"), false));
  ASSERT_TRUE(player->ApplyMutator(MvStringT<char>("W4Icon"), false));
  player->DrawMutators(&device);
  ASSERT_EQ(MUTW4Icon::calls.size(), 2u);
  // Icons are 0.05 wide with a 0.009 gap, so they sit 0.059 apart. Their centres at 0.4705 and
  // 0.5295 are symmetric about 0.5.
  EXPECT_NEAR(MUTW4Icon::calls[0].x, 0.4455f, 1e-5f);
  EXPECT_NEAR(MUTW4Icon::calls[1].x, 0.5045f, 1e-5f);
  EXPECT_FLOAT_EQ(MUTW4Icon::calls[0].y, 0.075f);
  EXPECT_FLOAT_EQ(MUTW4Icon::calls[0].w, 0.05f);
  // The height is the width scaled by the device's aspect ratio.
  EXPECT_FLOAT_EQ(MUTW4Icon::calls[0].h, device.GetAspectRatio() * 0.05f);

  // One taken off: its entry is free and the other is centred alone.
  MvKRNMutator* first = player->GetMutatorAt(0);
  ASSERT_NE(first, nullptr);
  first->Remove();
  MUTW4Icon::calls.clear();
  player->DrawMutators(&device);
  ASSERT_EQ(MUTW4Icon::calls.size(), 1u);
  // The one icon left is centred alone at 0.5 - 0.025 = 0.475, and the freed entry draws nothing.
  EXPECT_NEAR(MUTW4Icon::calls[0].x, 0.475f, 1e-5f);
}

TEST_F(PlayerDisplayTest, MarkersShowTheWalkingDestinationAndATargetPickup) {
  MvKRNPlayer* player = SpawnPlayer("Lamplighter", 1, 3);
  ASSERT_NE(player, nullptr);
  // The destination marker is white at alpha 75, and the pickup marker is green at alpha 175.
  const MvARGB destination(75, 255, 255, 255);
  const MvARGB pickup(175, 0, 255, 0);
  device.ClearRecords();
  player->Draw(&device);
  EXPECT_EQ(LinesIn(destination), 0);  // standing: no marker

  player->PathTo(Centre(5, 3, player->GetDrawScale().y));
  device.ClearRecords();
  player->Draw(&device);
  EXPECT_GT(LinesIn(destination), 0);
  EXPECT_EQ(LinesIn(pickup), 0);

  MvPickup* item = Engine().Spawn<MvPickup>("MvPickup");
  ASSERT_NE(item, nullptr);
  item->Init();
  item->Location() = Centre(5, 3);
  Map()->AddObject(item);
  // Heading for the pickup at the same cell switches on the green marker.
  player->HeadForTargetObj(item->GetID());
  device.ClearRecords();
  player->Draw(&device);
  EXPECT_GT(LinesIn(pickup), 0);
  // The display's owner is the player.
  EXPECT_EQ(player->GetPlayerHUD()->GetHUDOwner(), player->GetID());
}

}  // namespace
