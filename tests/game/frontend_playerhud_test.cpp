// The player's heads-up display in play: its twenty inventory cells bound to
// the player's inventory slots, clicks on cells, quick slots, the message
// list and its drawing, the level-up effect, the health, experience,
// lantern and oil gauges with their warnings and alarms, and the drawing of
// the running player's display for the playing state.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/MvEngine.h"
#include "engine/ui_render_fixture.h"
#include "game/frontend/MvKRNInvItemCtrl.h"
#include "game/frontend/MvKRNPlayerHUD.h"
#include "game/frontend/MvKRNPlayerMsg.h"
#include "game/player_test_support.h"
#include "game/world/MvKRNEquipment.h"

namespace {

using uitest::SpriteCall;
using uitest::TextCall;

const uint32_t kWhite = 0xFFFFFFFFu;

// Reaches the display's protected parts for the tests.
class HudAccess : public MvKRNPlayerHUD {
public:
  static void RemoveByText(MvKRNPlayerHUD* hud, const char* text) {
    MvKRNPlayerMsg message;
    message.text = text;
    hud->RemoveMessage(message);
  }
};

MvKRNPlayerMsg Message(const char* text, float time, bool held = false) {
  MvKRNPlayerMsg message;
  message.text = text;
  message.time = time;
  message.held = held;
  return message;
}

class PlayerHudTest : public playertest::PlayerWorld {
protected:
  void SetUp() override {
    playertest::PlayerWorld::SetUp();
    // Icons and sounds are process-wide: every test starts with none.
    for (int* fx : {&MvKRNPlayerHUD::miDefIconFX, &MvKRNPlayerHUD::miFistIconFX, &MvKRNPlayerHUD::miHealthIconFX,
                    &MvKRNPlayerHUD::miLanternCellFX, &MvKRNPlayerHUD::miOilIconFX, &MvKRNPlayerHUD::miPlayerCellFX,
                    &MvKRNPlayerHUD::miRankIconFX, &MvKRNPlayerHUD::miSpdIconFX, &MvKRNPlayerHUD::miStatsBarFX,
                    &MvKRNPlayerHUD::miStatsCellFX, &MvKRNPlayerHUD::miStrIconFX, &MvKRNPlayerHUD::miToHitIconFX,
                    &MvKRNPlayerMsg::miEqualsFX})
      *fx = 0;
    MvKRNPlayerHUD::ReleaseSounds();
    WriteMediaFile("Config\\f3.cfg",
                   "[Blade]\nType=MvKRNWeapon\nText=Blade\nEquipsOn=Hand\nDamage=3\nHUDIcon=Textures\\icons\\blade.tga\n"
                   "[Wand]\nType=MvKRNItem\nText=Wand\nCharges=5\nHUDIcon=Textures\\icons\\wand.tga\n"
                   "[Potion]\nType=MvKRNItem\nText=Potion\nStackSize=5\nCharges=1\nHUDIcon=Textures\\icons\\potion.tga\n");
    krntest::TestMap::SetConfigFiles({"Config\\w2.cfg", "Config\\w4.cfg", "Config\\f3.cfg"});
    Map()->LoadObjectConfig();
    ASSERT_TRUE(rec.Init());
    player = SpawnPlayer("Lamplighter");
    ASSERT_NE(player, nullptr);
    hud = player->GetPlayerHUD();
    ASSERT_NE(hud, nullptr);
  }
  void TearDown() override {
    MvKRNPlayerHUD::ReleaseSounds();
    rec.Exit();
    playertest::PlayerWorld::TearDown();
  }

  // Gives the player an item of the definition; the slot it went to.
  int Give(const char* type) {
    MvDemoEntity* item = Map()->SpawnScripted(MvStringT<char>(type));
    EXPECT_NE(item, nullptr) << type;
    if (!item) return -1;
    Map()->AddObject(item);
    return player->AddToInventory(item->GetID());
  }
  MvDemoEntity* ItemIn(int slot) {
    return static_cast<MvDemoEntity*>(Map()->GetObject(player->Inventory().GetItem(slot))->SafeCast(&MvDemoEntity::Type));
  }

  // Adds a plain cursor to the game's display and makes it the current one.
  void AddGameCursor() {
    gameHud = game->GetHUD();
    ASSERT_NE(gameHud, nullptr);
    cursorIndex = gameHud->AddCursor(MvStringT<char>("Textures\\cursor.tga"), 0.0f, 0.0f);
    ASSERT_GE(cursorIndex, 0);
    gameHud->SetCursor(cursorIndex);
    cursor = gameHud->GetCursor(-1);
    ASSERT_NE(cursor, nullptr);
  }

  // Draws the display once into the recording device.
  void DrawOnce() {
    rec.Forget();
    hud->Draw(&rec);
  }
  uint32_t Fx(const char* name) { return rec.FXMgr()->GetEffector(MvStringT<char>(name)); }
  std::vector<SpriteCall> SpritesOf(uint32_t fx) const {
    std::vector<SpriteCall> out;
    for (const SpriteCall& s : rec.sprites) {
      if (fx != 0 && s.fx == fx) out.push_back(s);
    }
    return out;
  }
  const TextCall* Text(const std::string& text) const {
    for (const TextCall& t : rec.texts) {
      if (t.text == text) return &t;
    }
    return nullptr;
  }
  int Shown(const char* text) const {
    int n = 0;
    const TDArray<MvKRNPlayerMsg>& list = hud->GetMessages();
    for (int i = 0; i < list.GetCount(); ++i) {
      if (list[i].text == MvStringT<char>(text) && (list[i].time > 0.0f || list[i].held)) ++n;
    }
    return n;
  }
  void SetOil(float oil) {
    player->AddOil(-200.0f);
    player->AddOil(oil);
  }

  uitest::UiRecordingDevice rec;
  MvKRNPlayer* player = nullptr;
  MvKRNPlayerHUD* hud = nullptr;
  // Set by AddGameCursor.
  MvHUD* gameHud = nullptr;
  int cursorIndex = -1;
  MvCursor* cursor = nullptr;
};

TEST_F(PlayerHudTest, TwentyCellsInTwoRowsFollowTheSlotsThatFillAndEmpty) {
  for (int i = 0; i < MvKRNPlayerHUD::kNumInvCells; ++i) {
    MvKRNInvItemCtrl* cell = hud->GetInvCell(i);
    ASSERT_NE(cell, nullptr) << i;
    EXPECT_NEAR(cell->GetPosX(), 0.25f + 0.05f * (i % 10), 1e-5f) << i;
    EXPECT_NEAR(cell->GetPosY(), i < 10 ? 0.8f : 0.8665f, 1e-5f) << i;
    EXPECT_NEAR(cell->GetWidth(), 0.05f, 1e-6f);
    EXPECT_NEAR(cell->GetHeight(), 0.0665f, 1e-6f);
    EXPECT_EQ(cell->GetCarrierID(), player->GetID());
    EXPECT_EQ(cell->GetInvItemSlotIndex(), -1);
    EXPECT_EQ(cell->GetParentControl(), hud->GetControl(MvStringT<char>("ingame_playerhud"), true));
  }
  EXPECT_EQ(hud->GetInvCell(20), nullptr);

  const int blade = Give("Blade");
  const int wand = Give("Wand");
  ASSERT_GE(blade, 0);
  ASSERT_GE(wand, 0);
  EXPECT_EQ(hud->GetInvCellSlot(0), blade);
  EXPECT_EQ(hud->GetInvCellSlot(1), wand);
  EXPECT_EQ(hud->GetInvCell(0)->GetInvItemType(), MvStringT<char>("Blade"));
  EXPECT_EQ(hud->GetInvCell(2)->GetInvItemType(), MvStringT<char>("Unknown"));

  // The blade leaves its slot: its cell is free again and takes the next.
  player->Inventory().RemoveItem(blade);
  EXPECT_EQ(hud->GetInvCellSlot(0), -1);
  EXPECT_EQ(hud->GetInvCellSlot(1), wand);
  const int potion = Give("Potion");
  EXPECT_EQ(hud->GetInvCellSlot(0), potion);
}

TEST_F(PlayerHudTest, CellsDrawTheirBackgroundIconWornMarkTintAndOverlays) {
  const int blade = Give("Blade");
  ASSERT_GE(Give("Wand"), 0);
  const int potion = Give("Potion");
  EXPECT_EQ(Give("Potion"), potion);
  EXPECT_EQ(Give("Potion"), potion);
  ASSERT_GE(blade, 0);
  DrawOnce();

  // The cells' backgrounds, below the quick-slot bar's squares at the top.
  std::vector<SpriteCall> backs;
  for (const SpriteCall& s : SpritesOf(Fx("ShaderInvCellBackFX"))) {
    if (s.y > 0.5f) backs.push_back(s);
  }
  ASSERT_EQ(backs.size(), 20u);
  for (const SpriteCall& s : backs) EXPECT_EQ(s.colour.GetDWORD(), 0x80808080u);
  MvDemoEntity* bladeItem = ItemIn(blade);
  ASSERT_NE(bladeItem, nullptr);
  ASSERT_GT(bladeItem->GetHUDEffector(), 3u);
  const std::vector<SpriteCall> icon = SpritesOf(bladeItem->GetHUDEffector());
  ASSERT_EQ(icon.size(), 1u);
  EXPECT_NEAR(icon[0].x, 0.25f, 1e-5f);
  EXPECT_NEAR(icon[0].y, 0.8f, 1e-5f);
  EXPECT_EQ(icon[0].colour.GetDWORD(), kWhite);
  EXPECT_TRUE(SpritesOf(Fx("ShaderEquippedItemFX")).empty());

  // Overlays: the stack count even for one item, charges above 1 on the
  // left in their colour; the potion's single charge shows nothing.
  const TextCall* count = Text("3");
  ASSERT_NE(count, nullptr);
  EXPECT_NEAR(count->x, 0.35f + 0.8f * 0.05f, 1e-5f);
  EXPECT_NEAR(count->y, 0.8f + 0.6f * 0.0665f, 1e-5f);
  const TextCall* charges = Text("5");
  ASSERT_NE(charges, nullptr);
  EXPECT_NEAR(charges->x, 0.30f + 0.05f * 0.05f, 1e-5f);
  EXPECT_EQ(charges->colour.GetDWORD(), MvARGB(255, 75, 75, 255).GetDWORD());
  for (const TextCall& t : rec.texts) EXPECT_FALSE(t.text == "1" && t.y > 0.79f && t.y < 0.9f);

  // A left click on the blade's cell equips it: the worn mark follows.
  MvKRNInvItemCtrl* cell = hud->GetInvCell(0);
  EXPECT_TRUE(cell->LeftClick(0.26f, 0.81f));
  MvKRNDemoEquipment* equipment = static_cast<MvKRNDemoEquipment*>(bladeItem->SafeCast(&MvKRNDemoEquipment::Type));
  ASSERT_NE(equipment, nullptr);
  EXPECT_TRUE(equipment->IsEquipped());
  DrawOnce();
  const std::vector<SpriteCall> worn = SpritesOf(Fx("ShaderEquippedItemFX"));
  ASSERT_EQ(worn.size(), 1u);
  EXPECT_NEAR(worn[0].x, 0.25f, 1e-5f);

  // Equipment with a bonus is tinted lavender when its slot is shown.
  equipment->SetBonus(2);
  cell->SetInvItemSlotIndex(blade);
  DrawOnce();
  // The cell's icon; the weapon panel at the top shows the wielded blade too.
  std::vector<SpriteCall> inCell;
  for (const SpriteCall& s : SpritesOf(bladeItem->GetHUDEffector())) {
    if (s.y > 0.5f) inCell.push_back(s);
  }
  ASSERT_EQ(inCell.size(), 1u);
  EXPECT_EQ(inCell[0].colour.GetDWORD(), MvARGB(255, 200, 195, 255).GetDWORD());
  const TextCall* bonus = Text("+2");
  ASSERT_NE(bonus, nullptr);
  EXPECT_EQ(bonus->colour.GetDWORD(), MvARGB(255, 246, 255, 0).GetDWORD());
}

// Nothing of a hidden control is drawn: with the pack hidden (as outside
// play) neither its cells nor their counts, charges and bonus show, while
// the rest of the display does; with the whole display hidden nothing does.
TEST_F(PlayerHudTest, AHiddenPackOrDisplayDrawsNothingOfItself) {
  ASSERT_GE(Give("Wand"), 0);
  ASSERT_GE(Give("Potion"), 0);
  auto inPack = [this] {
    int n = 0;
    for (const TextCall& t : rec.texts) n += t.x > 0.25f && t.x < 0.75f && t.y > 0.8f && t.y < 0.94f ? 1 : 0;
    for (const SpriteCall& s : rec.sprites) n += s.x >= 0.25f && s.x < 0.75f && s.y >= 0.8f && s.y < 0.94f ? 1 : 0;
    return n;
  };
  DrawOnce();
  ASSERT_GT(inPack(), 0);
  gui.DeactivateControl(MvStringT<char>("ingame_playerhud"), true);
  DrawOnce();
  EXPECT_EQ(inPack(), 0);
  EXPECT_FALSE(SpritesOf(Fx("ShaderPlayerCell")).empty()) << "the player cell";
  hud->SetActive(false);
  DrawOnce();
  EXPECT_TRUE(rec.sprites.empty());
  EXPECT_TRUE(rec.texts.empty());
}

TEST_F(PlayerHudTest, ClicksPassTheSlotOnAndEmptyOrForeignCellsSwallowThem) {
  const int blade = Give("Blade");
  ASSERT_GE(blade, 0);
  MvKRNInvItemCtrl* cell = hud->GetInvCell(0);
  MvKRNInvItemCtrl* empty = hud->GetInvCell(1);
  // Outside the cell the click goes on; on an empty cell it is swallowed.
  EXPECT_FALSE(cell->LeftClick(0.9f, 0.1f));
  EXPECT_TRUE(empty->LeftClick(0.31f, 0.81f));
  EXPECT_TRUE(empty->RightClick(0.31f, 0.81f));

  // A right click drops the blade: the slot empties and so does the cell.
  EXPECT_TRUE(cell->RightClick(0.26f, 0.81f));
  EXPECT_EQ(player->Inventory().GetItem(blade), -1);
  EXPECT_EQ(cell->GetInvItemSlotIndex(), -1);

  // A cell whose carrier is no player has no inventory: background only,
  // clicks swallowed without effect.
  MvKRNActor* goblin = SpawnActor("Goblin", 5, 5);
  ASSERT_NE(goblin, nullptr);
  std::unique_ptr<MvKRNInvItemCtrl> foreign(Engine().Spawn<MvKRNInvItemCtrl>("MvKRNInvItemCtrl"));
  foreign->Init();
  foreign->SetArea(0.1f, 0.1f, 0.05f, 0.05f);
  foreign->SetCarrierID(goblin->GetID());
  foreign->SetInvItemSlotIndex(0);
  EXPECT_EQ(foreign->GetOwnerInventory(), nullptr);
  EXPECT_EQ(foreign->GetInvItemType(), MvStringT<char>("Unknown"));
  EXPECT_TRUE(foreign->LeftClick(0.11f, 0.11f));
  rec.Forget();
  foreign->Draw(&rec);
  ASSERT_EQ(rec.sprites.size(), 1u);
  EXPECT_EQ(rec.sprites[0].fx, Fx("ShaderInvCellBackFX"));

  // A slot index beyond the inventory draws the background only.
  foreign->SetCarrierID(player->GetID());
  foreign->SetInvItemSlotIndex(player->Inventory().GetNumberOfSlots());
  rec.Forget();
  foreign->Draw(&rec);
  EXPECT_EQ(rec.sprites.size(), 1u);
}

TEST_F(PlayerHudTest, QuickSlotsBindOneSlotPerTypeAndAreUsedAtMostFourTimesASecond) {
  const int blade = Give("Blade");
  ASSERT_GE(blade, 0);
  MvKRNDemoEquipment* equipment = static_cast<MvKRNDemoEquipment*>(ItemIn(blade)->SafeCast(&MvKRNDemoEquipment::Type));
  ASSERT_NE(equipment, nullptr);

  hud->AssignQuickSlot(1, MvStringT<char>("Blade"));
  hud->AssignQuickSlot(3, MvStringT<char>("Blade"));
  EXPECT_EQ(hud->GetQuickSlot(1), MvStringT<char>(""));
  EXPECT_EQ(hud->GetQuickSlot(3), MvStringT<char>("Blade"));
  hud->AssignQuickSlot(10, MvStringT<char>("Wand"));
  for (int i = 0; i < 10; ++i) EXPECT_NE(hud->GetQuickSlot(i), MvStringT<char>("Wand"));

  // None in the first quarter second of the display's life.
  hud->Step(0.2f);
  hud->UseQuickSlot(3);
  EXPECT_FALSE(equipment->IsEquipped());
  hud->Step(0.1f);
  hud->UseQuickSlot(3);
  EXPECT_TRUE(equipment->IsEquipped());
  // 0.2 s later: refused; 0.3 s after the use: clicked again.
  hud->Step(0.2f);
  hud->UseQuickSlot(3);
  EXPECT_TRUE(equipment->IsEquipped());
  hud->Step(0.1f);
  hud->UseQuickSlot(3);
  EXPECT_FALSE(equipment->IsEquipped());
  // A slot bound to nothing held, or outside 0 to 9: nothing.
  hud->Step(1.0f);
  hud->UseQuickSlot(5);
  hud->UseQuickSlot(-1);
  EXPECT_FALSE(equipment->IsEquipped());
}

TEST_F(PlayerHudTest, HeldMessagesStayUntilRemovedAndShownOnesStackUpwards) {
  hud->AddMessage(Message("Held", -1.0f, true));
  hud->AddMessage(Message("Held", -1.0f, true));
  hud->AddMessage(Message("Zero", 0.0f));
  hud->AddMessage(Message("Timed", 5.0f));
  EXPECT_EQ(hud->GetMessages().GetCount(), 3);
  EXPECT_EQ(Shown("Held"), 1);

  player->SetHealth(30);
  SetOil(80.0f);
  DrawOnce();
  std::vector<const TextCall*> lines;
  for (const TextCall& t : rec.texts) {
    if (t.text == "Held" || t.text == "Timed" || t.text == "Zero") lines.push_back(&t);
  }
  ASSERT_EQ(lines.size(), 2u);  // the message of time 0 is never drawn
  EXPECT_EQ(lines[0]->text, "Held");
  EXPECT_NEAR(lines[0]->x, 0.5f, 1e-6f);
  EXPECT_NEAR(lines[0]->y, 0.7f, 1e-6f);
  EXPECT_EQ(lines[1]->text, "Timed");
  EXPECT_LT(lines[1]->y, lines[0]->y);

  // Steps: the held message keeps its time; time 0 is freed at once.
  hud->Step(10.0f);
  EXPECT_EQ(Shown("Held"), 1);
  EXPECT_FLOAT_EQ(hud->GetMessages()[0].time, -1.0f);
  EXPECT_EQ(Shown("Timed"), 0);
  HudAccess::RemoveByText(hud, "Held");
  EXPECT_EQ(Shown("Held"), 0);
  EXPECT_EQ(hud->GetMessages().GetCount(), 3);
}

TEST_F(PlayerHudTest, HealthGaugeSegmentsColoursNumberAndWarning) {
  struct Case {
    int health, maximum;
    int image;  // 0 = no gauge
    uint32_t colour;
    bool warning;
    float offset;
    const char* number;
  } const cases[] = {
      {34, 100, 3, 0xFFFF0000u, false, 0.02f, "34"},   {30, 100, 3, 0xFFFF0000u, true, 0.02f, "30"},
      {4, 10, 4, 0xFFFFF33Au, true, 0.015f, "4"},      {70, 100, 7, 0xFF00FF00u, false, 0.02f, "70"},
      {69, 100, 6, 0xFFFFF33Au, false, 0.02f, "69"},   {100, 100, 10, 0xFF00FF00u, false, 0.03f, "100"},
      {0, 100, 0, 0, true, 0.015f, "0"},               {-5, 100, 0, 0, true, 0.015f, "0"},
      {9, 0, 0, 0, true, 0.015f, "0"},  // health is capped at a maximum of 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.health);
    player->SetMaxHealth(c.maximum);
    player->SetHealth(c.health);
    SetOil(80.0f);
    DrawOnce();
    int gauges = 0;
    for (int n = 1; n <= 10; ++n) {
      char name[32];
      std::snprintf(name, sizeof(name), "Shaderhgauge%02d", n);
      for (const SpriteCall& s : SpritesOf(Fx(name))) {
        if (s.x != 0.0f) continue;  // the oil gauge in the lantern cell
        ++gauges;
        EXPECT_EQ(n, c.image);
        EXPECT_EQ(s.colour.GetDWORD(), c.colour);
        EXPECT_NEAR(s.y, 1.0f - rec.GetAspectRatio() * 0.1929f, 1e-5f);
      }
    }
    EXPECT_EQ(gauges, c.image > 0 ? 1 : 0);
    EXPECT_EQ(Shown("!!! LOW HEALTH WARNING !!!"), c.warning ? 1 : 0);
    const TextCall* number = nullptr;
    for (const TextCall& t : rec.texts) {
      if (t.text == c.number && std::fabs(t.y - (MvKRNPlayerHUD::cfPlayerCellY + 0.01f)) < 1e-5f && t.x < 0.2f)
        number = &t;
    }
    ASSERT_NE(number, nullptr);
    EXPECT_NEAR(number->x, 0.15f - c.offset, 1e-5f);
  }
}

TEST_F(PlayerHudTest, OilGaugeIsMirroredWithOneSegmentPerStartedTenAndWarnsBelowTwenty) {
  struct Case {
    float oil;
    int image;
    uint32_t colour;
    bool warning;
  } const cases[] = {
      {100.0f, 10, 0xFF00FF00u, false}, {91.0f, 10, 0xFF00FF00u, false}, {90.0f, 9, 0xFF00FF00u, false},
      {50.0f, 5, 0xFFFFE63Au, false},   {20.0f, 2, 0xFFFF0000u, false},  {19.9f, 2, 0xFFFF0000u, true},
      {0.5f, 1, 0xFFFF0000u, true},
  };
  player->SetHealth(30);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.oil);
    SetOil(c.oil);
    DrawOnce();
    int gauges = 0;
    for (int n = 1; n <= 10; ++n) {
      char name[32];
      std::snprintf(name, sizeof(name), "Shaderhgauge%02d", n);
      for (const SpriteCall& s : SpritesOf(Fx(name))) {
        if (std::fabs(s.x - 0.85f) > 1e-5f) continue;
        ++gauges;
        EXPECT_EQ(n, c.image);
        EXPECT_EQ(s.colour.GetDWORD(), c.colour);
        EXPECT_FLOAT_EQ(s.uMin, 0.999f);
        EXPECT_FLOAT_EQ(s.uMax, 0.001f);
      }
    }
    EXPECT_EQ(gauges, 1);
    EXPECT_EQ(Shown("!!! LOW OIL WARNING !!!"), c.warning ? 1 : 0);
  }
  // The lantern's flames: two half-transparent layers, step 2 at the
  // default power and never above the strongest image.
  DrawOnce();
  const std::vector<SpriteCall> flames = SpritesOf(Fx("Shaderlamp03"));
  ASSERT_GE(flames.size(), 1u);
  EXPECT_EQ(flames[0].colour.GetDWORD(), 0x80FFFFFFu);
  EXPECT_TRUE(SpritesOf(Fx("Shaderlamp04")).empty());
  player->AdjustLanternPower(1.0f);
  DrawOnce();
  EXPECT_GE(SpritesOf(Fx("Shaderlamp05")).size(), 1u);
  EXPECT_TRUE(SpritesOf(Fx("Shaderlamp01")).empty());
}

TEST_F(PlayerHudTest, AlarmsSoundWhileTheirConditionIsYoungAndNeverWithoutAudio) {
  player->SetMaxHealth(100);
  player->SetHealth(10);
  SetOil(10.0f);
  // Present from the start: silent for two seconds (timers start at -2).
  hud->Step(0.5f);
  DrawOnce();
  const int health = audio.IdOf("Sounds\\lhealth.wav");
  const int oil = audio.IdOf("Sounds\\loil.wav");
  ASSERT_GT(health, 0);
  ASSERT_GT(oil, 0);
  EXPECT_EQ(audio.PlaysOf(health), 0);
  hud->Step(2.0f);
  DrawOnce();
  EXPECT_EQ(audio.PlaysOf(health), 1);
  EXPECT_EQ(audio.PlaysOf(oil), 1);
  // Ten seconds on, the alarms stop; the warnings stay.
  hud->Step(10.0f);
  DrawOnce();
  EXPECT_EQ(audio.PlaysOf(health), 1);
  EXPECT_EQ(Shown("!!! LOW HEALTH WARNING !!!"), 1);
  // Recovered: timer back to 0 and the warning gone.
  player->SetHealth(90);
  SetOil(90.0f);
  hud->Step(0.1f);
  DrawOnce();
  EXPECT_FLOAT_EQ(hud->GetLowHealthTimer(), 0.0f);
  EXPECT_FLOAT_EQ(hud->GetLowOilTimer(), 0.0f);
  EXPECT_EQ(Shown("!!! LOW HEALTH WARNING !!!"), 0);
  EXPECT_EQ(Shown("!!! LOW OIL WARNING !!!"), 0);

  // Without an audio device: the warnings come, no sound is touched.
  MvKRNPlayerHUD::ReleaseSounds();
  worldtest::ScopedEngineSlot<MvAudioMgrBase> noAudio(worldtest::WorldEngineSlots::AudioSlot(), nullptr);
  const size_t plays = audio.plays.size();
  player->SetHealth(3);
  hud->Step(1.0f);
  hud->Step(1.0f);
  DrawOnce();
  EXPECT_EQ(Shown("!!! LOW HEALTH WARNING !!!"), 1);
  EXPECT_EQ(audio.plays.size(), plays);
  EXPECT_FALSE(MvKRNPlayerHUD::miLowHealthSFX.Ready());
}

TEST_F(PlayerHudTest, TheExperiencePieAndStatsBarFollowRanksAndLevelUps) {
  player->SetHealth(30);
  SetOil(80.0f);
  // Rank 1 spans 0 to 100: 50 points are two fifths.
  player->AddXP(50);
  DrawOnce();
  EXPECT_EQ(SpritesOf(Fx("ShaderXPPie02")).size(), 1u);
  EXPECT_TRUE(SpritesOf(Fx("ShaderXPPie05")).empty());
  ASSERT_NE(Text("Rank1 (50/100)"), nullptr);
  EXPECT_NEAR(Text("Rank1 (50/100)")->x, 0.25f, 1e-6f);
  EXPECT_EQ(SpritesOf(Fx("ShaderStatBar")).size(), 1u);
  EXPECT_EQ(SpritesOf(Fx("ShaderPlayerCell")).size(), 1u);
  EXPECT_EQ(SpritesOf(Fx("ShaderLanternCell")).size(), 1u);

  // A level-up shows the full pie for five seconds and its two messages.
  player->AddXP(60);
  EXPECT_EQ(player->GetRank(), 2);
  EXPECT_FLOAT_EQ(hud->GetLevelUpTimer(), 5.0f);
  EXPECT_EQ(Shown("!!! LEVEL UP !!!"), 1);
  DrawOnce();
  EXPECT_EQ(SpritesOf(Fx("ShaderXPPie05")).size(), 1u);
  hud->Step(5.1f);
  DrawOnce();
  EXPECT_TRUE(SpritesOf(Fx("ShaderXPPie05")).empty());
  EXPECT_EQ(Shown("!!! LEVEL UP !!!"), 0);
}

TEST_F(PlayerHudTest, TooltipsStandNextToTheCursorOverTheirValues) {
  ASSERT_NO_FATAL_FAILURE(AddGameCursor());
  player->SetMaxHealth(100);
  player->SetHealth(80);
  SetOil(50.0f);
  const float cellY = 1.0f - rec.GetAspectRatio() * 0.1929f;
  struct Case {
    float cx, cy;
    const char* text;
    float dy;  // the tooltip's offset by the cursor height: -1 above, +1 below
    eFontFormatFlags flags;
  } const cases[] = {
      {0.56f, 0.96f, "Strength", -1.0f, FFF_Centre},
      {0.70f, 0.96f, "Speed", -1.0f, FFF_Centre},
      {0.15f, cellY + 0.01f, "Health: (80/100)", 1.0f, FFF_Centre},
      {0.90f, 0.85f, "Lantern: (3/5)", 1.0f, FFF_Right},
      {0.85f, cellY + 0.01f, "Oil: (50/100)", 1.0f, FFF_Right},
  };
  const char* const all[] = {"Strength", "Attack", "Speed", "Defence", "Health: (80/100)", "Lantern: (3/5)",
                             "Oil: (50/100)"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    cursor->CursorScreenX() = c.cx * static_cast<float>(device.GetWidth());
    cursor->CursorScreenY() = c.cy * static_cast<float>(device.GetHeight());
    const float cx = cursor->CursorScreenX() / static_cast<float>(device.GetWidth());
    const float cy = cursor->CursorScreenY() / static_cast<float>(device.GetHeight());
    DrawOnce();
    for (const char* other : all) EXPECT_EQ(Text(other) != nullptr, std::string(other) == c.text) << other;
    const TextCall* tip = Text(c.text);
    ASSERT_NE(tip, nullptr);
    EXPECT_NEAR(tip->x, cx + cursor->GetCursorWidth(), 1e-5f);
    EXPECT_NEAR(tip->y, cy + c.dy * cursor->GetCursorHeight(), 1e-5f);
    EXPECT_EQ(tip->flags, c.flags);
  }
}

// A modal question covers the display: no caption of what lies below it,
// neither the hovered cell's nor a value's tooltip, even though the display
// is not stepped (so its cells keep the hover they had) while it is shown.
TEST_F(PlayerHudTest, NothingBelowAModalQuestionShowsACaption) {
  ASSERT_NO_FATAL_FAILURE(AddGameCursor());
  ASSERT_GE(Give("Blade"), 0);
  player->SetMaxHealth(100);
  player->SetHealth(80);
  const float cellY = 1.0f - rec.GetAspectRatio() * 0.1929f;
  // The cell's caption stands at (0.5, 0.75).
  auto cellCaption = [this] {
    for (const TextCall& t : rec.texts) {
      if (std::fabs(t.x - 0.5f) < 1e-5f && std::fabs(t.y - 0.75f) < 1e-5f) return true;
    }
    return false;
  };
  const struct {
    float cx, cy;
    const char* tooltip;  // null: the cell's caption
  } hovers[] = {{0.26f, 0.81f, nullptr}, {0.56f, 0.96f, "Strength"}, {0.15f, cellY + 0.01f, "Health: (80/100)"}};
  for (const auto& h : hovers) {
    SCOPED_TRACE(h.tooltip ? h.tooltip : "cell caption");
    cursor->CursorScreenX() = h.cx * static_cast<float>(device.GetWidth());
    cursor->CursorScreenY() = h.cy * static_cast<float>(device.GetHeight());
    hud->Step(0.01f);
    auto shown = [&] { return h.tooltip ? Text(h.tooltip) != nullptr : cellCaption(); };
    DrawOnce();
    ASSERT_TRUE(shown());

    MvUIControl* question = new MvUIControl();
    question->Init();
    question->SetArea(0.3f, 0.3f, 0.4f, 0.2f);
    gameHud->AddChildControl(question);
    question->SetModal(true);
    gameHud->SetCursor(cursorIndex);  // the menu controller may have chosen another
    DrawOnce();
    EXPECT_FALSE(shown());
    question->SetModal(false);
    gameHud->SetCursor(cursorIndex);
    DrawOnce();
    EXPECT_TRUE(shown());
  }
}

TEST_F(PlayerHudTest, AnOwnerThatIsNoPlayerDrawsOnlyTheControlsAndRunsNoAlarms) {
  MvKRNActor* goblin = SpawnActor("Goblin", 5, 5);
  ASSERT_NE(goblin, nullptr);
  hud->SetHUDOwner(goblin->GetID());
  goblin->SetHealth(1);
  hud->Step(1.0f);
  EXPECT_FLOAT_EQ(hud->GetLowHealthTimer(), -2.0f);
  DrawOnce();
  EXPECT_EQ(SpritesOf(Fx("ShaderInvCellBackFX")).size(), 20u);
  EXPECT_TRUE(SpritesOf(Fx("ShaderPlayerCell")).empty());
  EXPECT_TRUE(rec.texts.empty());
}

TEST_F(PlayerHudTest, ThePlayersStepStepsItsDisplayAndThePlayingStateHelperDrawsIt) {
  ASSERT_EQ(MvKRNPlayerHUD::OfRunningPlayer(), hud);
  hud->AddMessage(Message("Hello", 1.0f));
  player->Step(0.5f);
  EXPECT_FLOAT_EQ(hud->GetMessages()[0].time, 0.5f);
  rec.Forget();
  MvKRNPlayerHUD::DrawPlayerHUD(&rec);
  EXPECT_NE(Text("Hello"), nullptr);
  // Twenty cells and the ten quick-slot squares.
  EXPECT_EQ(SpritesOf(Fx("ShaderInvCellBackFX")).size(), 30u);

  // Once the player is gone there is nothing to step or draw.
  player->Destroy();
  EXPECT_EQ(MvKRNPlayerHUD::OfRunningPlayer(), nullptr);
  rec.Forget();
  MvKRNPlayerHUD::DrawPlayerHUD(&rec);
  EXPECT_TRUE(rec.sprites.empty());
}

// ---- The message record -----------------------------------------------------------

TEST_F(PlayerHudTest, MessagesCompareByCountsAndDrawTextOrAnIconRow) {
  MvKRNPlayerMsg a = Message("Made", 5.0f);
  a.icons.Add(11);
  MvKRNPlayerMsg b = a;
  b.icons[0] = 99;
  EXPECT_TRUE(a == b);
  b.icons.Add(12);
  EXPECT_FALSE(a == b);
  MvKRNPlayerMsg held = a;
  held.held = true;
  EXPECT_FALSE(a == held);
  held.Step(3.0f);
  EXPECT_FLOAT_EQ(held.time, 5.0f);
  a.Step(3.0f);
  EXPECT_FLOAT_EQ(a.time, 2.0f);

  // Icons without a result icon: a centred text line at (x, y).
  float y = 0.3f;
  rec.Forget();
  a.Draw(&rec, 0.2f, y);
  ASSERT_EQ(rec.texts.size(), 1u);
  EXPECT_EQ(rec.texts[0].text, "Made");
  EXPECT_EQ(rec.texts[0].flags, FFF_Centre);
  EXPECT_FLOAT_EQ(y, 0.3f);
  EXPECT_GT(MvKRNPlayerMsg::miEqualsFX, 3);

  // One icon and a result: three cells centred on the screen, one line up;
  // before any cell is drawn the cell background is not registered (0).
  a.resultIcon = 21;
  y = 0.3f;
  rec.Forget();
  a.Draw(&rec, 0.2f, y);
  EXPECT_TRUE(rec.texts.empty());
  EXPECT_LT(y, 0.3f);
  ASSERT_EQ(rec.sprites.size(), 5u);
  const float xs[] = {0.42f, 0.42f, 0.475f, 0.53f, 0.53f};
  const uint32_t fxs[] = {0u, 11u, static_cast<uint32_t>(MvKRNPlayerMsg::miEqualsFX), 0u, 21u};
  const uint32_t colours[] = {0x80FFFFFFu, kWhite, 0x80FFFFFFu, 0x80FFFFFFu, kWhite};
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(rec.sprites[i].x, xs[i], 1e-5f) << i;
    EXPECT_FLOAT_EQ(rec.sprites[i].y, y) << i;
    EXPECT_EQ(rec.sprites[i].fx, fxs[i]) << i;
    EXPECT_EQ(rec.sprites[i].colour.GetDWORD(), colours[i]) << i;
  }
}

}  // namespace
