// The user-interface manager, the root of the screen interface. It owns the
// top-level controls (the game's heads-up display and the heads-up controls
// of game objects), decides which control receives a click and which one
// receives keys, and manages the modal control: the one control that takes
// every click while it is shown. While a modal control is shown the
// application's camera runs the menu controller, so that the mouse drives
// the menu cursor; the camera's previous controller comes back when the
// modal control is cleared.
//
// The engine creates the one manager at start-up and reaches it as
// Engine().GUI().
#pragma once

#include "containers/MvString.h"
#include "containers/TArray.h"

class MvRenderBase;
class MvUIControl;

class MvGUI {
public:
  // No controls, no focus, no modal control, no saved controller.
  MvGUI();
  // Holds owning pointers to the controls: never copied.
  MvGUI(const MvGUI&) = delete;
  MvGUI& operator=(const MvGUI&) = delete;
  // Releases the list and the saved name; the controls are Destroy's work.
  ~MvGUI();

  // Appends a top-level control, which the manager then owns. Null, a
  // control already listed and a control that has a parent (which owns it)
  // are ignored.
  void AddControl(MvUIControl* control);
  // Destroys and deletes every top-level control and empties the list; no
  // focus and no modal control afterwards.
  void Destroy();

  // A top-level control with exactly this id or, with deep, the first match
  // inside it; controls in the order added. Null for an empty id or no
  // match.
  MvUIControl* GetControl(const MvStringT<char>& id, bool deep);
  // Walks the top-level controls in the order added: one carrying the id is
  // (de)activated with its subtree and ends the walk; otherwise, with deep,
  // the first match inside it is (de)activated and the walk goes on.
  void ActivateControl(const MvStringT<char>& id, bool deep);
  void DeactivateControl(const MvStringT<char>& id, bool deep);

  // Draws every active top-level control in the order added.
  void Draw(MvRenderBase* const render);
  // x and y in screen fractions. With a modal control the click goes to it
  // alone; otherwise the active top-level controls are asked from the last
  // added to the first. True when a control took it.
  bool LeftClick(float x, float y);
  // Hands the key (a Windows virtual-key code) to the focus control, if any.
  void KeyPressed(int key);

  // The old focus control loses the focus, the new one (when not null) gets
  // it; setting the same control again runs LostFocus and GotFocus on it.
  void SetFocusControl(MvUIControl* control);
  MvUIControl* GetFocusControl() const { return focus; }
  // Shows a modal control or, with null, clears it. The first modal control
  // switches the camera to the menu controller and remembers the previous
  // one; clearing restores it. A modal control that is replaced or cleared
  // is destroyed (not deleted: it stays in the control tree). Setting the
  // control that is already modal changes nothing.
  void SetModalControl(MvUIControl* control);
  bool IsModal() const { return modal != nullptr; }
  const MvUIControl* GetModalControl() const { return modal; }

  // Always false: the manager is no control's parent.
  bool ControlLeftClicked(const MvStringT<char>& id);
  bool ControlRightClicked(const MvStringT<char>& id);

  // True when the control is one of the top-level controls.
  bool HasControl(const MvUIControl* control) const;
  // Called by a control that is being destroyed: the manager stops pointing
  // at it as the focus or modal control, without calling back into it. A
  // modal control destroyed this way (a dialog closing itself) gives the
  // camera its previous controller back, as clearing it would.
  void ControlDestroyed(const MvUIControl* control);
  // Called by a control that is being deleted: as ControlDestroyed, and its
  // top-level entry, if any, is emptied.
  void ControlDeleted(const MvUIControl* control);

private:
  // The camera of the running application gets the controller saved when
  // the modal control was set, when one was saved.
  void RestoreCameraController();

  // Top-level controls, owned, in the order added.
  TDArray<MvUIControl*> controls;
  MvUIControl* focus;  // not owned
  MvUIControl* modal;  // not owned; lives in the control tree
  // Class name of the camera's controller before the modal control was set.
  MvStringT<char> savedController;
};
