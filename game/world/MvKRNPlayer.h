// The creature the user plays. On top of the framework creature it has
// ranks named and thresholded by its type's script section, experience,
// counters for the current world (time, kills, maps explored), the hints
// already shown to it, a lantern that burns oil and carries the only light
// in the dungeon, footstep sounds, an optional walking animation and the
// game-over path. One player exists at a time; it is persistent, so it
// keeps its light and inventory across levels.
//
// The operations are implemented in two files: MvKRNPlayer.cpp (ranks,
// experience, messages, death, the heads-up display, sight, saving) and
// MvKRNPlayerLantern.cpp (lifecycle, lantern, oil, light, footsteps,
// walking frames, drawing).
//
// The order of the virtual operations below is a binary contract with the
// content library and the front end: never reorder, insert or remove one.
#pragma once

#include <cstdint>

#include "containers/MvString.h"
#include "containers/TArray.h"
#include "engine/MvAudio.h"
#include "engine/MvClassFactory.h"
#include "game/world/MvKRNActor.h"

class MvBin;
class MvCfgFile;
class MvDemoEntity;
class MvKRNPlayerHUD;
class MvLightBase;
class MvRenderBase;

// One rank of the player type: its name and the experience total at which
// it is reached.
class MvKRNRank {
public:
  MvKRNRank() : threshold(-1) {}
  MvKRNRank(const MvKRNRank& other) = default;
  MvKRNRank& operator=(const MvKRNRank& other) = default;
  ~MvKRNRank() = default;

  MvStringT<char> name;
  int32_t threshold;
};

class MvKRNPlayer : public MvKRNActor {
  MV_DECLARE_SPAWNABLE(MvKRNPlayer, MvKRNActor)

  // Oil burnt per second at lantern level 1.0; every player's LoadScript
  // sets it ("OilBurnRate", 0.45 when missing).
  static float mfOilBurnRate;
  // The lantern power's range.
  static const float cfMinLanternPower;
  static const float cfMaxLanternPower;
  // Footstep and map-explored sounds, loaded on first use.
  static MvAudioID muiLeftStepSFX;
  static MvAudioID muiRightStepSFX;
  static MvAudioID muiMapExploredSFX;

  // No light, lantern power 0.5, full oil, rank 1 without experience, empty
  // lists. The ground speed is the creature's (100) until the type's
  // "Speed" key sets it.
  MvKRNPlayer();
  ~MvKRNPlayer() override;

  // ---- Overrides ----------------------------------------------------------------
  // The creature part, then the quick slots (through the heads-up display),
  // light id, lantern power, oil, experience, rank, time since the world
  // began, kill count, maps explored and (version 263 on) the hints seen.
  // A loaded light id is read and dropped: the light this run made stays.
  void Serialize(MvBin& bin) override;
  // Heads-up display type "MvKRNPlayerHUD", the creature's Init, the
  // portrait, persistence, a light when it has none, a full lantern; true.
  bool Init() override;
  // The creature's step and the display's; footsteps and walking frames
  // while moving; the light follows; the lantern burns oil and an empty
  // lantern kills (once); the world clock runs.
  void Step(float dt) override;
  // Removes the light, empties the frame list and the rank table, then the
  // creature part. Safe to repeat.
  void Destroy() override;
  // The creature, the marker around a target pickup, the walking
  // destination marker, then the heads-up display.
  void Draw(MvRenderBase* const render) override;
  // The inventory's carrier, the display's owner and Init, then the
  // creature's PostInit.
  void PostInit() override;
  // Nothing: the player draws no debug shapes.
  void DebugDraw(MvRenderBase* const render) override;
  // The display of the heads-up type with a fresh full-screen control
  // "ingame_playerhud" under it; false when the display cannot be made.
  bool CreateHUD() override;
  // The creature's keys, then "Rank", "AnimsDir", "Animated", "HasLantern",
  // "OilBurnRate", "MaxVisDist", "RankNames" and "RankXPs".
  void LoadScript(const char* const section, MvCfgFile* file) override;
  // Hands the text to the running application.
  void DisplayMsg(const char* text) override;
  // Formats into at most 260 characters and hands the result on.
  __attribute__((format(printf, 2, 3))) void DisplayMsgf(const char* format, ...) override;
  // Nothing outside the light; inside it the creature's line-of-sight test.
  bool CanSee(MvDemoEntity* entity) const override;
  // The death sound and the game-over dialog, once per life.
  void Killed(const MvStringT<char>& killer) override;
  // The timed effects' icons in a row centred at the top of the screen and
  // the name of the one under the cursor.
  void DrawMutators(MvRenderBase* const render) override;
  // The creature's AddToInventory; an item that opened a slot is shown in
  // the display's inventory view. The slot, or -1 without room.
  int AddToInventory(int objectId) override;
  // Counts the kill.
  void TargetKilled(const MvStringT<char>& targetText) override;

  // ---- Virtual operation added ----------------------------------------------------
  // Lantern level x maximum view distance x the map's grid scale (128
  // without a dungeon map), in world units.
  virtual float GetLightRadius() const;

  // ---- Ranks and experience ---------------------------------------------------------
  // The threshold of rank r; the last threshold for the rank after the
  // last; 0 without a rank table; the current experience for any other r.
  int GetXPForRank(int r);
  // 0 without a rank table, the last threshold at the highest rank, else
  // the experience.
  int GetXP() const;
  // The current rank's name; "Novice" when the table has no such entry.
  MvStringT<char> GetRankName();
  // Adds the points; raises at most one rank per call.
  void AddXP(unsigned int points);
  // Loses one rank (not below 1) with its bonuses; the experience falls to
  // the new rank's threshold.
  void LevelDown();
  int GetRank() const { return rank; }
  int GetNumRanks() const { return ranks.GetCount(); }
  const MvKRNRank* GetRankEntry(int i) const { return i >= 0 && i < ranks.GetCount() ? &ranks[i] : nullptr; }

  // ---- World counters and hints ------------------------------------------------------
  // Every cell of the level was seen.
  void OnMapExplored();
  // A new world of ten levels begins: the world counters start again.
  void OnWorldChange();
  float GetTimeSinceWorldStart() const { return timeSinceWorldStart; }
  int GetKillCount() const { return killCount; }
  int GetMapsExploredCount() const { return mapsExplored; }
  bool HasSeenHint(const MvStringT<char>& name);
  void AddShownHint(const MvStringT<char>& name);
  const TDArray<MvStringT<char>>& GetShownHints() const { return shownHints; }

  // ---- Lantern, oil and light ---------------------------------------------------------
  // The lantern power, or cfMaxLanternPower for a player without a lantern.
  float GetLanternLevel() const;
  // Moves the power by delta within cfMinLanternPower .. cfMaxLanternPower.
  void AdjustLanternPower(float delta);
  // Oil within 0 .. 100.
  void AddOil(float amount);
  float GetOilRemaining() const { return oil; }
  bool hasLantern() const { return carriesLantern; }
  float GetMaxVisDist() const { return maxVisDist; }
  // Index of the player's light in the render device's light table; -1
  // without one.
  int GetLightID() const { return lightId; }

  // ---- Portrait and walking frames ----------------------------------------------------
  void FaceCamera();
  void FaceAway();
  bool IsFacingCamera() const { return facingCamera; }
  // Animated by its type and has walking frames.
  bool isAnimated() const { return animated && animFrames.GetCount() > 0; }
  const TDArray<unsigned int>& GetAnimFrames() const { return animFrames; }
  int GetAnimFrame() const { return animFrame; }

  // The player's own display, or null when it has none.
  MvKRNPlayerHUD* GetPlayerHUD() const;

protected:
  // One rank up with its bonuses, the level-up effect, messages and sound.
  void LevelUp();
  // The level-up sound, loaded on the first rank gained.
  static MvAudioID muiLevelUpSFX;
  // Shows a message on the player's display for the given seconds.
  void ShowMessage(const char* text, const MvARGB& colour, float seconds);
  // The walking frames of the folder: front frames 0-3, then back frames
  // 0-3; a frame whose texture is missing is left out.
  void LoadWalkingFrames(const MvStringT<char>& folder);
  // Shows frame list entry i on the portrait; an entry the list does not
  // have leaves the portrait as it is.
  void ShowWalkingFrame(int i);
  // The light of the light id, or null.
  MvLightBase* GetLight() const;
  // Adds the rank bonuses of steps ranks (negative steps take them off);
  // healthStep is the health per rank.
  void AddRankBonuses(int64_t steps, int64_t healthStep);

  int32_t lightId;
  float lanternPower;
  float oil;
  float footstepTimer;
  bool nextFoot;
  int32_t experience;
  int32_t rank;
  float timeSinceWorldStart;
  int32_t killCount;
  int32_t mapsExplored;
  TDArray<MvStringT<char>> shownHints;
  TDArray<unsigned int> animFrames;
  int32_t animFrame;
  float animTimer;
  bool facingCamera;
  bool animated;
  bool carriesLantern;
  float maxVisDist;
  TDArray<MvKRNRank> ranks;
  // Transient, not saved: the game-over path has run for this player.
  bool gameOverRaised;
};
