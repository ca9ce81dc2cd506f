// The base of the game's states (main menu, playing, paused, ...). The game
// application hands the current state the heads-up drawing and the mouse
// clicks through the three operations added here, so that a state can draw
// its own overlay and take a click before the camera controller sees it.
// The base draws nothing and takes no click.
#pragma once

#include "engine/MvAudio.h"
#include "engine/MvClassFactory.h"
#include "engine/MvStateMachine.h"

class MvGame;
class MvRenderBase;
class MvUIControl;
class MvUIControlButton;

class MvKRNGameState : public MvBaseState {
  MV_DECLARE_SPAWNABLE(MvKRNGameState, MvBaseState)

  MvKRNGameState();
  // Destroy (the MvBaseState body), then the base.
  ~MvKRNGameState() override;

  // The MvBaseState part only.
  void Serialize(MvBin& bin) override;

  // The state's heads-up layer; nothing here.
  virtual void DrawHUD(MvRenderBase* const render);
  // True when the state took the click; false here, so that the camera
  // controller gets it.
  virtual bool LeftClick();
  virtual bool RightClick();

  // The one menu-music handle shared by every game state; holds no sound
  // (-1) until a menu state loads its music.
  static MvAudioID menuMusicSFX;
};

// The game that owns a state machine; null when it is not a game.
MvGame* KRNAsGame(MvStateMachine* machine);
// A screen's root control: a full-screen control with the given id added
// to the owner game's heads-up display, active or not; null without one.
MvUIControl* KRNAddScreenRoot(MvStateMachine* owner, const char* id, bool active);
// A textured button with a rollover texture, spawned and added to parent at
// (x, y) with the size w x h in screen fractions; null when it could not be
// spawned.
MvUIControlButton* KRNAddScreenButton(MvUIControl* parent, const char* id, float x, float y, float w, float h,
                                      const char* texture, const char* rollover);
// The controller's input step of a state's Step(seconds): unless the engine
// is exiting, the application's active camera controller reads the mouse
// and keys for the step's time. Everything the controllers scale by time
// (turning, its damping, the lantern, the minimap zoom, the hold before a
// walk) then runs at the same pace at any frame rate. A step longer than
// kLongestControllerStep (a level being built, a stalled machine) counts as
// that long: the turning damping, applied once per step, would overshoot
// and turn the camera backwards beyond about 0.29 s.
void KRNControllerInput(float seconds);
constexpr float kLongestControllerStep = 0.25f;
