// The default media folder's object configuration, read from the staged
// media folder the way the game reads it: the files [KRN] Configs names,
// with the game libraries [Engine] Libs names loaded. Every definition
// resolves to a registered class through definitions loaded before it, the
// names the code asks for exist, every name a definition refers to is
// defined, the level settings lead to a completing level, every texture
// and sound a definition names is in the staged media, every definition
// spawns by name without a warning, the content's map generates levels
// of every world from them, and its creatures walk those levels on floor.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "containers/TempLogFixture.h"
#include "content/MvRogueMap.h"
#include "core/MvCfgFile.h"
#include "core/MvFile.h"
#include "engine/MvClassFactory.h"
#include "engine/MvPickup.h"
#include "engine/MvScriptDaemon.h"
#include "engine/modules/world/WorldTestSupport.h"
#include "game/support/KRNWorldTest.h"
#include "game/world/MvKRNItem.h"
#include "game/world/MvKRNLevelInfo.h"
#include "game/world/MvKRNPlayer.h"
#include "game/world/MvKRNSpawnDef.h"
#include "game/world/MvKRNWeapon.h"
#include "platform/win32/win32_file.h"
#include "platform/win32/win32_library.h"
#include "support/LevelDigest.h"
#include "support/LevelShape.h"
#include "support/TempFolder.h"

namespace {

const std::string kMedia = MV_STAGED_MEDIA_DIR;

// A media-relative name as the game opens it.
std::string MediaPath(const std::string& name) { return kMedia + "\\" + name; }

// One section of one object configuration file.
struct Section {
  std::string name;
  size_t file;  // index into the Configs list
};

class MediaConfig : public TempLogFixture {
protected:
  void SetUp() override {
    TempLogFixture::SetUp();
    useScript.reset(
        new worldtest::ScopedEngineSlot<MvScriptDaemon>(worldtest::WorldEngineSlots::ScriptSlot(), &script));

    MvCfgFile main;
    ASSERT_TRUE(main.Open(MediaPath("Config\\main.cfg").c_str(), MVFILE_READONLY));
    configs = ReadList(main, "KRN", "Configs");
    libs = ReadList(main, "Engine", "Libs");
    playerTypes = ReadList(main, "KRN", "PlayerTypes");
    main.Close();
    ASSERT_EQ(8u, configs.size());

    for (const std::string& lib : libs) {
      HMODULE module = LoadLibraryA(MediaPath("Libs\\" + lib + ".dll").c_str());
      ASSERT_NE(nullptr, module) << lib << ": " << w32LastLibraryError();
    }

    for (size_t i = 0; i < configs.size(); ++i) {
      files.push_back(std::make_unique<MvCfgFile>());
      const std::string path = MediaPath(configs[i]);
      ASSERT_TRUE(krnFileReadable(path.c_str())) << configs[i];
      ASSERT_TRUE(table.LoadTypesFromFile(MvStringT<char>(path.c_str())));
      ASSERT_TRUE(files[i]->Open(path.c_str(), MVFILE_READONLY));
      char name[MvCfgFile::kLineSize];
      size_t count = 0;
      while (files[i]->GetNextSection(name)) {
        sections.push_back(Section{name, i});
        ++count;
      }
      EXPECT_GT(count, 0u) << configs[i] << " defines nothing";
    }
    ASSERT_EQ(sections.size(), static_cast<size_t>(table.GetNumTypes()));
    for (int i = 0; i < table.GetNumTypes(); ++i) {
      byName.emplace(table.GetType(i).name, i);
      parents.insert(table.GetType(i).Type);
    }
  }

  void TearDown() override {
    for (auto& file : files) file->Close();
    useScript.reset();
    TempLogFixture::TearDown();
  }

  std::vector<std::string> ReadList(MvCfgFile& file, const char* section, const char* key) {
    int count = 0;
    if (!script.LoadPropertyListSize(section, &file, key, count) || count < 1) return {};
    std::vector<MvStringT<char>> values(static_cast<size_t>(count));
    if (!script.LoadPropertyList(values.data(), count, section, &file, key)) return {};
    std::vector<std::string> out;
    for (const MvStringT<char>& value : values) out.push_back(value.c_str());
    return out;
  }

  // A key of a definition, with the Type inheritance of its own file.
  std::string Text(const Section& s, const char* key) {
    MvStringT<char> value;
    return script.LoadProperty(value, s.name.c_str(), files[s.file].get(), key) ? std::string(value.c_str()) : "";
  }
  float Number(const Section& s, const char* key) {
    float value = 0.0f;
    return script.LoadProperty(value, s.name.c_str(), files[s.file].get(), key) ? value : 0.0f;
  }
  std::vector<std::string> List(const Section& s, const char* key) {
    return ReadList(*files[s.file], s.name.c_str(), key);
  }

  bool Defined(const std::string& name) const { return byName.count(name) > 0; }
  _KRNObjSpawnDef Def(const std::string& name) const { return table.GetType(byName.at(name)); }
  std::string Native(const std::string& name) const { return Defined(name) ? Def(name).nativeType : ""; }

  // Whether the class registry creates the class, and what it creates.
  bool Registered(const std::string& cls) {
    MvObject* object = ClassRegistry().Spawn(cls.c_str());
    delete object;
    return object != nullptr;
  }
  bool NativeIsA(const std::string& name, const dtiClass& type) {
    const std::string native = Native(name);
    const auto key = std::make_pair(native, &type);
    const auto known = isA.find(key);
    if (known != isA.end()) return known->second;
    MvObject* object = ClassRegistry().Spawn(native.c_str());
    const bool is = object && object->SafeCast(&type) != nullptr;
    delete object;
    isA.emplace(key, is);
    return is;
  }
  // A definition that another names as its Type is a family, not a thing
  // that appears in the game by itself.
  bool IsFamily(const std::string& name) const { return parents.count(name) > 0; }
  bool IsItem(const std::string& name) { return NativeIsA(name, MvKRNItem::Type); }

  MvScriptDaemon script;
  std::unique_ptr<worldtest::ScopedEngineSlot<MvScriptDaemon>> useScript;
  std::vector<std::string> configs, libs, playerTypes;
  std::vector<std::unique_ptr<MvCfgFile>> files;
  std::vector<Section> sections;
  MvKRNObjConfig table;
  std::map<std::string, int> byName;
  std::set<std::string> parents;
  std::map<std::pair<std::string, const dtiClass*>, bool> isA;
};

TEST_F(MediaConfig, EveryDefinitionResolvesToARegisteredClassThroughEarlierDefinitions) {
  std::set<std::string> seen;
  for (int i = 0; i < table.GetNumTypes(); ++i) {
    const _KRNObjSpawnDef def = table.GetType(i);
    EXPECT_TRUE(seen.insert(def.name).second) << def.name << " is defined twice";
    // The native type stored at load time: a parent defined later would
    // leave the parent's name here, which is no class.
    EXPECT_TRUE(Registered(def.nativeType)) << def.name << " ends in " << def.nativeType;
  }
}

TEST_F(MediaConfig, NamesTheCodeAsksForExist) {
  ASSERT_EQ(std::vector<std::string>{"Tollan"}, playerTypes);
  EXPECT_EQ("MvKRNPlayer", Native("Tollan"));
  EXPECT_EQ("Enemy", Native("ChestMonster"));
  EXPECT_TRUE(IsItem("Rope"));
  for (const char* hint : {"HintWelcome", "HintCamera", "HintCombat", "HintFliers", "HintMap", "HintQuickSlots",
                           "HintEscPause", "HintLantern", "HintDropItem"}) {
    ASSERT_TRUE(Defined(hint)) << hint;
    EXPECT_EQ("MvKRNGameHint", Native(hint)) << hint;
    EXPECT_FALSE(Text(sections[static_cast<size_t>(byName.at(hint))], "HintText").empty()) << hint;
  }
}

TEST_F(MediaConfig, NamesTheDefinitionsReferToAreDefined) {
  std::set<std::string> touchWeapons;
  int monsters = 0, corpses = 0, pickups = 0;
  for (const Section& s : sections) {
    const std::string native = Native(s.name);
    for (const char* key : {"Touch", "AmmoType", "UseRequires", "Hint", "LevelHint", "CompoundOf"}) {
      const std::string target = Text(s, key);
      if (!target.empty()) {
        EXPECT_TRUE(Defined(target)) << s.name << " " << key << "=" << target;
      }
    }
    for (const char* key : {"StartEquip", "CanCarry"}) {
      for (const std::string& target : List(s, key)) {
        EXPECT_TRUE(Defined(target)) << s.name << " " << key << " " << target;
      }
    }
    // Mutator commands name their class: "MUT" + the part before "(".
    for (const char* key : {"Special", "EquipEffects", "UseEffects", "HitEffects"}) {
      for (const std::string& command : List(s, key)) {
        const std::string cls = "MUT" + command.substr(0, command.find('('));
        EXPECT_TRUE(Registered(cls)) << s.name << " " << key << " " << command;
      }
    }
    const std::string touch = Text(s, "Touch");
    if (!touch.empty()) {
      touchWeapons.insert(touch);
      EXPECT_TRUE(NativeIsA(touch, MvKRNWeapon::Type)) << s.name << " Touch=" << touch;
    }
    if (IsFamily(s.name)) continue;
    if (native == "Enemy" && Number(s, "LeavesCorpse") > 0.0f) {
      ++corpses;
      EXPECT_TRUE(Defined(s.name + "PickupDead")) << s.name << " leaves no defined corpse";
    }
    if (native == "Enemy" && !Def(s.name).NoAutoSpawn) ++monsters;
    // A pickup gives the item named by its name without "Pickup".
    if (NativeIsA(s.name, MvPickup::Type)) {
      ++pickups;
      EXPECT_EQ(0u, s.name.rfind("Pickup", 0)) << s.name;
      EXPECT_TRUE(IsItem(s.name.substr(6))) << s.name << " gives no item";
    }
  }
  // Every item but a natural weapon can lie on the floor as a pickup.
  int items = 0;
  for (const Section& s : sections) {
    if (!IsItem(s.name) || touchWeapons.count(s.name) || IsFamily(s.name)) continue;
    ++items;
    EXPECT_TRUE(Defined("Pickup" + s.name)) << s.name << " has no pickup";
  }
  EXPECT_GE(monsters, 10);
  EXPECT_GE(corpses, 10);
  EXPECT_GE(items, 30);
  EXPECT_EQ(items, pickups);
}

TEST_F(MediaConfig, LevelSettingsLeadDownToACompletingLevel) {
  // The settings of a level are the first level-settings definition whose
  // range holds it; every level above it until the completing one needs
  // stairs down, monsters and lantern oil.
  auto holds = [](const _KRNObjSpawnDef& def, int level) { return def.Levels[0] <= level && level <= def.Levels[1]; };
  int completing = 0;
  for (int level = 1; level <= 1000 && completing == 0; ++level) {
    const Section* settings = nullptr;
    bool stairs = false, monster = false, oil = false;
    for (int i = 0; i < table.GetNumTypes(); ++i) {
      const _KRNObjSpawnDef def = table.GetType(i);
      const std::string native = def.nativeType;
      if (!holds(def, level)) continue;
      if (native == "MvRogueLevelInfo" && !settings) settings = &sections[static_cast<size_t>(i)];
      stairs = stairs || native == "Staircase";
      monster = monster || (native == "Enemy" && !def.NoAutoSpawn);
      if (!def.NoAutoSpawn && NativeIsA(def.name, MvPickup::Type)) {
        oil = oil || Native(std::string(def.name).substr(6)) == "Fuel";
      }
    }
    ASSERT_NE(nullptr, settings) << "no level settings for level " << level;
    for (const char* key :
         {"TunnelFloor", "RoomFloor", "CavernFloor", "TunnelWall", "RoomWall", "CavernWall", "ExitFloor", "Desc"}) {
      EXPECT_FALSE(Text(*settings, key).empty()) << settings->name << " has no " << key;
    }
    int complete = 0;
    script.LoadProperty(complete, settings->name.c_str(), files[settings->file].get(), "Complete");
    if (complete > 0) {
      completing = level;
      break;
    }
    EXPECT_TRUE(stairs) << "no way down from level " << level;
    EXPECT_TRUE(monster) << "no monster on level " << level;
    EXPECT_TRUE(oil) << "no lantern oil on level " << level;
  }
  EXPECT_GT(completing, 10);
}

TEST_F(MediaConfig, EveryTextureAndSoundNamedIsInTheStagedMedia) {
  auto exists = [](const std::string& name) { return krnFileReadable(MediaPath(name).c_str()); };
  int named = 0;
  for (const Section& s : sections) {
    for (const char* key :
         {"Icon",       "FacingIcon", "HUDIcon",     "MinimapIcon", "MinimapIconUsed", "UseCursor",  "OpenIcon",
          "FireIcon",   "HintIcon",   "TunnelFloor", "RoomFloor",   "CavernFloor",     "TunnelWall", "RoomWall",
          "CavernWall", "ExitFloor",  "HurtSound",   "DeathSound",  "RevealFirst",     "RevealAll",  "UseSound",
          "EquipSound", "Music"}) {
      const std::string name = Text(s, key);
      if (name.empty()) continue;
      ++named;
      EXPECT_TRUE(exists(name)) << s.name << " " << key << "=" << name;
    }
    const std::string anims = Text(s, "AnimsDir");
    if (!anims.empty()) {
      for (const char* side : {"frmove", "bkmove"}) {
        for (int frame = 0; frame < 4; ++frame) {
          const std::string name = anims + "\\" + side + std::to_string(frame) + ".tga";
          EXPECT_TRUE(exists(name)) << s.name << " AnimsDir frame " << name;
        }
      }
    }
    // Mutator icons: "MUT" + the command's name; a weakness also shows the
    // icon of its damage edge, as do the edges of weapons.
    for (const char* key : {"Special", "EquipEffects", "UseEffects", "HitEffects"}) {
      for (const std::string& command : List(s, key)) {
        const size_t open = command.find('(');
        const std::string base = command.substr(0, open);
        EXPECT_TRUE(exists("Textures\\icons\\mutators\\MUT" + base + ".tga")) << s.name << " " << command;
        if (base == "Prone" && open != std::string::npos) {
          const std::string edge = command.substr(open + 1, command.size() - open - 2);
          EXPECT_TRUE(exists("Textures\\icons\\mutators\\edges\\" + edge + ".tga")) << s.name << " " << command;
        }
      }
    }
    for (const std::string& edge : List(s, "Edge")) {
      EXPECT_TRUE(exists("Textures\\icons\\mutators\\edges\\" + edge + ".tga")) << s.name << " Edge " << edge;
    }
  }
  EXPECT_GT(named, 100);
}

// Every definition spawned by name through a running map, as the game
// spawns them: each yields an object, and reading its keys logs no warning
// or error (malformed numbers, lists of the wrong size, values that do not
// fit).
class MediaConfigSpawn : public krntest::WorldFixture {
protected:
  void SetUp() override {
    WorldFixture::SetUp();
    MvScriptDaemon* script = Engine().Script();
    ASSERT_NE(nullptr, script);
    MvCfgFile main;
    ASSERT_TRUE(main.Open(Staged("Config\\main.cfg").c_str(), MVFILE_READONLY));
    const std::vector<std::string> libs = List(script, main, "Engine", "Libs");
    const std::vector<std::string> configs = List(script, main, "KRN", "Configs");
    main.Close();
    for (const std::string& lib : libs) {
      ASSERT_NE(nullptr, LoadLibraryA(Staged("Libs\\" + lib + ".dll").c_str())) << w32LastLibraryError();
    }
    // The staged files, copied into the fixture's media folder.
    for (const std::string& config : configs) {
      std::ifstream in(w32MapPath(Staged(config).c_str()));
      std::stringstream text;
      text << in.rdbuf();
      ASSERT_FALSE(text.str().empty()) << config;
      WriteMediaFile(config, text.str());
      MvCfgFile file;
      ASSERT_TRUE(file.Open(Staged(config).c_str(), MVFILE_READONLY));
      char section[MvCfgFile::kLineSize];
      while (file.GetNextSection(section)) sections.push_back(section);
      file.Close();
    }
    krntest::TestMap::SetConfigFiles(configs);
  }

  void TearDown() override {
    // Levels made after this test come from the game's own seeds again.
    mvSetRogueSeedSource(nullptr);
    WorldFixture::TearDown();
  }

  static std::string Staged(const std::string& name) { return kMedia + "\\" + name; }
  // The staged main.cfg in the fixture's media folder, so that the content's
  // map reads the configuration list the game reads.
  void UseStagedMain() {
    std::ifstream in(w32MapPath(Staged("Config\\main.cfg").c_str()));
    std::stringstream text;
    text << in.rdbuf();
    WriteMediaFile("Config\\main.cfg", text.str());
  }
  // The level of the content's map made from the seed, as the game makes
  // it: a new map for a new game, a level change after it. The map, or null.
  MvKRNMap* MakeLevel(krntest::TestGame& game, bool newGame, unsigned level, unsigned seed) {
    levelSeed = seed;
    mvSetRogueSeedSource([] { return levelSeed; });
    if (newGame) {
      game.CreateMap();
    } else if (MvKRNMap* map = game.Map() ? static_cast<MvKRNMap*>(game.Map()->SafeCast(&MvKRNMap::Type)) : nullptr) {
      map->SetLevel(level);
      game.Map()->Step(0.01f);
    }
    return game.Map() ? static_cast<MvKRNMap*>(game.Map()->SafeCast(&MvKRNMap::Type)) : nullptr;
  }
  // The index of the first spawn definition named name; -1 when none.
  static int IndexOf(MvKRNMap& map, const std::string& name) {
    for (int i = 0; i < map.GetObjCfg().GetNumTypes(); ++i) {
      if (name == map.GetObjCfg().GetType(i).name) return i;
    }
    return -1;
  }
  static std::vector<std::string> List(MvScriptDaemon* script, MvCfgFile& file, const char* section, const char* key) {
    int count = 0;
    if (!script->LoadPropertyListSize(section, &file, key, count) || count < 1) return {};
    std::vector<MvStringT<char>> values(static_cast<size_t>(count));
    if (!script->LoadPropertyList(values.data(), count, section, &file, key)) return {};
    std::vector<std::string> out;
    for (const MvStringT<char>& value : values) out.push_back(value.c_str());
    return out;
  }

  std::vector<std::string> sections;
  // The seed of the levels MakeLevel makes.
  static unsigned levelSeed;
};

unsigned MediaConfigSpawn::levelSeed = 0;

TEST_F(MediaConfigSpawn, EveryDefinitionSpawnsByNameWithoutWarnings) {
  StartGame();
  krntest::TestMap* map = Map();
  ASSERT_NE(nullptr, map);
  ASSERT_GT(sections.size(), 100u);
  for (const std::string& name : sections) {
    const std::vector<std::string> before = LogLines();
    MvDemoEntity* spawned = map->SpawnScripted(MvStringT<char>(name.c_str()));
    EXPECT_NE(nullptr, spawned) << name;
    const std::vector<std::string> after = LogLines();
    for (size_t i = before.size(); i < after.size(); ++i) {
      EXPECT_EQ(std::string::npos, after[i].find("WARNING")) << name << ": " << after[i];
      EXPECT_EQ(std::string::npos, after[i].find("ERROR")) << name << ": " << after[i];
    }
    if (spawned) {
      spawned->Destroy();
      delete spawned;
    }
  }
}

// Levels of every world, and the completing level, generated by the
// content's own map from the shipped configuration at every difficulty:
// each is dressed by its level settings, every level but the completing
// one gets its stairs down and its lantern oil, and nothing on the way logs
// a warning or an error (a room or cavern that did not fit, a monster
// placed nearer than five cells to the player, a widget left next to rock).
TEST_F(MediaConfigSpawn, LevelsOfEveryWorldGenerateWithoutWarnings) {
  UseStagedMain();
  for (int difficulty = 0; difficulty <= 3; ++difficulty) {
    krntest::TestGame& game = StartGame(difficulty);
    game.SetMapType(MvStringT<char>("MvRogueMap"));
    for (const unsigned level : {1u, 15u, 27u, 36u, 44u, 58u, 66u, 80u, 81u}) {
      SCOPED_TRACE("difficulty " + std::to_string(difficulty) + " level " + std::to_string(level));
      const size_t before = LogLines().size();
      if (level == 1) {
        game.CreateMap();
      } else {
        MvKRNMap* map = static_cast<MvKRNMap*>(game.Map()->SafeCast(&MvKRNMap::Type));
        ASSERT_NE(nullptr, map);
        map->SetLevel(level);
        map->Step(0.01f);
      }
      MvKRNMap* map = static_cast<MvKRNMap*>(game.Map()->SafeCast(&MvKRNMap::Type));
      ASSERT_NE(nullptr, map);
      ASSERT_STREQ("MvRogueMap", map->GetName());
      EXPECT_EQ(level, map->GetLevel());
      const std::vector<std::string> after = LogLines();
      for (size_t i = before; i < after.size(); ++i) {
        EXPECT_EQ(std::string::npos, after[i].find("WARNING")) << after[i];
        EXPECT_EQ(std::string::npos, after[i].find("ERROR")) << after[i];
      }
      int monsters = 0, stairs = 0, oil = 0, settings = 0, complete = 0;
      for (int id = 0; id < map->NumObjects(); ++id) {
        MvGameObj* object = map->GetObject(id);
        if (!object || !object->IsValid()) continue;
        const std::string name = object->GetName();
        MvStringT<char> nativeText;
        const std::string native = map->GetNativeBaseFor(name.c_str(), nativeText) ? nativeText.c_str() : "";
        monsters += native == "Enemy" ? 1 : 0;
        stairs += native == "Staircase" ? 1 : 0;
        oil += name == "PickupOilFlask" ? 1 : 0;
        settings += native == "MvRogueLevelInfo" ? 1 : 0;
        const MvKRNLevelInfo* info = static_cast<MvKRNLevelInfo*>(object->SafeCast(&MvKRNLevelInfo::Type));
        complete += info && info->IsCompleted() ? 1 : 0;
      }
      EXPECT_EQ(1, settings);
      if (level == 81) {
        EXPECT_EQ(1, complete) << "the level after the last world completes the game";
        continue;
      }
      // Random monsters may all be rejected on a small level; the final foe
      // is placed on his level every time.
      if (level == 80) {
        EXPECT_GT(monsters, 0);
      }
      EXPECT_EQ(1, stairs);
      EXPECT_GE(oil, 1);
    }
  }
}

// Each world's level settings really give the rooms and caverns they name
// at every difficulty: on a few seeds at most a room or cavern does not
// fit (the generator then lowers the count, and with it the tunnels and
// the monsters). The worlds dig enough of them to be joined by tunnels,
// more from world to world. The settings are read as the game reads them
// (spawned by name at the game's difficulty) and dig on a map of their own.
TEST_F(MediaConfigSpawn, EveryWorldHoldsTheRoomsAndCavernsItNames) {
  const unsigned kSeeds = 8;
  // Difficulty 1 adds nothing to difficulty 0's counts.
  for (const int difficulty : {0, 2, 3}) {
    StartGame(difficulty);
    krntest::TestMap* map = Map();
    ASSERT_NE(nullptr, map);
    unsigned previousCount = 0;
    int worlds = 0;
    for (const std::string& name : sections) {
      MvStringT<char> native;
      if (!map->GetNativeBaseFor(name.c_str(), native) || std::strcmp(native.c_str(), "MvRogueLevelInfo") != 0) {
        continue;
      }
      MvDemoEntity* spawned = map->SpawnScripted(MvStringT<char>(name.c_str()));
      MvKRNLevelInfo* info = spawned ? static_cast<MvKRNLevelInfo*>(spawned->SafeCast(&MvKRNLevelInfo::Type)) : nullptr;
      ASSERT_NE(nullptr, info) << name;
      std::unique_ptr<MvDemoEntity> owned(spawned);
      const _KRNObjSpawnDef def = map->GetObjCfg().GetType(IndexOf(*map, name));
      if (def.NoAutoSpawn) continue;  // a family of level settings, not a world
      SCOPED_TRACE(name + " at difficulty " + std::to_string(difficulty));

      std::unique_ptr<MvObject> generator(Engine().Spawn("MvRogueMap"));
      MvRogueMap* rogue = generator ? static_cast<MvRogueMap*>(generator->SafeCast(&MvRogueMap::Type)) : nullptr;
      ASSERT_NE(nullptr, rogue);
      unsigned lowered = 0;
      unsigned named = 0;
      for (unsigned seed = 0; seed < kSeeds; ++seed) {
        rogue->ProcessLevelInfo(info);
        named = rogue->GetRoomCount() + rogue->GetCavernCount();
        rogue->Regenerate(7919u * seed + 1u, static_cast<unsigned>(def.Levels[0]));
        lowered += rogue->GetRoomCount() + rogue->GetCavernCount() < named ? 1 : 0;
      }
      EXPECT_LE(lowered, kSeeds / 8) << "rooms or caverns lowered on " << lowered << " of " << kSeeds << " seeds";
      ++worlds;
      if (info->IsCompleted()) continue;
      EXPECT_GT(named, 4u) << "no tunnels join " << named << " rooms and caverns";
      EXPECT_GT(named, previousCount) << "fewer rooms and caverns than the world before";
      previousCount = named;
    }
    EXPECT_GE(worlds, 9);
  }
}

// The finished levels of the first world as the player meets them, at every
// difficulty: generated and populated by the content's map from the shipped
// configuration on fixed seeds, then measured after every step that drops
// or crops. Half of them or more hold five or more rooms and caverns, the
// walk from the player's start to the stairs is at least a third of the
// level's longest side on half of them or more, the stairs lie within three
// steps of the start on at most one level in ten, and a walk leads to the
// stairs on every level.
TEST_F(MediaConfigSpawn, FirstWorldLevelsHoldRoomsAndCavernsWithTheStairsAWalkAway) {
  UseStagedMain();
  const unsigned kRuns = 12;
  const int kNear = 3;
  for (int difficulty = 0; difficulty <= 3; ++difficulty) {
    SCOPED_TRACE("difficulty " + std::to_string(difficulty));
    krntest::TestGame& game = StartGame(difficulty);
    game.SetMapType(MvStringT<char>("MvRogueMap"));
    std::vector<int> areas;
    std::vector<int> walkAgainstSide;  // 3 x walk - longest side
    int nearStairs = 0;
    for (unsigned run = 0; run < kRuns; ++run) {
      for (unsigned level = 1; level <= 10; ++level) {
        MvKRNMap* map = MakeLevel(game, run == 0 && level == 1, level, 7919u * run + 104729u * level + 17u);
        ASSERT_NE(nullptr, map);
        ASSERT_EQ(level, map->GetLevel());
        const mvtest::LevelShape shape = mvtest::MeasureLevel(*map);
        EXPECT_GE(shape.walk, 0) << "no walk to the stairs on level " << level << " seed " << levelSeed;
        areas.push_back(shape.areas);
        walkAgainstSide.push_back(3 * shape.walk - shape.LongestSide());
        nearStairs += shape.walk >= 0 && shape.walk <= kNear ? 1 : 0;
      }
    }
    EXPECT_GE(mvtest::Median(areas), 5);
    EXPECT_GE(mvtest::Median(walkAgainstSide), 0) << "the walk is shorter than a third of the longest side";
    EXPECT_LE(nearStairs * 10, static_cast<int>(areas.size()))
        << "stairs within " << kNear << " steps of the start on " << nearStairs << " of " << areas.size();
  }
}

// A player holding the button walks straight at the floor point under the
// pointer, and a monster at the creature it chases; either turns a corner
// of a junction or a bend when its target lies past the corner of a rock
// cell. Here the configured player and the monsters of finished levels of
// several worlds at every difficulty (generated and populated from the
// shipped configuration) walk from the floor cells beside such corners to
// floor points around and past them, each moved by its own step (the map's
// trace) at a smooth frame rate, a slow one and the longest step the host
// makes. No walker ever stands in a cell that is not floor, and after each
// of the player's steps the map's drawing finds cells the player sees.
TEST_F(MediaConfigSpawn, WalksIntoCornersOfJunctionsAndBendsStayOnTheFloorInView) {
  UseStagedMain();
  std::string playerType;
  {
    MvCfgFile main;
    ASSERT_TRUE(main.Open(Staged("Config\\main.cfg").c_str(), MVFILE_READONLY));
    const std::vector<std::string> players = List(Engine().Script(), main, "KRN", "PlayerTypes");
    main.Close();
    ASSERT_FALSE(players.empty());
    playerType = players[0];
    cache->SetString("KRN", "PlayerTypes", playerType.c_str());
  }

  const size_t kCornersPerLevel = 6;
  const float kFrames[] = {1.0f / 60.0f, 1.0f / 20.0f, 0.25f};
  int walks = 0, monsterWalks = 0, moved = 0, inRock = 0, blind = 0;
  std::string faults;
  for (int difficulty = 0; difficulty <= 3; ++difficulty) {
    krntest::TestGame& game = StartGame(difficulty);
    game.SetMapType(MvStringT<char>("MvRogueMap"));
    for (const unsigned level : {1u, 36u, 66u}) {
      const unsigned seed = 7919u * static_cast<unsigned>(difficulty) + 104729u * level + 5u;
      MvKRNMap* map = MakeLevel(game, level == 1, level, seed);
      ASSERT_NE(nullptr, map);
      ASSERT_EQ(level, map->GetLevel());
      MvActor* actor = game.GetPlayer();
      MvKRNPlayer* player = actor ? static_cast<MvKRNPlayer*>(actor->SafeCast(&MvKRNPlayer::Type)) : nullptr;
      ASSERT_NE(nullptr, player);
      ASSERT_EQ(playerType, player->GetName());
      std::vector<MvKRNActor*> monsters;
      for (int id = 0; id < map->NumObjects(); ++id) {
        MvGameObj* object = map->GetObject(id);
        MvKRNActor* creature = object && object->IsValid()
                                   ? static_cast<MvKRNActor*>(object->SafeCast(&MvKRNActor::Type))
                                   : nullptr;
        if (creature && creature != static_cast<MvActor*>(player)) monsters.push_back(creature);
      }

      auto floor = [map](int x, int y) {
        MvKRNCell* cell = map->GetCell(x, y);
        return cell && cell->IsOccupied();
      };
      // The corners: a rock cell (x, y) whose side neighbours towards
      // (x + dx, y) and (x, y + dy) are floor, as is the cell between them.
      struct Corner {
        int x, y, dx, dy;
      };
      std::vector<Corner> corners;
      for (int x = 0; x < map->GridWidth(); ++x) {
        for (int y = 0; y < map->GridHeight(); ++y) {
          if (floor(x, y)) continue;
          for (const int dx : {-1, 1}) {
            for (const int dy : {-1, 1}) {
              if (floor(x + dx, y) && floor(x, y + dy) && floor(x + dx, y + dy)) corners.push_back({x, y, dx, dy});
            }
          }
        }
      }
      ASSERT_GE(corners.size(), kCornersPerLevel) << "difficulty " << difficulty << " level " << level;
      const size_t every = corners.size() / kCornersPerLevel;

      for (size_t c = 0; c < kCornersPerLevel; ++c) {
        const Corner& corner = corners[c * every];
        // From each of the two cells beside the rock cell to floor points
        // round its corner: in the other cell beside it, in the cell
        // between the two, one diagonal step past the other cell, and in
        // the cell past the other one along the rock.
        const int sides[2][2] = {{corner.x + corner.dx, corner.y}, {corner.x, corner.y + corner.dy}};
        for (int from = 0; from < 2; ++from) {
          const int* start = sides[from];
          const int* other = sides[1 - from];
          const int ahead[2] = {other[0] - start[0] + other[0], other[1] - start[1] + other[1]};
          const int targets[4][2] = {{other[0], other[1]},
                                     {corner.x + corner.dx, corner.y + corner.dy},
                                     {ahead[0], ahead[1]},
                                     {other[0] - (from == 0 ? corner.dx : 0), other[1] - (from == 0 ? 0 : corner.dy)}};
          for (const auto& target : targets) {
            if (!floor(target[0], target[1])) continue;
            for (const float frame : kFrames) {
              // The player, and every other walk the next monster of the
              // level (while the player hides, so that none turns on him).
              const bool byMonster = !monsters.empty() && walks % 2 == 1;
              MvKRNActor* walker = byMonster ? monsters[static_cast<size_t>(monsterWalks) % monsters.size()]
                                             : static_cast<MvKRNActor*>(player);
              player->SetVisible(!byMonster);
              player->AddOil(100.0f);
              MvVector here;
              map->CellCentre(start[0], start[1], &here);
              here.y = walker->GetDrawScale().y;
              walker->Location() = here;
              walker->HeadForTargetObj(-1);
              walker->StopPathing();
              MvVector aim;
              map->CellCentre(target[0], target[1], &aim);
              // Aimed off the centre, towards the rock cell's corner.
              aim.x -= static_cast<float>(corner.dx) * map->GridScale() / 4.0f;
              aim.z -= static_cast<float>(corner.dy) * map->GridScale() / 4.0f;
              ++walks;
              monsterWalks += byMonster ? 1 : 0;
              const float before = (aim - here).Size();
              for (float t = 0.0f; t < 3.0f; t += frame) {
                walker->PathTo(aim);
                walker->Step(frame);
                if (!byMonster) {
                  map->Draw(nullptr);
                  if (map->GetVisibleCells().GetCount() == 0 && ++blind <= 5) {
                    faults += "the player sees nothing on level " + std::to_string(level) + "\n";
                  }
                }
                int x = 0;
                int y = 0;
                const MvVector at = walker->Location();
                map->GetCell(x, y, &at);
                if (!floor(x, y)) {
                  if (++inRock <= 5) {
                    char line[200];
                    std::snprintf(line, sizeof line,
                                  "%s on difficulty %d level %u from cell (%d, %d) at (%d, %d) stands in rock "
                                  "(%d, %d), frame %.3f s\n",
                                  walker->GetName(), difficulty, level, start[0], start[1], target[0], target[1],
                                  x, y, static_cast<double>(frame));
                    faults += line;
                  }
                  break;
                }
                if ((walker->GetPathTarget() - walker->Location()).Size() <= walker->GetDrawScale().x) break;
              }
              moved += (aim - walker->Location()).Size() < before ? 1 : 0;
            }
          }
        }
      }
    }
  }
  EXPECT_EQ(0, inRock) << faults;
  EXPECT_EQ(0, blind) << faults;
  // The walks went somewhere, and monsters walked too.
  EXPECT_GT(walks, 1000);
  EXPECT_GT(monsterWalks, walks / 4);
  EXPECT_GT(moved, walks * 9 / 10);
}

// The levels of the default media are made from their seeds alone: the same
// seed gives the same grid, mesh, objects (with what they carry and their
// saved state) and random-number sequence. Pinned here for a few levels
// from the first world to the last at every difficulty, one game per
// difficulty going down through them, so that a change meant to make levels
// faster (or any other change that should leave them alone) cannot change
// them unnoticed. A change that is meant to change the levels updates the
// digests, and says why.
TEST_F(MediaConfigSpawn, LevelsOfTheirSeedsStayAsPinned) {
  UseStagedMain();
  mvtest::TempFolder scratch("mv_level_digest");
  ASSERT_TRUE(scratch.Made());
  const unsigned kLevels[] = {1, 2, 12, 41, 80};
  // Per difficulty, the digests of kLevels in order.
  const uint64_t kPinned[4][5] = {
      {0x0fc8bdef1f153076ull, 0x6f5a2b8b3093cfb4ull, 0x22fb0b63a4d0dabdull, 0x190a98760990355cull,
       0xbf243686595668c4ull},
      {0xbb90b84de73fd276ull, 0xfeabea74ed33af55ull, 0x28e8ea365d2208edull, 0x9ef21c02155cd1c5ull,
       0xf3a343124958fce9ull},
      {0x21e5ee6b7ec4d38dull, 0x02882549c19c77aaull, 0xf5371fb6c305692cull, 0x62f6dd690db40af6ull,
       0xb9f95b8d32a6db00ull},
      {0x1f27ceb36bd97e6bull, 0x592d657bf0717720ull, 0x35065a5545a16d66ull, 0x0a7391eeb719fcefull,
       0x621f64a14b325ef5ull},
  };
  std::string seen;
  for (int difficulty = 0; difficulty <= 3; ++difficulty) {
    krntest::TestGame& game = StartGame(difficulty);
    game.SetMapType(MvStringT<char>("MvRogueMap"));
    for (size_t i = 0; i < sizeof kLevels / sizeof kLevels[0]; ++i) {
      const unsigned level = kLevels[i];
      MvKRNMap* map = MakeLevel(game, i == 0, level, 7919u * static_cast<unsigned>(difficulty) + 104729u * level + 17u);
      ASSERT_NE(nullptr, map);
      ASSERT_EQ(level, map->GetLevel());
      const uint64_t digest = mvtest::DigestLevel(*map, scratch / "level.sav");
      char line[64];
      std::snprintf(line, sizeof line, "0x%016" PRIx64 "ull, ", digest);
      seen += line;
      EXPECT_EQ(kPinned[difficulty][i], digest) << "difficulty " << difficulty << ", level " << level;
    }
    seen += "\n";
  }
  if (HasFailure()) std::printf("The digests of this build:\n%s", seen.c_str());
}

}  // namespace
