// The three states of a running game.
//
//   MvKRNGameStatePlaying    the dungeon is live: the map steps, the
//                            rotating camera controller takes input and the
//                            game display is shown. Entered from the main
//                            menu it starts a new game.
//   MvKRNGameStatePaused     everything stands still under a dimmed
//                            "paused" picture, sound muted.
//   MvKRNGameStateInGameMenu the dungeon stays drawn but frozen under a
//                            half-dark veil with a three-button menu.
//
// The engine switches between them from the keyboard and on focus loss; the
// menu's buttons are answered by the game display's command dispatcher.
#pragma once

#include <cstdint>

#include "engine/MvClassFactory.h"
#include "game/frontend/MvKRNGameState.h"

class MvKRNGameStatePlaying : public MvKRNGameState {
  MV_DECLARE_SPAWNABLE(MvKRNGameStatePlaying, MvKRNGameState)

  // Fades in.
  MvKRNGameStatePlaying();
  ~MvKRNGameStatePlaying() override;

  void Serialize(MvBin& bin) override;
  // The empty full-screen control "ingame" below the game's display,
  // inactive. True.
  bool Init() override;
  // Without a modal control the map steps; then the controller's input;
  // a level marked complete leads to the completed state.
  void Step(float dt) override;
  // From the main menu a new game (map, then the start level, after the
  // rotating controller is set, so that a question the level change raises
  // gives that controller back); the rotating controller follows the player
  // from the farthest distance; the game controls show; the menu music ends.
  void OnEntry() override;
  // Hides "ingame" and the player's display (drawn only in play and in the
  // interlude) and clears the plain pointer's target.
  void OnExit() override;
  // The map.
  void Draw(MvRenderBase* const render) override;
  // Minimap, display, then the fade-in from black over two seconds.
  void DrawHUD(MvRenderBase* const render) override;

  bool FadingIn() const { return mbFadeIn; }

protected:
  bool mbFadeIn;
};

class MvKRNGameStatePaused : public MvKRNGameState {
  MV_DECLARE_SPAWNABLE(MvKRNGameStatePaused, MvKRNGameState)

  MvKRNGameStatePaused();
  ~MvKRNGameStatePaused() override;

  void Serialize(MvBin& bin) override;
  // Mutes the audio device, when there is one.
  void OnEntry() override;
  // Unmutes it.
  void OnExit() override;
  // Map, minimap, a veil and the "paused" picture.
  void Draw(MvRenderBase* const render) override;
  // Nothing: no display or cursor while paused.
  void DrawHUD(MvRenderBase* const render) override;

protected:
  uint32_t muiBackFX;
  uint32_t muiFrontFX;
};

class MvKRNGameStateInGameMenu : public MvKRNGameState {
  MV_DECLARE_SPAWNABLE(MvKRNGameStateInGameMenu, MvKRNGameState)

  MvKRNGameStateInGameMenu();
  ~MvKRNGameStateInGameMenu() override;

  void Serialize(MvBin& bin) override;
  // The control "ingamemenu" with its three buttons below the game's
  // display, inactive. True.
  bool Init() override;
  // The controller's input only: the map does not step.
  void Step(float dt) override;
  // Plain pointer, the menu shown, the menu controller.
  void OnEntry() override;
  // Hides the menu.
  void OnExit() override;
  // Map and minimap.
  void Draw(MvRenderBase* const render) override;
  // A half-dark veil, then the display.
  void DrawHUD(MvRenderBase* const render) override;
};
