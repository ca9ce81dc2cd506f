// The two menus that pick an entry of a folder from a parchment list:
//
//   MvKRNGameStateLoadGameMenu  the save files of the media folder's
//                               "Saves", titled "LOAD"; its load button
//                               "LoadLoadBtn" loads the selected game.
//   MvKRNGameStateModsMenu      the sub-folders of "Mods", titled "MODS";
//                               its load button "ModsLoadBtn" makes the
//                               selected mod the media folder.
//
// Both lists are rebuilt from their folder on every drawn frame, newest
// first, so a new file shows without leaving the screen; the selected row
// is kept by index. Names that are not a single path component are never
// listed. The buttons are answered by the command dispatcher; both menus'
// back button is "LoadBackBtn".
#pragma once

#include "engine/MvClassFactory.h"
#include "game/frontend/MvKRNGameState.h"

class MvKRNGameStateLoadGameMenu : public MvKRNGameState {
  MV_DECLARE_SPAWNABLE(MvKRNGameStateLoadGameMenu, MvKRNGameState)

  MvKRNGameStateLoadGameMenu();
  ~MvKRNGameStateLoadGameMenu() override;

  void Serialize(MvBin& bin) override;
  // The inactive root "loadgame" with "LoadLoadBtn", "LoadBackBtn" and the
  // list "LoadGameListBox". True.
  bool Init() override;
  // The controller's input.
  void Step(float dt) override;
  // The list fitted to the current screen, the save folder made, the
  // screen shown.
  void OnEntry() override;
  void OnExit() override;
  // The list rebuilt, then the background.
  void Draw(MvRenderBase* const render) override;
  // The display: buttons, list and cursor.
  void DrawHUD(MvRenderBase* const render) override;

  // The save folder below the start-up folder.
  static MvStringT<char> SaveFolder();

protected:
  void RefreshGameList();
};

class MvKRNGameStateModsMenu : public MvKRNGameState {
  MV_DECLARE_SPAWNABLE(MvKRNGameStateModsMenu, MvKRNGameState)

  MvKRNGameStateModsMenu();
  ~MvKRNGameStateModsMenu() override;

  void Serialize(MvBin& bin) override;
  // The inactive root "modsmenu" with "ModsLoadBtn", "LoadBackBtn" and the
  // list "ModsMenuListBox". True.
  bool Init() override;
  void Step(float dt) override;
  // The list fitted to the current screen, "Mods" made, the screen shown.
  void OnEntry() override;
  void OnExit() override;
  void Draw(MvRenderBase* const render) override;
  void DrawHUD(MvRenderBase* const render) override;

  // The mods folder below the start-up folder.
  static MvStringT<char> ModsFolder();

protected:
  void RefreshModsList();
};
