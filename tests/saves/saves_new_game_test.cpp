// New games of the real game whose saves could never load do not come to
// be. A missing object configuration file (a save names every file of the
// list and is refused when one is not there) is said on screen and in the
// log when the player asks for a new game, and the game stays in the main
// menu. A StartLevel beyond the last level that is played (the level that
// completes the game, or one the level settings do not cover, whose save
// is refused) starts the game on that last level, with a line, and the
// game's save loads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "engine/MvEngine.h"
#include "engine/ui/MvGUI.h"
#include "engine/ui/MvHUD.h"
#include "game/frontend/MvKRNGame.h"
#include "game/frontend/MvKRNUIDialog.h"
#include "game/world/MvKRNLevelInfo.h"
#include "game/world/MvKRNMap.h"
#include "host/MvHost.h"
#include "platform/win32/win32_messages.h"
#include "playthrough/playthrough_driver.h"
#include "support/ChildProcess.h"
#include "support/RealGame.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using playthrough::Driver;
typedef MvStringT<char> Str;

// Starting the real game under the sanitizers, generating and saving a
// level and loading it again: about 25 s a child alone, several minutes on
// a machine several times busier than its cores. The limit only ends a
// child that hangs.
constexpr unsigned kChildTimeLimitSeconds = 900;
// Frames a level gets to come up.
constexpr int kLevelFrames = 600;

const std::string kDefaultConfigs =
    "Config\\armour.cfg,Config\\core.cfg,Config\\dungeons.cfg,Config\\enemies.cfg,Config\\magic.cfg,"
    "Config\\pickups.cfg,Config\\weapons.cfg,Config\\widgets.cfg";

int LogCount(const std::string& text) {
  std::ifstream in("log.txt");
  int count = 0;
  for (std::string line; std::getline(in, line);) count += line.find(text) != std::string::npos ? 1 : 0;
  return count;
}

std::string CurrentState() {
  MvBaseState* state = Engine().App() ? Engine().App()->GetCurrentState() : nullptr;
  return state && state->GetStateName().GetLength() > 0 ? state->GetStateName().c_str() : "";
}

// A copy of the staged run-time tree with its main.cfg and object
// configuration files at hand.
class Tree {
public:
  Tree() { made = temp.Made() && mvtest::CopyStagedTree(MV_STAGE_DIR, temp.Path()); }
  bool Made() const { return made; }
  const std::string& Root() const { return temp.Path(); }
  std::string Config(const std::string& name) const {
    return (fs::path(temp.Path()) / "Media" / "Config" / name).string();
  }
  fs::path Library(const std::string& name) const { return fs::path(temp.Path()) / "Media" / "Libs" / name; }

private:
  mvtest::TempFolder temp{"mv_new_game"};
  bool made = false;
};

// In the child: the real game of the tree started, in its main menu, where
// the player asks for a new game and answers the difficulty question.
MvKRNGame* AskForANewGame(const Tree& tree) {
  MvKRNGame* game = mvtest::StartRealGame(tree.Root());
  EXPECT_NE(game, nullptr);
  if (!game) return nullptr;
  game->ChangeToState(Str("MvKRNGameStateMainMenu"));
  mvtest::RealFrame();
  game->GetHUD()->ControlLeftClicked(Str("MMenuPlayGameBtn"));
  game->GetHUD()->ControlLeftClicked(Str("NewGameEasy"));
  return game;
}

struct MissingConfig {
  const char* what;
  const char* removed;  // a file of the default list taken away, or null
  std::string configs;  // [KRN] Configs; empty for the default list
  std::string said;     // what the log line says is missing
};

TEST(RealGameNewGame, AMissingObjectConfigurationFileIsSaidAndNoGameStarts) {
  const MissingConfig cases[] = {
      {"dungeons.cfg taken away", "dungeons.cfg", "", "file Config\\dungeons.cfg is missing"},
      {"weapons.cfg taken away", "weapons.cfg", "", "file Config\\weapons.cfg is missing"},
      {"core.cfg taken away", "core.cfg", "", "file Config\\core.cfg is missing"},
      {"an entry naming a file that is not there", nullptr, kDefaultConfigs + ",Config\\nosuch.cfg",
       "file Config\\nosuch.cfg is missing"},
      {"an empty entry", nullptr, "Config\\core.cfg,," + kDefaultConfigs, "Configs names no file where it lists one"},
  };
  for (const MissingConfig& c : cases) {
    SCOPED_TRACE(c.what);
    Tree tree;
    ASSERT_TRUE(tree.Made());
    if (c.removed) {
      ASSERT_TRUE(fs::remove(tree.Config(c.removed)));
    }
    if (!c.configs.empty()) {
      ASSERT_TRUE(mvtest::SetConfigValue(tree.Config("main.cfg"), "Configs", c.configs));
    }
    EXPECT_EQ(0, testsupport::RunBodyInChild([&] {
      MvKRNGame* game = AskForANewGame(tree);
      ASSERT_NE(game, nullptr);
      mvtest::RealFrame();
      // No game: the main menu, no map, and the reason on screen and in
      // the log.
      EXPECT_EQ(CurrentState(), "MvKRNGameStateMainMenu");
      EXPECT_EQ(game->Map(), nullptr);
      EXPECT_EQ(1, LogCount("ERROR: Cannot start a new game: ")) << c.said;
      EXPECT_EQ(1, LogCount(c.said));
      const MvUIControl* modal = Engine().GUI()->GetModalControl();
      ASSERT_NE(modal, nullptr);
      ASSERT_TRUE(modal->GetID() == Str("dlg_nonewgame"));
      const MvKRNUIDialog* dialog =
          static_cast<const MvKRNUIDialog*>(const_cast<MvUIControl*>(modal)->SafeCast(&MvKRNUIDialog::Type));
      ASSERT_NE(dialog, nullptr);
      const std::string text = dialog->GetDialogText().c_str();
      if (c.removed) {
        EXPECT_NE(text.find(c.removed), std::string::npos) << text;
      }
      // Its button closes it, and the menu goes on.
      game->GetHUD()->ControlLeftClicked(Str("CancelModal"));
      EXPECT_EQ(Engine().GUI()->GetModalControl(), nullptr);
      EXPECT_EQ(CurrentState(), "MvKRNGameStateMainMenu");
    }, kChildTimeLimitSeconds));
  }
}

// In a child: the real host (MvHostRun) in the tree's bin folder, driven
// by the script; 0 when the script completed without a failed check.
int RunHostScript(const Tree& tree, const std::function<void(Driver&)>& script) {
  return testsupport::RunBodyInChild(
      [&] {
        ASSERT_EQ(0, chdir((fs::path(tree.Root()) / "bin").c_str()));
        Driver driver(script);
        MvHostOptions options;
        MvHostRun(options, &driver);
        driver.HostEnded();
        EXPECT_TRUE(driver.Completed()) << "the script ended in step " << driver.CurrentStep();
      },
      kChildTimeLimitSeconds);
}

// Asks for a new game in the real main menu (the Q key, or the new-game
// question's easy answer) and checks that none starts: the main menu
// stays, with no map, the dialog "dlg_nonewgame" saying the reason, and one
// more line in the log; the dialog's button closes it.
void ExpectNoNewGame(Driver& d, const std::function<void()>& ask, int refusals, const std::string& said) {
  ask();
  d.Frames(2);
  d.Require(Driver::State() == "MvKRNGameStateMainMenu", "a new game left the main menu for " + Driver::State());
  d.Require(Driver::Map() == nullptr, "a new game made a map");
  d.Require(Driver::ModalId() == "dlg_nonewgame", "no dialog says why no game starts: " + Driver::ModalId());
  d.Require(LogCount("ERROR: Cannot start a new game: ") == refusals, "not one log line per refused new game");
  d.Require(LogCount(said) == refusals, "the log does not say: " + said);
  d.ClickControl("CancelModal");
  d.Require(Driver::ModalId().empty(), "the dialog did not close");
}

struct Unplayable {
  const char* what;
  std::function<bool(const Tree&)> make;  // breaks the tree
  const char* said;                       // the reason in the log line
};

// Every way into a new game from the real main menu, through the real host,
// meets the same check: a game whose dungeon cannot be made (the content
// library names nothing, is missing, is a folder or holds no library) or
// whose saves would all be refused (an object configuration file missing,
// or one the reader refuses) does not start.
TEST(RealGameNewGame, EveryWayIntoANewGameIsRefusedWhenItCouldNotBePlayedOrSaved) {
  const char* const noLibrary = "the map class MvRogueMap is not known; the game library that holds it did not load";
  const Unplayable cases[] = {
      {"Libs names no library",
       [](const Tree& t) { return mvtest::SetConfigValue(t.Config("main.cfg"), "Libs", ","); }, noLibrary},
      {"the content library is missing", [](const Tree& t) { return fs::remove(t.Library("brannock.so")); },
       noLibrary},
      {"the content library is a folder",
       [](const Tree& t) { return fs::remove(t.Library("brannock.so")) && fs::create_directory(t.Library("brannock.so")); },
       noLibrary},
      {"the content library is garbage",
       [](const Tree& t) {
         std::ofstream(t.Library("brannock.so"), std::ios::trunc) << std::string(4096, 'x');
         return fs::file_size(t.Library("brannock.so")) == 4096u;
       },
       noLibrary},
      {"weapons.cfg taken away", [](const Tree& t) { return fs::remove(t.Config("weapons.cfg")); },
       "the object configuration file Config\\weapons.cfg is missing"},
      {"dungeons.cfg taken away", [](const Tree& t) { return fs::remove(t.Config("dungeons.cfg")); },
       "the object configuration file Config\\dungeons.cfg is missing"},
      {"weapons.cfg grown past what the reader takes (1 MiB)",
       [](const Tree& t) {
         std::ofstream out(t.Config("weapons.cfg"), std::ios::app);
         for (int i = 0; i < 20000; ++i) out << "# a comment line that only makes the file larger than it may be\n";
         out.close();
         return fs::file_size(t.Config("weapons.cfg")) > 1024u * 1024u;
       },
       "the object configuration file Config\\weapons.cfg cannot be read"},
  };
  for (const Unplayable& c : cases) {
    SCOPED_TRACE(c.what);
    Tree tree;
    ASSERT_TRUE(tree.Made());
    ASSERT_TRUE(mvtest::SetConfigValue(tree.Config("main.cfg"), "ShowIntro", "0"));
    ASSERT_TRUE(c.make(tree));
    const std::string said = c.said;
    EXPECT_EQ(0, RunHostScript(tree, [&](Driver& d) {
      d.Step("main menu");
      d.WaitFor([] { return Driver::State() == "MvKRNGameStateMainMenu"; }, 100, "main menu");
      d.Step("Q");
      ExpectNoNewGame(d, [&] {
        d.Key("Q", true);
        d.Frames(1);
        d.Key("Q", false);
      }, 1, said);
      d.Step("the new-game question");
      ExpectNoNewGame(d, [&] {
        d.ClickControl("MMenuPlayGameBtn");
        d.WaitFor([] { return Driver::FindControl("NewGameEasy") != nullptr; }, 10, "difficulty question");
        d.ClickControl("NewGameEasy");
      }, 2, said);
      d.Step("quit");
      HWND window = Engine().OSGUI() ? Engine().OSGUI()->GetHandle() : nullptr;
      d.Require(window && PostMessageA(window, WM_CLOSE, 0, 0), "the window cannot be closed");
      for (int i = 0; i < 20 && d.Frame(); ++i) {
      }
    }));
  }
}

// The level that completes the game (81, "Daylight" on the default media)
// and every level beyond it start the game on the last level that is
// played (80): a game in play, not one that is already over.
TEST(RealGameNewGame, AStartLevelBeyondTheLastLevelIsBoundedAndItsSaveLoads) {
  for (const char* startLevel : {"81", "82", "2147483647"}) {
    SCOPED_TRACE(startLevel);
    Tree tree;
    ASSERT_TRUE(tree.Made());
    ASSERT_TRUE(mvtest::SetConfigValue(tree.Config("main.cfg"), "StartLevel", startLevel));
    EXPECT_EQ(0, testsupport::RunBodyInChild([&] {
      MvKRNGame* game = AskForANewGame(tree);
      ASSERT_NE(game, nullptr);
      MvKRNMap* map = mvtest::RunningMap();
      ASSERT_NE(map, nullptr);
      const unsigned last = map->LastDungeonLevel();
      EXPECT_EQ(last, 80u);
      ASSERT_GT(last, 1u);
      ASSERT_LT(last, map->LastLevel());
      // The level comes up (questions on the way are closed).
      for (int frame = 0; frame < kLevelFrames && (map->GetLevel() != last || map->IsChangingLevel()); ++frame) {
        Engine().GUI()->SetModalControl(nullptr);
        mvtest::RealFrame();
        map = mvtest::RunningMap();
        ASSERT_NE(map, nullptr);
      }
      EXPECT_EQ(map->GetLevel(), last);
      EXPECT_FALSE(map->IsChangingLevel());
      // In play on a level that does not complete the game.
      mvtest::RealFrame();
      EXPECT_EQ(CurrentState(), "MvKRNGameStatePlaying");
      const MvKRNLevelInfo* info = static_cast<MvKRNLevelInfo*>(
          map->GetLevelInfo() ? map->GetLevelInfo()->SafeCast(&MvKRNLevelInfo::Type) : nullptr);
      ASSERT_NE(info, nullptr);
      EXPECT_FALSE(info->IsCompleted());
      EXPECT_EQ(1, LogCount("WARNING: StartLevel " + std::string(startLevel) + " lies beyond the last level " +
                            std::to_string(last)));
      ASSERT_TRUE(game->SaveGame(Str("Saves\\start.gin")));
      EXPECT_TRUE(game->LoadGame(Str("Media\\Saves\\start.gin")));
    }, kChildTimeLimitSeconds));
  }
}

}  // namespace
