// The game's scroll dialog: the engine's message box drawn as a parchment
// scroll, with a top and a base strip laid across its upper and lower edges.
// MvKRNUIGameOverDialog is the same scroll raised when the player dies.
#pragma once

#include <cstdint>

#include "containers/MvString.h"
#include "engine/MvClassFactory.h"
#include "engine/ui/MvUIDialog.h"

class MvKRNUIDialog : public MvUIDialog {
  MV_DECLARE_SPAWNABLE(MvKRNUIDialog, MvUIDialog)

  // No strips, not laid out.
  MvKRNUIDialog();
  ~MvKRNUIDialog() override;

  // The MvUIDialog part only; nothing of the scroll is saved.
  void Serialize(MvBin& bin) override;

  // The top and base strips: icon effects "ShaderControl" + texture, the
  // effect a control textured with the same name uses. Effector 0 (no
  // strip) without a render device or when the texture cannot be loaded.
  void SetTopTexture(const MvStringT<char>& texture);
  void SetBaseTexture(const MvStringT<char>& texture);

  const MvStringT<char>& GetDialogText() const { return text; }
  int GetTopEffector() const { return topEffector; }
  int GetBaseEffector() const { return baseEffector; }

  // The first call fits the height to the contents (and makes the option
  // buttons); then the fade when modal, the middle texture repeated once
  // per half screen height, the two strips centred on the top and bottom
  // edges, the active children, and the icon and text on top.
  void Draw(MvRenderBase* const render) override;
  bool IsLaidOut() const { return laidOut; }

protected:
  // Lays out icon, text and option buttons from the top-left margin,
  // drawing them when draw is true and making the buttons while there are
  // none; returns the height the contents need, bottom margin included.
  float DrawDialog(MvRenderBase* const render, bool draw);

  int32_t topEffector;
  int32_t baseEffector;
  // Set by the first drawing once the height fits the contents.
  bool laidOut;
};

class MvKRNUIGameOverDialog : public MvKRNUIDialog {
  MV_DECLARE_SPAWNABLE(MvKRNUIGameOverDialog, MvKRNUIDialog)

  MvKRNUIGameOverDialog();
  // Releases the dialog only: the game is never ended from here.
  ~MvKRNUIGameOverDialog() override;

  // Closing the dialog ends the game, once: with a player, the player and
  // the map are destroyed and the game returns to the main menu. Not while
  // the engine is shutting down. Then the dialog is released.
  void Destroy() override;

  // Whether closing the dialog has ended the game (or no longer may).
  bool GameEnded() const { return gameEnded; }

protected:
  bool gameEnded;
};
