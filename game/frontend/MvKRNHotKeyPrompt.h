// The small modal dialog that asks the player to press a digit key to put an
// inventory item on a quick slot. A Shift-click on an inventory cell opens
// it (OpenFor); the next digit key binds that quick slot of the player's
// display to the item's type and closes the prompt.
//
// The prompt keeps the item's type name, taken from the cell when it is
// opened, never a pointer to the cell: cells and items die with the map.
#pragma once

#include "containers/MvString.h"
#include "engine/MvClassFactory.h"
#include "engine/ui/MvUIDialog.h"

class MvKRNInvItemCtrl;

class MvKRNUIHotKeyPrompt : public MvUIDialog {
  MV_DECLARE_SPAWNABLE(MvKRNUIHotKeyPrompt, MvUIDialog)

  // No item.
  MvKRNUIHotKeyPrompt();
  MvKRNUIHotKeyPrompt(const MvKRNUIHotKeyPrompt&) = default;
  MvKRNUIHotKeyPrompt& operator=(const MvKRNUIHotKeyPrompt&) = default;
  // MvUIDialog::Destroy, then the base.
  ~MvKRNUIHotKeyPrompt() override;

  // The MvUIDialog part only.
  void Serialize(MvBin& bin) override;
  // Digits "0" to "9" (48 to 57): while this prompt is the modal control and
  // the running player has a player display, quick slot digit is bound to
  // the item's type; the prompt closes either way. Other keys are ignored.
  void KeyPressed(int key) override;

  // Takes the item type of the cell's slot; null keeps no item.
  void SetItemCtrl(MvKRNInvItemCtrl* cell);
  const MvStringT<char>& GetItemType() const { return itemType; }

  // Opens the prompt for a cell, as its Shift-click does: "hotkeyctrl", a
  // modal name-box scroll with the question, on the game's display, with
  // the keyboard focus. Null without a game display.
  static MvKRNUIHotKeyPrompt* OpenFor(MvKRNInvItemCtrl* cell);

protected:
  MvStringT<char> itemType;
};
