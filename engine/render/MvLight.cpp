// Point lights and the render device's light table.
#include "engine/render/MvLight.h"

#include "core/MvBin.h"
#include "core/MvLogFile.h"

MV_IMPLEMENT_SPAWNABLE(MvLightBase, MvObject)

// ---- MvLightBase --------------------------------------------------------------

MvLightBase::MvLightBase() : range(0.0f), switchedOn(true) {}

// The qualified call runs this class's Destroy, which only passes on to MvObject::Destroy.
MvLightBase::~MvLightBase() { MvLightBase::Destroy(); }

// Puts back the constructor's values, so a light that is initialised again starts switched on at
// the origin with range 0.
bool MvLightBase::Init() {
  MvObject::Init();
  switchedOn = true;
  range = 0.0f;
  position = MvVector();
  return true;
}

void MvLightBase::Destroy() { MvObject::Destroy(); }

// After the MvObject part, the order range, position, switchedOn is the stream layout of a light;
// reordering these lines changes what is stored.
void MvLightBase::Serialize(MvBin& bin) {
  MvObject::Serialize(bin);
  bin << range;
  bin << position;
  bin << switchedOn;
}

// ---- MvLightMgr ---------------------------------------------------------------

MvLightMgr::~MvLightMgr() { DestroyLightList(); }

int MvLightMgr::AddLight(MvLightBase* light) {
  if (!light) {
    GLog.DebugPrintf("WARNING: NULL light add attempt");
    return -1;
  }
  // The same light twice would be deleted twice: it keeps its first id.
  for (int i = 0; i < lights.GetCount(); ++i) {
    if (lights[i] == light) return i;
  }
  // Freed ids are handed out again: after RemoveLight(1) on a table of 3, the next new light gets
  // id 1 and GetNumLights stays 3.
  for (int i = 0; i < lights.GetCount(); ++i) {
    if (!lights[i]) {
      lights[i] = light;
      return i;
    }
  }
  // Only a table with no empty slot grows; the id is the index that Add returns.
  return lights.Add(light);
}

void MvLightMgr::RemoveLight(int id) {
  // Bad ids and empty slots are ignored, so removing the same id twice deletes once.
  if (id < 0 || id >= lights.GetCount() || !lights[id]) return;
  delete lights[id];
  // The slot is kept rather than removed so that every other light keeps its id.
  lights[id] = nullptr;
}

MvLightBase* MvLightMgr::GetLight(int id) {
  if (id >= 0 && id < lights.GetCount()) return lights[id];
  GLog.DebugPrintf("WARNING: Invalid light index in MvLightMgr::GetLight(%i)", id);
  return nullptr;
}

void MvLightMgr::DestroyLightList() {
  // RemoveLight deletes each light still present; RemoveAll then drops the emptied slots.
  for (int i = 0; i < lights.GetCount(); ++i) RemoveLight(i);
  lights.RemoveAll();
}
