// The node of the screen interface's control tree. Every menu, button, text,
// list box, dialog and the heads-up display is an MvUIControl: a rectangle
// in screen fractions (x from the left, y from the top, 0 to 1) with a
// string id, an optional textured background, owned child controls and a
// few state flags.
//
// The tree draws itself (background, then the active children), tracks the
// control under the cursor's hot spot (rollover, refreshed by Step) and
// routes clicks: a click is offered to the children first, and the control
// that takes it reports its own id up the parent chain
// (ControlLeftClicked), so that one dispatcher at the root turns ids into
// actions. Keys reach only the control holding the focus (see MvGUI).
//
// The order of the virtual operations is a binary contract with the game
// libraries, which derive from these classes: never reorder, insert or
// remove one.
#pragma once

#include <cstdint>

#include "containers/MvString.h"
#include "containers/TArray.h"
#include "core/MvARGB.h"
#include "core/MvObject.h"
#include "engine/MvClassFactory.h"

class MvBin;
class MvRenderBase;

class MvUIControl : public MvObject {
  MV_DECLARE_SPAWNABLE(MvUIControl, MvObject)

  // Inactive, area and effector 0, no parent, no children, empty id, opaque
  // white, no flags set.
  MvUIControl();
  // A control owns its children and is linked to its parent: a copy would
  // delete the children twice.
  MvUIControl(const MvUIControl&) = delete;
  MvUIControl& operator=(const MvUIControl&) = delete;
  // Runs MvUIControl::Destroy: the children die with the control.
  ~MvUIControl() override;

  // The MvObject part only: controls are never saved.
  void Serialize(MvBin& bin) override;
  // MvObject::Init; area (0, 0, 0.1, 0.1), no background, empty id, active,
  // opaque white, no rollover, not modal. Focus, parent and children are
  // left as they are. Returns false, which callers ignore; the list box and
  // the heads-up display return true from theirs.
  bool Init() override;
  // Refreshes the rollover flag from the game's current cursor, then steps
  // the active children.
  void Step(float dt) override;
  // Destroys and deletes the children, empties the child list and
  // deactivates the control. Safe to run more than once.
  void Destroy() override;

  // The fade tile when this control is the modal one, the background
  // sprite, then the active children.
  virtual void Draw(MvRenderBase* const render);
  // Offers the click to every child in slot order (inactive ones too); the
  // first that takes it ends the walk. Otherwise an active control covering
  // the point reports its own id up the parent chain.
  virtual bool LeftClick(float x, float y);
  // The first active child covering the point gets the click (the result is
  // true whatever it returns); otherwise a control covering the point
  // reports its own id up the parent chain.
  virtual bool RightClick(float x, float y);
  // The click notification: passed to the parent unchanged; false at the
  // root. The dispatcher at the root overrides it.
  virtual bool ControlLeftClicked(const MvStringT<char>& id);
  virtual bool ControlRightClicked(const MvStringT<char>& id);
  // The first child with exactly this id, in slot order; with deep, whole
  // subtrees are searched depth-first. The control's own id is not
  // compared. Null when none.
  virtual MvUIControl* GetControl(const MvStringT<char>& id, bool deep);
  // SetActive(true) / SetActive(false) on GetControl(id, deep).
  virtual void ActivateControl(const MvStringT<char>& id, bool deep);
  virtual void DeactivateControl(const MvStringT<char>& id, bool deep);
  virtual void LostFocus();
  virtual void GotFocus();
  // Does nothing here; key is a Windows virtual-key code.
  virtual void KeyPressed(int key);
  // The point lies in the area, edges included.
  virtual bool CoversPoint(float x, float y);

  void SetArea(float x, float y, float w, float h);
  float GetPosX() const { return posX; }
  float GetPosY() const { return posY; }
  float GetWidth() const { return width; }
  float GetHeight() const { return height; }

  void SetID(const MvStringT<char>& newId) { id = newId; }
  const MvStringT<char>& GetID() const { return id; }

  // Background: the effector manager's icon effect "ShaderControl" +
  // texture. Nothing changes without a render device.
  void SetTexture(const MvStringT<char>& texture);
  int GetEffector() const { return effector; }
  void SetColour(const MvARGB& newColour) { colour = newColour; }

  // Puts the child in the first empty slot, else appends it, and makes this
  // control its parent (leaving its old parent). Returns the slot index; -1
  // for a null child.
  int AddChildControl(MvUIControl* child);
  // The control in slot i, possibly null; null for i outside the slots.
  MvUIControl* GetChildControl(int i);
  // Number of child slots, empty ones included.
  int GetNumChildControls() const { return children.GetCount(); }
  // Leaves the old parent (which empties the slot holding exactly this
  // control), then stores the new parent.
  void SetParentControl(MvUIControl* newParent);
  MvUIControl* GetParentControl() const { return parent; }
  // Empties the first child slot whose control has this id; the control is
  // not deleted, and no longer has a parent.
  void LostChild(const MvStringT<char>& childId);

  // Sets the flag on this control and its whole subtree; deactivating the
  // control holding the focus clears the focus.
  void SetActive(bool isActive);
  bool IsActive() const { return active; }
  // Sets the flag and makes this control the user-interface manager's modal
  // control (or clears the modal control).
  void SetModal(bool isModal);
  // The flag is set and this control is the manager's modal control.
  bool IsModal();
  // The manager shows a modal control and this control is neither it nor
  // inside it: it lies below the modal control, which takes every click,
  // and shows no hover of its own.
  bool IsBelowModal() const;

  bool HasFocus() const { return focus; }
  // The hot spot of the game's cursor lay over the control at its last
  // step; never while the control lies below a modal control.
  bool IsRolledOver() const { return rollover; }

protected:
  // Empties the slot holding exactly this child, if any, and unlinks the
  // child from this parent.
  void ForgetChild(MvUIControl* child);

  float posX;
  float posY;
  float width;
  float height;
  // Effector id of the background sprite; 0 = no background.
  int32_t effector;
  MvUIControl* parent;  // not owned
  MvStringT<char> id;
  bool active;
  // Owned children in the order added; a slot may be empty.
  TDArray<MvUIControl*> children;
  MvARGB colour;
  bool rollover;
  bool focus;
  bool modal;
};
