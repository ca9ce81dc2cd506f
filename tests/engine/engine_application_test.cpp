// The application and game bases, without a running engine: start-up of a
// game, the map and minimap created by class name, difficulty, the saved
// form, the listener frame, messages and the mouse forwarded to the active
// controller.
#include <cstdio>
#include <string>

#include "core/MvBin.h"
#include "engine/MvApplication.h"
#include "engine/MvController.h"
#include "engine/MvEngine.h"
#include "engine/ui/MvGUI.h"
#include "engine/ui/MvHUD.h"
#include "engine_test_support.h"

namespace {

using namespace enginetest;

// A plain application keeps the system pointer shown while a game hides it. A game given an empty
// display type also starts with no display, minimap or map, and its difficulty starts at 1.
TEST(EngineApplication, AGameHidesTheSystemPointerAndAPlainApplicationShowsIt) {
  MvApplication application;
  EXPECT_TRUE(application.Init());
  EXPECT_TRUE(application.GetUseOSCursor());

  MvGame game;
  // The empty name leaves Init no display class to create, which the null HUD check below depends
  // on.
  game.SetHUDType(MvStringT<char>());
  EXPECT_TRUE(game.Init());
  EXPECT_FALSE(game.GetUseOSCursor());
  EXPECT_EQ(game.GetHUD(), nullptr) << "an empty display type creates no display";
  EXPECT_EQ(game.GetMiniMap(), nullptr);
  EXPECT_EQ(game.Map(), nullptr);
  EXPECT_EQ(game.getDifficulty(), 1);
}

// The table shows no upper bound: 7 is kept as given, while -3 and -1 both become 0 and 0 itself
// is unchanged.
TEST(EngineApplication, SetDifficultyClampsOnlyBelowZero) {
  const struct {
    int given;
    int kept;
  } cases[] = {{-3, 0}, {-1, 0}, {0, 0}, {2, 2}, {3, 3}, {7, 7}};
  MvGame game;
  for (const auto& difficultyCase : cases) {
    // One game serves every case, so each check also shows that the previous value was
    // overwritten.
    game.setDifficulty(difficultyCase.given);
    EXPECT_EQ(game.getDifficulty(), difficultyCase.kept) << difficultyCase.given;
  }
}

// A saving stream of a chosen version.
class VersionedBin : public MvBin {
public:
  // version is inherited from MvBin. Setting it here means the stream writes as that version from
  // the start, before Open is called.
  explicit VersionedBin(int32_t streamVersion) { version = streamVersion; }
};

TEST(EngineApplication, GameSavesTheDifficultyFromVersion266On) {
  StagedTree tree;
  struct VersionCase {
    int32_t version;
    bool hasDifficulty;
  };
  // 265 is the last version without the field, 266 the first with it, and 269 is a later one.
  const VersionCase cases[] = {{265, false}, {266, true}, {269, true}};
  for (const VersionCase& versionCase : cases) {
    // The version is in each name, so every case writes its own pair of files in the same tree.
    const fs::path plainPath = tree.Root() / ("plain" + std::to_string(versionCase.version));
    const fs::path gamePath = tree.Root() / ("game" + std::to_string(versionCase.version));
    {
      VersionedBin plain(versionCase.version);
      // The two streams are set up the same way, so any size difference comes only from what
      // MvGame writes beyond MvApplication.
      plain.Saving(false);
      ASSERT_TRUE(plain.Open(plainPath.c_str(), 0));
      MvApplication application;
      application.Serialize(plain);
      plain.Close();

      VersionedBin saved(versionCase.version);
      saved.Saving(false);
      ASSERT_TRUE(saved.Open(gamePath.c_str(), 0));
      MvGame game;
      // 3 is chosen so that only the lowest byte of the 32-bit value is nonzero, which the byte
      // checks below rely on.
      game.setDifficulty(3);
      game.Serialize(saved);
      saved.Close();
    }
    // The block above has closed both streams and destroyed the objects before the sizes are read.
    const uintmax_t plainSize = fs::file_size(plainPath);
    const uintmax_t gameSize = fs::file_size(gamePath);
    // For 265 the sizes must match. For 266 and 269 the game file must be exactly 4 bytes longer,
    // the room for one 32-bit difficulty.
    EXPECT_EQ(gameSize, plainSize + (versionCase.hasDifficulty ? 4u : 0u)) << "version " << versionCase.version;
    if (versionCase.hasDifficulty) {
      std::FILE* file = std::fopen(gamePath.c_str(), "rb");
      ASSERT_NE(file, nullptr);
      unsigned char last[4] = {};
      // The difficulty is expected to be the last thing the game writes, so the check reads only
      // the final four bytes.
      std::fseek(file, -4, SEEK_END);
      ASSERT_EQ(std::fread(last, 1, 4, file), 4u);
      std::fclose(file);
      // A little-endian 32-bit 3 is stored as the bytes 03 00 00 00.
      EXPECT_EQ(last[0], 3);
      EXPECT_EQ(last[1] | last[2] | last[3], 0) << "little-endian 32-bit difficulty";
    }
  }
}

TEST(EngineApplication, ListenerFrameIsTheOriginWithThreeEqualAxes) {
  MvApplication application;
  // Every vector starts at (9, 9, 9), so a passing check proves the call overwrote each part of
  // the frame.
  MvCoords frame(MvVector(9, 9, 9), MvVector(9, 9, 9), MvVector(9, 9, 9), MvVector(9, 9, 9));
  application.GetAudioListenerCoords(frame);
  // Each of the three axes must come back as (1, 0, 0).
  for (const MvVector* axis : {&frame.xAxis, &frame.yAxis, &frame.zAxis}) {
    EXPECT_EQ(axis->x, 1.0f);
    EXPECT_EQ(axis->y, 0.0f);
    EXPECT_EQ(axis->z, 0.0f);
  }
  EXPECT_EQ(frame.origin.x, 0.0f);
  EXPECT_EQ(frame.origin.y, 0.0f);
  EXPECT_EQ(frame.origin.z, 0.0f);
  EXPECT_EQ(application.GetPlayer(), nullptr);
}

TEST(EngineApplication, MapAndMiniMapOfUnknownOrWrongClassesStayNull) {
  MvGame game;
  game.CreateMap();  // empty types: the base classes "MvMap" and "MvMiniMap"
  EXPECT_NE(game.Map(), nullptr);
  EXPECT_NE(game.GetMiniMap(), nullptr);
  // A class that exists but is no map (a save game could name one).
  game.SetMapType(MvStringT<char>("MvStateMachine"));
  game.SetMiniMapType(MvStringT<char>("MvStateMachine"));
  // The second call shows that a retry on a non-map class also yields nulls. The map and minimap
  // made by the first call are not kept.
  game.CreateMap();
  game.CreateMap();
  EXPECT_EQ(game.Map(), nullptr);
  EXPECT_EQ(game.GetMiniMap(), nullptr);
  // The type name stays as given even though no map could be built from it.
  EXPECT_STREQ(game.GetMapType().c_str(), "MvStateMachine");
}

// Keeps what DisplayMsg receives.
class MessageApplication : public MvApplication {
public:
  // Overriding the output lets the test read the formatted text directly.
  void DisplayMsg(const char* text) override { shown = text; }
  std::string shown;
};

TEST(EngineApplication, DisplayMsgfFormatsIntoAtMost259Characters) {
  MessageApplication application;
  application.DisplayMsgf("%s has %d hit points", "Tollan", 12);
  EXPECT_EQ(application.shown, "Tollan has 12 hit points");
  const std::string longText(400, 'a');
  application.DisplayMsgf("%s", longText.c_str());
  // The 400-character argument comes back cut to its first 259 characters.
  EXPECT_EQ(application.shown, std::string(259, 'a'));
}

TEST(EngineApplication, MouseEventsGoToTheActiveController) {
  MvApplication application;
  application.Init();
  // Without a controller nothing happens.
  application.LeftMouseDown();
  application.LeftClick();
  application.RightClick();
  // These calls run with no controller and must do nothing. They also must not create one, as the
  // next check shows.
  application.MouseWheel(120);
  EXPECT_EQ(application.ActiveController(), nullptr);

  // Naming a controller type on the camera gives the application an active controller to forward
  // mouse events to.
  application.Camera().SetControllerType(MvStringT<char>("MvController"));
  MvController* controller = application.ActiveController();
  ASSERT_NE(controller, nullptr);
  application.LeftMouseDown();
  EXPECT_TRUE(controller->GetLeftHeld());
  // A click ends the hold: the clicked flag is set and held is cleared. The right-click flag stays
  // false until RightClick.
  application.LeftClick();
  EXPECT_TRUE(controller->GetLeftClicked());
  EXPECT_FALSE(controller->GetLeftHeld());
  EXPECT_FALSE(controller->GetRightClicked());
  application.RightClick();
  EXPECT_TRUE(controller->GetRightClicked());
}

TEST(EngineApplication, NameIsNullUntilSet) {
  MvApplication application;
  // Before a name is set, GetName returns a null pointer rather than an empty string.
  EXPECT_EQ(application.GetName(), nullptr);
  application.SetName(MvStringT<char>("Brannock"));
  EXPECT_STREQ(application.GetName(), "Brannock");
}

TEST(EngineApplication, CastAcceptsApplicationsAndGamesOnly) {
  MvObject* game = new MvGame();
  MvObject* application = new MvApplication();
  MvObject* machine = new MvStateMachine();
  // The expected address goes through MvGame, so any base-class offset in the layout is accounted
  // for.
  EXPECT_EQ(MvApplication::Cast(game), static_cast<MvApplication*>(static_cast<MvGame*>(game)));
  EXPECT_EQ(MvApplication::Cast(application), static_cast<MvApplication*>(application));
  EXPECT_EQ(MvApplication::Cast(machine), nullptr);
  EXPECT_EQ(MvApplication::Cast(nullptr), nullptr);
  // A game's type record descends from the state machine's, not the
  // application's.
  EXPECT_TRUE(game->IsA(MvGame::Type));
  // Cast accepted the game above even though this IsA check fails, so Cast does not depend on
  // IsA(MvApplication::Type) alone.
  EXPECT_FALSE(game->IsA(MvApplication::Type));
  delete game;
  delete application;
  delete machine;
}

TEST(EngineApplication, BaseGameSavingAndLoadingDoNothing) {
  MvGame game;
  EXPECT_STREQ(game.GetAutoSaveFilename().c_str(), "autosave.gin");
  // The base game reports failure even for a well-formed save path.
  EXPECT_FALSE(game.LoadGame(MvStringT<char>("Saves\\autosave1.gin")));
}

// A game started in a child: the display type decides the heads-up display
// that the user-interface manager receives; menu commands.
TEST(EngineApplicationInEngine, UnknownDisplayTypeFallsBackToMvHUDAndMenuCommands) {
  StagedTree tree;
  tree.WriteConfig(TestConfig());
  // RunInChild runs the body in a child whose result must be 0. The log that child writes is read
  // after it ends.
  ASSERT_EQ(RunInChild([&] {
              GIsDebug = true;
              ASSERT_TRUE(StartEngine(tree));
              // This test game class asks for the display type MvNoSuchHUD, the name in the
              // warning line below.
              MvApplication* app = SetTestApp("MvTestGameUnknownHUD");
              ASSERT_NE(app, nullptr);
              MvGame* game = static_cast<MvGame*>(app->SafeCast(&MvGame::Type));
              ASSERT_NE(game, nullptr);
              ASSERT_NE(game->GetHUD(), nullptr);
              // The fallback is exactly the base MvHUD class, not some subclass of it.
              EXPECT_TRUE(game->GetHUD()->IsAExactly(MvHUD::Type));
              EXPECT_FALSE(game->GetUseOSCursor());

              // MvGame does not know command 105. It logs an error and leaves the engine running.
              app->DoMenuCommand(105);
              EXPECT_FALSE(GExit);
              app->DoMenuCommand(40001);  // deletes the application
              EXPECT_TRUE(GExit);
              EXPECT_EQ(Engine().App(), nullptr);
            }),
            0);
  const std::vector<std::string> log = ReadLines(tree.LogPath());
  // The missing-class warning and the fallback error come before the game's Init line. The unknown
  // command's error comes before the exit lines.
  EXPECT_TRUE(InOrder(log, {"WARNING: Class is not registered in factory: MvNoSuchHUD",
                            "ERROR: Failed to spawn user-requested game HUD type, using MvHUD instead",
                            "TESTGAME: Init", "ERROR: Unrecognised message in MvGame::DoMenuCommand(..)",
                            "Engine requesting exit", "Exit granted"}));
}

}  // namespace
