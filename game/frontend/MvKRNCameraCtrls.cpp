/*
 * Implements the game's three camera controllers on top of the engine's slide controller. Each
 * frame the engine calls HandleMouse, which handles at most one pending click through
 * HandleMouseButtons, HandleLeftClick and HandleRightClick. The slide controller turns those
 * clicks into orders for the player, and the rotate controller first decays its turn and zoom
 * speeds, then orbits the camera round its target. The menu controller passes left clicks only to
 * the on-screen controls. All reach the engine through the helpers below, which return null once
 * the engine is gone, and share the base controller's click flags, click places and hold time.
 */
#include "game/frontend/MvKRNCameraCtrls.h"

#include <cmath>

#include "containers/mvValue.h"
#include "core/mvRuntime.h"
#include "engine/MvActor.h"
#include "engine/MvApplication.h"
#include "engine/MvDemoEntity.h"
#include "engine/MvEngine.h"
#include "engine/MvMap.h"
#include "engine/MvMiniMap.h"
#include "engine/MvPickup.h"
#include "engine/ui/MvGUI.h"
#include "engine/ui/MvHUD.h"
#include "game/frontend/MvKRNAudio.h"
#include "game/frontend/MvKRNCursor.h"
#include "game/frontend/MvKRNPlayerHUD.h"
#include "game/world/MvKRNActor.h"
#include "game/world/MvKRNItem.h"
#include "game/world/MvKRNMap.h"
#include "game/world/MvKRNPlayer.h"
#include "game/world/MvKRNWidget.h"
#include "platform/win32/win32_input.h"

MV_IMPLEMENT_SPAWNABLE(MvKRNSlideCameraCtrl, MvSlideCameraCtrl)
// The rotating controller's record names the engine's slide controller as
// its parent, not the game's.
MV_IMPLEMENT_SPAWNABLE(MvKRNRotateCameraCtrl, MvSlideCameraCtrl)
MV_IMPLEMENT_SPAWNABLE(MvKRNMenuCtrl, MvKRNSlideCameraCtrl)

namespace {

const char kPausedState[] = "MvKRNGameStatePaused";
const char kWalkState[] = "MvKRNStateNormal";
// Seconds the left button must be held before the player follows the
// cursor.
const float kHoldToWalkSeconds = 0.2f;
// Object id that names no object: a walk drops the player's target.
const int kNoTarget = -1;
// Degrees times kTwoPi / 360 give the radians AxisAngleRotation takes: the default heading 315
// gives about 5.50.
const float kTwoPi = 6.2831855f;
// The mouse wheel's step per notch is 120: a notch zooms the minimap by
// 0.12.
const float kWheelScale = 1000.0f;

// SafeCast gives null for an object that is not a T, and a null object gives null, so chained
// lookups can be tested once at the end.
template <class T>
T* As(MvObject* object) {
  return object ? static_cast<T*>(object->SafeCast(&T::Type)) : nullptr;
}

// Engine() is only reached while EngineAlive() holds, so these return null instead of touching an
// engine that has shut down.
MvApplication* RunningApp() { return EngineAlive() ? Engine().App() : nullptr; }

MvGUI* RunningGUI() { return EngineAlive() ? Engine().GUI() : nullptr; }

MvActor* RunningPlayer() {
  MvApplication* app = RunningApp();
  return app ? app->GetPlayer() : nullptr;
}

MvMiniMap* RunningMiniMap() {
  MvApplication* app = RunningApp();
  // Only a running MvGame has a minimap; for any other application the minimap keys and the wheel
  // do nothing.
  MvGame* game = app && app->IsA(MvGame::Type) ? static_cast<MvGame*>(app) : nullptr;
  return game ? game->GetMiniMap() : nullptr;
}

// The click goes to the on-screen controls; true when one took it.
bool OfferClickToControls(MvCursor& cursor) {
  MvGUI* gui = RunningGUI();
  float x = 0.0f;
  float y = 0.0f;
  // The click position is only worked out when a GUI exists, and the GUI gets it as fractions of
  // the render size; a failed position counts as not taken.
  return gui && KRNCursorClickPosition(cursor, x, y) && gui->LeftClick(x, y);
}

}  // namespace

// ---- MvKRNSlideCameraCtrl ------------------------------------------------------

MvKRNSlideCameraCtrl::MvKRNSlideCameraCtrl() : mfLastSide(1.0f) {}

MvKRNSlideCameraCtrl::~MvKRNSlideCameraCtrl() { MvController::Destroy(); }

void MvKRNSlideCameraCtrl::Serialize(MvBin&) {}

bool MvKRNSlideCameraCtrl::Init() {
  MvController::Init();
  KRNCreateAudio(MvStringT<char>("Sounds\\click.wav"), leftClickSound);
  KRNCreateAudio(MvStringT<char>("Sounds\\pickup.wav"), rightClickSound);
  // With the remembered side reset to right, a first goal on the right leaves the picture as it is
  // and a first goal on the left mirrors it.
  mfLastSide = 1.0f;
  return true;
}

void MvKRNSlideCameraCtrl::LeftClick() {
  MvApplication* app = RunningApp();
  // In the pause a click does nothing, but the button is up all the same:
  // held on, it would walk the player after the cursor once play goes on.
  if (app && app->IsInState(MvStringT<char>(kPausedState))) {
    leftHeld = false;
    return;
  }
  MvController::LeftClick();
}

void MvKRNSlideCameraCtrl::OnActivate() {
  // A button already down when this controller takes over does not start a walk.
  leftHeld = false;
  holdTime = 0.0f;
}

void MvKRNSlideCameraCtrl::HandleMouse(float seconds) {
  MvSlideCameraCtrl::HandleMouse(seconds);
  // Without an application or a cursor the click flags are left set, so the click is handled on a
  // later step.
  if (RunningApp() && KRNCurrentCursor()) HandleMouseButtons();

  // The hold must exceed 0.2 s, so exactly 0.2 s does not walk; after that the path is renewed
  // every step the button stays down.
  if (!leftHeld || holdTime <= kHoldToWalkSeconds) return;
  MvCursor* cursor = KRNCurrentCursor();
  MvVector point;
  if (!cursor || !IntersectCursorWithFloor(cursor, point)) return;
  if (MvActor* player = RunningPlayer()) {
    WalkPlayerTo(player, point);
    OrientPlayerForMove(player, point);
  }
}

void MvKRNSlideCameraCtrl::HandleMouseButtons() {
  // Each click acts where it was given, whatever way the pointer went on.
  if (leftClicked) {
    const MvCursorAtClick at(leftPlace);
    // The else-if means a right click pending with a left one waits for the next call.
    HandleLeftClick();
  } else if (rightClicked) {
    const MvCursorAtClick at(rightPlace);
    HandleRightClick();
  }
}

void MvKRNSlideCameraCtrl::HandleLeftClick() {
  // The flag is cleared first, so the click is used up even when there is no cursor.
  leftClicked = false;
  MvCursor* cursor = KRNCurrentCursor();
  if (!cursor) return;
  MvVector point;
  const bool onFloor = IntersectCursorWithFloor(cursor, point);

  // A control's command may change the state or end the game: after it
  // nothing of the world is touched here.
  if (OfferClickToControls(*cursor)) return;
  MvGUI* gui = RunningGUI();
  if (gui && gui->IsModal()) return;

  // The cursor found its target where it stood when the frame began: a
  // click let go elsewhere takes what lies where it was let go.
  MvDemoEntity* target = cursor->GetCursorTarget();
  // KRNEntityUnderCursor leaves target untouched when it returns false, so the frame-start target
  // stands when no search can be made.
  if (leftPlace.kind == ClickPlace::kCursorSpot && leftPlace.awayFromFrameStart) {
    KRNEntityUnderCursor(*cursor, target);
  }
  MvActor* player = RunningPlayer();
  MvKRNActor* creaturePlayer = As<MvKRNActor>(player);
  // An item, no target, the player itself or an invalid player leaves move true. A monster is
  // attacked, a pickup is headed for with the pick-up sound, and a usable widget is headed for.
  // Any other entity stops the walk and gets no order beyond the turn.
  bool move = true;
  if (target && !target->IsA(MvKRNItem::Type) && target != static_cast<MvDemoEntity*>(player) && player &&
      player->IsValid()) {
    move = false;
    if (MvKRNActor* monster = As<MvKRNActor>(target)) {
      if (creaturePlayer) creaturePlayer->Attack(monster);
    } else if (target->IsA(MvPickup::Type)) {
      player->HeadForTargetObj(target->GetID());
      KRNPlayAudio2D(rightClickSound);
    } else if (MvKRNWidget* widget = As<MvKRNWidget>(target)) {
      // A fixture the player cannot use yet (a missing key) is walked to.
      if (creaturePlayer && widget->CanUse(creaturePlayer)) {
        player->HeadForTargetObj(widget->GetID());
      } else {
        move = true;
      }
    }
  }

  if (!player) return;
  // The walk needs a floor hit; the orientation runs either way.
  if (move && onFloor) WalkPlayerTo(player, point);
  OrientPlayerForMove(player, point);
}

void MvKRNSlideCameraCtrl::HandleRightClick() {
  MvCursor* cursor = KRNCurrentCursor();
  if (!RunningApp() || !cursor) return;
  // The flag is cleared only once an application and cursor exist; a modal control after that
  // drops the click.
  rightClicked = false;
  // A modal question takes every click: nothing under it is dropped.
  MvGUI* gui = RunningGUI();
  if (gui && gui->IsModal()) return;
  float x = 0.0f;
  float y = 0.0f;
  if (!KRNCursorClickPosition(*cursor, x, y)) return;
  MvActor* player = RunningPlayer();
  if (MvHUD* display = player ? player->GetHUD() : nullptr) display->RightClick(x, y);
}

bool MvKRNSlideCameraCtrl::IntersectCursorWithFloor(MvCursor* cursor, MvVector& point) {
  return cursor && KRNCursorFloorPoint(*cursor, point);
}

void MvKRNSlideCameraCtrl::OrientPlayerForMove(MvActor* player, const MvVector& point) {
  MvApplication* app = RunningApp();
  if (!app || !player) return;
  const MvVector camera = app->Camera().Location();
  const MvVector right = app->Camera().GetCoords().xAxis;
  MvVector toGoal = point - camera;
  toGoal.Normalise();
  // The dot product with the camera's right axis gives the goal's side. With last side 1, a goal
  // at -0.3 mirrors the picture; a following goal at -0.5 does not. A side of exactly 0 counts as
  // left.
  const float side = right | toGoal;
  if ((side > 0.0f) != (mfLastSide > 0.0f)) player->Portrait().FlipHorizontal();
  mfLastSide = side;

  MvKRNPlayer* walker = As<MvKRNPlayer>(player);
  if (!walker) return;
  // A goal closer to the camera than the player turns the player towards the camera.
  if ((point - camera).Size() < (player->Location() - camera).Size()) {
    walker->FaceCamera();
  } else {
    walker->FaceAway();
  }
}

void MvKRNSlideCameraCtrl::WalkPlayerTo(MvActor* player, const MvVector& point) {
  player->ChangeToState(MvStringT<char>(kWalkState));
  // The target is dropped before pathing, so a walk ends any pending approach to an object.
  player->HeadForTargetObj(kNoTarget);
  player->PathTo(point);
}

// ---- MvKRNRotateCameraCtrl -----------------------------------------------------

MvKRNRotateCameraCtrl::MvKRNRotateCameraCtrl()
    : mfYaw(315.0f),
      mfHeight(300.0f),
      mfDistance(750.0f),
      mTargetID(-1),
      mfMaxHeight(400.0f),
      mfMinHeight(100.0f),
      mfMaxDistance(800.0f),
      mfMinDistance(200.0f),
      mfRotateVelocity(0.0f),
      mfRotateSpeed(65.0f),
      mfRotateDamping(3.5f),
      mfZoomVelocity(0.0f),
      mfZoomDamping(3.5f),
      mQuickSlotKeysUpSeen(0),
      mMapKeysHeld(false) {}

MvKRNRotateCameraCtrl::~MvKRNRotateCameraCtrl() { MvController::Destroy(); }

void MvKRNRotateCameraCtrl::Serialize(MvBin&) {}

void MvKRNRotateCameraCtrl::OnActivate() {
  MvKRNSlideCameraCtrl::OnActivate();
  mQuickSlotKeysUpSeen = 0;
  mMapKeysHeld = false;
}

void MvKRNRotateCameraCtrl::SetCameraTarget(MvGameObj* object) { mTargetID = object ? object->GetID() : -1; }

MvGameObj* MvKRNRotateCameraCtrl::GetCameraTarget() const {
  MvApplication* app = RunningApp();
  MvMap* map = app ? app->Map() : nullptr;
  // A negative id, an id the map has no object for, or an object no longer valid gives null.
  if (!map || mTargetID < 0) return nullptr;
  MvGameObj* object = map->GetObject(mTargetID);
  return object && object->IsValid() ? object : nullptr;
}

void MvKRNRotateCameraCtrl::SetMaxCameraHeight(float height) {
  mfMaxHeight = height;
  mfHeight = height;
}

void MvKRNRotateCameraCtrl::Zoom(float z) {
  MvApplication* app = RunningApp();
  if (MvKRNMap* dungeon = As<MvKRNMap>(app ? app->Map() : nullptr)) {
    // SetMaxCameraHeight also moves the height to the new maximum, so with a dungeon every call
    // starts from the top and ends at the maximum less the range times z.
    SetMaxCameraHeight(dungeon->GridScale() + dungeon->GetWallHeight());
  }
  mvClamp(z, -1.0f, 1.0f);
  // Without a map, z = 0.1 takes height 300 to 300 − 300·0.1 = 270 and distance 750 to 750 −
  // 600·0.1 = 690.
  mfHeight -= (mfMaxHeight - mfMinHeight) * z;
  mfDistance -= (mfMaxDistance - mfMinDistance) * z;
  mvClamp(mfHeight, mfMinHeight, mfMaxHeight);
  mvClamp(mfDistance, mfMinDistance, mfMaxDistance);
}

void MvKRNRotateCameraCtrl::Rotate(float degrees) {
  mfYaw += degrees;
  // A heading too large to change by 360 would never come down.
  while (mfYaw > 360.0f && mfYaw - 360.0f != mfYaw) mfYaw -= 360.0f;
}

void MvKRNRotateCameraCtrl::HandleMouse(float seconds) {
  // Speed falls by seconds·damping of itself: 65 at damping 3.5 over 0.1 s becomes 65 − 22.75 =
  // 42.25.
  if (mfRotateVelocity != 0.0f) mfRotateVelocity -= seconds * mfRotateDamping * mfRotateVelocity;
  Rotate(seconds * mfRotateVelocity);
  if (mfZoomVelocity != 0.0f) mfZoomVelocity -= seconds * mfZoomDamping * mfZoomVelocity;
  Zoom(seconds * mfZoomVelocity);
  MvKRNSlideCameraCtrl::HandleMouse(seconds);
}

void MvKRNRotateCameraCtrl::ProcessInput(float seconds) {
  MvGUI* gui = RunningGUI();
  // A modal control forgets every digit seen up, so a digit still down when it closes must be let
  // go first.
  if (gui && gui->IsModal()) mQuickSlotKeysUpSeen = 0;
  if (!(gui && gui->IsModal())) {
    MvGameObj* target = GetCameraTarget();
    MvCamera* camera = As<MvCamera>(subject);
    if (target && camera) {
      // The offset is the distance along z turned about the vertical by the heading, then lifted
      // by the height: at heading 0 the camera sits at target + (0, 300, 750).
      MvVector offset(0.0f, 0.0f, mfDistance);
      offset.AxisAngleRotation(MvVector(0.0f, 1.0f, 0.0f), mfYaw * kTwoPi / 360.0f);
      offset += MvVector(0.0f, mfHeight, 0.0f);
      camera->Location() = target->Location() + offset;
      camera->LookAt(target);
    }

    // The second test wins when both directions are held.
    const bool a = IsKeyDown('A'), d = IsKeyDown('D'), j = IsKeyDown('J'), l = IsKeyDown('L');
    // The key sets the full speed; once released the damping in HandleMouse slows the turn.
    if ((a && !d) || (j && !l)) mfRotateVelocity = mfRotateSpeed;
    if ((d && !a) || (l && !j)) mfRotateVelocity = -mfRotateSpeed;

    if (MvMiniMap* minimap = RunningMiniMap()) {
      const bool e = IsKeyDown('E'), q = IsKeyDown('Q'), o = IsKeyDown('O'), u = IsKeyDown('U');
      if ((e && !q) || (o && !u)) minimap->ZoomIn(seconds);
      if ((q && !e) || (u && !o)) minimap->ZoomOut(seconds);
    }

    MvActor* player = RunningPlayer();
    if (MvKRNPlayer* lantern = As<MvKRNPlayer>(player)) {
      const bool s = IsKeyDown('S'), w = IsKeyDown('W'), k = IsKeyDown('K'), i = IsKeyDown('I');
      if ((s && !w) || (k && !i)) lantern->AdjustLanternPower(-seconds);
      if ((w && !s) || (i && !k)) lantern->AdjustLanternPower(seconds);
    }

    if (player) {
      MvKRNPlayerHUD* display = As<MvKRNPlayerHUD>(player->GetHUD());
      // A bit, once set, stays set until a modal control or OnActivate clears it, so a held digit
      // calls UseQuickSlot on every step.
      for (int digit = 0; digit <= 9; ++digit) {
        const uint32_t bit = 1u << digit;
        if (!IsKeyDown('0' + digit)) {
          mQuickSlotKeysUpSeen |= bit;
        } else if (display && (mQuickSlotKeysUpSeen & bit) != 0) {
          display->UseQuickSlot(digit);
        }
      }
    }

    // The export runs on the step where Ctrl and Print Screen become both down, not again until
    // one is released.
    const bool mapKeys = IsKeyDown(VK_SNAPSHOT) && IsKeyDown(VK_CONTROL);
    if (mapKeys && !mMapKeysHeld) {
      MvApplication* app = RunningApp();
      if (MvKRNMap* dungeon = As<MvKRNMap>(app ? app->Map() : nullptr)) dungeon->ExportTestMap();
    }
    mMapKeysHeld = mapKeys;
  }
  // The base input runs whether or not a modal control is shown.
  MvSlideCameraCtrl::ProcessInput(seconds);
}

void MvKRNRotateCameraCtrl::MouseWheel(int delta) {
  MvMiniMap* minimap = RunningMiniMap();
  if (!minimap) return;
  // A delta of 120 gives a step of 0.12 and zooms in; −240 gives −0.24 and zooms out by 0.24; 0
  // does nothing.
  const float step = static_cast<float>(delta) / kWheelScale;
  if (delta > 0) {
    minimap->ZoomIn(step);
  } else if (delta < 0) {
    minimap->ZoomOut(-step);
  }
}

void MvKRNRotateCameraCtrl::CursorTouchingBottom(float) {}
void MvKRNRotateCameraCtrl::CursorTouchingTop(float) {}
void MvKRNRotateCameraCtrl::CursorTouchingLeft(float) {}
void MvKRNRotateCameraCtrl::CursorTouchingRight(float) {}

// ---- MvKRNMenuCtrl ---------------------------------------------------------------

MvKRNMenuCtrl::MvKRNMenuCtrl() {}

MvKRNMenuCtrl::~MvKRNMenuCtrl() { MvController::Destroy(); }

void MvKRNMenuCtrl::Serialize(MvBin&) {}

void MvKRNMenuCtrl::OnActivate() {
  if (MvHUD* hud = KRNGameHUD()) hud->SetCursor(MvKRNCursor::muiBase);
}

void MvKRNMenuCtrl::HandleMouse(float seconds) {
  MvSlideCameraCtrl::HandleMouse(seconds);
  // The slide controller's HandleMouse is skipped, so there is no hold-to-walk; right clicks still
  // go through the inherited HandleRightClick to the player's display.
  if (RunningApp() && KRNCurrentCursor()) HandleMouseButtons();
}

void MvKRNMenuCtrl::HandleLeftClick() {
  leftClicked = false;
  // Whether the controls take the click or not, nothing reaches the world.
  if (MvCursor* cursor = KRNCurrentCursor()) OfferClickToControls(*cursor);
}

void MvKRNMenuCtrl::CursorTouchingBottom(float) {}
void MvKRNMenuCtrl::CursorTouchingTop(float) {}
void MvKRNMenuCtrl::CursorTouchingLeft(float) {}
void MvKRNMenuCtrl::CursorTouchingRight(float) {}
