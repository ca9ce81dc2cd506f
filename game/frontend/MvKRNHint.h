// A tutorial hint: an object-configuration section whose native class is
// MvKRNGameHint, holding a dialog icon (HintIcon) and a text (HintText, "^"
// for a line break). The game application spawns the hint by its section
// name when the dungeon's hint schedule asks for it (MvKRNGame::ShowHint,
// defined with this class), lets it open its scroll dialog and deletes it
// at once; each player sees each hint once.
#pragma once

#include "containers/MvString.h"
#include "engine/MvClassFactory.h"
#include "engine/MvPickup.h"

class MvKRNGameHint : public MvGameHint {
  MV_DECLARE_SPAWNABLE(MvKRNGameHint, MvGameHint)

  // No icon, no text.
  MvKRNGameHint();
  MvKRNGameHint(const MvKRNGameHint&) = default;
  MvKRNGameHint& operator=(const MvKRNGameHint&) = default;
  // The entity's Destroy, then the strings are released.
  ~MvKRNGameHint() override;

  // The MvGameHint part only: a hint is never saved with its texts.
  void Serialize(MvBin& bin) override;
  // The entity keys, then HintIcon and HintText (each "^" becomes a line
  // break).
  void LoadScript(const char* const section, MvCfgFile* file) override;
  // Opens a modal scroll dialog with the icon, the text and an "OK" option
  // ("CancelModal") on the game's display; nothing without a display.
  void ShowHint() override;

  const MvStringT<char>& GetHintText() const { return text; }
  const MvStringT<char>& GetHintIcon() const { return icon; }

protected:
  MvStringT<char> icon;
  MvStringT<char> text;
};
