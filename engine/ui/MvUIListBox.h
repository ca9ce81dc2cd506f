// A scrollable list of text items with one selectable item, a title and two
// scroll buttons that appear once the list holds more items than rows. The
// scroll buttons are the list box's own children; it handles their clicks
// itself, so its parent never sees them.
#pragma once

#include <cstdint>

#include "containers/MvString.h"
#include "containers/TArray.h"
#include "engine/MvClassFactory.h"
#include "engine/ui/MvUIControl.h"

class MvBin;
class MvRenderBase;

class MvUIControlListBox : public MvUIControl {
  MV_DECLARE_SPAWNABLE(MvUIControlListBox, MvUIControl)

  // No items, top 0, 10 rows, no selection, no select effect, item band
  // from 0.2 to 0.9 of the height, no title.
  MvUIControlListBox();
  ~MvUIControlListBox() override;

  // The MvUIControl part only.
  void Serialize(MvBin& bin) override;
  // MvUIControl::Init, then ClearList; true.
  bool Init() override;
  // MvUIControl::Destroy (the scroll buttons with it), then ClearList.
  void Destroy() override;
  // Background and scroll buttons, the visible rows with the selected one
  // highlighted and the row under the cursor lifted, then the title.
  void Draw(MvRenderBase* const render) override;
  // The scroll buttons first; otherwise a click at the height of a row
  // selects it (also beside the box or below the last item) and a click
  // above or below the rows clears the selection. Only a click taken by a
  // child or reported up the chain returns true.
  bool LeftClick(float x, float y) override;
  // Scrolls for "ControlScrollUp" and "ControlScrollDown"; other ids, and
  // "ControlScrollDown" at the bottom, go up the parent chain.
  bool ControlLeftClicked(const MvStringT<char>& id) override;

  // Appends a copy; shows the scroll buttons once there are more items than
  // rows.
  void AddListItem(const MvStringT<char>& text);
  // Empties the items; top, selection and scroll buttons stay as they are.
  void ClearList();
  // The selected item, "" when none or when no item has the selected index.
  MvStringT<char> GetCurrentItemText() const;
  void setTitle(const MvStringT<char>& newTitle) { title = newTitle; }
  // The selection highlight: the effect "ShaderListBoxSelect", made from
  // texture by the first list box that registers it and shared by all.
  void SetSelectTexture(const MvStringT<char>& texture);

  int GetNumItems() const { return items.GetCount(); }
  int GetTopItem() const { return top; }
  int GetSelected() const { return selected; }

protected:
  // Makes the two scroll buttons on first use, places them at the top and
  // bottom of the box and activates them.
  void ShowScrollBar();
  // Deactivates the scroll buttons when they exist.
  void HideScrollBar();
  // Height of the item band.
  float GetViewHeight() const;

  TDArray<MvStringT<char> > items;
  // Index of the first visible item.
  int32_t top;
  // Number of visible rows.
  int32_t rows;
  // Selected item, -1 for none; may lie beyond the last item.
  int32_t selected;
  int32_t selectEffector;
  // Item band, as fractions of the box height.
  float bandTop;
  float bandBottom;
  MvStringT<char> title;
};
