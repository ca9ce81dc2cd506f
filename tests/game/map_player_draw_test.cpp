// The dungeon drawn around the player: the player's light bounds the cells
// whose floor batches are drawn and the creatures shown in them, a player
// standing in rock sees from the floor beside him, and the player hears
// once that the whole level has been seen.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/MvDemoEntity.h"
#include "game/player_test_support.h"
#include "game/world/MvKRNMap.h"
#include "game/world/MvKRNPlayer.h"

namespace {

using krntest::Picture;

// A creature that counts how often the map draws it.
class Shade : public MvDemoEntity {
public:
  void Draw(MvRenderBase* const) override { ++draws; }
  int draws = 0;
};

class MapPlayerDraw : public playertest::PlayerWorld {
protected:
  void SetUp() override {
    playertest::PlayerWorld::SetUp();
    // A lantern player who sees 4 cells far at full lantern level 1.0.
    WriteMediaFile("Config\\w1b.cfg", "[Lamp]\nType=MvKRNPlayer\nHealth=30\nHasLantern=1\nMaxVisDist=4\n");
    krntest::TestMap::SetConfigFiles({"Config\\w2.cfg", "Config\\w4.cfg", "Config\\w1b.cfg"});
    Map()->LoadObjectConfig();
  }
  // The level of the picture with its geometry and walls, and effects for
  // the floor types 0 to 5.
  void Level(const Picture& picture) {
    krntest::TestMap::SetPicture(picture);
    Map()->Regenerate(0, 1);
    Map()->BuildGeometry();
    Map()->BuildCollisionSet();
    for (unsigned t = 0; t <= 5; ++t) {
      effects.push_back(device.AddTestEffect(("Floor" + std::to_string(t)).c_str(), "Textures\\floor.tga"));
      Map()->AddEffector(effects.back());
    }
  }
  std::vector<mvtest::RecordedDraw> DrawFrame() {
    device.ClearRecords();
    Map()->Draw(&device);
    std::vector<mvtest::RecordedDraw> floor;
    for (const mvtest::RecordedDraw& draw : device.Draws()) {
      if (draw.indexed) floor.push_back(draw);
    }
    return floor;
  }
  // The largest world x of any vertex the draws use.
  static float FarthestX(const std::vector<mvtest::RecordedDraw>& draws) {
    float farthest = -1.0e9f;
    for (const mvtest::RecordedDraw& draw : draws) {
      for (uint32_t index : draw.indices) farthest = std::max(farthest, draw.Vertex<MvKRNFloorVertex>(int(index)).x);
    }
    return farthest;
  }

  std::vector<uint32_t> effects;
};

TEST_F(MapPlayerDraw, TheLightOfThePlayersLanternBoundsWhatIsDrawn) {
  // A corridor from column 1 to 10; cell x spans (x - 6) * 128 to (x - 5) * 128.
  Level({"############", "#12........#", "############"});
  MvKRNPlayer* player = SpawnPlayer("Lamp", 1, 1);
  ASSERT_NE(nullptr, player);
  ASSERT_TRUE(player->hasLantern());
  auto* shade = new Shade();
  shade->SetDrawScale(MvVector(16.0f, 16.0f, 16.0f));
  shade->Location() = Centre(4, 1, player->Location().y);  // 384 away: its edge 368
  Map()->AddObject(shade);

  // Lantern 0.5: a light of 256, so 2 + 2 cells around the player.
  ASSERT_FLOAT_EQ(256.0f, player->GetLightRadius());
  std::vector<mvtest::RecordedDraw> draws = DrawFrame();
  // One batch per floor type in use: 0 (floors and walls of the plain
  // cells), 1 and 2 (the first two floors), 4 and 5 (their walls).
  ASSERT_EQ(5u, draws.size());
  const unsigned types[5] = {0, 1, 2, 4, 5};
  for (size_t i = 0; i < draws.size(); ++i) {
    EXPECT_EQ(effects[types[i]], draws[i].effector) << i;
    EXPECT_FALSE(draws[i].identityTransform) << i;  // the map's frame
  }
  EXPECT_FLOAT_EQ(0.0f, FarthestX(draws));  // columns 1 to 5
  EXPECT_EQ(0, shade->draws);               // its cell is seen, the shade is not

  // The dimmest lantern: 128, three cells; the brightest: 409.6, five.
  player->AdjustLanternPower(-1.0f);
  EXPECT_FLOAT_EQ(-128.0f, FarthestX(DrawFrame()));
  EXPECT_EQ(0, shade->draws);
  player->AdjustLanternPower(1.0f);
  EXPECT_FLOAT_EQ(128.0f, FarthestX(DrawFrame()));
  EXPECT_EQ(1, shade->draws);

  // Behind rock, nothing is drawn however bright the light.
  Map()->GetCell(3, 1)->SetValid(false);
  EXPECT_FLOAT_EQ(-384.0f, FarthestX(DrawFrame()));
  EXPECT_EQ(1, shade->draws);
}

TEST_F(MapPlayerDraw, ThePlayerHearsOnceThatTheLevelIsExplored) {
  Level({"#######", "#.....#", "#######"});
  MvKRNPlayer* player = SpawnPlayer("Lamp", 1, 1);
  ASSERT_NE(nullptr, player);
  const int before = player->GetMapsExploredCount();
  DrawFrame();  // columns 1 to 5 are all within 4 cells
  EXPECT_EQ(5, Map()->GetNumExploredCells());
  EXPECT_TRUE(Map()->GetExplored());
  EXPECT_EQ(before + 1, player->GetMapsExploredCount());
  DrawFrame();
  Map()->RevealAllToMiniMap();
  EXPECT_EQ(before + 1, player->GetMapsExploredCount());
}

TEST_F(MapPlayerDraw, RevealingAnUnexploredLevelTellsThePlayer) {
  Level({"#######", "#..#..#", "#######"});
  MvKRNPlayer* player = SpawnPlayer("Lamp", 1, 1);
  ASSERT_NE(nullptr, player);
  const int before = player->GetMapsExploredCount();
  DrawFrame();
  EXPECT_FALSE(Map()->GetExplored());  // the rock hides two cells
  EXPECT_EQ(before, player->GetMapsExploredCount());
  Map()->RevealAllToMiniMap();
  EXPECT_TRUE(Map()->GetCell(5, 1)->IsExplored());
  EXPECT_EQ(before + 1, player->GetMapsExploredCount());
}

TEST_F(MapPlayerDraw, APlayerStandingInRockSeesFromTheNearestFloorCellBesideHim) {
  // A ring of floor round the rock cell (2, 2); the rock block of columns
  // 5 to 7 has floor beside its outer cells only.
  Level({"#########", "#...#####", "#.#.#####", "#...#####", "#########"});
  MvKRNPlayer* player = SpawnPlayer("Lamp", 1, 1);
  ASSERT_NE(nullptr, player);
  const float s = Map()->GridScale();
  const int w = Map()->GridWidth();
  // A game saved while its player stood in rock near the top-left corner
  // of (2, 2) puts him back there: the floor to his left, (1, 2), and above
  // him, (2, 1), lie a tenth of a cell away, (1, 1) farther.
  const MvVector corner = Map()->GetCellTopLeft(2, 2);
  player->Location() = MvVector(corner.x + 0.1f * s, player->Location().y, corner.z + 0.1f * s);
  EXPECT_FALSE(DrawFrame().empty());
  const TDArray<int>& seen = Map()->GetVisibleCells();
  std::vector<int> cells(&seen[0], &seen[0] + seen.GetCount());
  EXPECT_NE(cells.end(), std::find(cells.begin(), cells.end(), 2 * w + 1));  // the cell he sees from
  EXPECT_NE(cells.end(), std::find(cells.begin(), cells.end(), 3 * w + 3));  // round the corner of (1, 3)
  EXPECT_EQ(cells.end(), std::find(cells.begin(), cells.end(), 2 * w + 2));  // the rock is no cell
  EXPECT_FALSE(Map()->GetCell(2, 2)->IsExplored());

  // In the middle of the rock block no floor lies beside him: he sees
  // nothing.
  player->Location() = MvVector(corner.x + 4.5f * s, player->Location().y, corner.z + 0.5f * s);
  DrawFrame();
  EXPECT_EQ(0, Map()->GetVisibleCells().GetCount());
}

}  // namespace
