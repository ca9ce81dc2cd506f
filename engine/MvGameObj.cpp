#include "engine/MvGameObj.h"

#include "core/MvBin.h"
#include "core/mvLog.h"
#include "engine/MvEngine.h"
#include "engine/MvObjectMgr.h"
#include "engine/ui/MvGUI.h"
#include "engine/ui/MvHUD.h"

MV_IMPLEMENT_SPAWNABLE(MvGameObj, MvStateMachine)
MV_IMPLEMENT_SPAWNABLE(MvNullGameObj, MvGameObj)

namespace {

// Every 50th call of each rotation, counted over all objects, restores the
// right angles of the frame it rotates.
const int kRotationsPerReOrthogonalize = 50;
int gPitchCalls = 0;
int gYawCalls = 0;
int gRollCalls = 0;

double DegreesToRadians(float degrees) { return degrees / 360.0 * 6.2831855; }

// Counts one call; at the 50th the frame is re-orthogonalised and the count
// restarts.
void CountRotation(int& calls, MvCoords& frame) {
  if (++calls >= kRotationsPerReOrthogonalize) {
    frame.ReOrthogonalize();
    calls = 0;
  }
}

}  // namespace

// ---- MvGameObj -------------------------------------------------------------

MvGameObj::MvGameObj()
    : coords(MvVector(1.0f, 0.0f, 0.0f), MvVector(0.0f, 1.0f, 0.0f), MvVector(0.0f, 0.0f, 1.0f),
             MvVector(0.0f, 0.0f, 0.0f)),
      text("Unknown"),
      id(-1),
      drawnByMap(true),
      persistent(false),
      owner(-1),
      hud(nullptr),
      physics(false) {}

MvGameObj::~MvGameObj() { MvGameObj::Destroy(); }

void MvGameObj::Serialize(MvBin& bin) {
  MvStateMachine::Serialize(bin);
  bin << coords;
  bin << text;
  bin << id;
  bin << drawnByMap;
  bin << persistent;
  bin << owner;
  bin << hudType;
  bin << drawOffset;
  bin << physics;
  children.Serialize(bin);
  if (!bin.IsLoading()) return;

  // Ids from a file name objects only by lookup, which is safe for any
  // value; still, keep the links in the form the code makes them: -1 for
  // no owner, and each child id non-negative and listed once.
  if (owner < 0) owner = -1;
  TDLinkedList<int> loaded(std::move(children));
  for (const TDLinkedListNode<int>* node = loaded.GetHead(); node; node = node->next) {
    if (node->value >= 0 && !children.Contains(node->value)) children.AddTail(node->value);
  }
}

bool MvGameObj::Init() {
  MvStateMachine::Init();
  CreateHUD();
  physics = false;
  return true;
}

void MvGameObj::Step(float seconds) {
  if (physics) DoPhysics(seconds);
  MvStateMachine::Step(seconds);
}

void MvGameObj::Destroy() {
  MvObjectMgr* world = MvObjectMgr::Running();
  if (owner >= 0 && world) {
    world->GetObject(owner)->LostChild(id);
    SetOwner(-1);
  }
  if (world) {
    for (const TDLinkedListNode<int>* node = children.GetHead(); node; node = node->next) {
      world->GetObject(node->value)->LostOwner(id);
    }
  }
  children.RemoveAll();
  MvStateMachine::Destroy();
}

void MvGameObj::Draw(MvRenderBase* const render) {
  MvStateMachine::Draw(render);
  DebugDraw(render);
  PerfDraw(render);
}

void MvGameObj::PostInit() {}

bool MvGameObj::SetOwner(int newOwner) {
  MvObjectMgr* world = MvObjectMgr::Running();
  if (!world) return false;

  // An owner chain must never come back to its start: persistence and the
  // owner walks of the game would never end.
  if (newOwner >= 0 && id >= 0) {
    int link = newOwner;
    for (int steps = world->GetNumObjects(); link >= 0 && steps >= 0; --steps) {
      if (link == id) {
        mvLogPrintf("WARNING: Object %i refused owner %i: the owners would form a cycle", id, newOwner);
        return false;
      }
      link = world->GetObject(link)->GetOwner();
    }
  }

  if (owner != -1) world->GetObject(owner)->LostChild(id);
  MvGameObj* found = world->GetObject(newOwner);
  if (found->IsValid()) found->AddChild(id);
  owner = newOwner;
  return true;
}

void MvGameObj::LookAt(MvGameObj* other) {
  if (!other) return;
  MvVector point = other->Location();
  LookAt(&point);
}

void MvGameObj::LookAt(MvVector* point) {
  if (!point) return;
  const MvVector worldUp(0.0f, 1.0f, 0.0f);
  coords.zAxis = *point - coords.origin;
  coords.zAxis.Normalise();
  coords.xAxis = worldUp ^ coords.zAxis;
  coords.xAxis.Normalise();
  coords.yAxis = coords.zAxis ^ coords.xAxis;
  coords.yAxis.Normalise();
}

void MvGameObj::DebugDraw(MvRenderBase* const render) {}

void MvGameObj::PerfDraw(MvRenderBase* const render) {}

void MvGameObj::PitchBy(float degrees) {
  CountRotation(gPitchCalls, coords);
  const double angle = DegreesToRadians(degrees);
  const MvVector axis = coords.xAxis;
  coords.zAxis.AxisAngleRotation(axis, angle);
  coords.yAxis.AxisAngleRotation(axis, angle);
}

void MvGameObj::YawBy(float degrees) {
  CountRotation(gYawCalls, coords);
  const double angle = DegreesToRadians(degrees);
  const MvVector axis = coords.yAxis;
  coords.zAxis.AxisAngleRotation(axis, angle);
  coords.xAxis.AxisAngleRotation(axis, angle);
}

void MvGameObj::RollBy(float degrees) {
  CountRotation(gRollCalls, coords);
  const double angle = DegreesToRadians(degrees);
  const MvVector axis = coords.zAxis;
  coords.yAxis.AxisAngleRotation(axis, angle);
  coords.xAxis.AxisAngleRotation(axis, angle);
}

bool MvGameObj::IsPersistent() {
  if (persistent) return true;
  MvObjectMgr* world = MvObjectMgr::Running();
  if (!world || owner < 0) return false;
  // The owner's own, virtual answer: an owner class that decides its
  // persistence itself passes it on to what it owns. Only a damaged save
  // can hold an owner cycle, which would ask round for ever: a chain longer
  // than there are objects (or than the stack allows) ends as "not
  // persistent".
  static int chainDepth = 0;
  const int kMaxOwnerChain = 4096;
  if (chainDepth >= world->GetNumObjects() || chainDepth >= kMaxOwnerChain) return false;
  ++chainDepth;
  const bool inherited = world->GetObject(owner)->IsPersistent();
  --chainDepth;
  return inherited;
}

MvCoords& MvGameObj::GetCoords() { return coords; }

const MvStringT<char>& MvGameObj::GetText() const { return text; }

bool MvGameObj::CreateHUD() {
  if (hudType.GetLength() == 0) return false;
  MvGUI* gui = Engine().GUI();
  // The user-interface manager owns the control once added; without one
  // nothing would ever delete it.
  if (!gui) return false;
  MvHUD* control = Engine().Spawn<MvHUD>(hudType.c_str());
  if (!control) return false;
  hud = control;
  gui->AddControl(hud);
  return true;
}

void MvGameObj::DoPhysics(float seconds) {}

void MvGameObj::AddChild(int childId) {
  if (childId < 0 || HasChild(childId)) return;
  MvObjectMgr* world = MvObjectMgr::Running();
  if (!world || childId >= world->GetNumObjects()) return;
  children.AddTail(childId);
}

void MvGameObj::LostOwner(int ownerId) {
  if (ownerId == owner) {
    owner = -1;
    return;
  }
  mvLogDebugPrintf("ERROR: Object %i lost owner %i, but had owner %i", id, ownerId, owner);
}

void MvGameObj::LostChild(int childId) { children.Remove(childId); }

bool MvGameObj::HasChild(int childId) const { return children.Contains(childId); }

// ---- MvNullGameObj -----------------------------------------------------------

MvNullGameObj::MvNullGameObj() {}

MvNullGameObj::~MvNullGameObj() {}

void MvNullGameObj::Serialize(MvBin& bin) { MvGameObj::Serialize(bin); }

bool MvNullGameObj::IsValid() const { return false; }

bool MvNullGameObj::SetOwner(int newOwner) { return false; }

void MvNullGameObj::AddChild(int childId) {}

void MvNullGameObj::LostOwner(int ownerId) {}

void MvNullGameObj::LostChild(int childId) {}
