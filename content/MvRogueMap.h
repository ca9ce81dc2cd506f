// The game's dungeon map: every level is generated on the spot from a seed.
// Rooms and round caverns are dug into a square grid sized by the level's
// density, joined by straight tunnels, cut down to their largest connected
// region, then populated from the spawn definitions and turned into the
// level mesh.
//
// Files: MvRogueMap.cpp (level flow and layout), MvRogueMapPopulate.cpp
// (monsters, widgets and pickups), MvRogueMapMesh.cpp (level settings,
// geometry, saving, configuration list, grid export).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "containers/TArray.h"
#include "game/world/MvKRNMap.h"

class MvActor;
class MvDemoEntity;
class MvKRNLevelInfo;

// Cell floor types written by the generator; they index the level's floor
// effectors.
enum eROGUEFloorType : uint32_t {
  NONE = 0,
  TunnelFloor = 1,
  CavernFloor = 2,
  RoomFloor = 3,
  TunnelWall = 4,
  CavernWall = 5,
  RoomWall = 6,
  ExitFloor = 7,
};

// The source of the level seed: the wall clock in seconds by default.
// Tests replace it to make Init reproducible; null restores the clock.
typedef unsigned (*MvRogueSeedSource)();
void mvSetRogueSeedSource(MvRogueSeedSource source);
unsigned mvRogueLevelSeed();

class MvRogueMap : public MvKRNMap {
  MV_DECLARE_SPAWNABLE(MvRogueMap, MvKRNMap)

  // 3 rooms of 6 x 6 (variance 2), 2 caverns of radius 4 (variance 2),
  // density 75.
  MvRogueMap();
  MvRogueMap(const MvRogueMap&) = delete;
  MvRogueMap& operator=(const MvRogueMap&) = delete;
  // Destroy, then the fields are released.
  ~MvRogueMap() override;

  // The framework part, the seven generator values (uint32 each) and the
  // pickup index list. Loading refuses (the stream's error flag) a highest
  // floor type above the exit floor, a level outside 1 to LastLevel, room
  // or cavern counts above 500 and sizes above the largest grid side.
  void Serialize(MvBin& bin) override;
  // Generates and populates the current level (level 1 for a new game);
  // always true.
  bool Init() override;
  // A pending level change unloads the objects and generates the new level;
  // then the map's objects are stepped.
  void Step(float dt) override;
  // Frees the grid, the geometry and the pickup index list, then the
  // framework part.
  void Destroy() override;
  void DebugDraw(MvRenderBase* const render) override;

  // Builds the cell layout of a level from the seed.
  void Regenerate(unsigned seed, unsigned level) override;
  // Floor and wall triangles of every dug cell and the device buffers.
  void BuildGeometry() override;
  // Side of the square grid for the counts and sizes at this density.
  int CalculateGridSize(float density) override;
  // Marks the cell as the exit hole under a floor widget (floor type 7).
  void SkipFloor(int x, int y) override;
  // Gives an exit hole's cell back the floor type it had before SkipFloor
  // marked it; nothing for a cell that is no hole.
  void RestoreFloorUnderHole(int x, int y);
  void ProcessLevelInfo(MvKRNLevelInfo* info) override;
  // Floor type 7; false off the grid.
  bool IsExitHole(int x, int y) override;
  // Writes the grid to media + "\Maps\" + local time + ".tga".
  void ExportTestMap() override;

  // Advances the hint clock and asks the application for the hint due on
  // this level (HintSchedule.cpp).
  void StepHints(float dt);
  float GetHintTimer() const { return hintTimer; }

  void SetRoomCount(unsigned count) { roomCount = count; }
  void SetCavernCount(unsigned count) { cavernCount = count; }
  // A variance below 1 is stored as 1 (it is a divisor of the size draw).
  void SetRoomSize(unsigned w, unsigned h, unsigned variance);
  void SetCavernSize(unsigned radius, unsigned variance);

  unsigned GetRoomCount() const { return roomCount; }
  unsigned GetCavernCount() const { return cavernCount; }
  float GetDensity() const { return density; }
  const TDArray<int32_t>& GetPickupIndices() const { return pickupIndices; }
  // The last level the level settings cover: the highest last level of the
  // definitions of the level-settings class; 0 when there is none.
  unsigned LastLevel() const override;

  // Spawns one pickup from the pickup index list at the position; nothing
  // when the list is empty or no entry is accepted within a bounded number
  // of draws.
  void SpawnRandomPickup(const MvVector& position);

  // Bounds of the degraded paths (a level always finishes).
  enum {
    kMaxGridSide = 512,          // largest side CalculateGridSize gives
    kPlaceTriesRelaxed = 1000,   // from here placement ignores the player distance
    kPlaceTriesFallback = 5000,  // from here placement takes the first free floor cell
    kEdgeReplacements = 1000,    // re-placements of a widget standing next to rock
    kPickupDraws = 100,          // draws of SpawnRandomPickup
  };

protected:
  // The first level-settings definition whose range holds the level,
  // spawned (null when none), after ProcessLevelInfo.
  MvKRNLevelInfo* GenerateLevelInfo();
  bool LoadConfigList() override;

  void PlaceRooms();
  void PlaceCaverns();
  void PlaceTunnels(int count);
  bool DigRoom(int x, int y);
  bool DigCavern(int x, int y);
  void DigTunnel(int x1, int x2, int y1, int y2);
  // A 6 x 6 room in the middle of a grid of at least 8 x 8, for settings
  // that dig nothing.
  void DigFallbackRoom();

  void GenerateMonsters(int count, TDArray<MvDemoEntity*>& monsters);
  void GenerateItems(int count, TDArray<MvDemoEntity*>& items, TDArray<MvDemoEntity*>& monsters);
  void GenerateWidgets();
  void PlaceEntityAtRandomPos(MvDemoEntity* entity, bool centre);
  // The cells (as indices) placement keeps from the entity: for a widget
  // every cell where another object stands on the floor, for anything else
  // the widgets' cells.
  void CellsGivenToOthers(MvDemoEntity* entity, TDArray<int>& blocked);
  bool IsEdgeCell(const MvVector& position);
  // Monsters, then staircases and chests, then pickups.
  void PopulateMap() override;

private:
  // Marks one cell dug with the floor type.
  void DigCell(int x, int y, uint32_t type);
  // The player of the running application, creating one when there is
  // none; null only when even the default class cannot be spawned.
  MvActor* EnsurePlayer();

protected:
  uint32_t roomCount;
  uint32_t cavernCount;
  uint32_t roomWidth;
  uint32_t roomHeight;
  uint32_t roomVariance;
  uint32_t cavernRadius;
  uint32_t cavernVariance;
  float density;
  TDArray<int32_t> pickupIndices;
  float hintTimer;

private:
  // Transient, not saved: per exit hole of the current grid, its cell index
  // and the floor type it had before (RestoreFloorUnderHole).
  std::vector<std::pair<int, uint32_t>> floorUnderHoles;
};
