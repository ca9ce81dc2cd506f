// The main menu and the playing, paused and in-game menu states through the
// real engine: buttons clicked with the mouse reach the command dispatcher,
// the pause and the in-game menu freeze and release the map, and leaving a
// game from a click returns to the main menu while the controller that ran
// the click is still at work.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "engine/MvController.h"
#include "engine/MvEngine.h"
#include "engine/ui/MvGUI.h"
#include "engine/ui/MvHUD.h"
#include "engine/ui/MvUIButtons.h"
#include "engine/ui/MvUIControl.h"
#include "engine/ui_render_fixture.h"
#include "frontend/frontend_play_support.h"
#include "game/frontend/MvKRNCameraCtrls.h"
#include "game/frontend/MvKRNStateMainMenu.h"
#include "game/frontend/MvKRNStatesPlay.h"
#include "game/frontend/MvKRNStatesTransition.h"
#include "game/world/MvKRNItem.h"
#include "game/world/MvKRNLevelInfo.h"
#include "game/world/MvKRNPlayer.h"

namespace fronttest {
namespace {

using enginetest::RunInChild;

const char kMainMenu[] = "MvKRNGameStateMainMenu";
const char kPlaying[] = "MvKRNGameStatePlaying";

MvUIControl* Control(MvKRNGame* game, const char* id) { return game->GetHUD()->GetControl(MvStringT<char>(id), true); }

// Moves the cursor onto the control, clicks and runs the frame.
void ClickControl(MvKRNGame* game, const char* id) {
  // A dialog makes its option buttons when first drawn.
  game->Draw(Engine().Render());
  MvUIControl* control = Control(game, id);
  ASSERT_NE(control, nullptr) << id;
  CursorAt(control->GetPosX() + control->GetWidth() / 2.0f, control->GetPosY() + control->GetHeight() / 2.0f);
  Frame(game);
  ClickLeft();
  Frame(game);
}

MvController* Active(MvKRNGame* game) { return game->ActiveController(); }

// The level the game ends on.
class FinalLevel : public MvKRNLevelInfo {
public:
  FinalLevel() { complete = true; }
};

// The pack's cells drawn (their backgrounds, below the quick-slot bar's).
int CellsDrawn(uitest::UiRecordingDevice& device) {
  const uint32_t fx = device.FXMgr()->GetEffector(MvStringT<char>("ShaderInvCellBackFX"));
  int n = 0;
  for (const uitest::SpriteCall& sprite : device.sprites) n += fx != 0 && sprite.fx == fx && sprite.y > 0.5f ? 1 : 0;
  return n;
}

// The minimap's frame drawn, at its place in the top right corner.
bool MinimapDrawn(uitest::UiRecordingDevice& device) {
  for (const uitest::SpriteCall& sprite : device.sprites) {
    if (std::fabs(sprite.x - 0.8f) < 1e-6f && std::fabs(sprite.y + 0.001f) < 1e-6f &&
        std::fabs(sprite.w - 0.2f) < 1e-6f)
      return true;
  }
  return false;
}

// The state of that name as T.
template <class T>
T* StateAs(MvKRNGame* game, const char* name) {
  MvBaseState* state = game->GetState(MvStringT<char>(name));
  return state ? static_cast<T*>(state->SafeCast(&T::Type)) : nullptr;
}

TEST(FrontMainMenu, ButtonsClickedWithTheMouseReachTheDispatcher) {
  StagedTree tree;
  ASSERT_EQ(RunInChild([&] {
              MvKRNGame* game = StartInMainMenu(tree);
              ASSERT_NE(game, nullptr);
              ASSERT_EQ(State(), kMainMenu);
              ASSERT_NE(Active(game), nullptr);
              EXPECT_TRUE(Active(game)->IsAExactly(MvKRNMenuCtrl::Type));
              const float aspect = Engine().Render()->GetAspectRatio();
              const struct {
                const char* id;
                float y;
                const char* state;  // the state it leads to
                const char* modal;  // or the dialog it opens
              } buttons[] = {
                  {"MMenuPlayGameBtn", 0.28f, kMainMenu, "dlg_newgame"},
                  {"MMenuLoadGameBtn", 0.37f, "MvKRNGameStateLoadGameMenu", ""},
                  {"MMenuOptionsBtn", 0.46f, "MvKRNGameStateOptions", ""},
                  {"MMenuCreditsBtn", 0.64f, "MvKRNGameStateCredits", ""},
                  {"MMenuExitGameBtn", 0.73f, kMainMenu, "dlg_exitgame"},
              };
              for (const auto& button : buttons) {
                SCOPED_TRACE(button.id);
                MvUIControl* control = Control(game, button.id);
                ASSERT_NE(control, nullptr);
                EXPECT_FLOAT_EQ(control->GetPosX(), 0.79f);
                EXPECT_FLOAT_EQ(control->GetPosY(), button.y);
                EXPECT_FLOAT_EQ(control->GetHeight(), 0.04f * aspect);
                ClickControl(game, button.id);
                EXPECT_EQ(State(), button.state);
                EXPECT_EQ(ModalId(), button.modal);
                Engine().GUI()->SetModalControl(nullptr);
                if (State() != kMainMenu) game->ChangeToState(MvStringT<char>(kMainMenu));
              }
              // The mods slot has no control; a click beside the buttons does nothing.
              EXPECT_EQ(Control(game, "MMenuModsBtn"), nullptr);
              CursorAt(0.5f, 0.5f);
              ClickLeft();
              Frame(game);
              EXPECT_EQ(State(), kMainMenu);
              EXPECT_EQ(ModalId(), "");
            }),
            0);
}

TEST(FrontPlayStates, PauseAndInGameMenuStopAndResumeTheMap) {
  StagedTree tree;
  ASSERT_EQ(RunInChild([&] {
              MvKRNGame* game = StartPlaying(tree);
              ASSERT_NE(game, nullptr);
              MvKRNMap* map = RunningMap();
              MvKRNPlayer* player = AddPlayer(0, 0);
              ASSERT_NE(player, nullptr);
              player->PathTo(CellPoint(3, 3));
              auto walked = [&](float seconds) {
                const MvVector before = player->Location();
                Frame(game, seconds);
                return (player->Location() - before).Size();
              };
              EXPECT_GT(walked(0.1f), 0.0f);
              const struct {
                const char* state;
                const char* control;  // shown only while in the state
                bool menuController;
              } stops[] = {{"MvKRNGameStatePaused", nullptr, false}, {"MvKRNGameStateInGameMenu", "ingamemenu", true}};
              for (const auto& stop : stops) {
                SCOPED_TRACE(stop.state);
                game->ChangeToState(MvStringT<char>(stop.state));
                EXPECT_EQ(walked(0.1f), 0.0f);
                if (stop.control) {
                  EXPECT_TRUE(Control(game, stop.control)->IsActive());
                }
                EXPECT_EQ(Active(game)->IsAExactly(MvKRNMenuCtrl::Type), stop.menuController);
                game->ChangeToState(MvStringT<char>(kPlaying));
                // The same game goes on: no new map, the rotating controller back.
                EXPECT_EQ(RunningMap(), map);
                EXPECT_NE(RotateCtrl(), nullptr);
                EXPECT_TRUE(Control(game, "ingame")->IsActive());
                if (stop.control) {
                  EXPECT_FALSE(Control(game, stop.control)->IsActive());
                }
                EXPECT_GT(walked(0.1f), 0.0f);
              }
              // A modal control stops the map too; the playing state goes on.
              ASSERT_TRUE(Click(game, "IGMenuExitBtn"));
              EXPECT_EQ(walked(0.1f), 0.0f);
              EXPECT_EQ(State(), kPlaying);
            }),
            0);
}

// The exit question's "Yes" clicked with the mouse: the dispatcher returns
// to the main menu from inside the menu controller's click handling. The
// camera keeps that controller until the menu's next step, which resets the
// camera; the sanitizer build reports any use of a deleted controller.
TEST(FrontPlayStates, ExitIngameFromAClickReturnsToTheMainMenu) {
  StagedTree tree;
  ASSERT_EQ(RunInChild([&] {
              MvKRNGame* game = StartPlaying(tree);
              ASSERT_NE(game, nullptr);
              AddPlayer(1, 1);
              game->ChangeToState(MvStringT<char>("MvKRNGameStateInGameMenu"));
              ClickControl(game, "IGMenuExitBtn");
              ASSERT_EQ(ModalId(), "dlg_exitingamemenu");
              // The dialog makes its option buttons with the device's fonts; the
              // test device has none, so the "Yes" button is added as the dialog
              // would add it.
              game->Draw(Engine().Render());
              if (!Control(game, "ExitIngame")) {
                MvUIControl* dialog = const_cast<MvUIControl*>(Engine().GUI()->GetModalControl());
                MvUIControlButton* yes = Engine().Spawn<MvUIControlButton>("MvUIControlButton");
                ASSERT_NE(yes, nullptr);
                yes->Init();
                yes->SetID(MvStringT<char>("ExitIngame"));
                yes->SetArea(0.55f, 0.42f, 0.1f, 0.05f);
                dialog->AddChildControl(yes);
              }
              MvController* clicking = Active(game);
              ASSERT_TRUE(clicking->IsAExactly(MvKRNMenuCtrl::Type));

              ClickControl(game, "ExitIngame");
              EXPECT_EQ(State(), kMainMenu);
              EXPECT_EQ(ModalId(), "");
              auto* menu = static_cast<MvKRNGameStateMainMenu*>(game->GetCurrentState());
              EXPECT_TRUE(menu->CameraResetPending());
              EXPECT_EQ(Active(game), clicking);

              Frame(game);
              EXPECT_FALSE(menu->CameraResetPending());
              ASSERT_NE(Active(game), nullptr);
              EXPECT_TRUE(Active(game)->IsAExactly(MvKRNMenuCtrl::Type));
              // Menu clicks keep working with the new controller.
              ClickControl(game, "MMenuOptionsBtn");
              EXPECT_EQ(State(), "MvKRNGameStateOptions");
            }),
            0);
}

// A question opened while the main menu's controller ran gives back the
// controller of play when it closes: the world-complete question of a new
// game at level 11, and the exit question, under which Q starts no game.
TEST(FrontPlayStates, PlayRunsOnTheRotatingControllerAfterQuestionsFromTheMenu) {
  {
    StagedTree tree;
    ASSERT_EQ(RunInChild([&] {
                FrontConfig config;
                config.extra = "StartLevel=11\n";
                MvKRNGame* game = StartPlaying(tree, config);
                ASSERT_NE(game, nullptr);
                ASSERT_EQ(ModalId(), "dlg_worldcomplete");
                // The question runs on the menu controller, not under play's.
                EXPECT_TRUE(Active(game)->IsAExactly(MvKRNMenuCtrl::Type));
                EXPECT_FALSE(Click(game, "InterludeMenuAutosave"));  // "Continue"
                EXPECT_EQ(State(), kPlaying);
                EXPECT_EQ(ModalId(), "");
                ASSERT_NE(Active(game), nullptr);
                EXPECT_TRUE(Active(game)->IsAExactly(MvKRNRotateCameraCtrl::Type));
              }),
              0);
  }

  StagedTree tree;
  ASSERT_EQ(RunInChild([&] {
              MvKRNGame* game = StartInMainMenu(tree);
              ASSERT_NE(game, nullptr);
              game->SetMapType(MvStringT<char>("FrontTestMap"));
              ASSERT_TRUE(Click(game, "MMenuExitGameBtn"));
              ASSERT_EQ(ModalId(), "dlg_exitgame");
              Key("Q", true);
              Frame(game);
              EXPECT_EQ(State(), kMainMenu);
              EXPECT_EQ(ModalId(), "dlg_exitgame");
              Key("Q", false);
              ASSERT_TRUE(Click(game, "CancelModal"));
              EXPECT_TRUE(Active(game)->IsAExactly(MvKRNMenuCtrl::Type));
              // Without the question Q starts play, on the rotating controller.
              Key("Q", true);
              Frame(game);
              Key("Q", false);
              EXPECT_EQ(State(), kPlaying);
              ASSERT_NE(Active(game), nullptr);
              EXPECT_TRUE(Active(game)->IsAExactly(MvKRNRotateCameraCtrl::Type));
            }),
            0);
}

// Play comes up from black over two seconds under the minimap and the
// player's display, and a level whose settings say so ends the game.
TEST(FrontPlayStates, PlayFadesInAndACompletedLevelEndsTheGame) {
  StagedTree tree;
  ASSERT_EQ(RunInChild([&] {
              MvKRNGame* game = StartPlaying(tree);
              ASSERT_NE(game, nullptr);
              AddPlayer(1, 1);
              auto* playing = StateAs<MvKRNGameStatePlaying>(game, kPlaying);
              ASSERT_NE(playing, nullptr);
              uitest::UiRecordingDevice device;
              ASSERT_TRUE(device.Init());
              // Alpha 1 - t / 2; once below 0 the tile is drawn once more at 0.
              const float alphas[] = {0.75f, 0.5f, 0.25f, 0.0f, 0.0f};
              for (float alpha : alphas) {
                Frame(game, 0.5f);
                device.Forget();
                playing->DrawHUD(&device);
                ASSERT_EQ(device.fades.size(), 1u) << alpha;
                EXPECT_FLOAT_EQ(device.fades[0], alpha);
                EXPECT_TRUE(MinimapDrawn(device));
                EXPECT_EQ(CellsDrawn(device), 20);
              }
              Frame(game, 0.5f);
              device.Forget();
              playing->DrawHUD(&device);
              EXPECT_TRUE(device.fades.empty());
              EXPECT_FALSE(playing->FadingIn());

              RunningMap()->AddObject(new FinalLevel());
              Frame(game);
              // The ending's first picture is missing here: the ending hands
              // over to the main menu at once.
              EXPECT_EQ(State(), kMainMenu);
              EXPECT_TRUE(game->WasInState(MvStringT<char>("MvKRNGameStateCompleted")));
            }),
            0);
}

// The pause mutes the sound and draws the frozen game under a veil and the
// "paused" picture, with no display or cursor; leaving it unmutes.
TEST(FrontPlayStates, PauseVeilsTheFrozenGameAndMutesTheSound) {
  StagedTree tree;
  ASSERT_EQ(RunInChild([&] {
              MvKRNGame* game = StartPlaying(tree);
              ASSERT_NE(game, nullptr);
              AddPlayer(1, 1);
              uitest::UiRecordingDevice device;
              ASSERT_TRUE(device.Init());
              device.DrawFadeTile(0.0f, 0.0001f);  // as play's fade-in has done: the black effect exists
              EXPECT_EQ(LogCount(tree, "TESTAUDIO: Mute"), 0);
              game->ChangeToState(MvStringT<char>("MvKRNGameStatePaused"));
              EXPECT_EQ(LogCount(tree, "TESTAUDIO: Mute"), 1);
              auto* paused = StateAs<MvKRNGameStatePaused>(game, "MvKRNGameStatePaused");
              ASSERT_NE(paused, nullptr);
              device.Forget();
              paused->Draw(&device);
              const uint32_t back = device.FXMgr()->GetEffector(MvStringT<char>("ShaderBlackBack"));
              const uint32_t front = device.FXMgr()->GetEffector(MvStringT<char>("ShaderPausedFront"));
              ASSERT_GT(back, 2u);
              ASSERT_GT(front, 2u);
              const std::vector<uitest::SpriteCall> quads = device.Quads();
              ASSERT_EQ(quads.size(), 2u);
              const struct {
                float x, y, w, h;
                uint32_t fx;
                uint32_t colour;
              } expected[] = {{0.0f, 0.0f, 1.0f, 1.0f, back, MvARGB(150, 255, 255, 255).GetDWORD()},
                              {0.4f, 0.45f, 0.2f, 0.1f, front, MvARGB(255, 255, 255, 255).GetDWORD()}};
              for (size_t i = 0; i < 2; ++i) {
                EXPECT_FLOAT_EQ(quads[i].x, expected[i].x);
                EXPECT_FLOAT_EQ(quads[i].y, expected[i].y);
                EXPECT_FLOAT_EQ(quads[i].w, expected[i].w);
                EXPECT_FLOAT_EQ(quads[i].h, expected[i].h);
                EXPECT_EQ(quads[i].fx, expected[i].fx);
                EXPECT_EQ(quads[i].colour.GetDWORD(), expected[i].colour);
              }
              device.Forget();
              paused->DrawHUD(&device);
              EXPECT_TRUE(device.sprites.empty());
              EXPECT_TRUE(device.texts.empty());
              game->ChangeToState(MvStringT<char>(kPlaying));
              EXPECT_EQ(LogCount(tree, "TESTAUDIO: UnMute"), 1);
            }),
            0);
}

// The in-game menu: its three buttons, shown only while it is entered,
// over the half-dark veil.
TEST(FrontPlayStates, TheInGameMenuShowsItsThreeButtonsOverAVeil) {
  StagedTree tree;
  ASSERT_EQ(RunInChild([&] {
              MvKRNGame* game = StartPlaying(tree);
              ASSERT_NE(game, nullptr);
              MvUIControl* root = Control(game, "ingamemenu");
              ASSERT_NE(root, nullptr);
              EXPECT_FALSE(root->IsActive());
              game->ChangeToState(MvStringT<char>("MvKRNGameStateInGameMenu"));
              EXPECT_TRUE(root->IsActive());
              EXPECT_FLOAT_EQ(root->GetWidth(), 1.0f);
              EXPECT_FLOAT_EQ(root->GetHeight(), 1.0f);
              const float h = Engine().Render()->GetAspectRatio() * 0.05f;
              const struct {
                const char* id;
                float y;
              } buttons[] = {{"IGMenuContinueBtn", 0.35f}, {"MMenuOptionsBtn", 0.44f}, {"IGMenuExitBtn", 0.53f}};
              for (const auto& b : buttons) {
                SCOPED_TRACE(b.id);
                MvUIControl* button = root->GetControl(MvStringT<char>(b.id), false);
                ASSERT_NE(button, nullptr);
                EXPECT_TRUE(button->IsA(MvUIControlButton::Type));
                EXPECT_TRUE(button->IsActive());
                EXPECT_FLOAT_EQ(button->GetPosX(), 0.4f);
                EXPECT_FLOAT_EQ(button->GetPosY(), b.y);
                EXPECT_FLOAT_EQ(button->GetWidth(), 0.18f);
                EXPECT_FLOAT_EQ(button->GetHeight(), h);
              }
              uitest::UiRecordingDevice device;
              ASSERT_TRUE(device.Init());
              StateAs<MvKRNGameStateInGameMenu>(game, "MvKRNGameStateInGameMenu")->DrawHUD(&device);
              EXPECT_EQ(device.fades, (std::vector<float>{0.5f}));
              game->ChangeToState(MvStringT<char>(kPlaying));
              EXPECT_FALSE(root->IsActive());
            }),
            0);
}

// While the interlude fades, the player's display and the minimap are drawn
// under the tile, except after a load, when only black shows.
TEST(FrontPlayStates, TheInterludeDrawsTheDisplayAndMinimapUnlessAGameWasLoaded) {
  StagedTree tree;
  ASSERT_EQ(RunInChild([&] {
              MvKRNGame* game = StartPlaying(tree);
              ASSERT_NE(game, nullptr);
              AddPlayer(1, 1);
              auto* interlude = StateAs<MvKRNGameStateInterlude>(game, "MvKRNGameStateInterlude");
              ASSERT_NE(interlude, nullptr);
              uitest::UiRecordingDevice device;
              ASSERT_TRUE(device.Init());
              for (const char* from : {kPlaying, "MvKRNGameStateLoadGameMenu"}) {
                SCOPED_TRACE(from);
                const bool loaded = std::string(from) != kPlaying;
                game->ChangeToState(MvStringT<char>(from));
                game->ChangeToState(MvStringT<char>("MvKRNGameStateInterlude"));
                Frame(game, 0.5f);
                device.Forget();
                interlude->DrawHUD(&device);
                EXPECT_EQ(device.fades, (std::vector<float>{0.25f}));
                EXPECT_EQ(MinimapDrawn(device), !loaded);
                EXPECT_EQ(CellsDrawn(device), loaded ? 0 : 20);
              }
            }),
            0);
}

// An item that stacks and has charges: its cell shows both counts.
class Flask : public MvKRNItem {
public:
  Flask() {
    stackSize = 5;
    charges = 3;
  }
};

// Outside play the pack is hidden: a whole frame of the paused game, the
// in-game menu, its exit question, the modal state or the save prompt
// draws neither its cells nor their counts, though the player draws its
// display with itself wherever the dungeon shows. In play both show.
TEST(FrontPlayStates, NothingOfTheHiddenPackIsDrawnOutsidePlay) {
  StagedTree tree;
  ASSERT_EQ(RunInChild([&] {
              MvKRNGame* game = StartPlaying(tree);
              ASSERT_NE(game, nullptr);
              MvKRNPlayer* player = AddPlayer(1, 1);
              ASSERT_NE(player, nullptr);
              // One stack of two flasks of three charges: "2" and "3" on their cell.
              for (int i = 0; i < 2; ++i) {
                Flask* flask = new Flask();
                flask->Init();
                flask->SetName(MvStringT<char>("Flask"));
                RunningMap()->AddObject(flask);
                ASSERT_GE(player->AddToInventory(flask->GetID()), 0);
              }
              uitest::UiRecordingDevice device;
              ASSERT_TRUE(device.Init());
              // The texts drawn where the pack's cells lie.
              auto packTexts = [&] {
                std::set<std::string> texts;
                for (const uitest::TextCall& t : device.texts) {
                  if (t.x > 0.25f && t.x < 0.75f && t.y > 0.8f && t.y < 0.94f) texts.insert(t.text);
                }
                return texts;
              };
              auto drawFrame = [&] {
                mvtest::ScopedEngineRender drawHere(&device);
                device.Forget();
                game->Draw(&device);
              };
              const CoveredState hidden[] = {{"MvKRNGameStatePaused", nullptr},
                                             {"MvKRNGameStateInGameMenu", nullptr},
                                             {"MvKRNGameStateInGameMenu", "IGMenuExitBtn"},
                                             {"MvKRNGameStateModal", nullptr},
                                             {"MvKRNGameStateWorldComplete", nullptr}};
              for (const CoveredState& c : hidden) {
                SCOPED_TRACE(c.Name());
                ASSERT_TRUE(Enter(game, c));
                Frame(game);
                drawFrame();
                EXPECT_TRUE(packTexts().empty());
                EXPECT_EQ(CellsDrawn(device), 0);
                Engine().GUI()->SetModalControl(nullptr);
                game->ChangeToState(MvStringT<char>(kPlaying));
                // Shown again in play.
                Frame(game);
                drawFrame();
                EXPECT_EQ(packTexts(), (std::set<std::string>{"2", "3"}));
                EXPECT_GE(CellsDrawn(device), 20);
              }
            }),
            0);
}

TEST(FrontPlayStates, ANewGameStartsAtTheConfiguredLevel) {
  const struct {
    const char* extra;
    unsigned level;
    const char* state;
  } cases[] = {{"", 1, kPlaying}, {"StartLevel=1\n", 1, kPlaying}, {"StartLevel=5\n", 5, "MvKRNGameStateInterlude"},
               // No level 0: the new game stays at level 1.
               {"StartLevel=0\n", 1, kPlaying}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extra);
    StagedTree tree;
    ASSERT_EQ(RunInChild([&] {
                FrontConfig config;
                config.extra = c.extra;
                MvKRNGame* game = StartPlaying(tree, config);
                ASSERT_NE(game, nullptr);
                ASSERT_NE(RunningMap(), nullptr);
                EXPECT_EQ(RunningMap()->GetLevel(), c.level);
                EXPECT_EQ(State(), c.state);
                auto* playing = static_cast<MvKRNGameStatePlaying*>(game->GetState(MvStringT<char>(kPlaying)));
                EXPECT_TRUE(playing->FadingIn());
              }),
              0);
  }
}

}  // namespace
}  // namespace fronttest
