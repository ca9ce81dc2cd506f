/*
 * Draws and handles the leaf controls: a textured button, a text button, a selector built on the
 * text button, a multi-line text box and an edit box built on the text box. The text button's
 * DrawLine and MeasureText switch the font manager to the button's font and size steps and restore
 * both afterwards. Both read the text through the virtual GetText, so the selector draws and
 * measures its current choice with no further code. The text box and edit box draw through
 * ForEachEndedLine, which draws only lines closed by a line break; the edit box therefore keeps
 * its typed text followed by one line break.
 */
#include "engine/ui/MvUIButtons.h"

#include <string>

#include "engine/render/MvEffector.h"
#include "engine/render/MvFont.h"
#include "engine/render/MvRenderBase.h"
#include "engine/ui/MvGUI.h"
#include "engine/ui/MvUIEngineAccess.h"

MV_IMPLEMENT_SPAWNABLE(MvUIControlButton, MvUIControl)
MV_IMPLEMENT_SPAWNABLE(MvUITextButton, MvUIControl)
MV_IMPLEMENT_SPAWNABLE(MvUISelector, MvUITextButton)
MV_IMPLEMENT_SPAWNABLE(MvUIControlTextBox, MvUIControl)
MV_IMPLEMENT_SPAWNABLE(MvUIControlEditBox, MvUIControlTextBox)

namespace {

const float kSpriteDepth = 0.001f;
// The rollover highlight is the text again, this fraction of a line lower.
const float kHighlightDrop = 0.05f;
// A channel of this value marks the grey of a disabled option, which gets
// no highlight.
const int kDisabledGrey = 64;

const int kKeyBackspace = 8;
const int kKeyEnter = 13;
const int kKeySpace = 32;

const MvARGB kOpaqueWhite(255, 255, 255, 255);

std::string ToStd(const MvStringT<char>& text) {
  // Copies by length; an empty string yields an empty std::string without reading c_str.
  return text.GetLength() > 0 ? std::string(text.c_str(), static_cast<size_t>(text.GetLength())) : std::string();
}

MvStringT<char> FromStd(const std::string& text) { return MvStringT<char>(text.c_str()); }

// Runs drawLine(line, top) for every non-empty line of text that a line
// break ends, top starting at firstTop and advancing one line height per
// line break (empty lines advance too). Characters after the last line
// break are not drawn.
template <class DrawLineFn>
void ForEachEndedLine(const MvStringT<char>& text, float firstTop, MvFontMgr* fonts, DrawLineFn drawLine) {
  const std::string all = ToStd(text);
  float top = firstTop;
  size_t start = 0;
  for (size_t i = 0; i < all.size(); ++i) {
    if (all[i] != '\n') continue;
    // Example: for AB, break, break, C, break, AB is drawn at firstTop and C two line heights
    // lower; the empty middle line only advances top.
    if (i > start) drawLine(FromStd(all.substr(start, i - start)), top);
    start = i + 1;
    top += fonts->GetNewLineHeight();
  }
}

}  // namespace

// ---- MvUIControlButton -------------------------------------------------------------

MvUIControlButton::MvUIControlButton() : rolloverEffector(0) {}

MvUIControlButton::~MvUIControlButton() {}

void MvUIControlButton::Serialize(MvBin& bin) { MvUIControl::Serialize(bin); }

void MvUIControlButton::Draw(MvRenderBase* const render) {
  if (!render) return;
  // While a modal control is shown only that control may light up.
  MvGUI* gui = UIManager();
  // True when there is no GUI, when no modal control is shown, or when this control is the modal
  // one.
  const bool mayLightUp = !gui || !gui->IsModal() || IsModal();
  const int32_t shown = rollover && mayLightUp ? rolloverEffector : effector;
  render->DrawSprite(posX, posY, width, height, static_cast<uint32_t>(shown), kSpriteDepth, kOpaqueWhite, 0.0f,
                     0.001f, 0.001f, 0.999f, 0.999f);
}

void MvUIControlButton::SetRolloverTexture(const MvStringT<char>& texture) {
  MvEffectorMgr* effectors = UIEffectors();
  if (!effectors) return;
  rolloverEffector = effectors->LoadIcon(texture, MvStringT<char>("ShaderControl") + texture);
}

// ---- MvUITextButton ----------------------------------------------------------------

MvUITextButton::MvUITextButton()
    : font("Fonts\\fontVanilla.tga"),
      textColour(255, 255, 255, 255),
      rolloverTextColour(255, 255, 255, 255),
      textSize(0),
      layout(kLayoutNone) {}

MvUITextButton::~MvUITextButton() {}

void MvUITextButton::Serialize(MvBin& bin) { MvUIControl::Serialize(bin); }

void MvUITextButton::Draw(MvRenderBase* const render) { DrawLine(render, text, false); }

bool MvUITextButton::CoversPoint(float x, float y) {
  // Example: a posY of 0.5 and a height of 0.1 accept y strictly between 0.51 and 0.59, so the top
  // and bottom tenths of the area are not hit.
  return posX <= x && x <= posX + width && posY + 0.1f * height < y && y < posY + 0.9f * height;
}

void MvUITextButton::CentreAt(float x, float y) {
  float w = 0.0f;
  float h = 0.0f;
  // Without a font manager the area stays as it was, but the layout is still recorded.
  if (MeasureText(w, h)) SetArea(x - w / 2.0f, y - h / 2.0f, w, h);
  layout = kLayoutCentred;
}

void MvUITextButton::RightJustify(float x) {
  float w = 0.0f;
  float h = 0.0f;
  // The left edge becomes x minus the measured width; posY is kept and the height follows the
  // text.
  if (MeasureText(w, h)) SetArea(x - w, posY, w, h);
  layout = kLayoutRightJustified;
}

void MvUITextButton::GetText(MvStringT<char>& out) { out = text; }

void MvUITextButton::DrawLine(MvRenderBase* const render, const MvStringT<char>& line, bool highlightAlways) {
  if (!render || line.GetLength() == 0) return;
  MvFontMgr* fonts = render->FontMgr();
  if (!fonts) return;
  // The current font is saved and SizeUp is paired with SizeDown by the same steps, so later text
  // finds the font manager as it was.
  const int savedFont = fonts->GetCurrFontID();
  fonts->SetFont(font);
  fonts->SizeUp(textSize);
  render->DrawTextf(posX, posY, textColour, FFF_Left, "%s", line.c_str());
  // Any one channel equal to 64 counts as the disabled grey. The selector passes highlightAlways
  // and is highlighted anyway.
  const bool greyedOut = rolloverTextColour.r == kDisabledGrey || rolloverTextColour.g == kDisabledGrey ||
                         rolloverTextColour.b == kDisabledGrey;
  if (rollover && (highlightAlways || !greyedOut)) {
    render->DrawTextf(posX, posY + kHighlightDrop * fonts->GetNewLineHeight(), rolloverTextColour, FFF_Left, "%s",
                      line.c_str());
  }
  fonts->SizeDown(textSize);
  fonts->SetFont(savedFont);
}

bool MvUITextButton::MeasureText(float& w, float& h) {
  MvFontMgr* fonts = UIFonts();
  if (!fonts) return false;
  const int savedFont = fonts->GetCurrFontID();
  fonts->SetFont(font);
  fonts->SizeUp(textSize);
  MvStringT<char> shown;
  // This is a virtual call, so a selector measures its current selection, not text.
  GetText(shown);
  const MvRect extent = fonts->GetTextRect(shown);
  fonts->SizeDown(textSize);
  fonts->SetFont(savedFont);
  w = extent.GetWidth();
  h = extent.GetHeight();
  return true;
}

// ---- MvUISelector ------------------------------------------------------------------

MvUISelector::MvUISelector() : currentSelection(-1) {}

MvUISelector::~MvUISelector() {}

void MvUISelector::Serialize(MvBin& bin) { MvUIControl::Serialize(bin); }

void MvUISelector::Draw(MvRenderBase* const render) {
  MvStringT<char> shown;
  GetText(shown);
  DrawLine(render, shown, true);
}

bool MvUISelector::LeftClick(float x, float y) {
  // A click outside the area or on an inactive selector returns false, so the click can go to
  // another control.
  if (!CoversPoint(x, y) || !active) return false;
  const int count = selections.GetCount();
  // With no selections the click is still taken but nothing changes. Example: with three
  // selections and the third current, a click wraps to index 0.
  if (currentSelection >= 0 && currentSelection < count) {
    currentSelection = currentSelection + 1 < count ? currentSelection + 1 : 0;
    // The right edge stays put while the width follows the new text.
    if (layout == kLayoutRightJustified) RightJustify(posX + width);
  }
  return true;
}

void MvUISelector::GetText(MvStringT<char>& out) {
  if (currentSelection >= 0 && currentSelection < selections.GetCount()) {
    out = selections[currentSelection];
  } else {
    out = MvStringT<char>();
  }
}

void MvUISelector::AddSelection(const MvStringT<char>& selection) {
  selections.Add(selection);
  // The newest selection becomes current: after A, B and C are added, C at index 2 is shown.
  currentSelection = selections.GetCount() - 1;
}

void MvUISelector::SetCurrSelection(const MvStringT<char>& s) {
  for (int i = 0; i < selections.GetCount(); ++i) {
    // If selections repeat, the first match wins.
    if (selections[i] == s) {
      currentSelection = i;
      return;
    }
  }
}

// ---- MvUIControlTextBox ------------------------------------------------------------

MvUIControlTextBox::MvUIControlTextBox()
    : format(FFF_Left), textColour(255, 255, 255, 255), text("TextBox"), sizeStep(0) {}

MvUIControlTextBox::~MvUIControlTextBox() {}

void MvUIControlTextBox::Serialize(MvBin& bin) { MvUIControl::Serialize(bin); }

void MvUIControlTextBox::Draw(MvRenderBase* const render) {
  MvUIControl::Draw(render);
  if (!render) return;
  MvFontMgr* fonts = render->FontMgr();
  if (!fonts) return;
  // Size steps apply to every line and are removed afterwards; the current font is not changed.
  fonts->SizeUp(sizeStep);
  // The x handed to DrawText is the horizontal centre of the area; where the line sits relative to
  // it depends on format.
  const float centreX = posX + 0.5f * width;
  ForEachEndedLine(text, posY, fonts, [&](const MvStringT<char>& line, float top) {
    fonts->DrawText(centreX, top, kOpaqueWhite, format, line);
  });
  fonts->SizeDown(sizeStep);
}

// ---- MvUIControlEditBox ------------------------------------------------------------

MvUIControlEditBox::MvUIControlEditBox()
    : editEffector(0), clearOnKey(false), editOffsetX(0.0f), editOffsetY(0.0f), maxLength(32) {}

MvUIControlEditBox::~MvUIControlEditBox() {}

void MvUIControlEditBox::Serialize(MvBin& bin) { MvUIControl::Serialize(bin); }

void MvUIControlEditBox::Draw(MvRenderBase* const render) {
  MvUIControl::Draw(render);
  if (!render) return;
  MvFontMgr* fonts = render->FontMgr();
  if (!fonts) return;
  fonts->SizeUp(sizeStep);
  ForEachEndedLine(text, posY, fonts, [&](const MvStringT<char>& line, float top) {
    // Offsets are fractions of the box: an editOffsetX of 0.1 on a width of 0.4 starts the text
    // 0.04 right of posX.
    const float x = posX + editOffsetX * width;
    const float y = top + editOffsetY * height;
    if (focus) {
      MvEffectorMgr* effectors = render->FXMgr();
      // The highlight effector is loaded on the first draw with focus and then kept; 0 means not
      // loaded yet.
      if (editEffector == 0 && effectors) {
        editEffector = effectors->LoadIcon(MvStringT<char>("Textures\\ui\\menus\\listboxselect.tga"),
                                           MvStringT<char>("ShaderEditBoxEdit"));
      }
      const MvRect extent = fonts->GetTextRect(line);
      // The highlight is as wide as the line and three quarters of its height, tinted with the
      // control's colour.
      render->DrawSprite(x, y, extent.GetWidth(), 0.75f * extent.GetHeight(), static_cast<uint32_t>(editEffector),
                         kSpriteDepth, colour, 0.0f, 0.001f, 0.001f, 0.999f, 0.999f);
    }
    fonts->DrawText(x, y, textColour, format, line);
  });
  fonts->SizeDown(sizeStep);
}

bool MvUIControlEditBox::LeftClick(float x, float y) {
  if (!CoversPoint(x, y) || !active) return false;
  // Focus is requested from the GUI manager; with no manager the click is still taken.
  if (MvGUI* gui = UIManager()) gui->SetFocusControl(this);
  return true;
}

void MvUIControlEditBox::LostFocus() {
  MvUIControl::LostFocus();
  clearOnKey = false;
}

void MvUIControlEditBox::GotFocus() {
  MvUIControl::GotFocus();
  // Arming on focus makes the first key replace the old text instead of adding to it.
  clearOnKey = true;
}

void MvUIControlEditBox::KeyPressed(int key) {
  std::string edited = ToStd(text);
  // An armed box empties its text before any key is applied, so Enter right after taking the focus
  // leaves the text empty.
  if (clearOnKey) {
    edited.clear();
    clearOnKey = false;
  } else if (static_cast<int>(edited.size()) > maxLength && key != kKeyBackspace && key != kKeyEnter) {
    return;
  }

  // Only the capitals A to Z, the digits and space are typed; any other code, lowercase included,
  // leaves the text unchanged.
  const bool letter = key >= 'A' && key <= 'Z';
  const bool digit = key >= '0' && key <= '9';
  if (letter || digit || key == kKeySpace) {
    // The typed character goes before the one line break that ends the
    // text.
    const size_t lineBreak = edited.find('\n');
    // Example: AB plus a line break, with the key C, becomes ABC plus a line break.
    if (lineBreak != std::string::npos) edited.erase(lineBreak, 1);
    edited += static_cast<char>(key);
    edited += '\n';
  } else if (key == kKeyBackspace) {
    // Keeps the characters before the last typed one, and the line break
    // that followed it; a lone character goes with its line break.
    std::string shorter;
    // Copies up to the character two places before the first line break, then adds the break: ABC
    // plus a break becomes AB plus a break. For A plus a break the size is 2, the loop never runs
    // and the text becomes empty; an empty text stays empty.
    for (size_t i = 0; i + 2 < edited.size(); ++i) {
      shorter += edited[i];
      if (edited[i + 2] == '\n') {
        shorter += '\n';
        break;
      }
    }
    edited = shorter;
  }
  text = FromStd(edited);

  if (key == kKeyEnter) {
    // Enter releases the focus after the text is stored. Apart from the emptying of an armed box,
    // Enter leaves the text unchanged.
    if (MvGUI* gui = UIManager()) gui->SetFocusControl(nullptr);
  }
}

void MvUIControlEditBox::SetEditOffset(float x, float y) {
  editOffsetX = x;
  editOffsetY = y;
}
