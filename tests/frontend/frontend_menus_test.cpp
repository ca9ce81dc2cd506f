// The opening and closing screens and the menus behind the main menu,
// through the real engine: the intro and the legal splash run into the main
// menu; quitting shows the closing picture with its two buttons; the credits
// scroll and return; the load-game and mods menus list their folders newest
// first and never list a name that is not one path component; the options
// screen shows the configured values and its choices are stored.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/MvConfigCache.h"
#include "engine/MvController.h"
#include "engine/MvEngine.h"
#include "engine/ui/MvGUI.h"
#include "engine/ui/MvHUD.h"
#include "engine/ui/MvUIButtons.h"
#include "engine/ui/MvUIListBox.h"
#include "engine/ui_render_fixture.h"
#include "frontend/frontend_play_support.h"
#include "game/frontend/MvKRNCameraCtrls.h"
#include "game/frontend/MvKRNFileList.h"
#include "game/frontend/MvKRNStateCredits.h"
#include "game/frontend/MvKRNStateOptions.h"
#include "game/frontend/MvKRNStatesIntro.h"
#include "game/frontend/MvKRNStatesListMenus.h"
#include "game/frontend/MvKRNStatesShutdown.h"

namespace fronttest {
namespace {

namespace fs = std::filesystem;
using enginetest::RunInChild;

// The main menu's state name as State() reports it.
const char kMainMenu[] = "MvKRNGameStateMainMenu";

template <class T>
T* Current(MvKRNGame* game) {
  // SafeCast gives null when the current state is not a T. So a null result covers both having no
  // state and being in another state.
  MvBaseState* state = game->GetCurrentState();
  return state ? static_cast<T*>(state->SafeCast(&T::Type)) : nullptr;
}

// Looks up a control by id under the game's HUD; the result is null when no control has that id.
MvUIControl* Control(MvKRNGame* game, const char* id) { return game->GetHUD()->GetControl(MvStringT<char>(id), true); }

MvUIControlListBox* List(MvKRNGame* game, const char* id) {
  MvUIControl* control = Control(game, id);
  // Null both for a missing id and for a control that is not a list box.
  return control ? static_cast<MvUIControlListBox*>(control->SafeCast(&MvUIControlListBox::Type)) : nullptr;
}

std::string TextOf(MvKRNGame* game, const char* id) {
  MvUIControl* control = Control(game, id);
  MvUITextButton* button = control ? static_cast<MvUITextButton*>(control->SafeCast(&MvUITextButton::Type)) : nullptr;
  MvStringT<char> out;
  if (button) button->GetText(out);
  // Gives an empty std::string when the control is missing, when it is not a text button, or when
  // its text has no characters.
  return out.GetLength() > 0 ? std::string(out.c_str()) : std::string();
}

// The test render device lists no display modes: the resolution selector
// gets two, as a device would list them.
void AddModes(MvKRNGame* game) {
  MvUIControl* control = Control(game, "OptResolution");
  ASSERT_NE(control, nullptr);
  MvUISelector* selector = static_cast<MvUISelector*>(control->SafeCast(&MvUISelector::Type));
  ASSERT_NE(selector, nullptr);
  selector->AddSelection(MvStringT<char>("<640x480>"));
  selector->AddSelection(MvStringT<char>("<1024x768>"));
}

// Clicks down the list until the row is selected; false when no height
// selects it.
bool SelectRow(MvUIControlListBox* list, int row) {
  // Clicks 0.01 in from the left edge, moving down in steps of 0.002 from the top to the bottom
  // edge. A list 0.4 high takes at most 201 clicks, and the scan stops at the first click that
  // selects the row.
  for (float y = list->GetPosY(); y <= list->GetPosY() + list->GetHeight(); y += 0.002f) {
    list->LeftClick(list->GetPosX() + 0.01f, y);
    if (list->GetSelected() == row) return true;
  }
  return false;
}

// The list's items, read by selecting each row in turn.
std::vector<std::string> Items(MvUIControlListBox* list) {
  std::vector<std::string> out;
  // Reading an item selects it, so the list is left with its last row selected.
  for (int i = 0; i < list->GetNumItems(); ++i) {
    EXPECT_TRUE(SelectRow(list, i)) << i;
    out.push_back(list->GetCurrentItemText().c_str());
  }
  return out;
}

// Runs frames of dt until the state changes; the seconds it took.
float RunUntilLeft(MvKRNGame* game, float dt, float limit) {
  // The result includes the frame in which the state changed. A change during the third frame of
  // 0.1 gives 0.3. If the state never changes, the loop stops once the time reaches limit.
  const std::string start = State();
  float t = 0.0f;
  while (State() == start && t < limit) {
    Frame(game, dt);
    t += dt;
  }
  return t;
}

// Listings order by creation time to the second: files made one after
// another get distinct times by waiting for the next second.
void NextSecond() { std::this_thread::sleep_for(std::chrono::milliseconds(1100)); }

TEST(FrontIntro, IntroAndLegalSplashRunIntoTheMainMenu) {
  StagedTree tree;
  ASSERT_EQ(RunInChild([&] {
              MvKRNGame* game = StartGame(tree);
              ASSERT_NE(game, nullptr);
              MvKRNGameStateIntro* intro = Current<MvKRNGameStateIntro>(game);
              ASSERT_NE(intro, nullptr);
              ASSERT_TRUE(intro->IsAExactly(MvKRNGameStateIntro::Type));
              // The first second is black and still: no tune, no fade.
              for (int i = 0; i < 8; ++i) Frame(game, 0.1f);
              EXPECT_FLOAT_EQ(intro->GetFade(), 1.0f);
              EXPECT_FALSE(intro->SplashSound().Ready());
              // Fade in 2 s, full 4 s, fade out 2 s after the black second.
              const float intoSplash = 0.8f + RunUntilLeft(game, 0.1f, 20.0f);
              EXPECT_EQ(State(), "MvKRNGameStateLegalSplash");
              EXPECT_NEAR(intoSplash, 9.0f, 0.25f);
              EXPECT_TRUE(intro->SplashSound().Ready());
              MvKRNGameStateLegalSplash* legal = Current<MvKRNGameStateLegalSplash>(game);
              ASSERT_NE(legal, nullptr);
              // The legal splash is a kind of intro state and starts fully faded (1.0). It then
              // runs its own 8 s to the main menu.
              EXPECT_TRUE(legal->IsA(MvKRNGameStateIntro::Type));
              EXPECT_FLOAT_EQ(legal->GetFade(), 1.0f);
              EXPECT_NEAR(RunUntilLeft(game, 0.1f, 20.0f), 8.0f, 0.25f);
              EXPECT_EQ(State(), kMainMenu);
            }),
            0);
}

// Esc held from the start: the tune still starts at one second, the intro
// fades back at once and the legal splash turns on its first step.
TEST(FrontIntro, HoldingEscapeSkipsBothScreens) {
  // The case runs once with the test audio device and once with an empty device name, so skipping
  // must work with and without audio.
  for (const char* audio : {"MvTestAudio", ""}) {
    SCOPED_TRACE(std::string("audio device: ") + audio);
    StagedTree tree;
    ASSERT_EQ(RunInChild([&] {
                FrontConfig config;
                config.audioDevice = audio;
                MvKRNGame* game = StartGame(tree, config);
                ASSERT_NE(game, nullptr);
                MvKRNGameStateIntro* intro = Current<MvKRNGameStateIntro>(game);
                ASSERT_NE(intro, nullptr);
                Key("Escape", true);
                const float t = RunUntilLeft(game, 0.1f, 20.0f);
                // Escape makes no difference before the tune starts at 1 s, so leaving takes about
                // 1.1 s.
                EXPECT_NEAR(t, 1.1f, 0.15f);
                EXPECT_EQ(State(), "MvKRNGameStateLegalSplash");
                // The tune is loaded by then only when there is an audio device.
                EXPECT_EQ(intro->SplashSound().Ready(), Engine().Audio() != nullptr);
                // A single further frame with Escape held takes the legal splash to the main menu.
                Frame(game, 0.1f);
                EXPECT_EQ(State(), kMainMenu);
                Key("Escape", false);
              }),
              0);
  }
}

TEST(FrontIntro, ScreensDrawLogoAndLegalLinesUnderTheFade) {
  StagedTree tree;
  ASSERT_EQ(RunInChild([&] {
              MvKRNGame* game = StartGame(tree);
              ASSERT_NE(game, nullptr);
              uitest::UiRecordingDevice device;
              ASSERT_TRUE(device.Init());
              MvKRNGameStateIntro* intro = Current<MvKRNGameStateIntro>(game);
              ASSERT_NE(intro, nullptr);
              intro->Draw(&device);
              const std::vector<uitest::SpriteCall> quads = device.Quads();
              ASSERT_GE(quads.size(), 2u);
              // The first quad covers the whole screen. The logo is centred: x = (1 − 0.3) / 2 =
              // 0.35 and y = (1 − 0.2) / 2 = 0.4.
              EXPECT_FLOAT_EQ(quads[0].w, 1.0f);
              EXPECT_FLOAT_EQ(quads[0].h, 1.0f);
              EXPECT_FLOAT_EQ(quads[1].x, 0.35f);
              EXPECT_FLOAT_EQ(quads[1].y, 0.4f);
              EXPECT_FLOAT_EQ(quads[1].w, 0.3f);
              EXPECT_FLOAT_EQ(quads[1].h, 0.2f);
              EXPECT_EQ(quads[1].fx, device.FXMgr()->GetEffector(MvStringT<char>("ShaderMorvaneLogo")));
              EXPECT_NE(quads[1].fx, 0u);
              ASSERT_EQ(device.fades.size(), 1u);
              EXPECT_FLOAT_EQ(device.fades[0], 1.0f);

              // Forget drops the recorded calls, so the counts below come only from the legal
              // splash's own draw.
              device.Forget();
              game->ChangeToState(MvStringT<char>("MvKRNGameStateLegalSplash"));
              MvKRNGameStateLegalSplash* legal = Current<MvKRNGameStateLegalSplash>(game);
              ASSERT_NE(legal, nullptr);
              legal->Draw(&device);
              ASSERT_EQ(device.texts.size(), 4u);
              // The four lines sit at these heights, all centred on x = 0.5 in the same colour.
              const float ys[] = {0.42f, 0.48f, 0.52f, 0.55f};
              for (size_t i = 0; i < 4; ++i) {
                EXPECT_FLOAT_EQ(device.texts[i].x, 0.5f);
                EXPECT_FLOAT_EQ(device.texts[i].y, ys[i]);
                EXPECT_EQ(device.texts[i].flags, FFF_Centre);
                EXPECT_EQ(device.texts[i].colour.GetDWORD(), MvARGB(255, 225, 225, 255).GetDWORD());
              }
              EXPECT_EQ(device.texts[0].text, "Brannock");
              EXPECT_NE(device.texts[2].text.find("Morvane"), std::string::npos);
              ASSERT_EQ(device.fades.size(), 1u);
            }),
            0);
}

TEST(FrontShutdown, QuittingShowsTheClosingPictureWithItsTwoButtons) {
  StagedTree tree;
  ASSERT_EQ(RunInChild([&] {
              FrontConfig config;
              config.showIntro = "0";
              MvKRNGame* game = StartGame(tree, config);
              ASSERT_NE(game, nullptr);
              MvUIControl* splash = Control(game, "demosplash");
              ASSERT_NE(splash, nullptr);
              // The closing picture is built at start-up but stays hidden until the game quits.
              EXPECT_FALSE(splash->IsActive());
              EXPECT_TRUE(Click(game, "MMenuExitGameBtn"));
              EXPECT_EQ(ModalId(), "dlg_exitgame");
              // The first click opens the confirm dialog, and confirming moves to the
              // shutting-down state and closes the dialog.
              EXPECT_TRUE(Click(game, "MMenuExitGameConfirm"));
              EXPECT_EQ(State(), "MvKRNGameStateShuttingDown");
              EXPECT_EQ(ModalId(), "");
              EXPECT_TRUE(splash->IsActive());
              const float aspect = Engine().Render()->GetAspectRatio();
              const struct {
                const char* id;
                float y;
              } buttons[] = {{"SplashBuyBtn", 0.8f}, {"SplashQuitBtn", 0.9f}};
              for (const auto& b : buttons) {
                SCOPED_TRACE(b.id);
                MvUIControl* button = splash->GetControl(MvStringT<char>(b.id), true);
                ASSERT_NE(button, nullptr);
                EXPECT_TRUE(button->IsActive());
                EXPECT_FLOAT_EQ(button->GetPosX(), 0.7f);
                EXPECT_FLOAT_EQ(button->GetPosY(), b.y);
                EXPECT_FLOAT_EQ(button->GetWidth(), 0.18f);
                EXPECT_FLOAT_EQ(button->GetHeight(), 0.05f * aspect);
              }

              // The 1024 x 768 picture keeps its pixel size, clamped to small screens.
              MvKRNGameStateShuttingDown* state = Current<MvKRNGameStateShuttingDown>(game);
              ASSERT_NE(state, nullptr);
              uitest::UiRecordingDevice device;
              ASSERT_TRUE(device.Init());
              const struct {
                uint32_t w, h;
                float x, y, sw, sh;
              } screens[] = {{800, 600, 0.0f, 0.0f, 1.0f, 1.0f}, {1280, 1024, 0.1f, 0.125f, 0.8f, 0.75f}};
              for (const auto& s : screens) {
                device.SetSize(s.w, s.h);
                device.Forget();
                state->Draw(&device);
                const std::vector<uitest::SpriteCall> quads = device.Quads();
                ASSERT_EQ(quads.size(), 1u);
                EXPECT_FLOAT_EQ(quads[0].x, s.x);
                EXPECT_FLOAT_EQ(quads[0].y, s.y);
                EXPECT_FLOAT_EQ(quads[0].w, s.sw);
                EXPECT_FLOAT_EQ(quads[0].h, s.sh);
              }
              // Leaving the shutting-down state hides the picture again.
              game->ChangeToState(MvStringT<char>(kMainMenu));
              EXPECT_FALSE(splash->IsActive());
            }),
            0);
}

// From a running game, the modal state must hand input to exactly MvKRNMenuCtrl. Its HUD drawing
// puts one half-strength fade over the dungeon.
TEST(FrontShutdown, ModalStateVeilsTheFrozenDungeonUnderTheMenuController) {
  StagedTree tree;
  ASSERT_EQ(RunInChild([&] {
              MvKRNGame* game = StartPlaying(tree);
              ASSERT_NE(game, nullptr);
              game->ChangeToState(MvStringT<char>("MvKRNGameStateModal"));
              MvKRNGameStateModal* modal = Current<MvKRNGameStateModal>(game);
              ASSERT_NE(modal, nullptr);
              ASSERT_NE(game->ActiveController(), nullptr);
              EXPECT_TRUE(game->ActiveController()->IsAExactly(MvKRNMenuCtrl::Type));
              uitest::UiRecordingDevice device;
              ASSERT_TRUE(device.Init());
              modal->DrawHUD(&device);
              ASSERT_EQ(device.fades.size(), 1u);
              EXPECT_FLOAT_EQ(device.fades[0], 0.5f);
            }),
            0);
}

TEST(FrontCredits, CreditsScrollAndReturn) {
  StagedTree tree;
  ASSERT_EQ(RunInChild([&] {
              FrontConfig config;
              config.showIntro = "0";
              MvKRNGame* game = StartGame(tree, config);
              ASSERT_NE(game, nullptr);
              EXPECT_TRUE(Click(game, "MMenuCreditsBtn"));
              MvKRNGameStateCredits* credits = Current<MvKRNGameStateCredits>(game);
              ASSERT_NE(credits, nullptr);
              MvUIControl* root = Control(game, "credits");
              ASSERT_NE(root, nullptr);
              EXPECT_TRUE(root->IsActive());
              // The scroll starts at 0.85 each time the credits are entered.
              EXPECT_FLOAT_EQ(credits->ScrollPosition(), 0.85f);

              uitest::UiRecordingDevice device;
              ASSERT_TRUE(device.Init());
              // Before any scroll the first line is below the window.
              credits->Draw(&device);
              // At 0.85 the first line lies below the 0.8 edge that the loop further on requires,
              // so nothing is drawn yet.
              EXPECT_TRUE(device.texts.empty());
              for (int i = 0; i < 20; ++i) Frame(game, 0.1f);
              // Twenty frames of 0.1 s make 2 s, and at 0.075 per second the scroll rises by 0.15,
              // to 0.7.
              EXPECT_NEAR(credits->ScrollPosition(), 0.85f - 2.0f * 0.075f, 1e-4f);
              device.Forget();
              credits->Draw(&device);
              ASSERT_FALSE(device.texts.empty());
              EXPECT_EQ(device.texts[0].text, "MORVANE");
              EXPECT_NEAR(device.texts[0].y, credits->ScrollPosition(), 1e-5f);
              for (const uitest::TextCall& text : device.texts) {
                EXPECT_GT(text.y, 0.2f);
                EXPECT_LT(text.y, 0.8f);
                EXPECT_EQ(text.colour.GetDWORD(), MvARGB(255, 0, 0, 0).GetDWORD());
                EXPECT_EQ(text.flags, FFF_Centre);
              }

              // By itself after forty seconds.
              const float left = 2.0f + RunUntilLeft(game, 0.5f, 60.0f);
              EXPECT_EQ(State(), kMainMenu);
              EXPECT_NEAR(left, 40.5f, 0.6f);
              EXPECT_FALSE(root->IsActive());

              // The OK button returns earlier and the scroll restarts.
              EXPECT_TRUE(Click(game, "MMenuCreditsBtn"));
              EXPECT_FLOAT_EQ(credits->ScrollPosition(), 0.85f);
              EXPECT_TRUE(Click(game, "CreditsOKBtn"));
              EXPECT_EQ(State(), kMainMenu);
            }),
            0);
}

TEST(FrontFileList, OnlySinglePathComponents) {
  const struct {
    const char* name;
    bool ok;
  } cases[] = {{"game.gin", true}, {"My Mod", true}, {"", false},     {".", false},
               {"..", false},      {"a\\b", false},  {"a/b", false}, {"C:x", false}};
  for (const auto& c : cases) EXPECT_EQ(KRNIsOnePathComponent(MvStringT<char>(c.name)), c.ok) << c.name;
}

TEST(FrontLoadMenu, SavesListedNewestFirstAndOneLoaded) {
  StagedTree tree;
  const fs::path saves = tree.Media() / "Saves";
  ASSERT_EQ(RunInChild([&] {
              FrontConfig config;
              config.showIntro = "0";
              MvKRNGame* game = StartGame(tree, config);
              ASSERT_NE(game, nullptr);
              // The save made below records this level 5, which is how the loaded game is told
              // apart later on.
              MvKRNMap* map = CreateTestMap(game, 5);
              ASSERT_NE(map, nullptr);
              EXPECT_TRUE(Click(game, "MMenuLoadGameBtn"));
              ASSERT_NE(Current<MvKRNGameStateLoadGameMenu>(game), nullptr);
              EXPECT_TRUE(fs::is_directory(saves));
              MvUIControlListBox* list = List(game, "LoadGameListBox");
              ASSERT_NE(list, nullptr);
              const float a = Engine().Render()->GetAspectRatio();
              // The list is centred on the screen: with a height of 0.5 × aspect, its top is at (1
              // − height) / 2. An aspect of 4/3 gives a height of 0.667 and a top of 0.167.
              EXPECT_FLOAT_EQ(list->GetPosY(), (1.0f - 0.5f * a) / 2.0f);
              EXPECT_FLOAT_EQ(list->GetHeight(), 0.5f * a);
              EXPECT_TRUE(Control(game, "loadgame")->IsActive());

              // The listing is read from the folder when the game draws, and the new Saves folder
              // holds nothing yet.
              game->Draw(Engine().Render());
              EXPECT_EQ(list->GetNumItems(), 0);

              // Three saves, oldest first, with a plain file and names that
              // would reach outside "Saves" between them.
              ASSERT_TRUE(game->SaveGame(MvStringT<char>("Saves\\zeta.gin")));
              // A .txt file is not a save. On this file system a name with backslashes is a single
              // file whose name contains them, and KRNIsOnePathComponent refuses it, so neither of
              // those names may be listed.
              StagedTree::WriteFile(saves / "notes.txt", "x");
              StagedTree::WriteFile(saves / "..\\Config\\main.gin", "x");
              StagedTree::WriteFile(saves / "a\\b.gin", "x");
              NextSecond();
              ASSERT_TRUE(game->SaveGame(MvStringT<char>("Saves\\alpha.gin")));
              NextSecond();
              map->SetLevel(9);
              ASSERT_TRUE(game->SaveGame(MvStringT<char>("Saves\\mid.gin")));
              // The level change left the menu: back to it on level 2.
              map->SetLevel(2);
              game->ChangeToState(MvStringT<char>("MvKRNGameStateLoadGameMenu"));
              game->Draw(Engine().Render());
              // Newest first: mid was saved last, then alpha, then zeta. The three files that are
              // not valid saves are absent.
              EXPECT_EQ(Items(list), (std::vector<std::string>{"mid.gin", "alpha.gin", "zeta.gin"}));
              // Ten rows show: an eleventh save brings the scroll buttons.
              EXPECT_EQ(list->GetControl(MvStringT<char>("ControlScrollDown"), false), nullptr);
              // The three saves plus eight copies make 11, so both scroll buttons must appear only
              // on the last copy, when i is 7, and never before.
              for (int i = 0; i < 8; ++i) {
                const fs::path extra = saves / ("extra" + std::to_string(i) + ".gin");
                fs::copy_file(saves / "zeta.gin", extra);
                game->Draw(Engine().Render());
                const bool eleven = list->GetNumItems() >= 11;
                EXPECT_EQ(list->GetControl(MvStringT<char>("ControlScrollUp"), false) != nullptr, eleven) << i;
                EXPECT_EQ(list->GetControl(MvStringT<char>("ControlScrollDown"), false) != nullptr, eleven) << i;
              }
              EXPECT_EQ(list->GetNumItems(), 11);
              // After the copies are removed, the next draw must shrink the listing back to the
              // same three names in the same order.
              for (int i = 0; i < 8; ++i) fs::remove(saves / ("extra" + std::to_string(i) + ".gin"));
              game->Draw(Engine().Render());
              ASSERT_EQ(Items(list), (std::vector<std::string>{"mid.gin", "alpha.gin", "zeta.gin"}));

              // The oldest (level 5) is loaded; the load goes on to the interlude.
              ASSERT_TRUE(SelectRow(list, 2));
              EXPECT_EQ(std::string(list->GetCurrentItemText().c_str()), "zeta.gin");
              EXPECT_FALSE(Click(game, "LoadLoadBtn"));
              MvKRNMap* loaded = static_cast<MvKRNMap*>(game->Map()->SafeCast(&MvKRNMap::Type));
              ASSERT_NE(loaded, nullptr);
              EXPECT_NE(loaded, map);
              // The load builds a new map from zeta, so it is a different object from the test map
              // and its level is 5, not 2.
              EXPECT_EQ(loaded->GetLevel(), 5u);
              EXPECT_EQ(State(), "MvKRNGameStateInterlude");
              EXPECT_FALSE(Control(game, "loadgame")->IsActive());
            }),
            0);
}

// The options, credits, list menus and closing picture put their buttons
// where other screens have theirs (the OK, Load and Quit buttons share a
// place). A screen not shown keeps its buttons hidden with it, so that a
// click on the shown screen reaches none of them.
TEST(FrontHiddenScreens, ClicksReachNoButtonOfAScreenNotShown) {
  StagedTree tree;
  ASSERT_EQ(RunInChild([&] {
              FrontConfig config;
              config.showIntro = "0";
              MvKRNGame* game = StartGame(tree, config);
              ASSERT_NE(game, nullptr);
              const char* const hiddenRoots[] = {"options", "credits", "loadgame", "modsmenu", "demosplash"};
              for (const char* id : hiddenRoots) {
                MvUIControl* root = Control(game, id);
                ASSERT_NE(root, nullptr) << id;
                EXPECT_FALSE(root->IsActive()) << id;
                // Each hidden screen must have children, and every child must be inactive too, not
                // only the screen's root.
                ASSERT_GT(root->GetNumChildControls(), 0) << id;
                for (int i = 0; i < root->GetNumChildControls(); ++i) {
                  EXPECT_FALSE(root->GetChildControl(i)->IsActive()) << id << " child " << i;
                }
              }

              // The load button with nothing chosen, in the place of the
              // options' and the credits' OK buttons: the load menu stays.
              CreateTestMap(game, 2);
              EXPECT_TRUE(Click(game, "MMenuLoadGameBtn"));
              ASSERT_NE(Current<MvKRNGameStateLoadGameMenu>(game), nullptr);
              MvUIControl* load = Control(game, "LoadLoadBtn");
              ASSERT_NE(load, nullptr);
              // The click lands in the middle of the load button, a place that other screens also
              // use for their buttons.
              const float x = load->GetPosX() + load->GetWidth() / 2.0f;
              const float y = load->GetPosY() + load->GetHeight() / 2.0f;
              Engine().GUI()->LeftClick(x, y);
              // With no row selected the load does nothing and the state stays the same. The
              // options screen's first button, which shares the place, stays inactive.
              EXPECT_EQ(State(), "MvKRNGameStateLoadGameMenu");
              EXPECT_FALSE(Control(game, "options")->GetChildControl(0)->IsActive());
            }),
            0);
}

TEST(FrontModsMenu, ModsListedNewestFirstAndOneLoaded) {
  StagedTree tree;
  // Mods are looked for under the binary folder, not under Media.
  const fs::path mods = tree.Bin() / "Mods";
  ASSERT_EQ(RunInChild([&] {
              FrontConfig config;
              config.showIntro = "0";
              MvKRNGame* game = StartGame(tree, config);
              ASSERT_NE(game, nullptr);
              game->ChangeToState(MvStringT<char>("MvKRNGameStateModsMenu"));
              ASSERT_NE(Current<MvKRNGameStateModsMenu>(game), nullptr);
              EXPECT_TRUE(fs::is_directory(mods));
              MvUIControlListBox* list = List(game, "ModsMenuListBox");
              ASSERT_NE(list, nullptr);
              game->Draw(Engine().Render());
              EXPECT_EQ(list->GetNumItems(), 0);

              // The older mod gets a configuration of its own, and the newer one is made a second
              // later.
              fs::create_directories(mods / "oldmod" / "config");
              StagedTree::WriteFile(mods / "oldmod" / "config" / "main.cfg",
                                    "[App]\nTitle=OldMod\n\n[KRN]\nShowIntro=0\n");
              NextSecond();
              // A plain file is not a mod. "..\\Media" is a single folder name with backslashes,
              // which the one-component rule refuses.
              StagedTree::WriteFile(mods / "readme.txt", "x");
              fs::create_directories(mods / "..\\Media");
              fs::create_directories(mods / "newmod");
              game->Draw(Engine().Render());
              // Newest first, and newmod is listed even without a configuration.
              EXPECT_EQ(Items(list), (std::vector<std::string>{"newmod", "oldmod"}));

              ASSERT_TRUE(SelectRow(list, 1));
              EXPECT_FALSE(Click(game, "ModsLoadBtn"));
              // Loading switches the media folder to the mod's folder and stays in the main menu.
              // The title is then read from the mod's own configuration.
              EXPECT_EQ(std::string(Engine().getMediaDir().c_str()), "Mods\\oldmod");
              EXPECT_EQ(State(), kMainMenu);
              MvStringT<char> title;
              EXPECT_TRUE(Cache().GetString("App", "Title", title));
              EXPECT_EQ(std::string(title.c_str()), "OldMod");
            }),
            0);
}

// A named pipe in place of a mod's game library (whose load would wait for
// a writer for ever) is refused at once with a line; the mod is switched to
// without it.
TEST(FrontModsMenu, ANamedPipeAsAModsGameLibraryIsRefusedInsteadOfHanging) {
  StagedTree tree;
  const fs::path mod = tree.Bin() / "Mods" / "piped";
  fs::create_directories(mod / "config");
  fs::create_directories(mod / "Libs");
  StagedTree::WriteFile(mod / "config" / "main.cfg",
                        "[Engine]\nLibs=piped\n\n[App]\nTitle=Piped\n\n[KRN]\nShowIntro=0\n");
  // mkfifo creates the named pipe where the mod's library file would be.
  ASSERT_EQ(mkfifo((mod / "Libs" / "piped.so").c_str(), 0644), 0);
  ASSERT_EQ(RunInChild([&] {
              FrontConfig config;
              config.showIntro = "0";
              MvKRNGame* game = StartGame(tree, config);
              ASSERT_NE(game, nullptr);
              game->ChangeToState(MvStringT<char>("MvKRNGameStateModsMenu"));
              MvUIControlListBox* list = List(game, "ModsMenuListBox");
              ASSERT_NE(list, nullptr);
              game->Draw(Engine().Render());
              ASSERT_EQ(Items(list), std::vector<std::string>{"piped"});
              ASSERT_TRUE(SelectRow(list, 0));
              EXPECT_FALSE(Click(game, "ModsLoadBtn"));
              EXPECT_EQ(std::string(Engine().getMediaDir().c_str()), "Mods\\piped");
              EXPECT_EQ(
                  LogCount(tree, "ERROR: Mods\\piped\\Libs\\piped.dll is not a regular file: it is not loaded"), 1);
              EXPECT_EQ(State(), kMainMenu);
            }),
            0);
  // After the child ends, the pipe is still in place, a pipe as before.
  EXPECT_TRUE(fs::is_fifo(mod / "Libs" / "piped.so"));
}

// Mod folders and save files are listed and opened only where they really
// lie: a symbolic link out of "Mods" (to another folder, to the root) or out
// of "Saves" is not listed, and one that takes a listed name's place
// before the click is refused with a line; links that stay inside count.
// A named pipe or a folder under a save's name is neither listed nor
// opened either: loading it by name is refused at once with a line.
TEST(FrontModsMenu, ModsAndSavesThatLinkOutOfTheirFolderAreNeitherListedNorOpened) {
  StagedTree tree;
  const fs::path mods = tree.Bin() / "Mods";
  const fs::path saves = tree.Media() / "Saves";
  const fs::path elsewhere = tree.Root() / "elsewhere";
  ASSERT_EQ(RunInChild([&] {
              FrontConfig config;
              config.showIntro = "0";
              MvKRNGame* game = StartGame(tree, config);
              ASSERT_NE(game, nullptr);
              fs::create_directories(elsewhere / "config");
              StagedTree::WriteFile(elsewhere / "config" / "main.cfg", "[App]\nTitle=Elsewhere\n");
              fs::create_directories(mods / "inside" / "config");
              StagedTree::WriteFile(mods / "inside" / "config" / "main.cfg", "[App]\nTitle=Inside\n");
              // alias points to a folder inside Mods, out points to a folder outside the tree, and
              // root points to the file system root.
              fs::create_directory_symlink(mods / "inside", mods / "alias");
              fs::create_directory_symlink(elsewhere, mods / "out");
              fs::create_directory_symlink("/", mods / "root");

              game->ChangeToState(MvStringT<char>("MvKRNGameStateModsMenu"));
              MvUIControlListBox* list = List(game, "ModsMenuListBox");
              ASSERT_NE(list, nullptr);
              game->Draw(Engine().Render());
              std::vector<std::string> listed = Items(list);
              // The entries are made within the same second, so their order is not fixed; the
              // names are sorted before they are compared.
              std::sort(listed.begin(), listed.end());
              EXPECT_EQ(listed, (std::vector<std::string>{"alias", "inside"}));
              // "inside" is chosen, then becomes a link out before the click.
              for (int row = 0; row < list->GetNumItems(); ++row) {
                ASSERT_TRUE(SelectRow(list, row));
                if (std::string(list->GetCurrentItemText().c_str()) == "inside") break;
              }
              // After selection, "inside" is swapped for a link to the outside folder. The load
              // must then refuse it even though it was listed.
              fs::remove_all(mods / "inside");
              fs::create_directory_symlink(elsewhere, mods / "inside");
              EXPECT_FALSE(Click(game, "ModsLoadBtn"));
              // The media folder keeps its starting value and the menu stays open.
              EXPECT_EQ(std::string(Engine().getMediaDir().c_str()), "..\\Media");
              EXPECT_EQ(LogCount(tree, "ERROR: Refusing the mod folder inside"), 1);
              EXPECT_EQ(State(), "MvKRNGameStateModsMenu");

              MvKRNMap* map = CreateTestMap(game, 4);
              ASSERT_NE(map, nullptr);
              ASSERT_TRUE(game->SaveGame(MvStringT<char>("Saves\\in.gin")));
              fs::copy_file(saves / "in.gin", elsewhere / "out.gin");
              // out.gin is a link in Saves to a copy lying outside it.
              fs::create_symlink(elsewhere / "out.gin", saves / "out.gin");
              // A named pipe (whose read would wait for a writer for ever)
              // and a folder under a save's name are no saves either.
              ASSERT_EQ(mkfifo((saves / "pipe.gin").c_str(), 0644), 0);
              ASSERT_TRUE(fs::create_directory(saves / "folder.gin"));
              game->ChangeToState(MvStringT<char>("MvKRNGameStateLoadGameMenu"));
              MvUIControlListBox* loadList = List(game, "LoadGameListBox");
              ASSERT_NE(loadList, nullptr);
              game->Draw(Engine().Render());
              // Only the regular file in Saves is listed. The link, the pipe and the folder are
              // all left out.
              EXPECT_EQ(Items(loadList), std::vector<std::string>{"in.gin"});
              // Loading the link by name directly is refused as well, with one log line, and the
              // current map stays in place.
              EXPECT_FALSE(game->LoadGame(MvStringT<char>("..\\Media\\Saves\\out.gin")));
              EXPECT_EQ(LogCount(tree, "ERROR: Cannot load ..\\Media\\Saves\\out.gin: it is no file in the Saves folder"), 1);
              EXPECT_EQ(game->Map(), static_cast<MvMap*>(map));
              for (const std::string name : {"pipe.gin", "folder.gin"}) {
                const std::string path = "..\\Media\\Saves\\" + name;
                EXPECT_FALSE(game->LoadGame(MvStringT<char>(path.c_str())));
                EXPECT_EQ(LogCount(tree, "ERROR: " + path + " is not a regular file"), 1) << name;
                EXPECT_EQ(game->Map(), static_cast<MvMap*>(map));
              }
              // The genuine save still loads, so the refusals above concern the entries alone.
              EXPECT_TRUE(game->LoadGame(MvStringT<char>("..\\Media\\Saves\\in.gin")));
            }),
            0);
}

// The options screen shows the configured values on every entry.
TEST(FrontOptions, ShowsTheConfiguredValues) {
  StagedTree tree;
  ASSERT_EQ(RunInChild([&] {
              FrontConfig config;
              config.showIntro = "0";
              MvKRNGame* game = StartGame(tree, config);
              ASSERT_NE(game, nullptr);
              auto text = [&](const char* id) { return TextOf(game, id); };
              AddModes(game);
              const struct {
                int mouse, hints, noMusic, width, height;
                const char* mouseText;
                const char* hintsText;
                const char* musicText;
                const char* resolution;  // null: as before
              } cases[] = {
                  {25, 0, 0, 640, 480, "<Slow>", "<Off>", "<On>", "<640x480>"},
                  {26, 1, 1, 12345, 480, "<Medium>", "<On>", "<Off>", nullptr},
                  {45, 2, 2, 1024, 768, "<Medium>", "<Off>", "<On>", "<1024x768>"},
                  {46, 1, 1, 800, 600, "<Fast>", "<On>", "<Off>", nullptr},
                  {100, 1, 0, 640, 480, "<Fast>", "<On>", "<On>", "<640x480>"},
              };
              for (const auto& c : cases) {
                SCOPED_TRACE(c.mouse);
                Cache().SetInteger("App", "MouseSpeedX", c.mouse);
                Cache().SetInteger("App", "Hints", c.hints);
                Cache().SetInteger("Audio", "NoMusic", c.noMusic);
                Cache().SetInteger("Display", "ScreenWidth", c.width);
                Cache().SetInteger("Display", "ScreenHeight", c.height);
                // The resolution text is read before the screen opens, so that an unmatched size
                // can be compared with it.
                const std::string resolutionBefore = text("OptResolution");
                EXPECT_TRUE(Click(game, "MMenuOptionsBtn"));
                ASSERT_NE(Current<MvKRNGameStateOptions>(game), nullptr);
                EXPECT_TRUE(Control(game, "options")->IsActive());
                EXPECT_EQ(text("OptMouseSpeed"), c.mouseText);
                EXPECT_EQ(text("OptHints"), c.hintsText);
                EXPECT_EQ(text("OptMusic"), c.musicText);
                EXPECT_EQ(text("OptResolution"), c.resolution ? std::string(c.resolution) : resolutionBefore);
                // Cancel returns to the main menu and hides the options screen each time, so the
                // next case opens it fresh.
                EXPECT_TRUE(Click(game, "OptionsCancelBtn"));
                EXPECT_EQ(State(), kMainMenu);
                EXPECT_FALSE(Control(game, "options")->IsActive());
              }
            }),
            0);
}

TEST(FrontOptions, ChoicesChangeResolutionMouseHintsAndMusicAndAreWrittenBack) {
  StagedTree tree;
  ASSERT_EQ(RunInChild([&] {
              FrontConfig config;
              config.showIntro = "0";
              MvKRNGame* game = StartGame(tree, config);
              ASSERT_NE(game, nullptr);
              Cache().SetInteger("App", "MouseSpeedX", 25);
              EXPECT_TRUE(Click(game, "MMenuOptionsBtn"));
              // The modes are added after the screen opens, so the resolution text starts on
              // whatever the screen chose before they existed.
              AddModes(game);
              MvUIControl* resolution = Control(game, "OptResolution");
              ASSERT_NE(resolution, nullptr);
              MvStringT<char> before;
              static_cast<MvUITextButton*>(resolution)->GetText(before);
              // One click on each selector: the next entry, wrapping round.
              for (const char* id : {"OptResolution", "OptMouseSpeed", "OptHints", "OptMusic"}) {
                MvUIControl* selector = Control(game, id);
                selector->LeftClick(selector->GetPosX() + selector->GetWidth() / 2.0f,
                                    selector->GetPosY() + selector->GetHeight() / 2.0f);
              }
              MvStringT<char> after;
              static_cast<MvUITextButton*>(resolution)->GetText(after);
              EXPECT_NE(std::string(after.c_str()), std::string(before.c_str()));
              EXPECT_TRUE(Click(game, "OptionsOKBtn"));
              EXPECT_EQ(State(), kMainMenu);
              EXPECT_EQ(std::string(after.c_str()), "<640x480>");  // "<1024x768>" wraps round
              int value = 0;
              EXPECT_TRUE(Cache().GetInteger("Display", "ScreenWidth", value));
              EXPECT_EQ(value, 640);
              EXPECT_TRUE(Cache().GetInteger("Display", "ScreenHeight", value));
              EXPECT_EQ(value, 480);
              EXPECT_TRUE(Cache().GetInteger("App", "MouseSpeedX", value));
              // Speed 25 shows as Slow, and one click moves it to Medium, which stores 45. Hints
              // goes from shown On to Off (0) and music from On to Off (NoMusic=1).
              EXPECT_EQ(value, 45);  // "<Slow>" wraps to "<Medium>"
              EXPECT_TRUE(Cache().GetInteger("App", "Hints", value));
              EXPECT_EQ(value, 0);
              EXPECT_TRUE(Cache().GetInteger("Audio", "NoMusic", value));
              EXPECT_EQ(value, 1);
              // The cache is written to the configuration file inside the child, and the file is
              // read back after the child ends.
              EXPECT_TRUE(Cache().WriteConfigToFile(&ConfigFile()));
              // The next visit shows the stored values.
              EXPECT_TRUE(Click(game, "MMenuOptionsBtn"));
              MvStringT<char> shown;
              static_cast<MvUITextButton*>(Control(game, "OptMouseSpeed"))->GetText(shown);
              EXPECT_EQ(std::string(shown.c_str()), "<Medium>");
            }),
            0);
  // Each key must appear exactly once. MouseSpeedY=45 shows that OK stores the chosen speed for
  // both axes.
  const std::vector<std::string> lines = enginetest::ReadLines(tree.ConfigPath());
  EXPECT_EQ(enginetest::CountLines(lines, "ScreenWidth=640"), 1);
  EXPECT_EQ(enginetest::CountLines(lines, "ScreenHeight=480"), 1);
  EXPECT_EQ(enginetest::CountLines(lines, "MouseSpeedX=45"), 1);
  EXPECT_EQ(enginetest::CountLines(lines, "MouseSpeedY=45"), 1);
  EXPECT_EQ(enginetest::CountLines(lines, "Hints=0"), 1);
  EXPECT_EQ(enginetest::CountLines(lines, "NoMusic=1"), 1);
}

// A configured mouse speed that no entry stores (the shipped 75 shows as
// "<Fast>", which stores 100) stays as it is through OK until the player
// picks another entry.
TEST(FrontOptions, AMouseSpeedNoEntryStoresIsKeptUntilThePlayerPicksOne) {
  StagedTree tree;
  ASSERT_EQ(RunInChild([&] {
              FrontConfig config;
              config.showIntro = "0";
              MvKRNGame* game = StartGame(tree, config);
              ASSERT_NE(game, nullptr);
              const struct {
                int configured;
                int clicks;  // on the mouse-speed selector: "<Medium>", "<Fast>", "<Slow>", round
                int stored;
              } cases[] = {{75, 0, 75}, {75, 3, 75}, {75, 1, 25}, {30, 0, 30}, {30, 1, 100}, {25, 0, 25}, {100, 2, 45}};
              for (const auto& c : cases) {
                SCOPED_TRACE(std::to_string(c.configured) + " after " + std::to_string(c.clicks) + " clicks");
                // Both axes are set, so both can be checked to hold the same stored value.
                Cache().SetInteger("App", "MouseSpeedX", c.configured);
                Cache().SetInteger("App", "MouseSpeedY", c.configured);
                EXPECT_TRUE(Click(game, "MMenuOptionsBtn"));
                MvUIControl* selector = Control(game, "OptMouseSpeed");
                ASSERT_NE(selector, nullptr);
                for (int i = 0; i < c.clicks; ++i) {
                  selector->LeftClick(selector->GetPosX() + selector->GetWidth() / 2.0f,
                                      selector->GetPosY() + selector->GetHeight() / 2.0f);
                }
                EXPECT_TRUE(Click(game, "OptionsOKBtn"));
                int x = 0;
                int y = 0;
                EXPECT_TRUE(Cache().GetInteger("App", "MouseSpeedX", x));
                EXPECT_TRUE(Cache().GetInteger("App", "MouseSpeedY", y));
                EXPECT_EQ(x, c.stored);
                EXPECT_EQ(y, c.stored);
              }
            }),
            0);
}

}  // namespace
}  // namespace fronttest
