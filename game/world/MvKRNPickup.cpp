#include "game/world/MvKRNPickup.h"

#include <cmath>
#include <cstdint>

#include "core/MvBin.h"
#include "core/mvLog.h"
#include "core/mvRuntime.h"
#include "engine/MvApplication.h"
#include "engine/MvEngine.h"
#include "engine/MvObjectMgr.h"
#include "engine/MvScriptDaemon.h"
#include "game/frontend/MvKRNPlayerHUD.h"
#include "game/frontend/MvKRNPlayerMsg.h"
#include "game/world/MvKRNActor.h"
#include "game/world/MvKRNEquipment.h"
#include "game/world/MvKRNInventory.h"
#include "game/world/MvKRNItem.h"
#include "game/world/MvKRNMap.h"
#include "game/world/MvKRNPlayer.h"

MV_IMPLEMENT_SPAWNABLE(MvKRNPickup, MvPickup)
MV_IMPLEMENT_SPAWNABLE(MvKRNDemoEquipmentPickup, MvKRNPickup)

namespace {
// The archive version that added the equipment pickup's bonus fields.
const int kBonusVersion = 263;

// mvRand gives 0 .. kRandRange - 1.
const int64_t kRandRange = 32768;
// The last bonus step whose modulus 10 b lies within the draws: from the
// next step on only a draw of 0 hits.
const int32_t kLastStepOfItsOwnOdds = static_cast<int32_t>((kRandRange - 1) / 10);

// A uniform number in (0, 1] from four draws (60 bits).
double UniformUpToOne() {
  uint64_t bits = 0;
  for (int i = 0; i < 4; ++i) bits = (bits << 15) | static_cast<uint64_t>(mvRand() & 0x7FFF);
  return (static_cast<double>(bits) + 1.0) / 1152921504606846976.0;  // 2^60
}
}  // namespace

// ---- MvKRNPickup ----------------------------------------------------------------

MvKRNPickup::MvKRNPickup() {}

MvKRNPickup::~MvKRNPickup() {}

bool MvKRNPickup::Init() {
  MvPickup::Init();
  // Pickups are drawn and touched at half the size of other entities.
  SetDrawScale(MvVector(32.0f, 32.0f, 0.0f));
  return true;
}

void MvKRNPickup::Serialize(MvBin& bin) { MvPickup::Serialize(bin); }

void MvKRNPickup::PickedUp(MvActor* picker) { PickUpWithBonus(picker, 0); }

void MvKRNPickup::PickUpWithBonus(MvActor* picker, int newItemBonus) {
  if (itemType.GetLength() == 0 || !picker) return;
  // Only framework creatures pick items up.
  MvKRNActor* creature = static_cast<MvKRNActor*>(picker->SafeCast(&MvKRNActor::Type));
  if (!creature) return;
  // Picking something up ends flight, also with a full pack.
  creature->ApplyMutator(MvStringT<char>("Remove(*MUTFlying)"), false);
  if (!creature->Inventory().HasRoomFor(itemType)) {
    ShowPackFullMessage(picker);
    return;
  }
  MvKRNMap* map = krnMap();
  if (!map) return;

  MvDemoEntity* object = nullptr;
  if (GetPickupID() != -1) {
    MvGameObj* held = MvObjectMgr::Running() ? MvObjectMgr::Running()->GetObject(GetPickupID()) : nullptr;
    if (held && held->IsValid()) object = static_cast<MvDemoEntity*>(held->SafeCast(&MvDemoEntity::Type));
  } else {
    object = map->SpawnScripted(itemType);
    if (object) {
      MvKRNDemoEquipment* equipment =
          static_cast<MvKRNDemoEquipment*>(object->SafeCast(&MvKRNDemoEquipment::Type));
      if (equipment && newItemBonus > 0) equipment->SetBonus(newItemBonus);
      map->AddObject(object);
    }
  }
  if (object && !GiveObjectToPicker(object, picker)) {
    // The item found no slot after all: this pickup keeps standing for it.
    ShowPackFullMessage(picker);
    return;
  }
  Destroy();
}

bool MvKRNPickup::GiveObjectToPicker(MvDemoEntity* object, MvActor* picker) {
  if (!object || !picker) return true;
  object->SetDrawnByMap(false);
  MvKRNItem* item = static_cast<MvKRNItem*>(object->SafeCast(&MvKRNItem::Type));
  MvKRNActor* creature = static_cast<MvKRNActor*>(picker->SafeCast(&MvKRNActor::Type));
  if (!item || !creature) return true;
  if (creature->AddToInventory(item->GetID()) == -1) {
    SetPickupID(item->GetID());
    return false;
  }
  SetPickupID(-1);
  item->SetOwner(creature->GetID());
  // Compounds are built until none is left; the bound stops odd data that
  // would build for ever.
  MvKRNInventory& inventory = creature->Inventory();
  const int rounds = inventory.GetNumberOfItems() + 1;
  for (int round = 0; round < rounds && inventory.CheckForCompounds(); ++round) {
  }
  if (picker->IsA(MvKRNPlayer::Type) && GetPickupHint().GetLength() > 0) {
    if (MvGame* game = krnGame()) game->ShowHint(GetPickupHint());
  }
  return true;
}

void MvKRNPickup::ShowPackFullMessage(MvActor* picker) {
  if (!picker || !picker->IsA(MvKRNPlayer::Type)) return;
  if (MvApplication* app = krnApp()) app->DisplayMsg("Your pack is full! You can't carry that!");
  if (MvKRNPlayerHUD* hud = krnPlayerHUDOf(picker)) {
    MvKRNPlayerMsg message;
    message.text = MvStringT<char>("Your pack is full!");
    message.colour = MvARGB(128, 255, 255, 255);
    message.time = 5.0f;
    hud->AddMessage(message);
  }
}

// ---- MvKRNDemoEquipmentPickup -------------------------------------------------------

MvKRNDemoEquipmentPickup::MvKRNDemoEquipmentPickup() : maxBonus(0), bonus(0) {}

MvKRNDemoEquipmentPickup::~MvKRNDemoEquipmentPickup() {}

void MvKRNDemoEquipmentPickup::LoadScript(const char* const section, MvCfgFile* file) {
  MvKRNPickup::LoadScript(section, file);
  MvScriptDaemon* daemon = Engine().Script();
  int value = 0;
  if (!file || !daemon || !section || !daemon->LoadProperty(value, section, file, "MaxBonus")) return;
  maxBonus = value > 0 ? value : 0;
  if (maxBonus > kMaxBonusLimit) {
    mvLogPrintf("WARNING: MaxBonus %i of %s is cut to %i", maxBonus, section, static_cast<int>(kMaxBonusLimit));
    maxBonus = kMaxBonusLimit;
  }
  bonus = RollBonus(maxBonus, bonus);
}

int32_t MvKRNDemoEquipmentPickup::RollBonus(int32_t maxBonus, int32_t bonus) {
  // Up to the last step with odds of its own every step is drawn, in order,
  // as always: at most 3276 draws, and the sequence of draws that seeded
  // levels depend on is kept.
  const int32_t ownOdds = maxBonus < kLastStepOfItsOwnOdds ? maxBonus : kLastStepOfItsOwnOdds;
  for (int32_t b = 1; b <= ownOdds; ++b) {
    if (mvRand() % (10 * b) == 0) bonus = b;
  }
  // Beyond it every step hits with the same chance 1 / kRandRange. The last
  // hit among those steps is found from the top with one geometric draw
  // (the misses before the first hit counted downwards) instead of a draw
  // per step: the same odds, without a loop as long as the maximum.
  const int32_t sameOdds = maxBonus - ownOdds;
  if (sameOdds > 0) {
    const double misses = std::floor(std::log(UniformUpToOne()) / std::log1p(-1.0 / static_cast<double>(kRandRange)));
    if (misses < static_cast<double>(sameOdds)) bonus = maxBonus - static_cast<int32_t>(misses);
  }
  return bonus;
}

MvStringT<char> MvKRNDemoEquipmentPickup::GetTooltip() {
  if (bonus < 1) return MvDemoEntity::GetTooltip();
  char digits[16];
  mvItoA(bonus, digits, 10);
  return MvStringT<char>("+") + MvStringT<char>(digits) + MvStringT<char>(" ") + MvDemoEntity::GetTooltip();
}

void MvKRNDemoEquipmentPickup::PickedUp(MvActor* picker) { PickUpWithBonus(picker, bonus); }

void MvKRNDemoEquipmentPickup::Serialize(MvBin& bin) {
  MvKRNPickup::Serialize(bin);
  if (bin.GetVersion() < kBonusVersion) return;
  bin << maxBonus;
  bin << bonus;
}
