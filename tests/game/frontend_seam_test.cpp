// The front-end classes the game world calls directly: the heads-up display
// owner, the player display's messages, level-up timer, quick slots and
// inventory view, the scroll dialog's strips and the two value records.
#include <gtest/gtest.h>

#include <memory>

#include "engine/MvEngine.h"
#include "engine/ui_render_fixture.h"
#include "game/frontend/MvKRNHUD.h"
#include "game/frontend/MvKRNPlayerHUD.h"
#include "game/frontend/MvKRNPlayerMsg.h"
#include "game/frontend/MvKRNUIDialog.h"

namespace {

// Builds a message from a text and a time only; every other field keeps the record defaults that
// DefaultsAndCopies checks, including a time of -1 when none is given.
MvKRNPlayerMsg Message(const char* text, float time) {
  MvKRNPlayerMsg message;
  message.text = text;
  message.time = time;
  return message;
}

// Runs the player display on its own, with no player behind it. The test owns it through the
// unique_ptr, and TearDown frees it before the base fixture is torn down.
class FrontendSeamTest : public uitest::UiFixture {
protected:
  void SetUp() override {
    uitest::UiFixture::SetUp();
    hud.reset(Engine().Spawn<MvKRNPlayerHUD>("MvKRNPlayerHUD"));
    ASSERT_NE(hud, nullptr);
    // As the player does: the control that receives the inventory cells.
    MvUIControl* cells = Make<MvUIControl>("MvUIControl", "ingame_playerhud", 0.0f, 0.0f, 1.0f, 1.0f);
    ASSERT_NE(cells, nullptr);
    // The cell host is attached before Init. In play the inventory cells hang under the control
    // named ingame_playerhud, so it has to exist when the cells are set up.
    hud->AddChildControl(cells);
    ASSERT_TRUE(hud->Init());
  }
  void TearDown() override {
    hud.reset();
    uitest::UiFixture::TearDown();
  }

  // Matches on text alone, whatever the time. Expired entries still count, which lets the tests
  // see whether an old entry was reused rather than appended.
  int CountText(const char* text) const {
    int n = 0;
    const TDArray<MvKRNPlayerMsg>& list = hud->GetMessages();
    for (int i = 0; i < list.GetCount(); ++i) {
      if (list[i].text == MvStringT<char>(text)) ++n;
    }
    return n;
  }

  std::unique_ptr<MvKRNPlayerHUD> hud;
};

// For each name, the spawned object must be exactly its own class, derive from the parent class
// without being exactly it, and its type record must carry the name it was spawned by.
TEST_F(FrontendSeamTest, TheClassesAreSpawnedByNameWithTheirTypeRecords) {
  struct Case {
    const char* name;
    const dtiClass* own;
    const dtiClass* parent;
  } cases[] = {
      {"MvKRNHUD", &MvKRNHUD::Type, &MvHUD::Type},
      {"MvKRNPlayerHUD", &MvKRNPlayerHUD::Type, &MvKRNHUD::Type},
      {"MvKRNUIDialog", &MvKRNUIDialog::Type, &MvUIDialog::Type},
      {"MvKRNUIGameOverDialog", &MvKRNUIGameOverDialog::Type, &MvKRNUIDialog::Type},
  };
  for (const Case& c : cases) {
    std::unique_ptr<MvObject> object(Engine().Spawn<MvObject>(c.name));
    ASSERT_NE(object, nullptr) << c.name;
    EXPECT_STREQ(c.own->GetName(), c.name);
    EXPECT_TRUE(object->IsAExactly(*c.own)) << c.name;
    EXPECT_TRUE(object->IsA(*c.parent)) << c.name;
    EXPECT_FALSE(object->IsAExactly(*c.parent)) << c.name;
  }
}

TEST_F(FrontendSeamTest, TheHudOwnerIsNoneUntilSet) {
  MvKRNHUD plain;
  EXPECT_EQ(plain.GetHUDOwner(), -1);
  EXPECT_EQ(hud->GetHUDOwner(), -1);
  hud->SetHUDOwner(7);
  EXPECT_EQ(hud->GetHUDOwner(), 7);
}

// Only indexes 0 to 9 are stored; the writes to 10 and -1 are dropped. Reads of an unbound slot in
// range give an empty name, while reads out of range give "Unknown".
TEST_F(FrontendSeamTest, QuickSlotsZeroToNineHoldTypeNamesAndOtherIndexesAreUnknown) {
  for (int i = 0; i < MvKRNPlayerHUD::kNumQuickSlots; ++i) EXPECT_EQ(hud->GetQuickSlot(i), MvStringT<char>(""));
  hud->SetQuickSlot(0, MvStringT<char>("Food"));
  hud->SetQuickSlot(9, MvStringT<char>("Fuel"));
  hud->SetQuickSlot(10, MvStringT<char>("Sword"));
  hud->SetQuickSlot(-1, MvStringT<char>("Sword"));
  EXPECT_EQ(hud->GetQuickSlot(0), MvStringT<char>("Food"));
  EXPECT_EQ(hud->GetQuickSlot(9), MvStringT<char>("Fuel"));
  for (int index : {10, -1, 1000}) EXPECT_EQ(hud->GetQuickSlot(index), MvStringT<char>("Unknown")) << index;
  for (int i = 1; i < 9; ++i) EXPECT_EQ(hud->GetQuickSlot(i), MvStringT<char>(""));

  // A second Init keeps the bindings and adds no slots.
  hud->Init();
  // Re-running Init must not reset or grow the slot list, so the binding made before it survives.
  EXPECT_EQ(hud->GetQuickSlot(9), MvStringT<char>("Fuel"));
}

// A message whose text matches an entry that is still running is ignored; a new text takes the
// first expired entry, and the list grows only when there is none.
TEST_F(FrontendSeamTest, AMessageStillShownIsNotAddedTwiceAndExpiredEntriesAreReused) {
  hud->AddMessage(Message("Hello", 5.0f));
  hud->AddMessage(Message("Hello", 5.0f));
  EXPECT_EQ(hud->GetMessages().GetCount(), 1);

  hud->AddMessage(Message("Other", 2.0f));
  EXPECT_EQ(hud->GetMessages().GetCount(), 2);

  // "Other" runs out first; its entry is the first expired one.
  hud->Step(3.0f);
  // Trace of the 3 s step: "Other" drops from 2 to -1 and is expired, while "Hello" drops from 5
  // to 2 and is still running.
  EXPECT_LT(hud->GetMessages()[1].time, 0.0f);
  EXPECT_GT(hud->GetMessages()[0].time, 0.0f);
  hud->AddMessage(Message("Third", 5.0f));
  ASSERT_EQ(hud->GetMessages().GetCount(), 2);
  EXPECT_EQ(hud->GetMessages()[1].text, MvStringT<char>("Third"));

  // Once "Hello" has expired it may be shown again, in the freed entry.
  hud->Step(2.5f);
  // After 2.5 s more, "Hello" is at -0.5 and is no longer a duplicate. It takes entry 0, the first
  // expired one, and is reset to a time of 5.
  hud->AddMessage(Message("Hello", 5.0f));
  EXPECT_EQ(hud->GetMessages().GetCount(), 2);
  EXPECT_EQ(CountText("Hello"), 1);
  EXPECT_FLOAT_EQ(hud->GetMessages()[0].time, 5.0f);
}

// Empty texts are never treated as duplicates, so both are added. The default time of -1 is not
// counted down by Step, yet that entry is still free for the next message to take.
TEST_F(FrontendSeamTest, EmptyTextsNeverCountAsDuplicatesAndTimelessEntriesAreReplaced) {
  hud->AddMessage(Message("", 5.0f));
  hud->AddMessage(Message("", 5.0f));
  EXPECT_EQ(hud->GetMessages().GetCount(), 2);

  // A timeless message (the default -1) keeps its line until replaced.
  hud->AddMessage(MvKRNPlayerMsg());
  ASSERT_EQ(hud->GetMessages().GetCount(), 3);
  hud->Step(1.0f);
  EXPECT_FLOAT_EQ(hud->GetMessages()[2].time, -1.0f);
  hud->AddMessage(Message("Next", 5.0f));
  ASSERT_EQ(hud->GetMessages().GetCount(), 3);
  EXPECT_EQ(hud->GetMessages()[2].text, MvStringT<char>("Next"));
}

// The timer rests at -1. DoLevelUp sets it to 5; stepping 2 s leaves 3, and the next 3.5 s would
// reach -0.5, but the timer is put back to -1 once it runs out.
TEST_F(FrontendSeamTest, ALevelUpRunsForItsDurationThenStops) {
  EXPECT_FLOAT_EQ(hud->GetLevelUpTimer(), -1.0f);
  hud->DoLevelUp();
  EXPECT_FLOAT_EQ(hud->GetLevelUpTimer(), MvKRNPlayerHUD::cfLevelUpEffectDurationSECs);
  EXPECT_FLOAT_EQ(MvKRNPlayerHUD::cfLevelUpEffectDurationSECs, 5.0f);
  hud->Step(2.0f);
  EXPECT_FLOAT_EQ(hud->GetLevelUpTimer(), 3.0f);
  hud->Step(3.5f);
  EXPECT_FLOAT_EQ(hud->GetLevelUpTimer(), -1.0f);
}

// Each new slot goes into the first free cell, and a lost slot frees only the cell that shows it.
// Trace: 4 goes to cell 0 and 7 to cell 1; losing 4 frees cell 0, which 9 then takes.
TEST_F(FrontendSeamTest, TheInventoryViewFollowsSlotsFilledAndEmptied) {
  hud->NewItemInInvSlot(4);
  hud->NewItemInInvSlot(7);
  EXPECT_EQ(hud->GetInvCellSlot(0), 4);
  EXPECT_EQ(hud->GetInvCellSlot(1), 7);
  hud->LostItemInInvSlot(4);
  EXPECT_EQ(hud->GetInvCellSlot(0), -1);
  hud->LostItemInInvSlot(12);  // shown nowhere: nothing changes
  EXPECT_EQ(hud->GetInvCellSlot(1), 7);
  hud->NewItemInInvSlot(9);
  EXPECT_EQ(hud->GetInvCellSlot(0), 9);

  // Twenty cells: a slot beyond the last free cell is not shown.
  for (int slot = 100; slot < 119; ++slot) hud->NewItemInInvSlot(slot);
  // Cells 2 to 19 were the 18 free ones, so slots 100 to 117 fill them and 118 is not shown. Cell
  // index 20 is out of range and reads -1.
  EXPECT_EQ(hud->GetInvCellSlot(19), 117);
  EXPECT_EQ(hud->GetInvCellSlot(20), -1);
  hud->LostItemInInvSlot(118);
  for (int cell = 0; cell < MvKRNPlayerHUD::kNumInvCells; ++cell) EXPECT_NE(hud->GetInvCellSlot(cell), -1) << cell;
}

// Both strip effectors read 0 until a texture is set. Each strip then gets the control effector
// registered under "ShaderControl" followed by its texture path, and the two strips get different
// effectors.
TEST_F(FrontendSeamTest, TheScrollStripsShareTheControlTextureEffect) {
  std::unique_ptr<MvKRNUIDialog> dialog(Engine().Spawn<MvKRNUIDialog>("MvKRNUIDialog"));
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->GetTopEffector(), 0);
  EXPECT_EQ(dialog->GetBaseEffector(), 0);
  dialog->SetTexture(MvStringT<char>("Textures\\ui\\menus\\scrollt.tga"));
  dialog->SetTopTexture(MvStringT<char>("Textures\\ui\\menus\\scrollt.tga"));
  dialog->SetBaseTexture(MvStringT<char>("Textures\\ui\\menus\\scrollb.tga"));
  const uint32_t top = device.FXMgr()->GetEffector(MvStringT<char>("ShaderControlTextures\\ui\\menus\\scrollt.tga"));
  const uint32_t base = device.FXMgr()->GetEffector(MvStringT<char>("ShaderControlTextures\\ui\\menus\\scrollb.tga"));
  EXPECT_GT(top, 3u);
  EXPECT_GT(base, 3u);
  EXPECT_NE(top, base);
  EXPECT_EQ(dialog->GetTopEffector(), static_cast<int>(top));
  EXPECT_EQ(dialog->GetBaseEffector(), static_cast<int>(base));
}

// Checks the value records' defaults, then checks that copying and assignment carry every field
// over.
TEST(FrontendSeamRecords, DefaultsAndCopies) {
  MvKRNPlayerMsg message;
  EXPECT_FLOAT_EQ(message.time, -1.0f);
  EXPECT_EQ(message.text.GetLength(), 0);
  EXPECT_EQ(message.icons.GetCount(), 0);
  EXPECT_EQ(message.resultIcon, 0);
  EXPECT_EQ(message.colour.GetDWORD(), 0xFFFFFFFFu);
  message.text = "Made";
  message.icons.Add(11);
  message.icons.Add(12);
  message.resultIcon = 13;
  MvKRNPlayerMsg copy(message);
  message.icons[0] = 99;
  // Changing the original after the copy leaves the copy's icons as they were, so the icon list is
  // copied rather than shared.
  EXPECT_EQ(copy.icons.GetCount(), 2);
  EXPECT_EQ(copy.icons[0], 11);
  EXPECT_EQ(copy.text, MvStringT<char>("Made"));
  EXPECT_EQ(copy.resultIcon, 13);

  MvKRNDmgFlyup flyup;
  EXPECT_EQ(flyup.value, 0);
  EXPECT_FLOAT_EQ(flyup.time, 0.0f);
  EXPECT_EQ(flyup.colour.GetDWORD(), 0xFF0000FFu);
  flyup.value = -7;
  flyup.text = "-7";
  flyup.colour = MvARGB(255, 255, 0, 0);
  MvKRNDmgFlyup assigned;
  assigned = flyup;
  EXPECT_EQ(assigned.value, -7);
  EXPECT_EQ(assigned.text, MvStringT<char>("-7"));
  EXPECT_EQ(assigned.colour.GetDWORD(), 0xFFFF0000u);
}

}  // namespace
