// Scene lighting: point lights in a table kept by the render device
// (MvRenderBase::LightMgr). Game code adds a light, moves it and changes its
// range each frame and removes it when done; the plug-in reads the table at
// the start of each frame (the light with the highest id wins).
#pragma once

#include <cstdint>

#include "containers/TArray.h"
#include "core/MvObject.h"
#include "core/MvVector.h"
#include "engine/MvClassFactory.h"

class MvLightBase : public MvObject {
  MV_DECLARE_SPAWNABLE(MvLightBase, MvObject)

  // Range 0, at the origin, switched on.
  MvLightBase();
  MvLightBase(const MvLightBase& other) = default;
  MvLightBase& operator=(const MvLightBase& other) = default;
  ~MvLightBase() override;

  // MvObject::Init; switched on, range 0, at the origin; true.
  bool Init() override;
  // MvObject::Destroy only.
  void Destroy() override;
  // The MvObject part, then range, position (x, y, z) and the on flag
  // (one byte).
  void Serialize(MvBin& bin) override;

  float GetRange() const { return range; }
  void SetRange(float newRange) { range = newRange; }
  const MvVector& GetPosition() const { return position; }
  void SetPosition(const MvVector& newPosition) { position = newPosition; }
  bool IsSwitchedOn() const { return switchedOn; }
  void SwitchOn() { switchedOn = true; }
  void SwitchOff() { switchedOn = false; }

protected:
  float range;
  MvVector position;
  bool switchedOn;
};

// The light table; a light's index is its light id. The manager owns every
// light added to it.
class MvLightMgr {
public:
  MvLightMgr() {}
  // A copy would share the lights that each deletes.
  MvLightMgr(const MvLightMgr&) = delete;
  MvLightMgr& operator=(const MvLightMgr&) = delete;
  // Deletes every light.
  virtual ~MvLightMgr();

  // Stores the light in the first empty slot, or appends it, and returns
  // its id; a light already in the table keeps its id. Null: debug
  // "WARNING: NULL light add attempt" and -1.
  int AddLight(MvLightBase* light);
  // Deletes the light in slot id and empties the slot; other ids do nothing.
  void RemoveLight(int id);
  // The slot's light (null for an empty slot); an id outside the table
  // gives null with the debug line "WARNING: Invalid light index in
  // MvLightMgr::GetLight(%i)".
  MvLightBase* GetLight(int id);
  // Number of slots, empty ones included.
  int GetNumLights() const { return lights.GetCount(); }

protected:
  // Removes every light and empties the table.
  void DestroyLightList();

  TDArray<MvLightBase*> lights;
};
