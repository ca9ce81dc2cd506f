// The host program, run as its own process in a staged temporary tree with
// the test plug-ins and the test game library: a fixed number of frames, a
// frame that took long, a failed start, an application class nobody
// registered, and bad options.

#include <fstream>
#include <string>
#include <vector>

#include "engine_test_support.h"
#include "support/HostProcess.h"


namespace {

using namespace enginetest;

// A staged tree with a copy of the host program in its bin/ folder.
class EngineHost : public ::testing::Test {
protected:
  void SetUp() override {
    StagedTree::Copy(MV_HOST_PROGRAM, tree.Bin() / "morvane");
    fs::permissions(tree.Bin() / "morvane", fs::perms::owner_exec, fs::perm_options::add);
  }

  // Runs the copied host from another working folder (it must find its own
  // folder); returns its exit code, -1 when it did not end normally.
  int RunHost(const std::vector<std::string>& arguments) {
    return mvtest::RunHostProcess((tree.Bin() / "morvane").string(), tree.Root().string(), arguments,
                                  MV_ENGINE_I_LSAN_SUPPRESSIONS);
  }

  std::vector<std::string> Log() const { return ReadLines(tree.LogPath()); }

  StagedTree tree;
};

TEST_F(EngineHost, RunsTheGivenNumberOfFramesAndExitsCleanly) {
  TestConfig config;
  config.title = "HostRun";
  tree.WriteConfig(config);
  ASSERT_EQ(RunHost({"--media", "..\\Media", "--frames", "5"}), 0);

  const std::vector<std::string> log = Log();
  EXPECT_TRUE(InOrder(log, {"Morvane Technology Application", "Morvane Technology v269",
                            "Launching from " + tree.Bin().string(), "Widget daemon online", "TESTGAME: Init",
                            "Connected to game: HostRun", "Engine requesting exit", "Exit granted"}));
  EXPECT_EQ(CountPrefix(log, "TESTGAME: Step "), 5);
  EXPECT_EQ(CountLines(log, "TESTGAME: Draw"), 5);
  EXPECT_EQ(CountLines(log, "TESTRENDER: PreRender 1"), 5);
  EXPECT_EQ(CountLines(log, "TESTRENDER: EndRender"), 5);
  EXPECT_EQ(CountLines(log, "Exit granted"), 1);
  // Each frame draws between its PreRender and its EndRender.
  EXPECT_TRUE(Block(log, {"TESTRENDER: PreRender 1", "TESTGAME: Draw", "TESTRENDER: EndRender"}));

  // The configuration was written back, the game's section included.
  const std::vector<std::string> config_lines = ReadLines(tree.ConfigPath());
  EXPECT_TRUE(InOrder(config_lines, {"[Engine]", "Safe=0", "[App]", "Title=HostRun", "[KRN]", "AppType=MvTestGame"}));
}

TEST_F(EngineHost, AFrameThatTookLongStepsTheGameByAQuarterSecond) {
  TestConfig config;
  config.appType = "MvTestGameStalling";
  tree.WriteConfig(config);
  ASSERT_EQ(RunHost({"--media", "..\\Media", "--frames", "4"}), 0);

  // The step after the one that stalled, and every other, is a quarter
  // second at most; the stall is counted as that long.
  std::vector<float> steps;
  for (const std::string& line : Log()) {
    if (line.rfind("TESTGAME: Step ", 0) == 0) steps.push_back(std::stof(line.substr(15)));
  }
  ASSERT_EQ(steps.size(), 4u);
  for (float dt : steps) EXPECT_LE(dt, 0.25f);
  EXPECT_FLOAT_EQ(steps[1], 0.25f);
}

TEST_F(EngineHost, FailedStartWritesSafeModeBackAndFails) {
  TestConfig config;
  config.renderDevice = "";
  tree.WriteConfig(config);
  EXPECT_EQ(RunHost({"--media", "..\\Media", "--frames", "5"}), 1);
  const std::vector<std::string> log = Log();
  EXPECT_TRUE(InOrder(log, {"Specifying -safe mode restart in config file", "Exit granted",
                            "ERROR: Failed to initiate Render device"}));
  EXPECT_EQ(CountPrefix(log, "TESTGAME:"), 0);
  const std::vector<std::string> config_lines = ReadLines(tree.ConfigPath());
  EXPECT_TRUE(InOrder(config_lines, {"[Engine]", "Safe=1"}));
  EXPECT_EQ(CountLines(config_lines, "Safe=0"), 0);
}

TEST_F(EngineHost, UnregisteredApplicationClassShutsDownCleanly) {
  TestConfig config;
  config.appType = "MvNoSuchGame";
  tree.WriteConfig(config);
  EXPECT_EQ(RunHost({"--media", "..\\Media", "--frames", "3"}), 1);
  const std::vector<std::string> log = Log();
  EXPECT_TRUE(InOrder(log, {"Widget daemon online", "ERROR: MvNoSuchGame is not a registered application class",
                            "Engine requesting exit", "TESTRENDER: deleted", "Exit granted"}));
  EXPECT_EQ(CountLines(log, "Exit granted"), 1);
  EXPECT_EQ(CountPrefix(log, "TESTGAME: Step"), 0);
}

// [App] Launch naming a map file that is there: no format parser reads it
// (none named, or one that does not load), the engine ends in Launch, and
// the run fails with a line instead of ending as a finished game would. A
// map that is not there is only logged by the engine: the game runs.
TEST_F(EngineHost, AMapThatCannotBeLaunchedFailsTheRun) {
  const struct {
    const char* what;
    const char* map;
    const char* parser;
    int exitCode;
  } cases[] = {{"a map and no parser", "start.map", "", 1},
               {"a map and a parser that does not load", "start.map", "NoSuchParser", 1},
               {"no such map", "nosuch.map", "", 0}};
  fs::create_directories(tree.Media() / "Maps");
  std::ofstream(tree.Media() / "Maps" / "start.map") << "a map";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(tree.LogPath());
    TestConfig config;
    config.launch = c.map;
    config.parser = c.parser;
    tree.WriteConfig(config);
    EXPECT_EQ(RunHost({"--media", "..\\Media", "--frames", "3"}), c.exitCode);
    const std::vector<std::string> log = Log();
    const std::string line =
        std::string("ERROR: The map ") + c.map + " that [App] Launch names could not be launched; the engine ended";
    EXPECT_EQ(CountLines(log, line), c.exitCode);
    EXPECT_EQ(CountLines(log, "Exit granted"), 1);
    EXPECT_EQ(CountPrefix(log, "TESTGAME: Step"), c.exitCode == 0 ? 3 : 0);
  }
}

TEST_F(EngineHost, RefusesBadOptionsAndAMissingMediaFolder) {
  tree.WriteConfig(TestConfig());
  EXPECT_EQ(RunHost({"--frames", "-2"}), 2);
  EXPECT_EQ(RunHost({"--frames"}), 2);
  EXPECT_EQ(RunHost({"--unknown"}), 2);
  EXPECT_FALSE(fs::exists(tree.LogPath())) << "nothing starts on a bad command line";
  // The default media folder "Media" does not exist beside this copy.
  EXPECT_EQ(RunHost({"--frames", "1"}), 1);
  EXPECT_EQ(CountLines(Log(), "ERROR: Cannot read the configuration file Media\\Config\\main.cfg"), 1);
}

}  // namespace
