#include "engine/MvPickup.h"

#include "core/MvBin.h"
#include "engine/MvEngine.h"
#include "engine/MvObjectMgr.h"
#include "engine/MvScriptDaemon.h"

MV_IMPLEMENT_SPAWNABLE(MvPickup, MvDemoEntity)
MV_IMPLEMENT_SPAWNABLE(MvGameHint, MvDemoEntity)
MV_IMPLEMENT_SPAWNABLE(MvLevelInfo, MvDemoEntity)

namespace {
// Section names of pickups start with a prefix of this length, followed
// by the type name of the item.
const int kItemPrefixLength = 6;
}  // namespace

MvPickup::MvPickup() : pickupId(-1) {}

MvPickup::~MvPickup() { MvPickup::Destroy(); }

bool MvPickup::Init() { return true; }

void MvPickup::Destroy() {
  if (pickupId != -1) {
    if (MvObjectMgr* world = MvObjectMgr::Running()) {
      MvGameObj* item = world->GetObject(pickupId);
      if (item->IsValid()) {
        // Cleared first: an item id that leads back to this pickup (itself,
        // or a pickup standing for it) ends the chain instead of recursing.
        pickupId = -1;
        item->Destroy();
      }
    }
  }
  MvDemoEntity::Destroy();
}

void MvPickup::Serialize(MvBin& bin) {
  MvDemoEntity::Serialize(bin);
  bin << pickupId;
}

void MvPickup::LoadScript(const char* const section, MvCfgFile* file) {
  MvDemoEntity::LoadScript(section, file);
  if (!file || !Engine().Script()) return;
  const MvStringT<char> name(GetName());
  itemType = name(kItemPrefixLength, name.GetLength() - kItemPrefixLength);
  MvStringT<char> value;
  if (LoadScriptText(value, section, file, "Hint")) hint = value;
}

void MvPickup::PickedUp(MvActor*) { Destroy(); }

MvGameHint::MvGameHint() {}

MvGameHint::~MvGameHint() {}

void MvGameHint::ShowHint() {}

MvLevelInfo::MvLevelInfo() {}

MvLevelInfo::~MvLevelInfo() {}
