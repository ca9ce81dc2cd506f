/*
 * Drives a running game for front-end tests: it starts the game with a test display whose cursors
 * are spawned without effects, moves it from the main menu into play on the test map, places
 * objects on map cells, points the camera straight down at a point and injects mouse and key input
 * through the engine window. Each injection is followed by Pump, which dispatches the queued
 * window messages so the engine has handled the input before the helper returns. Cursor, CursorAt
 * and AimAt work on the cursor the HUD returns for index -1, so they need a started game with a
 * HUD.
 */
#include "frontend/frontend_play_support.h"

#include "core/mvRuntime.h"
#include "engine/MvController.h"
#include "engine/MvEngine.h"
#include "engine/MvW32WindowMgr.h"
#include "engine/render/MvRenderBase.h"
#include "engine/ui/MvHUD.h"
#include "game/frontend/MvKRNHUD.h"
#include "game/frontend/MvKRNCameraCtrls.h"
#include "game/world/MvKRNPlayer.h"
#include "platform/win32/win32_input.h"
#include "platform/win32/win32_messages.h"

namespace fronttest {

// The game display with cursors that need no effects: the test render
// device has no effector manager, so the game's own AddCursor makes none.
class CursorTestHUD : public MvKRNHUD {
  MV_DECLARE_SPAWNABLE(CursorTestHUD, MvKRNHUD)
  int AddCursor(const MvStringT<char>&, float hotX, float hotY) override {
    // The cursor is spawned and sized here without the effect set-up of the game's own AddCursor;
    // a failed spawn gives -1 in place of an index.
    MvCursor* cursor = Engine().Spawn<MvCursor>("MvKRNCursor");
    if (!cursor) return -1;
    cursor->SetCursorDimensions(0.05f, 0.05f, MvVector(hotX, hotY, 0.0f));
    return cursors.Add(cursor);
  }
};
MV_IMPLEMENT_SPAWNABLE(CursorTestHUD, MvKRNHUD)

FrontConfig WithCursors(const FrontConfig& given) {
  FrontConfig config = given;
  // The HUD type line goes first, and the caller's extra lines follow it unchanged.
  config.extra = "HUDType=CursorTestHUD\n" + given.extra;
  return config;
}

namespace {

// Null when the engine has no OS window, so callers get a null handle instead of dereferencing a
// missing window.
HWND Window() { return Engine().OSGUI() ? Engine().OSGUI()->GetHandle() : nullptr; }

// Half the client width and height from the client area's own origin: an 800 x 600 area gives
// (400, 300). Unlike Window, this needs the OS window to exist.
void WindowCentre(int& x, int& y) {
  const RECT area = Engine().OSGUI()->GetClientArea();
  x = (area.right - area.left) / 2;
  y = (area.bottom - area.top) / 2;
}

void Button(int button, bool down) {
  int x = 0;
  int y = 0;
  WindowCentre(x, y);
  // An ASSERT failure returns from this helper only, skipping the pump and the re-centring; the
  // caller goes on running.
  ASSERT_TRUE(w32InjectMouseButton(Window(), button, down, x, y));
  Pump();
  // The OS pointer is put back in the middle once the press has been handled, as CursorAt does
  // too.
  Engine().OSGUI()->CentreMouse();
}

void Click(int button) {
  // Down and up are injected and pumped separately, so the engine sees two distinct messages.
  Button(button, true);
  Button(button, false);
}

}  // namespace

MvKRNGame* StartInMainMenu(const StagedTree& tree, const FrontConfig& given) {
  FrontConfig config = WithCursors(given);
  // With no intro the game is already in the main menu when StartGame returns, which StartPlaying
  // checks.
  config.showIntro = "0";
  return StartGame(tree, config);
}

MvKRNGame* StartPlaying(const StagedTree& tree, const FrontConfig& given) {
  MvKRNGame* game = StartInMainMenu(tree, given);
  if (!game) return nullptr;
  EXPECT_EQ(State(), "MvKRNGameStateMainMenu");
  // The map type must be set before the state change so that the playing state starts its new game
  // on FrontTestMap.
  game->SetMapType(MvStringT<char>("FrontTestMap"));
  game->ChangeToState(MvStringT<char>("MvKRNGameStatePlaying"));
  // Only an EXPECT: the game is still returned when no map came up.
  EXPECT_NE(RunningMap(), nullptr);
  return game;
}

MvKRNMap* RunningMap() {
  MvApplication* app = Engine().App();
  MvMap* map = app ? app->Map() : nullptr;
  return map ? static_cast<MvKRNMap*>(map->SafeCast(&MvKRNMap::Type)) : nullptr;
}

MvKRNPlayer* AddPlayer(int x, int y) { return Place(Engine().Spawn<MvKRNPlayer>("MvKRNPlayer"), x, y); }

MvVector CellPoint(int x, int y) {
  MvVector at;
  // Without a running map the vector is left as MvVector's default construction.
  if (MvKRNMap* map = RunningMap()) map->CellCentre(x, y, &at);
  return at;
}

MvCursor* Cursor() {
  MvApplication* app = Engine().App();
  MvGame* game = app ? static_cast<MvGame*>(app->SafeCast(&MvGame::Type)) : nullptr;
  return game && game->GetHUD() ? game->GetHUD()->GetCursor(-1) : nullptr;
}

void CursorAt(float x, float y) {
  MvCursor* cursor = Cursor();
  MvRenderBase* render = Engine().Render();
  ASSERT_NE(cursor, nullptr);
  ASSERT_NE(render, nullptr);
  const MvVector hot = cursor->GetClickPoint();
  // The hot spot, not the cursor's corner, lands on the fraction of the render size: at 800 x 600
  // with hot spot (4, 4), the point (0.5, 0.5) puts the corner at (396, 296).
  cursor->CursorScreenX() = x * static_cast<float>(render->GetWidth()) - hot.x;
  cursor->CursorScreenY() = y * static_cast<float>(render->GetHeight()) - hot.y;
  Engine().OSGUI()->CentreMouse();
}

void AimAt(const MvVector& point) {
  MvCoords& camera = Engine().App()->Camera().GetCoords();
  // 1000 units up on y above the point, keeping its x and z; with z pointing down along -y and y
  // along world z, the screen centre looks at the point.
  camera.origin = MvVector(point.x, 1000.0f, point.z);
  camera.xAxis = MvVector(1.0f, 0.0f, 0.0f);
  camera.yAxis = MvVector(0.0f, 0.0f, 1.0f);
  camera.zAxis = MvVector(0.0f, -1.0f, 0.0f);
  CursorAt(0.5f, 0.5f);
}

MvKRNRotateCameraCtrl* RotateCtrl() {
  MvController* controller = Engine().App()->ActiveController();
  // Null when there is no active controller or it is another kind.
  return controller ? static_cast<MvKRNRotateCameraCtrl*>(controller->SafeCast(&MvKRNRotateCameraCtrl::Type))
                    : nullptr;
}

void ClickLeft() { Click(VK_LBUTTON); }

void ClickRight() { Click(VK_RBUTTON); }

void LeftButton(bool down) { Button(VK_LBUTTON, down); }

void Key(const char* name, bool down) {
  ASSERT_TRUE(w32InjectKey(Window(), name, down)) << name;
  Pump();
}

void Frame(MvKRNGame* game, float dt) {
  // Stamped before the step, so anything that reads the frame start during it sees this frame.
  Engine().FrameStarted() = mvGetSystemTime();
  game->Step(dt);
}

void Pump() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    // WM_QUIT is taken off the queue but not dispatched; the loop ends only when the queue is
    // empty.
    if (message.message != WM_QUIT) DispatchMessageA(&message);
  }
}

// For example "MvKRNGameStatePlaying with a question", or the bare state name when there is no
// question.
std::string CoveredState::Name() const { return std::string(state) + (question ? " with a question" : ""); }

bool Enter(MvKRNGame* game, const CoveredState& covered) {
  game->ChangeToState(MvStringT<char>(covered.state));
  if (!covered.question) return true;
  EXPECT_TRUE(Click(game, covered.question)) << covered.question;
  // Success is judged by ModalId returning a non-empty id after the click.
  return ModalId() != "";
}

}  // namespace fronttest
