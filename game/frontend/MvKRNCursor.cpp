#include "game/frontend/MvKRNCursor.h"

#include <cmath>

#include "core/MvPlane.h"
#include "engine/MvActor.h"
#include "engine/MvApplication.h"
#include "engine/MvDemoEntity.h"
#include "engine/MvEngine.h"
#include "engine/MvMap.h"
#include "engine/MvPickup.h"
#include "engine/render/MvRenderBase.h"
#include "engine/ui/MvGUI.h"
#include "game/world/MvKRNActor.h"
#include "game/world/MvKRNMap.h"
#include "game/world/MvKRNPlayer.h"
#include "game/world/MvKRNWidget.h"

MV_IMPLEMENT_SPAWNABLE(MvKRNCursor, MvCursor)

int MvKRNCursor::muiBase = -1;
int MvKRNCursor::muiNoClick = -1;
int MvKRNCursor::muiPickup = -1;
int MvKRNCursor::muiMelee = -1;

namespace {

const char kPlayingState[] = "MvKRNGameStatePlaying";

// The mouse ray runs a little past the far plane, so that floor seen at the
// far edge of the view is still found.
const float kRayLengthFactor = 1.1f;

template <class T>
T* As(MvObject* object) {
  return object ? static_cast<T*>(object->SafeCast(&T::Type)) : nullptr;
}

}  // namespace

// ---- Helpers shared with the camera controllers ------------------------------

MvHUD* KRNGameHUD() {
  if (!EngineAlive()) return nullptr;
  MvApplication* app = Engine().App();
  MvGame* game = app && app->IsA(MvGame::Type) ? static_cast<MvGame*>(app) : nullptr;
  return game ? game->GetHUD() : nullptr;
}

MvCursor* KRNCurrentCursor() {
  MvHUD* hud = KRNGameHUD();
  return hud ? hud->GetCursor(-1) : nullptr;
}

MvCursor* KRNHoverCursor() {
  MvGUI* gui = EngineAlive() ? Engine().GUI() : nullptr;
  if (gui && gui->IsModal()) return nullptr;
  return KRNCurrentCursor();
}

bool KRNCursorClickPixel(MvCursor& cursor, int& px, int& py) {
  const MvVector hot = cursor.GetClickPoint();
  const double x = std::trunc(static_cast<double>(cursor.CursorScreenX())) + hot.x;
  const double y = std::trunc(static_cast<double>(cursor.CursorScreenY())) + hot.y;
  // A position that is no number or lies far off every screen has no pixel.
  const double limit = 1.0e9;
  if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > limit || std::fabs(y) > limit) return false;
  px = static_cast<int>(x);
  py = static_cast<int>(y);
  return true;
}

bool KRNCursorClickPosition(MvCursor& cursor, float& x, float& y) {
  MvRenderBase* render = EngineAlive() ? Engine().Render() : nullptr;
  if (!render || render->GetWidth() == 0 || render->GetHeight() == 0) return false;
  int px = 0;
  int py = 0;
  if (!KRNCursorClickPixel(cursor, px, py)) return false;
  x = static_cast<float>(px) / static_cast<float>(render->GetWidth());
  y = static_cast<float>(py) / static_cast<float>(render->GetHeight());
  return true;
}

bool KRNCursorFloorPoint(MvCursor& cursor, MvVector& out) {
  MvRenderBase* render = EngineAlive() ? Engine().Render() : nullptr;
  MvApplication* app = EngineAlive() ? Engine().App() : nullptr;
  if (!render || !app) return false;
  int px = 0;
  int py = 0;
  if (!KRNCursorClickPixel(cursor, px, py)) return false;
  // A pixel off the screen gives no direction: the zero ray misses.
  MvVector direction;
  render->DeProject(px, py, &direction);
  const MvVector camera = app->Camera().GetCoords().origin;
  const MvPlane floor(MvVector(0.0f, 1.0f, 0.0f), MvVector(0.0f, 0.0f, 0.0f));
  float t = 0.0f;
  MvVector hit;
  if (!floor.VectorIntersect(camera, camera + direction * (render->FarZ() * kRayLengthFactor), t, hit)) return false;
  out = hit;
  return true;
}

// ---- MvKRNCursor -----------------------------------------------------------------

MvKRNCursor::MvKRNCursor() {}

MvKRNCursor::~MvKRNCursor() { MvObject::Destroy(); }

void MvKRNCursor::Serialize(MvBin&) {}

bool MvKRNCursor::Init() {
  MvObject::Init();
  return true;
}

namespace {

// The search under the cursor's click pixel, without the modal test. False
// when nothing can be searched there: no engine, application or render
// device, not the playing state, no floor under the pixel, no dungeon.
// found: the first entity in object-id order that the player can see and
// that lies near the mouse ray, never a player (null for none); passedOver:
// whether an entity was looked at and not taken; the floor point and the
// dungeon.
struct CursorSearch {
  MvDemoEntity* found = nullptr;
  bool passedOver = false;
  MvVector floor;
  MvKRNMap* dungeon = nullptr;
};

bool SearchUnderCursor(MvCursor& cursor, CursorSearch& search) {
  if (!EngineAlive()) return false;
  MvApplication* app = Engine().App();
  if (!app || !Engine().Render() || !app->IsInState(MvStringT<char>(kPlayingState))) return false;
  if (!KRNCursorFloorPoint(cursor, search.floor)) return false;
  MvMap* map = app->Map();
  search.dungeon = As<MvKRNMap>(map);
  if (!search.dungeon) return false;

  const MvVector camera = app->Camera().GetCoords().origin;
  const MvVector ray = search.floor - camera;
  MvActor* player = app->GetPlayer();
  for (int id = 0; id < map->NumObjects(); ++id) {
    MvGameObj* object = map->GetObject(id);
    if (!object || !object->IsValid()) continue;
    MvDemoEntity* entity = As<MvDemoEntity>(object);
    if (!entity) continue;
    if (player && player->CanSee(entity) && ray.Intersects(entity->Location() - camera, entity->GetDrawScale().x)) {
      // The player stands near every ray it looks along: never its own target.
      if (entity->IsA(MvKRNPlayer::Type)) continue;
      search.found = entity;
      return true;
    }
    search.passedOver = true;
  }
  return true;
}

}  // namespace

bool KRNEntityUnderCursor(MvCursor& cursor, MvDemoEntity*& entity) {
  CursorSearch search;
  if (!SearchUnderCursor(cursor, search)) return false;
  entity = search.found;
  return true;
}

void MvKRNCursor::Step(float) {
  if (!EngineAlive()) return;
  MvApplication* app = Engine().App();
  if (!app || !Engine().Render() || !app->IsInState(MvStringT<char>(kPlayingState))) return;
  MvHUD* hud = KRNGameHUD();
  MvCursor* current = hud ? hud->GetCursor(-1) : nullptr;
  if (!current) return;
  // A modal question covers the world: nothing under it is a target, and
  // the pointer is the plain one (no use cursor, no caption).
  MvGUI* gui = Engine().GUI();
  if (gui && gui->IsModal()) {
    SetTarget(nullptr);
    hud->SetCursor(muiBase);
    return;
  }

  CursorSearch search;
  if (!SearchUnderCursor(*current, search)) return;
  if (search.found) {
    SetCursorContext(search.found);
    SetTarget(search.found);
  } else if (search.passedOver) {
    SetTarget(nullptr);
    hud->SetCursor(muiBase);
  }

  // Nothing under the mouse and no floor there either (rock): plain pointer.
  if (target == -1) {
    MvKRNCell* cell = search.dungeon->GetCell(&search.floor);
    if (cell && !cell->IsOccupied()) {
      SetTarget(nullptr);
      hud->SetCursor(muiBase);
    }
  }
}

void MvKRNCursor::SetCursorContext(MvDemoEntity* entity) {
  MvHUD* hud = KRNGameHUD();
  if (!hud || !entity) return;
  hud->SetCursor(muiBase);
  MvApplication* app = Engine().App();
  MvKRNActor* player = As<MvKRNActor>(app ? app->GetPlayer() : nullptr);
  if (entity->IsA(MvPickup::Type)) {
    hud->SetCursor(muiPickup);
  } else if (MvKRNActor* creature = As<MvKRNActor>(entity)) {
    if (player && player->CanAttack(creature)) hud->SetCursor(muiMelee);
  } else if (MvKRNWidget* widget = As<MvKRNWidget>(entity)) {
    if (player && widget->CanUse(player)) hud->SetCursor(static_cast<int>(widget->GetUseCursorFX()));
  }
}
