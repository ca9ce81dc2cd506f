/*
 * Lays out and draws a message box on top of the control part: the icon at the top left inside the
 * margin, the text beneath it, and the option buttons beneath the text. AddDialogOption only
 * records options. The buttons exist once the first Draw with a non-empty text calls
 * SpawnDialogOptions, which turns each option into a child text button. From then on the control
 * part owns, draws and clicks those buttons. Destroy empties the options, and the control part
 * deletes the buttons.
 */
#include "engine/ui/MvUIDialog.h"

#include "core/MvARGB.h"
#include "engine/MvEngine.h"
#include "engine/render/MvEffector.h"
#include "engine/render/MvFont.h"
#include "engine/render/MvRenderBase.h"
#include "engine/ui/MvUIButtons.h"
#include "engine/ui/MvUIEngineAccess.h"

MV_IMPLEMENT_SPAWNABLE(MvUIDialog, MvUIControl)

namespace {

const float kSpriteDepth = 0.001f;

// The id a disabled option reports; no dispatcher acts on it.
const char* const kDisabledOptionId = "NULL";

const MvARGB kTextColour(255, 0, 0, 0);
const MvARGB kOptionRolloverColour(255, 255, 244, 0);
const MvARGB kDisabledColour(255, 64, 64, 64);

}  // namespace

MvUIDialog::MvUIDialog()
    : iconEffector(0), margin(0.01f), font("Fonts\\fontVanilla.tga"), textSize(0), iconSize(0.1f) {}

MvUIDialog::~MvUIDialog() { MvUIDialog::Destroy(); }

void MvUIDialog::Serialize(MvBin& bin) { MvUIControl::Serialize(bin); }

void MvUIDialog::Destroy() {
  DeleteOptions();
  MvUIControl::Destroy();
}

void MvUIDialog::Draw(MvRenderBase* const render) {
  MvUIControl::Draw(render);
  if (!render) return;
  const float penX = posX + margin * width;
  float penY = posY + margin * height;

  if (iconEffector != 0) {
    const float iconWidth = width * iconSize;
    // The height follows the device's aspect ratio. A dialog 0.5 wide with icon size 0.1 gives an
    // icon 0.05 wide, and 0.075 high at a ratio of 1.5.
    const float iconHeight = iconWidth * render->GetAspectRatio();
    render->DrawSprite(penX, penY, iconWidth, iconHeight, static_cast<uint32_t>(iconEffector), kSpriteDepth,
                       MvARGB(255, 255, 255, 255), 0.0f, 0.001f, 0.001f, 0.999f, 0.999f);
    penY += iconHeight;
  }

  MvFontMgr* fonts = render->FontMgr();
  // Returning here leaves the font manager untouched, and a dialog with no text never gets its
  // option buttons.
  if (text.GetLength() == 0 || !fonts) return;
  const int savedFont = fonts->GetCurrFontID();
  fonts->SetFont(font);
  fonts->SizeUp(textSize);
  render->DrawTextf(penX, penY, kTextColour, FFF_Left, "%s", text.c_str());
  penY += fonts->GetTextRect(text).GetHeight();
  // The option buttons are made once, below the text, in the dialog's font
  // and size; they are drawn from the next frame on.
  if (GetNumChildControls() == 0) SpawnDialogOptions(penY);
  // Undone in reverse order, so the manager leaves this call in the font and size it came in with.
  fonts->SizeDown(textSize);
  fonts->SetFont(savedFont);
}

void MvUIDialog::SetDialogIcon(const MvStringT<char>& texture) {
  if (texture.GetLength() == 0) return;
  MvEffectorMgr* effectors = UIEffectors();
  if (!effectors) return;
  iconEffector = effectors->LoadIcon(texture, MvStringT<char>("DlgIcon") + texture);
}

void MvUIDialog::AddDialogOption(const MvStringT<char>& optionText, const MvStringT<char>& optionId, bool enabled) {
  options.Add(MvUIDialogOption(optionText, optionId, enabled));
}

void MvUIDialog::SpawnDialogOptions(float& y) {
  MvFontMgr* fonts = UIFonts();
  if (!fonts) return;
  for (int i = 0; i < options.GetCount(); ++i) {
    const MvUIDialogOption& option = options[i];
    // Measured before the button exists, in the dialog font that Draw has just set. With x 0.2,
    // width 0.6, margin 0.01 and a text 0.1 wide, the button starts at 0.2 + 0.6 - 0.006 - 0.1 =
    // 0.694.
    const MvRect extent = fonts->GetTextRect(option.text);
    MvUITextButton* button = Engine().Spawn<MvUITextButton>("MvUITextButton");
    if (!button) continue;
    // Right-aligned against the dialog's right edge less the margin, as
    // large as its text.
    button->SetArea(posX + width - margin * width - extent.GetWidth(), y, extent.GetWidth(), extent.GetHeight());
    button->SetText(option.text);
    button->SetFont(font);
    button->SetTextSize(textSize);
    if (option.enabled) {
      button->SetID(option.id);
      button->SetTextColour(kTextColour);
      button->SetRolloverTextColour(kOptionRolloverColour);
    } else {
      button->SetID(MvStringT<char>(kDisabledOptionId));
      button->SetTextColour(kDisabledColour);
      button->SetRolloverTextColour(kDisabledColour);
    }
    // A refused button has no owner, so it is deleted here and takes no room in the column.
    if (AddChildControl(button) < 0) {
      delete button;
      continue;
    }
    button->SetActive(true);
    y += extent.GetHeight();
  }
}

void MvUIDialog::DeleteOptions() { options.RemoveAll(); }
