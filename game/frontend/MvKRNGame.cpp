#include "game/frontend/MvKRNGame.h"

#include <algorithm>
#include <cstdio>

#include "core/MvBin.h"
#include "core/MvLogFile.h"
#include "core/mvRuntime.h"
#include "engine/MvAudio.h"
#include "engine/MvConfigCache.h"
#include "engine/MvEngine.h"
#include "engine/MvMap.h"
#include "engine/MvObjectMgr.h"
#include "game/frontend/MvKRNAudio.h"
#include "game/frontend/MvKRNGameState.h"
#include "game/world/MvKRNMap.h"
#include "game/world/MvKRNPlayer.h"
#include "platform/win32/win32_file.h"

MV_IMPLEMENT_SPAWNABLE(MvKRNGame, MvGame)

namespace {

// A digest of a file's bytes (64-bit FNV-1a); 0 when it cannot be read.
uint64_t FileDigest(const char* path) {
  FILE* file = w32fopen(path, "rb");
  if (!file) return 0;
  uint64_t digest = 0xcbf29ce484222325ull;
  unsigned char buffer[4096];
  size_t read = 0;
  while ((read = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    for (size_t i = 0; i < read; ++i) digest = (digest ^ buffer[i]) * 0x100000001b3ull;
  }
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  return failed ? 0 : digest;
}

// The game states in the order they are added.
const char* const kStateNames[] = {
    "MvKRNGameStatePlaying",      "MvKRNGameStatePaused",       "MvKRNGameStateMainMenu",
    "MvKRNGameStateIntro",        "MvKRNGameStateLegalSplash",  "MvKRNGameStateShuttingDown",
    "MvKRNGameStateLoadGameMenu", "MvKRNGameStateInterlude",    "MvKRNGameStateCompleted",
    "MvKRNGameStateOptions",      "MvKRNGameStateModsMenu",     "MvKRNGameStateCredits",
    "MvKRNGameStateInGameMenu",   "MvKRNGameStateWorldComplete", "MvKRNGameStateModal",
};

// Master-volume levels of the audio device, and the one selected at start.
const int kVolumeLevels[] = {1250, 2500, 3750};
const int kStartVolumeLevel = 1;

// Save games hold the difficulty from this version on; older ones mean 1.
const int32_t kSaveDifficultyVersion = 267;
const int32_t kDefaultDifficulty = 1;
const int32_t kHighestDifficulty = 3;


MvKRNGameState* AsGameState(MvBaseState* state) {
  return state ? static_cast<MvKRNGameState*>(state->SafeCast(&MvKRNGameState::Type)) : nullptr;
}

}  // namespace

MvKRNGame::MvKRNGame() {}

MvKRNGame::~MvKRNGame() {}

void MvKRNGame::Serialize(MvBin&) {}

bool MvKRNGame::Init() {
  SetMapType(MvStringT<char>("MvRogueMap"));
  SetMiniMapType(MvStringT<char>("MvKRNMiniMap"));
  MvStringT<char> hud;
  MvConfigCache* config = Engine().GetConfig();
  if (!config || !config->GetString("KRN", "HUDType", hud)) hud = MvStringT<char>("MvKRNHUD");
  SetHUDType(hud);

  MvGame::Init();

  // The volume keys step through these levels; without an audio device
  // there is nothing to set up.
  if (MvAudioMgrBase* audio = KRNAudio()) {
    for (int level : kVolumeLevels) audio->AddVolumeSetting(level);
    audio->SetMasterVolume(kStartVolumeLevel);
  }
  return true;
}

bool MvKRNGame::NewGameRefused(MvStringT<char>& logLine, MvStringT<char>& shown) {
  typedef MvStringT<char> Str;
  const Str mapType = GetMapType().GetLength() > 0 ? GetMapType() : Str("MvMap");
  // A map of the game's class, never started, reads the list a new game's
  // map is made from.
  MvMap* probe = SpawnOfClass<MvMap>(mapType);
  if (!probe) {
    logLine = Str("ERROR: Cannot start a new game: the map class ") + mapType +
              Str(" is not known; the game library that holds it did not load");
    shown = Str("the game library that\nmakes the dungeon\ndid not load.\n");
    return true;
  }
  MvKRNMap* dungeon = static_cast<MvKRNMap*>(probe->SafeCast(&MvKRNMap::Type));
  Str missing;
  const bool present = !dungeon || dungeon->ConfiguredFilesPresent(&missing);
  DiscardMap(probe);
  if (present) return false;
  if (missing.GetLength() > 0) {
    // A file that is there but refused (too large, no regular file) is
    // named as what it is; the reason is in the line before.
    const std::string path = MvKRNMap::ConfigFilePath(missing);
    const bool there = !path.empty() && w32EntryKind(path.c_str()) != W32_ENTRY_MISSING;
    const Str why = there ? Str("cannot be read") : Str("is missing");
    logLine = Str("ERROR: Cannot start a new game: the object configuration file ") + missing + Str(" ") + why;
    shown = Str("the object configuration\nfile ") + missing + Str("\n") + why + Str(".\n");
  } else {
    logLine = Str("ERROR: Cannot start a new game: [KRN] Configs names no file where it lists one");
    shown = Str("the list of object\nconfiguration files names\nno file where it lists one.\n");
  }
  return true;
}

void MvKRNGame::CreateMap() {
  gameHints.RemoveAll();
  gameSaves.clear();
  MvGame::CreateMap();
}

bool MvKRNGame::SaveGame(MvStringT<char> name) {
  if (!MvGame::SaveGame(name)) return false;
  const uint64_t digest = FileDigest(SaveGamePath(name).c_str());
  if (digest != 0) gameSaves.push_back(digest);
  return true;
}

void MvKRNGame::Destroy() {
  KRNReleaseStaticSounds();
  MvGame::Destroy();
}

void MvKRNGame::AddStates() {
  MvGame::AddStates();
  for (const char* name : kStateNames) AddState(MvStringT<char>(name));

  int showIntro = 1;
  MvConfigCache* config = Engine().GetConfig();
  if (config) config->GetInteger("KRN", "ShowIntro", showIntro);
  ChangeToState(MvStringT<char>(showIntro != 0 ? "MvKRNGameStateIntro" : "MvKRNGameStateMainMenu"));
}

void MvKRNGame::DoMenuCommand(int id) {
  MvMap* world = Map();
  MvKRNMap* dungeon = world ? static_cast<MvKRNMap*>(world->SafeCast(&MvKRNMap::Type)) : nullptr;
  switch (id) {
    case 105:
      if (world) world->ToggleDebugInfo(MvStringT<char>("Grid"));
      return;
    case 40005:
      if (world) world->ToggleDebugInfo(MvStringT<char>("Collision"));
      return;
    case 108:
      if (world) world->ToggleTimingInfo();
      return;
    case 107:
      if (dungeon) dungeon->ToggleRenderAllObjects();
      return;
    case 109:
      if (dungeon) dungeon->ToggleRenderAllGeometry();
      return;
    case 110:
      if (dungeon) dungeon->ResetLevel();
      return;
    case 111:
      if (dungeon) dungeon->SetLevel(dungeon->GetLevel() + 1);
      return;
    case 112:
      if (dungeon && dungeon->GetLevel() != 0) dungeon->SetLevel(dungeon->GetLevel() - 1);
      return;
    case 113:
      if (dungeon && dungeon->GetLevel() != 0) {
        const int lower = static_cast<int>(dungeon->GetLevel()) - 5;
        dungeon->SetLevel(static_cast<unsigned>(lower < 1 ? 1 : lower));
      }
      return;
    case 114:
      if (dungeon) dungeon->SetLevel(dungeon->GetLevel() + 5);
      return;
    case 40011:
      Engine().SetTimeScalar(0.1f);
      return;
    case 40012:
      Engine().SetTimeScalar(1.0f);
      return;
    case 40013:
      Engine().SetTimeScalar(2.0f);
      return;
    default:
      MvGame::DoMenuCommand(id);
      return;
  }
}

MvActor* MvKRNGame::GetPlayer() {
  MvMap* world = Map();
  if (!world) return MvGame::GetPlayer();
  for (int id = 0; id < world->NumObjects(); ++id) {
    MvGameObj* object = world->GetObject(id);
    if (!object || !object->IsValid()) continue;
    if (MvKRNPlayer* player = static_cast<MvKRNPlayer*>(object->SafeCast(&MvKRNPlayer::Type))) return player;
  }
  return MvGame::GetPlayer();
}

void MvKRNGame::GetAudioListenerCoords(MvCoords& coords) { coords = camera.GetCoords(); }

void MvKRNGame::LeftClick() {
  MvKRNGameState* state = AsGameState(GetCurrentState());
  if (state && state->LeftClick()) return;
  MvGame::LeftClick();
}

void MvKRNGame::RightClick() {
  MvKRNGameState* state = AsGameState(GetCurrentState());
  if (state && state->RightClick()) return;
  MvGame::RightClick();
}

void MvKRNGame::DrawHUD(MvRenderBase* const render) {
  if (MvKRNGameState* state = AsGameState(GetCurrentState())) state->DrawHUD(render);
}

void MvKRNGame::CreateHUDControls() {}

MvStringT<char> MvKRNGame::GetAutoSaveFilename() {
  MvMap* world = Map();
  MvKRNMap* dungeon = world ? static_cast<MvKRNMap*>(world->SafeCast(&MvKRNMap::Type)) : nullptr;
  if (!dungeon) return MvStringT<char>("Saves\\autosave.gin");
  char number[16];
  std::snprintf(number, sizeof number, "%u", dungeon->GetLevel());
  return MvStringT<char>("Saves\\autosave") + MvStringT<char>(number) + MvStringT<char>(".gin");
}

bool MvKRNGame::LoadGame(MvStringT<char> path) {
  const char* name = path.GetLength() > 0 ? path.c_str() : "";
  // Only a save that is there and really lies in the media folder's Saves
  // folder: a link there could lead to any file.
  const MvStringT<char> saves = Engine().getMediaDir() + MvStringT<char>("\\Saves");
  if (!Engine().MediaPathAllowed(name) || !w32LiesInside(name, saves.c_str())) {
    GLog.printf("ERROR: Cannot load %s: it is no file in the Saves folder", name);
    return false;
  }
  MvBin bin;
  bin.Loading(false);
  if (!bin.Open(name, 0)) {
    GLog.printf("ERROR: Cannot load %s: the file cannot be opened", name);
    return false;
  }
  // The header's own version: one of 0 or below leaves the stream at its
  // default, the current version, which would pass for a current save.
  const int32_t version = bin.GetFileVersion();
  if (!bin.IsOK() || version <= kMvArchiveHeaderlessVersion) {
    GLog.printf("ERROR: Cannot load %s: it is not a save game", name);
    return false;
  }
  if (version > static_cast<int32_t>(GEngineVer)) {
    GLog.printf("ERROR: Cannot load %s: it has version %i, newer than this game's %u", name, version, GEngineVer);
    return false;
  }
  int32_t savedDifficulty = kDefaultDifficulty;
  if (version >= kSaveDifficultyVersion) bin << savedDifficulty;
  MvStringT<char> savedMapType;
  bin << savedMapType;
  if (!bin.IsOK()) {
    GLog.printf("ERROR: Cannot load %s: it is damaged or cut short", name);
    return false;
  }
  if (savedDifficulty < 0 || savedDifficulty > kHighestDifficulty) {
    GLog.printf("ERROR: Cannot load %s: it holds the unknown difficulty %i", name, savedDifficulty);
    return false;
  }
  // Only the game's own map class: another (the framework's base map, or a
  // class of no dungeon at all) would run a map that makes no level.
  if (savedMapType.GetLength() == 0 || !(savedMapType == GetMapType())) {
    GLog.printf("ERROR: Cannot load %s: the map class %s is not this game's", name,
                savedMapType.GetLength() > 0 ? savedMapType.c_str() : "");
    return false;
  }
  MvMap* read = ReadMapFromSave(bin, savedMapType);
  bin.Close();
  MvKRNMap* loaded = read ? static_cast<MvKRNMap*>(read->SafeCast(&MvKRNMap::Type)) : nullptr;
  if (!loaded) {
    GLog.printf("ERROR: Cannot load %s: it is damaged or cut short", name);
    DiscardMap(read);
    return false;
  }
  if (loaded->GetLevel() == 0) {
    GLog.printf("ERROR: Cannot load %s: it holds no level", name);
    DiscardMap(read);
    return false;
  }
  if (!loaded->ConfigFilesPresent()) {
    GLog.printf("ERROR: Cannot load %s: its object configuration files are missing", name);
    DiscardMap(read);
    return false;
  }

  // Only a complete load replaces the running game. The game goes on from
  // the save: the hints shown since it was written stay away only when
  // this very game wrote it. A save of another game brings the hints its
  // own player saw, and no hint of the game that ran.
  const uint64_t digest = FileDigest(name);
  if (digest == 0 || std::find(gameSaves.begin(), gameSaves.end(), digest) == gameSaves.end()) {
    gameHints.RemoveAll();
    gameSaves.clear();
    if (digest != 0) gameSaves.push_back(digest);
  }
  DestroyMap();
  map = loaded;
  setDifficulty(savedDifficulty);
  CreateMiniMap();
  loaded->SetLevel(loaded->GetLevel());
  return true;
}
