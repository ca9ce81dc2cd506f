// The game cursor and the camera controllers through the real engine:
// clicks pushed through the window become orders for the player, keys turn
// the camera, set the lantern and use quick slots.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/MvEngine.h"
#include "engine/MvW32WindowMgr.h"
#include "engine/ui/MvGUI.h"
#include "engine/ui/MvHUD.h"
#include "engine/ui/MvUIButtons.h"
#include "frontend/frontend_play_support.h"
#include "game/frontend/MvKRNCameraCtrls.h"
#include "game/frontend/MvKRNCursor.h"
#include "game/frontend/MvKRNInvItemCtrl.h"
#include "game/frontend/MvKRNPlayerHUD.h"
#include "game/world/MvKRNActor.h"
#include "game/world/MvKRNItem.h"
#include "game/world/MvKRNPickup.h"
#include "game/world/MvKRNPlayer.h"
#include "game/world/MvKRNWidget.h"
#include "platform/win32/win32_input.h"
#include "support/Typist.h"

namespace fronttest {

// A player display that records the quick slots it is asked to use.
class QuickSlotHUD : public MvKRNPlayerHUD {
  MV_DECLARE_SPAWNABLE(QuickSlotHUD, MvKRNPlayerHUD)
  void UseQuickSlot(int index) override { used.push_back(index); }
  static std::vector<int> used;
};
MV_IMPLEMENT_SPAWNABLE(QuickSlotHUD, MvKRNPlayerHUD)
std::vector<int> QuickSlotHUD::used;

namespace {

using enginetest::RunInChild;

// A player whose display is a QuickSlotHUD.
class QuickPlayer : public MvKRNPlayer {
public:
  void UseRecordingDisplay() {
    hudType = MvStringT<char>("QuickSlotHUD");
    MvGameObj::CreateHUD();
  }
  void GiveLantern() { carriesLantern = true; }
};

// A fixture that needs a key the player does not carry.
class LockedWidget : public MvKRNWidget {
public:
  void Lock() { useRequires = MvStringT<char>("Key"); }
};

// An item with one use: a left click on its cell uses it up.
class Draught : public MvKRNItem {
public:
  Draught() { charges = 1; }
};

float FlatDistance(const MvVector& a, const MvVector& b) {
  MvVector d = a - b;
  d.y = 0.0f;
  return d.Size();
}

// Puts a one-use item of the name into the player's pack; the slot it took,
// or a negative number when the pack refused it.
int GiveDraught(MvKRNPlayer* player, const char* name) {
  Draught* item = new Draught();
  item->Init();
  item->SetName(MvStringT<char>(name));
  RunningMap()->AddObject(item);
  return player->AddToInventory(item->GetID());
}

// Moves the pointer over the middle of the display's pack cell and runs the
// frame that settles it there.
void HoverCell(MvKRNGame* game, MvKRNPlayerHUD* display, int index) {
  MvKRNInvItemCtrl* cell = display->GetInvCell(index);
  ASSERT_NE(cell, nullptr);
  CursorAt(cell->GetPosX() + cell->GetWidth() / 2.0f, cell->GetPosY() + cell->GetHeight() / 2.0f);
  Frame(game);
}

// Play with a player whose pack holds a one-use "Draught" in its first
// cell.
struct DraughtInPlay {
  MvKRNGame* game = nullptr;
  MvKRNPlayer* player = nullptr;
  MvKRNPlayerHUD* display = nullptr;
  int slot = -1;
};

void StartWithDraught(const StagedTree& tree, DraughtInPlay& play) {
  play.game = StartPlaying(tree);
  ASSERT_NE(play.game, nullptr);
  play.player = AddPlayer(1, 1);
  play.display = play.player->GetPlayerHUD();
  ASSERT_NE(play.display, nullptr);
  play.slot = GiveDraught(play.player, "Draught");
  ASSERT_GE(play.slot, 0);
}

// Shift held (as the window receives it) while the pack's first cell is
// clicked, and the frame that handles the click.
void ShiftClickFirstCell(MvKRNGame* game, MvKRNPlayerHUD* display) {
  ASSERT_NO_FATAL_FAILURE(HoverCell(game, display, 0));
  Key("Left Shift", true);
  ClickLeft();
  Frame(game);
  Key("Left Shift", false);
}

// Hovers over the point for two frames (the cursor settles on what lies
// there), then clicks and runs the frame that handles the click.
void HoverAndClick(MvKRNGame* game, const MvVector& point) {
  AimAt(point);
  Frame(game);
  Frame(game);
  ClickLeft();
  Frame(game);
}

TEST(FrontControls, ClicksBecomeOrdersForThePlayer) {
  StagedTree tree;
  ASSERT_EQ(RunInChild([&] {
              MvKRNGame* game = StartPlaying(tree);
              ASSERT_NE(game, nullptr);
              ASSERT_NE(RotateCtrl(), nullptr);
              MvKRNPlayer* player = AddPlayer(1, 1);
              MvKRNActor* monster = Place(Engine().Spawn<MvKRNActor>("MvKRNActor"), 2, 1);
              MvKRNPickup* pickup = Place(Engine().Spawn<MvKRNPickup>("MvKRNPickup"), 1, 2);
              MvKRNWidget* widget = Place(Engine().Spawn<MvKRNWidget>("MvKRNWidget"), 0, 1);
              LockedWidget* locked = Place(new LockedWidget(), 1, 0);
              locked->Lock();
              // The camera stays where the test puts it.
              RotateCtrl()->SetCameraTarget(nullptr);
              MvHUD* hud = game->GetHUD();

              // Floor: a walk to the point, no target.
              HoverAndClick(game, CellPoint(3, 3));
              EXPECT_TRUE(player->IsInState(MvStringT<char>("MvKRNStateNormal")));
              EXPECT_EQ(player->GetTargetObj(), nullptr);
              EXPECT_LT(FlatDistance(player->GetPathTarget(), CellPoint(3, 3)), 8.0f);

              // Pickup: the hand cursor, then the player heads for it.
              HoverAndClick(game, pickup->Location());
              EXPECT_EQ(hud->GetCursor(-1), hud->GetCursor(MvKRNCursor::muiPickup));
              EXPECT_EQ(player->GetTargetObj(), pickup);

              // Usable fixture: the player heads for it.
              HoverAndClick(game, widget->Location());
              EXPECT_EQ(player->GetTargetObj(), widget);

              // A fixture the player cannot use yet is walked to instead.
              HoverAndClick(game, locked->Location());
              EXPECT_EQ(Cursor()->GetCursorTarget(), locked);
              EXPECT_EQ(player->GetTargetObj(), nullptr);
              // Within a pixel's width of the floor seen 1000 units below.
              EXPECT_LT(FlatDistance(player->GetPathTarget(), locked->Location()), 8.0f);

              // Monster: the sword cursor, then an attack.
              HoverAndClick(game, monster->Location());
              EXPECT_EQ(hud->GetCursor(-1), hud->GetCursor(MvKRNCursor::muiMelee));
              EXPECT_TRUE(player->IsInState(MvStringT<char>("MvKRNStateAttack")));

              // The player itself is never the target: over it the click walks.
              HoverAndClick(game, player->Location());
              EXPECT_EQ(Cursor()->GetCursorTarget(), nullptr);
              EXPECT_TRUE(player->IsInState(MvStringT<char>("MvKRNStateNormal")));

              // Holding the button for more than 0.2 s walks towards the floor
              // under the cursor on every step, before the button is let go.
              AimAt(CellPoint(3, 0));
              LeftButton(true);
              RotateCtrl()->ProcessInput(0.15f);
              EXPECT_GT(FlatDistance(player->GetPathTarget(), CellPoint(3, 0)), 8.0f);
              RotateCtrl()->ProcessInput(0.1f);
              EXPECT_LT(FlatDistance(player->GetPathTarget(), CellPoint(3, 0)), 8.0f);
              LeftButton(false);
            }),
            0);
}

// Over rock the plain pointer shows and nothing is targeted; while a modal
// dialog is shown nothing is targeted and a click gives no order; the menu
// controller takes over.
TEST(FrontControls, ModalDialogsAndRockGiveNoOrders) {
  StagedTree tree;
  ASSERT_EQ(RunInChild([&] {
              MvKRNGame* game = StartPlaying(tree);
              ASSERT_NE(game, nullptr);
              MvKRNPlayer* player = AddPlayer(1, 1);
              MvKRNPickup* pickup = Place(Engine().Spawn<MvKRNPickup>("MvKRNPickup"), 1, 2);
              RotateCtrl()->SetCameraTarget(nullptr);

              AimAt(pickup->Location());
              Frame(game);
              Frame(game);
              ASSERT_EQ(Cursor()->GetCursorTarget(), pickup);
              // Rock, outside the dug 4 x 4 cells: target and picture cleared.
              AimAt(CellPoint(1, 1) + MvVector(0.0f, 0.0f, -1000.0f));
              Frame(game);
              EXPECT_EQ(Cursor()->GetCursorTarget(), nullptr);
              EXPECT_EQ(game->GetHUD()->GetCursor(-1), game->GetHUD()->GetCursor(MvKRNCursor::muiBase));

              ASSERT_TRUE(Click(game, "IGMenuExitBtn"));  // a modal question
              ASSERT_NE(ModalId(), "");
              ASSERT_TRUE(game->ActiveController()->IsA(MvKRNMenuCtrl::Type));
              // Under the question nothing of the world is a target: the
              // plain pointer, no caption, over the pickup too.
              AimAt(pickup->Location());
              Frame(game);
              Frame(game);
              EXPECT_EQ(Cursor()->GetCursorTarget(), nullptr);
              EXPECT_EQ(game->GetHUD()->GetCursor(-1), game->GetHUD()->GetCursor(MvKRNCursor::muiBase));
              const MvVector before = player->GetPathTarget();
              // Below and left of the dialog: floor under the cursor, no control.
              AimAt(CellPoint(3, 3));
              CursorAt(0.05f, 0.95f);
              Frame(game);
              ClickLeft();
              Frame(game);
              EXPECT_EQ(FlatDistance(player->GetPathTarget(), before), 0.0f);
              EXPECT_NE(ModalId(), "");
            }),
            0);
}

// The pack's cells take clicks only while the player's display is drawn
// and no question covers the game: a left click on a cell would use the
// item, a right click drop it.
TEST(FrontControls, ThePackTakesClicksOnlyWhereItIsShownAndUncovered) {
  StagedTree tree;
  ASSERT_EQ(RunInChild([&] {
              MvKRNGame* game = StartPlaying(tree);
              ASSERT_NE(game, nullptr);
              MvKRNPlayer* player = AddPlayer(1, 1);
              MvKRNPlayerHUD* display = player->GetPlayerHUD();
              ASSERT_NE(display, nullptr);
              const int kept = GiveDraught(player, "Draught");
              const int spare = GiveDraught(player, "Tonic");
              ASSERT_GE(kept, 0);
              ASSERT_GE(spare, 0);
              ASSERT_EQ(display->GetInvCellSlot(0), kept);
              ASSERT_EQ(display->GetInvCellSlot(1), spare);
              auto clickCell = [&](int index, bool right) {
                ASSERT_NO_FATAL_FAILURE(HoverCell(game, display, index));
                if (right) {
                  ClickRight();
                } else {
                  ClickLeft();
                }
                Frame(game);
              };
              auto holds = [&](int slot) { return player->Inventory().GetItem(slot) >= 0; };

              const CoveredState covered[] = {{"MvKRNGameStatePlaying", "IGMenuExitBtn"},
                                              {"MvKRNGameStateInGameMenu", nullptr},
                                              {"MvKRNGameStateInGameMenu", "IGMenuExitBtn"},
                                              {"MvKRNGameStateWorldComplete", nullptr}};
              for (const CoveredState& c : covered) {
                SCOPED_TRACE(c.Name());
                ASSERT_TRUE(Enter(game, c));
                clickCell(0, false);
                clickCell(0, true);
                EXPECT_TRUE(holds(kept));
                Engine().GUI()->SetModalControl(nullptr);
                game->ChangeToState(MvStringT<char>("MvKRNGameStatePlaying"));
              }

              // In play, uncovered, the cells act.
              clickCell(1, true);
              EXPECT_FALSE(holds(spare));
              EXPECT_TRUE(holds(kept));

              // Back in the main menu the old game's display is not drawn either.
              game->ChangeToState(MvStringT<char>("MvKRNGameStateMainMenu"));
              Frame(game);  // the menu's camera reset
              clickCell(0, false);
              clickCell(0, true);
              EXPECT_TRUE(holds(kept));
              EXPECT_EQ(State(), "MvKRNGameStateMainMenu");
            }),
            0);
}

// Shift held (as the window receives it) while a cell is clicked opens the
// quick-slot prompt instead of using the item; the next digit key binds
// that quick slot to the item's type and closes the prompt.
TEST(FrontControls, AShiftClickOnACellBindsItsItemToADigitKey) {
  StagedTree tree;
  ASSERT_EQ(RunInChild([&] {
              DraughtInPlay play;
              ASSERT_NO_FATAL_FAILURE(StartWithDraught(tree, play));
              ASSERT_NO_FATAL_FAILURE(ShiftClickFirstCell(play.game, play.display));
              EXPECT_EQ(ModalId(), "hotkeyctrl");
              EXPECT_GE(play.player->Inventory().GetItem(play.slot), 0);  // not used

              Key("3", true);
              Key("3", false);
              Pump();
              Frame(play.game);
              EXPECT_EQ(ModalId(), "");
              EXPECT_EQ(std::string(play.display->GetQuickSlot(3).c_str()), "Draught");
              EXPECT_GE(play.player->Inventory().GetItem(play.slot), 0);
            }),
            0);
}

// One frame as the host runs it: the message pump, the engine's global
// keys, then the game's step.
void HostFrame(MvKRNGame* game) {
  Pump();
  Engine().ProcessGlobalUserInput();
  Frame(game, 0.1f);
}

// A click given while the game is paused does nothing, and leaves no
// button held behind it: when play goes on, the player stays where he
// stood instead of walking after the cursor.
TEST(FrontControls, AClickWhilePausedLeavesNoButtonHeldForPlay) {
  StagedTree tree;
  ASSERT_EQ(RunInChild([&] {
              MvKRNGame* game = StartPlaying(tree);
              ASSERT_NE(game, nullptr);
              MvKRNPlayer* player = AddPlayer(1, 1);
              RotateCtrl()->SetCameraTarget(nullptr);
              AimAt(CellPoint(3, 3));
              for (int frame = 0; frame < 3; ++frame) HostFrame(game);
              const MvVector standing = player->GetPathTarget();

              game->ChangeToState(MvStringT<char>("MvKRNGameStatePaused"));
              HostFrame(game);
              LeftButton(true);
              LeftButton(false);
              for (int frame = 0; frame < 3; ++frame) HostFrame(game);
              game->ChangeToState(MvStringT<char>("MvKRNGameStatePlaying"));
              for (int frame = 0; frame < 10; ++frame) HostFrame(game);

              ASSERT_NE(RotateCtrl(), nullptr);
              EXPECT_FALSE(RotateCtrl()->GetLeftHeld()) << "the button let go in the pause is still held";
              EXPECT_LT(FlatDistance(player->GetPathTarget(), standing), 1.0f) << "the player walked after the pause";
            }),
            0);
}

// Putting an item on a quick slot never uses it. A digit tapped inside one
// frame (down and up before the game's next frame, alone or right after
// another key) binds the slot and closes the prompt, and the item stays; so
// does a digit that is still held when the prompt closes another way
// (Escape), until it is let go and pressed again, which uses the item.
TEST(FrontControls, AssigningAQuickSlotNeverUsesTheItem) {
  StagedTree tree;
  ASSERT_EQ(RunInChild([&] {
              DraughtInPlay play;
              ASSERT_NO_FATAL_FAILURE(StartWithDraught(tree, play));
              for (int frame = 0; frame < 5; ++frame) HostFrame(play.game);  // past the quick slots' quarter second
              auto openPrompt = [&] {
                ASSERT_NO_FATAL_FAILURE(ShiftClickFirstCell(play.game, play.display));
                ASSERT_EQ(ModalId(), "hotkeyctrl");
              };
              auto framesUntilClosed = [&] {
                for (int frame = 0; frame < 10 && ModalId() != ""; ++frame) HostFrame(play.game);
                ASSERT_EQ(ModalId(), "");
                for (int frame = 0; frame < 5; ++frame) HostFrame(play.game);
              };

              ASSERT_NO_FATAL_FAILURE(openPrompt());
              ASSERT_TRUE(w32InjectKey(Engine().OSGUI()->GetHandle(), "3", true));
              ASSERT_TRUE(w32InjectKey(Engine().OSGUI()->GetHandle(), "3", false));
              ASSERT_NO_FATAL_FAILURE(framesUntilClosed());
              EXPECT_EQ(std::string(play.display->GetQuickSlot(3).c_str()), "Draught");
              EXPECT_GE(play.player->Inventory().GetItem(play.slot), 0) << "a digit tapped for the prompt used the item";

              ASSERT_NO_FATAL_FAILURE(openPrompt());
              for (const char* key : {"Left Shift", "3"}) {
                ASSERT_TRUE(w32InjectKey(Engine().OSGUI()->GetHandle(), key, true));
                ASSERT_TRUE(w32InjectKey(Engine().OSGUI()->GetHandle(), key, false));
              }
              ASSERT_NO_FATAL_FAILURE(framesUntilClosed());
              EXPECT_GE(play.player->Inventory().GetItem(play.slot), 0)
                  << "a digit tapped for the prompt right after another key used the item";

              ASSERT_NO_FATAL_FAILURE(openPrompt());
              Key("3", true);
              HostFrame(play.game);
              Key("Escape", true);
              HostFrame(play.game);
              Key("Escape", false);
              ASSERT_NO_FATAL_FAILURE(framesUntilClosed());
              EXPECT_GE(play.player->Inventory().GetItem(play.slot), 0) << "a digit held as the prompt closed used the item";
              Key("3", false);
              HostFrame(play.game);
              Key("3", true);
              HostFrame(play.game);
              Key("3", false);
              HostFrame(play.game);
              EXPECT_LT(play.player->Inventory().GetItem(play.slot), 0) << "a fresh press of 3 did not use the item";
            }),
            0);
}

// The game's window, and the pointer as a hand moves it: each movement and
// each button goes into the window's input as a mouse gives it, and the
// window procedure takes them at the next frame's pump (HostFrame).
class Hand {
public:
  // Calibrates the cursor's step per pixel of the pointer: a movement runs
  // one frame. The cursor's hot spot is left in the middle of the screen.
  void Calibrate(MvKRNGame* game) {
    const MvW32WindowMgr* window = static_cast<MvW32WindowMgr*>(Engine().OSGUI());
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->HasFocus()) << "the pointer is the game's only while its window has the focus";
    CursorAt(0.25f, 0.25f);
    const float startX = SpotX();
    const float startY = SpotY();
    Move(200, 200);
    Frame(game);
    stepX = (SpotX() - startX) / 200.0f;
    stepY = (SpotY() - startY) / 200.0f;
    ASSERT_GT(stepX, 0.0f);
    ASSERT_GT(stepY, 0.0f);
    CursorAt(0.5f, 0.5f);
  }

  // The current cursor's hot spot, in screen fractions.
  static float SpotX() {
    float x = 0.0f;
    float y = 0.0f;
    EXPECT_TRUE(KRNCursorClickPosition(*Cursor(), x, y));
    return x;
  }
  static float SpotY() {
    float x = 0.0f;
    float y = 0.0f;
    EXPECT_TRUE(KRNCursorClickPosition(*Cursor(), x, y));
    return y;
  }

  // A movement that takes the cursor from where it stands (with the moves
  // given since the last frame) to the screen point.
  void MoveTo(float x, float y) {
    const int dx = static_cast<int>(std::lround((x - SpotX()) / stepX)) - pendingX;
    const int dy = static_cast<int>(std::lround((y - SpotY()) / stepY)) - pendingY;
    Move(dx, dy);
  }
  void Move(int dx, int dy) {
    pendingX += dx;
    pendingY += dy;
    ASSERT_TRUE(w32InjectMouseMotion(Engine().OSGUI()->GetHandle(), 0, 0, dx, dy));
  }
  void Button(int button, bool down) {
    ASSERT_TRUE(w32InjectMouseButton(Engine().OSGUI()->GetHandle(), button, down, 0, 0));
  }
  void Click(int button) {
    Button(button, true);
    Button(button, false);
  }
  // The frame that takes what the hand gave.
  void Frame(MvKRNGame* game) {
    HostFrame(game);
    pendingX = 0;
    pendingY = 0;
  }

private:
  float stepX = 0.0f;
  float stepY = 0.0f;
  int pendingX = 0;
  int pendingY = 0;
};

MvUIControl* Control(MvKRNGame* game, const char* id) { return game->GetHUD()->GetControl(MvStringT<char>(id), true); }

float CentreX(MvUIControl* control) { return control->GetPosX() + control->GetWidth() / 2.0f; }
float CentreY(MvUIControl* control) { return control->GetPosY() + control->GetHeight() / 2.0f; }

// A click acts where the button was let go (the right button: where it went
// down): the movement before counts, the movement after it, within the same
// frame, does not. In the menu and in play, on a real button, on the floor,
// on a monster, on a pickup and on a pack cell.
TEST(FrontControls, AClickActsWhereItWasGivenNotWhereThePointerWentOn) {
  StagedTree tree;
  ASSERT_EQ(RunInChild([&] {
              MvKRNGame* game = StartInMainMenu(tree);
              ASSERT_NE(game, nullptr);
              for (int frame = 0; frame < 3; ++frame) HostFrame(game);
              Hand hand;
              ASSERT_NO_FATAL_FAILURE(hand.Calibrate(game));

              // The main menu's OPTIONS button: onto it, click, off it again.
              MvUIControl* options = Control(game, "MMenuOptionsBtn");
              ASSERT_NE(options, nullptr);
              CursorAt(0.3f, 0.5f);
              hand.MoveTo(CentreX(options), CentreY(options));
              hand.Click(VK_LBUTTON);
              hand.MoveTo(0.3f, 0.5f);
              hand.Frame(game);
              EXPECT_EQ(State(), "MvKRNGameStateOptions") << "the click on OPTIONS went elsewhere";
              EXPECT_NEAR(Hand::SpotX(), 0.3f, 0.01f) << "the cursor did not go on to where the pointer went";

              // Play: the camera above the spot at the middle of the screen.
              game->ChangeToState(MvStringT<char>("MvKRNGameStateMainMenu"));
              game->SetMapType(MvStringT<char>("FrontTestMap"));
              game->ChangeToState(MvStringT<char>("MvKRNGameStatePlaying"));
              MvKRNPlayer* player = AddPlayer(1, 1);
              MvKRNActor* monster = Place(Engine().Spawn<MvKRNActor>("MvKRNActor"), 2, 1);
              MvKRNPickup* pickup = Place(Engine().Spawn<MvKRNPickup>("MvKRNPickup"), 1, 2);
              RotateCtrl()->SetCameraTarget(nullptr);
              const int spare = GiveDraught(player, "Tonic");
              ASSERT_GE(spare, 0);
              for (int frame = 0; frame < 3; ++frame) HostFrame(game);
              auto clickAt = [&](const MvVector& point) {
                AimAt(point);
                CursorAt(0.3f, 0.3f);
                HostFrame(game);  // the cursor settles off the point
                hand.MoveTo(0.5f, 0.5f);
                hand.Click(VK_LBUTTON);
                hand.MoveTo(0.3f, 0.3f);
                hand.Frame(game);
              };

              clickAt(CellPoint(3, 3));
              EXPECT_LT(FlatDistance(player->GetPathTarget(), CellPoint(3, 3)), 8.0f) << "the walk went elsewhere";

              clickAt(pickup->Location());
              EXPECT_EQ(player->GetTargetObj(), pickup) << "the pickup was not taken";

              clickAt(monster->Location());
              EXPECT_TRUE(player->IsInState(MvStringT<char>("MvKRNStateAttack"))) << "the monster was not attacked";

              // A right click on the pack's cell drops its item: the button
              // goes down over the cell, the pointer leaves, the button
              // comes up.
              MvKRNInvItemCtrl* cell = player->GetPlayerHUD()->GetInvCell(0);
              ASSERT_NE(cell, nullptr);
              ASSERT_EQ(player->GetPlayerHUD()->GetInvCellSlot(0), spare);
              CursorAt(0.5f, 0.3f);
              HostFrame(game);
              hand.MoveTo(CentreX(cell), CentreY(cell));
              hand.Button(VK_RBUTTON, true);
              hand.MoveTo(0.5f, 0.3f);
              hand.Button(VK_RBUTTON, false);
              hand.Frame(game);
              EXPECT_LT(player->Inventory().GetItem(spare), 0) << "the right click on the cell went elsewhere";
            }),
            0);
}

// A click whose message comes late acts where its button was let go, not
// where the pointer went on to: one that waits for a modifier's press to
// show (behind a key tapped just before), and one taken by a read inside a
// frame (the engine's global keys, after the pump), after which the frame
// moved the cursor on; and, as always, one right after a modifier's tap.
TEST(FrontControls, AClickActsWhereItWasLetGoHoweverLateItsMessageComes) {
  StagedTree tree;
  ASSERT_EQ(RunInChild([&] {
              MvKRNGame* game = StartInMainMenu(tree);
              ASSERT_NE(game, nullptr);
              for (int frame = 0; frame < 3; ++frame) HostFrame(game);
              Hand hand;
              ASSERT_NO_FATAL_FAILURE(hand.Calibrate(game));
              MvUIControl* options = Control(game, "MMenuOptionsBtn");
              ASSERT_NE(options, nullptr);
              const HWND window = Engine().OSGUI()->GetHandle();
              auto key = [&](const char* name, bool down) { ASSERT_TRUE(w32InjectKey(window, name, down)); };
              // Onto OPTIONS, the button let go there, then off it again.
              auto clickOnOptions = [&] {
                hand.MoveTo(CentreX(options), CentreY(options));
                hand.Click(VK_LBUTTON);
                hand.MoveTo(0.8f, 0.5f);
              };
              struct Case {
                const char* name;
                std::function<void()> before;
                bool takenByARead;
              };
              const Case cases[] = {
                  {"right after Left Ctrl was tapped", [&] {
                     key("Left Ctrl", true);
                     key("Left Ctrl", false);
                   }, false},
                  {"while Left Shift's press waits behind a tap of A", [&] {
                     key("A", true);
                     key("A", false);
                     key("Left Shift", true);
                   }, false},
                  {"taken by a read of the keys inside the frame", [] {}, true},
              };
              for (const Case& c : cases) {
                SCOPED_TRACE(c.name);
                game->ChangeToState(MvStringT<char>("MvKRNGameStateMainMenu"));
                CursorAt(0.3f, 0.5f);
                for (int frame = 0; frame < 3; ++frame) hand.Frame(game);
                ASSERT_EQ(State(), "MvKRNGameStateMainMenu");
                if (c.takenByARead) {
                  // The host's frame with the hand's work coming right after
                  // its pump: the global keys' read takes the click and the
                  // moves, the step moves the cursor by all of them.
                  Pump();
                  clickOnOptions();
                  Engine().ProcessGlobalUserInput();
                  Frame(game, 0.1f);
                } else {
                  c.before();
                  clickOnOptions();
                }
                for (int frame = 0; frame < 3; ++frame) hand.Frame(game);
                EXPECT_EQ(State(), "MvKRNGameStateOptions") << "the click went elsewhere";
                key("Left Shift", false);
                hand.Frame(game);
              }
            }),
            0);
}

// Keys held after a burst leave no click waiting: Left Shift tapped twice
// and held, then P held, then a click on OPTIONS, which opens in the next
// frames while both keys stay down.
TEST(FrontControls, AClickAfterABurstActsWhileKeysStayHeld) {
  StagedTree tree;
  ASSERT_EQ(RunInChild([&] {
              MvKRNGame* game = StartInMainMenu(tree);
              ASSERT_NE(game, nullptr);
              const HWND window = Engine().OSGUI()->GetHandle();
              for (int frame = 0; frame < 3; ++frame) HostFrame(game);
              MvUIControl* options = Control(game, "MMenuOptionsBtn");
              ASSERT_NE(options, nullptr);
              CursorAt(CentreX(options), CentreY(options));
              for (bool down : {true, false, true, false, true}) ASSERT_TRUE(w32InjectKey(window, "Left Shift", down));
              ASSERT_TRUE(w32InjectKey(window, "P", true));
              ASSERT_TRUE(w32InjectMouseButton(window, VK_LBUTTON, true, 0, 0));
              ASSERT_TRUE(w32InjectMouseButton(window, VK_LBUTTON, false, 0, 0));
              for (int frame = 0; frame < 3; ++frame) HostFrame(game);
              EXPECT_EQ(State(), "MvKRNGameStateOptions") << "the click waited for the keys to be let go";
              EXPECT_TRUE((GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0);
              EXPECT_TRUE((GetAsyncKeyState('P') & 0x8000) != 0);
            }),
            0);
}

// Shift held at a click and let go at once, before the frame that handles
// the click, still makes a Shift-click: the quick-slot prompt opens and the
// item stays.
TEST(FrontControls, AShiftClickStaysOneWhenShiftIsLetGoAtOnce) {
  StagedTree tree;
  ASSERT_EQ(RunInChild([&] {
              DraughtInPlay play;
              ASSERT_NO_FATAL_FAILURE(StartWithDraught(tree, play));
              ASSERT_NO_FATAL_FAILURE(HoverCell(play.game, play.display, 0));
              const HWND window = Engine().OSGUI()->GetHandle();
              ASSERT_TRUE(w32InjectKey(window, "Left Shift", true));
              HostFrame(play.game);
              ASSERT_TRUE(w32InjectMouseButton(window, VK_LBUTTON, true, 0, 0));
              ASSERT_TRUE(w32InjectMouseButton(window, VK_LBUTTON, false, 0, 0));
              ASSERT_TRUE(w32InjectKey(window, "Left Shift", false));
              HostFrame(play.game);
              EXPECT_EQ(ModalId(), "hotkeyctrl");
              EXPECT_GE(play.player->Inventory().GetItem(play.slot), 0) << "the click used the item";
            }),
            0);
}

// A burst of taps of one key holds up neither a click nor another key: each
// acts in the frame after it was given, through the window, the engine's
// global keys, the menu controller and a real menu button.
TEST(FrontControls, ABurstOfTapsHoldsUpNeitherAClickNorEscape) {
  StagedTree tree;
  ASSERT_EQ(RunInChild([&] {
              MvKRNGame* game = StartInMainMenu(tree);
              ASSERT_NE(game, nullptr);
              const HWND window = Engine().OSGUI()->GetHandle();
              for (int frame = 0; frame < 3; ++frame) HostFrame(game);
              auto burstOfP = [&] {
                for (int tap = 0; tap < 20; ++tap) {
                  ASSERT_TRUE(w32InjectKey(window, "P", true));
                  ASSERT_TRUE(w32InjectKey(window, "P", false));
                }
                HostFrame(game);  // the burst's first tap
              };

              MvUIControl* options = Control(game, "MMenuOptionsBtn");
              ASSERT_NE(options, nullptr);
              CursorAt(CentreX(options), CentreY(options));
              ASSERT_NO_FATAL_FAILURE(burstOfP());
              ASSERT_TRUE(w32InjectMouseButton(window, VK_LBUTTON, true, 0, 0));
              ASSERT_TRUE(w32InjectMouseButton(window, VK_LBUTTON, false, 0, 0));
              HostFrame(game);
              EXPECT_EQ(State(), "MvKRNGameStateOptions") << "the click waited behind the taps";

              for (int frame = 0; frame < 3; ++frame) HostFrame(game);  // past Escape's quarter second
              ASSERT_EQ(State(), "MvKRNGameStateOptions");
              ASSERT_NO_FATAL_FAILURE(burstOfP());
              ASSERT_TRUE(w32InjectKey(window, "Escape", true));
              ASSERT_TRUE(w32InjectKey(window, "Escape", false));
              HostFrame(game);
              EXPECT_EQ(State(), "MvKRNGameStateMainMenu") << "Escape waited behind the taps";
            }),
            0);
}

// Text typed into the save dialog's name box arrives in the order it was
// typed at every frame time. A person types (keys overlapping, Shift for
// capitals, Backspace, letters struck twice and more) while the game runs
// its frames as the host does, some keys coming during a frame and read by
// its global keys; the keys go through the window, the engine's window
// procedure and the interface to the box the click gave the focus.
TEST(FrontControls, TextTypedIntoTheSaveNameKeepsItsOrderAtEveryFrameTime) {
  StagedTree tree;
  ASSERT_EQ(RunInChild([&] {
              MvKRNGame* game = StartPlaying(tree);
              ASSERT_NE(game, nullptr);
              game->ChangeToState(MvStringT<char>("MvKRNGameStateWorldComplete"));
              MvUIControl* control = Control(game, "InterludeMenuSaveBox");
              ASSERT_NE(control, nullptr);
              auto* box = static_cast<MvUIControlEditBox*>(control->SafeCast(&MvUIControlEditBox::Type));
              ASSERT_NE(box, nullptr);
              const HWND window = Engine().OSGUI()->GetHandle();
              for (int frame = 0; frame < 3; ++frame) HostFrame(game);

              const std::string texts[] = {"hello", "tollan", "moon", "Keep it 22", "abbz\b\bc Off", "Zzzzzz"};
              uint32_t seed = 52;
              for (const std::string& text : texts) {
                for (int frameMs : {1, 16, 100, 250, 500}) {
                  SCOPED_TRACE("\"" + text + "\", frames of " + std::to_string(frameMs) + " ms");
                  // A click on the box gives it the focus: its first key clears it.
                  Engine().GUI()->SetFocusControl(nullptr);
                  CursorAt(CentreX(box), CentreY(box));
                  ASSERT_TRUE(w32InjectMouseButton(window, VK_LBUTTON, true, 0, 0));
                  ASSERT_TRUE(w32InjectMouseButton(window, VK_LBUTTON, false, 0, 0));
                  HostFrame(game);
                  ASSERT_EQ(Engine().GUI()->GetFocusControl(), box);

                  const std::vector<typist::KeyEvent> events = typist::Type(text, seed++);
                  std::size_t next = 0;
                  auto injectUntil = [&](int ms) {
                    for (; next < events.size() && events[next].ms <= ms; ++next) {
                      ASSERT_TRUE(w32InjectKey(window, events[next].key.c_str(), events[next].down));
                    }
                  };
                  const std::string expected = typist::EditBoxText(text) + "\n";
                  auto typed = [&] { return std::string(box->GetText().c_str()); };
                  const int frames = events.back().ms / frameMs + 4 * static_cast<int>(events.size()) + 10;
                  // Until the text is typed, then a few frames more, in
                  // which nothing may change it.
                  int after = 4;
                  for (int frame = 0; frame < frames && after > 0; ++frame) {
                    if (next == events.size() && typed() == expected) --after;
                    // The host's frame (HostFrame), with keys that come
                    // between its pump and its reads.
                    injectUntil(frame * frameMs);
                    Pump();
                    injectUntil(frame * frameMs + frameMs / 2);
                    Engine().ProcessGlobalUserInput();
                    Frame(game, static_cast<float>(frameMs) / 1000.0f);
                  }
                  EXPECT_EQ(typed(), expected);
                  EXPECT_EQ(State(), "MvKRNGameStateWorldComplete");
                }
              }
            }),
            0);
}

TEST(FrontControls, KeysTurnTheCameraSetTheLanternAndUseQuickSlots) {
  StagedTree tree;
  ASSERT_EQ(RunInChild([&] {
              MvKRNGame* game = StartPlaying(tree);
              ASSERT_NE(game, nullptr);
              QuickPlayer* player = Place(new QuickPlayer(), 1, 1);
              player->UseRecordingDisplay();
              // Entering play again follows the player from the farthest
              // distance.
              game->ChangeToState(MvStringT<char>("MvKRNGameStatePaused"));
              game->ChangeToState(MvStringT<char>("MvKRNGameStatePlaying"));
              MvKRNRotateCameraCtrl* rotate = RotateCtrl();
              ASSERT_NE(rotate, nullptr);
              EXPECT_EQ(rotate->GetCameraTarget(), player);
              EXPECT_FLOAT_EQ(rotate->GetDistance(), 800.0f);
              EXPECT_FLOAT_EQ(rotate->GetHeight(), 128.0f + 192.0f);

              // Turning: the second test wins when both directions are held.
              const struct {
                std::vector<const char*> keys;
                float velocity;
              } turns[] = {{{"A"}, 65.0f}, {{"L"}, -65.0f}, {{"A", "L"}, -65.0f}, {{"J"}, 65.0f}};
              for (const auto& turn : turns) {
                SCOPED_TRACE(turn.keys[0]);
                for (const char* key : turn.keys) Key(key, true);
                rotate->ProcessInput(0.1f);
                for (const char* key : turn.keys) Key(key, false);
                // Set, then decayed once by 3.5 x 0.1 in the same step.
                EXPECT_NEAR(rotate->GetRotateVelocity(), turn.velocity * 0.65f, 1e-3f);
              }
              // The camera sits behind and above the player, looking at it.
              const MvVector offset = game->Camera().Location() - player->Location();
              EXPECT_NEAR(offset.y, rotate->GetHeight(), 1e-2f);
              EXPECT_NEAR(std::sqrt(offset.x * offset.x + offset.z * offset.z), 800.0f, 1e-1f);

              // Lantern: W raises, S lowers, both together do nothing.
              player->GiveLantern();
              player->AdjustLanternPower(0.5f - player->GetLanternLevel());
              const struct {
                std::vector<const char*> keys;
                float change;
              } lamps[] = {{{"W"}, 0.1f}, {{"S"}, -0.1f}, {{"W", "S"}, 0.0f}, {{"I"}, 0.1f}};
              for (const auto& lamp : lamps) {
                SCOPED_TRACE(lamp.keys[0]);
                const float level = player->GetLanternLevel();
                for (const char* key : lamp.keys) Key(key, true);
                rotate->ProcessInput(0.1f);
                for (const char* key : lamp.keys) Key(key, false);
                EXPECT_NEAR(player->GetLanternLevel(), level + lamp.change, 1e-4f);
              }

              // Quick slots: every digit key held, in order.
              QuickSlotHUD::used.clear();
              Key("3", true);
              Key("0", true);
              rotate->ProcessInput(0.1f);
              Key("3", false);
              Key("0", false);
              EXPECT_EQ(QuickSlotHUD::used, (std::vector<int>{0, 3}));

              // While a modal control is shown the play keys are not read.
              ASSERT_TRUE(Click(game, "IGMenuExitBtn"));
              const float level = player->GetLanternLevel();
              Key("W", true);
              Key("5", true);
              rotate->ProcessInput(0.1f);
              Key("W", false);
              Key("5", false);
              EXPECT_FLOAT_EQ(player->GetLanternLevel(), level);
              EXPECT_EQ(QuickSlotHUD::used.size(), 2u);

              // The controller follows the player by id: once the player is gone
              // it follows nothing and the camera stays put.
              Engine().GUI()->SetModalControl(nullptr);
              player->Destroy();
              EXPECT_EQ(rotate->GetCameraTarget(), nullptr);
              const MvVector camera = game->Camera().Location();
              rotate->ProcessInput(0.1f);
              EXPECT_EQ(game->Camera().Location(), camera);
            }),
            0);
}

// Held keys and the held button act over the time the frames take, the same
// at any frame rate: the playing state gives the controller each step's
// time. A turn key held for a second turns by what a second of turning
// steps gives (the speed set to 65 degrees per second and decayed by 3.5 x
// dt before each step's turn), and after release the turn dies away; the
// lantern moves by one unit per second within its range; the left button
// held walks once it has been down for 0.2 s.
TEST(FrontControls, HeldKeysAndButtonActOverTheFrameTimeAtEveryRate) {
  StagedTree tree;
  ASSERT_EQ(RunInChild([&] {
              MvKRNGame* game = StartPlaying(tree);
              ASSERT_NE(game, nullptr);
              QuickPlayer* player = Place(new QuickPlayer(), 1, 1);
              player->GiveLantern();
              game->ChangeToState(MvStringT<char>("MvKRNGameStatePaused"));
              game->ChangeToState(MvStringT<char>("MvKRNGameStatePlaying"));
              MvKRNRotateCameraCtrl* rotate = RotateCtrl();
              ASSERT_NE(rotate, nullptr);
              // The camera stays where AimAt puts it; turning works all the same.
              rotate->SetCameraTarget(nullptr);

              const struct {
                int rate;
                int walkX, walkY;
              } rates[] = {{30, 3, 0}, {60, 0, 3}, {240, 3, 3}};
              for (const auto& r : rates) {
                SCOPED_TRACE("frames per second: " + std::to_string(r.rate));
                const float dt = 1.0f / static_cast<float>(r.rate);
                auto run = [&](float seconds) {
                  const int frames = static_cast<int>(std::lround(seconds * static_cast<float>(r.rate)));
                  for (int i = 0; i < frames; ++i) Frame(game, dt);
                };
                // The heading's change from a start, whichever way round 360.
                auto turnedFrom = [&](float start) {
                  float turned = std::fmod(rotate->GetYaw() - start, 360.0f);
                  if (turned < -180.0f) turned += 360.0f;
                  if (turned > 180.0f) turned -= 360.0f;
                  return turned;
                };

                // A held for one second.
                const float decay = 1.0f - 3.5f * dt;
                const float startYaw = rotate->GetYaw();
                Key("A", true);
                run(1.0f);
                Key("A", false);
                EXPECT_NEAR(turnedFrom(startYaw), 65.0f * decay, 0.05f);
                // Released: the speed decays by the same factor every step and
                // the turn glides to a stop within three seconds.
                const float releasedYaw = rotate->GetYaw();
                run(3.0f);
                EXPECT_LT(std::fabs(rotate->GetRotateVelocity()), 0.05f);
                EXPECT_NEAR(turnedFrom(releasedYaw), 65.0f * decay * decay / 3.5f, 0.1f);

                // W from the lowest power: 0.3 s raise it by 0.3; a full second
                // of W reaches the top and one of S the bottom.
                player->AdjustLanternPower(-1.0f);
                ASSERT_FLOAT_EQ(player->GetLanternLevel(), MvKRNPlayer::cfMinLanternPower);
                Key("W", true);
                run(0.3f);
                EXPECT_NEAR(player->GetLanternLevel(), MvKRNPlayer::cfMinLanternPower + 0.3f, 0.005f);
                run(1.0f);
                Key("W", false);
                EXPECT_FLOAT_EQ(player->GetLanternLevel(), MvKRNPlayer::cfMaxLanternPower);
                Key("S", true);
                run(1.0f);
                Key("S", false);
                EXPECT_FLOAT_EQ(player->GetLanternLevel(), MvKRNPlayer::cfMinLanternPower);

                // The left button held: no walk after 0.15 s, a walk to the
                // floor under the cursor by 0.25 s.
                const MvVector goal = CellPoint(r.walkX, r.walkY);
                AimAt(goal);
                ASSERT_GT(FlatDistance(player->GetPathTarget(), goal), 8.0f);
                LeftButton(true);
                run(0.15f);
                EXPECT_GT(FlatDistance(player->GetPathTarget(), goal), 8.0f);
                run(0.1f);
                EXPECT_LT(FlatDistance(player->GetPathTarget(), goal), 8.0f);
                LeftButton(false);
                Frame(game, dt);
              }

              // A step of a stalled frame counts as a quarter of a second: the
              // speed set by a held key decays by 1 - 3.5 x 0.25 and keeps its
              // direction.
              Key("D", true);
              Frame(game, 2.0f);
              Key("D", false);
              EXPECT_NEAR(rotate->GetRotateVelocity(), -65.0f * (1.0f - 3.5f * kLongestControllerStep), 1e-3f);
            }),
            0);
}

// Without an audio device the menu music, the click and pick-up sounds and
// the pause's muting are all skipped; the orders still work.
TEST(FrontControls, PlayWithoutAnAudioDevice) {
  StagedTree tree;
  ASSERT_EQ(RunInChild([&] {
              FrontConfig config;
              config.audioDevice = "NoSuchAudio";
              MvKRNGame* game = StartPlaying(tree, config);
              ASSERT_NE(game, nullptr);
              ASSERT_EQ(Engine().Audio(), nullptr);
              EXPECT_FALSE(MvKRNGameState::menuMusicSFX.Ready());
              MvKRNPlayer* player = AddPlayer(1, 1);
              MvKRNPickup* pickup = Place(Engine().Spawn<MvKRNPickup>("MvKRNPickup"), 1, 2);
              RotateCtrl()->SetCameraTarget(nullptr);
              HoverAndClick(game, pickup->Location());
              EXPECT_EQ(player->GetTargetObj(), pickup);
              game->ChangeToState(MvStringT<char>("MvKRNGameStatePaused"));
              // A click while paused is not even remembered.
              ClickLeft();
              EXPECT_FALSE(game->ActiveController()->GetLeftClicked());
              game->ChangeToState(MvStringT<char>("MvKRNGameStatePlaying"));
              EXPECT_EQ(State(), "MvKRNGameStatePlaying");
            }),
            0);
}

// Heading and zoom arithmetic of the rotating controller, without a
// running game.
TEST(FrontRotateCtrl, HeadingAndZoomStayInTheirRanges) {
  MvKRNRotateCameraCtrl ctrl;
  ctrl.Rotate(410.0f);  // 315 + 410 = 725
  EXPECT_FLOAT_EQ(ctrl.GetYaw(), 5.0f);
  ctrl.Rotate(-35.0f);
  EXPECT_FLOAT_EQ(ctrl.GetYaw(), -30.0f);
  ctrl.Zoom(2.0f);
  EXPECT_FLOAT_EQ(ctrl.GetHeight(), 100.0f);
  EXPECT_FLOAT_EQ(ctrl.GetDistance(), 200.0f);
  ctrl.Zoom(-1.0f);
  EXPECT_FLOAT_EQ(ctrl.GetHeight(), 400.0f);
  EXPECT_FLOAT_EQ(ctrl.GetDistance(), 800.0f);
  // The record names the engine's slide controller as parent.
  EXPECT_FALSE(ctrl.IsA(MvKRNSlideCameraCtrl::Type));
  EXPECT_TRUE(ctrl.IsA(MvSlideCameraCtrl::Type));
  MvKRNMenuCtrl menu;
  EXPECT_TRUE(menu.IsA(MvKRNSlideCameraCtrl::Type));
}

}  // namespace

}  // namespace fronttest
