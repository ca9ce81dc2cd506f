// The engine's message box: an optional icon, a block of text and a column
// of option buttons below it. Each option is a text button reporting an id
// up the parent chain when clicked, where the heads-up display's dispatcher
// acts on it. Options offered but not available are greyed out and report
// "NULL".
#pragma once

#include <cstdint>

#include "containers/MvString.h"
#include "containers/TArray.h"
#include "engine/MvClassFactory.h"
#include "engine/ui/MvUIControl.h"

class MvBin;
class MvRenderBase;

// One option of a dialog: its label, the id its button reports, and whether
// it is available.
class MvUIDialogOption {
public:
  MvUIDialogOption() : enabled(false) {}
  MvUIDialogOption(const MvStringT<char>& optionText, const MvStringT<char>& optionId, bool isEnabled)
      : text(optionText), id(optionId), enabled(isEnabled) {}
  MvUIDialogOption(const MvUIDialogOption& other) = default;
  MvUIDialogOption& operator=(const MvUIDialogOption& other) = default;

  MvStringT<char> text;
  MvStringT<char> id;
  bool enabled;
};

class MvUIDialog : public MvUIControl {
  MV_DECLARE_SPAWNABLE(MvUIDialog, MvUIControl)

  // No icon, no text, no options, margin 0.01, "Fonts\fontVanilla.tga",
  // size steps 0, icon size 0.1.
  MvUIDialog();
  ~MvUIDialog() override;

  // The MvUIControl part only.
  void Serialize(MvBin& bin) override;
  // Drops the options, then destroys the control part (the option buttons
  // with it) and deactivates the dialog.
  void Destroy() override;
  // The control part (fade tile when modal, background, option buttons),
  // the icon, then the text; the option buttons are made below the text the
  // first time the dialog is drawn with a text.
  void Draw(MvRenderBase* const render) override;

  void SetDialogText(const MvStringT<char>& newText) { text = newText; }
  void SetDialogFont(const MvStringT<char>& newFont) { font = newFont; }
  void SetDialogTextSize(int steps) { textSize = steps; }
  // Inner margin as a fraction of the dialog's width (left and right) and
  // height (top).
  void SetPadding(float newMargin) { margin = newMargin; }
  // Icon width as a fraction of the dialog's width.
  void SetDialogIconSize(float size) { iconSize = size; }
  // Icon: the effector manager's icon effect "DlgIcon" + texture; nothing
  // changes without a render device or for an empty name.
  void SetDialogIcon(const MvStringT<char>& texture);
  void AddDialogOption(const MvStringT<char>& optionText, const MvStringT<char>& optionId, bool enabled);

  int GetNumDialogOptions() const { return options.GetCount(); }

protected:
  // One text button per option, right-aligned against the dialog's right
  // edge less the margin, stacked down from y; y ends below the last one.
  // Measured in the font manager's current font and size.
  void SpawnDialogOptions(float& y);
  // Empties the option list.
  void DeleteOptions();

  int32_t iconEffector;
  MvStringT<char> text;
  TDArray<MvUIDialogOption> options;
  float margin;
  MvStringT<char> font;
  int32_t textSize;
  float iconSize;
};
