// The game's minimap on the player world's 8 x 8 level: zoom bounds, the
// heading of the camera, the texture painted from explored and visible
// cells with its grid lines, the icons of listed entities turning with the
// camera, the frame, level number, explored mark and "Level" tooltip.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/MvEngine.h"
#include "engine/ui/MvHUD.h"
#include "engine/ui_render_fixture.h"
#include "game/frontend/MvKRNMiniMap.h"
#include "game/player_test_support.h"

namespace {

// The minimap's protected parts, for the tests.
class MiniMapAccess : public MvKRNMiniMap {
public:
  using MvKRNMiniMap::GetActiveRegion;
  using MvKRNMiniMap::GetCurrentRotation;
  using MvKRNMiniMap::GetMaxCellResolution;
  using MvKRNMiniMap::WorldPosToRenderPos;
  void SetZoom(float cells) { zoom = cells; }
  int StateOf(int id) const {
    for (int i = 0; i < actors.GetCount(); ++i) {
      if (actors[i].id == id) return actors[i].state;
    }
    return 0;
  }
};

// Records the rotation of each sprite as well.
class TurningDevice : public uitest::UiRecordingDevice {
public:
  bool DrawSprite(float x, float y, float w, float h, uint32_t fx, float z, const MvARGB& colour, float rotDeg,
                  float uMin, float vMin, float uMax, float vMax) override {
    rotations.push_back(rotDeg);
    return UiRecordingDevice::DrawSprite(x, y, w, h, fx, z, colour, rotDeg, uMin, vMin, uMax, vMax);
  }
  void Clear() {
    Forget();
    rotations.clear();
  }
  std::vector<float> rotations;
};

class MiniMapTest : public playertest::PlayerWorld {
protected:
  void SetUp() override {
    playertest::PlayerWorld::SetUp();
    useRec.reset(new mvtest::ScopedEngineRender(&rec));
    ASSERT_TRUE(rec.Init());
    MvKRNMiniMap::miMinimapFrameFX = 0;
    MvKRNMiniMap::margbCellColour = MvARGB(255, 255, 255, 255);
    player = SpawnPlayer("Lamplighter", 3, 3);
    ASSERT_NE(player, nullptr);
    minimap.reset(new MiniMapAccess());
  }
  void TearDown() override {
    minimap.reset();
    MvKRNMiniMap::miMinimapFrameFX = 0;
    rec.Exit();
    useRec.reset();
    playertest::PlayerWorld::TearDown();
  }

  void Face(const MvVector& forward) { game->Camera().GetCoords().zAxis = forward; }
  void DrawOnce() {
    rec.Clear();
    minimap->Draw(&rec);
  }
  // Texel (column i, row j of the painting) of the minimap's texture; the
  // painting writes row j to texture row 127 - j.
  uint32_t Texel(int i, int j) {
    const int id = minimap->GetDynamicTexture();
    EXPECT_GE(id, 0);
    if (id < 0) return 0xDEADBEEFu;
    const mvtest::RecTexture& texture = rec.Textures().dynamics[static_cast<size_t>(id)];
    return texture.pixels[static_cast<size_t>(127 - j) * texture.GetWidth() + static_cast<size_t>(i)];
  }
  int SpriteIndexOf(uint32_t fx) const {
    for (size_t i = 0; i < rec.sprites.size(); ++i) {
      if (rec.sprites[i].fx == fx) return static_cast<int>(i);
    }
    return -1;
  }
  const uitest::TextCall* Text(const std::string& text) const {
    for (const uitest::TextCall& t : rec.texts) {
      if (t.text == text) return &t;
    }
    return nullptr;
  }

  TurningDevice rec;
  std::unique_ptr<mvtest::ScopedEngineRender> useRec;
  std::unique_ptr<MiniMapAccess> minimap;
  MvKRNPlayer* player = nullptr;
};

TEST_F(MiniMapTest, ZoomStaysBetweenFifteenCellsAndTwiceTheLargerGridSide) {
  EXPECT_FLOAT_EQ(minimap->GetZoom(), 18.0f);
  struct Case {
    krntest::Picture picture;
    float inBound;   // where zooming in ends
    float outBound;  // where zooming out ends
  };
  const std::vector<Case> cases = {
      {{"##########", "#........#", "##########"}, 15.0f, 20.0f},  // larger side 10
      {{"######", "#....#", "######"}, 12.0f, 15.0f},              // larger side 6: below the minimum
  };
  for (const Case& c : cases) {
    Map()->BuildFromPicture(c.picture);
    minimap->SetZoom(18.0f);
    for (int i = 0; i < 20; ++i) minimap->ZoomIn(0.05f);
    EXPECT_FLOAT_EQ(minimap->GetZoom(), c.inBound);
    for (int i = 0; i < 20; ++i) minimap->ZoomOut(0.05f);
    EXPECT_FLOAT_EQ(minimap->GetZoom(), c.outBound);
  }
  // One step is the amount times the zoom rate of 40 cells.
  Map()->BuildFromPicture({std::string(40, '.')});
  minimap->SetZoom(18.0f);
  minimap->ZoomOut(0.1f);
  EXPECT_FLOAT_EQ(minimap->GetZoom(), 22.0f);
  minimap->ZoomIn(0.05f);
  EXPECT_FLOAT_EQ(minimap->GetZoom(), 20.0f);
}

TEST_F(MiniMapTest, HeadingFollowsTheCameraFacing) {
  struct Case {
    MvVector facing;
    float heading;
  };
  const Case cases[] = {
      {MvVector(0, 0, 1), 0.0f},    {MvVector(1, 0, 0), 270.0f}, {MvVector(-1, 0, 0), 90.0f},
      {MvVector(0, 0, -1), 180.0f}, {MvVector(0, 0, 0), 0.0f},   {MvVector(0, 0, 5), 0.0f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(minimap->GetCurrentRotation(c.facing), c.heading, 1e-3f) << c.facing.x << "," << c.facing.z;
  }

  // The map square is drawn turned by the heading of the camera.
  Face(MvVector(1.0f, 0.3f, 0.0f));
  DrawOnce();
  const int square = SpriteIndexOf(static_cast<uint32_t>(minimap->GetEffector()));
  ASSERT_GE(square, 0);
  EXPECT_NEAR(rec.rotations[static_cast<size_t>(square)], 270.0f, 1e-3f);
  EXPECT_NEAR(rec.sprites[static_cast<size_t>(square)].x, 0.8f, 1e-6f);
  EXPECT_NEAR(rec.sprites[static_cast<size_t>(square)].w, 0.2f, 1e-6f);
  EXPECT_NEAR(rec.sprites[static_cast<size_t>(square)].h, 0.2f * rec.GetAspectRatio(), 1e-6f);
}

TEST_F(MiniMapTest, PaintsSeenFloorBrighterInViewWithEmptyGridLines) {
  // Region: 18 cells of 128 around the player at (-64, -64): 18 world units
  // per texel from -1216. Cell column 3 covers texels 61..67 (61 is the
  // grid line), column 4 texels 68..74, column 2 texels 54..60.
  Map()->GetCell(3, 3)->SetExplored(true);
  Map()->GetCell(3, 3)->SetVisible(true);
  Map()->GetCell(4, 3)->SetExplored(true);
  Map()->GetCell(3, 2)->SetExplored(true);
  Map()->GetCell(0, 3)->SetExplored(true);  // rock
  Face(MvVector(0, 0, 1));
  DrawOnce();
  ASSERT_GE(minimap->GetDynamicTexture(), 0);

  EXPECT_EQ(Texel(64, 64), 0xD2FFFFFFu);  // in view
  EXPECT_EQ(Texel(70, 64), 0x80FFFFFFu);  // seen before
  EXPECT_EQ(Texel(64, 57), 0x80FFFFFFu);  // the cell above in z order
  EXPECT_EQ(Texel(57, 64), 0u);           // never seen
  EXPECT_EQ(Texel(42, 64), 0u);           // rock
  EXPECT_EQ(Texel(5, 64), 0u);            // off the grid
  EXPECT_EQ(Texel(68, 64), 0u);           // vertical grid line (a new column of cells)
  EXPECT_EQ(Texel(64, 61), 0u);           // horizontal grid line (a new cell)

  // Repainted on every draw: what is no longer in view dims.
  Map()->GetCell(3, 3)->SetVisible(false);
  DrawOnce();
  EXPECT_EQ(Texel(64, 64), 0x80FFFFFFu);

  // A texture that cannot be locked is left alone.
  rec.Textures().dynamics[static_cast<size_t>(minimap->GetDynamicTexture())].failLock = true;
  Map()->GetCell(2, 3)->SetExplored(true);
  DrawOnce();
  EXPECT_EQ(Texel(57, 64), 0u);
}

// The square turns with the camera, so its corners would stand past the
// round frame: only the texels that land inside the frame's window (0.41 of
// its side from the centre, inside the gold ring) and off the level
// number's place are painted, at every heading.
TEST_F(MiniMapTest, TilesStayInsideTheFramesWindowAndOffTheLevelNumber) {
  Map()->BuildFromPicture(krntest::Picture(40, std::string(40, '.')));
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 40; ++x) Map()->GetCell(x, y)->SetExplored(true);
  }
  MvVector centre;
  Map()->CellCentre(20, 20, &centre);
  player->Location() = centre;
  const float aspect = rec.GetAspectRatio();
  const float window = 0.41f * 0.2f;
  const MvVector facings[] = {MvVector(0, 0, 1), MvVector(1, 0, 1), MvVector(-1, 0, 0), MvVector(-2, 0, -1)};
  for (const MvVector& facing : facings) {
    const float heading = minimap->GetCurrentRotation(facing);
    SCOPED_TRACE(heading);
    Face(facing);
    DrawOnce();
    ASSERT_GE(minimap->GetDynamicTexture(), 0);
    const mvtest::RecTexture& texture = rec.Textures().dynamics[static_cast<size_t>(minimap->GetDynamicTexture())];
    int inside = 0;
    int painted = 0;
    int stray = 0;
    for (int row = 0; row < 128; ++row) {
      for (int column = 0; column < 128; ++column) {
        // The texel's centre on the screen: the sprite turns the square
        // about its centre (offsets in screen widths).
        MvVector at((column + 0.5f) * 0.2f / 128.0f - 0.1f, (row + 0.5f) * 0.2f / 128.0f - 0.1f, 0.0f);
        at.AxisAngleRotation(MvVector(0, 0, 1), heading / 360.0 * 6.2831855);
        const float sx = 0.9f + at.x;
        const float sy = (0.1f + at.y) * aspect;
        // Texels within a hair of an edge may fall either way.
        const float e = 1e-4f;
        auto onNumber = [&](float grow) {
          return sx > 0.92f - grow && sx < 0.96f + grow && sy > 0.02f - grow && sy < 0.06f + grow;
        };
        const float r = std::sqrt(at.x * at.x + at.y * at.y);
        const uint32_t texel = texture.pixels[static_cast<size_t>(row) * texture.GetWidth() + column];
        if (r < window - e && !onNumber(e)) {
          ++inside;
          painted += texel != 0u ? 1 : 0;
        } else if (r > window + e || onNumber(-e)) {
          stray += texel != 0u ? 1 : 0;
        }
      }
    }
    EXPECT_EQ(stray, 0);
    // Seen floor all round: painted but for the one-texel grid lines.
    EXPECT_GT(painted, inside * 6 / 10);
  }
}

TEST_F(MiniMapTest, IconsSitAroundThePlayerTurnWithTheCameraAndGrowWhenZoomedOut) {
  MvKRNActor* goblin = SpawnActor("Goblin", 4, 3);  // one cell along +x
  ASSERT_NE(goblin, nullptr);
  const uint32_t icon = rec.AddTestEffect("GoblinIcon", "Textures\\goblin.tga");
  minimap->AddActor(goblin->GetID(), icon);
  const float aspect = rec.GetAspectRatio();

  // Facing +z: one cell of 9 to the right of the centre (0.9, 0.1).
  Face(MvVector(0, 0, 1));
  minimap->SetZoom(15.0f);
  DrawOnce();
  int at = SpriteIndexOf(icon);
  ASSERT_GE(at, 0);
  const float sizeIn = 0.2f / (128.0f * 15.0f / goblin->GetMiniMapScale());
  const uitest::SpriteCall& near = rec.sprites[static_cast<size_t>(at)];
  EXPECT_NEAR(near.w, sizeIn, 1e-5f);
  EXPECT_NEAR(near.h, sizeIn * aspect, 1e-5f);
  EXPECT_NEAR(near.x + sizeIn / 2.0f, 0.9f + 0.1f / 7.5f, 1e-5f);
  EXPECT_NEAR(near.y / aspect + sizeIn / 2.0f, 0.1f, 1e-5f);
  EXPECT_EQ(rec.rotations[static_cast<size_t>(at)], 0.0f);

  // Facing +x (heading 270): the same distance from the centre, now straight
  // above or below it.
  Face(MvVector(1, 0, 0));
  DrawOnce();
  at = SpriteIndexOf(icon);
  ASSERT_GE(at, 0);
  const uitest::SpriteCall& turned = rec.sprites[static_cast<size_t>(at)];
  EXPECT_NEAR(turned.x + sizeIn / 2.0f, 0.9f, 1e-5f);
  EXPECT_NEAR(std::fabs(turned.y / aspect + sizeIn / 2.0f - 0.1f), 0.1f / 7.5f, 1e-5f);

  // Fully zoomed out (twice the grid side, 16 cells) the icon is three
  // times its base size.
  minimap->SetZoom(16.0f);
  DrawOnce();
  at = SpriteIndexOf(icon);
  ASSERT_GE(at, 0);
  EXPECT_NEAR(rec.sprites[static_cast<size_t>(at)].w, 0.2f / (128.0f * 16.0f / (3.0f * goblin->GetMiniMapScale())),
              1e-5f);
}

// Icons are not clipped, but one whose place lies outside the frame's round
// window (0.41 of its side from the centre) is not drawn: not in the corners
// of the turned square, nor at its edges, where an icon would stand on the
// frame or beside it. At a zoom of 15 cells a cell is 0.1 / 7.5 of the
// screen width from the centre, the window's radius 0.082: 6.15 cells.
TEST_F(MiniMapTest, IconsWhosePlaceLiesOutsideTheFramesWindowAreNotDrawn) {
  Map()->BuildFromPicture(krntest::Picture(40, std::string(40, '.')));
  MvVector centre;
  Map()->CellCentre(20, 20, &centre);
  player->Location() = centre;
  minimap->SetZoom(15.0f);
  struct Case {
    int dx, dz;  // cells from the player
    bool drawn;
  } cases[] = {
      {0, 0, true},    {5, 0, true},    {6, 0, true},   {0, -6, true},  {4, 4, true},  {-4, -4, true},
      {7, 0, false},   {0, 7, false},   {-7, 0, false}, {5, 5, false},  {-5, 5, false}, {6, -6, false},
      {-8, 0, false},  // past the square's left edge, within reach of the icon
  };
  std::vector<uint32_t> icons;
  for (const Case& c : cases) {
    MvKRNActor* goblin = SpawnActor("Goblin", 20 + c.dx, 20 + c.dz);
    ASSERT_NE(goblin, nullptr);
    const std::string name = "GoblinIcon" + std::to_string(icons.size());
    icons.push_back(rec.AddTestEffect(name.c_str(), ("Textures\\" + name + ".tga").c_str()));
    minimap->AddActor(goblin->GetID(), icons.back());
  }
  // The window is round: the same icons at every heading.
  for (const MvVector& facing : {MvVector(0, 0, 1), MvVector(1, 0, 1), MvVector(-1, 0, 0)}) {
    SCOPED_TRACE(minimap->GetCurrentRotation(facing));
    Face(facing);
    DrawOnce();
    for (size_t i = 0; i < icons.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "cell " << cases[i].dx << ", " << cases[i].dz);
      EXPECT_EQ(SpriteIndexOf(icons[i]) >= 0, cases[i].drawn);
    }
  }
}

TEST_F(MiniMapTest, ActorsOutOfViewAreMarkedForRevealAndFarOnesAreNotDrawn) {
  MvKRNActor* goblin = SpawnActor("Goblin", 6, 6);
  ASSERT_NE(goblin, nullptr);
  // Out of the lantern's light.
  player->AdjustLanternPower(-1.0f);
  ASSERT_FALSE(player->CanSee(goblin));
  EXPECT_FALSE(minimap->IsActorVisible(goblin->GetID()));
  const uint32_t icon = rec.AddTestEffect("GoblinIcon", "Textures\\goblin.tga");
  minimap->AddActor(goblin->GetID(), icon);
  minimap->AddActor(goblin->GetID(), icon);
  ASSERT_EQ(minimap->StateOf(goblin->GetID()), 2);
  DrawOnce();
  EXPECT_GE(SpriteIndexOf(icon), 0);
  EXPECT_EQ(minimap->StateOf(goblin->GetID()), 1);

  // A region of one cell around the player leaves the goblin out (more than
  // twice its radius away), and its state alone.
  minimap->AddActor(goblin->GetID(), icon);
  minimap->SetZoom(1.0f);
  DrawOnce();
  EXPECT_EQ(SpriteIndexOf(icon), -1);
  EXPECT_EQ(minimap->StateOf(goblin->GetID()), 2);
}

TEST_F(MiniMapTest, FrameLevelNumberExploredMarkAndTooltip) {
  DrawOnce();
  const uint32_t frame = static_cast<uint32_t>(MvKRNMiniMap::miMinimapFrameFX);
  ASSERT_GT(frame, 3u);
  const int at = SpriteIndexOf(frame);
  ASSERT_GE(at, 0);
  EXPECT_NEAR(rec.sprites[static_cast<size_t>(at)].y, -0.001f, 1e-6f);
  EXPECT_EQ(rec.sprites[static_cast<size_t>(at)].colour.GetDWORD(), player->getHUDColour().GetDWORD());
  const uitest::TextCall* level = Text("1");
  ASSERT_NE(level, nullptr);
  EXPECT_NEAR(level->x, 0.94f, 1e-6f);
  EXPECT_EQ(level->flags, FFF_Centre);
  EXPECT_EQ(minimap->GetExploredIcon(), 0);

  // A fully explored level shows the mark.
  Map()->RevealAllToMiniMap();
  ASSERT_TRUE(Map()->GetExplored());
  DrawOnce();
  ASSERT_GT(minimap->GetExploredIcon(), 3);
  EXPECT_GE(SpriteIndexOf(static_cast<uint32_t>(minimap->GetExploredIcon())), 0);

  // During the interlude the level number is not drawn; the rest is.
  game->ChangeToState(MvStringT<char>("MvKRNGameStateInterlude"));
  DrawOnce();
  EXPECT_EQ(Text("1"), nullptr);
  EXPECT_GE(SpriteIndexOf(frame), 0);
  EXPECT_GE(SpriteIndexOf(static_cast<uint32_t>(minimap->GetEffector())), 0);

  // The tooltip shows only with the cursor strictly inside its box.
  MvHUD* hud = game->GetHUD();
  ASSERT_NE(hud, nullptr);
  const int cursorIndex = hud->AddCursor(MvStringT<char>("Textures\\cursor.tga"), 0.0f, 0.0f);
  ASSERT_GE(cursorIndex, 0);
  hud->SetCursor(cursorIndex);
  MvCursor* cursor = hud->GetCursor(-1);
  ASSERT_NE(cursor, nullptr);
  struct Case {
    float x, y;
    bool shown;
  };
  const Case cases[] = {{0.94f, 0.04f, true}, {0.92f, 0.04f, false}, {0.97f, 0.04f, false},
                        {0.94f, 0.02f, false}, {0.94f, 0.07f, false}};
  for (const Case& c : cases) {
    cursor->CursorScreenX() = c.x * static_cast<float>(rec.GetWidth());
    cursor->CursorScreenY() = c.y * static_cast<float>(rec.GetHeight());
    DrawOnce();
    const uitest::TextCall* tip = Text("Level");
    EXPECT_EQ(tip != nullptr, c.shown) << c.x << "," << c.y;
    if (tip) {
      EXPECT_NEAR(tip->x, c.x + cursor->GetCursorWidth(), 1e-5f);
      EXPECT_EQ(tip->flags, FFF_Right);
    }
  }

  // Under a modal question no tooltip shows, wherever the cursor stands.
  cursor->CursorScreenX() = 0.94f * static_cast<float>(rec.GetWidth());
  cursor->CursorScreenY() = 0.04f * static_cast<float>(rec.GetHeight());
  MvUIControl* question = new MvUIControl();
  question->Init();
  hud->AddChildControl(question);
  question->SetModal(true);
  hud->SetCursor(cursorIndex);  // the menu controller may have chosen another
  DrawOnce();
  EXPECT_EQ(Text("Level"), nullptr);
  question->SetModal(false);
  hud->SetCursor(cursorIndex);
  DrawOnce();
  EXPECT_NE(Text("Level"), nullptr);
}

TEST_F(MiniMapTest, WithoutAPlayerOnlyTheFrameIsDrawn) {
  player->Destroy();
  ASSERT_EQ(game->GetPlayer(), nullptr);
  MiniMapAccess orphan;
  rec.Clear();
  orphan.Draw(&rec);
  EXPECT_EQ(orphan.GetDynamicTexture(), -1);
  ASSERT_EQ(rec.Quads().size(), 1u);
  EXPECT_EQ(rec.Quads()[0].fx, static_cast<uint32_t>(MvKRNMiniMap::miMinimapFrameFX));
}

}  // namespace
