// The options screen: a parchment with four selectors (screen resolution,
// mouse speed, hints, music), a speaker test, the list of the game's mouse
// and keyboard controls, and OK and Cancel. The state only shows the
// settings: on entry it selects the configured values; the command
// dispatcher stores the selectors' texts on "OptionsOKBtn" and goes back.
#pragma once

#include <cstdint>

#include "engine/MvClassFactory.h"
#include "game/frontend/MvKRNGameState.h"

class MvKRNGameStateOptions : public MvKRNGameState {
  MV_DECLARE_SPAWNABLE(MvKRNGameStateOptions, MvKRNGameState)

  MvKRNGameStateOptions();
  ~MvKRNGameStateOptions() override;

  void Serialize(MvBin& bin) override;
  // The inactive root "options" with its buttons and selectors; the
  // resolution selector lists the render device's display modes. True.
  bool Init() override;
  // The controller's input.
  void Step(float dt) override;
  // Shows the screen and selects the values of the configuration cache.
  void OnEntry() override;
  // Hides the screen.
  void OnExit() override;
  // Background, parchment, labels and the controls list.
  void Draw(MvRenderBase* const render) override;
  // The display: controls and cursor.
  void DrawHUD(MvRenderBase* const render) override;

  // The mouse-speed entry shown for a configured [App] MouseSpeedX:
  // "<Slow>" up to 25, "<Medium>" up to 45, "<Fast>" above.
  static const char* MouseSpeedEntry(int speed);
  // The speed an entry stores: "<Slow>" 25, "<Medium>" 45, "<Fast>" 100;
  // 0 for any other text.
  static int MouseSpeedOf(const MvStringT<char>& entry);

protected:
  // Left text at (0.35, y), right text right-justified at (0.65, y), black.
  void DrawControlPair(MvRenderBase* const render, float y, const char* left, const char* right);

  uint32_t muiParchFX;
};
