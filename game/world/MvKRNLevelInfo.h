// The settings of one dungeon level, read from its section of an object
// configuration file: how many rooms and caverns the generator digs, how
// dense the level is, how high its walls are, its music, whether reaching
// it completes the game, a description and the name of a hint to show. The
// map takes the counts, density, wall scale and music in ProcessLevelInfo.
#pragma once

#include "containers/MvString.h"
#include "engine/MvAudio.h"
#include "engine/MvPickup.h"

class MvBin;
class MvCfgFile;

class MvKRNLevelInfo : public MvLevelInfo {
  MV_DECLARE_SPAWNABLE(MvKRNLevelInfo, MvLevelInfo)

  // Rooms 4, caverns 4, wall scale 1.5, no music, not complete, no texts,
  // density 75.
  MvKRNLevelInfo();
  // Game objects are not copied (their ids belong to one map).
  MvKRNLevelInfo(const MvKRNLevelInfo&) = delete;
  MvKRNLevelInfo& operator=(const MvKRNLevelInfo&) = delete;
  // The entity's Destroy, then the texts and the sound id are released.
  ~MvKRNLevelInfo() override;

  // The level-information part, then room count, cavern count, wall scale
  // (float32 each), complete (1 byte) and density (float32). Music and
  // texts are not saved.
  void Serialize(MvBin& bin) override;
  // The entity's settings, then the level keys (with "Type" inheritance).
  // Counts read from the section get 2 * difficulty when the game's
  // difficulty is above 1. Texts longer than kMaxText characters are cut
  // (logged).
  void LoadScript(const char* const section, MvCfgFile* file) override;

  enum { kMaxText = 259 };

  float GetRoomCount() const { return roomCount; }
  void SetRoomCount(float count) { roomCount = count; }
  float GetCavernCount() const { return cavernCount; }
  void SetCavernCount(float count) { cavernCount = count; }
  float GetWallScale() const { return wallScale; }
  void SetWallScale(float scale) { wallScale = scale; }
  MvAudioID& GetMusicID() { return music; }
  bool IsCompleted() const { return complete; }
  MvStringT<char> GetLevelDesc() const { return description; }
  MvStringT<char> GetLevelHint() const { return levelHint; }
  float GetDensity() const { return density; }
  // Stored clamped to 0..100.
  void SetDensity(float value);

protected:
  float roomCount;
  float cavernCount;
  float wallScale;
  MvAudioID music;
  bool complete;
  MvStringT<char> description;
  MvStringT<char> levelHint;
  float density;
};
