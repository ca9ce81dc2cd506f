#include "engine/ui/MvUIControl.h"

#include "core/MvVector.h"
#include "engine/render/MvEffector.h"
#include "engine/render/MvRenderBase.h"
#include "engine/ui/MvGUI.h"
#include "engine/ui/MvHUD.h"
#include "engine/ui/MvUIEngineAccess.h"

MV_IMPLEMENT_SPAWNABLE(MvUIControl, MvObject)

namespace {

const float kSpriteDepth = 0.001f;
const float kModalFadeAlpha = 0.5f;

// A control's id as a terminated text for the log.
const char* IdText(const MvStringT<char>& text) { return text.c_str() ? text.c_str() : ""; }

}  // namespace

MvUIControl::MvUIControl()
    : posX(0.0f),
      posY(0.0f),
      width(0.0f),
      height(0.0f),
      effector(0),
      parent(nullptr),
      active(false),
      colour(255, 255, 255, 255),
      rollover(false),
      focus(false),
      modal(false) {}

MvUIControl::~MvUIControl() {
  MvUIControl::Destroy();
  // A control deleted by anyone but its parent must not stay in the
  // parent's slots, nor in the manager's list.
  if (parent) parent->ForgetChild(this);
  parent = nullptr;
  if (MvGUI* gui = UIManager()) gui->ControlDeleted(this);
}

void MvUIControl::Serialize(MvBin& bin) { MvObject::Serialize(bin); }

bool MvUIControl::Init() {
  MvObject::Init();
  SetArea(0.0f, 0.0f, 0.1f, 0.1f);
  effector = 0;
  id = MvStringT<char>();
  active = true;
  colour = MvARGB(255, 255, 255, 255);
  rollover = false;
  modal = false;
  return false;
}

void MvUIControl::Step(float dt) {
  rollover = false;
  MvCursor* cursor = UIGameCursor();
  MvRenderBase* render = UIRender();
  if (cursor && render && !IsBelowModal()) {
    const uint32_t screenWidth = render->GetWidth();
    const uint32_t screenHeight = render->GetHeight();
    // A surface of no size has no point in screen fractions.
    if (screenWidth > 0 && screenHeight > 0) {
      const MvVector hot = cursor->GetClickPoint();
      const float x = (hot.x + cursor->CursorScreenX()) / static_cast<float>(screenWidth);
      const float y = (hot.y + cursor->CursorScreenY()) / static_cast<float>(screenHeight);
      if (CoversPoint(x, y)) rollover = true;
    }
  }
  for (int i = 0; i < children.GetCount(); ++i) {
    MvUIControl* child = children[i];
    if (child && child->IsActive()) child->Step(dt);
  }
}

void MvUIControl::Destroy() {
  MvObject::Destroy();
  for (int i = 0; i < children.GetCount(); ++i) {
    MvUIControl* child = children[i];
    if (!child) continue;
    // The slot is emptied first, so that the child's destructor finds
    // nothing to remove here.
    children[i] = nullptr;
    child->parent = nullptr;
    child->Destroy();
    delete child;
  }
  children.RemoveAll();
  SetActive(false);
  if (MvGUI* gui = UIManager()) gui->ControlDestroyed(this);
}

void MvUIControl::Draw(MvRenderBase* const render) {
  if (render) {
    if (IsModal()) render->DrawFadeTile(kModalFadeAlpha, kSpriteDepth);
    if (effector != 0 && active) {
      render->DrawSprite(posX, posY, width, height, static_cast<uint32_t>(effector), kSpriteDepth, colour, 0.0f,
                         0.001f, 0.001f, 0.999f, 0.999f);
    }
  }
  for (int i = 0; i < children.GetCount(); ++i) {
    MvUIControl* child = children[i];
    if (child && child->IsActive()) child->Draw(render);
  }
}

bool MvUIControl::LeftClick(float x, float y) {
  // The count is read again after every child: a click handler may have
  // destroyed this control's children.
  for (int i = 0; i < children.GetCount(); ++i) {
    MvUIControl* child = children[i];
    if (child && child->LeftClick(x, y)) return true;
  }
  if (CoversPoint(x, y) && active) {
    // The handler at the root may destroy this very control (a dialog
    // option closing its dialog), so the id travels as a copy and nothing
    // here is touched afterwards.
    const MvStringT<char> clickedId(id);
    return ControlLeftClicked(clickedId);
  }
  return false;
}

bool MvUIControl::RightClick(float x, float y) {
  for (int i = 0; i < children.GetCount(); ++i) {
    MvUIControl* child = children[i];
    if (child && child->CoversPoint(x, y) && child->IsActive()) {
      child->RightClick(x, y);
      return true;
    }
  }
  if (CoversPoint(x, y)) {
    const MvStringT<char> clickedId(id);
    return ControlRightClicked(clickedId);
  }
  return false;
}

bool MvUIControl::ControlLeftClicked(const MvStringT<char>& clickedId) {
  return parent ? parent->ControlLeftClicked(clickedId) : false;
}

bool MvUIControl::ControlRightClicked(const MvStringT<char>& clickedId) {
  return parent ? parent->ControlRightClicked(clickedId) : false;
}

MvUIControl* MvUIControl::GetControl(const MvStringT<char>& wanted, bool deep) {
  for (int i = 0; i < children.GetCount(); ++i) {
    MvUIControl* child = children[i];
    if (!child) continue;
    if (child->GetID() == wanted) return child;
    if (deep) {
      if (MvUIControl* found = child->GetControl(wanted, true)) return found;
    }
  }
  return nullptr;
}

void MvUIControl::ActivateControl(const MvStringT<char>& wanted, bool deep) {
  if (MvUIControl* found = GetControl(wanted, deep)) found->SetActive(true);
}

void MvUIControl::DeactivateControl(const MvStringT<char>& wanted, bool deep) {
  if (MvUIControl* found = GetControl(wanted, deep)) found->SetActive(false);
}

void MvUIControl::LostFocus() { focus = false; }

void MvUIControl::GotFocus() { focus = true; }

void MvUIControl::KeyPressed(int) {}

bool MvUIControl::CoversPoint(float x, float y) {
  return posX <= x && x <= posX + width && posY <= y && y <= posY + height;
}

void MvUIControl::SetArea(float x, float y, float w, float h) {
  posX = x;
  posY = y;
  width = w;
  height = h;
}

void MvUIControl::SetTexture(const MvStringT<char>& texture) {
  MvEffectorMgr* effectors = UIEffectors();
  if (!effectors) return;
  effector = effectors->LoadIcon(texture, MvStringT<char>("ShaderControl") + texture);
}

int MvUIControl::AddChildControl(MvUIControl* child) {
  if (!child) return -1;
  // A control cannot hold itself or one of its ancestors: the tree would
  // become a cycle that every walk follows for ever.
  for (MvUIControl* ancestor = this; ancestor; ancestor = ancestor->parent) {
    if (ancestor == child) {
      mvLogPrintf("WARNING: Control %s cannot become a child of its own subtree", IdText(child->GetID()));
      return -1;
    }
  }
  // A top-level control belongs to the user-interface manager; a second
  // owner would delete it twice.
  if (MvGUI* gui = UIManager()) {
    if (gui->HasControl(child)) {
      mvLogPrintf("WARNING: Top-level control %s cannot become a child control", IdText(child->GetID()));
      return -1;
    }
  }
  // Leave the old parent before a slot is chosen, so that the slot the
  // child takes here is never the one emptied there.
  if (child->parent) child->parent->ForgetChild(child);
  int slot = -1;
  for (int i = 0; i < children.GetCount(); ++i) {
    if (!children[i]) {
      slot = i;
      break;
    }
  }
  if (slot < 0) {
    slot = children.Add(child);
  } else {
    children[slot] = child;
  }
  child->SetParentControl(this);
  return slot;
}

MvUIControl* MvUIControl::GetChildControl(int i) {
  if (i < 0 || i >= children.GetCount()) return nullptr;
  return children[i];
}

void MvUIControl::SetParentControl(MvUIControl* newParent) {
  // The old parent forgets exactly this control: ids need not be unique,
  // and emptying another control's slot would leave this one owned twice.
  if (parent && parent != newParent) parent->ForgetChild(this);
  parent = newParent;
}

void MvUIControl::LostChild(const MvStringT<char>& childId) {
  for (int i = 0; i < children.GetCount(); ++i) {
    if (children[i] && children[i]->GetID() == childId) {
      // The control no longer lives here: it must not come back to this
      // parent when it is moved or deleted later.
      children[i]->parent = nullptr;
      children[i] = nullptr;
      return;
    }
  }
}

void MvUIControl::ForgetChild(MvUIControl* child) {
  for (int i = 0; i < children.GetCount(); ++i) {
    if (children[i] == child) {
      children[i] = nullptr;
      break;
    }
  }
  if (child && child->parent == this) child->parent = nullptr;
}

void MvUIControl::SetActive(bool isActive) {
  active = isActive;
  if (!isActive && focus) {
    if (MvGUI* gui = UIManager()) gui->SetFocusControl(nullptr);
  }
  for (int i = 0; i < children.GetCount(); ++i) {
    if (children[i]) children[i]->SetActive(isActive);
  }
}

void MvUIControl::SetModal(bool isModal) {
  modal = isModal;
  if (MvGUI* gui = UIManager()) gui->SetModalControl(isModal ? this : nullptr);
}

bool MvUIControl::IsBelowModal() const {
  MvGUI* gui = UIManager();
  const MvUIControl* modalControl = gui ? gui->GetModalControl() : nullptr;
  if (!modalControl) return false;
  for (const MvUIControl* control = this; control; control = control->parent) {
    if (control == modalControl) return false;
  }
  return true;
}

bool MvUIControl::IsModal() {
  if (!modal) return false;
  MvGUI* gui = UIManager();
  return gui && gui->GetModalControl() == this;
}
