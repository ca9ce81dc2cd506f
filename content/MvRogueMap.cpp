// MvRogueMap: level flow (Init, Step) and the cell layout (Regenerate and
// its rooms, caverns and tunnels).
#include "content/MvRogueMap.h"

#include <ctime>

#include "content/MvRogueLevelInfo.h"
#include "core/mvLog.h"
#include "core/mvRuntime.h"
#include "engine/MvApplication.h"
#include "engine/MvConfigCache.h"
#include "engine/MvEngine.h"
#include "game/world/MvKRNPlayer.h"

namespace {

// The one dug-cell label the region clean-up floods.
const int kDugFlags = 0x10000;

// Seconds of wall-clock time, so levels generated within the same second get the same layout.
unsigned WallClockSeed() { return static_cast<unsigned>(std::time(nullptr)); }

MvRogueSeedSource gSeedSource = &WallClockSeed;

}  // namespace

// A null source restores the wall-clock seed, so the pointer is never null.
void mvSetRogueSeedSource(MvRogueSeedSource source) { gSeedSource = source ? source : &WallClockSeed; }

unsigned mvRogueLevelSeed() { return gSeedSource(); }

// Three rooms of 6x6 and two caverns of radius 4, each size varying by 2, at density 75.
MvRogueMap::MvRogueMap()
    : roomCount(3),
      cavernCount(2),
      roomWidth(6),
      roomHeight(6),
      roomVariance(2),
      cavernRadius(4),
      cavernVariance(2),
      density(75.0f),
      hintTimer(0.0f) {}

MvRogueMap::~MvRogueMap() { MvRogueMap::Destroy(); }

void MvRogueMap::SetRoomSize(unsigned w, unsigned h, unsigned variance) {
  roomWidth = w;
  roomHeight = h;
  // At least 1: DigRoom takes mvRand() modulo twice the variance, which would otherwise be modulo
  // zero.
  roomVariance = variance < 1 ? 1 : variance;
}

void MvRogueMap::SetCavernSize(unsigned radius, unsigned variance) {
  cavernRadius = radius;
  cavernVariance = variance < 1 ? 1 : variance;
}

// ---- Level flow -------------------------------------------------------------------------

MvActor* MvRogueMap::EnsurePlayer() {
  MvApplication* app = krnApp();
  MvActor* player = app ? app->GetPlayer() : nullptr;
  // An existing player is kept across levels.
  if (player) return player;
  // The configured player class comes from data: only a player is kept.
  MvStringT<char> type;
  MvConfigCache* config = Engine().GetConfig();
  if (config && config->GetString("KRN", "PlayerTypes", type)) {
    MvDemoEntity* spawned = SpawnScripted(type);
    // The configured type may spawn something that is not a player; it is destroyed and freed
    // instead of joining the map.
    if (spawned && !spawned->SafeCast(&MvKRNPlayer::Type)) {
      mvLogPrintf("ERROR: Failed to spawn unknown type %s", type.c_str());
      spawned->Destroy();
      delete spawned;
      spawned = nullptr;
    }
    if (spawned) {
      AddObject(spawned);
      player = static_cast<MvActor*>(spawned->SafeCast(&MvActor::Type));
    }
  }
  if (!player) {
    // Fallback when the config names no type or its spawn failed: the framework player,
    // initialised here, unlike the scripted spawn.
    MvKRNPlayer* fallback = Engine().Spawn<MvKRNPlayer>("MvKRNPlayer");
    if (fallback) {
      fallback->Init();
      AddObject(fallback);
      player = fallback;
    }
  }
  return player;
}

bool MvRogueMap::Init() {
  // A fresh start begins at level 1; a level change keeps the level already set.
  if (!changingLevel) level = 1;
  // The level is made from one version of the configuration files, opened
  // once.
  HoldConfigFiles();
  LoadObjectConfig();
  MvKRNLevelInfo* info = GenerateLevelInfo();
  // The layout comes before the player, who is then put on a random cell of the new grid.
  Regenerate(mvRogueLevelSeed(), level);

  MvActor* player = EnsurePlayer();
  MvKRNPlayer* krnPlayer = player ? static_cast<MvKRNPlayer*>(player->SafeCast(&MvKRNPlayer::Type)) : nullptr;
  // Levels 1, 11, 21 and so on start a new world for the player.
  if ((level - 1) % 10 == 0 && krnPlayer) krnPlayer->OnWorldChange();

  if (info) {
    if (MvRogueLevelInfo* rogueInfo = static_cast<MvRogueLevelInfo*>(info->SafeCast(&MvRogueLevelInfo::Type))) {
      // Specials go on before the info joins the map; ApplySpecial ignores a null player.
      rogueInfo->ApplySpecial(krnPlayer);
    }
    AddObject(info);
  }

  if (player) {
    MvVector p(0.0f, 0.0f, 0.0f);
    int x = 0;
    int y = 0;
    CellRandom(x, y);
    CellCentre(x, y, &p);
    p.y = player->GetDrawScale().y;
    player->Location() = p;
    player->PathTo(p);
  }

  // PopulateMap runs while the configuration files are still held; geometry and collision are
  // built from the finished cells.
  PopulateMap();
  ReleaseConfigFiles();
  BuildGeometry();
  BuildCollisionSet();
  hintTimer = 0.0f;
  fillColumn = 0;
  changingLevel = false;
  return true;
}

void MvRogueMap::Step(float dt) {
  // A pending level change happens at the start of the frame: the old level is unloaded and Init
  // builds the next one before hints and the base step run.
  if (changingLevel) {
    Unload();
    Init();
  }
  StepHints(dt);
  MvMap::Step(dt);
}

// ---- Layout -------------------------------------------------------------------------------

void MvRogueMap::Regenerate(unsigned seed, unsigned newLevel) {
  // A seed and level give the same layout only while every mvRand call below keeps its order.
  hintTimer = 0.0f;
  level = newLevel;
  mvSeedRand(seed);
  pathNodes.RemoveAll();

  // Sizes set through SetRoomSize and SetCavernSize are overwritten here, before the grid is
  // sized. Room and cavern counts are not reset, so counts lowered by PlaceRooms or PlaceCaverns
  // stay lowered.
  roomWidth = 6;
  roomHeight = 6;
  cavernVariance = 2;
  roomVariance = 2;
  cavernRadius = 4;

  const int side = CalculateGridSize(density);
  InitGrid(side, side);
  ZeroGrid();
  // Hole records are keyed by cell index in the old grid and are dropped with it.
  floorUnderHoles.clear();

  PlaceRooms();
  PlaceCaverns();
  bool dug = false;
  for (int i = 0; i < cells.GetCount() && !dug; ++i) dug = cells[i].IsOccupied();
  // Rooms and caverns can all fail to fit; the level then gets one fixed room.
  if (!dug) DigFallbackRoom();

  // Signed: fewer than five rooms and caverns dig no tunnel.
  PlaceTunnels(static_cast<int>(roomCount) + static_cast<int>(cavernCount) - 4);

  RemoveIsolatedAreas();
  ShrinkToFit();
  MvKRNMap::Regenerate(seed, newLevel);
}

int MvRogueMap::CalculateGridSize(float levelDensity) {
  float useDensity = levelDensity;
  // Also catches NaN: a density below 1 would divide by (almost) zero.
  if (!(useDensity >= 1.0f)) {
    mvLogPrintf("WARNING: Level density %f below 1; using 1", static_cast<double>(levelDensity));
    useDensity = 1.0f;
  }
  // With the defaults: 3.1415927 x 16 x 2 is about 100.5, plus 6 x 6 x 3 = 108, gives 208.5;
  // divided by 75, times 100, plus 1 is about 279, so the side is 16.
  const float area = mvPow(static_cast<float>(cavernRadius), 2.0f) * 3.1415927f * static_cast<float>(cavernCount) +
                     static_cast<float>(roomWidth * roomHeight * roomCount);
  const double side = mvSQRT(static_cast<double>(area / useDensity * 100.0f + 1.0f));
  // Also taken for a NaN side, which is capped as well.
  if (!(side < static_cast<double>(kMaxGridSide))) {
    mvLogPrintf("WARNING: Grid side %f capped at %i", side, static_cast<int>(kMaxGridSide));
    return kMaxGridSide;
  }
  return static_cast<int>(side);
}

void MvRogueMap::PlaceRooms() {
  unsigned placed = 0;
  int64_t tries = 0;
  while (placed < roomCount) {
    ++tries;
    // y is drawn before x; swapping them changes every layout for a given seed.
    const int y = mvRand() % height;
    const int x = mvRand() % width;
    if (DigRoom(x, y)) {
      ++placed;
    } else if (tries > 1000 * static_cast<int64_t>(roomCount)) {
      roomCount = placed;
      break;
    }
  }
}

void MvRogueMap::PlaceCaverns() {
  unsigned placed = 0;
  int64_t tries = 0;
  while (placed < cavernCount) {
    ++tries;
    const int y = mvRand() % height;
    const int x = mvRand() % width;
    if (DigCavern(x, y)) {
      ++placed;
    } else if (tries > 1000 * static_cast<int64_t>(cavernCount)) {
      cavernCount = placed;
      break;
    }
  }
}

void MvRogueMap::DigCell(int x, int y, uint32_t type) {
  MvKRNCell* cell = GetCell(x, y);
  if (!cell) return;
  cell->SetValid(true);
  // Replaces all flags with the single dug label the region clean-up floods.
  cell->SetFlags(kDugFlags);
  cell->SetFloorType(type);
}

bool MvRogueMap::DigRoom(int x, int y) {
  // Bounds in signed integers: the fields are unsigned.
  const int v = static_cast<int>(roomVariance);
  // Width and height range over size minus variance to size plus variance minus 1: with 6 and 2,
  // from 4 to 7.
  const int w = static_cast<int>(static_cast<unsigned>(mvRand()) % (2u * roomVariance)) + static_cast<int>(roomWidth) - v;
  const int h =
      static_cast<int>(static_cast<unsigned>(mvRand()) % (2u * roomVariance)) + static_cast<int>(roomHeight) - v;
  const int x0 = x < 1 ? 0 : x - 1;
  // The room grows up from row y. With x 5, y 10, w 4, h 4 it digs rows 7..10, columns 5..8, once
  // rows 6..11, columns 4..9 are found undug, so a room never touches earlier dug cells.
  if (x0 + w + 2 > width || (y + 1) + h + 2 > height || y - h - 1 < 0) return false;
  for (int cy = y - h; cy <= y + 1; ++cy) {
    for (int cx = x0; cx <= x0 + w + 1; ++cx) {
      MvKRNCell* cell = GetCell(cx, cy);
      if (cell && cell->IsOccupied()) return false;
    }
  }
  for (int cy = y - h + 1; cy <= y; ++cy) {
    for (int cx = x; cx <= x + w - 1; ++cx) DigCell(cx, cy, RoomFloor);
  }
  return true;
}

bool MvRogueMap::DigCavern(int x, int y) {
  const int v = static_cast<int>(cavernVariance);
  const int r =
      static_cast<int>(static_cast<unsigned>(mvRand()) % (2u * cavernVariance)) + static_cast<int>(cavernRadius) - v;
  if (x + r + 1 > width - 1 || y + r + 1 > height - 1 || x - (r + 1) < 0 || y - (r + 1) < 0) return false;
  const int margin = (r + 1) * (r + 1);
  for (int cy = y - r - 1; cy <= y + r + 1; ++cy) {
    for (int cx = x - r - 1; cx <= x + r + 1; ++cx) {
      if ((cx - x) * (cx - x) + (cy - y) * (cy - y) > margin) continue;
      MvKRNCell* cell = GetCell(cx, cy);
      if (cell && cell->IsOccupied()) return false;
    }
  }
  for (int cy = y - r; cy <= y + r; ++cy) {
    for (int cx = x - r; cx <= x + r; ++cx) {
      if ((cx - x) * (cx - x) + (cy - y) * (cy - y) <= r * r) DigCell(cx, cy, CavernFloor);
    }
  }
  return true;
}

void MvRogueMap::DigFallbackRoom() {
  mvLogPrintf("WARNING: No room or cavern fitted the level; digging one room");
  // The grid becomes a square of at least 8 so the 6x6 room keeps a rim: with side 8 it digs rows
  // and columns 1..6.
  const int side = width < 8 ? 8 : width;
  if (side != width || side != height) InitGrid(side, side);
  const int x0 = (side - 6) / 2;
  const int y0 = (side - 6) / 2;
  for (int y = y0; y < y0 + 6; ++y) {
    for (int x = x0; x < x0 + 6; ++x) DigCell(x, y, RoomFloor);
  }
  // Only the room count changes; tunnels are then planned from 1 plus the cavern count.
  roomCount = 1;
}

void MvRogueMap::PlaceTunnels(int count) {
  if (count <= 0) return;
  int dug = 0;
  int64_t failures = 0;
  while (dug < count) {
    int x = 0;
    int y = 0;
    CellRandom(x, y);
    MvKRNCell* startCell = GetCell(x, y);
    // 0 and 1 walk along y, 2 and 3 along x.
    const int direction = mvRand() % 4;
    bool found = false;
    int sx = x, sy = y, ex = x, ey = y;
    // A random cell on rock cannot start a tunnel and counts as a failure.
    if (startCell && startCell->IsOccupied()) {
      // Steps along the line: (dx, dy) and the last coordinate examined.
      int dx = 0, dy = 0;
      switch (direction) {
        case 0: dy = -1; break;
        case 1: dy = 1; break;
        case 2: dx = -1; break;
        default: dx = 1; break;
      }
      auto inside = [&](int cx, int cy) {
        switch (direction) {
          case 0: return cy >= 1;
          case 1: return cy <= height - 1;
          case 2: return cx >= 1;
          default: return cx <= width - 1;
        }
      };
      int cx = x + dx;
      int cy = y + dy;
      // Walk out of the start region.
      while (inside(cx, cy) && GetCell(cx, cy) && GetCell(cx, cy)->IsOccupied()) {
        cx += dx;
        cy += dy;
      }
      if (inside(cx, cy)) {
        // The last dug cell of the start region, where the tunnel begins.
        sx = cx - dx;
        sy = cy - dy;
        // Cross the rock up to the next dug cell.
        while (inside(cx, cy) && GetCell(cx, cy) && !GetCell(cx, cy)->IsOccupied()) {
          cx += dx;
          cy += dy;
        }
        // Starting in a room over columns 3..7 on row 5 and walking towards +x, sx is 7; if column
        // 12 is the next dug cell, ex is 12 and DigTunnel digs columns 8..11.
        if (inside(cx, cy) && GetCell(cx, cy)) {
          ex = cx;
          ey = cy;
          found = true;
        }
      }
    }
    if (found) {
      ++dug;
      DigTunnel(sx, ex, sy, ey);
    } else if (++failures > 1000 * static_cast<int64_t>(count)) {
      break;
    }
  }
}

// Arguments are x1, x2, y1, y2, not two points. Unequal x digs a row at y1, otherwise a column at
// x1, so the ends must share one coordinate; both ends are left as they are.
void MvRogueMap::DigTunnel(int x1, int x2, int y1, int y2) {
  if (x1 != x2) {
    if (x1 > x2) {
      const int t = x1;
      x1 = x2;
      x2 = t;
    }
    for (int x = x1 + 1; x < x2; ++x) DigCell(x, y1, TunnelFloor);
  } else {
    if (y1 > y2) {
      const int t = y1;
      y1 = y2;
      y2 = t;
    }
    for (int y = y1 + 1; y < y2; ++y) DigCell(x1, y, TunnelFloor);
  }
}

void MvRogueMap::SkipFloor(int x, int y) {
  MvKRNCell* cell = GetCell(x, y);
  if (!cell) return;
  // Only the first conversion records the floor, keyed by row-major index, so marking a hole twice
  // keeps its original floor rather than recording ExitFloor.
  if (cell->GetFloorType() != ExitFloor) floorUnderHoles.emplace_back(y * width + x, cell->GetFloorType());
  cell->SetFloorType(ExitFloor);
}

void MvRogueMap::RestoreFloorUnderHole(int x, int y) {
  MvKRNCell* cell = GetCell(x, y);
  if (!cell) return;
  for (auto hole = floorUnderHoles.begin(); hole != floorUnderHoles.end(); ++hole) {
    // One record per cell; restoring removes it, so a second restore leaves the cell as it is.
    if (hole->first != y * width + x) continue;
    cell->SetFloorType(hole->second);
    floorUnderHoles.erase(hole);
    return;
  }
}

bool MvRogueMap::IsExitHole(int x, int y) {
  MvKRNCell* cell = GetCell(x, y);
  // False outside the grid.
  return cell && cell->GetFloorType() == ExitFloor;
}
