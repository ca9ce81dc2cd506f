// Input controllers: each turns the player's mouse and keys into changes of
// one game object, its subject (in practice the application's camera, which
// owns its controllers and makes one active). The running game state calls
// the active controller's ProcessInput once per frame; the application
// forwards the mouse-button events.
//
//   MvController       mouse-look: the pointer's offset from the window
//                      centre pitches and yaws the subject; the pointer is
//                      re-centred every frame
//   MvCameraCtrl       adds the field-of-view keys P and O for a camera
//   MvSlideCameraCtrl  moves the heads-up display's cursor instead and
//                      scrolls the subject while the cursor touches an edge
#pragma once

#include "core/MvObject.h"
#include "engine/MvAudio.h"
#include "engine/MvClassFactory.h"
#include "platform/win32/win32_input.h"

class MvBin;
class MvGameObj;

class MvController : public MvObject {
  MV_DECLARE_SPAWNABLE(MvController, MvObject)

  // No subject, nothing clicked or held, no sounds.
  MvController();
  ~MvController() override;

  // Clears subject, clicks, hold state and timer; both click sounds become
  // the silent id 0; then the object part; true.
  bool Init() override;
  // The same reset without the object part: the controller stays valid.
  void Destroy() override;
  // The object part only.
  void Serialize(MvBin& bin) override;

  // Counts the hold time, handles the mouse, then re-centres the pointer
  // unless the engine is exiting.
  virtual void ProcessInput(float seconds);
  // Held true, hold time 0.
  virtual void LeftMouseDown();
  // Left clicked true, held false, the click's place noted (when the
  // window's message gave one), then the click sound.
  virtual void LeftClick();
  // Does nothing here.
  virtual void MouseWheel(int delta);
  // Right clicked true, its place noted as a left click's, then the (left)
  // click sound.
  virtual void RightClick();
  // Plays the left-click sound in 2D when an audio device exists.
  virtual void PlayLeftClickSound();
  // Does nothing here; called each time the controller becomes active.
  virtual void OnActivate();

protected:
  // Mouse-look on the subject's frame; nothing without a subject.
  virtual void HandleMouse(float seconds);
  // Do nothing here.
  virtual void HandleMouseButtons();
  virtual void HandleLeftClick();
  virtual void HandleRightClick();

  // The pointer's offset from the centre of the window's client area, in
  // pixels; false (0, 0) without a window manager.
  static bool GetMouseOffset(int& dx, int& dy);
  // The key's high bit in the asynchronous key state.
  static bool IsKeyDown(int virtualKey);

public:
  // Where a click was given, so that it acts there and not where the
  // pointer went on to before the frame handled it: first the pointer's
  // motion counted when the button changed (see w32PointerMotion), then,
  // once the cursor has been moved, the cursor's hot spot at that moment,
  // in screen pixels (see MvPointerTrail).
  struct ClickPlace {
    enum Kind { kUnknown, kPointerMotion, kCursorSpot };
    Kind kind = kUnknown;
    W32PointerMotion motion;
    double x = 0.0;
    double y = 0.0;
    // A cursor spot other than where the cursor stood when the frame
    // began.
    bool awayFromFrameStart = false;
  };

protected:
  // The place of the mouse button's message being handled; unknown
  // outside one.
  static ClickPlace PlaceOfButtonMessage();

private:
  // No subject, nothing clicked or held, no sounds: the state Init and
  // Destroy both leave.
  void ResetState();

public:
  void Possess(MvGameObj* object) { subject = object; }
  MvGameObj* Subject() const { return subject; }
  bool GetLeftClicked() const { return leftClicked; }
  bool GetRightClicked() const { return rightClicked; }
  bool GetLeftHeld() const { return leftHeld; }
  float GetHoldTime() const { return holdTime; }

protected:
  MvGameObj* subject;  // not owned
  bool leftClicked;
  bool rightClicked;
  MvAudioID leftClickSound;
  MvAudioID rightClickSound;
  bool leftHeld;
  float holdTime;
  ClickPlace leftPlace;
  ClickPlace rightPlace;
};

// While it lives, the heads-up display's current cursor stands with its hot
// spot where the click was given (when that place is a known cursor spot);
// then the cursor that is current stands where the cursor stood before.
class MvCursorAtClick {
public:
  explicit MvCursorAtClick(const MvController::ClickPlace& place);
  ~MvCursorAtClick();
  MvCursorAtClick(const MvCursorAtClick&) = delete;
  MvCursorAtClick& operator=(const MvCursorAtClick&) = delete;

private:
  bool moved;
  double spotX;
  double spotY;
};

class MvCameraCtrl : public MvController {
  MV_DECLARE_SPAWNABLE(MvCameraCtrl, MvController)

  MvCameraCtrl();
  ~MvCameraCtrl() override;

  // For a camera subject, P widens and O narrows the field of view by 5
  // per frame; then the controller's ProcessInput.
  void ProcessInput(float seconds) override;
  // The controller part.
  void Serialize(MvBin& bin) override;
};

class MvSlideCameraCtrl : public MvCameraCtrl {
  MV_DECLARE_SPAWNABLE(MvSlideCameraCtrl, MvCameraCtrl)

  MvSlideCameraCtrl();
  ~MvSlideCameraCtrl() override;

  // The base controller's ProcessInput (no field-of-view keys), then "."
  // raises and "," lowers the master volume.
  void ProcessInput(float seconds) override;
  // Writes and reads nothing.
  void Serialize(MvBin& bin) override;

  // Moves the heads-up display's current cursor by the mouse offset and
  // pins it to the screen edges, calling the edge operation of each edge
  // it touches. A click whose place is the pointer's motion first gets the
  // cursor's spot at that moment (pinned alike, touching nothing).
  virtual void MoveMouseCursor(float seconds);
  // Scroll the subject by the render width x seconds x 1.5 per call.
  virtual void CursorTouchingBottom(float seconds);
  virtual void CursorTouchingTop(float seconds);
  virtual void CursorTouchingLeft(float seconds);
  virtual void CursorTouchingRight(float seconds);

protected:
  // Moves the cursor when the running game's HUD has a current one; no
  // mouse-look.
  void HandleMouse(float seconds) override;

  // The scroll step of the edge operations; 0 without a render device.
  static float EdgeStep(float seconds);
};
