// MvRogueMap: population of a generated level from the spawn definitions:
// monsters, then staircases and chests, then pickups (some handed to the
// monsters that can carry them).
#include <cstring>

#include "content/MvRogueMap.h"
#include "core/mvLog.h"
#include "core/mvRuntime.h"
#include "engine/MvApplication.h"
#include "engine/MvEngine.h"
#include "engine/MvObjectMgr.h"
#include "engine/MvPickup.h"
#include "game/world/MvKRNActor.h"
#include "game/world/MvKRNWidget.h"

namespace {

// The content classes of the staircase, chest and monster families are
// tested by name: they are registered by this library's other parts.
dtiClass gEnemyRecord("Enemy", nullptr);
// These records are matched with IsA: GenerateWidgets uses the staircase and chest records to pick
// the widgets that must stand away from the walls, and PlaceEntityAtRandomPos uses the enemy
// record to keep monsters away from the player.
dtiClass gStaircaseRecord("Staircase", nullptr);
dtiClass gChestRecord("Chest", nullptr);

// Exact, case-sensitive comparison of the definition's native type with the first count names;
// count must not exceed the length of the table passed.
bool NativeIs(const _KRNObjSpawnDef& def, const char* const* names, int count) {
  for (int i = 0; i < count; ++i) {
    if (std::strcmp(def.nativeType, names[i]) == 0) return true;
  }
  return false;
}

// Native types of the three families; each call site passes the table's length (3, 2 and 2) as the
// count.
const char* const kMonsterTypes[] = {"Enemy", "MvKRNActor", "FinalBoss"};
const char* const kPickupTypes[] = {"MvKRNPickup", "MvKRNDemoEquipmentPickup"};
const char* const kWidgetTypes[] = {"Staircase", "Chest"};

// Both ends are inclusive: a definition with Levels {2, 4} takes levels 2, 3 and 4.
bool InRange(const _KRNObjSpawnDef& def, unsigned level) {
  const int32_t l = static_cast<int32_t>(level);
  return def.Levels[0] <= l && l <= def.Levels[1];
}

// False for anything that is no widget; only a widget that reports lying on the floor counts.
bool IsFloorWidget(MvDemoEntity* entity) {
  MvKRNWidget* widget = static_cast<MvKRNWidget*>(entity->SafeCast(&MvKRNWidget::Type));
  return widget && widget->IsFloor();
}

}  // namespace

// The monster count comes from the dug areas and the difficulty, with integer division first: 3
// rooms and 2 caverns give a = 5, so difficulty 0 gives 2, 1 gives 2, 2 gives 3 and anything
// higher gives 4; items get m + 2d + 2, which is 6 at difficulty 1. Monsters come before widgets
// so a widget keeps off their cells, and before items so items can be handed to them.
void MvRogueMap::PopulateMap() {
  MvGame* game = krnGame();
  const int d = game ? game->getDifficulty() : MvGame::kDefaultDifficulty;
  const unsigned a = roomCount + cavernCount;
  unsigned m = 0;
  switch (d) {
    case 0: m = a / 2; break;
    case 1: m = (a / 3) * 2; break;
    case 2: m = (a / 3) * 3; break;
    default: m = (a / 3) * 4; break;
  }
  TDArray<MvDemoEntity*> monsters;
  TDArray<MvDemoEntity*> items;
  GenerateMonsters(static_cast<int>(m), monsters);
  GenerateWidgets();
  GenerateItems(static_cast<int>(m) + 2 * d + 2, items, monsters);
  // This runs after the hand-out in GenerateItems, so each actor among the monsters equips its
  // best weapon, which may be an item it was just handed.
  for (int i = 0; i < monsters.GetCount(); ++i) {
    MvKRNActor* actor = static_cast<MvKRNActor*>(monsters[i]->SafeCast(&MvKRNActor::Type));
    if (actor) actor->EquipBestWeapon();
  }
}

// Candidates are monster definitions in this level's range that are not marked NoAutoSpawn. Each
// one with rarity 0 is spawned once, outside the count; the rest are drawn at random for at most 2
// × count draws, so a count of 0 draws nothing.
void MvRogueMap::GenerateMonsters(int count, TDArray<MvDemoEntity*>& monsters) {
  TDArray<int> candidates;
  for (int i = 0; i < objConfig.GetNumTypes(); ++i) {
    const _KRNObjSpawnDef def = objConfig.GetType(i);
    if (NativeIs(def, kMonsterTypes, 3) && InRange(def, level) && def.NoAutoSpawn == 0) candidates.Add(i);
  }
  auto spawn = [&](const _KRNObjSpawnDef& def) {
    MvDemoEntity* monster = SpawnScripted(MvStringT<char>(def.name));
    if (!monster) return;
    PlaceEntityAtRandomPos(monster, false);
    monsters.Add(monster);
  };
  for (int i = 0; i < candidates.GetCount(); ++i) {
    const _KRNObjSpawnDef def = objConfig.GetType(candidates[i]);
    if (def.Rarity == 0.0f) spawn(def);
  }
  int spawned = 0;
  int tries = 0;
  while (tries < 2 * count && candidates.GetCount() > 0) {
    // A draw spawns when r reaches the rarity: rarity 0.25 passes about three draws in four,
    // rarity 1 almost never, and a negative rarity is never spawned by either loop.
    const float r = mvRandRangeF(0.0f, 1.0f);
    const int k = mvRand() % candidates.GetCount();
    const _KRNObjSpawnDef def = objConfig.GetType(candidates[k]);
    // A monster's rarity is the chance of turning it down.
    if (def.Rarity > 0.0f && def.Rarity <= r) {
      spawn(def);
      // This counts accepted draws, including those whose spawn failed, so fewer than count
      // monsters may come out.
      ++spawned;
    }
    ++tries;
    if (spawned >= count) break;
  }
}

void MvRogueMap::GenerateItems(int count, TDArray<MvDemoEntity*>& items, TDArray<MvDemoEntity*>& monsters) {
  TDArray<int> candidates;
  for (int i = 0; i < objConfig.GetNumTypes(); ++i) {
    const _KRNObjSpawnDef def = objConfig.GetType(i);
    if (NativeIs(def, kPickupTypes, 2) && InRange(def, level) && def.NoAutoSpawn == 0) candidates.Add(i);
  }
  auto spawn = [&](const _KRNObjSpawnDef& def) {
    MvDemoEntity* item = SpawnScripted(MvStringT<char>(def.name));
    if (!item) return;
    PlaceEntityAtRandomPos(item, false);
    items.Add(item);
  };
  for (int i = 0; i < candidates.GetCount(); ++i) {
    const _KRNObjSpawnDef def = objConfig.GetType(candidates[i]);
    if (def.Rarity == 0.0f) spawn(def);
  }
  // With a count of 0 or below, only the rarity-0 items appear.
  if (count > 0) {
    int spawned = 0;
    int tries = 0;
    while (tries < 6 * count && candidates.GetCount() > 0) {
      // Unlike monsters, a draw here is taken when r is at most the rarity: rarity 0.25 passes
      // about one draw in four.
      const float r = mvRandRangeF(0.0f, 1.0f);
      const int k = mvRand() % candidates.GetCount();
      const _KRNObjSpawnDef def = objConfig.GetType(candidates[k]);
      // An item's rarity is the chance of taking it.
      if (def.Rarity > 0.0f && r <= def.Rarity) {
        spawn(def);
        ++spawned;
      }
      ++tries;
      if (spawned >= count) break;
    }
  }
  // Hand items to monsters that can carry them.
  for (int i = 0; i < items.GetCount(); ++i) {
    MvPickup* pickup = static_cast<MvPickup*>(items[i]->SafeCast(&MvPickup::Type));
    if (!pickup) continue;
    MvStringT<char> type = pickup->GetItemType();
    // Carriers are the monsters that are actors and can carry this item type; an item that no
    // monster can carry stays where it was placed.
    TDArray<MvKRNActor*> carriers;
    for (int j = 0; j < monsters.GetCount(); ++j) {
      MvKRNActor* actor = static_cast<MvKRNActor*>(monsters[j]->SafeCast(&MvKRNActor::Type));
      if (actor && actor->CanCarry(type)) carriers.Add(actor);
    }
    if (carriers.GetCount() == 0) continue;
    int k = mvRand() % carriers.GetCount();
    // When the first drawn carrier reports inventory slots, one more draw is taken, which may land
    // on the same monster.
    if (carriers[k]->Inventory().GetNumberOfSlots() > 0) k = mvRand() % carriers.GetCount();
    // The item, already placed and added to the map, is handed over; it stays in items.
    pickup->PickedUp(carriers[k]);
  }
}

// Every staircase and chest definition in this level's range is spawned once, with no rarity draw
// and no NoAutoSpawn test, and placed at a cell centre.
void MvRogueMap::GenerateWidgets() {
  for (int i = 0; i < objConfig.GetNumTypes(); ++i) {
    const _KRNObjSpawnDef def = objConfig.GetType(i);
    if (!NativeIs(def, kWidgetTypes, 2) || !InRange(def, level)) continue;
    MvDemoEntity* widget = SpawnScripted(MvStringT<char>(def.name));
    if (!widget) continue;
    PlaceEntityAtRandomPos(widget, true);
    // Only staircases and chests are moved off cells beside undug rock; a widget of another class
    // keeps its first spot.
    if (!widget->IsA(gStaircaseRecord) && !widget->IsA(gChestRecord)) continue;
    int moves = 0;
    while (IsEdgeCell(widget->Location())) {
      // After kEdgeReplacements (1000) re-placements the widget stays next to the wall, so the
      // level still finishes.
      if (++moves > kEdgeReplacements) {
        mvLogPrintf("WARNING: No cell away from the walls for %s; it stays next to one", def.name);
        break;
      }
      PlaceEntityAtRandomPos(widget, true);
    }
  }
}

// Cells are stored as y × width + x; an object off the grid adds nothing, and two objects on one
// cell add that cell twice. The entity itself is never counted.
void MvRogueMap::CellsGivenToOthers(MvDemoEntity* entity, TDArray<int>& blocked) {
  blocked.RemoveAll();
  const bool widget = entity->SafeCast(&MvKRNWidget::Type) != nullptr;
  MvObjectMgr& held = Objects();
  for (int slot = 0; slot < held.GetNumSlots(); ++slot) {
    MvGameObj* object = held.GetSlotObject(slot);
    // What stands on the floor: objects drawn by the map (not the level
    // settings, not what is carried).
    if (object == entity || !object->IsValid() || !object->GetDrawnByMap()) continue;
    // The rarer class first: most objects are no widget.
    if (!widget && !object->SafeCast(&MvKRNWidget::Type)) continue;
    // Only entities block cells; other game objects are passed over.
    if (!object->SafeCast(&MvDemoEntity::Type)) continue;
    int x = 0;
    int y = 0;
    const MvVector at = object->Location();
    if (GetCell(x, y, &at)) blocked.Add(y * width + x);
  }
}

// Draws random cells until one passes every test, dropping tests as tries grow: the collision
// check from try 200, the distance from the player from try 1000, and from try 5000 a scan
// replaces the draws. For example, gridScale 2 keeps enemies at least 10 units, five cells, from
// the player.
void MvRogueMap::PlaceEntityAtRandomPos(MvDemoEntity* entity, bool centre) {
  if (!entity || width <= 0 || height <= 0) return;
  MvVector p(0.0f, 0.0f, 0.0f);
  int x = mvRand() % width;
  int y = mvRand() % height;
  float radius = entity->GetDrawScale().x;
  // Widgets get a collision radius of at least one cell plus one unit.
  if (entity->SafeCast(&MvKRNWidget::Type) && gridScale + 1.0f > radius) radius = gridScale + 1.0f;
  const bool enemy = entity->IsA(gEnemyRecord);
  MvApplication* app = krnApp();
  MvActor* player = app ? app->GetPlayer() : nullptr;
  const MvVector q = player ? player->Location() : MvVector(0.0f, 0.0f, 0.0f);
  const float minDistance = 5.0f * gridScale;
  // A widget's cell is given to nothing else: a widget takes no cell where
  // something stands, and nothing takes a widget's cell (the widget would
  // take the clicks meant for it).
  TDArray<int> blocked;
  CellsGivenToOthers(entity, blocked);
  // A linear scan of the blocked indices, run once per tested cell.
  auto isBlocked = [&](int cx, int cy) {
    for (int i = 0; i < blocked.GetCount(); ++i) {
      if (blocked[i] == cy * width + cx) return true;
    }
    return false;
  };

  int tries = 0;
  for (;; ++tries) {
    if (tries >= kPlaceTriesFallback) {
      // No spot passed the tests: the first free floor cell will do.
      mvLogPrintf("WARNING: No free spot found for %s; placed on the first free floor cell", entity->GetName());
      bool found = false;
      // Pass 0 takes only unblocked cells, pass 1 any dug cell that is no exit hole; when both
      // passes find nothing, the last drawn cell is used.
      for (int pass = 0; pass < 2 && !found; ++pass) {
        for (int cy = 0; cy < height && !found; ++cy) {
          for (int cx = 0; cx < width && !found; ++cx) {
            MvKRNCell* cell = GetCell(cx, cy);
            // A cell of its own first; shared only when there is none.
            if (cell && cell->IsOccupied() && !ShouldSkipFloor(cx, cy) && (pass == 1 || !isBlocked(cx, cy))) {
              x = cx;
              y = cy;
              found = true;
            }
          }
        }
      }
      CellCentre(x, y, &p);
      break;
    }
    // RandomPointInCell must run first: it fills p, which the collision and distance tests read.
    bool ok = RandomPointInCell(x, y, &p);
    ok = ok && !ShouldSkipFloor(x, y);
    ok = ok && !isBlocked(x, y);
    ok = ok && (tries >= 200 || PointCheck(p, radius, static_cast<eCollideFlags>(7), nullptr));
    ok = ok && (!enemy || !player || tries >= kPlaceTriesRelaxed || (p - q).Size() >= minDistance);
    if (ok) break;
    x = mvRand() % width;
    y = mvRand() % height;
  }
  // Said once the spot is chosen: a spot drawn after the distance was given
  // up may still lie far enough.
  const float distance = (p - q).Size();
  // For example, 6 units with gridScale 2 is logged as 3.0 cells.
  if (enemy && player && distance < minDistance) {
    mvLogPrintf(
        "WARNING: No free spot 5 cells from the player for %s; placed %.1f cells from it after %i refused spots",
        entity->GetName(), static_cast<double>(distance / gridScale), tries);
  }
  // Snapping to the centre happens after the tests, which checked the random point rather than the
  // centre.
  if (centre) CellCentre(x, y, &p);
  // Everything except floor widgets is lifted to the height of its draw scale.
  if (!IsFloorWidget(entity)) p.y = entity->GetDrawScale().y;
  // ID -1 marks an entity not yet added to the map, which has no hole to move.
  if (entity->GetID() != -1 && IsFloorWidget(entity)) {
    // A floor widget moved on the map takes its exit hole along.
    int oldX = 0;
    int oldY = 0;
    const MvVector old = entity->Location();
    if (GetCell(oldX, oldY, &old) && (oldX != x || oldY != y)) {
      RestoreFloorUnderHole(oldX, oldY);
      SkipFloor(x, y);
    }
  }
  entity->Location() = p;
  // Added only once: re-placing an entity that is already added just moves it.
  if (entity->GetID() == -1) AddObject(entity);
  // The actor's path target is set to its new spot.
  if (MvActor* actor = static_cast<MvActor*>(entity->SafeCast(&MvActor::Type))) actor->PathTo(p);
}

// Checks the 3 × 3 block around the cell, the cell itself included; neighbours off the grid do not
// count.
bool MvRogueMap::IsEdgeCell(const MvVector& position) {
  int x = 0;
  int y = 0;
  GetCell(x, y, &position);
  for (int dx = -1; dx <= 1; ++dx) {
    for (int dy = -1; dy <= 1; ++dy) {
      MvKRNCell* cell = GetCell(x + dx, y + dy);
      if (cell && !cell->IsOccupied()) return true;
    }
  }
  return false;
}

// Each of at most kPickupDraws (100) draws takes a random list entry, and an index outside the
// definitions spends a draw. An entry is accepted when mvRand() / 32767 falls below its rarity, so
// a rarity of 0 or below never passes.
void MvRogueMap::SpawnRandomPickup(const MvVector& position) {
  int chosen = -1;
  for (int draws = 0; draws < kPickupDraws; ++draws) {
    if (pickupIndices.GetCount() == 0) return;
    const int k = mvRand() % pickupIndices.GetCount();
    const int i = pickupIndices[k];
    if (i < 0 || i >= objConfig.GetNumTypes()) continue;
    const float r = static_cast<float>(mvRand()) / 32767.0f;
    if (r < objConfig.GetType(i).Rarity) {
      chosen = i;
      break;
    }
  }
  if (chosen < 0) return;
  MvDemoEntity* pickup = SpawnScripted(MvStringT<char>(objConfig.GetType(chosen).name));
  if (!pickup) return;
  // No placement tests are made: the pickup is put at the given position, at the height of its
  // draw scale.
  AddObject(pickup);
  pickup->Location() = position;
  pickup->Location().y = pickup->GetDrawScale().y;
}
