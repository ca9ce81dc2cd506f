// The game application through the real engine: start-up, the states, the
// player search, the window-menu commands and a run without audio.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/MvAudio.h"
#include "engine/MvController.h"
#include "engine/MvEngine.h"
#include "engine/ui/MvGUI.h"
#include "engine/ui/MvHUD.h"
#include "frontend/frontend_test_support.h"
#include "game/frontend/MvKRNGameState.h"
#include "game/frontend/MvKRNHUD.h"
#include "game/frontend/MvKRNPlayerHUD.h"
#include "game/world/MvKRNPlayer.h"

namespace fronttest {
namespace {

using enginetest::RunInChild;

// Only ShowIntro changes between the cases. Every value other than "0", including "7" and the
// empty string, must start in the intro, and only "0" starts in the main menu.
TEST(FrontGame, StartsInTheIntroOrTheMainMenu) {
  const struct {
    const char* showIntro;
    const char* first;
  } cases[] = {{"1", "MvKRNGameStateIntro"},
               {"7", "MvKRNGameStateIntro"},
               {"", "MvKRNGameStateIntro"},
               {"0", "MvKRNGameStateMainMenu"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("ShowIntro=") + c.showIntro);
    StagedTree tree;
    // The body runs inside RunInChild, and the case passes only when the result is 0; a failed
    // ASSERT inside the lambda returns from the lambda alone. Each case gets its own StagedTree,
    // so no file written by one case is seen by the next.
    ASSERT_EQ(RunInChild([&] {
                FrontConfig config;
                config.showIntro = c.showIntro;
                MvKRNGame* game = StartGame(tree, config);
                ASSERT_NE(game, nullptr);
                EXPECT_EQ(State(), c.first);
                // Entries are counted by the stand-in only; a real state class is
                // checked by its own tests.
                if (game->GetCurrentState()->IsA(FrontState::Type)) {
                  EXPECT_EQ(FrontState::Entries(c.first), 1);
                }
                // Every name in kStateNames must resolve to a state object, not only the one the
                // game starts in.
                for (const char* name : kStateNames) EXPECT_NE(game->GetState(MvStringT<char>(name)), nullptr) << name;
                // Map, minimap and display classes; the display is the game's own.
                EXPECT_EQ(std::string(game->GetMapType().c_str()), "MvRogueMap");
                EXPECT_EQ(std::string(game->GetMiniMapType().c_str()), "MvKRNMiniMap");
                ASSERT_NE(game->GetHUD(), nullptr);
                EXPECT_TRUE(game->GetHUD()->IsAExactly(MvKRNHUD::Type));
                // The volume keys step through three levels, the middle one selected.
                ASSERT_NE(Engine().Audio(), nullptr);
                // The three levels are 0, 1 and 2, so the starting level 1 is the middle one.
                // Setting 2 is accepted, and 3 lies past the top and is refused.
                EXPECT_EQ(Engine().Audio()->GetMasterVolume(), 1);
                EXPECT_TRUE(Engine().Audio()->SetMasterVolume(2));
                EXPECT_FALSE(Engine().Audio()->SetMasterVolume(3));
                // The game is also checked as deriving from MvGame, the base that the HUD and
                // state lookups above come through.
                EXPECT_TRUE(game->IsA(MvGame::Type));
              }),
              0);
  }
}

// The HUDType line in the extra configuration text picks the display class. IsAExactly fails for a
// plain MvKRNHUD, so the configured subclass must really be the one built.
TEST(FrontGame, HudTypeComesFromTheConfiguration) {
  StagedTree tree;
  ASSERT_EQ(RunInChild([&] {
              FrontConfig config;
              config.extra = "HUDType=MvKRNPlayerHUD\n";
              MvKRNGame* game = StartGame(tree, config);
              ASSERT_NE(game, nullptr);
              EXPECT_EQ(std::string(game->GetHUDType().c_str()), "MvKRNPlayerHUD");
              ASSERT_NE(game->GetHUD(), nullptr);
              EXPECT_TRUE(game->GetHUD()->IsAExactly(MvKRNPlayerHUD::Type));
            }),
            0);
}

// No audio plug-in at all: the game starts, plays its commands and ends
// without touching an audio device.
TEST(FrontGame, RunsWithoutAnAudioDevice) {
  StagedTree tree;
  ASSERT_EQ(RunInChild([&] {
              FrontConfig config = Recording();
              // The device name matches no audio plug-in, so Engine().Audio() must be null. Every
              // later step must still work without it.
              config.audioDevice = "NoSuchAudio";
              MvKRNGame* game = StartGame(tree, config);
              ASSERT_NE(game, nullptr);
              EXPECT_EQ(Engine().Audio(), nullptr);
              EXPECT_EQ(State(), "MvKRNGameStateIntro");
              // The speaker-test command is still taken, but with no device neither sound handle
              // may become ready.
              EXPECT_TRUE(Click(game, "SpeakerTest"));
              EXPECT_FALSE(MvKRNHUD::mSpeakerTestSFX.Ready());
              EXPECT_FALSE(MvKRNHUD::mSpeakerTestRSFX.Ready());
              CreateTestMap(game, 7);
              // Going on to the next level must leave an autosave under Media/Saves. Exit must
              // then succeed with no audio device to shut down.
              EXPECT_TRUE(Click(game, "DialogNextLevel"));
              EXPECT_TRUE(std::filesystem::exists(tree.Media() / "Saves" / "autosave.gin"));
              EXPECT_TRUE(Engine().Exit());
            }),
            0);
}

// With an audio device the speaker test loads both sounds once and keeps
// them; the game's end releases them before the device goes.
TEST(FrontGame, SpeakerTestSoundsAreKeptAndReleasedAtTheEnd) {
  StagedTree tree;
  ASSERT_EQ(RunInChild([&] {
              MvKRNGame* game = StartGame(tree, Recording());
              ASSERT_NE(game, nullptr);
              EXPECT_TRUE(Click(game, "SpeakerTest"));
              // The test device answers every sound with its fallback id 0.
              EXPECT_EQ(MvKRNHUD::mSpeakerTestSFX.GetID(), 0);
              EXPECT_EQ(MvKRNHUD::mSpeakerTestRSFX.GetID(), 0);
              // Giving the menu music handle the speaker sound checks that Exit releases that
              // handle too, not only the two HUD sounds.
              MvKRNGameState::menuMusicSFX = MvKRNHUD::mSpeakerTestSFX;
              EXPECT_TRUE(Engine().Exit());
              EXPECT_FALSE(MvKRNHUD::mSpeakerTestSFX.Ready());
              EXPECT_FALSE(MvKRNHUD::mSpeakerTestRSFX.Ready());
              EXPECT_FALSE(MvKRNGameState::menuMusicSFX.Ready());
            }),
            0);
}

// GetPlayer searches the current map's objects. It gives null with no map and with an empty map,
// skips a creature that is not a player, and returns the first player added while it is alive.
TEST(FrontGame, FindsThePlayerAmongTheMapsObjects) {
  StagedTree tree;
  ASSERT_EQ(RunInChild([&] {
              MvKRNGame* game = StartGame(tree, Recording());
              ASSERT_NE(game, nullptr);
              EXPECT_EQ(game->GetPlayer(), nullptr);
              MvKRNMap* map = CreateTestMap(game);
              ASSERT_NE(map, nullptr);
              EXPECT_EQ(game->GetPlayer(), nullptr);
              // A creature first, then two players of which the first is gone.
              MvKRNActor* monster = Engine().Spawn<MvKRNActor>("MvKRNActor");
              ASSERT_NE(monster, nullptr);
              monster->Init();
              map->AddObject(monster);
              MvKRNPlayer* gone = Engine().Spawn<MvKRNPlayer>("MvKRNPlayer");
              MvKRNPlayer* player = Engine().Spawn<MvKRNPlayer>("MvKRNPlayer");
              ASSERT_NE(gone, nullptr);
              ASSERT_NE(player, nullptr);
              gone->Init();
              player->Init();
              map->AddObject(gone);
              map->AddObject(player);
              // Both players are on the map, and the one added first is returned.
              EXPECT_EQ(game->GetPlayer(), gone);
              gone->Destroy();
              // Once the first player is destroyed, the search passes over it and finds the
              // second.
              EXPECT_EQ(game->GetPlayer(), player);
            }),
            0);
}

// Clicks go to the current state first; one it does not take reaches the
// camera's controller. The heads-up drawing goes to the state; the
// listener is the camera.
TEST(FrontGame, ClicksAndDrawingGoToTheCurrentState) {
  StagedTree tree;
  ASSERT_EQ(RunInChild([&] {
              MvKRNGame* game = StartGame(tree, Recording());
              ASSERT_NE(game, nullptr);
              // The camera's controller type is set so that ActiveController yields a controller
              // whose click flags can be read.
              game->Camera().SetControllerType(MvStringT<char>("MvSlideCameraCtrl"));
              MvController* controller = game->ActiveController();
              ASSERT_NE(controller, nullptr);
              // The state claims every click, so the counters rise and the controller must record
              // none.
              FrontState::takeClicks = true;
              game->LeftClick();
              game->RightClick();
              EXPECT_EQ(FrontState::leftClicks, 1);
              EXPECT_EQ(FrontState::rightClicks, 1);
              EXPECT_FALSE(controller->GetLeftClicked());
              EXPECT_FALSE(controller->GetRightClicked());
              // The state now declines clicks. It is still asked first, since its left count rises
              // to 2, and the controller then records both clicks.
              FrontState::takeClicks = false;
              game->LeftClick();
              game->RightClick();
              EXPECT_EQ(FrontState::leftClicks, 2);
              EXPECT_TRUE(controller->GetLeftClicked());
              EXPECT_TRUE(controller->GetRightClicked());

              // The count is taken relative to its current value, because draws made during
              // start-up already added to it.
              const int draws = FrontState::hudDraws;
              game->Draw(Engine().Render());
              EXPECT_EQ(FrontState::hudDraws, draws + 1);

              // The camera's origin and z axis are set by hand, and the listener coordinates must
              // copy them.
              game->Camera().GetCoords().origin = MvVector(5.0f, 6.0f, 7.0f);
              game->Camera().GetCoords().zAxis = MvVector(0.0f, 0.0f, 1.0f);
              MvCoords listener;
              game->GetAudioListenerCoords(listener);
              EXPECT_FLOAT_EQ(listener.origin.y, 6.0f);
              EXPECT_FLOAT_EQ(listener.zAxis.z, 1.0f);
            }),
            0);
}

TEST(FrontGame, AutoSaveNameCarriesTheLevel) {
  StagedTree tree;
  ASSERT_EQ(RunInChild([&] {
              MvKRNGame* game = StartGame(tree, Recording());
              ASSERT_NE(game, nullptr);
              // Without a map the name has no number. A map at level 12 puts 12 before the
              // extension; the separator is a backslash in both.
              EXPECT_EQ(std::string(game->GetAutoSaveFilename().c_str()), "Saves\\autosave.gin");
              CreateTestMap(game, 12);
              EXPECT_EQ(std::string(game->GetAutoSaveFilename().c_str()), "Saves\\autosave12.gin");
            }),
            0);
}

TEST(FrontGame, WindowMenuCommands) {
  StagedTree tree;
  ASSERT_EQ(RunInChild([&] {
              MvKRNGame* game = StartGame(tree, Recording());
              ASSERT_NE(game, nullptr);
              // Without a map the map commands do nothing.
              for (int id : {105, 107, 108, 109, 110, 111, 112, 113, 114, 40005}) game->DoMenuCommand(id);
              MvKRNMap* map = CreateTestMap(game, 3);
              ASSERT_NE(map, nullptr);
              const struct {
                int id;
                unsigned from;
                unsigned to;
              } levels[] = {{111, 3, 4}, {114, 3, 8}, {112, 3, 2}, {112, 1, 0}, {113, 3, 1},
                            {113, 9, 4}, {113, 0, 0}, {112, 0, 0}};
              for (const auto& l : levels) {
                SCOPED_TRACE(l.id);
                map->SetLevel(l.from);
                // The modal control is cleared before and after each command, so every case starts
                // and ends with no modal dialog open.
                Engine().GUI()->SetModalControl(nullptr);
                game->DoMenuCommand(l.id);
                Engine().GUI()->SetModalControl(nullptr);
                EXPECT_EQ(map->GetLevel(), l.to);
              }
              // ToggleRenderAllObjects returns the new setting. If the first toggle returns true,
              // command 107 turns the setting off and the next toggle returns true again, so an
              // equal result shows that 107 toggled once.
              const bool toggled = map->ToggleRenderAllObjects();
              game->DoMenuCommand(107);
              EXPECT_EQ(map->ToggleRenderAllObjects(), toggled);
              const struct {
                int id;
                float scalar;
              } scalars[] = {{40011, 0.1f}, {40013, 2.0f}, {40012, 1.0f}};
              for (const auto& s : scalars) {
                game->DoMenuCommand(s.id);
                EXPECT_FLOAT_EQ(Engine().GetTimeScalar(), s.scalar);
              }
              // Command 106 must leave GExit false, and only 40001 sets it.
              game->DoMenuCommand(106);
              EXPECT_FALSE(GExit);
              game->DoMenuCommand(40001);
              EXPECT_TRUE(GExit);
            }),
            0);
}

}  // namespace
}  // namespace fronttest
