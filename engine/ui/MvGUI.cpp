#include "engine/ui/MvGUI.h"

#include "core/mvLog.h"
#include "engine/MvActor.h"
#include "engine/MvApplication.h"
#include "engine/MvController.h"
#include "engine/MvEngine.h"
#include "engine/ui/MvUIControl.h"

namespace {

// The front end's menu camera controller, which drives the menu cursor
// while a modal control is shown.
const char* const kMenuControllerClass = "MvKRNMenuCtrl";

const char* IdText(const MvStringT<char>& text) { return text.c_str() ? text.c_str() : ""; }

// The running application; null while there is none.
MvApplication* RunningApp() { return EngineAlive() ? Engine().App() : nullptr; }

}  // namespace

MvGUI::MvGUI() : focus(nullptr), modal(nullptr) {}

MvGUI::~MvGUI() {}

void MvGUI::AddControl(MvUIControl* control) {
  if (!control) return;
  // A control listed twice, or one that a parent owns, would be deleted
  // twice.
  if (HasControl(control)) {
    mvLogPrintf("WARNING: Control %s is already a top-level control", IdText(control->GetID()));
    return;
  }
  if (control->GetParentControl()) {
    mvLogPrintf("WARNING: Child control %s cannot become a top-level control", IdText(control->GetID()));
    return;
  }
  controls.Add(control);
}

void MvGUI::Destroy() {
  for (int i = 0; i < controls.GetCount(); ++i) {
    MvUIControl* control = controls[i];
    if (!control) continue;
    controls[i] = nullptr;
    control->Destroy();
    delete control;
  }
  controls.RemoveAll();
  focus = nullptr;
  modal = nullptr;
}

MvUIControl* MvGUI::GetControl(const MvStringT<char>& id, bool deep) {
  if (id.GetLength() == 0) return nullptr;
  for (int i = 0; i < controls.GetCount(); ++i) {
    MvUIControl* control = controls[i];
    if (!control) continue;
    if (control->GetID() == id) return control;
    if (deep) {
      if (MvUIControl* found = control->GetControl(id, true)) return found;
    }
  }
  return nullptr;
}

void MvGUI::ActivateControl(const MvStringT<char>& id, bool deep) {
  for (int i = 0; i < controls.GetCount(); ++i) {
    MvUIControl* control = controls[i];
    if (!control) continue;
    if (control->GetID() == id) {
      control->SetActive(true);
      return;
    }
    if (deep) control->ActivateControl(id, true);
  }
}

void MvGUI::DeactivateControl(const MvStringT<char>& id, bool deep) {
  for (int i = 0; i < controls.GetCount(); ++i) {
    MvUIControl* control = controls[i];
    if (!control) continue;
    if (control->GetID() == id) {
      control->SetActive(false);
      return;
    }
    if (deep) control->DeactivateControl(id, true);
  }
}

void MvGUI::Draw(MvRenderBase* const render) {
  for (int i = 0; i < controls.GetCount(); ++i) {
    MvUIControl* control = controls[i];
    if (control && control->IsActive()) control->Draw(render);
  }
}

bool MvGUI::LeftClick(float x, float y) {
  if (modal) return modal->LeftClick(x, y);
  // Controls added later lie on top and are asked first.
  for (int i = controls.GetCount() - 1; i >= 0; --i) {
    if (i >= controls.GetCount()) continue;
    MvUIControl* control = controls[i];
    if (control && control->IsActive() && control->LeftClick(x, y)) return true;
  }
  return false;
}

void MvGUI::KeyPressed(int key) {
  if (focus) focus->KeyPressed(key);
}

void MvGUI::SetFocusControl(MvUIControl* control) {
  MvUIControl* old = focus;
  focus = nullptr;
  if (old) old->LostFocus();
  focus = control;
  if (control) control->GotFocus();
}

void MvGUI::SetModalControl(MvUIControl* control) {
  // Setting the modal control again would destroy it and then show it
  // empty.
  if (control == modal) return;
  // A control inside the modal control dies when the modal control is
  // destroyed below.
  if (control && modal) {
    for (MvUIControl* above = control->GetParentControl(); above; above = above->GetParentControl()) {
      if (above == modal) {
        mvLogPrintf("WARNING: Control %s inside the modal control cannot replace it", IdText(control->GetID()));
        return;
      }
    }
  }

  MvApplication* app = RunningApp();
  if (!control) {
    if (modal) RestoreCameraController();
  } else if (!modal) {
    savedController = MvStringT<char>();
    if (app) {
      if (MvController* active = app->Camera().GetController()) savedController = MvStringT<char>(active->GetName());
      app->Camera().SetControllerType(MvStringT<char>(kMenuControllerClass));
    }
  }

  if (modal) {
    // Destroyed, not deleted: it stays in the control tree, inactive and
    // without children.
    MvUIControl* old = modal;
    modal = nullptr;
    old->Destroy();
  }
  modal = control;
}

bool MvGUI::ControlLeftClicked(const MvStringT<char>&) { return false; }

bool MvGUI::ControlRightClicked(const MvStringT<char>&) { return false; }

bool MvGUI::HasControl(const MvUIControl* control) const {
  if (!control) return false;
  for (int i = 0; i < controls.GetCount(); ++i) {
    if (controls[i] == control) return true;
  }
  return false;
}

void MvGUI::ControlDestroyed(const MvUIControl* control) {
  if (!control) return;
  if (focus == control) focus = nullptr;
  if (modal == control) {
    // A modal control that ends itself (a dialog closing on its own click)
    // ends the menu controller as clearing it would.
    modal = nullptr;
    RestoreCameraController();
  }
}

void MvGUI::RestoreCameraController() {
  MvApplication* app = RunningApp();
  if (savedController.GetLength() > 0 && app) app->Camera().SetControllerType(savedController);
}

void MvGUI::ControlDeleted(const MvUIControl* control) {
  ControlDestroyed(control);
  if (!control) return;
  for (int i = 0; i < controls.GetCount(); ++i) {
    if (controls[i] == control) controls[i] = nullptr;
  }
}
