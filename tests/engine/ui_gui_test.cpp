// User-interface manager: which top-level control takes a click, the modal
// control taking every click and key and being released, the camera's
// controller switch while a modal control is shown, focus and key routing,
// and look-ups and activation by id.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/MvActor.h"
#include "engine/MvApplication.h"
#include "engine/MvController.h"
#include "engine/MvEngine.h"
#include "engine/ui/MvGUI.h"
#include "engine/ui/MvUIButtons.h"
#include "engine/ui/MvUIControl.h"
#include "ui_render_fixture.h"
#include "ui_test_controls.h"

// The front end's menu controller and a walking controller, as the camera
// finds them by class name.
class MvKRNMenuCtrl : public MvController {
  MV_DECLARE_SPAWNABLE(MvKRNMenuCtrl, MvController)
};
MV_IMPLEMENT_SPAWNABLE(MvKRNMenuCtrl, MvController)

class UiTestWalkCtrl : public MvController {
  MV_DECLARE_SPAWNABLE(UiTestWalkCtrl, MvController)
};
MV_IMPLEMENT_SPAWNABLE(UiTestWalkCtrl, MvController)

namespace {

using uitest::CountedControl;
using uitest::RootDispatcher;
using uitest::Str;

// Controls are made with new and handed to the fixture's manager through Gui(). The tests never
// delete them except where deletion is the point, and the live count checked after Gui().Destroy()
// shows the manager releases them.
class UiGuiTest : public uitest::UiFixture {
protected:
  // CountedControl::live is a static shared by every test, so it is zeroed after the base setup to
  // make each test's count start from nothing.
  void SetUp() override {
    UiFixture::SetUp();
    CountedControl::live = 0;
  }

  // A dialog-like control with one clickable child, under root.
  MvUIControl* AddDialog(RootDispatcher* root, const char* id, const char* optionId) {
    MvUIControl* dialog = new CountedControl(id, 0.3f, 0.3f, 0.4f, 0.4f);
    dialog->AddChildControl(new CountedControl(optionId, 0.4f, 0.4f, 0.1f, 0.1f));
    // Only root receives the dialog, so the caller must have root under the manager, or add it
    // next, before clicks can reach the dialog.
    root->AddChildControl(dialog);
    return dialog;
  }

  // The class name of the camera's active controller, "" for none.
  static std::string CameraController(MvApplication& app) {
    // The empty string for no controller lets tests compare with EXPECT_EQ on strings without a
    // null check.
    MvController* controller = app.Camera().GetController();
    return controller ? controller->GetName() : "";
  }
};

// Two full-stack roots are added in order. The one added later takes the click at (0.5, 0.5)
// first, and LeftClick reports true because its known list accepts the id it hears.
TEST_F(UiGuiTest, TheControlAddedLaterTakesAnOverlappingClick) {
  RootDispatcher* below = new RootDispatcher("below");
  RootDispatcher* above = new RootDispatcher("above");
  below->known = {"below"};
  above->known = {"above"};
  Gui().AddControl(below);
  Gui().AddControl(above);

  EXPECT_TRUE(Gui().LeftClick(0.5f, 0.5f));
  EXPECT_EQ(above->heard, std::vector<std::string>{"above"});
  EXPECT_TRUE(below->heard.empty());

  // A control that refuses the click lets the next one try.
  above->known.clear();
  EXPECT_TRUE(Gui().LeftClick(0.5f, 0.5f));
  EXPECT_EQ(below->heard, std::vector<std::string>{"below"});
}

TEST_F(UiGuiTest, AnInactiveTopLevelControlIsNotClickedOrDrawnButIsFound) {
  RootDispatcher* menu = new RootDispatcher("menu");
  menu->known = {"menu", "start"};
  menu->AddChildControl(new CountedControl("start", 0.1f, 0.1f, 0.2f, 0.1f));
  menu->SetTexture(MvStringT<char>("Textures\\ui\\menu.tga"));
  Gui().AddControl(menu);
  // Deactivated after AddControl, so the manager already holds it when it goes inactive.
  menu->SetActive(false);

  // While inactive the menu takes no click and draws no sprite, despite its texture. Look-up still
  // finds it: the shallow search finds the top-level id, only the deep search reaches the child
  // "start", and an empty id matches nothing.
  EXPECT_FALSE(Gui().LeftClick(0.15f, 0.15f));
  EXPECT_TRUE(menu->heard.empty());
  Gui().Draw(&device);
  EXPECT_TRUE(device.sprites.empty());
  EXPECT_EQ(Gui().GetControl(MvStringT<char>("menu"), false), menu);
  ASSERT_NE(Gui().GetControl(MvStringT<char>("start"), true), nullptr);
  EXPECT_EQ(Gui().GetControl(MvStringT<char>("start"), false), nullptr);
  EXPECT_EQ(Gui().GetControl(MvStringT<char>(""), true), nullptr);

  // Shallow activation by the top-level id wakes the menu. It then draws exactly one quad, and the
  // click at (0.15, 0.15) reaches "start", whose id the menu accepts.
  Gui().ActivateControl(MvStringT<char>("menu"), false);
  Gui().Draw(&device);
  EXPECT_EQ(device.Quads().size(), 1u);
  EXPECT_TRUE(Gui().LeftClick(0.15f, 0.15f));
  EXPECT_EQ(menu->heard, std::vector<std::string>{"start"});
}

// The tree is first > {panel, panel}, second > {panel}, third (itself panel), fourth > {panel}.
// All four top-level controls start inactive, so the test sees only what activation turns on.
TEST_F(UiGuiTest, DeepActivationTakesOneMatchPerTopLevelControlUntilATopLevelMatch) {
  MvUIControl* first = new CountedControl("first");
  MvUIControl* firstInner = new CountedControl("panel");
  MvUIControl* firstInnerTwin = new CountedControl("panel");
  first->AddChildControl(firstInner);
  first->AddChildControl(firstInnerTwin);
  MvUIControl* second = new CountedControl("second");
  MvUIControl* secondInner = new CountedControl("panel");
  second->AddChildControl(secondInner);
  MvUIControl* third = new CountedControl("panel");
  MvUIControl* fourth = new CountedControl("fourth");
  MvUIControl* fourthInner = new CountedControl("panel");
  fourth->AddChildControl(fourthInner);
  for (MvUIControl* c : {first, second, third, fourth}) {
    Gui().AddControl(c);
    c->SetActive(false);
  }

  // A shallow activation looks at top-level ids only, so just the third control wakes and the
  // nested panels stay off.
  Gui().ActivateControl(MvStringT<char>("panel"), false);
  EXPECT_TRUE(third->IsActive());
  EXPECT_FALSE(firstInner->IsActive());
  // The third is switched off again so that the deep pass's effect on it can be seen.
  third->SetActive(false);

  // The deep pass takes the first panel under "first" but not its twin, and the panel under
  // "second". It then stops at the third because that top-level control matches itself, leaving
  // fourth's panel alone. The parents "first" and "second" are never activated.
  Gui().ActivateControl(MvStringT<char>("panel"), true);
  EXPECT_TRUE(firstInner->IsActive());
  EXPECT_FALSE(firstInnerTwin->IsActive());
  EXPECT_TRUE(secondInner->IsActive());
  EXPECT_TRUE(third->IsActive());
  EXPECT_FALSE(fourthInner->IsActive());  // the walk ended at the third
  EXPECT_FALSE(first->IsActive());

  // Deep deactivation switches off the same panels the deep activation reached.
  Gui().DeactivateControl(MvStringT<char>("panel"), true);
  EXPECT_FALSE(firstInner->IsActive());
  EXPECT_FALSE(third->IsActive());
}

TEST_F(UiGuiTest, AModalControlTakesEveryClickUntilItIsReleased) {
  RootDispatcher* hud = new RootDispatcher("hud");
  hud->known = {"OK"};
  // The button sits at 0 to 0.1, well outside the dialog, so clicks there show what the modal
  // dialog blocks.
  MvUIControl* button = new CountedControl("button", 0.0f, 0.0f, 0.1f, 0.1f);
  hud->AddChildControl(button);
  MvUIControl* dialog = AddDialog(hud, "dialog", "OK");
  Gui().AddControl(hud);

  dialog->SetModal(true);
  ASSERT_TRUE(Gui().IsModal());
  // With the dialog modal, only points inside it are tried. The click on the button returns false
  // and the root hears nothing.
  EXPECT_FALSE(Gui().LeftClick(0.05f, 0.05f));  // outside the dialog
  EXPECT_TRUE(hud->heard.empty());
  EXPECT_TRUE(Gui().LeftClick(0.45f, 0.45f));  // its option
  EXPECT_EQ(hud->heard, std::vector<std::string>{"OK"});

  // Clearing the modal control leaves the dialog inactive with its children destroyed, while it
  // stays attached under hud.
  Gui().SetModalControl(nullptr);
  EXPECT_FALSE(Gui().IsModal());
  EXPECT_FALSE(dialog->IsActive());
  EXPECT_EQ(dialog->GetNumChildControls(), 0);
  EXPECT_EQ(dialog->GetParentControl(), hud);  // destroyed, not deleted
  hud->heard.clear();
  // After release the button is reachable again. The root hears the button's id and then its own,
  // and refuses both because known holds only "OK", so LeftClick is false.
  EXPECT_FALSE(Gui().LeftClick(0.05f, 0.05f));
  EXPECT_EQ(hud->heard, (std::vector<std::string>{"button", "hud"}));
}

TEST_F(UiGuiTest, KeysGoOnlyToTheFocusAndStopWhenItsModalDialogCloses) {
  RootDispatcher* hud = new RootDispatcher("hud");
  MvUIControl* dialog = new CountedControl("dialog", 0.2f, 0.2f, 0.6f, 0.6f);
  // The name box spans 0.3 to 0.7 by 0.3 to 0.4 inside the modal dialog. The outside box sits at
  // 0.9 in y, beyond the dialog.
  MvUIControlEditBox* name = Make<MvUIControlEditBox>("MvUIControlEditBox", "name", 0.3f, 0.3f, 0.4f, 0.1f);
  dialog->AddChildControl(name);
  hud->AddChildControl(dialog);
  MvUIControlEditBox* outside = Make<MvUIControlEditBox>("MvUIControlEditBox", "outside", 0.0f, 0.9f, 0.4f, 0.1f);
  hud->AddChildControl(outside);
  Gui().AddControl(hud);
  dialog->SetModal(true);

  Gui().KeyPressed('X');  // no focus yet: dropped
  EXPECT_FALSE(Gui().LeftClick(0.1f, 0.95f));  // the outside box is out of reach
  EXPECT_EQ(Gui().GetFocusControl(), nullptr);
  // Clicking the box inside the dialog makes it the focus, which is what lets the later keys reach
  // it.
  EXPECT_TRUE(Gui().LeftClick(0.35f, 0.35f));
  ASSERT_EQ(Gui().GetFocusControl(), name);
  Gui().KeyPressed('H');
  Gui().KeyPressed('I');
  // The first key replaced the box's starting text rather than appending to it. The outside box
  // still shows its default "TextBox", so no key went there.
  EXPECT_EQ(Str(name->GetText()), "HI\n");
  EXPECT_EQ(Str(outside->GetText()), "TextBox");

  // Escape, as the engine handles it: the key, then the dialog is closed;
  // the box dies with the dialog and the focus goes with it.
  Gui().KeyPressed(27);
  Gui().SetModalControl(nullptr);
  EXPECT_EQ(Gui().GetFocusControl(), nullptr);
  // With the focus cleared, the key reaches no box at all.
  Gui().KeyPressed('Z');
  EXPECT_EQ(Str(outside->GetText()), "TextBox");
}

TEST_F(UiGuiTest, TheCameraRunsTheMenuControllerWhileAModalControlIsShown) {
  // The unique_ptr owns the application and deletes it when the test ends.
  std::unique_ptr<MvApplication> app(Engine().Spawn<MvApplication>("MvApplication"));
  ASSERT_NE(app, nullptr);
  mvtest::ScopedEngineApp useApp(app.get());
  // Starting from the walking controller makes the switch to the menu controller, and the switch
  // back, visible.
  app->Camera().SetControllerType(MvStringT<char>("UiTestWalkCtrl"));
  ASSERT_EQ(CameraController(*app), "UiTestWalkCtrl");

  RootDispatcher* hud = new RootDispatcher("hud");
  MvUIControl* first = AddDialog(hud, "first", "a");
  MvUIControl* second = AddDialog(hud, "second", "b");
  Gui().AddControl(hud);

  // Making a control modal puts the menu controller on the camera and remembers the walking
  // controller's name.
  first->SetModal(true);
  EXPECT_EQ(CameraController(*app), "MvKRNMenuCtrl");
  // A second modal control replaces the first, which is destroyed; the
  // controller name saved for the first is kept.
  second->SetModal(true);
  EXPECT_EQ(Gui().GetModalControl(), second);
  EXPECT_FALSE(first->IsActive());
  EXPECT_EQ(first->GetNumChildControls(), 0);
  EXPECT_EQ(CameraController(*app), "MvKRNMenuCtrl");

  // Clearing the second modal control restores the walking controller, the name saved when the
  // first one went modal.
  second->SetModal(false);
  EXPECT_FALSE(Gui().IsModal());
  EXPECT_EQ(CameraController(*app), "UiTestWalkCtrl");
  Gui().SetModalControl(nullptr);  // nothing to clear
  EXPECT_EQ(CameraController(*app), "UiTestWalkCtrl");
}

TEST_F(UiGuiTest, ADialogThatDestroysItselfGivesTheCameraItsControllerBack) {
  std::unique_ptr<MvApplication> app(Engine().Spawn<MvApplication>("MvApplication"));
  ASSERT_NE(app, nullptr);
  mvtest::ScopedEngineApp useApp(app.get());
  app->Camera().SetControllerType(MvStringT<char>("UiTestWalkCtrl"));

  RootDispatcher* hud = new RootDispatcher("hud");
  MvUIControl* dialog = AddDialog(hud, "dialog", "ok");
  Gui().AddControl(hud);
  dialog->SetModal(true);
  ASSERT_EQ(CameraController(*app), "MvKRNMenuCtrl");

  // The dialog closes itself (as a dialog does on its own option) instead
  // of being cleared through the manager.
  dialog->Destroy();
  EXPECT_FALSE(Gui().IsModal());
  EXPECT_EQ(CameraController(*app), "UiTestWalkCtrl");
  // Clearing afterwards finds nothing to restore.
  Gui().SetModalControl(nullptr);
  EXPECT_EQ(CameraController(*app), "UiTestWalkCtrl");

  // A modal dialog that is deleted outright does the same.
  app->Camera().SetControllerType(MvStringT<char>("UiTestWalkCtrl"));
  MvUIControl* second = AddDialog(hud, "second", "ok");
  second->SetModal(true);
  ASSERT_EQ(CameraController(*app), "MvKRNMenuCtrl");
  // Plain deletion must also reach the manager. The test checks IsModal after the memory is gone,
  // so the manager must not still point at it.
  delete second;
  EXPECT_FALSE(Gui().IsModal());
  EXPECT_EQ(CameraController(*app), "UiTestWalkCtrl");
}

// No controller was set, so nothing is saved when the dialog goes modal, and the menu controller
// stays after the release.
TEST_F(UiGuiTest, WithoutAControllerBeforeTheModalControlTheCameraIsLeftAsItIs) {
  std::unique_ptr<MvApplication> app(Engine().Spawn<MvApplication>("MvApplication"));
  ASSERT_NE(app, nullptr);
  mvtest::ScopedEngineApp useApp(app.get());
  RootDispatcher* hud = new RootDispatcher("hud");
  MvUIControl* dialog = AddDialog(hud, "dialog", "a");
  Gui().AddControl(hud);

  dialog->SetModal(true);
  EXPECT_EQ(CameraController(*app), "MvKRNMenuCtrl");
  Gui().SetModalControl(nullptr);
  EXPECT_EQ(CameraController(*app), "MvKRNMenuCtrl");
}

TEST_F(UiGuiTest, WithoutAnApplicationTheModalControlStillWorks) {
  // No application is current, so there is no camera to switch. Setting and clearing the modal
  // control must still work.
  mvtest::ScopedEngineApp noApp(nullptr);
  RootDispatcher* hud = new RootDispatcher("hud");
  MvUIControl* dialog = AddDialog(hud, "dialog", "a");
  Gui().AddControl(hud);
  dialog->SetModal(true);
  EXPECT_EQ(Gui().GetModalControl(), dialog);
  Gui().SetModalControl(nullptr);
  EXPECT_FALSE(Gui().IsModal());
}

TEST_F(UiGuiTest, MakingTheModalControlModalAgainKeepsIt) {
  RootDispatcher* hud = new RootDispatcher("hud");
  MvUIControl* dialog = AddDialog(hud, "dialog", "OK");
  Gui().AddControl(hud);
  dialog->SetModal(true);
  // The second call names the current modal control. Unlike a replacement, it does not destroy the
  // dialog: the dialog stays active and keeps its one child.
  dialog->SetModal(true);
  EXPECT_EQ(Gui().GetModalControl(), dialog);
  EXPECT_TRUE(dialog->IsActive());
  EXPECT_EQ(dialog->GetNumChildControls(), 1);
}

TEST_F(UiGuiTest, AControlInsideTheModalControlCannotReplaceIt) {
  RootDispatcher* hud = new RootDispatcher("hud");
  MvUIControl* dialog = AddDialog(hud, "dialog", "OK");
  Gui().AddControl(hud);
  dialog->SetModal(true);
  MvUIControl* inner = dialog->GetChildControl(0);
  // Asking for a child of the modal control is ignored. The dialog stays modal and the child is
  // neither destroyed nor moved.
  Gui().SetModalControl(inner);
  EXPECT_EQ(Gui().GetModalControl(), dialog);
  EXPECT_EQ(dialog->GetChildControl(0), inner);
}

TEST_F(UiGuiTest, DestroyingTheModalControlsParentReleasesTheModalControl) {
  RootDispatcher* hud = new RootDispatcher("hud");
  MvUIControl* dialog = AddDialog(hud, "dialog", "OK");
  Gui().AddControl(hud);
  dialog->SetModal(true);
  // Focus is put inside the modal dialog, so tearing down the parent must clear it as well as the
  // modal state.
  Gui().SetFocusControl(dialog->GetChildControl(0));

  // Destroying hud takes the dialog down with it. After that the manager is not modal, has no
  // focus, and a click where the option was finds nothing.
  hud->Destroy();
  EXPECT_FALSE(Gui().IsModal());
  EXPECT_EQ(Gui().GetFocusControl(), nullptr);
  EXPECT_FALSE(Gui().LeftClick(0.45f, 0.45f));

  // hud was destroyed but not deleted, so it can take a new dialog. That dialog is never re-added
  // to the manager, because hud is still registered.
  dialog = AddDialog(hud, "again", "OK");
  dialog->SetModal(true);
  // Destroying the manager releases the modal control and removes every top-level control. A live
  // count of zero shows each CountedControl was deleted.
  Gui().Destroy();
  EXPECT_FALSE(Gui().IsModal());
  EXPECT_EQ(Gui().GetControl(MvStringT<char>("hud"), false), nullptr);
  EXPECT_EQ(CountedControl::live, 0);
}

TEST_F(UiGuiTest, FocusMovesWithLostAndGotFocus) {
  // Box a covers y 0 to 0.1 and box b covers y 0.5 to 0.6, so the click at (0.1, 0.05) hits only
  // a.
  MvUIControlEditBox* a = Make<MvUIControlEditBox>("MvUIControlEditBox", "a", 0.0f, 0.0f, 0.5f, 0.1f);
  MvUIControlEditBox* b = Make<MvUIControlEditBox>("MvUIControlEditBox", "b", 0.0f, 0.5f, 0.5f, 0.1f);
  Gui().AddControl(a);
  Gui().AddControl(b);

  EXPECT_TRUE(Gui().LeftClick(0.1f, 0.05f));
  Gui().KeyPressed('A');
  // Clicking the focused box again re-arms its clearing.
  EXPECT_TRUE(Gui().LeftClick(0.1f, 0.05f));
  Gui().KeyPressed('B');
  // Only "B" remains, so the second click cleared the "A" typed after the first.
  EXPECT_EQ(Str(a->GetText()), "B\n");

  // Moving the focus directly takes it from a and gives it to b, so the next key lands only in b.
  Gui().SetFocusControl(b);
  EXPECT_FALSE(a->HasFocus());
  EXPECT_TRUE(b->HasFocus());
  Gui().KeyPressed('C');
  EXPECT_EQ(Str(a->GetText()), "B\n");
  EXPECT_EQ(Str(b->GetText()), "C\n");

  // A null focus leaves no box focused, and keys are dropped.
  Gui().SetFocusControl(nullptr);
  EXPECT_FALSE(b->HasFocus());
  Gui().KeyPressed('D');
  EXPECT_EQ(Str(b->GetText()), "C\n");
}

TEST_F(UiGuiTest, ClickNotificationsNeverReachTheManager) {
  // The manager itself accepts no click notification, whatever the id.
  EXPECT_FALSE(Gui().ControlLeftClicked(MvStringT<char>("anything")));
  EXPECT_FALSE(Gui().ControlRightClicked(MvStringT<char>("anything")));
  // A null control is accepted without harm, and a later click finds nothing to take it.
  Gui().AddControl(nullptr);
  EXPECT_FALSE(Gui().LeftClick(0.5f, 0.5f));
}

}  // namespace
