// Level settings (floor effectors, the level's permanent mutators) and the
// level mesh's device buffers.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "content/MvRogueLevelInfo.h"
#include "content/MvRogueMap.h"
#include "engine/modules/world/WorldArchive.h"
#include "content/rogue_test_support.h"
#include "game/support/KRNWorldTest.h"
#include "game/world/MvKRNMutator.h"
#include "game/world/MvKRNPlayer.h"

namespace {

// A do-nothing mutator the level settings can name ("Glow").
class GlowMutator : public MvKRNMutator {
  MV_DECLARE_SPAWNABLE(GlowMutator, MvKRNMutator)
};
MV_IMPLEMENT_SPAWNABLE(GlowMutator, MvKRNMutator)
MvClassFactory gGlowName("MUTGlow", &GlowMutator::Instantiate);

class RogueSettings : public krntest::WorldFixture {
protected:
  void SetUp() override {
    WorldFixture::SetUp();
    WriteMediaFile("Config\\main.cfg", "[KRN]\nConfigs=Config\\objects.cfg\n");
  }
  MvRogueMap* Start(const std::string& objects) {
    WriteMediaFile("Config\\objects.cfg", objects);
    StartGame(1);
    game->SetMapType(MvStringT<char>("MvRogueMap"));
    game->CreateMap();
    MvMap* map = game->Map();
    return map ? static_cast<MvRogueMap*>(map->SafeCast(&MvRogueMap::Type)) : nullptr;
  }
  uint32_t Effector(const std::string& name) { return device.FXMgr()->GetEffector(MvStringT<char>(name.c_str())); }
};

TEST_F(RogueSettings, FloorTexturesBecomeNamedEffectors) {
  MvRogueLevelInfo info;
  const int id = info.SetEnvFX(7, MvStringT<char>("Textures\\exit.tga"));
  EXPECT_GT(id, 0);
  EXPECT_EQ(static_cast<uint32_t>(id), Effector("ShaderTextures\\exit.tga"));
  EXPECT_EQ(info.GetEnvFX(7), id);
  EXPECT_EQ(info.GetEnvFX(3), 0);  // no texture for rooms
  const unsigned refused[] = {0, 8};
  for (unsigned type : refused) {
    EXPECT_EQ(info.SetEnvFX(type, MvStringT<char>("Textures\\x.tga")), 0) << type;
    EXPECT_EQ(info.GetEnvFX(type), 0) << type;
  }
}

TEST_F(RogueSettings, LevelSettingsDressTheFloorAndMutateThePlayerWhileTheLevelLasts) {
  MvRogueMap* map = Start(
      "[Dressed]\nType=MvRogueLevelInfo\nLevels=1,1\nRoomFloor=Textures\\room.tga\n"
      "TunnelFloor=Textures\\tunnel.tga\nSpecial=Glow,Glow(2)\nLevelHint=FirstSteps\n");
  ASSERT_NE(map, nullptr);
  const TDArray<unsigned int>& fx = map->GetFloorEffectors();
  ASSERT_EQ(fx.GetCount(), 8);
  EXPECT_EQ(fx[0], 0u);
  EXPECT_EQ(fx[1], Effector("ShaderTextures\\tunnel.tga"));
  EXPECT_EQ(fx[3], Effector("ShaderTextures\\room.tga"));
  EXPECT_NE(fx[3], 0u);
  EXPECT_EQ(fx[2], 0u);  // no cavern texture
  ASSERT_EQ(game->hints.size(), 1u);
  EXPECT_EQ(game->hints[0], "FirstSteps");

  MvKRNActor* player = static_cast<MvKRNActor*>(game->GetPlayer()->SafeCast(&MvKRNActor::Type));
  ASSERT_NE(player, nullptr);
  ASSERT_NE(player->GetMutator(MvStringT<char>("MUTGlow"), true), nullptr);
  EXPECT_NE(player->GetMutator(MvStringT<char>("MUTGlow(2)"), true), nullptr);

  // Level 2 has no settings: the specials go with level 1's settings and
  // every floor type falls back to the plain 3D effect.
  map->SetLevel(2);
  map->Step(0.0f);
  EXPECT_EQ(player->GetMutator(MvStringT<char>("MUTGlow"), false), nullptr);
  EXPECT_EQ(map->GetFloorEffectors()[3], Effector("Shader3d"));
}

TEST_F(RogueSettings, LevelMeshBuffers) {
  roguetest::RogueProbe map;
  map.Settings(3, 2, 75);
  map.Regenerate(11, 1);
  int vb = device.vertexBuffersCreated;
  int ib = device.indexBuffersCreated;
  map.BuildGeometry();
  EXPECT_EQ(device.vertexBuffersCreated - vb, 1);
  EXPECT_EQ(device.indexBuffersCreated - ib, 1);
  EXPECT_GT(map.GetVertices().GetCount(), 0);

  // Without floor: no vertex buffer, but still the index buffer.
  map.Blank(4, 4);
  vb = device.vertexBuffersCreated;
  ib = device.indexBuffersCreated;
  map.BuildGeometry();
  EXPECT_EQ(device.vertexBuffersCreated - vb, 0);
  EXPECT_EQ(device.indexBuffersCreated - ib, 1);

  // A vertex buffer that cannot be created: the warning, no index buffer.
  map.Regenerate(11, 1);
  ib = device.indexBuffersCreated;
  device.failBufferCreation = true;
  map.BuildGeometry();
  device.failBufferCreation = false;
  EXPECT_EQ(LogCount("WARNING: Failed to initiate MvRogueMap's vertex buffer"), 1);
  EXPECT_EQ(device.indexBuffersCreated - ib, 0);
}

TEST_F(RogueSettings, SavingKeepsTheGeneratorValuesAndPickupListButNotTheDensity) {
  roguetest::RogueProbe saved;
  saved.Settings(6, 2, 40);
  saved.Regenerate(21, 1);
  saved.SetRoomSize(8, 7, 3);
  saved.SetCavernSize(5, 4);
  saved.AddPickupIndex(2);
  saved.AddPickupIndex(0);
  const std::string path = MediaPath("map.bin");
  const std::string bytes = worldtest::SaveToBytes(path, [&](MvBin& bin) { saved.Serialize(bin); });

  // The record byte by byte: the framework map's part, the seven values
  // (uint32, little-endian, in their order), then the pickup list as a
  // dynamic array (int32 capacity, int32 count, every slot).
  const std::vector<unsigned> values = saved.SavedValues();
  ASSERT_EQ(values.size(), std::set<unsigned>(values.begin(), values.end()).size())
      << "equal values would hide two swapped fields";
  std::string expected = worldtest::SaveToBytes(MediaPath("framework.bin"), [&](MvBin& bin) {
    saved.MvKRNMap::Serialize(bin);
  });
  auto put = [&expected](uint32_t v) {
    for (int i = 0; i < 4; ++i) expected.push_back(static_cast<char>((v >> (8 * i)) & 0xFFu));
  };
  for (const unsigned value : values) put(value);
  const TDArray<int32_t>& list = saved.GetPickupIndices();
  put(static_cast<uint32_t>(list.GetCapacity()));
  put(2u);
  put(2u);
  put(0u);
  for (int slot = 2; slot < list.GetCapacity(); ++slot) put(0u);
  EXPECT_EQ(expected, bytes);

  roguetest::RogueProbe loaded;
  ASSERT_TRUE(worldtest::LoadFromBytes(path, bytes, [&](MvBin& bin) { loaded.Serialize(bin); }));
  EXPECT_EQ(loaded.SavedValues(), saved.SavedValues());
  ASSERT_EQ(loaded.GetPickupIndices().GetCount(), 2);
  EXPECT_EQ(loaded.GetPickupIndices()[0], 2);
  EXPECT_EQ(loaded.GetPickupIndices()[1], 0);
  EXPECT_FLOAT_EQ(loaded.GetDensity(), 75.0f);
}

TEST_F(RogueSettings, RandomPickupFromAListOfUnknownDefinitionsGivesUp) {
  roguetest::RogueProbe map;
  map.Settings(3, 2, 75);
  map.Regenerate(4, 1);
  MvVector at;
  map.SpawnRandomPickup(at);  // empty list: nothing drawn
  map.AddPickupIndex(99);
  map.AddPickupIndex(-1);
  map.SpawnRandomPickup(at);  // no definition behind any entry: bounded
  EXPECT_EQ(map.NumObjects(), 0);
}

}  // namespace
