// The engine's part of the game's minimap: the entities listed on it, the
// rule by which a listed entity is revealed when it is seen again, and the
// dynamic texture and effect the game's minimap draws into. Drawing,
// zooming and position mapping do nothing (or pass values through) here;
// the game's minimap class overrides them.
#pragma once

#include <cstdint>

#include "containers/TArray.h"
#include "core/MvObject.h"
#include "core/MvVector.h"
#include "engine/MvClassFactory.h"

class MvBin;
class MvRenderBase;

class MvMiniMap : public MvObject {
  MV_DECLARE_SPAWNABLE(MvMiniMap, MvObject)

  // One listed entity.
  struct ActorRecord {
    int32_t id = -1;     // object id; -1 marks a free record
    uint32_t icon = 0;   // effector id of the entity's icon
    int32_t state = 0;   // kListed or kRevealed
  };
  enum { kListed = 1, kRevealed = 2 };

  // No texture (-1), effector 0, surface 128 texels, zoom rate 40.
  MvMiniMap();
  MvMiniMap(const MvMiniMap&) = default;
  MvMiniMap& operator=(const MvMiniMap&) = default;
  // Destroy, then the list is released.
  ~MvMiniMap() override;

  // The object part only.
  void Serialize(MvBin& bin) override;
  // Empties the list; true.
  bool Init() override;
  // Empties the list.
  void Destroy() override;

  // ---- Virtual operations added, in this order ------------------------------
  virtual void Draw(MvRenderBase* const render);
  virtual void ZoomIn(float step);
  virtual void ZoomOut(float step);
  // Lists an entity the first time; at a later call with the record not
  // yet revealed, reveals it (the entity's MiniMapReveal) and marks it so.
  // The icon is refreshed at every later call.
  virtual void AddActor(int id, unsigned int icon);
  // Frees the first record of this id; its icon and state stay.
  virtual void RemoveActor(int id);
  // False here.
  virtual bool IsActorVisible(int id);

protected:
  virtual void RefreshMap();
  virtual void GetActiveRegion(MvVector& min, MvVector& max) const;
  virtual void DrawActorList(MvRenderBase* const render, float scale);
  // Pass their argument through here.
  virtual float WorldScaleToRenderScale(float scale);
  virtual MvVector WorldPosToRenderPos(MvVector const& position);

public:
  // Creates the dynamic texture and the "MiniMapFX" effect that shows it;
  // false without a texture or its dynamic index.
  bool CreateSurface(MvRenderBase* const render);

  const TDArray<ActorRecord>& GetActors() const { return actors; }
  int GetDynamicTexture() const { return dynamicTexture; }
  int GetEffector() const { return effector; }

protected:
  int32_t dynamicTexture;
  int32_t effector;
  float surfaceSize;
  float zoomRate;
  TDArray<ActorRecord> actors;
};
