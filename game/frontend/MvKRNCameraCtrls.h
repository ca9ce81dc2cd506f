// The game's camera controllers, all set on the application's camera by
// class name.
//
//   MvKRNSlideCameraCtrl   turns clicks into orders for the player: walk to
//                          the floor, attack a monster, pick up a pickup,
//                          use a fixture; holding the button keeps walking;
//                          a right click goes to the player's display. The
//                          base of the other two, never set itself.
//   MvKRNRotateCameraCtrl  play: keeps the camera behind and above the
//                          player at a heading the keys turn, and reads the
//                          play keys (turn, minimap zoom, lantern, quick
//                          slots, test-map export); the wheel zooms the
//                          minimap.
//   MvKRNMenuCtrl          menus and modal controls: moves the cursor and
//                          gives left clicks to the on-screen controls.
//
// Neither of the two that are set scrolls the camera at the screen edges.
// Controllers hold the object they follow by object id and look it up on
// every use: the map deletes its objects when a game ends.
#pragma once

#include <cstdint>

#include "core/MvVector.h"
#include "engine/MvClassFactory.h"
#include "engine/MvController.h"

class MvActor;
class MvCursor;
class MvGameObj;

class MvKRNSlideCameraCtrl : public MvSlideCameraCtrl {
  MV_DECLARE_SPAWNABLE(MvKRNSlideCameraCtrl, MvSlideCameraCtrl)

  MvKRNSlideCameraCtrl();
  // The controller's Destroy, then the base.
  ~MvKRNSlideCameraCtrl() override;

  // Writes and reads nothing: controllers are not saved.
  void Serialize(MvBin& bin) override;
  // The controller's Init; the click sound "Sounds\click.wav" and the
  // pick-up sound "Sounds\pickup.wav" when an audio device exists; the
  // remembered side 1. True.
  bool Init() override;
  // Not in the paused state (ignored entirely there): the controller's
  // click, which plays the click sound.
  void LeftClick() override;
  // Drops a half-made hold.
  void OnActivate() override;

protected:
  // The cursor follows the mouse; a pending click is handled; while the
  // left button has been held for more than 0.2 s the player walks towards
  // the floor under the cursor.
  void HandleMouse(float seconds) override;
  // At most one click per call: the left one first.
  void HandleMouseButtons() override;
  // Offers the click to the on-screen controls; one they do not take (and
  // no modal control shown) becomes an order for the player.
  void HandleLeftClick() override;
  // The player's display gets the click.
  void HandleRightClick() override;

  // The floor point under the cursor's hot spot; false (point untouched)
  // when the ray misses.
  bool IntersectCursorWithFloor(MvCursor* cursor, MvVector& point);
  // Mirrors the player's picture when the goal moves to the other side of
  // the camera's view, and turns it to face the camera for a goal nearer
  // the camera than the player, away otherwise.
  void OrientPlayerForMove(MvActor* player, const MvVector& point);
  // The player drops any target and walks to the point.
  static void WalkPlayerTo(MvActor* player, const MvVector& point);

  // Side of the last goal seen from the camera (positive: right).
  float mfLastSide;
};

class MvKRNRotateCameraCtrl : public MvKRNSlideCameraCtrl {
  MV_DECLARE_SPAWNABLE(MvKRNRotateCameraCtrl, MvKRNSlideCameraCtrl)

  // Heading 315, height 300 (100 to 400), distance 750 (200 to 800), turning
  // speed 65 per second with damping 3.5, no zoom speed, no target.
  MvKRNRotateCameraCtrl();
  ~MvKRNRotateCameraCtrl() override;

  void Serialize(MvBin& bin) override;
  // The slide controller's, and no digit key is taken for a quick slot
  // until it has been seen up (see ProcessInput).
  void OnActivate() override;
  // Without a modal control: places the camera behind the target and reads
  // the play keys. Always: the slide controller's input (cursor, clicks,
  // volume keys). A digit key uses its quick slot only once it has been
  // seen up since this controller took over from a dialog (or any other
  // controller) or last saw a modal control: a digit pressed for the
  // hot-key prompt, still down when the prompt closes, never uses the item
  // it was assigned to.
  void ProcessInput(float seconds) override;
  // Zooms the minimap: in for a positive step, out for a negative one.
  void MouseWheel(int delta) override;
  // No edge scrolling.
  void CursorTouchingBottom(float seconds) override;
  void CursorTouchingTop(float seconds) override;
  void CursorTouchingLeft(float seconds) override;
  void CursorTouchingRight(float seconds) override;

  // The object followed, kept by its object id; null when it is no valid
  // object of the running map.
  void SetCameraTarget(MvGameObj* object);
  MvGameObj* GetCameraTarget() const;
  // The highest camera height; the height goes there too.
  void SetMaxCameraHeight(float height);
  // Moves height and distance towards their minimum (z > 0) or maximum
  // (z < 0) by z of their range (z limited to -1..1); with a map the
  // highest height is first set to a cell plus a wall.
  void Zoom(float z);
  // Turns the heading by degrees, kept at or below 360.
  void Rotate(float degrees);

  float GetYaw() const { return mfYaw; }
  float GetHeight() const { return mfHeight; }
  float GetDistance() const { return mfDistance; }
  float GetRotateVelocity() const { return mfRotateVelocity; }

protected:
  // Turning and zoom speeds decay, heading and zoom follow them; then the
  // slide controller's mouse handling.
  void HandleMouse(float seconds) override;

  float mfYaw;
  float mfHeight;
  float mfDistance;
  int32_t mTargetID;  // object id of the object followed, -1 for none
  float mfMaxHeight;
  float mfMinHeight;
  float mfMaxDistance;
  float mfMinDistance;
  float mfRotateVelocity;
  float mfRotateSpeed;
  float mfRotateDamping;
  float mfZoomVelocity;
  float mfZoomDamping;
  // Bit d: digit key d has been seen up since the controller took over.
  uint32_t mQuickSlotKeysUpSeen;
  // Ctrl and Print Screen were both down in the last step: the level's
  // picture is made once per press, as no picture replaces another.
  bool mMapKeysHeld;
};

class MvKRNMenuCtrl : public MvKRNSlideCameraCtrl {
  MV_DECLARE_SPAWNABLE(MvKRNMenuCtrl, MvKRNSlideCameraCtrl)

  MvKRNMenuCtrl();
  ~MvKRNMenuCtrl() override;

  void Serialize(MvBin& bin) override;
  // The display shows the plain pointer.
  void OnActivate() override;
  // No edge scrolling.
  void CursorTouchingBottom(float seconds) override;
  void CursorTouchingTop(float seconds) override;
  void CursorTouchingLeft(float seconds) override;
  void CursorTouchingRight(float seconds) override;

protected:
  // The cursor follows the mouse and pending clicks are handled; no
  // hold-to-walk.
  void HandleMouse(float seconds) override;
  // The click goes to the on-screen controls only.
  void HandleLeftClick() override;
};
