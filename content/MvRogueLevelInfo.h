// The settings of one dungeon level as the generator map uses them: the
// framework's level settings plus one texture per floor type (each made into
// a floor effector "Shader" + texture) and a list of mutator commands that
// act on the player, permanently, for as long as the level lasts.
#pragma once

#include "containers/MvString.h"
#include "containers/TArray.h"
#include "game/world/MvKRNLevelInfo.h"

class MvKRNActor;

class MvRogueLevelInfo : public MvKRNLevelInfo {
  MV_DECLARE_SPAWNABLE(MvRogueLevelInfo, MvKRNLevelInfo)

  // Empty textures and no specials.
  MvRogueLevelInfo();
  MvRogueLevelInfo(const MvRogueLevelInfo&) = delete;
  MvRogueLevelInfo& operator=(const MvRogueLevelInfo&) = delete;
  // Destroy, then the fields are released.
  ~MvRogueLevelInfo() override;

  // The framework part, then the seven texture names in field order. The
  // specials are not saved: they come back with the script.
  void Serialize(MvBin& bin) override;
  // Takes the specials off the player (when there is one) and empties the
  // list; a second call does nothing more.
  void Destroy() override;
  // The framework keys, then TunnelFloor, RoomFloor, CavernFloor,
  // TunnelWall, RoomWall, CavernWall, ExitFloor and Special.
  void LoadScript(const char* const section, MvCfgFile* file) override;

  // Stores the texture of the floor type and registers its effector;
  // the effector id, 0 on failure.
  int SetEnvFX(unsigned type, MvStringT<char> texture);
  // The effector id of the floor type; 0 when there is none.
  int GetEnvFX(unsigned type) const;
  // Applies (removes) every special to (from) the actor as a permanent
  // mutator; nothing for a null or destroyed actor.
  void ApplySpecial(MvKRNActor* actor);
  void RemoveSpecial(MvKRNActor* actor);

  const TDArray<MvStringT<char>>& GetSpecials() const { return specials; }

private:
  // The texture field of a floor type 1..7.
  MvStringT<char>& TextureOf(unsigned type);
  const MvStringT<char>& TextureOf(unsigned type) const;

  MvStringT<char> tunnelFloor;
  MvStringT<char> roomFloor;
  MvStringT<char> cavernFloor;
  MvStringT<char> tunnelWall;
  MvStringT<char> roomWall;
  MvStringT<char> cavernWall;
  MvStringT<char> exitFloor;
  TDArray<MvStringT<char>> specials;
};
