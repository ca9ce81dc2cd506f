// Two states that show a picture or the frozen dungeon under the menu
// controller.
//
//   MvKRNGameStateShuttingDown  the closing screen after the player has
//                               confirmed leaving the game: a full picture
//                               with two buttons, one opening the product's
//                               web page, one quitting. Both end the
//                               program through the command dispatcher.
//   MvKRNGameStateModal         the frozen dungeon under a half-dark veil
//                               with the menu controller; part of the
//                               game's states, though nothing enters it.
#pragma once

#include <cstdint>

#include "engine/MvClassFactory.h"
#include "game/frontend/MvKRNGameState.h"

class MvKRNGameStateShuttingDown : public MvKRNGameState {
  MV_DECLARE_SPAWNABLE(MvKRNGameStateShuttingDown, MvKRNGameState)

  MvKRNGameStateShuttingDown();
  ~MvKRNGameStateShuttingDown() override;

  void Serialize(MvBin& bin) override;
  // The inactive root "demosplash" below the game's display with the
  // buttons "SplashBuyBtn" and "SplashQuitBtn". True.
  bool Init() override;
  // The controller's input, so that the buttons can be clicked.
  void Step(float dt) override;
  // Clears a modal dialog (the exit question) and shows the buttons.
  void OnEntry() override;
  // Hides the buttons.
  void OnExit() override;
  // The closing picture at its own pixel size, centred and cut to the
  // screen.
  void Draw(MvRenderBase* const render) override;
  // The display: buttons and cursor.
  void DrawHUD(MvRenderBase* const render) override;

  uint32_t SplashEffector() const { return muiSplashFX; }

protected:
  uint32_t muiSplashFX;
};

class MvKRNGameStateModal : public MvKRNGameState {
  MV_DECLARE_SPAWNABLE(MvKRNGameStateModal, MvKRNGameState)

  MvKRNGameStateModal();
  ~MvKRNGameStateModal() override;

  void Serialize(MvBin& bin) override;
  bool Init() override;
  // The controller's input; the map does not step.
  void Step(float dt) override;
  // Plain pointer and the menu controller.
  void OnEntry() override;
  void OnExit() override;
  // Map and minimap.
  void Draw(MvRenderBase* const render) override;
  // A half-dark veil, then the display.
  void DrawHUD(MvRenderBase* const render) override;
};
