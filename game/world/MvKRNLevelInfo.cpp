/*
 * Reads and saves one dungeon level's settings. LoadScript takes the parent's part first, then
 * reads the counts, music, wall height, density, completion flag and texts from the section. The
 * room and cavern counts read there are raised with the game's difficulty, and density always goes
 * through SetDensity's clamp. Serialize writes only the numeric settings and the completion flag,
 * so music and texts exist only after a script load.
 */
#include "game/world/MvKRNLevelInfo.h"

#include <string>

#include "core/MvBin.h"
#include "core/MvCfgFile.h"
#include "core/mvLog.h"
#include "engine/MvApplication.h"
#include "engine/MvAudio.h"
#include "engine/MvEngine.h"
#include "engine/MvScriptDaemon.h"
#include "game/world/MvKRNMap.h"

MV_IMPLEMENT_SPAWNABLE(MvKRNLevelInfo, MvLevelInfo)

namespace {

// A text key, cut to MvKRNLevelInfo::kMaxText characters (logged); false
// when missing.
bool LoadLevelText(MvScriptDaemon* script, MvStringT<char>& value, const char* section, MvCfgFile* file,
                   const char* key) {
  MvStringT<char> text;
  if (!script->LoadProperty(text, section, file, key)) return false;
  if (text.GetLength() > MvKRNLevelInfo::kMaxText) {
    mvLogPrintf("WARNING: %s of %s cut to %i characters", key, section, static_cast<int>(MvKRNLevelInfo::kMaxText));
    // Example: a 300-character hint keeps its first 259 characters.
    text = MvStringT<char>(std::string(text.c_str(), MvKRNLevelInfo::kMaxText).c_str());
  }
  value = text;
  return true;
}

}  // namespace

MvKRNLevelInfo::MvKRNLevelInfo()
    : roomCount(4.0f), cavernCount(4.0f), wallScale(1.5f), complete(false), density(75.0f) {}

MvKRNLevelInfo::~MvKRNLevelInfo() {
  MvDemoEntity::Destroy();
  description = MvStringT<char>();
  levelHint = MvStringT<char>();
}

void MvKRNLevelInfo::SetDensity(float value) {
  // The negated test also turns NaN, which fails every comparison, into 0. For example, -5 becomes
  // 0 and 120 becomes 100.
  if (!(value >= 0.0f)) value = 0.0f;
  if (value > 100.0f) value = 100.0f;
  density = value;
}

void MvKRNLevelInfo::Serialize(MvBin& bin) {
  Super::Serialize(bin);
  // The flag travels as a single byte in the archive; on load, the byte read is turned back into
  // the bool.
  uint8_t completeByte = complete ? 1 : 0;
  bin << roomCount << cavernCount << wallScale << completeByte << density;
  if (bin.IsLoading()) complete = completeByte != 0;
}

void MvKRNLevelInfo::LoadScript(const char* const section, MvCfgFile* file) {
  Super::LoadScript(section, file);
  MvScriptDaemon* script = Engine().Script();
  if (!file || !script) return;

  MvGame* game = krnGame();
  const int difficulty = game ? game->getDifficulty() : 0;
  // Example: difficulty 3 gives a bonus of 6, so RoomCount 5 becomes 11; difficulties 0 and 1 add
  // nothing. Counts whose keys are missing keep their values without a bonus.
  const float bonus = difficulty > 1 ? 2.0f * static_cast<float>(difficulty) : 0.0f;

  float value = 0.0f;
  if (script->LoadProperty(value, section, file, "RoomCount")) roomCount = value + bonus;
  if (script->LoadProperty(value, section, file, "CavernCount")) cavernCount = value + bonus;
  MvStringT<char> musicName;
  if (LoadLevelText(script, musicName, section, file, "Music")) {
    // Music is created only when an audio manager exists; otherwise the music id stays as it was.
    if (MvAudioMgrBase* audio = Engine().Audio()) audio->CreateAudio(musicName, music);
  }
  if (script->LoadProperty(value, section, file, "WallHeight")) SetWallScale(value);
  if (script->LoadProperty(value, section, file, "Density")) SetDensity(value);
  int completeValue = 0;
  // Any positive value marks the level complete; 0 or below clears the flag.
  if (script->LoadProperty(completeValue, section, file, "Complete")) complete = completeValue > 0;
  // A missing Desc or LevelHint key leaves the previous text in place.
  LoadLevelText(script, description, section, file, "Desc");
  LoadLevelText(script, levelHint, section, file, "LevelHint");
}
