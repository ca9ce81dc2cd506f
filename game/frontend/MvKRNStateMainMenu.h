// The title screen: the hub from which the player starts a new game, loads
// one, changes the options, reads the credits or quits. Five buttons under
// the root control "mainmenu" send their ids to the game display's command
// dispatcher; the state draws the title pictures behind them, plays the
// looping menu music and gives the mouse to the menu controller. It also
// registers the background picture "ShaderSplashFX" that the other menu
// screens draw behind themselves.
#pragma once

#include <cstdint>

#include "engine/MvClassFactory.h"
#include "game/frontend/MvKRNGameState.h"

class MvKRNGameStateMainMenu : public MvKRNGameState {
  MV_DECLARE_SPAWNABLE(MvKRNGameStateMainMenu, MvKRNGameState)

  // No pictures loaded, no camera reset pending.
  MvKRNGameStateMainMenu();
  ~MvKRNGameStateMainMenu() override;

  // The base state only.
  void Serialize(MvBin& bin) override;
  // The root "mainmenu" and its five buttons below the game's display. The
  // root stays active. True.
  bool Init() override;
  // A camera reset asked for on entry, then the menu controller's input;
  // the Q key starts a game at once, unless a question (a modal control)
  // is on screen.
  void Step(float dt) override;
  // Menu music, plain pointer, buttons and the menu controller. Coming
  // back from a game the camera is to be reset: that waits for the next
  // Step, because the controller that ran the click which led here is still
  // at work and the reset deletes every controller.
  void OnEntry() override;
  // Hides the buttons.
  void OnExit() override;
  // The title screen.
  void Draw(MvRenderBase* const render) override;
  // The game's display: buttons and cursor.
  void DrawHUD(MvRenderBase* const render) override;

  bool CameraResetPending() const { return mbResetCamera; }

protected:
  uint32_t muiBackFX;
  uint32_t muiPellmarkFX;
  uint32_t muiTitleFX;
  uint32_t muiMorvaneFX;
  uint32_t muiModsFX;
  bool mbResetCamera;
};
