/*
 * Gives the dungeon's ordinary monster its behaviour on top of the framework creature. LoadScript
 * reads its body size, scaled by the game's difficulty, its strength, raised per difficulty level
 * above the first, and its corpse flag. Each Step attacks the application's player once that
 * player is visible and inside its own light radius. Killed lays the inventory out in a ring
 * through DropAt, falls back to the monster's own spot, optionally spawns a corpse and then hands
 * over to the actor's Killed.
 */
#include "content/Enemy.h"

#include <cmath>

#include "core/MvBin.h"
#include "core/mvLog.h"
#include "core/mvRuntime.h"
#include "engine/MvApplication.h"
#include "engine/MvEngine.h"
#include "engine/MvScriptDaemon.h"
#include "game/world/MvKRNMap.h"
#include "game/world/MvKRNPlayer.h"

namespace {

// Ring angles are worked out in degrees; this turns them into the radians AxisAngleRotation is
// given.
const double kDegToRad = 3.14159265358979323846 / 180.0;

// The floor type of an exit hole.
const unsigned kExitFloor = 7;

}  // namespace

Enemy::Enemy() : leavesCorpse(false), usingInventory(false) {}

Enemy::~Enemy() {}

void Enemy::Serialize(MvBin& bin) { MvKRNActor::Serialize(bin); }

// Difficulty 2 gives 1.1 and 3 gives 1.33; 1 and every other value keep the scale at 1.
float Enemy::DifficultyScale(int difficulty) {
  if (difficulty == 2) return 1.1f;
  if (difficulty == 3) return 1.33f;
  return 1.0f;
}

void Enemy::LoadScript(const char* const section, MvCfgFile* file) {
  MvKRNActor::LoadScript(section, file);
  MvScriptDaemon* daemon = Engine().Script();
  if (!file || !daemon || !section) return;
  MvGame* game = krnGame();
  const int difficulty = game ? game->getDifficulty() : MvGame::kDefaultDifficulty;
  const float f = DifficultyScale(difficulty);
  float v = 0.0f;
  MvVector size = GetDrawScale();
  // Size sets both axes and a later Width or Height replaces one of them, so Size 40 with Height
  // 60 at difficulty 3 gives 53.2 by 79.8. z becomes 0 as soon as any of these keys is read.
  if (daemon->LoadProperty(v, section, file, "Size")) size = MvVector(v * f, v * f, 0.0f);
  if (daemon->LoadProperty(v, section, file, "Width")) size = MvVector(v * f, size.y, 0.0f);
  if (daemon->LoadProperty(v, section, file, "Height")) size = MvVector(size.x, v * f, 0.0f);
  SetDrawScale(size);
  if (daemon->LoadProperty(v, section, file, "Strength")) {
    // Strength is not scaled by the factor but raised by difficulty minus one, never below 0: 5 at
    // difficulty 3 becomes 7.
    const int bonus = difficulty - 1 > 0 ? difficulty - 1 : 0;
    SetStrength(v + static_cast<float>(bonus));
  }
  // Any positive value turns the corpse on; zero or a negative value turns it off.
  if (daemon->LoadProperty(v, section, file, "LeavesCorpse")) leavesCorpse = v > 0.0f;
}

void Enemy::Step(float dt) {
  MvKRNActor::Step(dt);
  // The base step may have destroyed the monster, which must then not attack.
  if (!IsValid()) return;
  MvApplication* app = krnApp();
  MvActor* actor = app ? app->GetPlayer() : nullptr;
  MvKRNPlayer* player = actor ? static_cast<MvKRNPlayer*>(actor->SafeCast(&MvKRNPlayer::Type)) : nullptr;
  if (!player || !player->IsValid()) return;
  // The full 3D length, so a height difference counts against the light radius too.
  const float distance = (player->Location() - Location()).Size();
  if (distance <= player->GetLightRadius() && CanSee(player)) Attack(player);
}

void Enemy::UseInventory() {
  // Re-entered while an item is in use: returning here keeps the nested call from using a second
  // item.
  if (usingInventory) return;
  const int slot = inventory.GetSlotContainingNativeBase(MvStringT<char>("Food"));
  // A negative slot means no food is carried.
  if (slot < 0) return;
  usingInventory = true;
  inventory.UseItem(slot);
  usingInventory = false;
}

void Enemy::ReEquip() { EquipBestWeapon(); }

bool Enemy::DropAt(int slot, MvVector q) {
  MvKRNMap* map = krnMap();
  MvKRNCell* cell = map ? map->GetCell(&q) : nullptr;
  // No map, a point outside the grid or an undug cell refuses the drop, so the caller can try
  // elsewhere.
  if (!cell || !cell->IsOccupied()) return false;
  if (cell->GetFloorType() == kExitFloor) {
    // Nothing lies on an exit hole: one cell nearer the camera. Normalise
    // leaves a zero vector alone, so a camera right above q moves nothing.
    MvApplication* app = krnApp();
    MvVector u = app ? app->Camera().Location() - q : MvVector();
    u.Normalise();
    // Only the horizontal parts of the 3D unit vector are used, so the step shrinks as the camera
    // rises: at 45 degrees of elevation it is about 0.71 of a cell.
    q += MvVector(u.x * map->GridScale(), 0.0f, u.z * map->GridScale());
  }
  inventory.DropItem(slot, q, true);
  return true;
}

void Enemy::Killed(const MvStringT<char>& killer) {
  UnEquipAll();
  const MvVector width(GetDrawScale());
  const int carried = inventory.GetNumberOfItems();
  // Most monsters carry nothing: the ring is only laid out for a load.
  if (carried > 0) {
    // With 4 items the step is 90 degrees; each pass turns the whole ring by a random phase in [0,
    // step).
    const float step = 360.0f / static_cast<float>(carried);
    MvVector offset(0.0f, 0.0f, 0.5f * width.x);
    int k = 0;
    // Capped: a monster wider than its surroundings may find no drop point
    // on dug floor at any angle.
    for (int pass = 0; pass < kMaxDropPasses && inventory.GetNumberOfItems() > 0; ++pass) {
      const float phase = mvRandRangeF(0.0f, step);
      for (int slot = 0; slot < inventory.GetNumberOfSlots(); ++slot) {
        for (int j = 0; j < inventory.GetNumItemsInSlot(slot); ++j) {
          // The first item lies half a width away along z; k keeps counting across passes, so
          // every later item continues round the ring at 1.25 widths.
          DropAt(slot, Location() + offset);
          ++k;
          offset = MvVector(0.0f, 0.0f, 1.25f * width.x);
          offset.AxisAngleRotation(MvVector(0.0f, 1.0f, 0.0f),
                                   (static_cast<double>(k) * step + phase) * kDegToRad);
        }
      }
    }
    // What the ring could not place goes down where the monster stood.
    for (int slot = 0; slot < inventory.GetNumberOfSlots(); ++slot) {
      // n is the slot's count at the start; the first refused drop ends the slot, since the same
      // spot would refuse again.
      for (int n = inventory.GetNumItemsInSlot(slot); n > 0; --n) {
        if (!DropAt(slot, Location())) break;
      }
    }
    if (inventory.GetNumberOfItems() > 0) {
      mvLogPrintf("WARNING: %s could not drop %i items", GetName(), inventory.GetNumberOfItems());
    }
  }

  if (leavesCorpse) {
    MvKRNMap* map = krnMap();
    // The corpse is the scripted type named after the monster plus PickupDead, so a monster named
    // Rat spawns RatPickupDead.
    MvDemoEntity* corpse = map ? map->SpawnScripted(MvStringT<char>(GetName()) + MvStringT<char>("PickupDead")) : nullptr;
    if (corpse) {
      map->AddObject(corpse);
      corpse->Location() = Location();
      // Placed after AddObject, on the monster's spot, with its height set to the corpse's own
      // draw-scale height.
      corpse->Location().y = corpse->GetDrawScale().y;
    }
  }
  // Called last, so the drops and the corpse still read the monster's location.
  MvActor::Killed(killer);
}
