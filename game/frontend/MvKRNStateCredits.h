// The credits screen: on a parchment a column of centred lines scrolls
// upwards and shows only inside a window of the parchment. After forty
// seconds the state returns to the main menu by itself; the OK button
// ("CreditsOKBtn", answered by the command dispatcher) and Esc return
// earlier.
#pragma once

#include <cstdint>

#include "engine/MvClassFactory.h"
#include "game/frontend/MvKRNGameState.h"

class MvKRNGameStateCredits : public MvKRNGameState {
  MV_DECLARE_SPAWNABLE(MvKRNGameStateCredits, MvKRNGameState)

  MvKRNGameStateCredits();
  ~MvKRNGameStateCredits() override;

  void Serialize(MvBin& bin) override;
  // The inactive root "credits" with the button "CreditsOKBtn" below the
  // game's display. True.
  bool Init() override;
  // Input, the scroll, and the return after forty seconds.
  void Step(float dt) override;
  // Shows the button; the scroll starts again at 0.85.
  void OnEntry() override;
  // Hides the button.
  void OnExit() override;
  // Background, parchment and the credit lines.
  void Draw(MvRenderBase* const render) override;
  // The display: button and cursor.
  void DrawHUD(MvRenderBase* const render) override;

  float ScrollPosition() const { return mfScroll; }

protected:
  // The text centred at (0.5, y) in black, only for 0.2 < y < 0.8.
  void DoCredit(MvRenderBase* const render, float y, const char* text);

  uint32_t muiParchFX;
  float mfScroll;
};
