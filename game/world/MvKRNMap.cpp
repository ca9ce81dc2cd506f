// The dungeon map's grid, cells and coordinates, its life across levels,
// spawning by definition name and by mutator command, and its save form.
#include "game/world/MvKRNMap.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/MvBin.h"
#include "core/MvCfgFile.h"
#include "core/MvFile.h"
#include "core/mvLog.h"
#include "core/mvRuntime.h"
#include "engine/MvApplication.h"
#include "engine/MvEngine.h"
#include "engine/MvMiniMap.h"
#include "engine/MvScriptDaemon.h"
#include "engine/ui/MvHUD.h"
#include "game/frontend/MvKRNUIDialog.h"
#include "game/world/MvKRNActor.h"
#include "game/world/MvKRNMath.h"
#include "game/world/MvKRNWidget.h"

MV_IMPLEMENT_SPAWNABLE(MvKRNMap, MvMap)

// The fewest bytes a saved cell (its object part: reserved word, destroyed
// byte, name length) and a saved vertex take: counts read from a save are
// checked against them.
template <>
struct TArchiveMinBytes<MvKRNCell, void> {
  static constexpr int64_t value = 9;
};
template <>
struct TArchiveMinBytes<MvKRNFloorVertex, void> {
  static constexpr int64_t value = 28;
};

namespace {

const char kInterludeState[] = "MvKRNGameStateInterlude";
const char kLoadGameMenuState[] = "MvKRNGameStateLoadGameMenu";

// The map whose Serialize is reading its objects; objects being loaded find
// their map through krnMap() before it becomes the running one.
MvKRNMap* gLoadingMap = nullptr;

// A save may not make the map allocate more cells than this.
const int64_t kMaxCells = 16 * 1024 * 1024;

// Sets the loading flag and the loading map for one scope.
class ScopedLoadingMap {
public:
  ScopedLoadingMap(MvKRNMap* map, bool& flag) : previous(gLoadingMap), flag(flag) {
    gLoadingMap = map;
    flag = true;
  }
  ~ScopedLoadingMap() {
    gLoadingMap = previous;
    flag = false;
  }
  ScopedLoadingMap(const ScopedLoadingMap&) = delete;
  ScopedLoadingMap& operator=(const ScopedLoadingMap&) = delete;

private:
  MvKRNMap* previous;
  bool& flag;
};

std::string MediaPath(const MvStringT<char>& name) {
  const MvStringT<char> media = Engine().getMediaDir();
  return std::string(media.GetLength() > 0 ? media.c_str() : "") + "\\" + (name.GetLength() > 0 ? name.c_str() : "");
}

// Whether path is MediaPath(name), without making it.
bool IsMediaPath(const std::string& path, const MvStringT<char>& name) {
  const MvStringT<char> media = Engine().getMediaDir();
  const size_t mediaLength = static_cast<size_t>(media.GetLength());
  const size_t nameLength = static_cast<size_t>(name.GetLength());
  // An empty string's text may come as a null pointer.
  const char* mediaText = mediaLength > 0 ? media.c_str() : "";
  const char* nameText = nameLength > 0 ? name.c_str() : "";
  return path.size() == mediaLength + 1 + nameLength && path.compare(0, mediaLength, mediaText, mediaLength) == 0 &&
         path[mediaLength] == '\\' && path.compare(mediaLength + 1, nameLength, nameText, nameLength) == 0;
}

}  // namespace

std::string MvKRNMap::ConfigFilePath(const MvStringT<char>& name) {
  const std::string path = MediaPath(name);
  return Engine().MediaPathAllowed(path.c_str()) ? path : std::string();
}

// The configuration files held while a level is generated, by list index,
// with the path each was opened under; and the paths and versions of the
// files that the spawn-definition table was last read from while held.
struct MvKRNMap::HeldConfigs {
  bool held = false;
  std::vector<std::string> paths;
  // The files stay open from one hold to the next; in a hold, a file kept
  // from an earlier one is used once it is confirmed to be the file its
  // path names (else it is opened anew), as opening the path would read it.
  std::vector<std::unique_ptr<MvCfgFile>> files;
  std::vector<char> confirmed;
  std::vector<std::string> tablePaths;
  std::vector<std::shared_ptr<const void>> tableVersions;
  int tableCount = 0;
};

// ---- Lookups through the running application --------------------------------------

MvApplication* krnApp() { return Engine().App(); }

MvGame* krnGame() {
  MvApplication* app = krnApp();
  return app ? static_cast<MvGame*>(app->SafeCast(&MvGame::Type)) : nullptr;
}

MvKRNMap* krnMap() {
  if (gLoadingMap) return gLoadingMap;
  MvApplication* app = krnApp();
  MvMap* map = app ? app->Map() : nullptr;
  return map ? static_cast<MvKRNMap*>(map->SafeCast(&MvKRNMap::Type)) : nullptr;
}

// ---- Walls and cells --------------------------------------------------------------------

MvKRNWall::MvKRNWall() : colour(255, 255, 255, 255) {}

MvKRNWall::~MvKRNWall() { MvObject::Destroy(); }

MvKRNCell::MvKRNCell() : valid(false), visible(false), explored(false), flags(0), floorType(0) { Init(); }

MvKRNCell::MvKRNCell(const MvKRNCell& other)
    : MvObject(), valid(false), visible(false), explored(false), flags(0), floorType(0) {
  CopyFieldsFrom(other);
}

MvKRNCell::MvKRNCell(MvKRNCell&& other) noexcept
    : MvObject(),
      valid(other.valid),
      visible(other.visible),
      explored(other.explored),
      flags(other.flags),
      floorType(other.floorType),
      tris(std::move(other.tris)),
      walls(std::move(other.walls)) {}

MvKRNCell& MvKRNCell::operator=(const MvKRNCell& other) {
  if (this != &other) {
    Destroy();
    CopyFieldsFrom(other);
  }
  return *this;
}

MvKRNCell& MvKRNCell::operator=(MvKRNCell&& other) noexcept {
  if (this != &other) {
    valid = other.valid;
    visible = other.visible;
    explored = other.explored;
    flags = other.flags;
    floorType = other.floorType;
    tris = std::move(other.tris);
    walls = std::move(other.walls);
  }
  return *this;
}

MvKRNCell::~MvKRNCell() {
  MvKRNCell::Destroy();
  tris.RemoveAll();
  walls.RemoveAll();
}

void MvKRNCell::CopyFieldsFrom(const MvKRNCell& other) {
  valid = other.valid;
  flags = other.flags;
  floorType = other.floorType;
  tris = other.tris;
  visible = other.visible;
  explored = other.explored;
  walls = other.walls;
}

bool MvKRNCell::Init() {
  valid = visible = explored = false;
  flags = 0;
  floorType = 0;
  tris.RemoveAll();
  walls.RemoveAll();
  return true;
}

// A cell is a record: clearing it does not end its MvObject life, so a reset
// grid's cells stay usable.
void MvKRNCell::Destroy() { Init(); }

void MvKRNCell::Renew() {
  Init();
  reserved = 0;
  destroyed = false;
  // The name is written only where it differs: renewing a grid allocates
  // nothing.
  static const MvObject made;
  if (std::strcmp(GetName(), made.GetName()) != 0) SetName(MvStringT<char>(made.GetName()));
}

int MvKRNCell::AddTri(const _krntri* tri) {
  if (tri) {
    // A floor square is two triangles: room for them at once, not one by one.
    if (tris.GetCapacity() == 0) tris.Grow(3);
    tris.Add(*tri);
  }
  return tris.GetCount();
}

bool MvKRNCell::GetTri(int i, _krntri* out) const {
  if (!out || i < 0 || i >= tris.GetCount()) return false;
  *out = tris[i];
  return true;
}

MvKRNWall* MvKRNCell::GetWall(int i) {
  if (i < 0 || i >= walls.GetCount()) return nullptr;
  return &walls[i];
}

MvBin& operator<<(MvBin& bin, MvKRNCell& cell) {
  cell.MvObject::Serialize(bin);
  return bin;
}

MvBin& operator<<(MvBin& bin, MvKRNFloorVertex& vertex) {
  bin << vertex.x << vertex.y << vertex.z << vertex.nx << vertex.ny << vertex.nz << vertex.colour;
  return bin;
}

// ---- Map life -------------------------------------------------------------------------

MvKRNMap::MvKRNMap()
    : width(0),
      height(0),
      gridScale(128.0f),
      vertexBuffer(nullptr),
      indexBuffer(nullptr),
      highestFloorType(0),
      level(1),
      changingLevel(false),
      fillColumn(0),
      wallScale(1.5f),
      floorCells(0),
      exploredCells(0),
      drawAllObjects(false),
      drawAllGeometry(false),
      explored(false),
      loading(false) {}

MvKRNMap::~MvKRNMap() {
  MvKRNMap::Destroy();
  // The device buffers belong to the map, not to its objects.
  MvKRNMap::DestroyGeometry();
  DestroyGrid();
}

bool MvKRNMap::Init() {
  fillColumn = 0;
  changingLevel = false;
  explored = false;
  level = 1;
  if (!LoadConfigList()) return false;
  return MvMap::Init();
}

void MvKRNMap::Destroy() {
  heldConfigs.reset();
  spareCells.RemoveAll();
  configFiles.RemoveAll();
  floorEffectors.RemoveAll();
  MvMap::Destroy();
}

void MvKRNMap::DebugDraw(MvRenderBase* const render) { MvGameObj::DebugDraw(render); }

void MvKRNMap::Regenerate(unsigned /*seed*/, unsigned /*level*/) {
  floorCells = 0;
  exploredCells = 0;
  explored = false;
  for (int i = 0; i < cells.GetCount(); ++i) {
    if (cells[i].IsOccupied()) ++floorCells;
  }
  skippedFloors.RemoveAll();
}

void MvKRNMap::BuildGeometry() {}

int MvKRNMap::CalculateGridSize(float /*density*/) { return 0; }

void MvKRNMap::ProcessLevelInfo(MvKRNLevelInfo* /*info*/) { floorEffectors.RemoveAll(); }

bool MvKRNMap::IsExitHole(int /*x*/, int /*y*/) { return false; }

void MvKRNMap::ExportTestMap() {}

bool MvKRNMap::LoadConfigList() { return false; }

unsigned MvKRNMap::LastLevel() const { return 0; }

void MvKRNMap::PopulateMap() {}

MvKRNLevelInfo* MvKRNMap::GenerateLevelInfo() { return nullptr; }

// ---- Grid storage -----------------------------------------------------------------------

void MvKRNMap::InitGrid(int w, int h) {
  DestroyGrid();
  const int64_t total = static_cast<int64_t>(w) * h;
  if (w < 0 || h < 0 || total > kMaxCells) {
    mvLogPrintf("ERROR: Refused a grid of %i x %i cells", w, h);
    return;
  }
  if (total > 0 && spareCells.GetCount() == total && spareCells.GetCapacity() == total) {
    // The cells a crop gave up, of exactly this many: made new again, they
    // are the grid fresh cells would give.
    cells = std::move(spareCells);
    for (int i = 0; i < cells.GetCount(); ++i) {
      if (spareCellsAsMade) {
        cells[i].Init();
      } else {
        cells[i].Renew();
      }
    }
  } else {
    // One allocation of exactly w * h fresh cells.
    cells.Grow(static_cast<int>(total));
    const MvKRNCell fresh;
    for (int i = 0; i < total; ++i) cells.Add(fresh);
  }
  // Every cell is reset already (ZeroGrid would reset it once more).
  width = w;
  height = h;
  cellsAsMade = true;
}

void MvKRNMap::DestroyGrid() {
  // Each cell's destructor resets it (Destroy) before it goes.
  cells.RemoveAll();
  width = 0;
  height = 0;
  // Indices of the old grid mean nothing now.
  visibleCells.RemoveAll();
}

void MvKRNMap::ZeroGrid() {
  for (int i = 0; i < cells.GetCount(); ++i) cells[i].Destroy();
}

// ---- Cell lookup and coordinates --------------------------------------------------------

MvKRNCell* MvKRNMap::GetCell(int x, int y) {
  if (x < 0 || x >= width || y < 0 || y >= height) return nullptr;
  const int index = y * width + x;
  if (index >= cells.GetCount()) return nullptr;
  return &cells[index];
}

MvKRNCell* MvKRNMap::GetCell(int& x, int& y, const MvVector* pos) {
  if (pos) {
    const float s = gridScale;
    float fx = (pos->x + static_cast<float>(width / 2) * s) / s;
    float fz = (pos->z + static_cast<float>(height / 2) * s) / s;
    if (fx < 0.0f) fx -= 1.0f;
    if (fz < 0.0f) fz -= 1.0f;
    // A position far off the grid or not a number lands on no cell.
    x = std::isfinite(fx) ? mvKRNTruncToInt(fx, -1) : -1;
    y = std::isfinite(fz) ? mvKRNTruncToInt(fz, -1) : -1;
  }
  return GetCell(x, y);
}

MvKRNCell* MvKRNMap::GetCell(const MvVector* pos) {
  int x = 0;
  int y = 0;
  return GetCell(x, y, pos);
}

int MvKRNMap::GetCellIndex(int x, int y) {
  if (x < 0 || x >= width || y < 0 || y >= height) {
    mvLogDebugPrintf("ERROR: Invalid grid coords passed to MvKRNMap::GetCellIndex(..)");
    return -1;
  }
  return y * width + x;
}

void MvKRNMap::GetCoordsByIndex(int index, int& x, int& y) {
  if (index < 0 || index >= cells.GetCount() || width <= 0) {
    x = y = -1;
    return;
  }
  y = index / width;
  x = index - y * width;
}

MvKRNCell* MvKRNMap::GetCellByIndex(int index) {
  if (index < 0 || index >= cells.GetCount()) {
    mvLogDebugPrintf("ERROR: Invalid index passed to MvKRNMap::GetCellByIndex(..)");
    return nullptr;
  }
  return &cells[index];
}

bool MvKRNMap::CellCentre(int x, int y, MvVector* out) {
  MvKRNCell* cell = GetCell(x, y);
  if (!cell) return false;
  if (out) {
    const float s = gridScale;
    out->x = static_cast<float>(x + 1) * s - s / 2.0f - static_cast<float>(width / 2) * s;
    out->y = 0.0f;
    out->z = static_cast<float>(y + 1) * s - s / 2.0f - static_cast<float>(height / 2) * s;
  }
  return cell->IsOccupied();
}

bool MvKRNMap::RandomPointInCell(int x, int y, MvVector* out) {
  MvKRNCell* cell = GetCell(x, y);
  if (!cell) return false;
  // Both draws are always made for a cell on the grid, x first, so that
  // seeded levels place the same.
  const MvVector corner = GetCellTopLeft(x, y);
  const float dx = mvRandRangeF(0.0f, gridScale);
  const float dz = mvRandRangeF(0.0f, gridScale);
  if (out) {
    out->x = corner.x + dx;
    out->y = 0.0f;
    out->z = corner.z + dz;
  }
  return cell->IsOccupied();
}

MvVector MvKRNMap::GetCellTopLeft(int x, int y) const {
  const float s = gridScale;
  return MvVector(static_cast<float>(x) * s - static_cast<float>(width / 2) * s, 0.0f,
                  static_cast<float>(y) * s - static_cast<float>(height / 2) * s);
}

float MvKRNMap::SqDistBetweenCells(int x1, int y1, int x2, int y2) {
  const int64_t dx = static_cast<int64_t>(x2) - x1;
  const int64_t dy = static_cast<int64_t>(y2) - y1;
  return static_cast<float>(dx * dx + dy * dy);
}

void MvKRNMap::CellRandom(int& x, int& y) {
  bool hasFloor = false;
  for (int i = 0; i < cells.GetCount() && !hasFloor; ++i) hasFloor = cells[i].IsOccupied();
  if (!hasFloor || width <= 0 || height <= 0) {
    mvLogPrintf("ERROR: CellRandom on a grid without floor");
    x = y = -1;
    return;
  }
  do {
    x = mvRand() % width;
    y = mvRand() % height;
  } while (!GetCell(x, y) || !GetCell(x, y)->IsOccupied());
}

bool MvKRNMap::CellIsAdjacentTo(int x, int y, int min, int max) {
  int count = 0;
  if (x > 0 && y > 0 && x < width - 1 && y < height - 1) {
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        MvKRNCell* cell = GetCell(x + dx, y + dy);
        if (cell && cell->IsOccupied()) ++count;
      }
    }
  }
  return count >= min && count <= max;
}

void MvKRNMap::SkipFloor(int x, int y) { skippedFloors.Add(y * width + x); }

bool MvKRNMap::ShouldSkipFloor(int x, int y) {
  const int index = y * width + x;
  for (int i = 0; i < skippedFloors.GetCount(); ++i) {
    if (skippedFloors[i] == index) return true;
  }
  return false;
}

int MvKRNMap::AddObject(MvGameObj* obj) {
  if (!obj) {
    mvLogPrintf("MvKRNMap ignoring request to add NULL object. Something failed to spawn, check your types!");
    return -1;
  }
  if (MvKRNWidget* widget = static_cast<MvKRNWidget*>(obj->SafeCast(&MvKRNWidget::Type))) {
    if (widget->IsFloor()) {
      int x = 0;
      int y = 0;
      const MvVector location = obj->Location();
      if (GetCell(x, y, &location)) SkipFloor(x, y);
    }
  }
  return MvMap::AddObject(obj);
}

// ---- Level changes ----------------------------------------------------------------------

void MvKRNMap::ResetLevel() {
  if (MvGame* game = krnGame()) {
    if (MvMiniMap* minimap = game->GetMiniMap()) minimap->Init();
  }
  changingLevel = true;
}

void MvKRNMap::SetLevel(unsigned newLevel) {
  ResetLevel();
  level = newLevel;
  MvApplication* app = krnApp();
  if (newLevel < 1 || newLevel > 16) {
    if (app) app->ChangeToState(kInterludeState);
    return;
  }
  const bool loadingGame = app && (app->WasInState(kLoadGameMenuState) || app->IsInState(kLoadGameMenuState));
  MvKRNMap* running = krnMap();
  const unsigned current = running ? running->GetLevel() : level;
  if (current % 10 == 1 && !loadingGame && current < 81) {
    if (ShowWorldCompleteDialog()) return;
    mvLogPrintf("ERROR: Could not show the world complete dialog; going on to the interlude");
  }
  if (app) app->ChangeToState(kInterludeState);
}

bool MvKRNMap::ShowWorldCompleteDialog() {
  MvGame* game = krnGame();
  MvHUD* hud = game ? game->GetHUD() : nullptr;
  if (!hud) return false;
  MvKRNUIDialog* dialog = Engine().Spawn<MvKRNUIDialog>("MvKRNUIDialog");
  if (!dialog) return false;
  dialog->Init();
  dialog->SetID("dlg_worldcomplete");
  dialog->SetArea(0.3f, 0.6f, 0.4f, 0.2f);
  dialog->SetModal(true);
  dialog->SetTexture("Textures\\ui\\menus\\scrollm.tga");
  dialog->SetTopTexture("Textures\\ui\\menus\\scrollt.tga");
  dialog->SetBaseTexture("Textures\\ui\\menus\\scrollb.tga");
  dialog->SetDialogText("World complete, save your\nprogress?");
  dialog->AddDialogOption("Save", "InterludeMenuSave", true);
  dialog->AddDialogOption("Continue", "InterludeMenuAutosave", true);
  dialog->SetDialogFont("Fonts\\fontScript.tga");
  dialog->SetDialogTextSize(4);
  dialog->SetPadding(0.125f);
  hud->AddChildControl(dialog);
  dialog->SetActive(true);
  return true;
}

// ---- Object configuration and spawning -----------------------------------------------------

int MvKRNMap::LoadObjectConfig() {
  LoadConfigList();
  if (configFiles.GetCount() == 0) {
    mvLogDebugPrintf("ERROR: Failed to load object config in MvKRNMap");
    return 0;
  }
  if (heldConfigs && heldConfigs->held) {
    // The table read from these very versions of these files is kept:
    // reading them again would give it anew.
    std::vector<std::string> paths;
    std::vector<std::shared_ptr<const void>> versions;
    bool complete = Engine().Script() != nullptr;
    for (int i = 0; i < configFiles.GetCount(); ++i) {
      MvCfgFile* file = HeldConfigFile(i);
      paths.push_back(ConfigFilePath(configFiles[i]));
      versions.push_back(file ? file->Version() : nullptr);
      complete = complete && versions.back();
    }
    if (complete && heldConfigs->tablePaths == paths && heldConfigs->tableVersions == versions &&
        heldConfigs->tableCount == objConfig.GetNumTypes()) {
      return objConfig.GetNumTypes();
    }
    objConfig.Reset();
    for (int i = 0; i < configFiles.GetCount(); ++i) {
      if (MvCfgFile* file = HeldConfigFile(i)) objConfig.LoadTypesFrom(*file);
    }
    heldConfigs->tablePaths = complete ? paths : std::vector<std::string>();
    heldConfigs->tableVersions = complete ? versions : std::vector<std::shared_ptr<const void>>();
    heldConfigs->tableCount = objConfig.GetNumTypes();
    return objConfig.GetNumTypes();
  }
  if (heldConfigs) heldConfigs->tablePaths.clear();
  objConfig.Reset();
  for (int i = 0; i < configFiles.GetCount(); ++i) {
    objConfig.LoadTypesFromFile(ConfigFilePath(configFiles[i]).c_str());
  }
  return objConfig.GetNumTypes();
}

bool MvKRNMap::ConfigFilesPresent(MvStringT<char>* missing) const {
  if (missing) *missing = MvStringT<char>();
  for (int i = 0; i < configFiles.GetCount(); ++i) {
    if (configFiles[i].GetLength() == 0 || !krnFileReadable(ConfigFilePath(configFiles[i]).c_str())) {
      if (missing) *missing = configFiles[i];
      return false;
    }
  }
  return configFiles.GetCount() > 0;
}

bool MvKRNMap::ConfiguredFilesPresent(MvStringT<char>* missing) {
  LoadConfigList();
  return ConfigFilesPresent(missing);
}

unsigned MvKRNMap::LastDungeonLevel() {
  const unsigned last = LastLevel();
  MvScriptDaemon* script = Engine().Script();
  if (last == 0 || !script) return last;
  std::vector<std::unique_ptr<MvCfgFile>> files;
  for (int i = 0; i < configFiles.GetCount(); ++i) {
    const std::string path = ConfigFilePath(configFiles[i]);
    std::unique_ptr<MvCfgFile> file(new MvCfgFile);
    if (krnOpenConfigFile(*file, path.c_str())) files.push_back(std::move(file));
  }
  // The level ranges of the definitions that complete the game.
  std::vector<std::pair<unsigned, unsigned>> completing;
  for (int i = 0; i < objConfig.GetNumTypes(); ++i) {
    const _KRNObjSpawnDef def = objConfig.GetType(i);
    if (def.Levels[1] < 1 || def.Levels[0] > def.Levels[1]) continue;
    for (const std::unique_ptr<MvCfgFile>& file : files) {
      if (!file->HasValue(def.name, "Type")) continue;
      int complete = 0;
      if (script->LoadProperty(complete, def.name, file.get(), "Complete") && complete > 0) {
        completing.emplace_back(static_cast<unsigned>(def.Levels[0] < 1 ? 1 : def.Levels[0]),
                                static_cast<unsigned>(def.Levels[1]));
      }
      break;
    }
  }
  // Down from the last level, past every range that completes the game.
  unsigned level = last;
  for (bool moved = true; level > 0 && moved;) {
    moved = false;
    for (const auto& range : completing) {
      if (range.first <= level && level <= range.second) {
        level = range.first - 1;
        moved = true;
      }
    }
  }
  return level;
}

bool MvKRNMap::GetNativeBaseFor(const char* name, MvStringT<char>& out) {
  char native[_KRNObjSpawnDef::kNameSize];
  if (!name || !objConfig.GetNativeType(name, native, sizeof native)) return false;
  out = native;
  return true;
}

MvDemoEntity* MvKRNMap::SpawnScripted(const MvStringT<char>& name) {
  MvStringT<char> native;
  if (name.GetLength() > 0 && GetNativeBaseFor(name.c_str(), native)) {
    MvObject* spawned = Engine().Spawn(native.c_str());
    MvDemoEntity* entity = spawned ? static_cast<MvDemoEntity*>(spawned->SafeCast(&MvDemoEntity::Type)) : nullptr;
    if (spawned && !entity) {
      // Only a scripted entity can read its section.
      mvLogPrintf("WARNING: Spawned class %s is not a %s", native.c_str(), MvDemoEntity::Type.GetName());
      spawned->Destroy();
      delete spawned;
    }
    if (entity) {
      entity->Init();
      for (int i = 0; i < configFiles.GetCount(); ++i) {
        // The file held while a level is generated, else the file opened
        // for this spawn alone.
        const bool held = heldConfigs && heldConfigs->held;
        std::unique_ptr<MvCfgFile> opened;
        MvCfgFile* file = held ? HeldConfigFile(i) : nullptr;
        if (!held) {
          const std::string path = ConfigFilePath(configFiles[i]);
          opened.reset(new MvCfgFile);
          if (krnOpenConfigFile(*opened, path.c_str())) file = opened.get();
        }
        if (file && file->HasValue(name.c_str(), "Type")) {
          entity->SetName(name);
          entity->LoadScript(name.c_str(), file);
          return entity;
        }
      }
      entity->Destroy();
      delete entity;
    }
  }
  if (name.GetLength() > 0) {
    mvLogPrintf("ERROR: Failed to spawn unknown type %s", name.c_str());
  } else {
    mvLogPrintf("ERROR: Failed to spawn anything, given an empty string!");
  }
  return nullptr;
}

void MvKRNMap::HoldConfigFiles() {
  ReleaseConfigFiles();
  if (!heldConfigs) heldConfigs.reset(new HeldConfigs);
  heldConfigs->held = true;
}

void MvKRNMap::ReleaseConfigFiles() {
  if (!heldConfigs) return;
  heldConfigs->held = false;
  // Each file's version is free again; the next hold confirms the file.
  for (size_t i = 0; i < heldConfigs->files.size(); ++i) {
    if (heldConfigs->files[i] && heldConfigs->confirmed[i]) heldConfigs->files[i]->EndBatch();
    heldConfigs->confirmed[i] = 0;
  }
}

MvCfgFile* MvKRNMap::HeldConfigFile(int index) {
  if (!heldConfigs || !heldConfigs->held || index < 0 || index >= configFiles.GetCount()) return nullptr;
  const size_t at = static_cast<size_t>(index);
  if (heldConfigs->files.size() <= at) {
    heldConfigs->files.resize(at + 1);
    heldConfigs->paths.resize(at + 1);
    heldConfigs->confirmed.resize(at + 1, 0);
  }
  // The list or the media folder may change while the files are held: a
  // file is kept only while its path stays the same.
  std::unique_ptr<MvCfgFile>& file = heldConfigs->files[at];
  if (file && IsMediaPath(heldConfigs->paths[at], configFiles[index])) {
    if (heldConfigs->confirmed[at]) return file.get();
    if (file->IsFileAt(heldConfigs->paths[at].c_str())) {
      file->BeginBatch();
      heldConfigs->confirmed[at] = 1;
      return file.get();
    }
  }
  const std::string path = ConfigFilePath(configFiles[index]);
  file.reset();
  heldConfigs->confirmed[at] = 0;
  heldConfigs->paths[at] = path;
  // A file that cannot be read is looked for again on the next use.
  std::unique_ptr<MvCfgFile> opened(new MvCfgFile);
  if (!krnOpenConfigFile(*opened, path.c_str())) return nullptr;
  // The first lookup pins the version of the file that is read until the
  // files are released (ReleaseConfigFiles ends the batch).
  opened->BeginBatch();
  file = std::move(opened);
  heldConfigs->confirmed[at] = 1;
  return file.get();
}

MvGameObj* MvKRNMap::SpawnMutator(const MvStringT<char>& command, MvStringT<char>& params) {
  const char* text = command.c_str();
  const char* bracket = std::strchr(text, '(');
  std::string word = text;
  if (bracket) {
    word.assign(text, static_cast<size_t>(bracket - text));
    // From after the bracket up to and including the second-to-last
    // character; nothing when the bracket is the last character.
    const size_t start = static_cast<size_t>(bracket - text) + 1;
    const size_t length = std::strlen(text);
    params = (length >= start + 1) ? MvStringT<char>(std::string(text + start, length - 1 - start).c_str())
                                    : MvStringT<char>();
  }
  const std::string className = "MUT" + word;
  return Engine().Spawn<MvGameObj>(className.c_str());
}

// ---- Save form --------------------------------------------------------------------------------

void MvKRNMap::EmptyInventoryPlacesOfNonItems() {
  for (int id = 0; id < NumObjects(); ++id) {
    MvGameObj* object = GetObject(id);
    MvKRNActor* actor = object->IsValid() ? static_cast<MvKRNActor*>(object->SafeCast(&MvKRNActor::Type)) : nullptr;
    if (actor) actor->Inventory().EmptyPlacesOfNonItems(Objects());
  }
}

void MvKRNMap::Serialize(MvBin& bin) {
  if (bin.IsLoading()) {
    // The objects are made from this map's own spawn definitions, read
    // before them: the running map may have none (the main menu, a game
    // that ended) or those of another configuration.
    LoadObjectConfig();
    ScopedLoadingMap scope(this, loading);
    MvMap::Serialize(bin);
    // Only now is every object read: inventories can be checked against them.
    if (bin.IsOK()) EmptyInventoryPlacesOfNonItems();
  } else {
    MvMap::Serialize(bin);
  }
  cells.Serialize(bin);
  // Read cells carry the MvObject part of the archive.
  if (bin.IsLoading()) cellsAsMade = false;
  bin << width << height << gridScale;
  indexList.Serialize(bin);
  visibleCells.Serialize(bin);
  vertices.Serialize(bin);
  bin << highestFloorType << level;
  uint8_t changing = changingLevel ? 1 : 0;
  bin << changing;
  skippedFloors.Serialize(bin);
  configFiles.Serialize(bin);
  bin << fillColumn << floorCells << exploredCells;
  if (!bin.IsLoading()) return;

  changingLevel = changing != 0;
  if (!bin.IsOK()) {
    DestroyGrid();
    return;
  }
  if (width < 0 || height < 0 || static_cast<int64_t>(width) * height != cells.GetCount()) {
    mvLogPrintf("ERROR: Saved grid of %i x %i does not match its %i cells", width, height, cells.GetCount());
    DestroyGrid();
    bin.SetError();
    return;
  }
  // Every number a later step indexes or loops with must fit the grid read.
  const int32_t cellCount = cells.GetCount();
  bool fits = highestFloorType >= 0 && std::isfinite(gridScale) && gridScale > 0.0f && floorCells >= 0 &&
              floorCells <= cellCount && exploredCells >= 0 && exploredCells <= floorCells;
  for (int i = 0; fits && i < skippedFloors.GetCount(); ++i) fits = skippedFloors[i] >= 0 && skippedFloors[i] < cellCount;
  if (!fits) {
    mvLogPrintf("ERROR: Saved map holds numbers its grid of %i x %i cannot hold", width, height);
    DestroyGrid();
    bin.SetError();
    return;
  }
  // Cells come back in their initial state.
  ZeroGrid();
  // The file list names media-relative files: nothing may lead outside.
  for (int i = configFiles.GetCount() - 1; i >= 0; --i) {
    const char* file = configFiles[i].GetLength() > 0 ? configFiles[i].c_str() : "";
    if (std::strstr(file, "..") || std::strchr(file, ':') || file[0] == '\\' || file[0] == '/') {
      mvLogPrintf("WARNING: Dropped the saved configuration file name %s", file);
      TDArray<MvStringT<char>> kept;
      for (int j = 0; j < configFiles.GetCount(); ++j) {
        if (j != i) kept.Add(configFiles[j]);
      }
      configFiles = kept;
    }
  }
}
