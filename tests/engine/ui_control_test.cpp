// Control tree: clicks at screen fractions reaching the right control and
// travelling up by id, look-ups, child slots and ownership, activation,
// focus, and drawing of backgrounds and the modal fade.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/MvEngine.h"
#include "engine/ui/MvGUI.h"
#include "engine/ui/MvUIControl.h"
#include "ui_render_fixture.h"
#include "ui_test_controls.h"
#include "support/VirtualSlot.h"

namespace {

using uitest::CountedControl;
using uitest::RootDispatcher;

// Every test starts with CountedControl::live at 0, so counts reflect only the controls created in
// that test.
class UiControlTest : public uitest::UiFixture {
protected:
  void SetUp() override {
    UiFixture::SetUp();
    CountedControl::live = 0;
  }
};

// Checks that MvUIControl's virtual operations occupy consecutive slots directly after
// MvObject::IsAExactly, in the listed order; skipped where slots cannot be probed.
TEST(UiControlSlots, OwnOperationsFollowTheObjectOnes) {
  if (!mvtest::kCanProbeSlots) GTEST_SKIP() << "slot layout is only probed on x86";
  using mvtest::VirtualSlot;
  const long first = VirtualSlot(&MvObject::IsAExactly) + 1;
  const std::vector<long> slots = {VirtualSlot(&MvUIControl::Draw),
                                   VirtualSlot(&MvUIControl::LeftClick),
                                   VirtualSlot(&MvUIControl::RightClick),
                                   VirtualSlot(&MvUIControl::ControlLeftClicked),
                                   VirtualSlot(&MvUIControl::ControlRightClicked),
                                   VirtualSlot(&MvUIControl::GetControl),
                                   VirtualSlot(&MvUIControl::ActivateControl),
                                   VirtualSlot(&MvUIControl::DeactivateControl),
                                   VirtualSlot(&MvUIControl::LostFocus),
                                   VirtualSlot(&MvUIControl::GotFocus),
                                   VirtualSlot(&MvUIControl::KeyPressed),
                                   VirtualSlot(&MvUIControl::CoversPoint)};
  // Slot i must be the first slot plus i, so adding, removing or moving one operation shifts every
  // later one.
  for (size_t i = 0; i < slots.size(); ++i) EXPECT_EQ(slots[i], first + static_cast<long>(i)) << "operation " << i;
}

// A spawned control is inactive until Init, which activates it and gives it the area at (0,0) with
// size 0.1 × 0.1, effector 0 and an empty id.
TEST_F(UiControlTest, SpawnedByNameAndInitialisedToTheDefaultArea) {
  std::unique_ptr<MvUIControl> control(Engine().Spawn<MvUIControl>("MvUIControl"));
  ASSERT_NE(control, nullptr);
  EXPECT_FALSE(control->IsActive());
  control->Init();
  EXPECT_TRUE(control->IsActive());
  EXPECT_FLOAT_EQ(control->GetPosX(), 0.0f);
  EXPECT_FLOAT_EQ(control->GetPosY(), 0.0f);
  EXPECT_FLOAT_EQ(control->GetWidth(), 0.1f);
  EXPECT_FLOAT_EQ(control->GetHeight(), 0.1f);
  EXPECT_EQ(control->GetEffector(), 0);
  EXPECT_EQ(control->GetID().GetLength(), 0);
  EXPECT_TRUE(control->IsA(MvUIControl::Type));
}

// One click: where it lands, whether the GUI takes it, and the single id the root hears.
struct ClickCase {
  float x, y;
  bool taken;
  const char* heard;  // "" when nothing reaches the root
};

// A click goes to the deepest active control covering it; its id then travels up, and the root
// takes it because it knows that id.
TEST_F(UiControlTest, AClickReachesTheControlUnderItAndTravelsUpByIdToTheRoot) {
  RootDispatcher* root = new RootDispatcher();
  root->known = {"A", "B", "panel", "root"};
  MvUIControl* panel = new CountedControl("panel", 0.1f, 0.1f, 0.5f, 0.5f);
  panel->AddChildControl(new CountedControl("A", 0.2f, 0.2f, 0.1f, 0.1f));
  panel->AddChildControl(new CountedControl("B", 0.4f, 0.4f, 0.1f, 0.1f));
  root->AddChildControl(panel);
  Gui().AddControl(root);

  // A spans 0.2 to 0.3 on both axes, edges included. (0.15, 0.55) is inside the panel but outside
  // both children. (0.9, 0.9) is outside the panel, so the root reports itself. Points off the 0
  // to 1 screen are refused with nothing heard.
  const ClickCase cases[] = {
      {0.25f, 0.25f, true, "A"},   {0.3f, 0.3f, true, "A"},      // right and bottom edges count
      {0.2f, 0.2f, true, "A"},     {0.45f, 0.45f, true, "B"},    //
      {0.15f, 0.55f, true, "panel"}, {0.9f, 0.9f, true, "root"}, //
      {1.5f, 0.5f, false, ""},     {0.5f, -0.01f, false, ""},
  };
  for (const ClickCase& c : cases) {
    root->heard.clear();
    EXPECT_EQ(Gui().LeftClick(c.x, c.y), c.taken) << c.x << "," << c.y;
    // heard is compared exactly when an id is expected; otherwise it must stay empty.
    if (*c.heard) {
      EXPECT_EQ(root->heard, std::vector<std::string>{c.heard}) << c.x << "," << c.y;
    } else {
      EXPECT_TRUE(root->heard.empty()) << c.x << "," << c.y;
    }
  }
}

TEST_F(UiControlTest, AnIdNoOneHandlesReachesTheRootAndIsRefused) {
  RootDispatcher* root = new RootDispatcher();
  root->AddChildControl(new CountedControl("Unknown", 0.2f, 0.2f, 0.1f, 0.1f));
  Gui().AddControl(root);
  // Refused, the click falls through to the root, which reports itself and
  // refuses that too.
  EXPECT_FALSE(Gui().LeftClick(0.25f, 0.25f));
  EXPECT_EQ(root->heard, (std::vector<std::string>{"Unknown", "root"}));
}

// The inactive panel still lets the click through to its active child, whose id the root takes.
TEST_F(UiControlTest, AnInactiveParentPassesClicksToItsActiveChildButNeverReportsItself) {
  RootDispatcher root;
  root.known = {"child", "panel"};
  MvUIControl* panel = new CountedControl("panel", 0.0f, 0.0f, 0.5f, 0.5f);
  MvUIControl* child = new CountedControl("child", 0.1f, 0.1f, 0.1f, 0.1f);
  panel->AddChildControl(child);
  root.AddChildControl(panel);
  panel->SetActive(false);
  child->SetActive(true);

  EXPECT_TRUE(root.LeftClick(0.15f, 0.15f));
  // Inside the inactive panel but beside the child: the root reports itself.
  EXPECT_FALSE(root.LeftClick(0.4f, 0.4f));
  // The panel never appears: only the child and, for the second click, the root itself.
  EXPECT_EQ(root.heard, (std::vector<std::string>{"child", "root"}));
}

// With no parent to report to, both kinds of click are refused.
TEST_F(UiControlTest, AControlWithoutParentOrHandlerRefusesItsClick) {
  CountedControl lone("lone", 0.0f, 0.0f, 0.5f, 0.5f);
  EXPECT_FALSE(lone.LeftClick(0.25f, 0.25f));
  EXPECT_FALSE(lone.RightClick(0.25f, 0.25f));
}

TEST_F(UiControlTest, RightClickIsTakenByAnyCoveringActiveChild) {
  RootDispatcher root;  // knows no id: every notification is refused
  MvUIControl* child = new CountedControl("child", 0.1f, 0.1f, 0.1f, 0.1f);
  root.AddChildControl(child);
  // The click is taken even though the root refuses the id.
  EXPECT_TRUE(root.RightClick(0.15f, 0.15f));
  EXPECT_EQ(root.rightHeard, std::vector<std::string>{"child"});

  child->SetActive(false);
  root.rightHeard.clear();
  // With the child inactive, the root reports itself and the click is refused.
  EXPECT_FALSE(root.RightClick(0.15f, 0.15f));
  EXPECT_EQ(root.rightHeard, std::vector<std::string>{"root"});
}

// outer is added before shallowTarget, so a recursive search meets deepTarget inside outer first;
// a non-recursive search looks only at direct children.
TEST_F(UiControlTest, LookUpsTakeTheFirstMatchDepthFirst) {
  CountedControl root("root");
  MvUIControl* outer = new CountedControl("outer");
  MvUIControl* deepTarget = new CountedControl("target");
  MvUIControl* shallowTarget = new CountedControl("target");
  outer->AddChildControl(deepTarget);
  root.AddChildControl(outer);
  root.AddChildControl(shallowTarget);

  const MvStringT<char> target("target");
  EXPECT_EQ(root.GetControl(target, false), shallowTarget);
  EXPECT_EQ(root.GetControl(target, true), deepTarget);
  // The control searched from is never itself a match, and ids compare case-sensitively.
  EXPECT_EQ(root.GetControl(MvStringT<char>("root"), true), nullptr);
  EXPECT_EQ(root.GetControl(MvStringT<char>("Target"), true), nullptr);

  // Deactivation and activation by id also affect only the first match, deepTarget.
  root.DeactivateControl(target, true);
  EXPECT_FALSE(deepTarget->IsActive());
  EXPECT_TRUE(shallowTarget->IsActive());
  root.ActivateControl(target, true);
  EXPECT_TRUE(deepTarget->IsActive());
}

TEST_F(UiControlTest, ChildSlotsAreReusedAndANullChildIsRefused) {
  CountedControl parent("parent");
  // A null child gets -1 and no slot.
  EXPECT_EQ(parent.AddChildControl(nullptr), -1);
  EXPECT_EQ(parent.GetNumChildControls(), 0);

  MvUIControl* a = new CountedControl("a");
  MvUIControl* b = new CountedControl("b");
  EXPECT_EQ(parent.AddChildControl(a), 0);
  EXPECT_EQ(parent.AddChildControl(b), 1);
  EXPECT_EQ(a->GetParentControl(), &parent);

  // LostChild empties a's slot without closing the gap (the count stays 2) and clears a's parent.
  parent.LostChild(MvStringT<char>("a"));
  EXPECT_EQ(parent.GetChildControl(0), nullptr);
  EXPECT_EQ(parent.GetNumChildControls(), 2);
  EXPECT_EQ(a->GetParentControl(), nullptr);
  // Indexes past the end or below zero give null.
  EXPECT_EQ(parent.GetChildControl(5), nullptr);
  EXPECT_EQ(parent.GetChildControl(-1), nullptr);

  MvUIControl* c = new CountedControl("c");
  // The first empty slot is reused, so c takes 0 and the count stays 2.
  EXPECT_EQ(parent.AddChildControl(c), 0);
  EXPECT_EQ(parent.GetNumChildControls(), 2);
  delete a;  // no longer owned by the parent
  // Three remain live: parent, b and c. LostChild released a, so the test deletes it itself.
  EXPECT_EQ(CountedControl::live, 3);
}

TEST_F(UiControlTest, MovingAChildRemovesExactlyThatControlFromItsOldParent) {
  {
    CountedControl oldParent("old");
    CountedControl newParent("new");
    // Two children share one id, so the move must remove by pointer, not by id.
    MvUIControl* first = new CountedControl("dup");
    MvUIControl* second = new CountedControl("dup");
    oldParent.AddChildControl(first);
    oldParent.AddChildControl(second);

    // second becomes new's first child, while old keeps first in slot 0 and leaves slot 1 empty.
    EXPECT_EQ(newParent.AddChildControl(second), 0);
    EXPECT_EQ(oldParent.GetChildControl(0), first);
    EXPECT_EQ(oldParent.GetChildControl(1), nullptr);
    EXPECT_EQ(second->GetParentControl(), &newParent);
    EXPECT_EQ(first->GetParentControl(), &oldParent);

    // Adding a child to its own parent again keeps it in one slot.
    EXPECT_EQ(oldParent.AddChildControl(first), 0);
    EXPECT_EQ(oldParent.GetChildControl(1), nullptr);
  }
  // Each control was deleted once, by its one parent.
  EXPECT_EQ(CountedControl::live, 0);
}

TEST_F(UiControlTest, AControlCannotJoinItsOwnSubtree) {
  CountedControl root("root");
  MvUIControl* child = new CountedControl("child");
  root.AddChildControl(child);
  // Both a descendant and the control itself are refused as children, leaving the tree unchanged.
  EXPECT_EQ(child->AddChildControl(&root), -1);
  EXPECT_EQ(root.AddChildControl(&root), -1);
  EXPECT_EQ(root.GetParentControl(), nullptr);
  EXPECT_EQ(child->GetNumChildControls(), 0);
}

// A control registered with the GUI is refused as a child, and a control that already has a parent
// is not registered as top-level.
TEST_F(UiControlTest, ATopLevelControlIsNeverAlsoAChild) {
  MvUIControl* top = new CountedControl("top");
  Gui().AddControl(top);
  CountedControl other("other");
  EXPECT_EQ(other.AddChildControl(top), -1);
  EXPECT_EQ(top->GetParentControl(), nullptr);

  MvUIControl* child = new CountedControl("child");
  other.AddChildControl(child);
  Gui().AddControl(child);
  // Registering top a second time must not make the GUI delete it twice.
  Gui().AddControl(top);
  EXPECT_EQ(Gui().GetControl(MvStringT<char>("child"), false), nullptr);
  delete gui;  // destroys the top-level controls: top only, once
  gui = nullptr;
  // Two remain: other, on the stack, and child, still owned by other.
  EXPECT_EQ(CountedControl::live, 2);
}

TEST_F(UiControlTest, DestroyDeletesTheChildrenAndDeactivates) {
  CountedControl root("root");
  MvUIControl* child = new CountedControl("child");
  child->AddChildControl(new CountedControl("grandchild"));
  root.AddChildControl(child);
  ASSERT_EQ(CountedControl::live, 3);

  // Destroy deletes children and grandchildren and deactivates the control, while the control
  // itself lives on.
  root.Destroy();
  EXPECT_EQ(CountedControl::live, 1);
  EXPECT_EQ(root.GetNumChildControls(), 0);
  EXPECT_FALSE(root.IsActive());
  root.Destroy();  // a second run finds nothing more to do
  EXPECT_EQ(CountedControl::live, 1);
}

TEST_F(UiControlTest, AChildDeletedDirectlyLeavesAnEmptySlot) {
  CountedControl root("root");
  MvUIControl* child = new CountedControl("child", 0.0f, 0.0f, 0.5f, 0.5f);
  root.AddChildControl(child);
  // Deleting a child directly empties its parent's slot, so the click finds no control there and
  // root, with no parent or handler, refuses it.
  delete child;
  EXPECT_EQ(root.GetChildControl(0), nullptr);
  EXPECT_FALSE(root.LeftClick(0.1f, 0.1f));
}

TEST_F(UiControlTest, DeactivatingAnAncestorOfTheFocusClearsTheFocus) {
  MvUIControl* top = new CountedControl("top");
  MvUIControl* middle = new CountedControl("middle");
  MvUIControl* field = new CountedControl("field");
  middle->AddChildControl(field);
  top->AddChildControl(middle);
  Gui().AddControl(top);
  Gui().SetFocusControl(field);
  ASSERT_TRUE(field->HasFocus());

  // Deactivating top deactivates the whole subtree and takes the focus away from field;
  // reactivating top reactivates field too.
  top->SetActive(false);
  EXPECT_EQ(Gui().GetFocusControl(), nullptr);
  EXPECT_FALSE(field->HasFocus());
  EXPECT_FALSE(field->IsActive());
  top->SetActive(true);
  EXPECT_TRUE(field->IsActive());
}

TEST_F(UiControlTest, DrawShowsTheBackgroundOfActiveControlsInTheirColour) {
  CountedControl root("root", 0.1f, 0.2f, 0.3f, 0.4f);
  root.SetTexture(MvStringT<char>("Textures\\ui\\panel.tga"));
  root.SetColour(MvARGB(128, 10, 20, 30));
  // The effector is ShaderControl followed by the texture path.
  ASSERT_GE(root.GetEffector(), 4);
  EXPECT_EQ(static_cast<uint32_t>(root.GetEffector()),
            device.Effects().GetEffector(MvStringT<char>("ShaderControlTextures\\ui\\panel.tga")));
  MvUIControl* hidden = new CountedControl("hidden");
  hidden->SetTexture(MvStringT<char>("Textures\\ui\\hidden.tga"));
  root.AddChildControl(hidden);
  // The inactive child has a texture but must not be drawn.
  hidden->SetActive(false);

  root.Draw(&device);
  const std::vector<uitest::SpriteCall> quads = device.Quads();
  ASSERT_EQ(quads.size(), 1u);
  // One quad covering the control's area, drawn in its own colour unchanged, and no fade because
  // the control is not modal.
  EXPECT_EQ(quads[0].fx, static_cast<uint32_t>(root.GetEffector()));
  EXPECT_FLOAT_EQ(quads[0].x, 0.1f);
  EXPECT_FLOAT_EQ(quads[0].y, 0.2f);
  EXPECT_FLOAT_EQ(quads[0].w, 0.3f);
  EXPECT_FLOAT_EQ(quads[0].h, 0.4f);
  EXPECT_EQ(quads[0].colour.GetDWORD(), MvARGB(128, 10, 20, 30).GetDWORD());
  EXPECT_TRUE(device.fades.empty());
}

TEST_F(UiControlTest, OnlyAControlThatIsModalItselfDrawsTheFade) {
  MvUIControl* top = new CountedControl("top");
  MvUIControl* flagged = new CountedControl("flagged");
  MvUIControl* managed = new CountedControl("managed");
  top->AddChildControl(flagged);
  top->AddChildControl(managed);
  Gui().AddControl(top);

  // SetModal registers the control with the manager as the modal one; its Draw then records one
  // fade of 0.5.
  flagged->SetModal(true);
  ASSERT_EQ(Gui().GetModalControl(), flagged);
  flagged->Draw(&device);
  EXPECT_EQ(device.fades, std::vector<float>{0.5f});

  // Made modal through the manager alone: no fade; the flagged control is
  // no longer the modal one: no fade either.
  device.Forget();
  // The manager alone makes managed modal. managed draws no fade, and flagged, no longer modal,
  // draws none either.
  Gui().SetModalControl(managed);
  managed->Draw(&device);
  flagged->Draw(&device);
  EXPECT_TRUE(device.fades.empty());
  EXPECT_FALSE(flagged->IsModal());
}

}  // namespace
