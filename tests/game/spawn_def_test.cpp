// Spawn definitions read from object configuration files: Type chains
// (also across files, out of order and looping), rarity and level ranges,
// the NoAutoSpawn rule, names that do not fit, and spawning by name.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "game/support/KRNWorldTest.h"
#include "game/world/MvKRNLevelInfo.h"
#include "game/world/MvKRNSpawnDef.h"

namespace {

using krntest::TestMap;

class SpawnDefs : public krntest::WorldFixture {
protected:
  void SetUp() override {
    WorldFixture::SetUp();
    // Core: a level-info chain, a child before its parent, a loop.
    WriteMediaFile("Config\\core.cfg",
                   "[Level1]\n"
                   "Type=LevelBase\n"
                   "Rarity=0.5\n"
                   "\n"
                   "[LevelBase]\n"
                   "Type=MvKRNLevelInfo\n"
                   "Rarity=2.5\n"
                   "Levels=1,16\n"
                   "RoomCount=3\n"
                   "\n"
                   "[Selfish]\n"
                   "Type=Selfish\n"
                   "Rarity=1\n"
                   "Levels=1,2\n"
                   "\n"
                   "[PingA]\n"
                   "Type=PingB\n"
                   "\n"
                   "[Stub]\n"
                   "Type=MvKRNLevelInfo\n"
                   "Rarity=1\n"
                   "Levels=4\n"
                   "NoAutoSpawn=0\n"
                   "\r\n"
                   "[Crowded]\r\n"
                   "Type=Stub\r\n"
                   "Levels=1,2,3\r\n");
    // Monsters: a second definition of Level1, the other end of the loop
    // and a map class at the end of a chain.
    WriteMediaFile("Config\\monsters.cfg",
                   "[Level1]\n"
                   "Type=MvMap\n"
                   "Rarity=9\n"
                   "Levels=5,6\n"
                   "\n"
                   "[PingB]\n"
                   "Type=PingA\n"
                   "\n"
                   "[NotAnEntity]\n"
                   "Type=MvMap\n"
                   "Rarity=1\n"
                   "Levels=1,1\n"
                   "\n"
                   "[Quiet]\n"
                   "Type=LevelBase\n"
                   "NoAutoSpawn=1\n"
                   "\n"
                   "[" + std::string(64, 'L') + "]\n"
                   "Type=MvKRNLevelInfo\n"
                   "\n"
                   "[LongType]\n"
                   "Type=" + std::string(70, 'T') + "\n");
    TestMap::SetConfigFiles({"Config\\core.cfg", "Config\\monsters.cfg"});
  }

  // The definition of that name loaded first.
  _KRNObjSpawnDef Def(MvKRNObjConfig& table, const char* name) {
    for (int i = 0; i < table.GetNumTypes(); ++i) {
      _KRNObjSpawnDef def = table.GetType(i);
      if (std::strcmp(def.name, name) == 0) return def;
    }
    ADD_FAILURE() << "no definition " << name;
    return _KRNObjSpawnDef();
  }

  // The room count of a "Level1" spawned now, -1 when none is made.
  float Level1RoomCount() {
    MvDemoEntity* spawned = Map()->SpawnScripted(MvStringT<char>("Level1"));
    MvKRNLevelInfo* info = spawned ? static_cast<MvKRNLevelInfo*>(spawned->SafeCast(&MvKRNLevelInfo::Type)) : nullptr;
    const float count = info ? info->GetRoomCount() : -1.0f;
    delete spawned;
    return count;
  }

  // The core file as written, with RoomCount=7 for RoomCount=3.
  std::string CoreWithSevenRooms() {
    std::string core = ReadFile("Config/core.cfg");
    const std::size_t at = core.find("RoomCount=3");
    EXPECT_NE(std::string::npos, at);
    if (at != std::string::npos) core.replace(at, 11, "RoomCount=7");
    return core;
  }
};

TEST_F(SpawnDefs, TableHoldsEverySectionWithItsChainRarityAndLevels) {
  StartGame();
  TestMap* map = Map();
  ASSERT_NE(nullptr, map);
  MvKRNObjConfig& table = map->GetObjCfg();
  // Twelve sections, two refused for names that do not fit.
  ASSERT_EQ(10, table.GetNumTypes());
  EXPECT_EQ(2, LogCount("WARNING: Spawn definition name too long"));
  EXPECT_STREQ("Level1", table.GetType(0).name);
  EXPECT_STREQ("Level1", table.GetType(6).name);

  struct Row {
    const char* name;
    const char* type;
    const char* native;
    float rarity;
    int first, last, noAuto;
  };
  const Row rows[] = {
      // The parent comes later in the file: its stored native type is the parent.
      {"Level1", "LevelBase", "LevelBase", 0.5f, 1, 16, 0},
      {"LevelBase", "MvKRNLevelInfo", "MvKRNLevelInfo", 2.5f, 1, 16, 0},
      // A section typed as itself resolves at load: it is not in the table yet.
      {"Selfish", "Selfish", "Selfish", 1.0f, 1, 2, 0},
      // No Rarity and no Levels: placed only by name.
      {"PingA", "PingB", "PingB", 0.0f, 0, 0, 1},
      // One level: (n, 0).
      {"Stub", "MvKRNLevelInfo", "MvKRNLevelInfo", 1.0f, 4, 0, 0},
      // Three levels count as missing; Rarity comes from the parent.
      {"Crowded", "Stub", "MvKRNLevelInfo", 1.0f, 0, 0, 1},
      {"PingB", "PingA", "PingB", 0.0f, 0, 0, 1},
      // The parent section is in another file: nothing is inherited.
      {"Quiet", "LevelBase", "MvKRNLevelInfo", 0.0f, 0, 0, 1},
  };
  for (const Row& row : rows) {
    const _KRNObjSpawnDef def = Def(table, row.name);
    EXPECT_STREQ(row.type, def.Type) << row.name;
    EXPECT_STREQ(row.native, def.nativeType) << row.name;
    EXPECT_FLOAT_EQ(row.rarity, def.Rarity) << row.name;
    EXPECT_EQ(row.first, def.Levels[0]) << row.name;
    EXPECT_EQ(row.last, def.Levels[1]) << row.name;
    EXPECT_EQ(row.noAuto, def.NoAutoSpawn) << row.name;
  }
  // An index out of range gives a zeroed definition.
  EXPECT_STREQ("", table.GetType(10).name);
  EXPECT_EQ(1, LogCount("ERROR: Invalid spawn definition index 10"));
}

TEST_F(SpawnDefs, ChainsResolveAtSpawnTimeAndLoopsEnd) {
  StartGame();
  MvKRNObjConfig& table = Map()->GetObjCfg();
  char out[64];
  // The child defined before its parent resolves now.
  ASSERT_TRUE(table.GetNativeType("Level1", out, sizeof out));
  EXPECT_STREQ("MvKRNLevelInfo", out);
  // A name that is no definition is its own end.
  ASSERT_TRUE(table.GetNativeType("MvDemoEntity", out, sizeof out));
  EXPECT_STREQ("MvDemoEntity", out);
  EXPECT_TRUE(table.GetParentType("Crowded", out, sizeof out));
  EXPECT_STREQ("Stub", out);
  EXPECT_FALSE(table.GetParentType("Nobody", out, sizeof out));

  // Loops, within a file and across two, end unresolved; each name is
  // logged once however often it is looked up.
  for (int round = 0; round < 2; ++round) {
    for (const char* name : {"Selfish", "PingA", "PingB"}) {
      std::strcpy(out, "untouched");
      EXPECT_FALSE(table.GetNativeType(name, out, sizeof out)) << name;
      EXPECT_STREQ("untouched", out);
    }
  }
  EXPECT_EQ(3, LogCount("ERROR: Type chain of"));
  EXPECT_EQ(1, LogCount("ERROR: Type chain of PingA loops"));
  EXPECT_FALSE(table.GetType("Level1", out, sizeof out));
  EXPECT_STREQ("MvKRNLevelInfo", out);

  // A result that does not fit the caller's buffer fails the lookup.
  char small[8];
  EXPECT_FALSE(table.GetNativeType("Level1", small, sizeof small));

  // An empty table resolves nothing, but GetType still gives the name.
  MvKRNObjConfig empty;
  EXPECT_FALSE(empty.GetNativeType("Level1", out, sizeof out));
  EXPECT_FALSE(empty.GetType("Level1", out, sizeof out));
  EXPECT_STREQ("Level1", out);
}

TEST_F(SpawnDefs, SpawnByNameIsTypeCheckedAndReadsTheFirstFileWithTheSection) {
  StartGame();
  TestMap* map = Map();
  MvDemoEntity* spawned = map->SpawnScripted(MvStringT<char>("Level1"));
  ASSERT_NE(nullptr, spawned);
  MvKRNLevelInfo* info = static_cast<MvKRNLevelInfo*>(spawned->SafeCast(&MvKRNLevelInfo::Type));
  ASSERT_NE(nullptr, info);
  EXPECT_STREQ("Level1", info->GetName());
  // RoomCount is inherited from LevelBase in core.cfg.
  EXPECT_FLOAT_EQ(3.0f, info->GetRoomCount());
  EXPECT_EQ(0, map->NumObjects());
  spawned->Destroy();
  delete spawned;

  const struct {
    const char* name;
    const char* line;
  } refused[] = {
      {"", "ERROR: Failed to spawn anything, given an empty string!"},
      {"NotAnEntity", "ERROR: Failed to spawn unknown type NotAnEntity"},
      {"Selfish", "ERROR: Failed to spawn unknown type Selfish"},
      {"NoSuchClass", "ERROR: Failed to spawn unknown type NoSuchClass"},
      // A registered class without a section of that name.
      {"MvKRNLevelInfo", "ERROR: Failed to spawn unknown type MvKRNLevelInfo"},
  };
  for (const auto& c : refused) {
    EXPECT_EQ(nullptr, map->SpawnScripted(MvStringT<char>(c.name))) << c.name;
    EXPECT_EQ(1, LogCount(c.line)) << c.name;
  }
  EXPECT_EQ(1, LogCount("WARNING: Spawned class MvMap is not a MvDemoEntity"));
  EXPECT_EQ(-1, map->AddObject(nullptr));
  EXPECT_EQ(1, LogCount("MvKRNMap ignoring request to add NULL object."));
}

TEST_F(SpawnDefs, ConfigurationIsReloadedOnlyFromAFileList) {
  GIsDebug = true;
  StartGame();
  TestMap* map = Map();
  ASSERT_EQ(10, map->GetObjCfg().GetNumTypes());
  // A missing file adds nothing and is not created.
  // Names in the list may differ from the folder in case.
  TestMap::SetConfigFiles({"Config\\missing.cfg", "config\\Monsters.cfg"});
  EXPECT_EQ(4, map->LoadObjectConfig());
  EXPECT_FALSE(std::ifstream(MediaPath("Config\\missing.cfg")).good());
  // An empty list keeps the table.
  TestMap::SetConfigFiles({});
  EXPECT_EQ(0, map->LoadObjectConfig());
  EXPECT_EQ(4, map->GetObjCfg().GetNumTypes());
  EXPECT_EQ(1, LogCount("ERROR: Failed to load object config in MvKRNMap"));
}

// While a level is generated the map holds its configuration files: the
// definitions and the objects spawned read one version of each file, the
// definitions are read again only from changed files, and a missing file
// is still neither read nor created. Released, spawns read the files as
// they are again.
TEST_F(SpawnDefs, HeldFilesAreReadInOneVersionUntilReleased) {
  StartGame();
  TestMap* map = Map();
  const std::string changed = CoreWithSevenRooms();

  // The table is read from the held files; the next level's finds the very
  // same files and keeps it (the refused names are not logged again), also
  // after StartGame's own reading, unless the table was emptied meanwhile.
  const char* const refused = "WARNING: Spawn definition name too long";
  ASSERT_EQ(2, LogCount(refused));
  // A file changed within the last moments is read again on every use
  // (its times may not show the change yet): let them age first.
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  map->HoldConfigFiles();
  EXPECT_EQ(10, map->LoadObjectConfig());
  EXPECT_EQ(4, LogCount(refused));
  map->ReleaseConfigFiles();
  map->HoldConfigFiles();
  EXPECT_EQ(10, map->LoadObjectConfig());
  EXPECT_EQ(4, LogCount(refused));
  map->GetObjCfg().Reset();
  EXPECT_EQ(10, map->LoadObjectConfig());
  EXPECT_EQ(6, LogCount(refused));
  EXPECT_FLOAT_EQ(3.0f, Level1RoomCount());
  WriteMediaFile("Config\\core.cfg", changed);
  EXPECT_FLOAT_EQ(3.0f, Level1RoomCount());
  map->ReleaseConfigFiles();
  EXPECT_FLOAT_EQ(7.0f, Level1RoomCount());
  // Changed files are read again.
  map->HoldConfigFiles();
  EXPECT_EQ(10, map->LoadObjectConfig());
  EXPECT_EQ(8, LogCount(refused));
  EXPECT_FLOAT_EQ(7.0f, Level1RoomCount());
  map->ReleaseConfigFiles();

  map->HoldConfigFiles();
  TestMap::SetConfigFiles({"Config\\missing.cfg", "config\\Monsters.cfg"});
  EXPECT_EQ(4, map->LoadObjectConfig());
  EXPECT_FALSE(std::ifstream(MediaPath("Config\\missing.cfg")).good());
  map->ReleaseConfigFiles();
}

// The held files stay open from one level to the next: a file replaced
// under its name between two levels (a new file renamed over it, as editors
// and mod tools write it), even one of the very same size, is read anew by
// the next level, and a file removed is no longer read (nor made again).
TEST_F(SpawnDefs, AHeldFileReplacedOrRemovedBetweenLevelsIsReadAnew) {
  StartGame();
  TestMap* map = Map();
  const std::string changed = CoreWithSevenRooms();
  // Old enough for the read cache to trust the file's times.
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  map->HoldConfigFiles();
  EXPECT_EQ(10, map->LoadObjectConfig());
  EXPECT_FLOAT_EQ(3.0f, Level1RoomCount());
  map->ReleaseConfigFiles();

  const std::string path = MediaPath("Config\\core.cfg");
  {
    std::ofstream out(path + ".new", std::ios::binary);
    out << changed;
  }
  ASSERT_EQ(0, std::rename((path + ".new").c_str(), path.c_str()));
  map->HoldConfigFiles();
  EXPECT_EQ(10, map->LoadObjectConfig());
  EXPECT_FLOAT_EQ(7.0f, Level1RoomCount());
  map->ReleaseConfigFiles();

  ASSERT_EQ(0, std::remove(path.c_str()));
  map->HoldConfigFiles();
  EXPECT_EQ(4, map->LoadObjectConfig());
  map->ReleaseConfigFiles();
  EXPECT_FALSE(std::ifstream(path).good());
}

// Sections without a Type (forgotten, or made by bytes appended to a file)
// name no class: each is skipped with a warning, and the table and every
// lookup keep working, also for names that lead to an empty one.
TEST_F(SpawnDefs, SectionsWithoutATypeAreSkipped) {
  WriteMediaFile("Config\\untyped.cfg",
                 "[Untyped]\n"
                 "Rarity=1\n"
                 "Levels=1,2\n"
                 "[EmptyType]\n"
                 "Type=\n"
                 "[Orc]\n"
                 "Type=MvKRNLevelInfo\n"
                 "Rarity=1\n"
                 "Levels=1,2\n"
                 "\x01\xfe[\x7f\x80]\x02=\xff\n"
                 "[\x90\x91]\n");
  TestMap::SetConfigFiles({"Config\\core.cfg", "Config\\untyped.cfg"});
  StartGame();
  MvKRNObjConfig& table = Map()->GetObjCfg();
  ASSERT_EQ(7, table.GetNumTypes());
  EXPECT_EQ(4, LogCount("has no Type and is skipped"));
  EXPECT_STREQ("MvKRNLevelInfo", Def(table, "Orc").nativeType);
  char out[64];
  for (const char* name : {"Untyped", "EmptyType", ""}) {
    EXPECT_TRUE(table.GetNativeType(name, out, sizeof out)) << name;
    EXPECT_STREQ(name, out);
  }
  MvDemoEntity* orc = Map()->SpawnScripted(MvStringT<char>("Orc"));
  ASSERT_NE(nullptr, orc);
  orc->Destroy();
  delete orc;
  EXPECT_EQ(nullptr, Map()->SpawnScripted(MvStringT<char>("Untyped")));
}

TEST_F(SpawnDefs, MutatorCommandsNameTheirClass) {
  StartGame();
  GIsDebug = true;
  const struct {
    const char* command;
    const char* className;
    const char* params;
  } cases[] = {
      {"Remove(*MUTFlying)", "MUTRemove", "*MUTFlying"},
      {"Poison", "MUTPoison", "kept"},
      {"Heal(", "MUTHeal", ""},
      {"Heal(x", "MUTHeal", ""},
      {"NoSuchEffect(2,3)", "MUTNoSuchEffect", "2,3"},
  };
  for (const auto& c : cases) {
    MvStringT<char> params("kept");
    const std::string unregistered = std::string("not registered in factory: ") + c.className;
    const int logged = LogCount(unregistered);
    MvGameObj* mutator = Map()->SpawnMutator(MvStringT<char>(c.command), params);
    EXPECT_EQ(std::string(c.params), params.GetLength() ? params.c_str() : "") << c.command;
    // Registered or not, the class asked for is "MUT" and the class word;
    // the new object is not added to the map.
    if (mutator) {
      EXPECT_STREQ(c.className, mutator->GetName());
      mutator->Destroy();
      delete mutator;
    } else {
      EXPECT_EQ(logged + 1, LogCount(unregistered)) << c.command;
    }
  }
  EXPECT_EQ(0, Map()->NumObjects());
}

}  // namespace
