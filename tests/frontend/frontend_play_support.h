// Support of the tests of the cursor, the camera controllers and the play
// and menu states: a running game in the playing state on the test map,
// objects placed on its cells, the camera looking straight down at a point
// with the cursor in the middle of the screen, and scripted mouse and key
// input through the window of the engine.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/MvVector.h"
#include "frontend/frontend_test_support.h"

class MvCursor;
class MvDemoEntity;
class MvKRNPlayer;
class MvKRNRotateCameraCtrl;

namespace fronttest {

// The configuration with the test display, whose cursors need no effects
// ([KRN] HUDType=CursorTestHUD).
FrontConfig WithCursors(const FrontConfig& config);
// In the child: the game started in the main menu, with the test display's
// cursors and no intro. Null when anything failed.
MvKRNGame* StartInMainMenu(const StagedTree& tree, const FrontConfig& config = FrontConfig());
// In the child: the game started in the main menu, then the playing state
// (a new game on a fresh FrontTestMap). Null when anything failed.
MvKRNGame* StartPlaying(const StagedTree& tree, const FrontConfig& config = FrontConfig());
// The running dungeon map.
MvKRNMap* RunningMap();
// Inits the object, puts it at the centre of cell (x, y) and adds it to the
// running map.
template <class T>
T* Place(T* object, int x, int y) {
  MvKRNMap* map = RunningMap();
  EXPECT_NE(object, nullptr);
  EXPECT_NE(map, nullptr);
  if (!object || !map) return object;
  object->Init();
  MvVector at;
  map->CellCentre(x, y, &at);
  object->Location() = at;
  map->AddObject(object);
  object->Location() = at;
  return object;
}
// A player spawned and placed at the centre of cell (x, y).
MvKRNPlayer* AddPlayer(int x, int y);
// The centre of cell (x, y) of the running map.
MvVector CellPoint(int x, int y);
// The camera 1000 units above the point looking straight down, the cursor's
// hot spot in the middle of the screen and the pointer centred.
void AimAt(const MvVector& point);
// The hot spot of the display's current cursor moved to the screen point
// (fractions) and the pointer centred.
void CursorAt(float x, float y);
// The display's current cursor.
MvCursor* Cursor();
// The camera's active controller as the rotating controller; null for
// another.
MvKRNRotateCameraCtrl* RotateCtrl();
// A left click (button down and up) pushed through the window at its
// centre and dispatched to the engine.
void ClickLeft();
void ClickRight();
// The left button alone going down or up.
void LeftButton(bool down);
// A key pushed as the window would receive it, and the message pump of the
// frame that takes it (Pump).
void Key(const char* name, bool down);
// One frame of the game: display (cursor) and state, with the frame start
// set now.
void Frame(MvKRNGame* game, float dt = 0.02f);
// Dispatches every waiting window message.
void Pump();

// A game state, entered with or without a modal question on top.
struct CoveredState {
  const char* state;
  const char* question;  // the control clicked to open a modal question; null for none
  // For traces: the state's name, and "with a question".
  std::string Name() const;
};
// Changes to the state and opens its question; false when the question did
// not come up.
bool Enter(MvKRNGame* game, const CoveredState& covered);

}  // namespace fronttest
