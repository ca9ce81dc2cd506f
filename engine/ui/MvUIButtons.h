// The leaf controls of the control tree: the textured button, the text
// button (a clickable line of text; dialog options are text buttons), the
// selector (a text button cycling through choices), the static multi-line
// text box and the single-line edit box. All are created by class name and
// configured by the game's screens; sizes and positions are screen
// fractions.
#pragma once

#include <cstdint>

#include "containers/MvString.h"
#include "containers/TArray.h"
#include "core/MvARGB.h"
#include "engine/MvClassFactory.h"
#include "engine/render/MvRenderBase.h"
#include "engine/ui/MvUIControl.h"

class MvBin;
class MvRenderBase;

// A textured button that shows a second texture while the cursor is over
// it.
class MvUIControlButton : public MvUIControl {
  MV_DECLARE_SPAWNABLE(MvUIControlButton, MvUIControl)

  MvUIControlButton();
  ~MvUIControlButton() override;

  // The MvUIControl part only.
  void Serialize(MvBin& bin) override;
  // The rollover texture while the cursor is over the button and no other
  // control is modal, else the normal one. No fade tile, no children.
  void Draw(MvRenderBase* const render) override;

  // Rollover effector: the icon effect "ShaderControl" + texture.
  void SetRolloverTexture(const MvStringT<char>& texture);
  int GetRolloverEffector() const { return rolloverEffector; }

protected:
  int32_t rolloverEffector;
};

// A clickable line of text in its own font and size.
class MvUITextButton : public MvUIControl {
  MV_DECLARE_SPAWNABLE(MvUITextButton, MvUIControl)

  // Empty text, "Fonts\fontVanilla.tga", white text and highlight, size
  // steps 0, no layout.
  MvUITextButton();
  ~MvUITextButton() override;

  // The MvUIControl part only.
  void Serialize(MvBin& bin) override;
  // The text at the area's top-left corner; while the cursor is over the
  // button, the same text again a twentieth of a line lower in the rollover
  // colour, unless that colour is the disabled grey (a channel of 64).
  void Draw(MvRenderBase* const render) override;
  // Inside the area horizontally (edges included) and strictly within the
  // middle four fifths of its height.
  bool CoversPoint(float x, float y) override;

  // Centres the button on the point and sizes it to its text.
  virtual void CentreAt(float x, float y);
  // Sizes the button to its text with its right edge at x (the top stays).
  virtual void RightJustify(float x);
  // Copies the text shown into out.
  virtual void GetText(MvStringT<char>& out);

  void SetText(const MvStringT<char>& newText) { text = newText; }
  void SetFont(const MvStringT<char>& newFont) { font = newFont; }
  void SetTextColour(const MvARGB& newColour) { textColour = newColour; }
  void SetRolloverTextColour(const MvARGB& newColour) { rolloverTextColour = newColour; }
  void SetTextSize(int steps) { textSize = steps; }

  // No layout yet.
  static constexpr int kLayoutNone = 0;
  // Placed by CentreAt.
  static constexpr int kLayoutCentred = 1;
  // Placed by RightJustify.
  static constexpr int kLayoutRightJustified = 2;
  int GetLayout() const { return layout; }

protected:
  // Draws line with the button's font, size and colours; highlightAlways
  // ignores the disabled grey.
  void DrawLine(MvRenderBase* const render, const MvStringT<char>& line, bool highlightAlways);
  // The size of the text shown, in the button's font and size; false
  // without a render device.
  bool MeasureText(float& w, float& h);

  MvStringT<char> text;
  MvStringT<char> font;
  MvARGB textColour;
  MvARGB rolloverTextColour;
  int32_t textSize;
  int32_t layout;
};

// A text button showing one of several choices; a click moves to the next.
class MvUISelector : public MvUITextButton {
  MV_DECLARE_SPAWNABLE(MvUISelector, MvUITextButton)

  // No selections, none current.
  MvUISelector();
  ~MvUISelector() override;

  // The MvUIControl part only.
  void Serialize(MvBin& bin) override;
  // As the text button, with the current selection, highlighted whenever
  // the cursor is over it.
  void Draw(MvRenderBase* const render) override;
  // A click inside the active selector moves to the next selection (after
  // the last back to the first) and takes the click; the parent is not
  // told.
  bool LeftClick(float x, float y) override;
  // The current selection, "" when none.
  void GetText(MvStringT<char>& out) override;

  // Appends a copy and makes it current.
  void AddSelection(const MvStringT<char>& selection);
  // Makes the first selection equal to s current; no match changes nothing.
  void SetCurrSelection(const MvStringT<char>& s);
  int GetCurrSelection() const { return currentSelection; }

protected:
  TDArray<MvStringT<char> > selections;
  // -1 = none.
  int32_t currentSelection;
};

// Static text of lines ended by line breaks, drawn in opaque white in the
// font manager's current font.
class MvUIControlTextBox : public MvUIControl {
  MV_DECLARE_SPAWNABLE(MvUIControlTextBox, MvUIControl)

  // Left-aligned, white, the text "TextBox", size steps 0.
  MvUIControlTextBox();
  ~MvUIControlTextBox() override;

  // The MvUIControl part only.
  void Serialize(MvBin& bin) override;
  // The control part, then every line ended by a line break, one below the
  // other; text after the last line break is not drawn.
  void Draw(MvRenderBase* const render) override;

  void SetText(const MvStringT<char>& newText) { text = newText; }
  const MvStringT<char>& GetText() const { return text; }
  void SetTextColour(const MvARGB& newColour) { textColour = newColour; }
  MvARGB GetTextColour() const { return textColour; }
  void SetTextFormat(eFontFormatFlags flags) { format = flags; }
  eFontFormatFlags GetTextFormat() const { return format; }
  void SetSizeInc(int steps) { sizeStep = steps; }

protected:
  eFontFormatFlags format;
  MvARGB textColour;
  MvStringT<char> text;
  int32_t sizeStep;
};

// A single-line text field: a click gives it the focus, letters, digits and
// space type capitals and digits, backspace removes the last character and
// Enter ends editing. The text is kept as the typed characters followed by
// one line break.
class MvUIControlEditBox : public MvUIControlTextBox {
  MV_DECLARE_SPAWNABLE(MvUIControlEditBox, MvUIControlTextBox)

  // No edit effector yet, not armed, offset (0, 0), maximum length 32.
  MvUIControlEditBox();
  ~MvUIControlEditBox() override;

  // The MvUIControl part only.
  void Serialize(MvBin& bin) override;
  // As the text box, at the edit offset and in the text colour, with a
  // highlight behind the text while the box holds the focus.
  void Draw(MvRenderBase* const render) override;
  // A click inside the active box gives it the focus and is taken.
  bool LeftClick(float x, float y) override;
  // Disarms the clearing of the text.
  void LostFocus() override;
  // Arms the clearing: the next key first empties the text.
  void GotFocus() override;
  // Edits the text; see the class comment.
  void KeyPressed(int key) override;

  // Longest text (line break included) that still accepts a character.
  void SetMaxEditLength(int length) { maxLength = length; }
  // Text position inside the box, in fractions of its width and height.
  void SetEditOffset(float x, float y);

protected:
  int32_t editEffector;
  bool clearOnKey;
  float editOffsetX;
  float editOffsetY;
  int32_t maxLength;
};
