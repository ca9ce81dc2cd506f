// The three thin scripted entities the game specialises: a pickup lying in
// the world that may stand for another map object, an entity that shows a
// hint, and the entity that carries a level's settings.
#pragma once

#include "containers/MvString.h"
#include "engine/MvDemoEntity.h"

class MvActor;
class MvBin;
class MvCfgFile;

class MvPickup : public MvDemoEntity {
  MV_DECLARE_SPAWNABLE(MvPickup, MvDemoEntity)

  // No item type, pickup id -1, no hint.
  MvPickup();
  ~MvPickup() override;

  // True and nothing else: a pickup skips the game-object Init.
  bool Init() override;
  // Destroys the object this pickup stands for when it is valid in the
  // running map, then the entity part. Safe to repeat.
  void Destroy() override;
  // The entity part, then the pickup id. Item type and hint are not kept.
  void Serialize(MvBin& bin) override;
  // The entity part; then the item type is the section name from its
  // seventh character on, and "Hint" (cut to 63 characters) the hint.
  void LoadScript(const char* const section, MvCfgFile* file) override;

  // ---- Virtual operations added -----------------------------------------------
  // Destroys the pickup; the actor is not used here.
  virtual void PickedUp(MvActor* by);

  MvStringT<char> GetItemType() const { return itemType; }
  void SetItemType(const MvStringT<char>& type) { itemType = type; }
  int GetPickupID() const { return pickupId; }
  void SetPickupID(int objectId) { pickupId = objectId; }
  const MvStringT<char>& GetPickupHint() const { return hint; }

protected:
  MvStringT<char> itemType;
  int32_t pickupId;
  MvStringT<char> hint;
};

class MvGameHint : public MvDemoEntity {
  MV_DECLARE_SPAWNABLE(MvGameHint, MvDemoEntity)

  MvGameHint();
  ~MvGameHint() override;

  // ---- Virtual operations added -----------------------------------------------
  // Does nothing here; derived hints show themselves.
  virtual void ShowHint();
};

class MvLevelInfo : public MvDemoEntity {
  MV_DECLARE_SPAWNABLE(MvLevelInfo, MvDemoEntity)

  MvLevelInfo();
  ~MvLevelInfo() override;
};
