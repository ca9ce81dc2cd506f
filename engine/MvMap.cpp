#include "engine/MvMap.h"

#include "core/MvBin.h"
#include "core/mvLog.h"
#include "engine/MvPickup.h"

MV_IMPLEMENT_SPAWNABLE(MvMap, MvGameObj)

namespace {
// The nesting limit of the base Trace.
const int kMaxTraceDepth = 10;
// ValidatePaths puts every kept node at this height.
const float kPathNodeHeight = 32.0f;
}  // namespace

MvMap::MvMap() : timingInfo(false), gridInfo(false), collisionInfo(false) { objects.SetOwnerMap(this); }

MvMap::~MvMap() {
  MvMap::Destroy();
  pathNodes.RemoveAll();
}

void MvMap::Serialize(MvBin& bin) {
  MvGameObj::Serialize(bin);
  int32_t capacity = pathNodes.GetCapacity();
  int32_t count = pathNodes.GetCount();
  bin << capacity;
  bin << count;
  if (bin.IsLoading()) {
    // The nodes take no bytes on disk, so the file size bounds nothing:
    // the counts are checked against a fixed limit instead.
    if (!bin.IsOK() || capacity < 0 || capacity > kMaxPathNodes || count < 0 || count > capacity) {
      mvLogPrintf("ERROR: Map holds an impossible path-node count (%i of %i)", count, capacity);
      bin.SetError();
      return;
    }
    pathNodes.RemoveAll();
    for (int i = 0; i < count; ++i) pathNodes.Add(MvPathNode());
  }
  bin << timingInfo;
  objects.Serialize(bin);
  bin << gridInfo;
  bin << collisionInfo;
}

bool MvMap::Init() {
  MvGameObj::Init();
  Destroy();
  objects.Init();
  return true;
}

void MvMap::Step(float dt) {
  const int issued = objects.GetNumObjects();
  for (int id = 0; id < issued; ++id) {
    MvGameObj* object = objects.GetObject(id);
    if (object->IsValid()) object->Step(dt);
  }
}

void MvMap::Destroy() { objects.Destroy(); }

void MvMap::Draw(MvRenderBase* const render) {
  DrawObjects(render);
  MvGameObj::Draw(render);
}

void MvMap::PerfDraw(MvRenderBase* const) {}

void MvMap::Reset() {}

void MvMap::Unload() { objects.DestroyNonPersistentObjects(); }

bool MvMap::CellTrace(const MvVector*, const MvVector*) { return false; }

bool MvMap::PointCheck(const MvVector&, float, eCollideFlags, MvDemoEntity*) { return false; }

void MvMap::Trace(const MvVector& start, const MvVector& end, float radius, unsigned int flags, MvVector& hit,
                  int& depth, MvDemoEntity* entity) {
  hit = end;
  // A collision is asked for when the flags contain the value 1 or the
  // value 2; other bits (an entity's collide flags always carry 4) do not
  // stop it.
  if ((flags & 3u) != 0 && depth < kMaxTraceDepth) {
    ++depth;
    // hit is passed as both end and result: copy the end first.
    const MvVector target = hit;
    Trace(start, target, radius, flags, hit, depth, entity);
  }
}

void MvMap::DrawObjects(MvRenderBase* const render) {
  if (!render) return;
  for (int id = 0; id < NumObjects(); ++id) {
    MvGameObj* object = objects.GetObject(id);
    if (object && object->IsValid()) object->Draw(render);
  }
}

MvDemoEntity* MvMap::SpawnScripted(const MvStringT<char>&) { return nullptr; }

MvGameObj* MvMap::SpawnMutator(const MvStringT<char>&, MvStringT<char>&) { return nullptr; }

void MvMap::RevealAllToMiniMap() {}

bool MvMap::BuildPaths() {
  bool allLinked = true;
  for (int i = 0; i < pathNodes.GetCount(); ++i) {
    for (int j = 0; j < pathNodes.GetCount(); ++j) {
      if (j == i) continue;
      if (CellTrace(&pathNodes[i].position, &pathNodes[j].position)) {
        MvPathLink link;
        link.node = j;
        link.cost = (pathNodes[j].position - pathNodes[i].position).Size();
        pathNodes[i].links.Add(link);
      }
    }
    pathNodes[i].links.Compact();
    if (pathNodes[i].links.GetCount() == 0) allLinked = false;
  }
  return allLinked;
}

void MvMap::ValidatePaths() {
  TDArray<MvPathNode> kept;
  for (int i = 0; i < pathNodes.GetCount(); ++i) {
    if (!pathNodes[i].discard) kept.Add(pathNodes[i]);
  }
  pathNodes.RemoveAll();
  for (int i = 0; i < kept.GetCount(); ++i) {
    kept[i].position.y = kPathNodeHeight;
    // Links name nodes by their old index, which no longer holds once
    // nodes are removed: the graph is built again after validating.
    kept[i].links.RemoveAll();
    pathNodes.Add(kept[i]);
  }
  pathNodes.Compact();
  mvLogDebugPrintf("DEBUG: Validated %i path nodes in higher level network", pathNodes.GetCount());
}

MvLevelInfo* MvMap::GetLevelInfo() {
  for (int id = 0; id < NumObjects(); ++id) {
    MvGameObj* object = objects.GetObject(id);
    if (void* info = object->SafeCast(&MvLevelInfo::Type)) return static_cast<MvLevelInfo*>(info);
  }
  return nullptr;
}

void MvMap::ToggleDebugInfo(const MvStringT<char>& name) {
  if (name == MvStringT<char>("Grid")) gridInfo = !gridInfo;
  if (name == MvStringT<char>("Collision")) collisionInfo = !collisionInfo;
}

bool MvMap::IsDebugInfoOn(const MvStringT<char>& name) const {
  if (name == MvStringT<char>("Grid")) return gridInfo;
  if (name == MvStringT<char>("Collision")) return collisionInfo;
  return false;
}
