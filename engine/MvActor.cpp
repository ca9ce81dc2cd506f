/*
 * Implements the actor and camera spawnables. An actor loads its sounds, health and speed from a
 * script section. It archives its speed, health, path target, target id and, from data version
 * 268, its HUD colour. Both LoadScript and Serialize run the base class first, so the base's
 * fields come first in the archive. A camera adds a field of view and owns a list of controllers
 * that it spawns by class name; activeController indexes that list, with -1 for none. Init and
 * Destroy delete every controller.
 */
#include "engine/MvActor.h"

#include <climits>
#include <cmath>

#include "core/MvBin.h"
#include "core/mvLog.h"
#include "engine/MvController.h"
#include "engine/MvEngine.h"
#include "engine/MvObjectMgr.h"
#include "engine/MvScriptDaemon.h"

MV_IMPLEMENT_SPAWNABLE(MvActor, MvDemoEntity)
MV_IMPLEMENT_SPAWNABLE(MvCamera, MvActor)

namespace {

// The data version from which an actor's HUD colour is stored.
const int kHUDColourVersion = 268;

// A float truncated toward zero, held within the int range first (a huge
// value would not convert).
int TruncateToInt(float value) {
  const double truncated = std::trunc(static_cast<double>(value));
  // The fraction is dropped before the range test, so 12.9 gives 12 and -3.7 gives -3. Values at
  // or beyond INT_MAX or INT_MIN take that limit.
  if (truncated >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (truncated <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(truncated);
}

}  // namespace

// ---- MvActor -----------------------------------------------------------------

MvActor::MvActor() : groundSpeed(200.0f), health(10), maxHealth(10), targetObj(-1) {}

MvActor::~MvActor() {}

void MvActor::LoadScript(const char* const section, MvCfgFile* file) {
  MvDemoEntity::LoadScript(section, file);
  MvScriptDaemon* daemon = Engine().Script();
  // Base loading has already run, so a missing file, section or daemon skips only the actor's own
  // keys.
  if (!file || !daemon || !section) return;

  MvStringT<char> sound;
  // A missing key falls back to a fixed default path before the sound is created.
  if (!LoadScriptText(sound, section, file, "HurtSound")) sound = "Sounds\\hit.wav";
  CreateSound(sound, hurtSound);
  if (!LoadScriptText(sound, section, file, "DeathSound")) sound = "Sounds\\killed.wav";
  CreateSound(sound, deathSound);

  float number = 0.0f;
  if (daemon->LoadProperty(number, section, file, "Health")) {
    // Health sets both current and maximum, so a loaded actor starts at full health; 7.9 gives 7.
    health = TruncateToInt(number);
    maxHealth = health;
  }
  if (daemon->LoadProperty(number, section, file, "Speed")) SetGroundSpeed(number);
}

void MvActor::Serialize(MvBin& bin) {
  MvDemoEntity::Serialize(bin);
  // This field order is the archive format for both reading and writing. A field added later needs
  // a version test like the HUD colour's.
  bin << groundSpeed;
  bin << health;
  bin << maxHealth;
  bin << pathTarget;
  bin << targetObj;
  // Archives older than 268 hold no colour, so loading one leaves hudColour as it was.
  if (bin.GetVersion() >= kHUDColourVersion) bin << hudColour;
  // A target id from a file is only ever looked up, which is safe for any
  // value; a negative one is kept in the form the code makes: -1.
  if (bin.IsLoading() && targetObj < 0) targetObj = -1;
}

bool MvActor::PathTo(const MvVector& point) { return false; }

bool MvActor::CanSee(MvDemoEntity* entity) const { return false; }

void MvActor::Killed(const MvStringT<char>& killer) {
  if (MvAudioMgrBase* audio = Engine().Audio()) audio->PlayAudio3D(deathSound, Location());
}

void MvActor::HeadForTargetObj(int targetId) {}

void MvActor::ReachedTargetObj() {}

MvGameObj* MvActor::GetTargetObj() {
  MvObjectMgr* world = MvObjectMgr::Running();
  if (!world) return nullptr;
  MvGameObj* target = world->GetObject(targetObj);
  return target->IsValid() ? target : nullptr;
}

// ---- MvCamera ----------------------------------------------------------------

MvCamera::MvCamera() : fov(100.0f), activeController(-1) {}

// Delegates to the default constructor for fov 100 and no active controller. X is then up ^
// facing, which keeps X = Y ^ Z for a right-handed frame.
MvCamera::MvCamera(MvVector location, MvVector facing, MvVector up) : MvCamera() {
  coords.origin = location;
  coords.zAxis = facing;
  coords.yAxis = up;
  coords.xAxis = up ^ facing;
}

// Calls this class's Destroy directly, so the controllers are deleted when the camera goes.
MvCamera::~MvCamera() { MvCamera::Destroy(); }

bool MvCamera::Init() {
  MvGameObj::Init();
  // Resets the axes to the identity frame; the origin keeps its value.
  coords.xAxis = MvVector(1.0f, 0.0f, 0.0f);
  coords.yAxis = MvVector(0.0f, 1.0f, 0.0f);
  coords.zAxis = MvVector(0.0f, 0.0f, 1.0f);
  // Any controllers already attached are deleted, so Init leaves the camera with none.
  DeleteControllers();
  activeController = -1;
  return true;
}

void MvCamera::Destroy() {
  DeleteControllers();
  MvDemoEntity::Destroy();
}

void MvCamera::Draw(MvRenderBase* const render) {}

void MvCamera::Serialize(MvBin& bin) {
  MvActor::Serialize(bin);
  bin << fov;
}

void MvCamera::SetControllerType(const MvStringT<char>& className) {
  const char* name = className.GetLength() > 0 ? className.c_str() : "";
  mvLogDebugPrintf("DEBUG: Setting camera's controller type to %s", name);

  MvController* active = GetController();
  // Asking for the active controller's class does nothing, so that controller is not possessed and
  // activated twice.
  if (active && className == MvStringT<char>(active->GetName())) return;

  for (int i = 0; i < controllers.GetCount(); ++i) {
    // A held controller of that class is made active again instead of spawning another; null slots
    // are skipped.
    if (controllers[i] && className == MvStringT<char>(controllers[i]->GetName())) {
      SetActiveController(i);
      return;
    }
  }

  // This is reached only when no held controller matched; an empty name never spawns one.
  if (className.GetLength() == 0) return;
  MvController* controller = Engine().Spawn<MvController>(name);
  if (!controller) return;
  controller->Init();
  // The index that Add returns becomes the active one.
  SetActiveController(controllers.Add(controller));
}

MvController* MvCamera::GetController() const {
  // Any index outside the list, including -1, yields no controller.
  if (activeController < 0 || activeController >= controllers.GetCount()) return nullptr;
  return controllers[activeController];
}

void MvCamera::SetActiveController(int index) {
  // The index is stored even when it names no controller.
  activeController = index;
  // An index that names no controller leaves none active.
  MvController* controller = GetController();
  if (!controller) return;
  // Possess comes first, so the controller is tied to this camera before it is told it is active.
  controller->Possess(this);
  controller->OnActivate();
}

void MvCamera::DeleteControllers() {
  for (int i = 0; i < controllers.GetCount(); ++i) {
    MvController* controller = controllers[i];
    // The slot is cleared before the delete, so the list never holds a pointer that is being
    // destroyed.
    controllers[i] = nullptr;
    delete controller;
  }
  // activeController is not reset here; with the list empty, GetController returns null for any
  // index.
  controllers.RemoveAll();
}
