// The player's display at the top of the screen: the weapon panel with the
// first weapon's icon, values, tooltips and the icons of its hit effects and
// edges, and the quick-slot bar with the bound items' icons, the digit keys
// and the difficulty markers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/MvEngine.h"
#include "engine/ui_render_fixture.h"
#include "game/frontend/MvKRNInvItemCtrl.h"
#include "game/frontend/MvKRNPlayerHUD.h"
#include "game/frontend/MvKRNPlayerMsg.h"
#include "game/player_test_support.h"
#include "game/world/MvKRNWeapon.h"

namespace {

using uitest::SpriteCall;
using uitest::TextCall;

// Fully opaque white; the icons of the weapon panel and the items on the quick-slot bar are
// expected in this colour.
const uint32_t kWhite = 0xFFFFFFFFu;
// The same white with 0x80 in its top byte, the colour the bar's cell backgrounds and the
// difficulty markers are drawn in.
const uint32_t kFaded = 0x80FFFFFFu;

// Each test spawns a player from the definitions written in SetUp, draws only that player's HUD
// into a recording device, and then picks the recorded sprites and texts out by effector and by
// height on the screen.
class WeaponPanelTest : public playertest::PlayerWorld {
protected:
  void SetUp() override {
    // The base world has to exist first, since Map() and the media files used below come from it.
    playertest::PlayerWorld::SetUp();
    // Icons are process-wide: every test starts with none.
    for (int* fx : {&MvKRNPlayerHUD::miDefIconFX, &MvKRNPlayerHUD::miFistIconFX, &MvKRNPlayerHUD::miHealthIconFX,
                    &MvKRNPlayerHUD::miLanternCellFX, &MvKRNPlayerHUD::miOilIconFX, &MvKRNPlayerHUD::miPlayerCellFX,
                    &MvKRNPlayerHUD::miRankIconFX, &MvKRNPlayerHUD::miSpdIconFX, &MvKRNPlayerHUD::miStatsBarFX,
                    &MvKRNPlayerHUD::miStatsCellFX, &MvKRNPlayerHUD::miStrIconFX, &MvKRNPlayerHUD::miToHitIconFX,
                    &MvKRNPlayerMsg::miEqualsFX})
      *fx = 0;
    // Sounds are released both here and in TearDown, so that sounds loaded by one test do not
    // carry over into the next.
    MvKRNPlayerHUD::ReleaseSounds();
    // Stinger has a fractional damage, speed 1.5, one hit effect with a parameter and an edge.
    // Burner has two parenthesised effects, Longbow fires Bolt stacks, Wand is a plain item, and
    // Paw has no HUD icon, so the Pawed player type touches with a weapon that has none.
    WriteMediaFile("Config\\f5.cfg",
                   "[Stinger]\nType=MvKRNWeapon\nText=Stinger\nEquipsOn=Hand\nDamage=7.9\nSpeed=1.5\n"
                   "HitEffects=Poison(0.5)\nEdge=Sharp\nHUDIcon=Textures\\icons\\stinger.tga\n"
                   "[Burner]\nType=MvKRNWeapon\nText=Burner\nEquipsOn=Hand\nDamage=1\nSpeed=1\n"
                   "HitEffects=Burn(1)Hot(2)\nHUDIcon=Textures\\icons\\burner.tga\n"
                   "[Longbow]\nType=MvKRNRangedWeapon\nText=Longbow\nEquipsOn=Hand\nDamage=4\nSpeed=1\nRange=5\n"
                   "AmmoType=Bolt\nHUDIcon=Textures\\icons\\bow.tga\n"
                   "[Bolt]\nType=MvKRNWeapon\nText=Bolt\nDamage=2\nStackSize=20\nHUDIcon=Textures\\icons\\arrow.tga\n"
                   "[Wand]\nType=MvKRNItem\nText=Wand\nHUDIcon=Textures\\icons\\wand.tga\n"
                   "[Paw]\nType=MvKRNWeapon\nText=Paw\nDamage=1\nSpeed=1\n"
                   "[Pawed]\nType=Lamplighter\nTouch=Paw\n");
    // The test's own file comes last in the list; LoadObjectConfig then reads the definitions from
    // all three files.
    krntest::TestMap::SetConfigFiles({"Config\\w2.cfg", "Config\\w4.cfg", "Config\\f5.cfg"});
    Map()->LoadObjectConfig();
    // The device is initialised after the definitions are loaded; if it fails, the test stops
    // here.
    ASSERT_TRUE(rec.Init());
  }
  void TearDown() override {
    // Reverse of SetUp: sounds first, then the device, then the world.
    MvKRNPlayerHUD::ReleaseSounds();
    rec.Exit();
    playertest::PlayerWorld::TearDown();
  }

  // Sets player and hud, which every other helper uses, so each test calls it before anything
  // else.
  void Spawn(const char* type) {
    player = SpawnPlayer(type);
    ASSERT_NE(player, nullptr);
    hud = player->GetPlayerHUD();
    ASSERT_NE(hud, nullptr);
  }
  // Gives the player an item of the definition; the item.
  MvDemoEntity* Give(const char* type) {
    // The item is added to the map before the inventory takes it by its ID; a negative result from
    // AddToInventory counts as a failure.
    MvDemoEntity* item = Map()->SpawnScripted(MvStringT<char>(type));
    EXPECT_NE(item, nullptr) << type;
    if (!item) return nullptr;
    Map()->AddObject(item);
    EXPECT_GE(player->AddToInventory(item->GetID()), 0) << type;
    return item;
  }
  // SafeCast yields null for a definition that is not a weapon. Equipping with true is expected to
  // succeed, after which the weapon becomes GetWeapon(0) in the tests below.
  MvKRNWeapon* Wield(const char* type) {
    MvKRNWeapon* weapon = static_cast<MvKRNWeapon*>(Give(type)->SafeCast(&MvKRNWeapon::Type));
    EXPECT_NE(weapon, nullptr);
    if (weapon) {
      EXPECT_TRUE(weapon->Equip(player, true));
    }
    return weapon;
  }
  // x and y are fractions of the screen that are turned into pixels; on a 1000-pixel-wide device,
  // x 0.03 becomes 30. A cursor is created only when the game HUD has none, and later calls move
  // that same one.
  void PointAt(float x, float y) {
    MvHUD* gameHud = game->GetHUD();
    ASSERT_NE(gameHud, nullptr);
    if (!gameHud->GetCursor(-1)) gameHud->SetCursor(gameHud->AddCursor(MvStringT<char>("Textures\\cursor.tga"), 0.0f, 0.0f));
    cursor = gameHud->GetCursor(-1);
    ASSERT_NE(cursor, nullptr);
    cursor->CursorScreenX() = x * static_cast<float>(rec.GetWidth());
    cursor->CursorScreenY() = y * static_cast<float>(rec.GetHeight());
  }

  void DrawOnce() {
    // Clears the records of the last draw, so each call sees the calls of exactly one draw.
    rec.Forget();
    hud->Draw(&rec);
  }
  // The id the device gives the named effector, compared against each sprite's fx.
  uint32_t Fx(const std::string& name) { return rec.FXMgr()->GetEffector(MvStringT<char>(name.c_str())); }
  std::vector<SpriteCall> SpritesOf(uint32_t fx, float maxY = 2.0f) const {
    std::vector<SpriteCall> out;
    for (const SpriteCall& s : rec.sprites) {
      // An fx of 0 matches nothing, so an effector that was never created cannot pass as found.
      // The default maxY of 2.0 keeps every height, while 0.5 keeps only the top half.
      if (fx != 0 && s.fx == fx && s.y < maxY) out.push_back(s);
    }
    return out;
  }
  // The first text drawn in the top half of the screen that reads text.
  const TextCall* Text(const std::string& text) const {
    for (const TextCall& t : rec.texts) {
      if (t.text == text && t.y < 0.5f) return &t;
    }
    return nullptr;
  }
  // The texts drawn in the weapon panel, below the quick-slot digits.
  std::vector<std::string> TopTexts(float maxY) const {
    std::vector<std::string> out;
    for (const TextCall& t : rec.texts) {
      // The lower bound leaves out the quick-slot digits at y 0.01; the upper bound is the panel
      // scale p.
      if (t.y > 0.02f && t.y < maxY) out.push_back(t.text);
    }
    return out;
  }

  uitest::UiRecordingDevice rec;
  MvKRNPlayer* player = nullptr;
  MvKRNPlayerHUD* hud = nullptr;
  MvCursor* cursor = nullptr;
};

TEST_F(WeaponPanelTest, WeaponPanelShowsIconValuesAndSpecialSymbols) {
  Spawn("Lamplighter");
  MvKRNWeapon* stinger = Wield("Stinger");
  ASSERT_NE(stinger, nullptr);
  ASSERT_EQ(player->GetWeapon(0), stinger);
  DrawOnce();
  const float aspect = rec.GetAspectRatio();
  // p scales the panel's heights; every vertical position in these tests is a fraction of it.
  const float p = aspect * 0.2f;

  const std::vector<SpriteCall> panel = SpritesOf(Fx("ShaderStatsCell"));
  ASSERT_EQ(panel.size(), 1u);
  EXPECT_NEAR(panel[0].x, 0.0f, 1e-6f);
  EXPECT_NEAR(panel[0].h, aspect * 0.33f, 1e-5f);
  const std::vector<SpriteCall> icon = SpritesOf(stinger->GetHUDEffector(), 0.5f);
  ASSERT_EQ(icon.size(), 1u);
  EXPECT_NEAR(icon[0].x, 0.04f, 1e-6f);
  EXPECT_NEAR(icon[0].y, 0.06f, 1e-6f);
  EXPECT_NEAR(icon[0].h, aspect * 0.08f, 1e-5f);
  // A weapon that has its own icon draws no fist.
  EXPECT_TRUE(SpritesOf(Fx("ShaderFistIcon")).empty());

  // The poison icon without its parameter, then the edge, one spacing apart.
  const std::vector<SpriteCall> poison =
      SpritesOf(Fx("WeaponSpecialTextures\\icons\\mutators\\MUTPoison.tga"));
  const std::vector<SpriteCall> edge =
      SpritesOf(Fx("WeaponSpecialTextures\\icons\\mutators\\edges\\Sharp.tga"));
  ASSERT_EQ(poison.size(), 1u);
  ASSERT_EQ(edge.size(), 1u);
  EXPECT_NEAR(poison[0].x, 0.012f, 1e-6f);
  // The edge follows one spacing, aspect * 0.06, to the right of the hit effect.
  EXPECT_NEAR(edge[0].x, 0.012f + aspect * 0.06f, 1e-5f);
  EXPECT_NEAR(poison[0].y, p * 0.67f, 1e-5f);
  EXPECT_NEAR(poison[0].w, 0.05f, 1e-6f);
  EXPECT_EQ(poison[0].colour.GetDWORD(), kWhite);

  // Speed 1.5 shows 15; damage points are truncated; no ammunition number.
  const TextCall* speed = Text("15");
  ASSERT_NE(speed, nullptr);
  EXPECT_NEAR(speed->x, 0.1618f, 1e-6f);
  EXPECT_NEAR(speed->y, p * 0.52f, 1e-5f);
  MvKRNDamage packet;
  stinger->GetWeaponDamage(packet);
  // Requires a fraction above one half so that truncating differs from rounding: 7.9 gives 7,
  // never 8.
  ASSERT_GT(packet.GetPoints() - static_cast<float>(static_cast<int>(packet.GetPoints())), 0.5f);
  const TextCall* damage = Text(std::to_string(static_cast<int>(packet.GetPoints())));
  ASSERT_NE(damage, nullptr);
  EXPECT_NEAR(damage->x, 0.09f, 1e-6f);
  EXPECT_NEAR(damage->y, p * 0.819f, 1e-5f);
  // Only speed and damage are drawn in the panel band.
  EXPECT_EQ(TopTexts(p).size(), 2u);
  // No cursor: no tooltip at all.
  EXPECT_EQ(Text("Poison(0.5)"), nullptr);
}

TEST_F(WeaponPanelTest, HoveringShowsTheFullEffectTextAndTheValueTips) {
  Spawn("Lamplighter");
  ASSERT_NE(Wield("Stinger"), nullptr);
  const float p = rec.GetAspectRatio() * 0.2f;
  // Lands inside the poison icon, which spans x 0.012 to 0.062, just below its top.
  PointAt(0.03f, p * 0.67f + 0.02f);
  DrawOnce();
  const TextCall* tip = Text("Poison(0.5)");
  ASSERT_NE(tip, nullptr);
  // The tip sits one cursor size to the right of and below the cursor, both in screen fractions.
  EXPECT_NEAR(tip->x, cursor->CursorScreenX() / rec.GetWidth() + cursor->GetCursorWidth(), 1e-5f);
  EXPECT_NEAR(tip->y, cursor->CursorScreenY() / rec.GetHeight() + cursor->GetCursorHeight(), 1e-5f);
  EXPECT_EQ(Text("Sharp"), nullptr);

  const struct {
    float x, y;
    const char* tip;
  } cases[] = {{0.09f, p * 0.819f, "Damage"}, {0.1618f, p * 0.52f, "Speed"}, {0.15f, p * 0.215f, "Ammo"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tip);
    PointAt(c.x, c.y + 0.01f);
    DrawOnce();
    for (const auto& other : cases) EXPECT_EQ(Text(other.tip) != nullptr, other.tip == c.tip) << other.tip;
  }
}

TEST_F(WeaponPanelTest, EveryParenthesisedPartLeavesTheIconPath) {
  Spawn("Lamplighter");
  ASSERT_NE(Wield("Burner"), nullptr);
  DrawOnce();
  // Both parenthesised parts, "(1)" and "(2)", are dropped and the two names are joined: Burn and
  // Hot become MUTBurnHot.
  EXPECT_EQ(SpritesOf(Fx("WeaponSpecialTextures\\icons\\mutators\\MUTBurnHot.tga")).size(), 1u);
}

TEST_F(WeaponPanelTest, ABowCountsTheCarriedArrowsOnlyWhileLoaded) {
  Spawn("Lamplighter");
  // The bolts are given before the bow is equipped, so they are already carried when it loads.
  for (int i = 0; i < 12; ++i) ASSERT_NE(Give("Bolt"), nullptr);
  MvKRNWeapon* bow = Wield("Longbow");
  ASSERT_NE(bow, nullptr);
  ASSERT_EQ(player->GetWeapon(0), bow);
  DrawOnce();
  const float p = rec.GetAspectRatio() * 0.2f;
  const TextCall* ammo = Text("12");
  ASSERT_NE(ammo, nullptr);
  EXPECT_NEAR(ammo->x, 0.1512f, 1e-6f);
  EXPECT_NEAR(ammo->y, p * 0.215f, 1e-5f);
  EXPECT_EQ(ammo->flags, FFF_Left);
  // Ammunition is a third text beside speed and damage.
  EXPECT_EQ(TopTexts(p).size(), 3u);

  // The bolts are gone: nothing is loaded and no number is drawn.
  while (player->Inventory().GetNumItemsOfType("Bolt") > 0) {
    // Removed one at a time until no Bolt is left, whatever their stacking.
    player->Inventory().RemoveItem(player->Inventory().ContainsItemOfType("Bolt"));
  }
  ASSERT_EQ(player->Inventory().GetNumItemsOfType("Bolt"), 0);
  ASSERT_EQ(player->GetWeapon(0), bow);
  DrawOnce();
  EXPECT_EQ(TopTexts(p).size(), 2u);
}

TEST_F(WeaponPanelTest, ATouchWeaponWithoutIconShowsTheFist) {
  Spawn("Pawed");
  ASSERT_NE(player->GetWeapon(0), nullptr);
  DrawOnce();
  const std::vector<SpriteCall> fist = SpritesOf(Fx("ShaderFistIcon"));
  // The fist takes the place of the weapon icon at x 0.04.
  ASSERT_EQ(fist.size(), 1u);
  EXPECT_NEAR(fist[0].x, 0.04f, 1e-6f);
  EXPECT_EQ(fist[0].colour.GetDWORD(), kWhite);
}

TEST_F(WeaponPanelTest, QuickSlotBarShowsBoundItemsDigitsAndNothingForFreeSlots) {
  Spawn("Lamplighter");
  MvDemoEntity* first = Give("Stinger");
  MvDemoEntity* second = Give("Stinger");
  MvDemoEntity* wand = Give("Wand");
  ASSERT_TRUE(first && second && wand);
  hud->SetQuickSlot(0, MvStringT<char>("Stinger"));
  hud->SetQuickSlot(1, MvStringT<char>("Wand"));
  DrawOnce();
  const float aspect = rec.GetAspectRatio();

  const std::vector<SpriteCall> backs = SpritesOf(Fx("ShaderInvCellBackFX"), 0.5f);
  ASSERT_EQ(backs.size(), 10u);
  for (int i = 0; i < 10; ++i) {
    // Ten cells 0.04 wide starting at 0.3, so the last one starts at 0.66 and the bar ends at
    // 0.70.
    EXPECT_NEAR(backs[i].x, 0.3f + 0.04f * i, 1e-5f) << i;
    EXPECT_NEAR(backs[i].y, 0.01f, 1e-6f);
    EXPECT_NEAR(backs[i].w, 0.04f, 1e-6f);
    EXPECT_NEAR(backs[i].h, aspect * 0.04f, 1e-5f);
    EXPECT_EQ(backs[i].colour.GetDWORD(), kFaded);
  }
  // Slot 0 sits rightmost; both cells holding its type draw there.
  const std::vector<SpriteCall> stingers = SpritesOf(first->GetHUDEffector(), 0.5f);
  ASSERT_EQ(stingers.size(), 2u);
  // Both carried stingers match slot 0's type, so both icons land on the last cell, 0.3 + 0.04 *
  // 9.
  for (const SpriteCall& s : stingers) EXPECT_NEAR(s.x, 0.66f, 1e-5f);
  const std::vector<SpriteCall> wands = SpritesOf(wand->GetHUDEffector(), 0.5f);
  ASSERT_EQ(wands.size(), 1u);
  EXPECT_NEAR(wands[0].x, 0.3f, 1e-5f);
  EXPECT_EQ(wands[0].colour.GetDWORD(), kWhite);
  // The free slots draw nothing over their backgrounds.
  int onBar = 0;
  for (const SpriteCall& s : rec.sprites) {
    if (s.y < 0.05f && s.y > 0.005f) ++onBar;
  }
  // 13 = 10 backgrounds + 2 stinger icons + 1 wand icon; any sprite drawn for a free slot would
  // raise the count.
  EXPECT_EQ(onBar, 13);

  // Digits 1 to 9, then 0.
  std::vector<std::string> digits;
  for (const TextCall& t : rec.texts) {
    if (t.y > 0.0099f && t.y < 0.0101f) {
      digits.push_back(t.text);
      // Each digit starts 0.004 inside its cell, in drawing order; the tenth cell is labelled 0.
      EXPECT_NEAR(t.x, 0.3f + 0.04f * static_cast<float>(digits.size() - 1) + 0.004f, 1e-5f);
      EXPECT_EQ(t.flags, FFF_Left);
    }
  }
  EXPECT_EQ(digits, (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"}));
}

TEST_F(WeaponPanelTest, DifficultyMarkersFlankTheBar) {
  Spawn("Lamplighter");
  const float s = 0.04f;
  const struct {
    int difficulty;
    const char* fx;
    std::vector<float> xs;
  } cases[] = {{0, "ShaderDiffMode", {0.26f, 0.70f}},
               {1, nullptr, {}},
               {2, "ShaderDiffModeSkulls", {0.26f, 0.70f}},
               {3, "ShaderDiffModeSkulls", {0.26f, 0.70f, 0.22f, 0.74f}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.difficulty);
    game->setDifficulty(c.difficulty);
    DrawOnce();
    const std::vector<SpriteCall> easy = SpritesOf(Fx("ShaderDiffMode"));
    const std::vector<SpriteCall> skulls = SpritesOf(Fx("ShaderDiffModeSkulls"));
    // For difficulty 1, fx is null, so skulls is checked against an empty list and the easy
    // markers must be absent.
    const std::vector<SpriteCall>& shown = c.fx && std::string(c.fx) == "ShaderDiffMode" ? easy : skulls;
    const std::vector<SpriteCall>& hidden = c.fx && std::string(c.fx) == "ShaderDiffMode" ? skulls : easy;
    EXPECT_TRUE(hidden.empty());
    ASSERT_EQ(shown.size(), c.xs.size());
    for (size_t i = 0; i < shown.size(); ++i) {
      EXPECT_NEAR(shown[i].x, c.xs[i], 1e-5f);
      EXPECT_NEAR(shown[i].y, 0.01f, 1e-6f);
      EXPECT_NEAR(shown[i].w, s, 1e-6f);
      EXPECT_EQ(shown[i].colour.GetDWORD(), kFaded);
    }
  }
}

}  // namespace
