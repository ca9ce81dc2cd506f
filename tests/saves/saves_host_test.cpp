// A save outlives the program: the real host, in one process, plays a new
// game and goes down the stairs (the automatic save is written); a second,
// fresh process loads that save from the load menu, then, once its game
// has ended in death, loads it again from the main menu. Both runs are
// driven as a person plays (see playthrough/playthrough_driver.h), headless,
// on a copy of the staged run-time tree.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/MvApplication.h"
#include "engine/MvEngine.h"
#include "engine/render/MvRenderBase.h"
#include "engine/ui/MvGUI.h"
#include "engine/ui/MvHUD.h"
#include "engine/ui/MvUIListBox.h"
#include "game/world/MvKRNDamage.h"
#include "game/world/MvKRNMap.h"
#include "game/world/MvKRNPlayer.h"
#include "host/MvHost.h"
#include "platform/win32/win32_messages.h"
#include "playthrough/playthrough_driver.h"
#include "support/LoadedRogueSeed.h"
#include "support/RealGame.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using playthrough::Driver;
typedef MvStringT<char> Str;

const unsigned kLevelSeed = 7;
unsigned FixedSeed() { return kLevelSeed; }

// What a player sees of the saved game: level, difficulty and the pack, one
// line "slot name count" per slot.
std::vector<std::string> Seen() {
  std::vector<std::string> lines;
  MvKRNMap* map = Driver::Map();
  MvKRNPlayer* player = Driver::Player();
  if (!map || !player) return lines;
  lines.push_back("level " + std::to_string(map->GetLevel()));
  lines.push_back("difficulty " + std::to_string(static_cast<MvGame*>(Engine().App())->getDifficulty()));
  MvKRNInventory& pack = player->Inventory();
  for (int slot = 0; slot < pack.GetNumberOfSlots(); ++slot) {
    MvGameObj* item = map->GetObject(pack.GetItem(slot));
    const std::string name = item->IsValid() && item->GetName() ? item->GetName() : "";
    lines.push_back(std::to_string(slot) + " " + name + " " + std::to_string(pack.GetNumItemsInSlot(slot)));
  }
  return lines;
}

bool PlayingWithPlayer() { return Driver::State() == "MvKRNGameStatePlaying" && Driver::Player() && Driver::Map(); }

// Ends the run as closing the window does.
void CloseWindow(Driver& d) {
  HWND window = Engine().OSGUI() ? Engine().OSGUI()->GetHandle() : nullptr;
  d.Require(window && PostMessageA(window, WM_CLOSE, 0, 0), "the window cannot be closed");
  for (int i = 0; i < 20; ++i) {
    if (!d.Frame()) return;
  }
  d.Fail("the run did not end after the window closed");
}

// From the main menu: the load menu, its one save chosen in the list, Load,
// and play on the saved level with the saved pack.
void LoadFromTheMenu(Driver& d, const std::vector<std::string>& saved) {
  d.ClickControl("MMenuLoadGameBtn");
  d.WaitFor([] { return Driver::State() == "MvKRNGameStateLoadGameMenu"; }, 10, "load menu");
  MvUIControlListBox* list = static_cast<MvUIControlListBox*>(Driver::FindControl("LoadGameListBox"));
  d.Require(list && list->GetNumItems() == 1, "the load menu does not list the one save");
  const float rowHeight = 0.7f * list->GetHeight() / 10.0f;
  const float x = list->GetPosX() + list->GetWidth() / 2.0f;
  const float y = list->GetPosY() + 0.2f * list->GetHeight() + 0.5f * rowHeight;
  d.ClickAt(static_cast<int>(x * Engine().Render()->GetWidth()), static_cast<int>(y * Engine().Render()->GetHeight()));
  d.Require(list->GetCurrentItemText() == Str("autosave.gin"), "the save could not be chosen in the list");
  d.ClickControl("LoadLoadBtn");
  d.WaitFor(
      [] {
        if (Driver::ModalId() == "<unnamed>") Engine().GUI()->SetModalControl(nullptr);  // a hint
        return PlayingWithPlayer();
      },
      300, "play after loading");
  const std::vector<std::string> loaded = Seen();
  d.Require(loaded == saved, "the loaded game differs from the saved one: " +
                                 (loaded.empty() ? std::string("nothing") : loaded[0] + " ..."));
}

// The first run: a new game on the easy difficulty, the stairs' "go down"
// answered (level 2, the automatic save), play on level 2; what the player
// sees is written to expected.
void SaveInFirstRun(Driver& d, const fs::path& expected) {
  d.Require(mvtest::SetLoadedRogueSeedSource(&FixedSeed), "the content library has no seed hook");
  d.Step("new game");
  d.WaitFor([] { return Driver::State() == "MvKRNGameStateMainMenu"; }, 100, "main menu");
  d.ClickControl("MMenuPlayGameBtn");
  d.WaitFor([] { return Driver::FindControl("NewGameEasy") != nullptr; }, 10, "difficulty question");
  d.ClickControl("NewGameEasy");
  d.WaitFor(PlayingWithPlayer, 200, "play on level 1");
  d.Step("down the stairs");
  // The staircase question's "go down", as its button sends it.
  static_cast<MvGame*>(Engine().App())->GetHUD()->ControlLeftClicked(Str("DialogNextLevel"));
  d.WaitFor(
      [] {
        if (!Driver::ModalId().empty()) Engine().GUI()->SetModalControl(nullptr);
        return PlayingWithPlayer() && Driver::Map()->GetLevel() == 2;
      },
      300, "play on level 2");
  d.Require(fs::exists("Media/Saves/autosave.gin"), "no automatic save was written");
  std::ofstream out(expected);
  for (const std::string& line : Seen()) out << line << "\n";
  d.Step("quit");
  CloseWindow(d);
}

// The second run, fresh: the save from the load menu; then death, the
// game-over dialog and the main menu, and the save again from there.
void LoadInSecondRun(Driver& d, const fs::path& expected) {
  std::vector<std::string> saved;
  std::ifstream in(expected);
  for (std::string line; std::getline(in, line);) saved.push_back(line);
  d.Require(saved.size() > 2, "the first run left no record of its save");
  d.Require(mvtest::SetLoadedRogueSeedSource(&FixedSeed), "the content library has no seed hook");
  d.Step("load at start");
  d.WaitFor([] { return Driver::State() == "MvKRNGameStateMainMenu"; }, 100, "main menu");
  d.Require(Driver::Map() == nullptr, "a fresh start runs a map");
  LoadFromTheMenu(d, saved);

  d.Step("die");
  MvKRNDamage blow;
  blow.Init();
  blow.SetPoints(100000.0f);
  Driver::Player()->TakeDMG(blow);
  d.WaitFor([] { return Driver::FindControl("AcceptGameOver") != nullptr; }, 20, "game-over dialog");
  d.ClickControl("AcceptGameOver");
  d.WaitFor([] { return Driver::State() == "MvKRNGameStateMainMenu"; }, 20, "main menu after the game over");
  d.Require(Driver::Player() == nullptr, "the dead player is still on the map");

  d.Step("load after the game ended");
  LoadFromTheMenu(d, saved);
  d.Step("quit");
  CloseWindow(d);
}

// Runs the host with the script in a child process in the tree's bin
// folder; the child's exit status (0: the script completed).
int RunHostInChild(const fs::path& root, void (*script)(Driver&, const fs::path&), const fs::path& record) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    alarm(180);  // a hanging run fails the test instead of blocking it
    if (chdir((root / "bin").c_str()) != 0) std::_Exit(3);
    bool completed = false;
    {
      Driver driver([&](Driver& d) { script(d, record); });
      MvHostOptions options;
      MvHostRun(options, &driver);
      driver.HostEnded();
      completed = driver.Completed();
    }
    std::fflush(nullptr);
    std::exit(::testing::Test::HasFailure() ? 1 : (completed ? 0 : 2));
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string LogOf(const fs::path& root) {
  std::ifstream log(root / "bin" / "log.txt");
  return std::string((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
}

TEST(SavesThroughTheHost, SavedInOneRunLoadsInAFreshRunAndAgainAfterItsGameEnded) {
  mvtest::TempFolder temp("mv_saves_host");
  ASSERT_TRUE(temp.Made());
  const fs::path root = temp.Path();
  ASSERT_TRUE(mvtest::CopyStagedTree(MV_STAGE_DIR, root.string()));
  // Straight to the main menu, without the intro.
  ASSERT_TRUE(mvtest::SetConfigValue((root / "Media" / "Config" / "main.cfg").string(), "ShowIntro", "0"));
  const fs::path record = root / "expected.txt";

  ASSERT_EQ(0, RunHostInChild(root, SaveInFirstRun, record)) << LogOf(root);
  ASSERT_EQ(0, RunHostInChild(root, LoadInSecondRun, record)) << LogOf(root);
}

}  // namespace
