/*
 * Shows a scrolling list of strings in a band of the box, from bandTop to bandBottom of its
 * height, split into rows equal rows that start at item top. A left click in the band sets
 * selected to top plus the row hit. Up and down buttons are spawned as children once the items
 * outnumber the rows. They report their ids to ControlLeftClicked, which moves top instead of
 * passing them to the parent. A highlight sprite marks the selection once SetSelectTexture has
 * found or made the shared effect.
 */
#include "engine/ui/MvUIListBox.h"

#include "core/MvARGB.h"
#include "core/MvVector.h"
#include "engine/MvEngine.h"
#include "engine/MvFrustum.h"
#include "engine/render/MvEffector.h"
#include "engine/render/MvFont.h"
#include "engine/render/MvRenderBase.h"
#include "engine/render/MvTextureBase.h"
#include "engine/ui/MvHUD.h"
#include "engine/ui/MvUIButtons.h"
#include "engine/ui/MvUIEngineAccess.h"

MV_IMPLEMENT_SPAWNABLE(MvUIControlListBox, MvUIControl)

namespace {

const float kSpriteDepth = 0.001f;

const char* const kScrollUpId = "ControlScrollUp";
const char* const kScrollDownId = "ControlScrollDown";
// The one selection effect shared by every list box.
const char* const kSelectEffectName = "ShaderListBoxSelect";
const char* const kItemFont = "Fonts\\fontScript.tga";

const MvARGB kItemColour(255, 0, 0, 0);
const MvARGB kHoverColour(255, 255, 244, 0);

const char* Text(const MvStringT<char>& text) { return text.c_str() ? text.c_str() : ""; }

}  // namespace

// selectEffector starts at -1, which Draw treats like 0: there is no highlight until
// SetSelectTexture runs.
MvUIControlListBox::MvUIControlListBox()
    : top(0), rows(10), selected(-1), selectEffector(-1), bandTop(0.2f), bandBottom(0.9f) {}

MvUIControlListBox::~MvUIControlListBox() { MvUIControlListBox::Destroy(); }

void MvUIControlListBox::Serialize(MvBin& bin) { MvUIControl::Serialize(bin); }

bool MvUIControlListBox::Init() {
  MvUIControl::Init();
  ClearList();
  return true;
}

void MvUIControlListBox::Destroy() {
  MvUIControl::Destroy();
  ClearList();
}

void MvUIControlListBox::Draw(MvRenderBase* const render) {
  MvUIControl::Draw(render);
  if (!render) return;
  MvFontMgr* fonts = render->FontMgr();
  if (!fonts) return;

  // Leading and font are saved here and restored after the items. The size goes up three steps
  // here and comes down one step and then two steps below, with the title drawn between those two.
  const float savedLeading = fonts->GetLeading();
  const int savedFont = fonts->GetCurrFontID();
  fonts->SetFont(MvStringT<char>(kItemFont));
  fonts->SetLeading(savedLeading - 0.05f);
  fonts->SizeUp(3);

  const float centreX = posX + width / 2.0f;
  const float bandStart = posY + bandTop * height;
  // With height 0.5 and the default band 0.2 to 0.9, the view is 0.35 high, so ten rows are 0.035
  // each. Zero rows give a row height of 0 instead of a division by zero.
  const float rowHeight = rows > 0 ? GetViewHeight() / static_cast<float>(rows) : 0.0f;
  float textY = bandStart + 0.005f;

  MvCursor* cursor = UIGameCursor();
  const uint32_t screenWidth = render->GetWidth();
  const uint32_t screenHeight = render->GetHeight();

  // Visible items run from top for at most rows entries and stop at the last item; a negative top
  // draws nothing.
  for (int i = top; i >= 0 && i < items.GetCount() && i - top < rows; ++i) {
    const MvStringT<char>& item = items[i];
    if (i == selected) {
      // Without a select texture there is no highlight to draw.
      if (selectEffector > 0) {
        render->DrawSprite(posX + 0.1f * width, bandStart + static_cast<float>(i - top) * rowHeight, 0.8f * width,
                           rowHeight, static_cast<uint32_t>(selectEffector), kSpriteDepth,
                           MvARGB(255, 255, 255, 255), 0.0f, 0.001f, 0.001f, 0.999f, 0.999f);
      }
      // The selected item is drawn one step larger and bracketed, and gets no hover lift.
      fonts->SizeUp(1);
      render->DrawTextf(centreX, textY, kItemColour, FFF_Centre, "> %s <", Text(item));
      fonts->SizeDown(1);
    } else {
      render->DrawText(centreX, textY, kItemColour, FFF_Centre, Text(item));
      // The row under the cursor's top-left corner is lifted.
      if (cursor && screenWidth > 0 && screenHeight > 0) {
        const MvVector point(cursor->CursorScreenX() / static_cast<float>(screenWidth),
                             cursor->CursorScreenY() / static_cast<float>(screenHeight), 0.0f);
        MvRect extent = fonts->GetTextRect(item);
        extent.Translate(centreX - extent.GetWidth() / 2.0f, textY);
        if (extent.ContainsPoint(point)) {
          render->DrawTextf(centreX, textY + 0.05f * fonts->GetNewLineHeight(), kHoverColour, FFF_Centre, "%s",
                            Text(item));
        }
      }
    }
    textY += fonts->GetNewLineHeight();
  }

  fonts->SizeDown(1);
  fonts->SetLeading(savedLeading);
  fonts->SetFont(savedFont);
  if (title.GetLength() > 0) {
    render->DrawTextf(centreX, posY + 0.1f * height, kItemColour, FFF_Centre, "%s", Text(title));
  }
  fonts->SizeDown(2);
}

// The children (the scroll buttons) get the click first; a click they take changes no selection.
bool MvUIControlListBox::LeftClick(float x, float y) {
  if (MvUIControl::LeftClick(x, y)) return true;
  const float bandStart = posY + bandTop * height;
  const float bandEnd = posY + bandBottom * height;
  if (bandStart <= y && y <= bandEnd) {
    // Neither x nor the number of items is tested: the index may name no
    // item, which reads back as "".
    const float rowHeight = rows > 0 ? GetViewHeight() / static_cast<float>(rows) : 0.0f;
    // A box without height has a band of one point, which is its first row.
    const int row = rowHeight > 0.0f ? static_cast<int>((y - bandStart) / rowHeight) : 0;
    // With rowHeight 0.035, a click 0.08 below the band's start gives row 2, so with top 3 item 5
    // is selected. A click in the band is still reported as not taken.
    selected = top + row;
    return false;
  }
  // Any click above or below the band clears the selection.
  selected = -1;
  return false;
}

bool MvUIControlListBox::ControlLeftClicked(const MvStringT<char>& clickedId) {
  if (clickedId == MvStringT<char>(kScrollUpId)) {
    // Scrolling up stops at item 0, and the click is taken even when top is already 0.
    if (top != 0) --top;
    return true;
  }
  // Scrolling down stops when the last rows items are shown: 15 items and 10 rows allow top up to
  // 5. At that limit the scroll-down id falls through to the parent.
  if (clickedId == MvStringT<char>(kScrollDownId) && top < items.GetCount() - rows) {
    ++top;
    return true;
  }
  return MvUIControl::ControlLeftClicked(clickedId);
}

void MvUIControlListBox::AddListItem(const MvStringT<char>& text) {
  items.Add(text);
  // Every item past rows calls ShowScrollBar again; the buttons are spawned only the first time
  // and are placed again each time.
  if (items.GetCount() > rows) ShowScrollBar();
}

void MvUIControlListBox::ClearList() { items.RemoveAll(); }

MvStringT<char> MvUIControlListBox::GetCurrentItemText() const {
  // An index out of range, including -1 or a row beyond the items, gives an empty string.
  if (selected < 0 || selected >= items.GetCount()) return MvStringT<char>();
  return items[selected];
}

void MvUIControlListBox::SetSelectTexture(const MvStringT<char>& texture) {
  MvRenderBase* render = UIRender();
  MvEffectorMgr* effectors = render ? render->FXMgr() : nullptr;
  if (!effectors) return;
  const MvStringT<char> effectName(kSelectEffectName);
  // The effect is shared by name: when it already exists, its id is kept and this texture is not
  // used.
  selectEffector = static_cast<int32_t>(effectors->GetEffector(effectName));
  if (selectEffector != 0) return;
  MvEffector* effect = effectors->CreateEffector(MvStringT<char>("Shader2d"));
  if (!effect) return;
  MvTextureMgrBase* textures = render->TextureMgr();
  if (MvRenderPass* pass = effect->GetPass(0)) {
    // The texture goes on the new effect's first pass, or 0 without a texture manager.
    pass->texture = textures ? static_cast<int32_t>(textures->GetTexture(texture)) : 0;
  }
  selectEffector = effectors->AddEffector(effectName, effect);
}

void MvUIControlListBox::ShowScrollBar() {
  MvRenderBase* render = UIRender();
  const float centreX = posX + 0.5f * width;
  const float buttonWidth = 0.05f * width;
  // Square on the screen; without a device the ratio is taken as 1.
  const float buttonHeight = buttonWidth * (render ? render->GetAspectRatio() : 1.0f);
  const float buttonX = centreX - buttonWidth / 2.0f;
  // A box at y 0.1 and 0.6 high puts the up button at 0.112 and the down button at 0.67, each 5%
  // of the box's width wide.
  const float upY = posY + 0.02f * height;
  const float downY = posY + 0.95f * height;

  // Fewer than two children means the buttons have not been made yet.
  if (GetNumChildControls() < 2) {
    MvUIControlButton* up = Engine().Spawn<MvUIControlButton>("MvUIControlButton");
    if (up) {
      up->SetArea(buttonX, upY, buttonWidth, buttonHeight);
      up->SetID(MvStringT<char>(kScrollUpId));
      up->SetTexture(MvStringT<char>("Textures\\ui\\menus\\listboxup.tga"));
      up->SetRolloverTexture(MvStringT<char>("Textures\\ui\\menus\\listboxupover.tga"));
      AddChildControl(up);
    }
    MvUIControlButton* down = Engine().Spawn<MvUIControlButton>("MvUIControlButton");
    if (down) {
      down->SetArea(buttonX, downY, buttonWidth, buttonHeight);
      down->SetID(MvStringT<char>(kScrollDownId));
      down->SetTexture(MvStringT<char>("Textures\\ui\\menus\\listboxdown.tga"));
      down->SetRolloverTexture(MvStringT<char>("Textures\\ui\\menus\\listboxdownover.tga"));
      AddChildControl(down);
    }
  }

  // Placed again, so that the buttons follow a box whose area changed.
  if (MvUIControl* down = GetControl(MvStringT<char>(kScrollDownId), true)) {
    down->SetArea(buttonX, downY, buttonWidth, buttonHeight);
    down->SetActive(true);
  }
  if (MvUIControl* up = GetControl(MvStringT<char>(kScrollUpId), true)) {
    up->SetArea(buttonX, upY, buttonWidth, buttonHeight);
    up->SetActive(true);
  }
}

// The buttons are only deactivated, so a later ShowScrollBar reuses them.
void MvUIControlListBox::HideScrollBar() {
  if (MvUIControl* down = GetControl(MvStringT<char>(kScrollDownId), true)) down->SetActive(false);
  if (MvUIControl* up = GetControl(MvStringT<char>(kScrollUpId), true)) up->SetActive(false);
}

float MvUIControlListBox::GetViewHeight() const { return (bandBottom - bandTop) * height; }
