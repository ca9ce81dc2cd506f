// The two opening screens of the game, shown when [KRN] ShowIntro is not 0.
//
//   MvKRNGameStateIntro        the maker's logo fades in out of black with a
//                              splash tune, stays, and fades out; then the
//                              legal splash.
//   MvKRNGameStateLegalSplash  the title and the legal lines, the same fade
//                              curve without the first black second; then
//                              the main menu.
//
// Holding Esc turns either curve round at once, so the screen fades to
// black from wherever it is. Both screens are drawn entirely by the state;
// no controls are involved.
#pragma once

#include "engine/MvAudio.h"
#include "engine/MvClassFactory.h"
#include "game/frontend/MvKRNGameState.h"

class MvKRNGameStateIntro : public MvKRNGameState {
  MV_DECLARE_SPAWNABLE(MvKRNGameStateIntro, MvKRNGameState)

  // No tune, the curve at its start (opaque black, revealing).
  MvKRNGameStateIntro();
  // Destroy, the tune's handle released, then the base.
  ~MvKRNGameStateIntro() override;

  // The base state only.
  void Serialize(MvBin& bin) override;
  // After one second in the state the splash tune starts (once per run)
  // and the fade curve runs.
  void Step(float dt) override;
  // Restarts the curve.
  void OnEntry() override;
  void OnExit() override;
  // Black back, logo, then the fade tile.
  void Draw(MvRenderBase* const render) override;

  float GetFade() const { return mfFade; }
  bool IsRevealing() const { return mbRevealing; }
  const MvAudioID& SplashSound() const { return mSplashSound; }

protected:
  // One step of the curve: down from 1 to -1 while revealing, then up to
  // 1, where the state changes to next.
  void FadeStep(float dt, const char* next);

  MvAudioID mSplashSound;
  bool mbRevealing;
  float mfFade;
};

class MvKRNGameStateLegalSplash : public MvKRNGameStateIntro {
  MV_DECLARE_SPAWNABLE(MvKRNGameStateLegalSplash, MvKRNGameStateIntro)

  MvKRNGameStateLegalSplash();
  ~MvKRNGameStateLegalSplash() override;

  void Serialize(MvBin& bin) override;
  // The curve from the first step, no tune.
  void Step(float dt) override;
  void OnEntry() override;
  // Black back, the four legal lines, then the fade tile.
  void Draw(MvRenderBase* const render) override;
};
