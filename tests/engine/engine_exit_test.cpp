// Shut-down runs once, whoever asks first: the window's destruction, the
// game's menu command, a direct call, or the engine's destructor when the
// process ends. Later requests return false and write nothing.
#include "engine/MvW32WindowMgr.h"
#include "engine_test_support.h"
#include "platform/win32/win32_input.h"
#include "platform/win32/win32_messages.h"

namespace {

using namespace enginetest;

bool PumpUntilQuit() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) return true;
    DispatchMessageA(&message);
  }
  return false;
}

// Each caller ends the engine its own way inside the child; afterwards a
// direct Exit must find nothing more to do.
struct ExitCase {
  const char* label;
  void (*request)();
};

void CloseTheWindow() {
  ASSERT_TRUE(w32InjectCloseRequest(Engine().OSGUI()->GetHandle()));
  EXPECT_TRUE(PumpUntilQuit());
}

void ChooseTheExitCommand() {
  Engine().MsgProc(Engine().OSGUI()->GetHandle(), WM_COMMAND, MAKEWPARAM(40001, 0), 0);
}

void CallExitTwice() {
  EXPECT_TRUE(Engine().Exit());
  EXPECT_FALSE(Engine().Exit());
}

void DestroyTheWindowMessage() {
  EXPECT_EQ(Engine().MsgProc(Engine().OSGUI()->GetHandle(), WM_DESTROY, 0, 0), 0);
  EXPECT_TRUE(PumpUntilQuit());
}

void PrintTo(const ExitCase& exitCase, std::ostream* out) { *out << exitCase.label; }

class EngineExit : public ::testing::TestWithParam<ExitCase> {};

TEST_P(EngineExit, RunsOnce) {
  StagedTree tree;
  tree.WriteConfig(TestConfig());
  ASSERT_EQ(RunInChild([&] {
              ASSERT_TRUE(StartEngine(tree));
              ASSERT_NE(SetTestApp(), nullptr);
              GetParam().request();
              EXPECT_TRUE(GExit);
              EXPECT_EQ(Engine().App(), nullptr);
              EXPECT_EQ(Engine().Render(), nullptr);
              EXPECT_EQ(Engine().Audio(), nullptr);
              EXPECT_EQ(Engine().OSGUI(), nullptr);
              EXPECT_EQ(Engine().GUI(), nullptr);
              EXPECT_EQ(Engine().Script(), nullptr);
              EXPECT_EQ(Engine().GameLibraries().GetCount(), 0);
              EXPECT_FALSE(Engine().Exit());
            }),
            0);
  const std::vector<std::string> log = ReadLines(tree.LogPath());
  EXPECT_TRUE(HasExitSequence(log));
  EXPECT_EQ(CountLines(log, "Engine requesting exit"), 1);
  EXPECT_EQ(CountLines(log, "Exit granted"), 1);
  EXPECT_EQ(CountLines(log, "TESTRENDER: deleted"), 1);
  EXPECT_EQ(CountLines(log, "TESTAUDIO: deleted"), 1);
  // The window manager's own exit runs once as well.
  EXPECT_EQ(CountLines(log, "Operating System GUI requesting exit"), 1);
  EXPECT_EQ(CountLines(log, "WARNING: Handles leaked resources"), 1);
}

INSTANTIATE_TEST_SUITE_P(Callers, EngineExit,
                         ::testing::Values(ExitCase{"WindowClosed", &CloseTheWindow},
                                           ExitCase{"WindowDestroyedMessage", &DestroyTheWindowMessage},
                                           ExitCase{"ExitMenuCommand", &ChooseTheExitCommand},
                                           ExitCase{"DirectCalls", &CallExitTwice}),
                         [](const ::testing::TestParamInfo<ExitCase>& info) { return std::string(info.param.label); });

TEST(EngineExitAtProcessEnd, TheDestructorShutsDownAnEngineNobodyStopped) {
  StagedTree tree;
  tree.WriteConfig(TestConfig());
  ASSERT_EQ(RunInChild([&] {
              ASSERT_TRUE(StartEngine(tree));
              ASSERT_NE(SetTestApp(), nullptr);
              EXPECT_TRUE(EngineAlive());
              EXPECT_FALSE(GExit);
              // The child ends here; the engine's destructor runs Exit.
            }),
            0);
  const std::vector<std::string> log = ReadLines(tree.LogPath());
  EXPECT_TRUE(InOrder(log, {"TESTGAME: Init", "", "Engine requesting exit", "TESTRENDER: deleted",
                            "TESTAUDIO: deleted", "Operating System GUI requesting exit", "Exit granted"}));
  EXPECT_EQ(CountLines(log, "Exit granted"), 1);
}

TEST(EngineExitAtProcessEnd, AnEngineThatExitedDoesNothingMoreWhenDestroyed) {
  StagedTree tree;
  TestConfig config;
  config.renderDevice = "";  // a fatal start-up step ends the engine early
  tree.WriteConfig(config);
  ASSERT_EQ(RunInChild([&] {
              EXPECT_FALSE(StartEngine(tree));
              EXPECT_FALSE(Engine().Exit());
              EXPECT_FALSE(Engine().SetApp(nullptr));
            }),
            0);
  const std::vector<std::string> log = ReadLines(tree.LogPath());
  EXPECT_EQ(CountLines(log, "Engine requesting exit"), 1);
  EXPECT_EQ(CountLines(log, "Exit granted"), 1);
  // The audio device made before the failure is released by that exit.
  EXPECT_EQ(CountLines(log, "TESTAUDIO: deleted"), 1);
  // Nothing is written after the failed step's error line.
  EXPECT_EQ(FindLine(log, "ERROR: Failed to initiate Render device"), static_cast<int>(log.size()) - 1);
}

}  // namespace
