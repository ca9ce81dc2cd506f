/*
 * Implements the three controllers and the cursor guard declared with them. Each frame the game
 * calls ProcessInput, which runs the virtual HandleMouse (mouse-look here, cursor movement in the
 * slide controller) and then re-centres the pointer, so the next frame's offset from the centre is
 * that frame's movement. Clicks arrive between frames and record a ClickPlace from the window's
 * button message. The slide controller turns a place holding pointer motion into a cursor spot
 * before it moves the cursor. ProcessInput then drops any place still holding motion, so a click
 * keeps its motion for one step only. MvCursorAtClick later puts the cursor at such a spot while
 * the click is handled.
 */
#include "engine/MvController.h"

#include <cmath>

#include "core/MvBin.h"
#include "core/mvLog.h"
#include "core/mvRuntime.h"
#include "engine/MvActor.h"
#include "engine/MvApplication.h"
#include "engine/MvConfigCache.h"
#include "engine/MvEngine.h"
#include "engine/MvGameObj.h"
#include "engine/render/MvRenderBase.h"
#include "engine/ui/MvHUD.h"
#include "platform/win32/win32_input.h"

MV_IMPLEMENT_SPAWNABLE(MvController, MvObject)
MV_IMPLEMENT_SPAWNABLE(MvCameraCtrl, MvController)
MV_IMPLEMENT_SPAWNABLE(MvSlideCameraCtrl, MvCameraCtrl)

namespace {

// Mouse-look turns 4 degrees per pixel of offset per second.
const double kLookDegreesPerPixelSecond = 400.0 / 100.0;
// Field-of-view change per frame while P or O is down.
const float kFOVStep = 5.0f;
// Keys of the slide controller's volume steps.
const int kVolumeUpKey = VK_OEM_PERIOD;
const int kVolumeDownKey = VK_OEM_COMMA;
// Cursor speed when the configuration cache holds no speed.
const int kDefaultMouseSpeed = 50;

// 6.2831855 is 2π as a float, so 90 degrees gives 90 / 360 × 2π ≈ 1.5708.
double DegreesToRadians(double degrees) { return degrees / 360.0 * 6.2831855; }

// Null for a null object; otherwise whatever SafeCast returns for the camera type, which the
// callers treat as not a camera when it is null.
MvCamera* AsCamera(MvGameObj* object) {
  return object ? static_cast<MvCamera*>(object->SafeCast(&MvCamera::Type)) : nullptr;
}

// The current cursor of the running game's heads-up display, or null.
MvCursor* CurrentCursor() {
  MvApplication* app = Engine().App();
  if (!app || !app->IsA(MvGame::Type)) return nullptr;
  MvHUD* hud = static_cast<MvGame*>(app)->GetHUD();
  return hud ? hud->GetCursor(-1) : nullptr;
}

// Stays 50 when there is no cache, because GetInteger leaves the value untouched when the "App"
// key is missing or not a number.
int MouseSpeed(const char* key) {
  int speed = kDefaultMouseSpeed;
  if (MvConfigCache* config = Engine().GetConfig()) config->GetInteger("App", key, speed);
  return speed;
}

}  // namespace

// ---- MvController --------------------------------------------------------------

MvController::MvController()
    : subject(nullptr), leftClicked(false), rightClicked(false), leftHeld(false), holdTime(0.0f) {}

// Nothing to release: the sound handles release themselves.
MvController::~MvController() {}

void MvController::ResetState() {
  subject = nullptr;
  leftClicked = false;
  rightClicked = false;
  leftPlace = ClickPlace();
  rightPlace = ClickPlace();
  leftClickSound = MvAudioID(0);
  rightClickSound = MvAudioID(0);
  leftHeld = false;
  holdTime = 0.0f;
}

bool MvController::Init() {
  ResetState();
  MvObject::Init();
  return true;
}

void MvController::Destroy() {
  // The same reset as Init; the object part is left alone, so the
  // controller stays valid.
  ResetState();
}

void MvController::Serialize(MvBin& bin) { MvObject::Serialize(bin); }

// Hold time grows only between LeftMouseDown and LeftClick, because only those two set and clear
// leftHeld.
void MvController::ProcessInput(float seconds) {
  if (leftHeld) holdTime += seconds;
  HandleMouse(seconds);
  // A click no cursor took in this step acts where the cursor stands.
  if (leftPlace.kind == ClickPlace::kPointerMotion) leftPlace = ClickPlace();
  if (rightPlace.kind == ClickPlace::kPointerMotion) rightPlace = ClickPlace();
  if (GExit) return;
  // The offset from the centre in the next frame is then this frame's
  // movement.
  if (MvWindowBase* window = Engine().OSGUI()) window->CentreMouse();
}

void MvController::LeftMouseDown() {
  leftHeld = true;
  holdTime = 0.0f;
}

void MvController::LeftClick() {
  leftClicked = true;
  leftHeld = false;
  leftPlace = PlaceOfButtonMessage();
  PlayLeftClickSound();
}

void MvController::MouseWheel(int delta) {}

void MvController::RightClick() {
  rightClicked = true;
  rightPlace = PlaceOfButtonMessage();
  PlayLeftClickSound();
}

void MvController::PlayLeftClickSound() {
  if (MvAudioMgrBase* audio = Engine().Audio()) audio->PlayAudio2D(leftClickSound);
}

void MvController::OnActivate() {}

void MvController::HandleMouse(float seconds) {
  if (!subject) return;
  int dx = 0;
  int dy = 0;
  GetMouseOffset(dx, dy);
  const double pitch = DegreesToRadians(dy * kLookDegreesPerPixelSecond * seconds);
  const double yaw = DegreesToRadians(dx * kLookDegreesPerPixelSecond * seconds);

  MvCoords& frame = subject->GetCoords();
  const MvVector pitchAxis = frame.xAxis;
  frame.zAxis.AxisAngleRotation(pitchAxis, pitch);
  frame.yAxis.AxisAngleRotation(pitchAxis, pitch);
  const MvVector worldUp(0.0f, 1.0f, 0.0f);
  frame.zAxis.AxisAngleRotation(worldUp, yaw);
  frame.yAxis.AxisAngleRotation(worldUp, yaw);
  frame.xAxis.AxisAngleRotation(worldUp, yaw);
}

void MvController::HandleMouseButtons() {}

void MvController::HandleLeftClick() {}

void MvController::HandleRightClick() {}

// The centre comes from the client area's width and height alone. With an 800×600 area, a pointer
// at (410, 290) gives (10, -10).
bool MvController::GetMouseOffset(int& dx, int& dy) {
  dx = 0;
  dy = 0;
  MvWindowBase* window = Engine().OSGUI();
  if (!window) return false;
  int x = 0;
  int y = 0;
  window->GetMousePos(x, y);
  const RECT area = window->GetClientArea();
  dx = x - (area.right - area.left) / 2;
  dy = y - (area.bottom - area.top) / 2;
  return true;
}

// Pointer motion only when the engine supplies it for the button message now being handled;
// otherwise the place stays unknown.
MvController::ClickPlace MvController::PlaceOfButtonMessage() {
  ClickPlace place;
  if (Engine().ButtonMessageMotion(place.motion)) place.kind = ClickPlace::kPointerMotion;
  return place;
}

// The key is polled when this is called, not delivered as an event. Holding P for 10 frames
// therefore widens the field of view by 50.
bool MvController::IsKeyDown(int virtualKey) {
  return (static_cast<uint16_t>(GetAsyncKeyState(virtualKey)) & 0x8000u) != 0;
}

// ---- MvCameraCtrl ----------------------------------------------------------------

MvCameraCtrl::MvCameraCtrl() {}

MvCameraCtrl::~MvCameraCtrl() {}

// The step is per frame, not per second, so the rate follows the frame rate. A subject that is not
// a camera is logged on every frame.
void MvCameraCtrl::ProcessInput(float seconds) {
  if (MvCamera* camera = AsCamera(subject)) {
    if (IsKeyDown('P')) camera->FOV() += kFOVStep;
    if (IsKeyDown('O')) camera->FOV() -= kFOVStep;
  } else {
    mvLogDebugPrintf("WARNING: MvCameraCtrl attached to non-camera entity");
  }
  MvController::ProcessInput(seconds);
}

void MvCameraCtrl::Serialize(MvBin& bin) { MvController::Serialize(bin); }

// ---- MvSlideCameraCtrl -------------------------------------------------------------

MvSlideCameraCtrl::MvSlideCameraCtrl() {}

MvSlideCameraCtrl::~MvSlideCameraCtrl() {}

// Volume changes one step per frame while the key is held. When both keys are down, only "."
// counts.
void MvSlideCameraCtrl::ProcessInput(float seconds) {
  if (!AsCamera(subject)) mvLogDebugPrintf("WARNING: MvCameraCtrl attached to non-camera entity");
  // The plain controller's input: the field-of-view keys do not work here.
  MvController::ProcessInput(seconds);
  MvAudioMgrBase* audio = Engine().Audio();
  if (!audio) return;
  if (IsKeyDown(kVolumeUpKey)) {
    audio->VolumeUp();
  } else if (IsKeyDown(kVolumeDownKey)) {
    audio->VolumeDown();
  }
}

// MvCameraCtrl::Serialize is not called here, so not even the object part is written.
void MvSlideCameraCtrl::Serialize(MvBin& bin) {}

// Without a current cursor nothing moves. Any click place still holding pointer motion is then
// cleared by ProcessInput.
void MvSlideCameraCtrl::HandleMouse(float seconds) {
  if (CurrentCursor()) MoveMouseCursor(seconds);
}

void MvSlideCameraCtrl::MoveMouseCursor(float seconds) {
  MvRenderBase* render = Engine().Render();
  MvCursor* cursor = CurrentCursor();
  if (!render || !cursor) return;
  const uint32_t widthPixels = render->GetWidth();
  const uint32_t heightPixels = render->GetHeight();
  // A surface of no size (a minimised window) has no speed scale: moving
  // then would make the position NaN for good.
  if (widthPixels == 0 || heightPixels == 0) return;
  const double width = widthPixels;
  const double height = heightPixels;

  float& x = cursor->CursorScreenX();
  float& y = cursor->CursorScreenY();
  // A position that is NaN or infinite is centred first, so it cannot spread into every later
  // move.
  if (!std::isfinite(x) || !std::isfinite(y)) cursor->Centre();

  const int speedX = MouseSpeed("MouseSpeedX");
  const int speedY = MouseSpeed("MouseSpeedY");
  // Per pixel the x move is (width / scale) × speed / 1250 = (960 / 22) × speed / 1250, which does
  // not depend on the width. At speed 50 and dx = 10 that is about 17.45 pixels. The y move
  // depends on the aspect ratio: at 1920×1080, height / scale is 24.55, so dy = 10 moves about
  // 9.82 pixels.
  const double scale = width / 960.0 * 22.0;
  const MvVector click = cursor->GetClickPoint();
  const float w = static_cast<float>(width);
  const float h = static_cast<float>(height);
  // The cursor moved from a place by a pointer offset, pinned to the
  // screen's edges; the edges it touches.
  struct Spot {
    float x, y;
    bool top, bottom, left, right;
  };
  auto movedFrom = [&](float fromX, float fromY, double dx, double dy) {
    Spot spot = {static_cast<float>(fromX + (width / scale) * speedX * (dx / 1250.0)),
                 static_cast<float>(fromY + (height / scale) * speedY * (dy / 1250.0)), false, false, false, false};
    // Each edge that is reached pins the coordinate and marks the edge. Because the test is "<=",
    // a cursor resting on an edge keeps touching it every frame, so scrolling goes on while the
    // cursor stays there.
    if (click.y + spot.y <= 0.0f) {
      spot.y = -click.y;
      spot.top = true;
    }
    if (h + click.y <= spot.y) {
      spot.y = h + click.y;
      spot.bottom = true;
    }
    if (click.x + spot.x <= 0.0f) {
      spot.x = -click.x;
      spot.left = true;
    }
    if (w + click.x <= spot.x) {
      spot.x = w + click.x;
      spot.right = true;
    }
    return spot;
  };

  // A click waiting with the pointer's motion at the button: the cursor's
  // spot then is where it acts.
  MvPointerTrail& trail = Engine().PointerTrail();
  // Places are resolved from the trail before this frame's move is noted and before x and y
  // change. awayFromFrameStart therefore compares the spot with the position at the start of the
  // frame.
  for (ClickPlace* place : {&leftPlace, &rightPlace}) {
    if (place->kind != ClickPlace::kPointerMotion) continue;
    MvPointerTrail::Way way;
    if (!trail.WayToClick(place->motion, x + click.x, y + click.y, &way)) {
      *place = ClickPlace();  // acts where the cursor stands
      continue;
    }
    // The trail holds hot-spot coordinates, and the cursor position is the hot spot minus the
    // click point.
    const float fromX = static_cast<float>(way.fromX - click.x);
    const float fromY = static_cast<float>(way.fromY - click.y);
    const Spot spot = movedFrom(fromX, fromY, static_cast<double>(way.dx), static_cast<double>(way.dy));
    place->kind = ClickPlace::kCursorSpot;
    place->x = static_cast<double>(spot.x) + click.x;
    place->y = static_cast<double>(spot.y) + click.y;
    place->awayFromFrameStart = spot.x != x || spot.y != y;
  }

  int dx = 0;
  int dy = 0;
  GetMouseOffset(dx, dy);
  // The motion this offset counts, for the clicks whose messages come late.
  trail.NoteCursorMove(w32PointerMotion(), x + click.x, y + click.y);
  const Spot spot = movedFrom(x, y, dx, dy);
  x = spot.x;
  y = spot.y;
  // Two edges can fire in one frame at a corner. Top and left together move x by +step then -step,
  // and z by +step twice, giving a net z of +2 × step.
  if (spot.top) CursorTouchingTop(seconds);
  if (spot.bottom) CursorTouchingBottom(seconds);
  if (spot.left) CursorTouchingLeft(seconds);
  if (spot.right) CursorTouchingRight(seconds);
}

// ---- MvCursorAtClick ---------------------------------------------------------------

MvCursorAtClick::MvCursorAtClick(const MvController::ClickPlace& place) : moved(false), spotX(0.0), spotY(0.0) {
  // Only a place already resolved to a cursor spot moves the cursor. Unknown and pointer-motion
  // places leave moved false, and then the destructor does nothing.
  MvCursor* cursor = place.kind == MvController::ClickPlace::kCursorSpot ? CurrentCursor() : nullptr;
  if (!cursor) return;
  const MvVector hot = cursor->GetClickPoint();
  // The hot spot is saved, not the position. Restoring subtracts the hot spot of whichever cursor
  // is current then, so the hot spot goes back to the same point even if the cursor changed.
  spotX = static_cast<double>(cursor->CursorScreenX()) + hot.x;
  spotY = static_cast<double>(cursor->CursorScreenY()) + hot.y;
  cursor->CursorScreenX() = static_cast<float>(place.x - hot.x);
  cursor->CursorScreenY() = static_cast<float>(place.y - hot.y);
  moved = true;
}

MvCursorAtClick::~MvCursorAtClick() {
  // A click may end the game: then there is no cursor to put back.
  if (!moved || GExit || !EngineAlive()) return;
  MvCursor* cursor = CurrentCursor();
  if (!cursor) return;
  const MvVector hot = cursor->GetClickPoint();
  cursor->CursorScreenX() = static_cast<float>(spotX - hot.x);
  cursor->CursorScreenY() = static_cast<float>(spotY - hot.y);
}

// The edges move the subject along the diagonals of x and z. Bottom is (-, -), top (+, +), left
// (-, +) and right (+, -), each by one EdgeStep.
void MvSlideCameraCtrl::CursorTouchingBottom(float seconds) {
  if (!subject) return;
  const float step = EdgeStep(seconds);
  subject->Location().x -= step;
  subject->Location().z -= step;
}

void MvSlideCameraCtrl::CursorTouchingTop(float seconds) {
  if (!subject) return;
  const float step = EdgeStep(seconds);
  subject->Location().x += step;
  subject->Location().z += step;
}

void MvSlideCameraCtrl::CursorTouchingLeft(float seconds) {
  if (!subject) return;
  const float step = EdgeStep(seconds);
  subject->Location().x -= step;
  subject->Location().z += step;
}

void MvSlideCameraCtrl::CursorTouchingRight(float seconds) {
  if (!subject) return;
  const float step = EdgeStep(seconds);
  subject->Location().x += step;
  subject->Location().z -= step;
}

// With a render width of 1280 at 0.02 s, the step is 1280 × 0.02 × 1.5 = 38.4 units per axis. A
// wider render surface therefore scrolls faster.
float MvSlideCameraCtrl::EdgeStep(float seconds) {
  MvRenderBase* render = Engine().Render();
  return render ? static_cast<float>(render->GetWidth()) * seconds * 1.5f : 0.0f;
}
