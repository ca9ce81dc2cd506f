/*
 * Implements the test map, test game and fixture declared in the header. The map settings live in
 * one function-local static that every TestMap reads, so a map the engine creates by class name
 * sees what a test set; the fixture clears them in SetUp and TearDown. TestMap::Init loads object
 * definitions, builds the grid from the level's picture, spawns placements, then builds geometry
 * and collision, in that order. WorldFixture swaps in the engine's media folder, render device,
 * script slot and configuration, and puts the previous media folder and configuration back in
 * TearDown.
 */
#include "game/support/KRNWorldTest.h"

#include <filesystem>
#include <fstream>

#include "core/mvLog.h"
#include "engine/ui/MvHUD.h"
#include "game/world/MvKRNConfig.h"

MV_IMPLEMENT_SPAWNABLE(krntest::TestMap, MvKRNMap)
MV_IMPLEMENT_SPAWNABLE(krntest::TestState, MvBaseState)
MV_IMPLEMENT_SPAWNABLE(krntest::TestGame, MvGame)

namespace krntest {

namespace {

// The registered names are those the engine and the map use, not the C++
// names.
MvClassFactory gMapName("KRNTestMap", &TestMap::Instantiate);
MvClassFactory gGameName("KRNTestGame", &TestGame::Instantiate);
// Three state names create the same do-nothing TestState, so any switch to them succeeds without
// the real states.
MvClassFactory gInterludeState("MvKRNGameStateInterlude", &TestState::Instantiate);
MvClassFactory gLoadMenuState("MvKRNGameStateLoadGameMenu", &TestState::Instantiate);
MvClassFactory gPlayingState("MvKRNGameStatePlaying", &TestState::Instantiate);

// Pictures and placements are keyed by level; key 0 is the fallback picture and the placements
// shared by every level.
struct Settings {
  std::map<unsigned, Picture> pictures;
  std::vector<std::string> configFiles;
  std::map<unsigned, std::vector<Placement>> placements;
};

// A function-local static is built on first use, so factories and maps reach it whenever they
// first run.
Settings& TheSettings() {
  static Settings settings;
  return settings;
}

}  // namespace

// ---- TestMap ------------------------------------------------------------------------------

TestMap::TestMap() {}

TestMap::~TestMap() { TestMap::Destroy(); }

void TestMap::SetPicture(const Picture& picture, unsigned forLevel) { TheSettings().pictures[forLevel] = picture; }

void TestMap::SetConfigFiles(const std::vector<std::string>& files) { TheSettings().configFiles = files; }

void TestMap::SetPlacements(const std::vector<Placement>& placements, unsigned forLevel) {
  TheSettings().placements[forLevel] = placements;
}

// Assigning a default Settings empties pictures, config files and placements at once.
void TestMap::ResetSettings() { TheSettings() = Settings(); }

void TestMap::SetConfigFileList(const std::vector<std::string>& files) {
  configFiles.RemoveAll();
  for (const std::string& file : files) configFiles.Add(MvStringT<char>(file.c_str()));
}

bool TestMap::LoadConfigList() {
  // Ignores any list on disk; the result is always true.
  SetConfigFileList(TheSettings().configFiles);
  return true;
}

bool TestMap::Init() {
  ++initCalls;
  // A fresh Init starts at level 1; during a level change the level already set is kept.
  if (!IsChangingLevel()) level = 1;
  LoadObjectConfig();
  Regenerate(0, GetLevel());
  PopulateMap();
  BuildGeometry();
  BuildCollisionSet();
  fillColumn = 0;
  // Clearing the flag after the rebuild keeps Step from unloading and rebuilding again on the next
  // frame.
  changingLevel = false;
  return true;
}

void TestMap::Step(float dt) {
  // The level is rebuilt before the base step, so the base steps the new level.
  if (IsChangingLevel()) {
    Unload();
    Init();
  }
  MvMap::Step(dt);
}

void TestMap::Regenerate(unsigned seed, unsigned forLevel) {
  ++regenerateCalls;
  lastRegeneratedLevel = forLevel;
  const Settings& settings = TheSettings();
  auto found = settings.pictures.find(forLevel);
  // With pictures for levels 0 and 3, Regenerate for level 2 uses level 0's; with neither, an
  // empty picture gives a 0 by 0 grid.
  if (found == settings.pictures.end()) found = settings.pictures.find(0);
  // The grid is filled before the base Regenerate runs, so the base works on this picture's cells.
  BuildFromPicture(found != settings.pictures.end() ? found->second : Picture());
  MvKRNMap::Regenerate(seed, forLevel);
}

void TestMap::BuildFromPicture(const Picture& picture) {
  size_t w = 0;
  // The width is the longest row; cells past the end of a shorter row are never visited below.
  for (const std::string& row : picture) w = row.size() > w ? row.size() : w;
  InitGrid(static_cast<int>(w), static_cast<int>(picture.size()));
  exitHoles.clear();
  for (size_t y = 0; y < picture.size(); ++y) {
    for (size_t x = 0; x < picture[y].size(); ++x) {
      const char c = picture[y][x];
      MvKRNCell* cell = GetCell(static_cast<int>(x), static_cast<int>(y));
      if (!cell || c == '#') continue;
      cell->SetValid(true);
      // '7' gives floor type 7; '.' and '>' get no SetFloorType call here.
      if (c >= '0' && c <= '9') cell->SetFloorType(static_cast<unsigned>(c - '0'));
      // IsExitHole looks up y * GridWidth() + x, so that must match what GetCellIndex stores.
      if (c == '>') exitHoles.insert(GetCellIndex(static_cast<int>(x), static_cast<int>(y)));
    }
  }
}

Picture TestMap::ToPicture() {
  Picture picture;
  for (int y = 0; y < GridHeight(); ++y) {
    std::string row;
    for (int x = 0; x < GridWidth(); ++x) {
      MvKRNCell* cell = GetCell(x, y);
      // Reads occupancy, not validity; a floor type of 12 prints as '2' because of the modulo.
      if (!cell->IsOccupied()) {
        row += '#';
      } else if (cell->GetFloorType() == 0) {
        row += '.';
      } else {
        row += static_cast<char>('0' + static_cast<int>(cell->GetFloorType() % 10));
      }
    }
    picture.push_back(row);
  }
  return picture;
}

bool TestMap::IsExitHole(int x, int y) {
  // A null cell means the coordinates lie outside the grid.
  if (!GetCell(x, y)) return false;
  return exitHoles.count(y * GridWidth() + x) > 0;
}

void TestMap::BuildGeometry() {
  DestroyGeometry();
  for (int y = 0; y < GridHeight(); ++y) {
    for (int x = 0; x < GridWidth(); ++x) {
      if (!GetCell(x, y)->IsOccupied()) continue;
      if (!ShouldSkipFloor(x, y)) AddFloorTris(x, y);
      AddWallTris(x, y);
    }
  }
  CalculateMaxFloorType();
  MvRenderBase* render = Engine().Render();
  // With no render device or no vertices, neither buffer is created.
  if (!render || vertices.GetCount() == 0) return;
  const uint32_t bytes = static_cast<uint32_t>(vertices.GetCount()) * sizeof(MvKRNFloorVertex);
  // Populate runs only when creation succeeded and gave a buffer.
  if (render->CreateVertexBuffer(&vertexBuffer, bytes, 0x152, MP_Managed, RU_Static) && vertexBuffer) {
    vertexBuffer->Populate(0, reinterpret_cast<const uint8_t*>(&vertices[0]), bytes);
  }
  // Room for every triangle of the level, 16-bit indices.
  const uint32_t indexBytes = static_cast<uint32_t>(vertices.GetCount()) * 3u;
  // For example, 600 vertices give 1800 bytes; the result is not checked and nothing is written to
  // it here.
  render->CreateIndexBuffer(&indexBuffer, indexBytes, IDX_16, MP_Managed);
}

void TestMap::PopulateMap() {
  ++populateCalls;
  const Settings& settings = TheSettings();
  std::vector<Placement> wanted;
  // Level 2 gathers the key 0 list, then the key 2 list; the break at level 0 keeps that list from
  // being added twice.
  for (unsigned key : {0u, GetLevel()}) {
    auto found = settings.placements.find(key);
    if (found != settings.placements.end()) wanted.insert(wanted.end(), found->second.begin(), found->second.end());
    if (GetLevel() == 0) break;
  }
  for (const Placement& placement : wanted) {
    MvDemoEntity* entity = SpawnScripted(MvStringT<char>(placement.name.c_str()));
    // Definitions that fail to spawn are skipped without a message.
    if (!entity) continue;
    MvVector centre;
    CellCentre(placement.x, placement.y, &centre);
    entity->Location() = centre;
    AddObject(entity);
  }
}

// ---- TestState and TestGame -------------------------------------------------------------

TestGame::TestGame() : ownHud(nullptr) { SetMapType(MvStringT<char>("KRNTestMap")); }

TestGame::~TestGame() { TestGame::Destroy(); }

bool TestGame::Init() {
  // The game's own display replaces the one a user-interface manager
  // would own.
  SetHUDType(MvStringT<char>());
  MvGame::Init();
  // The display is made once and kept across repeated Init calls.
  if (!ownHud) {
    ownHud = new MvHUD();
    ownHud->Init();
  }
  hud = ownHud;
  SetMapType(MvStringT<char>("KRNTestMap"));
  return true;
}

void TestGame::Destroy() {
  // The base is destroyed while hud still points at the display.
  MvGame::Destroy();
  // hud is cleared before the display is deleted, so the base never holds a dangling pointer.
  hud = nullptr;
  if (ownHud) {
    ownHud->Destroy();
    delete ownHud;
    ownHud = nullptr;
  }
}

void TestGame::UseHUD(bool use) { hud = use ? ownHud : nullptr; }

void TestGame::AddStates() {
  AddState(MvStringT<char>("MvKRNGameStatePlaying"));
  AddState(MvStringT<char>("MvKRNGameStateInterlude"));
  AddState(MvStringT<char>("MvKRNGameStateLoadGameMenu"));
}

MvActor* TestGame::GetPlayer() {
  MvMap* map = Map();
  if (!map) return nullptr;
  // By record name, so that the support needs no player class of its own.
  const dtiClass playerType("MvKRNPlayer", nullptr);
  // Returns the first match by object id; SafeCast gives null when that object is not an MvActor.
  for (int id = 0; id < map->NumObjects(); ++id) {
    MvGameObj* object = map->GetObject(id);
    if (object && object->IsValid() && object->IsA(playerType)) {
      return static_cast<MvActor*>(object->SafeCast(&MvActor::Type));
    }
  }
  return nullptr;
}

// A null text is stored as an empty string, so every call is recorded.
void TestGame::DisplayMsg(const char* text) { messages.push_back(text ? text : ""); }

void TestGame::ShowHint(MvStringT<char> name) { hints.push_back(name.GetLength() ? name.c_str() : ""); }

TestMap* TestGame::KRNMap() const {
  MvMap* map = Map();
  return map ? static_cast<TestMap*>(map->SafeCast(&TestMap::Type)) : nullptr;
}

// ---- WorldFixture -------------------------------------------------------------------------

void WorldFixture::SetUp() {
  TempLogFixture::SetUp();
  TestMap::ResetSettings();
  previousMedia = Engine().getMediaDir();
  // The previous folder is saved first, so TearDown can restore it.
  Engine().setMediaDir(MvStringT<char>(folder.c_str()));
  std::filesystem::create_directories(folder + "/Config");
  // The device becomes the engine's device before its Init runs.
  useRender.reset(new mvtest::ScopedEngineRender(&device));
  ASSERT_TRUE(device.Init());
  useScript.reset(new worldtest::ScopedEngineSlot<MvScriptDaemon>(worldtest::WorldEngineSlots::ScriptSlot(), &script));
  previousConfig = Engine().GetConfig();
  cache.reset(new MvKRNConfigCache());
  // The engine holds only a raw pointer to the cache, so TearDown restores previousConfig before
  // resetting the cache.
  Engine().SetConfig(cache.get());
}

void WorldFixture::TearDown() {
  if (game) game->Destroy();
  // The game leaves the engine before it is deleted, and the device exits before its render slot
  // is released.
  useApp.reset();
  game.reset();
  device.Exit();
  useRender.reset();
  useScript.reset();
  Engine().SetConfig(previousConfig);
  cache.reset();
  Engine().setMediaDir(previousMedia);
  TestMap::ResetSettings();
  TempLogFixture::TearDown();
}

std::string WorldFixture::MediaPath(const std::string& name) const {
  std::string path = folder + "/" + name;
  // "Config\\objects.cfg" becomes folder + "/Config/objects.cfg".
  for (char& c : path) c = c == '\\' ? '/' : c;
  return path;
}

std::string WorldFixture::WriteMediaFile(const std::string& name, const std::string& text) {
  const std::string path = MediaPath(name);
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // Binary mode writes the text unchanged; a failed open is not reported.
  std::ofstream out(path, std::ios::binary);
  out << text;
  return path;
}

TestGame& WorldFixture::StartGame(int difficulty) {
  // The previous game leaves the engine before it goes.
  useApp.reset();
  if (game) game->Destroy();
  game.reset(new TestGame());
  useApp.reset(new mvtest::ScopedEngineApp(game.get()));
  game->Init();
  // The difficulty is set after Init and before CreateMap, so the map is created with it.
  game->setDifficulty(difficulty);
  game->CreateMap();
  return *game;
}

int WorldFixture::LogCount(const std::string& text) const {
  int n = 0;
  for (const std::string& line : LogLines()) {
    // Counts lines, not occurrences: a line containing text twice counts once.
    if (line.find(text) != std::string::npos) ++n;
  }
  return n;
}

}  // namespace krntest
