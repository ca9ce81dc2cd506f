// The command dispatcher through the running game: every id of the table
// reaches its action, ids that are not commands change nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/mvRuntime.h"
#include "engine/MvEngine.h"
#include "engine/ui/MvGUI.h"
#include "engine/ui/MvHUD.h"
#include "frontend/frontend_play_support.h"
#include "frontend/frontend_test_support.h"
#include "game/frontend/MvKRNAudio.h"
#include "game/frontend/MvKRNHUD.h"
#include "game/world/MvKRNLevelInfo.h"
#include "engine/ui/MvUIButtons.h"
#include "engine/ui/MvUIDialog.h"

namespace fronttest {
namespace {

using enginetest::RunInChild;

// The main menu's state name, used both as the state every row passes through before its own
// starting state and as the state many rows expect afterwards.
const char kMain[] = "MvKRNGameStateMainMenu";

// One dispatched id with its setup and what must hold after clicking it; the table test resets the
// modal control, the difficulty and the state before each row, so a row does not depend on the
// rows above it.
struct Row {
  const char* id;
  const char* before;  // clicked first (a dialog to answer); null for none
  const char* from;    // state entered (after the main menu) before the click
  const char* state;   // state afterwards
  // What Click must return for the id: true for ids the dispatcher acts on, false for the
  // non-command ids at the end and also for ModsLoadBtn and LoadLoadBtn from a freshly started
  // game.
  bool result;
  const char* modal;  // id of the modal control afterwards, "" for none
  int difficulty;     // the game's difficulty afterwards; -1 not checked
};

// For example, the "NewGameHard" row first clicks "MMenuPlayGameBtn" to raise dlg_newgame, then
// clicks its id; the game must then be playing with no modal control and difficulty 2, starting
// from the difficulty 1 set before every row. "MMenuExitGameConfirm" expects dlg_exitgame still
// modal once the state is shutting down.
const Row kRows[] = {
    {"MMenuPlayGameBtn", nullptr, kMain, kMain, true, "dlg_newgame", -1},
    {"NewGameEasy", "MMenuPlayGameBtn", kMain, "MvKRNGameStatePlaying", true, "", 0},
    {"NewGameMedium", "MMenuPlayGameBtn", kMain, "MvKRNGameStatePlaying", true, "", 1},
    {"NewGameHard", "MMenuPlayGameBtn", kMain, "MvKRNGameStatePlaying", true, "", 2},
    {"NewGameNightmare", "MMenuPlayGameBtn", kMain, "MvKRNGameStatePlaying", true, "", 3},
    {"MMenuExitGameBtn", nullptr, kMain, kMain, true, "dlg_exitgame", -1},
    {"MMenuExitGameConfirm", "MMenuExitGameBtn", kMain, "MvKRNGameStateShuttingDown", true, "dlg_exitgame", -1},
    {"MMenuLoadGameBtn", nullptr, kMain, "MvKRNGameStateLoadGameMenu", true, "", -1},
    {"MMenuOptionsBtn", nullptr, kMain, "MvKRNGameStateOptions", true, "", -1},
    {"MMenuModsBtn", nullptr, kMain, "MvKRNGameStateModsMenu", true, "", -1},
    {"MMenuCreditsBtn", nullptr, kMain, "MvKRNGameStateCredits", true, "", -1},
    {"ModsLoadBtn", nullptr, "MvKRNGameStateModsMenu", "MvKRNGameStateModsMenu", false, "", -1},
    {"LoadLoadBtn", nullptr, "MvKRNGameStateLoadGameMenu", "MvKRNGameStateLoadGameMenu", false, "", -1},
    {"LoadBackBtn", nullptr, "MvKRNGameStateModsMenu", kMain, true, "", -1},
    {"OptionsCancelBtn", nullptr, "MvKRNGameStateOptions", kMain, true, "", -1},
    {"OptionsOKBtn", nullptr, "MvKRNGameStateOptions", kMain, true, "", -1},
    {"CreditsOKBtn", nullptr, "MvKRNGameStateCredits", kMain, true, "", -1},
    {"SpeakerTest", nullptr, "MvKRNGameStateOptions", "MvKRNGameStateOptions", true, "", -1},
    {"IGMenuContinueBtn", nullptr, "MvKRNGameStateInGameMenu", "MvKRNGameStatePlaying", true, "", -1},
    {"IGMenuExitBtn", nullptr, "MvKRNGameStateInGameMenu", "MvKRNGameStateInGameMenu", true, "dlg_exitingamemenu",
     -1},
    {"ExitIngame", "IGMenuExitBtn", "MvKRNGameStateInGameMenu", kMain, true, "", -1},
    {"InterludeMenuSave", nullptr, "MvKRNGameStateInterlude", "MvKRNGameStateWorldComplete", true, "", -1},
    {"DialogNextLevel", nullptr, "MvKRNGameStatePlaying", "MvKRNGameStatePlaying", true, "", -1},
    {"CancelModal", "MMenuExitGameBtn", kMain, kMain, true, "", -1},
    {"AcceptGameOver", "IGMenuExitBtn", "MvKRNGameStatePlaying", "MvKRNGameStatePlaying", true, "", -1},
    // Not commands: exact, case-sensitive ids only; disabled options say "NULL".
    {"mmenuplaygamebtn", nullptr, kMain, kMain, false, "", -1},
    {"MMenuPlayGameBtn ", nullptr, kMain, kMain, false, "", -1},
    {"NULL", nullptr, kMain, kMain, false, "", -1},
    {"", nullptr, kMain, kMain, false, "", -1},
};

// Walks kRows in order inside one running game, so anything the loop does not reset carries from
// row to row.
TEST(FrontDispatch, EveryIdOfTheTableReachesItsAction) {
  StagedTree tree;
  ASSERT_EQ(RunInChild([&] {
              MvKRNGame* game = StartGame(tree, Recording());
              ASSERT_NE(game, nullptr);
              MvGUI* gui = Engine().GUI();
              // The world-complete screen's save panel, shown by "InterludeMenuSave".
              MvUIControl* node = new MvUIControl();
              node->Init();
              node->SetID(MvStringT<char>("cancelsavenode"));
              game->GetHUD()->AddChildControl(node);
              // It starts hidden so the check after the first row holds, and it is hidden again
              // after every row, so a wrongly shown panel fails only the row that showed it.
              node->SetActive(false);
              for (const Row& row : kRows) {
                SCOPED_TRACE(std::string("id \"") + row.id + "\"");
                // Clears any modal control left by the previous row, such as dlg_exitgame after
                // "MMenuExitGameConfirm", so ModalId starts empty.
                gui->SetModalControl(nullptr);
                // A known difficulty before each row; only the NewGame rows check it afterwards.
                game->setDifficulty(1);
                // The main menu is entered before row.from, so each row's starting state is
                // reached from the main menu, as the field's comment says.
                game->ChangeToState(MvStringT<char>(kMain));
                game->ChangeToState(MvStringT<char>(row.from));
                if (row.before) {
                  // The preparatory click must itself be handled; it raises the dialog that the
                  // row's id answers.
                  EXPECT_TRUE(Click(game, row.before));
                }
                EXPECT_EQ(Click(game, row.id), row.result);
                EXPECT_EQ(State(), row.state);
                // The modal control's id after the click, or "" when none is set.
                EXPECT_EQ(ModalId(), row.modal);
                if (row.difficulty >= 0) {
                  EXPECT_EQ(game->getDifficulty(), row.difficulty);
                }
                // The panel may be active after exactly one id; every other id must leave it
                // hidden.
                EXPECT_EQ(node->IsActive(), std::string(row.id) == "InterludeMenuSave");
                node->SetActive(false);
              }
            }),
            0);
}

// The settings of a scroll dialog that it keeps to itself.
class DialogSettings : public MvUIDialog {
public:
  // Derives from MvUIDialog only to name its protected members: &DialogSettings::options names a
  // member declared in MvUIDialog, so the pointer has MvUIDialog as its class and can be applied
  // with .* to any MvUIDialog, while access is checked through the derived class, which may name
  // it.
  static const TDArray<MvUIDialogOption>& Options(const MvUIDialog& d) { return d.*(&DialogSettings::options); }
  static int TextSize(const MvUIDialog& d) { return d.*(&DialogSettings::textSize); }
  // The padding set on a dialog is read back from its margin member.
  static float Padding(const MvUIDialog& d) { return d.*(&DialogSettings::margin); }
  // Copies the font name's characters into a std::string so it compares by value with a literal.
  static std::string Font(const MvUIDialog& d) { return (d.*(&DialogSettings::font)).c_str(); }
};

// The scroll dialogs the dispatcher opens: place, text, options (text, id,
// enabled), font, text size and padding as given; all three modal.
TEST(FrontDispatch, DialogsCarryTheirTextAndOptions) {
  StagedTree tree;
  ASSERT_EQ(RunInChild([&] {
              MvKRNGame* game = StartGame(tree, Recording());
              ASSERT_NE(game, nullptr);
              // One expected option: its text and the id it dispatches; every option is also
              // expected to be enabled.
              struct Option {
                const char* text;
                const char* id;
              };
              // One row per dialog-opening button: the click, the dialog id and area, the text,
              // the options in order and the padding.
              const struct {
                const char* click;
                const char* id;
                float x, y, w;  // the height is fitted to the text at the first draw
                const char* text;  // null: the exit quip
                std::vector<Option> options;
                float padding;
              } dialogs[] = {
                  {"MMenuPlayGameBtn", "dlg_newgame", 0.25f, 0.3f, 0.5f, "How tough are you?\n",
                   {{"Easy - I'm just a little fungus!", "NewGameEasy"},
                    {"Medium - Tough enough! Let's go!", "NewGameMedium"},
                    {"Hard - Bring it on! Grrargh!", "NewGameHard"},
                    {"Nightmare - Born to be gibbed!", "NewGameNightmare"}},
                   0.15f},
                  {"MMenuExitGameBtn", "dlg_exitgame", 0.3f, 0.4f, 0.4f, nullptr,
                   {{"Quit", "MMenuExitGameConfirm"}, {"Cancel", "CancelModal"}}, 0.15f},
                  {"IGMenuExitBtn", "dlg_exitingamemenu", 0.275f, 0.3f, 0.45f,
                   "Are you sure you want to exit?\nYour progress will be lost!",
                   {{"No", "CancelModal"}, {"Yes", "ExitIngame"}}, 0.125f}};
              // Each entry opens its dialog, checks it and closes it with CancelModal, so the next
              // entry starts with no modal control.
              for (const auto& d : dialogs) {
                SCOPED_TRACE(d.id);
                EXPECT_TRUE(Click(game, d.click));
                // The modal control after the click, read as a scroll dialog; the checks below
                // fail the entry if it is missing.
                MvKRNUIDialog* dialog = ModalDialog();
                ASSERT_NE(dialog, nullptr);
                EXPECT_EQ(std::string(dialog->GetID().c_str()), d.id);
                EXPECT_TRUE(dialog->IsModal());
                EXPECT_TRUE(dialog->IsActive());
                EXPECT_FLOAT_EQ(dialog->GetPosX(), d.x);
                EXPECT_FLOAT_EQ(dialog->GetPosY(), d.y);
                EXPECT_FLOAT_EQ(dialog->GetWidth(), d.w);
                if (d.text) {
                  EXPECT_EQ(std::string(dialog->GetDialogText().c_str()), d.text);
                } else {
                  EXPECT_GT(dialog->GetDialogText().GetLength(), 0);
                }
                // Read through DialogSettings because the option list is not public.
                const TDArray<MvUIDialogOption>& options = DialogSettings::Options(*dialog);
                ASSERT_EQ(options.GetCount(), static_cast<int>(d.options.size()));
                for (int i = 0; i < options.GetCount(); ++i) {
                  EXPECT_EQ(std::string(options[i].text.c_str()), d.options[static_cast<size_t>(i)].text);
                  EXPECT_EQ(std::string(options[i].id.c_str()), d.options[static_cast<size_t>(i)].id);
                  EXPECT_TRUE(options[i].enabled);
                }
                // All three dialogs share the script font and text size 4; only the padding
                // differs, 0.125 for the in-game exit question against 0.15 for the other two.
                EXPECT_EQ(DialogSettings::Font(*dialog), "Fonts\\fontScript.tga");
                EXPECT_EQ(DialogSettings::TextSize(*dialog), 4);
                EXPECT_FLOAT_EQ(DialogSettings::Padding(*dialog), d.padding);
                // Closing must succeed on every one of the three dialogs and leave no modal
                // control.
                EXPECT_TRUE(Click(game, "CancelModal"));
                EXPECT_EQ(ModalId(), "");
              }
            }),
            0);
}

// Both closing-splash buttons end the program from the message loop (the
// game is not released under its own click handler); the buy button's page
// is only logged when there is no display.
TEST(FrontDispatch, SplashButtonsEndTheProgram) {
  // Each button gets its own tree and its own run, since the exit flag raised by the click would
  // carry into a shared run.
  for (const char* id : {"SplashQuitBtn", "SplashBuyBtn"}) {
    SCOPED_TRACE(id);
    StagedTree tree;
    ASSERT_EQ(RunInChild([&] {
                MvKRNGame* game = StartGame(tree, Recording());
                ASSERT_NE(game, nullptr);
                EXPECT_FALSE(GExit);
                EXPECT_TRUE(Click(game, id));
                // Directly after the click nothing has ended yet and the engine still holds the
                // game as its application; only the message loop run by Pump raises GExit.
                EXPECT_FALSE(GExit);
                EXPECT_EQ(Engine().App(), game);
                Pump();
                EXPECT_TRUE(GExit);
                // The product page line is logged once for the buy button and never for the quit
                // button.
                EXPECT_EQ(LogCount(tree, "Product page: https://"), std::string(id) == "SplashBuyBtn" ? 1 : 0);
              }),
              0);
  }
}

// Options OK writes the chosen settings into the cache; a new resolution is
// applied by two full-screen toggles of the render device, an unchanged one
// touches nothing.
TEST(FrontDispatch, OptionsOkStoresTheSelectors) {
  StagedTree tree;
  ASSERT_EQ(RunInChild([&] {
              MvKRNGame* game = StartGame(tree, Recording());
              ASSERT_NE(game, nullptr);
              // A control with id "options" holding the selectors that the OK handler's stored
              // values are checked against.
              MvUIControl* panel = new MvUIControl();
              panel->Init();
              panel->SetID(MvStringT<char>("options"));
              game->GetHUD()->AddChildControl(panel);
              // Spawns a selector with one entry; the later AddSelection calls are expected to
              // change what OK stores, as the checks that follow show.
              auto selector = [&](const char* id, const char* text) {
                MvUISelector* s = Engine().Spawn<MvUISelector>("MvUISelector");
                s->Init();
                s->SetID(MvStringT<char>(id));
                s->AddSelection(MvStringT<char>(text));
                panel->AddChildControl(s);
                return s;
              };
              // The level's music plays; switching music off stops it at once.
              MvKRNMap* map = CreateTestMap(game);
              MvKRNLevelInfo* info = Engine().Spawn<MvKRNLevelInfo>("MvKRNLevelInfo");
              ASSERT_NE(info, nullptr);
              info->Init();
              map->AddObject(info);
              // The call is expected to return false and leave the level's music ID ready, so
              // stopping it on OK can be seen.
              EXPECT_FALSE(KRNCreateAudio(MvStringT<char>("Sounds\\music.wav"), info->GetMusicID()));
              ASSERT_TRUE(info->GetMusicID().Ready());
              MvUISelector* resolution = selector("OptResolution", "<1024x768>");
              selector("OptMouseSpeed", "<Medium>");
              selector("OptHints", "<Off>");
              selector("OptMusic", "<Off>");
              // Toggles are counted from here, so only those caused by OK count: the unchanged
              // 1024x768 adds none and 800x600 adds two.
              const int togglesBefore = LogCount(tree, "TESTRENDER: ToggleFullScreen 0");
              game->ChangeToState(MvStringT<char>(kMain));
              game->ChangeToState(MvStringT<char>("MvKRNGameStateOptions"));
              EXPECT_TRUE(Click(game, "OptionsOKBtn"));
              EXPECT_EQ(State(), kMain);
              // One variable for every read; each GetInteger must also report that the key exists.
              int value = 0;
              EXPECT_TRUE(Cache().GetInteger("App", "MouseSpeedX", value));
              // "<Medium>" stores 45 on both axes.
              EXPECT_EQ(value, 45);
              EXPECT_TRUE(Cache().GetInteger("App", "MouseSpeedY", value));
              EXPECT_EQ(value, 45);
              EXPECT_TRUE(Cache().GetInteger("App", "Hints", value));
              EXPECT_EQ(value, 0);
              EXPECT_TRUE(Cache().GetInteger("Audio", "NoMusic", value));
              EXPECT_EQ(value, 1);
              EXPECT_EQ(LogCount(tree, "TESTRENDER: ToggleFullScreen 0"), togglesBefore);
              // Music off both stores NoMusic=1 and stops the music that was playing.
              EXPECT_FALSE(info->GetMusicID().Ready());
              // Music on stores the setting and starts nothing.
              MvUISelector* music = static_cast<MvUISelector*>(panel->GetControl(MvStringT<char>("OptMusic"), false));
              // Appending "<On>" switches music on; the stored flag goes to 0 but the stopped
              // music stays stopped.
              music->AddSelection(MvStringT<char>("<On>"));
              EXPECT_TRUE(Click(game, "OptionsOKBtn"));
              EXPECT_TRUE(Cache().GetInteger("Audio", "NoMusic", value));
              EXPECT_EQ(value, 0);
              EXPECT_FALSE(info->GetMusicID().Ready());

              // Each mouse-speed entry stores its own speed on both axes; a text
              // that is no entry stores nothing.
              MvUISelector* mouse =
                  static_cast<MvUISelector*>(panel->GetControl(MvStringT<char>("OptMouseSpeed"), false));
              const struct {
                const char* entry;
                int speed;
              } speeds[] = {{"<Slow>", 25}, {"<Fast>", 100}, {"<Medium>", 45}, {"<Turbo>", 45}};
              for (const auto& speed : speeds) {
                SCOPED_TRACE(speed.entry);
                mouse->AddSelection(MvStringT<char>(speed.entry));
                EXPECT_TRUE(Click(game, "OptionsOKBtn"));
                EXPECT_TRUE(Cache().GetInteger("App", "MouseSpeedX", value));
                EXPECT_EQ(value, speed.speed);
                EXPECT_TRUE(Cache().GetInteger("App", "MouseSpeedY", value));
                EXPECT_EQ(value, speed.speed);
              }

              // "<800x600>" stores 800 and 600 and applies the change with two full-screen
              // toggles.
              resolution->AddSelection(MvStringT<char>("<800x600>"));
              EXPECT_TRUE(Click(game, "OptionsOKBtn"));
              EXPECT_TRUE(Cache().GetInteger("Display", "ScreenWidth", value));
              EXPECT_EQ(value, 800);
              EXPECT_TRUE(Cache().GetInteger("Display", "ScreenHeight", value));
              EXPECT_EQ(value, 600);
              EXPECT_EQ(LogCount(tree, "TESTRENDER: ToggleFullScreen 0"), togglesBefore + 2);

              // A text that is no resolution stores nothing.
              resolution->AddSelection(MvStringT<char>("<big>"));
              // "<big>" is no resolution, so ScreenWidth keeps the 800 stored above.
              EXPECT_TRUE(Click(game, "OptionsOKBtn"));
              EXPECT_TRUE(Cache().GetInteger("Display", "ScreenWidth", value));
              EXPECT_EQ(value, 800);
            }),
            0);
}

// The exit question's quip: the first row whose bound the draw lies below,
// the draw taken from the shared random sequence.
TEST(FrontDispatch, ExitQuipFollowsItsThresholds) {
  // The six quips in threshold order; each draw below picks one by index.
  const char* const quips[] = {"Really go back to work,\nboredom,and drudgery?", "Go on and quit, you\nalways do!",
                               "Having an early night?",  "Quit, and you LOSE my\nfriend..",
                               "Quit to go do chores\nfor mummy?", "One for the road, what\ndo you say?"};
  // Pairs of draw and expected quip index; values on and just below each bound fix where it lies.
  // For example 0.2499 still gives quip 0, while 0.25, not below the first bound, gives quip 1.
  const struct {
    float r;
    int quip;
  } draws[] = {{0.0f, 0},  {0.2499f, 0}, {0.25f, 1}, {0.4999f, 1}, {0.5f, 2},  {0.65f, 3},
               {0.7499f, 3}, {0.75f, 4},  {0.9499f, 4}, {0.95f, 5},  {0.9999f, 5}};
  // ExitQuip is a static member, so the thresholds are checked without starting a game.
  for (const auto& d : draws) EXPECT_STREQ(MvKRNHUD::ExitQuip(d.r), quips[d.quip]) << d.r;

  StagedTree tree;
  ASSERT_EQ(RunInChild([&] {
              MvKRNGame* game = StartGame(tree, Recording());
              ASSERT_NE(game, nullptr);
              // For each seed, r is the first draw after seeding; seeding again before the click
              // makes the dispatcher's draw that same first value, so the quip it shows must be
              // ExitQuip(r).
              for (unsigned seed : {1u, 7u, 12345u}) {
                SCOPED_TRACE(seed);
                mvSeedRand(seed);
                const float r = mvRandRangeF(0.0f, 1.0f);
                mvSeedRand(seed);
                // The click's return value is not checked here; the dialog's presence is checked
                // on the next line.
                Click(game, "MMenuExitGameBtn");
                ASSERT_NE(ModalDialog(), nullptr);
                EXPECT_EQ(std::string(ModalDialog()->GetDialogText().c_str()), MvKRNHUD::ExitQuip(r));
                // Closes the question so the next seed opens a fresh dialog.
                Click(game, "CancelModal");
              }
            }),
            0);
}

}  // namespace
}  // namespace fronttest
