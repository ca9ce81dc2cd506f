#include "frontend/frontend_test_support.h"

#include <unistd.h>

#include <map>
#include <sstream>

#include "core/MvLogFile.h"
#include "engine/MvConfigCache.h"
#include "engine/MvEngine.h"
#include "engine/ui/MvGUI.h"
#include "engine/ui/MvHUD.h"
#include "engine/ui/MvUIControl.h"
#include "engine/ui/MvUIListBox.h"

namespace fronttest {

// Both RegisterMissingStates and FrontRecordingGame::AddStates walk this list, so the recording
// game adds its states in this order.
const char* const kStateNames[15] = {
    "MvKRNGameStatePlaying",      "MvKRNGameStatePaused",       "MvKRNGameStateMainMenu",
    "MvKRNGameStateIntro",        "MvKRNGameStateLegalSplash",  "MvKRNGameStateShuttingDown",
    "MvKRNGameStateLoadGameMenu", "MvKRNGameStateInterlude",    "MvKRNGameStateCompleted",
    "MvKRNGameStateOptions",      "MvKRNGameStateModsMenu",     "MvKRNGameStateCredits",
    "MvKRNGameStateInGameMenu",   "MvKRNGameStateWorldComplete", "MvKRNGameStateModal",
};

namespace {

// A function-local static exists before any state's OnEntry can run, whatever order static objects
// are initialised in; keys are state names.
std::map<std::string, int>& EntryCounts() {
  static std::map<std::string, int> counts;
  return counts;
}

MvObject* NewFrontState() { return new FrontState(); }

// A list box whose selection the test sets directly.
class SelectableList : public MvUIControlListBox {
public:
  void Select(int row) { selected = row; }
};

}  // namespace

MV_IMPLEMENT_CLASS(FrontState, MvKRNGameState)

void FrontState::OnEntry() {
  MvKRNGameState::OnEntry();
  // A state with an empty name is counted under the key "".
  ++EntryCounts()[GetStateName().GetLength() > 0 ? GetStateName().c_str() : ""];
}

bool FrontState::takeClicks = false;
int FrontState::leftClicks = 0;
int FrontState::rightClicks = 0;
int FrontState::hudDraws = 0;

bool FrontState::LeftClick() {
  ++leftClicks;
  return takeClicks;
}

bool FrontState::RightClick() {
  ++rightClicks;
  return takeClicks;
}

void FrontState::DrawHUD(MvRenderBase* const) { ++hudDraws; }

int FrontState::Entries(const std::string& name) {
  auto found = EntryCounts().find(name);
  return found == EntryCounts().end() ? 0 : found->second;
}

void FrontState::ResetEntries() { EntryCounts().clear(); }

MV_IMPLEMENT_SPAWNABLE(FrontTestMap, MvKRNMap)

bool FrontTestMap::Init() {
  // The base result is kept and returned only after the grid is built, so the cells exist even
  // when the base start reports false.
  const bool ok = MvKRNMap::Init();
  // The map base's start empties the file list: read it again, as the
  // game's map does when it makes a level.
  LoadObjectConfig();
  InitGrid(4, 4);
  // All 16 cells are marked valid, so the whole 4 x 4 grid is floor.
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      if (MvKRNCell* cell = GetCell(x, y)) cell->SetValid(true);
    }
  }
  return ok;
}

bool FrontTestMap::LoadConfigList() {
  // Clearing first keeps exactly one entry however often the list is loaded.
  configFiles.RemoveAll();
  configFiles.Add(MvStringT<char>("Config\\objects.cfg"));
  return true;
}

MV_IMPLEMENT_SPAWNABLE(FrontRecordingGame, MvKRNGame)

void FrontRecordingGame::AddStates() {
  // Each name gets its own new FrontState, named and owned by this game before Init.
  for (const char* name : kStateNames) {
    FrontState* state = new FrontState();
    state->SetOwner(this);
    state->SetName(MvStringT<char>(name));
    state->Init();
    states.Add(state);
  }
  // Without a configuration cache the value stays 1 and the game starts in the intro.
  int showIntro = 1;
  if (MvConfigCache* config = Engine().GetConfig()) config->GetInteger("KRN", "ShowIntro", showIntro);
  ChangeToState(MvStringT<char>(showIntro != 0 ? "MvKRNGameStateIntro" : "MvKRNGameStateMainMenu"));
}

void RegisterMissingStates() {
  static bool done = false;
  if (done) return;
  done = true;
  for (const char* name : kStateNames) {
    // Spawning serves as a probe: a name that spawns already has a class, and the probe object is
    // deleted at once.
    MvObject* existing = ClassRegistry().Spawn(name);
    if (existing) {
      delete existing;
      continue;
    }
    _factoryentry entry{};
    // snprintf cuts a name that is too long to fit the entry's buffer.
    std::snprintf(entry.name, sizeof entry.name, "%s", name);
    entry.create = &NewFrontState;
    EXPECT_TRUE(ClassRegistry().RegisterClass(&entry)) << name;
  }
}

// With showIntro "1" and extra "StartLevel=11\n", the text ends
// "[KRN]\nAppType=MvKRNGame\nShowIntro=1\nStartLevel=11\n"; extra comes last so its lines fall in
// [KRN].
std::string FrontConfig::Text() const {
  std::ostringstream text;
  text << "[Engine]\nSafe=0\n\n[Render]\nDevice=" << renderDevice
       << "\nUseWBuffer=0\nUseZBuffer=1\nDepthBufferBitDepth=16\n\n";
  text << "[Display]\nWindowWidth=800\nWindowHeight=600\nStartFullScreen=0\nScreenWidth=1024\nScreenHeight=768\n\n";
  text << "[Audio]\nDevice=" << audioDevice << "\nChannels=32\nHardware=0\nNoAudio=0\nNoMusic=0\n\n";
  text << "[App]\nTitle=FrontTest\nLaunch=\nParser=\nMouseSpeedX=75\nMouseSpeedY=75\nHints=1\n\n";
  text << "[KRN]\nAppType=MvKRNGame\nShowIntro=" << showIntro << "\n" << extra;
  return text.str();
}

// Function-local statics outlive StartGame, so the engine can go on using the cache and file for
// the rest of the child process.
MvKRNConfigCache& Cache() {
  static MvKRNConfigCache cache;
  return cache;
}

MvKRNCfgFile& ConfigFile() {
  static MvKRNCfgFile file;
  return file;
}

MvKRNGame* StartGame(const StagedTree& tree, const FrontConfig& config) {
  StagedTree::WriteFile(tree.ConfigPath(), config.Text());
  StagedTree::WriteFile(tree.Media() / "Config" / "objects.cfg", "");
  RegisterMissingStates();
  FrontState::ResetEntries();
  // The engine's relative paths such as "..\\Media" are resolved from the tree's Bin folder.
  EXPECT_EQ(chdir(tree.Bin().c_str()), 0);
  EXPECT_TRUE(GLog.Init());
  EXPECT_TRUE(ConfigFile().Open("..\\Media\\Config\\main.cfg", MVFILE_NOFLAG | MVFILE_READWRITE));
  EXPECT_TRUE(Cache().ReadConfigFromFile(&ConfigFile()));
  // The test devices make no font effects, and a default font that cannot
  // be made ends the engine: none (the file has none; the game's cache
  // would otherwise take the default text's).
  Cache().SetString("App", "DefaultFont", "");
  Engine().SetConfig(&Cache());
  Engine().setMediaDir(MvStringT<char>("..\\Media"));
  if (!Engine().Init(0, 0, 0)) {
    ADD_FAILURE() << "the engine did not start";
    return nullptr;
  }
  MvObject* spawned = Engine().Spawn(config.appClass.c_str());
  // A spawned object that is not a game is deleted, so nothing is left registered with the engine
  // as the app.
  MvKRNGame* game = spawned ? static_cast<MvKRNGame*>(spawned->SafeCast(&MvKRNGame::Type)) : nullptr;
  if (!game) {
    delete spawned;
    ADD_FAILURE() << config.appClass << " is not a registered game";
    return nullptr;
  }
  EXPECT_TRUE(Engine().SetApp(game));
  return game;
}

std::string State() { return enginetest::StateName(Engine().App()); }

MvKRNMap* CreateTestMap(MvKRNGame* game, unsigned level) {
  game->SetMapType(MvStringT<char>("FrontTestMap"));
  game->CreateMap();
  MvMap* map = game->Map();
  MvKRNMap* dungeon = map ? static_cast<MvKRNMap*>(map->SafeCast(&MvKRNMap::Type)) : nullptr;
  EXPECT_NE(dungeon, nullptr);
  if (dungeon && level != 1) {
    // Straight to the level, without the level change's dialogs.
    dungeon->SetLevel(level);
    MvGUI* gui = Engine().GUI();
    if (gui) gui->SetModalControl(nullptr);
  }
  return dungeon;
}

// An empty string covers three cases: no GUI, no modal control, or a modal control without an id.
std::string ModalId() {
  MvGUI* gui = Engine().GUI();
  const MvUIControl* modal = gui ? gui->GetModalControl() : nullptr;
  if (!modal) return "";
  return modal->GetID().GetLength() > 0 ? modal->GetID().c_str() : "";
}

MvKRNUIDialog* ModalDialog() {
  MvGUI* gui = Engine().GUI();
  MvUIControl* modal = gui ? const_cast<MvUIControl*>(gui->GetModalControl()) : nullptr;
  return modal ? static_cast<MvKRNUIDialog*>(modal->SafeCast(&MvKRNUIDialog::Type)) : nullptr;
}

int LogCount(const StagedTree& tree, const std::string& prefix) {
  return enginetest::CountPrefix(enginetest::ChildLog(tree), prefix);
}

// Row 0 is selected before the list is added under the HUD, so the control is found already
// selected.
void AddSelectedListItem(MvKRNGame* game, const char* listId, const char* item) {
  SelectableList* list = new SelectableList();
  list->Init();
  list->SetID(MvStringT<char>(listId));
  list->AddListItem(MvStringT<char>(item));
  list->Select(0);
  game->GetHUD()->AddChildControl(list);
}

// Returns whatever the HUD's left-click handling reports for that id.
bool Click(MvKRNGame* game, const char* id) { return game->GetHUD()->ControlLeftClicked(MvStringT<char>(id)); }

}  // namespace fronttest
