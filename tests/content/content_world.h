// The world of the monster, consumable, fixture and mutator tests: a
// generated level of the dungeon map (fixed seed) with the player "Hero"
// and the object definitions below, an audio device that names its sounds
// as the real device does (media folder + "\" + file), and helpers to find
// open floor and to spawn and hand out objects.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "content/ContentMutators.h"
#include "content/MvRogueMap.h"
#include "content/Staircase.h"
#include "engine/MvEngine.h"
#include "engine/modules/world/WorldTestSupport.h"
#include "game/support/KRNWorldTest.h"
#include "game/world/MvKRNActor.h"
#include "game/world/MvKRNPlayer.h"

namespace contenttest {

// Records like the world tests' device and also keeps a sound object per
// id, named by its full path below the working folder.
class NamedAudio : public worldtest::RecordingAudio {
public:
  bool CreateAudio(const MvStringT<char>& name, MvAudioID& out) override {
    RecordingAudio::CreateAudio(name, out);
    while (sounds.GetCount() <= out.GetID()) sounds.Add(new MvSoundFX());
    sounds[out.GetID()]->SetName(Engine().getMediaDir() + MvStringT<char>("\\") + name);
    return true;
  }
  // The file name of the sound a handle holds; "" for none.
  std::string FileOf(const MvAudioID& handle) const {
    const int id = handle.GetID();
    return id >= 1 && id <= static_cast<int>(names.size()) ? names[static_cast<size_t>(id - 1)] : "";
  }
};

// Object definitions of the tests. Nothing but the level settings, the
// fixtures and one loot pickup is placed by the generator.
inline std::string ContentConfig() {
  return "[Dungeon]\nType=MvRogueLevelInfo\nLevels=1,100\nRoomCount=4\nCavernCount=1\nDensity=40\n"
         "[Hero]\nType=MvKRNPlayer\nHealth=40\nSpeed=200\nAnatomy=Hand,Hand,Head\nHasLantern=1\nMaxVisDist=4\n"
         "NoAutoSpawn=1\n"
         "[Orc]\nType=Enemy\nHealth=40\nIQ=2\nSize=64\nStrength=5\nLeavesCorpse=1\nAnatomy=Hand,Hand\n"
         "NoAutoSpawn=1\n"
         "[Wisp]\nType=Enemy\nHealth=40\nIQ=2\nWidth=30\nHeight=90\nLeavesCorpse=0.5\nNoAutoSpawn=1\n"
         "[Slug]\nType=Enemy\nHealth=10\nSize=64\nWidth=50\nLeavesCorpse=-1\nNoAutoSpawn=1\n"
         "[OrcPickupDead]\nType=MvKRNPickup\nNoAutoSpawn=1\n"
         "[WispPickupDead]\nType=MvKRNPickup\nNoAutoSpawn=1\n"
         "[SlugPickupDead]\nType=MvKRNPickup\nNoAutoSpawn=1\n"
         "[ChestMonster]\nType=Enemy\nHealth=5\nNoAutoSpawn=1\n"
         "[Bread]\nType=Food\nText=Bread\nRestore=12.9\nStackSize=5\n"
         "[Apple]\nType=Food\nText=Apple\n"
         "[Pie]\nType=Food\nText=Pie\nUseSound=Sounds\\pie.wav\n"
         "[Mush]\nType=Food\nText=Mush\nRestore=0\n"
         "[Toadstool]\nType=Food\nText=Toadstool\nRestore=-8\n"
         "[Oil]\nType=Fuel\nText=Oil\nRestore=30\n"
         "[Rock]\nType=MvKRNItem\nText=Rock\n"
         "[Club]\nType=MvKRNWeapon\nText=Club\nEquipsOn=Hand\nDamage=3\n"
         "[PickupBread]\nType=MvKRNPickup\nNoAutoSpawn=1\n"
         "[PickupRock]\nType=MvKRNPickup\nNoAutoSpawn=1\n"
         "[PickupApple]\nType=MvKRNPickup\nNoAutoSpawn=1\n"
         "[Stairs]\nType=Staircase\nUseText=looks down the stairs\nLevels=1,100\n"
         "[Box]\nType=Chest\nOpenIcon=chest_open.tga\nLevels=1,100\n"
         "[Ring]\nType=MvKRNDemoEquipment\nText=Ring\nEquipsOn=Hand\n"
         "[LootRing]\nType=MvKRNDemoEquipmentPickup\nMaxBonus=2\nRarity=0.5\nLevels=1,100\nNoAutoSpawn=0\n";
}

class ContentWorld : public krntest::WorldFixture {
protected:
  void SetUp() override;
  void TearDown() override;

  // A new game on the generated level 1 (fixed seed), then a level change
  // to level when it is above 1. The map, or null.
  MvRogueMap* Start(int difficulty = 1, unsigned level = 1, const std::string& extra = std::string());
  MvRogueMap* Rogue();
  MvKRNPlayer* Player();
  // Runs a level change to the level as the game would.
  void GoTo(unsigned level);

  // The first cell (row by row) whose square of cells margin around it is
  // all floor; false when there is none.
  bool OpenCell(int margin, int& x, int& y);
  MvVector Centre(int x, int y, float height = 0.0f);
  // Spawns a definition at the centre of cell (x, y), standing on the floor,
  // added to the map; null when it is not a T.
  template <class T>
  T* SpawnAt(const std::string& name, int x, int y) {
    MvDemoEntity* entity = Rogue()->SpawnScripted(MvStringT<char>(name.c_str()));
    EXPECT_NE(nullptr, entity) << name;
    if (!entity) return nullptr;
    entity->Location() = Centre(x, y, entity->GetDrawScale().y);
    if (MvActor* actor = static_cast<MvActor*>(entity->SafeCast(&MvActor::Type))) actor->StopPathing();
    Rogue()->AddObject(entity);
    return static_cast<T*>(entity->SafeCast(&T::Type));
  }
  // Puts a new item of the definition into the creature's inventory.
  template <class T>
  T* Give(MvKRNActor* actor, const std::string& name) {
    MvDemoEntity* entity = Rogue()->SpawnScripted(MvStringT<char>(name.c_str()));
    EXPECT_NE(nullptr, entity) << name;
    if (!entity) return nullptr;
    Rogue()->AddObject(entity);
    entity->SetDrawnByMap(false);
    actor->AddToInventory(entity->GetID());
    entity->SetOwner(actor->GetID());
    return static_cast<T*>(entity->SafeCast(&T::Type));
  }
  // Valid map objects whose object name is name.
  int Count(const std::string& name);
  // Messages the game showed that equal text.
  int Shown(const std::string& text);

  // The object definitions Start writes; a test may change them first.
  std::string config = ContentConfig();
  NamedAudio audio;
  std::unique_ptr<worldtest::ScopedEngineSlot<MvAudioMgrBase>> useAudio;
};

}  // namespace contenttest
