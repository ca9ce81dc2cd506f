// The states between levels and at the end of the game.
//
//   MvKRNGameStateInterlude      entered when the map is given a new level:
//                                fades to black over two seconds, then goes
//                                to the save prompt at the start of a world
//                                (levels 21 to 71; 1 and 11 get the map's own
//                                dialog) or straight back to play.
//   MvKRNGameStateWorldComplete  the save prompt: a name box with Cancel and
//                                Save over the frozen, dimmed dungeon. The
//                                buttons are answered by the command
//                                dispatcher.
//   MvKRNGameStateCompleted      the ending: five pictures in turn with fades
//                                and the ending music, then the main menu.
#pragma once

#include <cstdint>

#include "engine/MvAudio.h"
#include "engine/MvClassFactory.h"
#include "game/frontend/MvKRNGameState.h"

class MvKRNGameStateInterlude : public MvKRNGameState {
  MV_DECLARE_SPAWNABLE(MvKRNGameStateInterlude, MvKRNGameState)

  MvKRNGameStateInterlude();
  ~MvKRNGameStateInterlude() override;

  void Serialize(MvBin& bin) override;
  // Fades again; the game controls show.
  void OnEntry() override;
  // While fading the map; the first draw after the fade chooses the next
  // state and draws nothing.
  void Draw(MvRenderBase* const render) override;
  // While fading: the displays and minimap (not after loading a game), then
  // the black tile at time / 2.
  void DrawHUD(MvRenderBase* const render) override;

  bool IsFading() const { return mbFading; }

protected:
  bool mbFading;
};

class MvKRNGameStateWorldComplete : public MvKRNGameState {
  MV_DECLARE_SPAWNABLE(MvKRNGameStateWorldComplete, MvKRNGameState)

  MvKRNGameStateWorldComplete();
  ~MvKRNGameStateWorldComplete() override;

  void Serialize(MvBin& bin) override;
  // The hidden control "cancelsavenode" below the game's display with the
  // name box "InterludeMenuSaveBox" (23 characters at most) and the buttons
  // "InterludeMenuSaveCancel" and "InterludeMenuSaveSave". True.
  bool Init() override;
  // The controller's input.
  void Step(float dt) override;
  // The player's display hidden (the prompt does not draw it), plain
  // pointer, the prompt shown, the menu controller.
  void OnEntry() override;
  // Hides the prompt.
  void OnExit() override;
  // The map under a half-dark veil.
  void Draw(MvRenderBase* const render) override;
  // Minimap, then the display with the prompt and the cursor.
  void DrawHUD(MvRenderBase* const render) override;
};

class MvKRNGameStateCompleted : public MvKRNGameState {
  MV_DECLARE_SPAWNABLE(MvKRNGameStateCompleted, MvKRNGameState)

  enum { kNumSlides = 5 };

  MvKRNGameStateCompleted();
  // Releases the music.
  ~MvKRNGameStateCompleted() override;

  void Serialize(MvBin& bin) override;
  // The fades (one second each), the picture changes at 10, 20, 30 and 40 s
  // and the last fade at 60 s; after 65 s the main menu.
  void Step(float dt) override;
  // Starts the show afresh: time, pictures and fades back to the start, the
  // first picture loaded (the main menu follows when it cannot be), the
  // level music released and the ending music played once.
  void OnEntry() override;
  // Empties the map of all its objects.
  void OnExit() override;
  // The current picture, full height in 4:3, centred; the black tile while
  // fading.
  void Draw(MvRenderBase* const render) override;

  int GetSlide() const { return miSlide; }
  float GetFade() const { return mfFade; }
  bool FadingToBlack() const { return mbFadeToBlack; }
  bool FadingFromBlack() const { return mbFadeFromBlack; }
  const MvAudioID& GetMusic() const { return mMusic; }

protected:
  // Loads picture index (0 to 4) into muiSlideFX; false (and the main menu
  // follows) when no usable effector came back.
  bool LoadSlide(int index);

  int32_t miSlide;
  bool mbFadeFromBlack;
  bool mbFadeToBlack;
  float mfFade;
  uint32_t muiSlideFX[kNumSlides];
  MvAudioID mMusic;
  // Pictures loaded so far; a picture change fires once its time has come
  // and it is not loaded yet, so a long frame cannot skip it.
  int32_t miLoaded;
  // The last picture's fade to black has started.
  bool mbFinalFade;
};
