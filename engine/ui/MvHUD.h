// The heads-up display base and the mouse cursors.
//
// MvHUD is the root control of a game's screen: the game spawns one and
// hands it to the user-interface manager; menus, dialogs and the player's
// displays are its children. It also owns the mouse cursors, of which one is
// current: the current cursor is stepped and drawn on top of everything the
// display draws, and every rollover test and every click starts from its hot
// spot.
//
// MvCursor is a screen sprite with a position in pixels, a size in screen
// fractions, a hot spot (the click point) and an optional target entity
// whose tooltip it shows.
#pragma once

#include <cstdint>

#include "containers/MvString.h"
#include "containers/TArray.h"
#include "core/MvObject.h"
#include "core/MvVector.h"
#include "engine/MvClassFactory.h"
#include "engine/ui/MvUIControl.h"

class MvBin;
class MvDemoEntity;
class MvRenderBase;

class MvCursor : public MvObject {
  MV_DECLARE_SPAWNABLE(MvCursor, MvObject)

  // Hot spot (0, 0, 0), screen position (0, 0), no target, size 0, no
  // effector.
  MvCursor();
  MvCursor(const MvCursor& other);
  MvCursor& operator=(const MvCursor& other);
  ~MvCursor() override;

  // Writes and reads nothing: cursors are never saved.
  void Serialize(MvBin& bin) override;
  // Does nothing; the game's cursor moves itself here.
  void Step(float dt) override;

  // The sprite at the screen position, its height scaled by the device's
  // aspect ratio; then the target entity's tooltip, if it has one, at the
  // cursor's lower-right corner. Nothing without render.
  virtual void Draw(MvRenderBase* const render);

  // Size w by h in screen fractions; the hot spot at (w * hot.x, h * hot.y)
  // from the top-left corner (hot.x and hot.y are fractions of the cursor's
  // own size).
  void SetCursorDimensions(float w, float h, const MvVector& hot);
  // The hot spot relative to the top-left corner in pixels of the render
  // device; (0, 0, 0) without a device.
  MvVector GetClickPoint();
  // Places the cursor's top-left corner in the middle of the device.
  void Centre();
  // The top-left corner in pixels; the camera controllers move the cursor
  // through these.
  float& CursorScreenX() { return screenX; }
  float& CursorScreenY() { return screenY; }
  // Remembers the entity's object id, -1 for null.
  void SetTarget(MvDemoEntity* const entity);
  // The remembered entity while it exists and is valid; null otherwise.
  MvDemoEntity* GetCursorTarget() const;
  void SetFX(int fx) { effector = fx; }
  int GetCursorFX() const { return effector; }
  float GetCursorWidth() const { return cursorWidth; }
  float GetCursorHeight() const { return cursorHeight; }

protected:
  // The hot spot relative to the top-left corner, in screen fractions (x
  // and y; z is not read).
  MvVector clickOffset;
  float screenX;
  float screenY;
  // Object id of the entity under the cursor, -1 for none.
  int32_t target;
  float cursorWidth;
  // Height before the aspect correction.
  float cursorHeight;
  int32_t effector;
};

class MvHUD : public MvUIControl {
  MV_DECLARE_SPAWNABLE(MvHUD, MvUIControl)

  // No cursors, none current.
  MvHUD();
  ~MvHUD() override;

  // The MvUIControl part only.
  void Serialize(MvBin& bin) override;
  // MvUIControl::Init; true.
  bool Init() override;
  // The current cursor's Step, then the control tree's.
  void Step(float dt) override;
  // Destroys and deletes the cursors, then the control tree. The current
  // index stays, but GetCursor finds nothing while the list is empty.
  void Destroy() override;
  // The control tree, then the current cursor on top.
  void Draw(MvRenderBase* const render) override;

  // Adds a cursor of size 0.05 by 0.05 drawn with an alpha-blended copy of
  // the effect "Shader2d" on texture, its hot spot at (hotX, hotY) in
  // fractions of its size. Returns its index; -1 without a render device.
  // The new cursor does not become current.
  virtual int AddCursor(const MvStringT<char>& texture, float hotX, float hotY);

  // Cursor i; -1 names the current cursor. Null outside the list.
  MvCursor* GetCursor(int i);
  // Switches to cursor i keeping the hot spot where it was on the screen;
  // an index outside the list changes nothing.
  void SetCursor(int i);

protected:
  // Draws the current cursor with the engine's render device.
  void DrawCursor(MvRenderBase* const render);
  // AddCursor's work with the cursor spawned as cursorClass (an MvCursor).
  int AddCursorOfClass(const char* cursorClass, const MvStringT<char>& texture, float hotX, float hotY);

  // Owned cursors in the order added; an index is the cursor's number.
  TDArray<MvCursor*> cursors;
  // Index of the cursor in use, -1 for none.
  int32_t currentCursor;
};
