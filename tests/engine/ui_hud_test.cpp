// Heads-up display and cursors: hot spots in pixels, switching cursors
// without moving the hot spot, the rollover of controls under the game's
// current cursor, and the cursor drawn on top of the display.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/MvVector.h"
#include "engine/MvApplication.h"
#include "engine/MvEngine.h"
#include "engine/ui/MvGUI.h"
#include "engine/ui/MvHUD.h"
#include "engine/ui/MvUIButtons.h"
#include "engine/ui/MvUIListBox.h"
#include "ui_render_fixture.h"
#include "ui_test_controls.h"

namespace {

using uitest::CountedControl;

// The same path names both the cursor's texture and, with a prefix, its effect, so tests look both
// up through this constant.
const char* const kArrow = "Textures\\ui\\arrow.tga";

// A running game whose heads-up display belongs to the fixture's manager.
class UiHudTest : public uitest::UiFixture {
protected:
  // Each test gets a freshly spawned game made the engine's application. The game's HUD is the
  // display under test, and a failed spawn or missing HUD stops the test in setup.
  void SetUp() override {
    UiFixture::SetUp();
    game.reset(Engine().Spawn<MvGame>("MvGame"));
    ASSERT_NE(game, nullptr);
    useGame = std::make_unique<mvtest::ScopedEngineApp>(game.get());
    game->Init();
    hud = game->GetHUD();
    ASSERT_NE(hud, nullptr);
  }
  // The scoped application is reset before the game is deleted, so the engine never refers to a
  // freed game. The base teardown runs last.
  void TearDown() override {
    useGame.reset();
    game.reset();
    UiFixture::TearDown();
  }

  // A cursor with its hot spot at (hotX, hotY) of its size, made current,
  // whose hot spot lies at the pixel (px, py).
  MvCursor* PointAt(float hotX, float hotY, float px, float py) {
    const int index = hud->AddCursor(MvStringT<char>(kArrow), hotX, hotY);
    hud->SetCursor(index);
    MvCursor* cursor = hud->GetCursor(-1);
    const MvVector hot = cursor->GetClickPoint();
    cursor->CursorScreenX() = px - hot.x;
    cursor->CursorScreenY() = py - hot.y;
    return cursor;
  }

  // The fixture owns the game. hud is borrowed from it and is only valid while game lives.
  std::unique_ptr<MvGame> game;
  std::unique_ptr<mvtest::ScopedEngineApp> useGame;
  MvHUD* hud = nullptr;
};

TEST_F(UiHudTest, AddedCursorsAreBlendedSpritesThatDoNotBecomeCurrent) {
  // Added cursors are numbered from 0 in order, and neither becomes current, so GetCursor(-1) is
  // still null.
  EXPECT_EQ(hud->AddCursor(MvStringT<char>(kArrow), 0.5f, 0.5f), 0);
  EXPECT_EQ(hud->AddCursor(MvStringT<char>("Textures\\ui\\hand.tga"), 0.0f, 0.0f), 1);
  EXPECT_EQ(hud->GetCursor(-1), nullptr);

  MvCursor* arrow = hud->GetCursor(0);
  ASSERT_NE(arrow, nullptr);
  // The cursor's effect is named by prefixing "Cur" to its texture path. The test checks the
  // effect's flags and that its first pass uses that texture.
  const uint32_t fx = device.Effects().GetEffector(MvStringT<char>("CurTextures\\ui\\arrow.tga"));
  EXPECT_EQ(static_cast<uint32_t>(arrow->GetCursorFX()), fx);
  ASSERT_NE(device.Effects().Get(fx), nullptr);
  EXPECT_EQ(device.Effects().Get(fx)->passes[0].flags, 4u);
  EXPECT_EQ(device.Effects().Get(fx)->passes[0].texture, device.Textures().StaticIndex(kArrow));
  EXPECT_FLOAT_EQ(arrow->GetCursorWidth(), 0.05f);
  EXPECT_FLOAT_EQ(arrow->GetCursorHeight(), 0.05f);

  // On an 800 x 600 device the middle of the cursor is 20 by 15 pixels in.
  const MvVector hot = arrow->GetClickPoint();
  EXPECT_FLOAT_EQ(hot.x, 20.0f);
  EXPECT_FLOAT_EQ(hot.y, 15.0f);

  // Indices past the end and negatives other than -1 give null.
  for (int bad : {2, -2, 100}) EXPECT_EQ(hud->GetCursor(bad), nullptr) << bad;
  // With no render device, AddCursor fails with -1 and adds nothing, and the click point of an
  // existing cursor becomes the zero vector.
  mvtest::ScopedEngineRender none(nullptr);
  EXPECT_EQ(hud->AddCursor(MvStringT<char>(kArrow), 0.0f, 0.0f), -1);
  EXPECT_EQ(hud->GetCursor(2), nullptr);
  EXPECT_EQ(arrow->GetClickPoint(), MvVector(0.0f, 0.0f, 0.0f));
}

TEST_F(UiHudTest, SwitchingCursorsKeepsTheHotSpotInPlace) {
  hud->AddCursor(MvStringT<char>(kArrow), 0.0f, 0.0f);
  hud->AddCursor(MvStringT<char>("Textures\\ui\\hand.tga"), 0.5f, 0.5f);
  hud->SetCursor(0);
  hud->GetCursor(0)->CursorScreenX() = 100.0f;
  hud->GetCursor(0)->CursorScreenY() = 100.0f;

  // The hand's hot spot is (20, 15) pixels in and the arrow's is (0, 0), so keeping the hot spot
  // at (100, 100) puts the hand's corner at (80, 85).
  hud->SetCursor(1);
  ASSERT_EQ(hud->GetCursor(-1), hud->GetCursor(1));
  EXPECT_FLOAT_EQ(hud->GetCursor(1)->CursorScreenX(), 80.0f);
  EXPECT_FLOAT_EQ(hud->GetCursor(1)->CursorScreenY(), 85.0f);

  // Out-of-range indices, including -1 here, are ignored, and the current cursor stays the hand.
  for (int bad : {2, -1, -7}) {
    hud->SetCursor(bad);
    EXPECT_EQ(hud->GetCursor(-1), hud->GetCursor(1)) << bad;
  }
  // The arrow's hot spot is its corner, so switching back puts it at (100, 100) again.
  hud->SetCursor(0);
  EXPECT_FLOAT_EQ(hud->GetCursor(0)->CursorScreenX(), 100.0f);
  EXPECT_FLOAT_EQ(hud->GetCursor(0)->CursorScreenY(), 100.0f);
}

TEST_F(UiHudTest, CentringDropsTheOddPixel) {
  // The odd size makes the halves 511.5 and 383.5, which Centre cuts to whole pixels.
  device.SetSize(1023, 767);
  hud->AddCursor(MvStringT<char>(kArrow), 0.0f, 0.0f);
  MvCursor* cursor = hud->GetCursor(0);
  cursor->Centre();
  EXPECT_FLOAT_EQ(cursor->CursorScreenX(), 511.0f);
  EXPECT_FLOAT_EQ(cursor->CursorScreenY(), 383.0f);
}

// The panel covers 0.4 to 0.6, its inner control 0.42 to 0.47, and the corner control 0 to 0.1.
TEST_F(UiHudTest, StepMarksTheControlsUnderTheHotSpot) {
  MvUIControl* panel = new CountedControl("panel", 0.4f, 0.4f, 0.2f, 0.2f);
  MvUIControl* corner = new CountedControl("corner", 0.0f, 0.0f, 0.1f, 0.1f);
  MvUIControl* inner = new CountedControl("inner", 0.42f, 0.42f, 0.05f, 0.05f);
  panel->AddChildControl(inner);
  hud->AddChildControl(panel);
  hud->AddChildControl(corner);

  // No current cursor yet: nothing is under it.
  hud->Step(0.016f);
  EXPECT_FALSE(panel->IsRolledOver());

  // The hot spot at (400, 300) is (0.5, 0.5): inside the panel but past the inner control's right
  // edge at 0.47.
  MvCursor* cursor = PointAt(0.5f, 0.5f, 400.0f, 300.0f);
  EXPECT_FLOAT_EQ(cursor->CursorScreenX(), 380.0f);
  hud->Step(0.016f);
  EXPECT_TRUE(panel->IsRolledOver());
  EXPECT_FALSE(inner->IsRolledOver());
  EXPECT_FALSE(corner->IsRolledOver());

  // The corner is placed 20 and 15 pixels before (360, 270), so the hot spot is at (0.45, 0.45),
  // inside both the panel and the inner control.
  cursor->CursorScreenX() = 360.0f - 20.0f;
  cursor->CursorScreenY() = 270.0f - 15.0f;
  hud->Step(0.016f);
  EXPECT_TRUE(panel->IsRolledOver());
  EXPECT_TRUE(inner->IsRolledOver());

  // The corner at (20, 20) puts the hot spot at (40, 35), which is (0.05, 0.058): inside the
  // corner control only.
  cursor->CursorScreenX() = 20.0f;
  cursor->CursorScreenY() = 20.0f;
  hud->Step(0.016f);
  EXPECT_FALSE(panel->IsRolledOver());
  EXPECT_TRUE(corner->IsRolledOver());
}

// A modal control takes the hover from every control below it; its own
// controls keep theirs.
TEST_F(UiHudTest, UnderAModalControlOnlyItsOwnControlsAreRolledOver) {
  MvUIControl* panel = new CountedControl("panel", 0.0f, 0.0f, 1.0f, 1.0f);
  MvUIControl* dialog = new CountedControl("dialog", 0.3f, 0.3f, 0.4f, 0.4f);
  MvUIControl* option = new CountedControl("option", 0.4f, 0.4f, 0.2f, 0.2f);
  dialog->AddChildControl(option);
  hud->AddChildControl(panel);
  hud->AddChildControl(dialog);
  // The hot spot is the corner at (0.5, 0.5), which lies in the full-screen panel, the dialog and
  // its option.
  PointAt(0.0f, 0.0f, 400.0f, 300.0f);
  dialog->SetModal(true);
  hud->Step(0.016f);
  EXPECT_FALSE(panel->IsRolledOver());
  EXPECT_TRUE(dialog->IsRolledOver());
  EXPECT_TRUE(option->IsRolledOver());

  // Cleared (and so closed), the modal control gives the hover back.
  dialog->SetModal(false);
  hud->Step(0.016f);
  EXPECT_TRUE(panel->IsRolledOver());
}

// Rollover is marked only while the engine's application is a game. A plain application, and no
// application at all, both leave the panel unmarked.
TEST_F(UiHudTest, OutsideAGameNothingIsRolledOver) {
  MvUIControl* panel = new CountedControl("panel", 0.0f, 0.0f, 1.0f, 1.0f);
  hud->AddChildControl(panel);
  PointAt(0.0f, 0.0f, 400.0f, 300.0f);
  std::unique_ptr<MvApplication> plain(Engine().Spawn<MvApplication>("MvApplication"));
  {
    mvtest::ScopedEngineApp notAGame(plain.get());
    hud->Step(0.016f);
    EXPECT_FALSE(panel->IsRolledOver());
  }
  {
    mvtest::ScopedEngineApp none(nullptr);
    hud->Step(0.016f);
    EXPECT_FALSE(panel->IsRolledOver());
  }
  // Leaving the scopes restores the fixture's game, and the panel is rolled over again.
  hud->Step(0.016f);
  EXPECT_TRUE(panel->IsRolledOver());
}

TEST_F(UiHudTest, AButtonUnderTheCursorShowsItsHighlight) {
  MvUITextButton* play = Make<MvUITextButton>("MvUITextButton", "play", 0.4f, 0.4f, 0.2f, 0.1f);
  play->SetText(MvStringT<char>("PLAY"));
  play->SetRolloverTextColour(MvARGB(255, 255, 244, 0));
  hud->AddChildControl(play);
  // The button spans 0.4 to 0.5 in y, and the hot spot at (0.55, 0.45) lies inside it.
  PointAt(0.0f, 0.0f, 440.0f, 270.0f);  // (0.55, 0.45)
  hud->Step(0.016f);
  hud->Draw(&device);
  // Two texts are drawn, and the second is in the rollover colour.
  ASSERT_EQ(device.texts.size(), 2u);
  EXPECT_EQ(device.texts[1].colour.GetDWORD(), MvARGB(255, 255, 244, 0).GetDWORD());

  // The band of a text button leaves out the top tenth.
  hud->GetCursor(-1)->CursorScreenY() = 242.0f;  // 0.4033
  hud->Step(0.016f);
  device.Forget();
  hud->Draw(&device);
  EXPECT_EQ(device.texts.size(), 1u);
}

TEST_F(UiHudTest, TheListBoxLiftsTheRowUnderTheCursorsCorner) {
  MvUIControlListBox* box = Make<MvUIControlListBox>("MvUIControlListBox", "mods", 0.1f, 0.25f, 0.8f, 0.5f);
  box->AddListItem(MvStringT<char>("FIRST"));
  box->AddListItem(MvStringT<char>("SECOND"));
  hud->AddChildControl(box);
  // The cursor's top-left corner on the middle of the first row's text;
  // the hot spot, far below, does not count.
  MvCursor* cursor = PointAt(0.0f, 1.0f, 400.0f, 246.0f);  // hot spot at 0.41, on the second row
  ASSERT_FLOAT_EQ(cursor->CursorScreenY(), 216.0f);      // corner at 0.36, on the first
  hud->Draw(&device);

  std::vector<uitest::TextCall> lifted;
  for (const uitest::TextCall& t : device.texts) {
    if (t.colour.GetDWORD() == MvARGB(255, 255, 244, 0).GetDWORD()) lifted.push_back(t);
  }
  // Exactly one row is drawn in the rollover colour, and it is the row under the corner, not under
  // the hot spot.
  ASSERT_EQ(lifted.size(), 1u);
  EXPECT_EQ(lifted[0].text, "FIRST");
  // The first row is drawn plainly first, and the lifted copy is drawn again a little lower.
  ASSERT_EQ(device.texts[0].text, "FIRST");
  EXPECT_GT(lifted[0].y, device.texts[0].y);  // a twentieth of a line lower
  EXPECT_LT(lifted[0].y, device.texts[0].y + 0.01f);
}

TEST_F(UiHudTest, TheCurrentCursorIsDrawnLastOverTheDisplay) {
  MvUIControl* panel = new CountedControl("panel", 0.1f, 0.1f, 0.5f, 0.5f);
  panel->SetTexture(MvStringT<char>("Textures\\ui\\panel.tga"));
  hud->AddChildControl(panel);
  // The hand added here is index 0. PointAt adds the arrow as index 1 and makes it current, so
  // only the arrow is drawn.
  hud->AddCursor(MvStringT<char>("Textures\\ui\\hand.tga"), 0.0f, 0.0f);
  MvCursor* cursor = PointAt(0.0f, 0.0f, 200.0f, 150.0f);

  hud->Draw(&device);
  const std::vector<uitest::SpriteCall> quads = device.Quads();
  // The panel's quad comes first and the cursor's last, so the cursor covers the display.
  ASSERT_EQ(quads.size(), 2u);
  EXPECT_EQ(quads[0].fx, static_cast<uint32_t>(panel->GetEffector()));
  EXPECT_EQ(quads[1].fx, static_cast<uint32_t>(cursor->GetCursorFX()));
  // The corner at pixel (200, 150) is (0.25, 0.25). The height is the width scaled by 800 / 600.
  EXPECT_FLOAT_EQ(quads[1].x, 0.25f);
  EXPECT_FLOAT_EQ(quads[1].y, 0.25f);
  EXPECT_FLOAT_EQ(quads[1].w, 0.05f);
  EXPECT_FLOAT_EQ(quads[1].h, 0.05f * 800.0f / 600.0f);
  EXPECT_EQ(quads[1].colour.GetDWORD(), 0xFFFFFFFFu);
}

TEST_F(UiHudTest, ACursorOnASurfaceWithoutSizeIsNotDrawn) {
  MvCursor* cursor = PointAt(0.0f, 0.0f, 10.0f, 10.0f);
  // Once the surface has no size, neither the cursor's own Draw nor a Step draws any sprite.
  device.SetSize(0, 0);
  cursor->Draw(&device);
  hud->Step(0.016f);
  EXPECT_TRUE(device.sprites.empty());
}

TEST_F(UiHudTest, DestroyDeletesTheCursorsButKeepsTheCurrentIndex) {
  PointAt(0.0f, 0.0f, 10.0f, 10.0f);
  // Destroy deletes every cursor but keeps the current index 0. The first cursor added afterwards
  // is index 0 and so is current at once.
  hud->Destroy();
  EXPECT_EQ(hud->GetCursor(0), nullptr);
  EXPECT_EQ(hud->GetCursor(-1), nullptr);
  EXPECT_EQ(hud->AddCursor(MvStringT<char>(kArrow), 0.0f, 0.0f), 0);
  EXPECT_EQ(hud->GetCursor(-1), hud->GetCursor(0));
}

TEST_F(UiHudTest, ACursorWithoutATargetHasNoTooltip) {
  MvCursor* cursor = PointAt(0.0f, 0.0f, 10.0f, 10.0f);
  // Without a target no tooltip text is drawn, but the cursor sprite still is.
  cursor->SetTarget(nullptr);
  EXPECT_EQ(cursor->GetCursorTarget(), nullptr);
  cursor->Draw(&device);
  EXPECT_TRUE(device.texts.empty());
  EXPECT_EQ(device.sprites.size(), 1u);
}

}  // namespace
