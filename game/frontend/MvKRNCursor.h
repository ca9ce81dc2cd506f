// The game's mouse cursor. The game display makes one per cursor picture
// and steps the current one every frame. While the game is being played the
// cursor finds the dungeon entity under the mouse, remembers it as its
// target (by object id) and switches the display to the picture that says
// what a click would do there: the plain pointer, the pick-up hand, the
// sword, or a fixture's own use cursor.
//
// The two free helpers below turn a cursor's hot spot into a click position
// and into the floor point under it; the camera controllers use them too.
#pragma once

#include "core/MvVector.h"
#include "engine/MvClassFactory.h"
#include "engine/ui/MvHUD.h"

class MvDemoEntity;

class MvKRNCursor : public MvCursor {
  MV_DECLARE_SPAWNABLE(MvKRNCursor, MvCursor)

  MvKRNCursor();
  ~MvKRNCursor() override;

  // Writes and reads nothing: cursors are never saved.
  void Serialize(MvBin& bin) override;
  // The object part; true.
  bool Init() override;
  // While the game is in the playing state: the first entity the player
  // can see near the mouse ray becomes the target and picks the display's
  // cursor; while a modal control is shown, no target and the plain
  // pointer; nothing in any other state.
  void Step(float dt) override;

  // Indices of the game's four cursors in the display's cursor list; -1
  // until the game display's Init makes them.
  static int muiBase;
  static int muiNoClick;
  static int muiPickup;
  static int muiMelee;

protected:
  // Chooses the display's cursor for an entity under the mouse.
  void SetCursorContext(MvDemoEntity* entity);
};

// The running game's display, or null.
MvHUD* KRNGameHUD();
// The running game display's current cursor, or null.
MvCursor* KRNCurrentCursor();
// The current cursor as the one whose place shows the captions of what lies
// under it; null while a modal control is shown (nothing below it shows a
// caption) and without a cursor.
MvCursor* KRNHoverCursor();
// The cursor's hot spot as a whole pixel, and as screen fractions of the
// render device; false without a render device of some size.
bool KRNCursorClickPixel(MvCursor& cursor, int& px, int& py);
bool KRNCursorClickPosition(MvCursor& cursor, float& x, float& y);
// The point of the floor (the plane y = 0) under the cursor's hot spot, seen
// from the running application's camera; false (out untouched) when the ray
// misses the floor within 1.1 times the far distance.
bool KRNCursorFloorPoint(MvCursor& cursor, MvVector& out);
// What a click at the cursor's hot spot takes, searched as the cursor's
// Step searches: the first entity the player can see near the mouse ray
// (null for none). False, entity untouched, where the step would leave the
// target as it is: outside the playing state, over no floor, without a
// dungeon.
bool KRNEntityUnderCursor(MvCursor& cursor, MvDemoEntity*& entity);
