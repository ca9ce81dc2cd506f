// The game application: the class the configuration's AppType names. It
// chooses the map ("MvRogueMap"), minimap ("MvKRNMiniMap") and heads-up
// display ([KRN] HUDType, "MvKRNHUD" by default) classes, adds the fifteen
// game states by class name and enters the intro or the main menu. While
// the game runs it hands clicks and the heads-up drawing to the current
// game state, finds the player for everybody who asks, gives the audio
// device its listener frame, loads saved games and answers the debug
// commands of the window menu. Its only data are the hints shown in the
// game being played and the saves that game wrote (see ShowHint).
#pragma once

#include <cstdint>
#include <vector>

#include "containers/MvString.h"
#include "containers/TArray.h"
#include "engine/MvApplication.h"
#include "engine/MvClassFactory.h"

class MvKRNGame : public MvGame {
  MV_DECLARE_SPAWNABLE(MvKRNGame, MvGame)

  MvKRNGame();
  ~MvKRNGame() override;

  // Nothing: a save game carries the difficulty and the map in its own
  // frame, never the application.
  void Serialize(MvBin& bin) override;
  // Map, minimap and display types, MvGame::Init (which adds the states),
  // then the three master-volume levels with the middle one selected when
  // an audio device exists. True.
  bool Init() override;
  // Releases the front end's static sounds while the audio device still
  // exists, then MvGame::Destroy.
  void Destroy() override;
  // The fifteen states in their fixed order (a class not registered is
  // skipped), then the intro, or the main menu when [KRN] ShowIntro is 0.
  void AddStates() override;
  // The debug commands of the window menu; see the .cpp for the table.
  void DoMenuCommand(int id) override;
  // The first valid player object of the map, searched on every call;
  // null without a map or player.
  MvActor* GetPlayer() override;
  // The application camera's frame.
  void GetAudioListenerCoords(MvCoords& coords) override;
  // To the current game state first; the camera controller gets a click
  // the state did not take.
  void LeftClick() override;
  void RightClick() override;
  // The current game state's heads-up layer.
  void DrawHUD(MvRenderBase* const render) override;
  // Nothing: the game states add their controls to the display.
  void CreateHUDControls() override;
  // "Saves\autosave" + level + ".gin"; "Saves\autosave.gin" without a
  // dungeon map.
  MvStringT<char> GetAutoSaveFilename() override;
  // Loads the save game at path (the path as given, media folder
  // included). The whole file is read into a new map that does not run yet
  // (its objects made from its own definitions, no level made) before
  // anything of the running game changes; a file that is not really in the
  // media folder's Saves folder, cannot be opened, is not a save game,
  // comes from a later version, holds a difficulty outside 0 to 3, names
  // another map class than the game's own (GetMapType), is cut short or
  // damaged, holds numbers its level cannot hold, holds level 0, or names
  // no object configuration file or one that is not there is refused with
  // one "ERROR: " line, the running game untouched and the result false.
  // On success the new map replaces the old one and sets its level again,
  // which leads to the interlude; true. A save this game wrote goes on this
  // game, with the hints shown in it; any other save goes on a game of its
  // own, whose hints are those its player has seen (the save holds no
  // more): the hints shown here are forgotten.
  bool LoadGame(MvStringT<char> path) override;
  // MvGame::SaveGame; a save written is remembered as one of this game's.
  bool SaveGame(MvStringT<char> name) override;
  // A new game: the hints and saves of the last game are forgotten (its
  // new player sees every hint), then MvGame::CreateMap.
  void CreateMap() override;
  // Whether no new game can be made that plays and saves: its map class
  // (GetMapType, "MvMap" when empty) is not known, so the game library that
  // holds it did not load; or an object configuration file a map of that
  // class is made from is not there or is refused by the readers
  // (MvKRNMap::ConfiguredFilesPresent; a save names them all and is
  // refused when one is missing). True with the
  // log line in logLine and the player's text in shown; false, with both
  // untouched, when a new game can be made. A known map class that is no
  // dungeon map is not refused.
  bool NewGameRefused(MvStringT<char>& logLine, MvStringT<char>& shown);
  // Shows the named hint once per player while [App] Hints is not 0
  // (defined with the hint class, MvKRNHint.cpp). A hint already shown in
  // this game, though not to the player (one loaded from a save written
  // before the hint came up), is not shown again: the player only records
  // it, and so will the next save.
  void ShowHint(MvStringT<char> hintName) override;

protected:
  // The hints shown since the current game began, kept across loads of its
  // own saves and a game over; a new game, or a load of a save it did not
  // write, empties it.
  TDArray<MvStringT<char>> gameHints;
  // The saves the current game wrote or was loaded from, each known by a
  // digest of its bytes: a file written over by another game, or one that
  // game never wrote, is not among them, whatever its name.
  std::vector<uint64_t> gameSaves;
};
