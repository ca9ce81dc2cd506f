// The game's heads-up display: the root control of the game screen. It
// remembers the object whose state it shows (its owner, the player for the
// player's display) by object id, never by pointer.
#pragma once

#include <cstdint>

#include "core/MvARGB.h"
#include "engine/MvAudio.h"
#include "engine/MvClassFactory.h"
#include "engine/ui/MvHUD.h"

class MvKRNHUD : public MvHUD {
  MV_DECLARE_SPAWNABLE(MvKRNHUD, MvHUD)

  // No owner (-1).
  MvKRNHUD();
  ~MvKRNHUD() override;

  // The MvHUD part only.
  void Serialize(MvBin& bin) override;
  // MvHUD::Init, the game's four cursors (base, no-click, pickup, melee;
  // indices 0 to 3 with a render device), then the display colour: the
  // owner's HUD colour when the owner is an actor of the running map, else
  // opaque white. True.
  bool Init() override;
  // The command dispatcher of the whole front end (MvKRNHUDCommands.cpp):
  // every control id clicked below a game display ends here. True when the
  // id was a command that consumed the click.
  bool ControlLeftClicked(const MvStringT<char>& id) override;
  // A cursor of class "MvKRNCursor", 0.05 by 0.05 of the screen, hot spot
  // (hotX, hotY) as a fraction of its size, drawn with the effect "Cur" +
  // texture (an alpha-blended copy of "Shader2d"). Its index in the cursor
  // list; -1 without a render device or when the cursor cannot be made.
  int AddCursor(const MvStringT<char>& texture, float hotX, float hotY) override;

  // The quip of the exit question for a draw r from [0, 1): the first row
  // whose bound r lies below (0.25, 0.5, 0.65, 0.75, 0.95), else the last.
  static const char* ExitQuip(float r);

  // The object id of the object whose state the display shows; -1 until
  // set.
  void SetHUDOwner(int objectId) { hudOwner = objectId; }
  int GetHUDOwner() const { return hudOwner; }

  // The display colour of every game display; opaque white at start.
  static MvARGB mHUDColour;
  // The left and right speaker-test sounds of the options screen; loaded
  // on the first test and kept.
  static MvAudioID mSpeakerTestSFX;
  static MvAudioID mSpeakerTestRSFX;

  // The player's message shown each time the dispatcher's save of the game
  // (the staircase's automatic save, the world-complete question's) fails.
  static const char kNotSavedMessage[];

protected:
  int32_t hudOwner;
};

// Whether no new game may start (MvKRNGame::NewGameRefused). Then the
// reason is logged, the game goes back to the main menu and the dialog
// "dlg_nonewgame" says why; true. The playing state asks before it makes a
// new game's map, so every way into a new game gets the same answer.
bool KRNRefuseNewGame();
