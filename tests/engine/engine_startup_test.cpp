// Start-up of the real engine with the test plug-ins and the test game
// library: the order of the start-up log, the failure paths of the device
// plug-ins and game libraries, Launch, and a second start.
#include <cstdlib>

#include "engine/MvAudio.h"
#include "engine/MvW32WindowMgr.h"
#include "engine/render/MvRenderBase.h"
#include "engine/ui/MvGUI.h"
#include "engine_test_support.h"

namespace {

using namespace enginetest;

// Reads [Engine] Safe through ChildCache. It starts at -1, so a 1 seen by the tests can only come
// from the cache.
int SafeSetting() {
  int safe = -1;
  ChildCache().GetInteger("Engine", "Safe", safe);
  return safe;
}

TEST(EngineStartup, LogsEveryStepInOrderAndBindsTheDevices) {
  StagedTree tree;
  tree.WriteConfig(TestConfig());
  const int status = RunInChild([&] {
    PrepareEngine(tree);
    // Both debug flags are set before Init so the test can show that Init clears them.
    Engine().Debug().flag0 = true;
    Engine().Debug().flag1 = true;
    // The 7 and the 9 come back as the OS GUI's Icon and ExitCode. Menu stays 0.
    ASSERT_TRUE(Engine().Init(7, 12345, 9));

    EXPECT_FALSE(Engine().Debug().flag0);
    EXPECT_FALSE(Engine().Debug().flag1);
    EXPECT_NE(Engine().Script(), nullptr);
    EXPECT_NE(Engine().GUI(), nullptr);
    EXPECT_NE(Engine().Audio(), nullptr);
    EXPECT_EQ(Engine().GameLibraries().GetCount(), 1);
    ASSERT_NE(Engine().OSGUI(), nullptr);
    EXPECT_EQ(Engine().OSGUI()->Icon(), 7u);
    EXPECT_EQ(Engine().OSGUI()->Menu(), 0u);
    EXPECT_EQ(Engine().OSGUI()->ExitCode(), 9u);
    // The drivers folder is derived from the application folder by appending "\\..\\drivers".
    EXPECT_EQ(std::string(Engine().DriversDir()), std::string(Engine().AppDir()) + "\\..\\drivers");
    EXPECT_EQ(std::string(Engine().AppDir()), tree.Bin().string());

    // The render device renders into the engine's window.
    MvRenderBase* render = Engine().Render();
    ASSERT_NE(render, nullptr);
    // The render device is given the engine window's handle as parent, and a client area of the
    // same size as that window's.
    EXPECT_EQ(render->ParentHandle(), Engine().OSGUI()->GetHandle());
    EXPECT_NE(render->ParentHandle(), nullptr);
    EXPECT_EQ(render->WindowStyle(), 0x90CA0000u);
    const RECT client = Engine().OSGUI()->GetClientArea();
    const RECT given = render->GetClientArea();
    EXPECT_EQ(given.right - given.left, client.right - client.left);
    EXPECT_EQ(given.bottom - given.top, client.bottom - client.top);

    MvApplication* app = SetTestApp();
    ASSERT_NE(app, nullptr);
    // A second application is refused and the first stays.
    MvApplication* second = MvApplication::Cast(Engine().Spawn("MvTestGame"));
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(Engine().SetApp(second));
    EXPECT_EQ(Engine().App(), app);
    delete second;

    // With a null map name, Launch logs "No map was specified to launch." and names the
    // application after [App] Title.
    Engine().Launch(nullptr, 1, 2, 3, false);
    EXPECT_STREQ(app->GetName(), "EngineTest");
    // Exit clears the application, the render device and the OS GUI.
    EXPECT_TRUE(Engine().Exit());
    EXPECT_EQ(Engine().App(), nullptr);
    EXPECT_EQ(Engine().Render(), nullptr);
    EXPECT_EQ(Engine().OSGUI(), nullptr);
  });
  ASSERT_EQ(status, 0);

  const std::vector<std::string> log = ReadLines(tree.LogPath());
  EXPECT_TRUE(InOrder(log, {"Morvane Technology v269", "Launching from " + tree.Bin().string()}));
  // The banner's position anchors fixed offsets: +2 OS version, +3 character set, +5 System, +6
  // memory, +7 CPU frequency, +9 first GUI step. The size check keeps all of these indexes inside
  // the log.
  const int banner = FindLine(log, "Morvane Technology v269");
  ASSERT_GE(banner, 0);
  ASSERT_GT(log.size(), static_cast<size_t>(banner) + 9);
  EXPECT_EQ(log[banner + 2].rfind("MS Windows NT v", 0), 0u) << log[banner + 2];
  EXPECT_EQ(log[banner + 3], "Using ANSI character set");
  EXPECT_EQ(log[banner + 4], "");
  EXPECT_EQ(log[banner + 5], "System:");
  EXPECT_EQ(log[banner + 6].rfind("\tTotal physical memory: ", 0), 0u);
  EXPECT_EQ(log[banner + 7].rfind("\tCPU freq: ", 0), 0u);
  EXPECT_EQ(log[banner + 8], "");
  EXPECT_EQ(log[banner + 9], "Creating Operating System GUI");
  // The whole start-up and exit sequence, with blank lines separating the daemons, ending in
  // exactly one "Exit granted".
  EXPECT_TRUE(InOrder(log, {"Creating Operating System GUI", "Registering window class", "Creating parent window",
                            "Operating System GUI initiated", "", "Creating Script Daemon", "...daemon summoned!",
                            "Scripting Daemon initiated", "", "Creating Audio device", "TESTAUDIO: Init",
                            "Audio daemon initiated", "Engine: Loaded lib MvTestGame", "Loaded extensions.", "",
                            "Creating Rendering device",
                            "TESTRENDER: Init window=set style=0x90CA0000 client=800x600",
                            "Rendering device initiated", "Widget daemon online", "TESTGAME: Init", "",
                            "Awaiting game connection...", "", "No map was specified to launch.", "",
                            "Connected to game: EngineTest", "", "Engine requesting exit", "TESTRENDER: deleted",
                            "TESTAUDIO: deleted", "", "Operating System GUI requesting exit",
                            "WARNING: Handles leaked resources", "", "Exit granted"}));
  // The "-safe" line appears only when Safe is set, as the next test shows.
  EXPECT_EQ(CountLines(log, "-safe"), 0);
  EXPECT_EQ(CountLines(log, "Exit granted"), 1);
  // Nothing was profiled, so no statistics file.
  EXPECT_FALSE(fs::exists(tree.Bin() / "Stats"));
}

TEST(EngineStartup, SafeModeSettingIsAnnounced) {
  StagedTree tree;
  TestConfig config;
  // Safe=1 in the configuration makes the engine log "-safe" once. It is placed after the CPU line
  // and before the window is created.
  config.safe = "1";
  tree.WriteConfig(config);
  ASSERT_EQ(RunInChild([&] { EXPECT_TRUE(StartEngine(tree)); }), 0);
  const std::vector<std::string> log = ReadLines(tree.LogPath());
  EXPECT_EQ(CountLines(log, "-safe"), 1);
  // Right after the banner, before the window.
  const int safe = FindLine(log, "-safe");
  ASSERT_GE(safe, 1);
  EXPECT_EQ(log[safe - 1].rfind("\tCPU freq: ", 0), 0u);
  EXPECT_TRUE(Block(log, {"-safe", "", "Creating Operating System GUI"}));
}

// A render plug-in that cannot be bound: the specified lines, safe mode for
// the next start, exit requested, and no later step creating anything.
struct RenderFailureCase {
  // Describes one way the render plug-in fails to bind: the device name, an optional environment
  // entry, and the exact lines expected after "Creating Rendering device".
  const char* label;
  std::string device;
  // This is handed to putenv, which keeps the pointer. It must therefore be a string that outlives
  // the child run, such as a literal.
  const char* environment;  // NAME=value set before the start, or null
  std::vector<std::string> lines;
};

// Test names show the label rather than the bytes of the case.
void PrintTo(const RenderFailureCase& failure, std::ostream* out) { *out << failure.label; }

class EngineRenderFailure : public ::testing::TestWithParam<RenderFailureCase> {};

// Every case must leave GExit set, Safe written as 1, and no render device, GUI or OS GUI. A
// further Exit returns false.
TEST_P(EngineRenderFailure, LogsTheFailureSetsSafeModeAndExits) {
  const RenderFailureCase& failure = GetParam();
  StagedTree tree;
  TestConfig config;
  config.renderDevice = failure.device;
  tree.WriteConfig(config);
  const int status = RunInChild([&] {
    if (failure.environment) putenv(const_cast<char*>(failure.environment));
    EXPECT_FALSE(StartEngine(tree));
    EXPECT_TRUE(GExit);
    EXPECT_EQ(SafeSetting(), 1);
    EXPECT_EQ(Engine().Render(), nullptr);
    EXPECT_EQ(Engine().GUI(), nullptr);
    EXPECT_EQ(Engine().OSGUI(), nullptr);
    EXPECT_FALSE(Engine().Exit());
  });
  ASSERT_EQ(status, 0);

  const std::vector<std::string> log = ReadLines(tree.LogPath());
  // The expected block starts at the blank line before "Creating Rendering device". It is compared
  // line by line, so any extra or missing line fails the test.
  std::vector<std::string> block = {"", "Creating Rendering device"};
  block.insert(block.end(), failure.lines.begin(), failure.lines.end());
  block.push_back("Specifying -safe mode restart in config file");
  block.push_back("");
  block.push_back("Engine requesting exit");
  const int start = FindLine(log, "Creating Rendering device") - 1;
  ASSERT_GE(start, 0);
  for (size_t i = 0; i < block.size(); ++i) {
    ASSERT_LT(start + i, log.size());
    EXPECT_EQ(log[start + i], block[i]) << "line " << i << " of the failure block";
  }
  // The final ERROR line is logged only after "Exit granted".
  EXPECT_TRUE(InOrder(log, {"Engine requesting exit", "Exit granted", "ERROR: Failed to initiate Render device"}));
  EXPECT_EQ(CountLines(log, "Exit granted"), 1);
  // No later step ran: no widget daemon, and no render device reported as initiated.
  EXPECT_EQ(CountLines(log, "Widget daemon online"), 0);
  EXPECT_EQ(CountLines(log, "Rendering device initiated"), 0);
}

// An empty name leaves a double space in "Failed to load  extension". Names containing a path are
// refused before any load, even though the target exists. MV_TEST_RENDER_CREATE=null makes the
// loaded plug-in's create return null, so only the create line appears.
INSTANTIATE_TEST_SUITE_P(
    Cases, EngineRenderFailure,
    ::testing::Values(
        RenderFailureCase{"EmptyName", "", nullptr,
                          {"Failed to load  extension",
                           "Failed to create rendering extension, unspecified name in config file"}},
        RenderFailureCase{"MissingLibrary", "MvNoSuchRender", nullptr,
                          {"Failed to load MvNoSuchRender extension",
                           "Failed to create MvNoSuchRender rendering extension"}},
        // A real plug-in, reached through a path: never loaded.
        RenderFailureCase{"PathInName", "..\\drivers\\plug-ins\\MvTestRender", nullptr,
                          {"ERROR: Refused extension name ..\\drivers\\plug-ins\\MvTestRender: not a plain file name",
                           "Failed to load ..\\drivers\\plug-ins\\MvTestRender extension",
                           "Failed to create ..\\drivers\\plug-ins\\MvTestRender rendering extension"}},
        RenderFailureCase{"SlashInName", "sub/MvTestRender", nullptr,
                          {"ERROR: Refused extension name sub/MvTestRender: not a plain file name",
                           "Failed to load sub/MvTestRender extension",
                           "Failed to create sub/MvTestRender rendering extension"}},
        RenderFailureCase{"CreateReturnsNull", "MvTestRender", "MV_TEST_RENDER_CREATE=null",
                          {"Failed to create MvTestRender rendering extension"}}),
    [](const ::testing::TestParamInfo<RenderFailureCase>& info) { return std::string(info.param.label); });

// MV_TEST_RENDER_INIT=fail makes the bound device's Init fail. Start-up ends without a safe-mode
// line, and the device is still deleted during exit.
TEST(EngineStartup, RenderDeviceWhoseInitFailsEndsStartUpAndIsDeletedAtExit) {
  StagedTree tree;
  tree.WriteConfig(TestConfig());
  const int status = RunInChild([&] {
    putenv(const_cast<char*>("MV_TEST_RENDER_INIT=fail"));
    EXPECT_FALSE(StartEngine(tree));
    EXPECT_TRUE(GExit);
    EXPECT_EQ(Engine().Render(), nullptr);
  });
  ASSERT_EQ(status, 0);
  const std::vector<std::string> log = ReadLines(tree.LogPath());
  EXPECT_TRUE(Block(log, {"TESTRENDER: Init window=set style=0x90CA0000 client=800x600",
                          "ERROR: Failed to initiate Render device", "", "Engine requesting exit"}));
  EXPECT_TRUE(InOrder(log, {"Engine requesting exit", "TESTRENDER: deleted", "Exit granted"}));
  // The device's own failure is not a plug-in failure: no safe-mode line.
  EXPECT_EQ(CountLines(log, "Specifying -safe mode restart in config file"), 0);
}

// A missing or unnamed audio plug-in still writes Safe=1, but start-up goes on. The render device
// exists, and stepping works without audio.
TEST(EngineStartup, MissingAudioPluginLeavesTheGameWithoutSound) {
  struct AudioCase {
    std::string device;
    std::vector<std::string> lines;
  };
  const std::vector<AudioCase> cases = {
      {"MvNoSuchAudio",
       {"Failed to load MvNoSuchAudio extension", "Failed to create MvNoSuchAudio audio extension"}},
      {"", {"Failed to load  extension", "Failed to create audio extension, unspecified name in config file"}},
  };
  for (const AudioCase& audioCase : cases) {
    SCOPED_TRACE("[Audio] Device=" + audioCase.device);
    StagedTree tree;
    TestConfig config;
    config.audioDevice = audioCase.device;
    tree.WriteConfig(config);
    const int status = RunInChild([&] {
      EXPECT_TRUE(StartEngine(tree));
      EXPECT_FALSE(GExit);
      EXPECT_EQ(Engine().Audio(), nullptr);
      EXPECT_NE(Engine().Render(), nullptr);
      EXPECT_EQ(SafeSetting(), 1);
      // A frame without sound steps the application alone.
      SetTestApp();
      // A 0.5 step is logged by the test game as "TESTGAME: Step 0.5000".
      Engine().Step(0.5f);
      EXPECT_TRUE(Engine().Exit());
    });
    ASSERT_EQ(status, 0);
    const std::vector<std::string> log = ReadLines(tree.LogPath());
    std::vector<std::string> block = {"Creating Audio device"};
    block.insert(block.end(), audioCase.lines.begin(), audioCase.lines.end());
    block.push_back("Specifying -safe mode restart in config file");
    block.push_back("WARNING: Failed to initiate Audio device");
    block.push_back("Engine: Loaded lib MvTestGame");
    const int start = FindLine(log, "Creating Audio device");
    ASSERT_GE(start, 0);
    for (size_t i = 0; i < block.size(); ++i) {
      ASSERT_LT(start + i, log.size());
      EXPECT_EQ(log[start + i], block[i]);
    }
    EXPECT_TRUE(InOrder(log, {"Rendering device initiated", "Widget daemon online", "TESTGAME: Step 0.5000"}));
    EXPECT_EQ(CountPrefix(log, "TESTAUDIO:"), 0);
  }
}

// [Engine] Libs of the media folder's main.cfg: each listed library that
// loads is announced once and kept; others are skipped.
struct LibsCase {
  // One [Engine] Libs setting and its expected results: how many libraries load, whether "Loaded
  // extensions." appears, and which refusal lines are logged.
  const char* label;
  bool hasLibs;
  std::string libs;
  int loaded;
  bool announced;  // "Loaded extensions."
  std::vector<std::string> refused;
};

void PrintTo(const LibsCase& libsCase, std::ostream* out) { *out << libsCase.label; }

class EngineGameLibraries : public ::testing::TestWithParam<LibsCase> {};

TEST_P(EngineGameLibraries, LoadsTheListedLibrariesThatExist) {
  const LibsCase& libsCase = GetParam();
  StagedTree tree;
  TestConfig config;
  config.hasLibs = libsCase.hasLibs;
  config.libs = libsCase.libs;
  tree.WriteConfig(config);
  const int status = RunInChild([&] {
    EXPECT_TRUE(StartEngine(tree));
    EXPECT_EQ(Engine().GameLibraries().GetCount(), libsCase.loaded);
    MvObject* game = Engine().Spawn("MvTestGame");
    // MvTestGame can be spawned only when its library was loaded.
    EXPECT_EQ(game != nullptr, libsCase.loaded > 0);
    delete game;
  });
  ASSERT_EQ(status, 0);
  const std::vector<std::string> log = ReadLines(tree.LogPath());
  EXPECT_EQ(CountPrefix(log, "Engine: Loaded lib"), libsCase.loaded);
  EXPECT_EQ(CountLines(log, "Engine: Loaded lib MvTestGame"), libsCase.loaded);
  EXPECT_EQ(CountLines(log, "Loaded extensions."), libsCase.announced ? 1 : 0);
  for (const std::string& line : libsCase.refused) EXPECT_EQ(CountLines(log, line), 1) << line;
  EXPECT_EQ(CountLines(log, "Rendering device initiated"), 1);
}

// A missing library is skipped and a later one still loads. A present Libs key is announced even
// when nothing loads, and an absent key is not announced. Backslash, slash and drive-prefixed
// names are each refused with their own ERROR line.
INSTANTIATE_TEST_SUITE_P(
    Cases, EngineGameLibraries,
    ::testing::Values(LibsCase{"MissingThenExisting", true, "MvNoSuchLib,MvTestGame", 1, true, {}},
                      LibsCase{"OnlyMissing", true, "MvNoSuchLib", 0, true, {}},
                      LibsCase{"NoLibsKey", false, "", 0, false, {}},
                      LibsCase{"PathsRefused", true, "..\\Libs\\MvTestGame,../Libs/MvTestGame,C:MvTestGame", 0, true,
                               {"ERROR: Refused game library name ..\\Libs\\MvTestGame: not a plain file name",
                                "ERROR: Refused game library name ../Libs/MvTestGame: not a plain file name",
                                "ERROR: Refused game library name C:MvTestGame: not a plain file name"}}),
    [](const ::testing::TestParamInfo<LibsCase>& info) { return std::string(info.param.label); });

TEST(EngineStartup, LaunchNamesTheApplicationAndReportsTheMap) {
  StagedTree tree;
  TestConfig config;
  // An empty [App] Title makes Launch name the application "UnknownApp".
  config.title = "";
  tree.WriteConfig(config);
  const int status = RunInChild([&] {
    ASSERT_TRUE(StartEngine(tree));
    MvApplication* app = SetTestApp();
    ASSERT_NE(app, nullptr);
    // The map name is resolved under ..\\Media\\Maps. A missing map is only logged, and the run
    // goes on.
    Engine().Launch("nosuch.map", 0, 0, 0, false);
    EXPECT_STREQ(app->GetName(), "UnknownApp");
    // With the last argument true, the map is skipped entirely. Only one "Launching map:" line
    // exists, and no format parser is created.
    Engine().Launch("nosuch.map", 0, 0, 0, true);
    EXPECT_FALSE(GExit);
  });
  ASSERT_EQ(status, 0);
  const std::vector<std::string> log = ReadLines(tree.LogPath());
  EXPECT_TRUE(Block(log, {"Awaiting game connection...", "", "Launching map: ..\\Media\\Maps\\nosuch.map",
                          "Failed to open ..\\Media\\Maps\\nosuch.map binary for must exist loading", "",
                          "Connected to game: UnknownApp"}));
  // With the skip flag the map is not even looked at.
  EXPECT_EQ(CountPrefix(log, "Launching map:"), 1);
  EXPECT_EQ(CountLines(log, "No map was specified to launch."), 1);
  EXPECT_EQ(CountLines(log, "Creating Format Parser"), 0);
}

TEST(EngineStartup, LaunchEndsTheRunWithoutApplicationOrWithoutParserForAnExistingMap) {
  StagedTree tree;
  tree.WriteConfig(TestConfig());
  fs::create_directories(tree.Media() / "Maps");
  StagedTree::WriteFile(tree.Media() / "Maps" / "level.map", "map");
  const int status = RunInChild([&] {
    ASSERT_TRUE(StartEngine(tree));
    // Without an application, Launch requests the exit directly after "Awaiting game
    // connection...".
    Engine().Launch(nullptr, 0, 0, 0, false);
    EXPECT_TRUE(GExit);
  });
  ASSERT_EQ(status, 0);
  std::vector<std::string> log = ReadLines(tree.LogPath());
  EXPECT_TRUE(Block(log, {"Awaiting game connection...", "", "Engine requesting exit"}));

  StagedTree withMap;
  withMap.WriteConfig(TestConfig());
  fs::create_directories(withMap.Media() / "Maps");
  StagedTree::WriteFile(withMap.Media() / "Maps" / "level.map", "map");
  ASSERT_EQ(RunInChild([&] {
              ASSERT_TRUE(StartEngine(withMap));
              SetTestApp();
              // An existing map with an empty parser name fails to create the format parser. That
              // writes safe mode, requests the exit and clears the application, so no game ever
              // connects.
              Engine().Launch("level.map", 0, 0, 0, false);
              EXPECT_TRUE(GExit);
              EXPECT_EQ(Engine().App(), nullptr);
            }),
            0);
  log = ReadLines(withMap.LogPath());
  EXPECT_TRUE(Block(log, {"Launching map: ..\\Media\\Maps\\level.map", "", "Creating Format Parser",
                          "Failed to load  extension", "Failed to create  format parser",
                          "Specifying -safe mode restart in config file", "", "Engine requesting exit"}));
  EXPECT_EQ(CountPrefix(log, "Connected to game"), 0);
}

TEST(EngineStartup, SecondInitFailsAtTheScriptDaemonAndExits) {
  StagedTree tree;
  tree.WriteConfig(TestConfig());
  const int status = RunInChild([&] {
    ASSERT_TRUE(StartEngine(tree));
    // A second Init logs the banner again, refuses to re-create the OS GUI and fails at the script
    // daemon, which requests the exit.
    EXPECT_FALSE(Engine().Init(0, 0, 0));
    EXPECT_TRUE(GExit);
  });
  ASSERT_EQ(status, 0);
  const std::vector<std::string> log = ReadLines(tree.LogPath());
  EXPECT_EQ(CountLines(log, "Morvane Technology v269"), 2);
  EXPECT_TRUE(Block(log, {"Warning: Attempted to re-launch OS GUI, cannot do at run-time", "",
                          "Creating Script Daemon", "ERROR: Failed to initiate Scripting device", "",
                          "Engine requesting exit"}));
  // After the exit the remaining steps only announce themselves.
  const int exitGranted = FindLine(log, "Exit granted");
  ASSERT_GE(exitGranted, 0);
  // After "Exit granted" the remaining steps still log their headings. However, neither audio nor
  // widgets are initiated a second time.
  EXPECT_TRUE(InOrder(std::vector<std::string>(log.begin() + exitGranted, log.end()),
                      {"Creating Audio device", "Creating Rendering device"}));
  EXPECT_EQ(CountLines(log, "Audio daemon initiated"), 1);
  EXPECT_EQ(CountLines(log, "Widget daemon online"), 1);
  EXPECT_EQ(CountLines(log, "Exit granted"), 1);
}

}  // namespace
