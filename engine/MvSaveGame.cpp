// Writing and reading save games: "GINF", the version, the difficulty
// (from version 267 on), the map's class name and the map's objects.
#include <string>

#include "core/MvBin.h"
#include "core/mvLog.h"
#include "core/mvRuntime.h"
#include "engine/MvApplication.h"
#include "engine/MvEngine.h"
#include "engine/MvMap.h"
#include "engine/MvObjectMgr.h"

namespace {

// The first version whose save games hold the difficulty.
const int32_t kSaveDifficultyVersion = 267;
// Difficulty a save game without a usable one gets.
const int32_t kDefaultDifficulty = 1;
const int32_t kHighestDifficulty = 3;
// The most bytes the map of a save game may hold. The game's saves take
// some ten kilobytes; the largest level it can make (512 x 512 cells of 17
// bytes, the floor vertices, index and cell lists at their bounds, the
// persistent objects) takes under 10 MB. A larger map is no map the game
// saved: it is refused before any of it is read. That also bounds what a
// lying count inside a save can make the readers read and hold, since a
// sparse file claims any size without taking room on disk and its holes
// read as zeros, which many saved lists take as elements.
const int64_t kMaxSavedMapBytes = 16 * 1024 * 1024;

// The media folder, "." when none is set, so that saves never land in the
// root folder.
std::string MediaFolder() {
  const MvStringT<char> media = EngineAlive() ? Engine().getMediaDir() : MvStringT<char>();
  return media.GetLength() > 0 ? std::string(media.c_str()) : std::string(".");
}

}  // namespace

MvStringT<char> MvGame::SaveGamePath(const MvStringT<char>& name) {
  return MvStringT<char>((MediaFolder() + "\\" + (name.GetLength() > 0 ? name.c_str() : "")).c_str());
}

bool MvGame::SaveGame(MvStringT<char> name) {
  MvMap* world = Map();
  if (!world) {
    GLog.WriteLine("ERROR: Cannot save a game without a map");
    return false;
  }
  mvCreateDirectory((MediaFolder() + "\\Saves").c_str());
  const std::string path = SaveGamePath(name).c_str();
  // A mod's folder that leads out (its Saves a link elsewhere, the
  // player's own Saves included) gets no save.
  if (!Engine().MediaWriteAllowed(path.c_str())) {
    world->Unload();
    GLog.printf("ERROR: Failed to write save game %s", path.c_str());
    return false;
  }

  // The new save goes into a file of its own, made beside the old one under
  // a name nobody can have planted (a link there would send the save
  // anywhere), and replaces the old one only once it is complete and on
  // disk: a full disk, a crash or a power cut leaves the old save whole.
  MvBin bin;
  std::string temporary;
  if (!bin.OpenReplacement(path.c_str(), temporary)) {
    world->Unload();
    GLog.printf("ERROR: Failed to write save game %s", path.c_str());
    return false;
  }
  char tag[4] = {'G', 'I', 'N', 'F'};
  for (char& letter : tag) bin.Stream(&letter, 1, 1);
  uint32_t version = GEngineVer;
  bin << version;
  if (bin.GetVersion() >= kSaveDifficultyVersion) bin << difficulty;
  // Only persistent objects go into a save; the level change relies on
  // the unload happening even when the file cannot be written.
  world->Unload();
  // The class CreateMap spawns: the map type, or "MvMap" when it is empty.
  MvStringT<char> savedType = mapType.GetLength() > 0 ? mapType : MvStringT<char>("MvMap");
  bin << savedType;
  world->Serialize(bin);
  if (!bin.FinishReplacement(bin.IsOK())) {
    GLog.printf("ERROR: Failed to write save game %s", path.c_str());
    return false;
  }
  return true;
}

bool MvGame::ReadSaveGame(const MvStringT<char>& name) {
  const std::string path = SaveGamePath(name).c_str();
  MvBin bin;
  bin.Loading(false);
  if (!Engine().MediaPathAllowed(path.c_str()) || !bin.Open(path.c_str(), 0)) {
    GLog.printf("ERROR: Failed to open save game %s", path.c_str());
    return false;
  }
  // The header's own version: one of 0 or below leaves the stream at its
  // default, the current version, which would pass for a current save.
  const int32_t version = bin.GetFileVersion();
  if (!bin.IsOK() || version <= kMvArchiveHeaderlessVersion) {
    GLog.printf("ERROR: %s is not a save game", path.c_str());
    return false;
  }
  if (version > static_cast<int32_t>(GEngineVer)) {
    GLog.printf("ERROR: Save game %s has version %i, newer than this game's %u", path.c_str(), version, GEngineVer);
    return false;
  }
  int32_t savedDifficulty = kDefaultDifficulty;
  if (version >= kSaveDifficultyVersion) bin << savedDifficulty;
  if (savedDifficulty < 0 || savedDifficulty > kHighestDifficulty) savedDifficulty = kDefaultDifficulty;
  MvStringT<char> savedMapType;
  bin << savedMapType;
  if (!bin.IsOK()) {
    GLog.printf("ERROR: Save game %s is damaged or cut short", path.c_str());
    return false;
  }

  MvMap* loaded = ReadMapFromSave(bin, savedMapType);
  if (!loaded) {
    if (bin.IsOK()) {
      GLog.printf("ERROR: Save game %s names the map class %s, which is not a registered map", path.c_str(),
                  savedMapType.c_str());
    } else {
      GLog.printf("ERROR: Save game %s is damaged or cut short", path.c_str());
    }
    return false;
  }
  DestroyMap();
  map = loaded;
  setDifficulty(savedDifficulty);
  SetMapType(savedMapType);
  CreateMiniMap();
  return true;
}

namespace {

// The game without its minimap for the scope's lifetime: a map read from a
// save has none of its entities on it, and an entity torn down would take
// its id, which is a running map's entity's, off it.
class ScopedWithoutMiniMap {
public:
  explicit ScopedWithoutMiniMap(MvMiniMap*& minimap) : slot(minimap), kept(minimap) { slot = nullptr; }
  ~ScopedWithoutMiniMap() { slot = kept; }
  ScopedWithoutMiniMap(const ScopedWithoutMiniMap&) = delete;
  ScopedWithoutMiniMap& operator=(const ScopedWithoutMiniMap&) = delete;

private:
  MvMiniMap*& slot;
  MvMiniMap* kept;
};

}  // namespace

MvMap* MvGame::ReadMapFromSave(MvBin& bin, const MvStringT<char>& mapType) {
  if (bin.BytesLeft() > kMaxSavedMapBytes) {
    GLog.printf("ERROR: The map of save game %s holds more than %lld bytes, more than any saved map", bin.GetFullPath(),
                static_cast<long long>(kMaxSavedMapBytes));
    bin.SetError();
    return nullptr;
  }
  MvMap* loaded = SpawnOfClass<MvMap>(mapType);
  if (!loaded) return nullptr;
  {
    MvScopedRunningObjects loading(&loaded->Objects());
    // Objects that fail are torn down while the map is read.
    ScopedWithoutMiniMap noMiniMap(minimap);
    // The map base's start only: a derived map's Init would make a whole
    // level, through the running game's player, before the file is read.
    loaded->MvMap::Init();
    loaded->Serialize(bin);
  }
  if (bin.IsOK()) return loaded;
  DiscardMap(loaded);
  return nullptr;
}

void MvGame::DiscardMap(MvMap* map) {
  if (!map) return;
  MvScopedRunningObjects tearingDown(&map->Objects());
  ScopedWithoutMiniMap noMiniMap(minimap);
  map->Destroy();
  delete map;
}
