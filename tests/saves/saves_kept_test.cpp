// The player's saves stay the player's, through the real game's save: a
// save made read-only is never replaced, whoever runs the game; a save
// replaced keeps its owner and group where the game may set them; and two
// game processes saving into one folder never take each other's new file
// for a left-over of an earlier run, at whatever point of its save one of
// them is when the other cleans up.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/MvEngine.h"
#include "engine/ui/MvHUD.h"
#include "game/frontend/MvKRNGame.h"
#include "game/frontend/MvKRNHUD.h"
#include "game/frontend/MvKRNPlayerHUD.h"
#include "game/frontend/MvKRNPlayerMsg.h"
#include "game/world/MvKRNPlayer.h"
#include "support/ChildProcess.h"
#include "support/EndWithParent.h"
#include "support/RealGame.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
typedef MvStringT<char> Str;

// Starting the real game and making a level under the sanitizers on a busy
// machine takes well under this.
constexpr unsigned kChildTimeLimitSeconds = 300;

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int LogCount(const std::string& text) {
  std::ifstream in("log.txt");
  int count = 0;
  for (std::string line; std::getline(in, line);) count += line.find(text) != std::string::npos ? 1 : 0;
  return count;
}

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The player's display's messages that say the game was not saved and are
// on screen.
int NotSavedShown() {
  MvKRNPlayer* player = mvtest::RunningPlayer();
  MvKRNPlayerHUD* display = player ? player->GetPlayerHUD() : nullptr;
  int shown = 0;
  for (int i = 0; display && i < display->GetMessages().GetCount(); ++i) {
    const MvKRNPlayerMsg& message = display->GetMessages()[i];
    shown += message.text == Str(MvKRNHUD::kNotSavedMessage) && message.time > 0.0f ? 1 : 0;
  }
  return shown;
}

class KeptSaves : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(temp.Made());
    ASSERT_TRUE(mvtest::CopyStagedTree(MV_STAGE_DIR, temp.Path()));
  }

  // In the child: the game started, a new game on level 1, the staircase's
  // "go down" answered (level 2, the automatic save written) and level 2
  // played with its player.
  MvKRNGame* PlayToTheLevel2Autosave() {
    MvKRNGame* game = mvtest::StartRealGame(temp.Path());
    EXPECT_NE(game, nullptr);
    if (!game) return nullptr;
    EXPECT_TRUE(mvtest::FixLevelSeed(7));
    EXPECT_TRUE(mvtest::PlayNewGame(1));
    game->GetHUD()->ControlLeftClicked(Str("DialogNextLevel"));
    EXPECT_TRUE(mvtest::PlayLevel(2));
    EXPECT_TRUE(fs::is_regular_file(Saves() / "autosave.gin"));
    return game;
  }

  fs::path Saves() const { return fs::path(temp.Path()) / "Media" / "Saves"; }

  mvtest::TempFolder temp{"mv_kept_saves"};
};

// A save the player made read-only (no write bit at all) is not replaced by
// the staircase's automatic save over it, also when the game runs as root,
// whom the bits do not stop: the save is refused with a line naming the
// file and the on-screen message of a failed save, and the file stays byte
// for byte, with its mode, and nothing beside it. Play goes on to the next
// level. Once the player makes it writable again, the save replaces it.
TEST_F(KeptSaves, AReadOnlySaveIsNeverReplaced) {
  EXPECT_EQ(0, testsupport::RunBodyInChild([&] {
    MvKRNGame* game = PlayToTheLevel2Autosave();
    ASSERT_NE(game, nullptr);
    const fs::path save = Saves() / "autosave.gin";
    unsigned level = 2;
    int refusals = 0;
    for (const mode_t mode : {0444, 0400}) {
      SCOPED_TRACE(mode);
      ASSERT_EQ(0, chmod(save.c_str(), mode));
      const std::string kept = ReadBytes(save);
      game->GetHUD()->ControlLeftClicked(Str("DialogNextLevel"));
      EXPECT_EQ(++refusals, LogCount("ERROR: Media\\Saves\\autosave.gin is read-only: it is not replaced"));
      EXPECT_EQ(refusals, LogCount("ERROR: The game could not be saved as Saves\\autosave.gin"));
      EXPECT_EQ(1, NotSavedShown());
      EXPECT_TRUE(kept == ReadBytes(save)) << "the read-only save was replaced";
      struct stat info {};
      ASSERT_EQ(0, stat(save.c_str(), &info));
      EXPECT_EQ(mode, info.st_mode & 07777);
      EXPECT_EQ(Names(Saves()), std::vector<std::string>{"autosave.gin"});
      EXPECT_TRUE(mvtest::PlayLevel(++level));
    }
    ASSERT_EQ(0, chmod(save.c_str(), 0600));
    const std::string old = ReadBytes(save);
    EXPECT_TRUE(game->SaveGame(Str("Saves\\autosave.gin")));
    EXPECT_FALSE(old == ReadBytes(save)) << "the save made writable again was not replaced";
  }, kChildTimeLimitSeconds));
}

// A save replaced by a process that may set owners (root: as the test
// system runs) keeps the owner, the group and the mode the old one had,
// not the process's.
TEST_F(KeptSaves, AReplacedSaveKeepsItsOwnerAndGroup) {
  if (geteuid() != 0) GTEST_SKIP() << "only a process that may give files to others can keep another's owner";
  const uid_t owner = 4321;
  const gid_t group = 8765;
  EXPECT_EQ(0, testsupport::RunBodyInChild([&] {
    MvKRNGame* game = PlayToTheLevel2Autosave();
    ASSERT_NE(game, nullptr);
    const fs::path save = Saves() / "autosave.gin";
    ASSERT_EQ(0, chown(save.c_str(), owner, group));
    ASSERT_EQ(0, chmod(save.c_str(), 0640));
    struct stat before {};
    ASSERT_EQ(0, stat(save.c_str(), &before));
    EXPECT_TRUE(game->SaveGame(Str("Saves\\autosave.gin")));
    struct stat after {};
    ASSERT_EQ(0, stat(save.c_str(), &after));
    EXPECT_NE(before.st_ino, after.st_ino) << "the save was not replaced";
    EXPECT_EQ(owner, after.st_uid);
    EXPECT_EQ(group, after.st_gid);
    EXPECT_EQ(0640u, after.st_mode & 07777);
    EXPECT_EQ(Names(Saves()), std::vector<std::string>{"autosave.gin"});
  }, kChildTimeLimitSeconds));
}

// ---- Two processes saving into one folder ------------------------------------------

// A child process that is ended for good when the test leaves, early too.
struct Child {
  pid_t pid = -1;
  ~Child() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, __WALL);
  }
  // Its exit status (128 + the signal when one ended it), -1 when unknown.
  int Wait() {
    int status = 0;
    const pid_t ended = waitpid(pid, &status, __WALL);
    pid = -1;
    if (ended < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
};

struct Pipe {
  int read = -1;
  int write = -1;
  Pipe() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) == 0) {
      read = ends[0];
      write = ends[1];
    }
  }
  ~Pipe() {
    if (read >= 0) close(read);
    if (write >= 0) close(write);
  }
};

// One character through a pipe; 0 when the other side is gone.
char Receive(int fd) {
  char c = 0;
  while (::read(fd, &c, 1) < 0 && errno == EINTR) {
  }
  return c;
}
void Send(int fd, char c) {
  while (::write(fd, &c, 1) < 0 && errno == EINTR) {
  }
}

// Forks a child that runs body and ends with its status as RunBodyInChild
// does; it ends with the test process.
pid_t Fork(const std::function<void()>& body) {
  std::fflush(nullptr);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    if (!mvtest::EndWithParent(parent, SIGKILL)) std::_Exit(127);
    alarm(kChildTimeLimitSeconds);
    body();
    std::fflush(nullptr);
    std::exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  return pid;
}

// The name of the new file being written for name in folder; "" when there
// is none.
std::string NewFileFor(const fs::path& folder, const std::string& name) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    const std::string found = entry.path().filename().string();
    if (found.rfind(name + ".~mvnew-", 0) == 0) return found;
  }
  return "";
}

constexpr int kNoTracing = 4;

// Game A saves once while it is held (traced) at each system call of its
// save from the moment its new file shows in the save folder until the
// save ends; at every one of those points game B, a second process of the
// real game with the same media folder, saves into that folder, its
// clean-up of left-overs included. Neither process's timing matters: A
// does not move while B saves. Every save of both succeeds, A's new file
// is never removed, and both saves load and play.
TEST(SavesOfTwoProcesses, NeitherRemovesTheNewFileTheOtherIsWriting) {
  mvtest::TempFolder tempA("mv_two_saves_a");
  mvtest::TempFolder tempB("mv_two_saves_b");
  ASSERT_TRUE(tempA.Made() && tempB.Made());
  ASSERT_TRUE(mvtest::CopyStagedTree(MV_STAGE_DIR, tempA.Path()));
  ASSERT_TRUE(mvtest::CopyStagedTree(MV_STAGE_DIR, tempB.Path()));
  // B's run-time folder reaches A's media folder, as two games started
  // from one installation do; each keeps its own log.
  const fs::path linkB = fs::path(tempB.Path()) / "bin" / "Media";
  fs::remove(linkB);
  fs::create_directory_symlink(fs::path(tempA.Path()) / "Media", linkB);
  const fs::path saves = fs::path(tempA.Path()) / "Media" / "Saves";

  Pipe toB;
  Pipe fromB;
  Child b;
  b.pid = Fork([&] {
    MvKRNGame* game = mvtest::StartRealGame(tempB.Path());
    const bool playing = game && mvtest::FixLevelSeed(7) && mvtest::PlayNewGame(1);
    Send(fromB.write, playing ? 'r' : 'f');
    ASSERT_TRUE(playing);
    for (;;) {
      const char command = Receive(toB.read);
      if (command == 's') {
        Send(fromB.write, game->SaveGame(Str("Saves\\b.gin")) ? '1' : '0');
      } else if (command == 'l') {
        bool loaded = true;
        for (const char* name : {"Media\\Saves\\a.gin", "Media\\Saves\\b.gin"}) {
          loaded = game->LoadGame(Str(name)) && mvtest::PlayLevel(1) && loaded;
        }
        Send(fromB.write, loaded ? '1' : '0');
      } else {
        return;
      }
    }
  });
  ASSERT_GT(b.pid, 0);

  Child a;
  a.pid = Fork([&] {
    MvKRNGame* game = mvtest::StartRealGame(tempA.Path());
    ASSERT_NE(game, nullptr);
    ASSERT_TRUE(mvtest::FixLevelSeed(7));
    ASSERT_TRUE(mvtest::PlayNewGame(1));
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) std::_Exit(kNoTracing);
    raise(SIGSTOP);
    EXPECT_TRUE(game->SaveGame(Str("Saves\\a.gin")));
  });
  ASSERT_GT(a.pid, 0);

  ASSERT_EQ('r', Receive(fromB.read)) << "game B did not come up";
  int status = 0;
  ASSERT_EQ(a.pid, waitpid(a.pid, &status, __WALL));
  if (WIFEXITED(status) && WEXITSTATUS(status) == kNoTracing) GTEST_SKIP() << "processes cannot be traced here";
  ASSERT_TRUE(WIFSTOPPED(status)) << "game A did not come up: status " << status;
  ASSERT_EQ(0, ptrace(PTRACE_SETOPTIONS, a.pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL));

  std::string newFile;
  int savesOfB = 0;
  int signal = 0;
  for (;;) {
    ASSERT_EQ(0, ptrace(PTRACE_SYSCALL, a.pid, nullptr, signal));
    signal = 0;
    ASSERT_EQ(a.pid, waitpid(a.pid, &status, __WALL));
    if (!WIFSTOPPED(status)) break;  // A ended while traced
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      signal = WSTOPSIG(status);  // passed on
      continue;
    }
    const std::string found = NewFileFor(saves, "a.gin");
    if (found.empty()) {
      if (newFile.empty()) continue;  // not made yet
      break;                          // put in place, or taken
    }
    if (newFile.empty()) newFile = found;
    ASSERT_EQ(newFile, found);
    Send(toB.write, 's');
    ASSERT_EQ('1', Receive(fromB.read)) << "game B's save " << savesOfB + 1 << " failed";
    ++savesOfB;
    ASSERT_TRUE(fs::exists(saves / newFile)) << "game B removed game A's new file after its save " << savesOfB;
  }
  if (WIFSTOPPED(status)) {
    ASSERT_EQ(0, ptrace(PTRACE_DETACH, a.pid, nullptr, 0));
  } else {
    a.pid = -1;
  }
  EXPECT_FALSE(newFile.empty()) << "game A's save never showed a new file";
  EXPECT_GT(savesOfB, 2);
  RecordProperty("saves_of_b", savesOfB);
  if (a.pid > 0) {
    EXPECT_EQ(0, a.Wait()) << "game A's save failed";
  }
  EXPECT_TRUE(fs::is_regular_file(saves / "a.gin"));
  Send(toB.write, 'l');
  EXPECT_EQ('1', Receive(fromB.read)) << "a save does not load";
  Send(toB.write, 'q');
  EXPECT_EQ(0, b.Wait());
  EXPECT_EQ(Names(saves), (std::vector<std::string>{"a.gin", "b.gin"}));
}

}  // namespace
