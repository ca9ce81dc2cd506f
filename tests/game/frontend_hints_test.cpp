// Hints: the game application shows a hint once per player as a modal
// scroll with its icon, its text ("^" for line breaks) and "OK"; nothing
// while hints are switched off, without a player, for an undefined hint or
// a section of another class.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/MvEngine.h"
#include "engine/ui/MvHUD.h"
#include "game/frontend/MvKRNGame.h"
#include "game/frontend/MvKRNHint.h"
#include "game/frontend/MvKRNUIDialog.h"
#include "game/player_test_support.h"
#include "game/world/MvKRNConfig.h"

namespace {

MvStringT<char> S(const char* text) { return MvStringT<char>(text); }

// The game application on the test map, with a display of the test's own.
class HintGame : public MvKRNGame {
public:
  void UseHUD(MvHUD* display) { hud = display; }
};

// The dialog's options, reached through a member pointer of the base.
class DialogOptions : public MvUIDialog {
public:
  static TDArray<MvUIDialogOption> MvUIDialog::*Member() { return &DialogOptions::options; }
};

class HintTest : public playertest::PlayerWorld {
protected:
  void SetUp() override {
    playertest::PlayerWorld::SetUp();
    WriteMediaFile("Config\\f4.cfg",
                   "[HintWelcome]\nType=MvKRNGameHint\nHintIcon=Textures\\ui\\hint.tga\nHintText=Welcome^below\n"
                   "[HintBare]\nType=MvKRNGameHint\n"
                   "[HintOdd]\nType=MvKRNItem\n");
    krntest::TestMap::SetConfigFiles({"Config\\w2.cfg", "Config\\w4.cfg", "Config\\f4.cfg"});
    display.Init();
    app.reset(new HintGame());
    useApp.reset(new mvtest::ScopedEngineApp(app.get()));
    app->UseHUD(&display);
    app->SetMapType(S("KRNTestMap"));
    app->CreateMap();
    MvMap* map = app->Map();
    dungeon = map ? static_cast<krntest::TestMap*>(map->SafeCast(&krntest::TestMap::Type)) : nullptr;
    ASSERT_NE(dungeon, nullptr);
    MvDemoEntity* spawned = dungeon->SpawnScripted(S("Lamplighter"));
    ASSERT_NE(spawned, nullptr);
    dungeon->AddObject(spawned);
    hero = static_cast<MvKRNPlayer*>(spawned->SafeCast(&MvKRNPlayer::Type));
    ASSERT_NE(hero, nullptr);
    ASSERT_EQ(app->GetPlayer(), hero);
    cache->SetInteger("App", "Hints", 1);
  }
  void TearDown() override {
    gui.SetModalControl(nullptr);
    app->UseHUD(nullptr);
    app->Destroy();
    useApp.reset();
    app.reset();
    display.Destroy();
    playertest::PlayerWorld::TearDown();
  }

  // The hint dialogs on the display.
  std::vector<MvKRNUIDialog*> Dialogs() {
    std::vector<MvKRNUIDialog*> out;
    for (int i = 0; i < display.GetNumChildControls(); ++i) {
      MvUIControl* child = display.GetChildControl(i);
      if (child && child->IsA(MvKRNUIDialog::Type)) out.push_back(static_cast<MvKRNUIDialog*>(child));
    }
    return out;
  }
  // The hint dialogs opened so far (they have no id).
  int HintsShown() {
    int n = 0;
    for (MvKRNUIDialog* dialog : Dialogs()) n += dialog->GetID().GetLength() == 0 ? 1 : 0;
    return n;
  }
  // A new game: a new map with a new player.
  MvKRNPlayer* NewGame() {
    app->CreateMap();
    MvDemoEntity* fresh = app->Map() ? app->Map()->SpawnScripted(S("Lamplighter")) : nullptr;
    EXPECT_NE(fresh, nullptr);
    if (!fresh) return nullptr;
    app->Map()->AddObject(fresh);
    return static_cast<MvKRNPlayer*>(fresh->SafeCast(&MvKRNPlayer::Type));
  }
  // Loads the save and returns its player.
  MvKRNPlayer* Load(const char* save) {
    EXPECT_TRUE(app->LoadGame(S(MediaPath(save).c_str())));
    MvActor* player = app->GetPlayer();
    return player ? static_cast<MvKRNPlayer*>(player->SafeCast(&MvKRNPlayer::Type)) : nullptr;
  }

  MvHUD display;
  std::unique_ptr<HintGame> app;
  std::unique_ptr<mvtest::ScopedEngineApp> useApp;
  krntest::TestMap* dungeon = nullptr;
  MvKRNPlayer* hero = nullptr;
};

TEST_F(HintTest, AHintAskedForOnEveryFrameOpensOneModalScroll) {
  for (int frame = 0; frame < 60; ++frame) app->ShowHint(S("HintWelcome"));
  const std::vector<MvKRNUIDialog*> dialogs = Dialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  MvKRNUIDialog* dialog = dialogs[0];
  EXPECT_TRUE(hero->HasSeenHint(S("HintWelcome")));
  EXPECT_EQ(dialog->GetDialogText(), S("Welcome\nbelow"));
  EXPECT_TRUE(dialog->IsModal());
  EXPECT_TRUE(dialog->IsActive());
  EXPECT_EQ(dialog->GetID(), S(""));
  EXPECT_NEAR(dialog->GetPosX(), 0.3f, 1e-6f);
  EXPECT_NEAR(dialog->GetPosY(), 0.5f, 1e-6f);
  EXPECT_NEAR(dialog->GetWidth(), 0.4f, 1e-6f);
  const TDArray<MvUIDialogOption>& options = dialog->*DialogOptions::Member();
  ASSERT_EQ(options.GetCount(), 1);
  EXPECT_EQ(options[0].text, S("OK"));
  EXPECT_EQ(options[0].id, S("CancelModal"));
  EXPECT_TRUE(options[0].enabled);
  EXPECT_GT(dialog->GetTopEffector(), 0);
  EXPECT_GT(dialog->GetBaseEffector(), 0);
}

TEST_F(HintTest, CaretsBecomeLineBreaks) {
  struct Case {
    const char* text;
    const char* shown;
  };
  const Case cases[] = {{"one^two", "one\ntwo"}, {"a^b^c^d", "a\nb\nc\nd"}, {"plain", "plain"}, {"^", "\n"}};
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "HintCase" + std::to_string(n++);
    WriteMediaFile("Config\\f4case.cfg", "[" + name + "]\nType=MvKRNGameHint\nHintText=" + c.text + "\n");
    krntest::TestMap::SetConfigFiles({"Config\\f4case.cfg"});
    dungeon->LoadObjectConfig();
    MvDemoEntity* spawned = dungeon->SpawnScripted(S(name.c_str()));
    ASSERT_NE(spawned, nullptr);
    MvKRNGameHint* hint = static_cast<MvKRNGameHint*>(spawned->SafeCast(&MvKRNGameHint::Type));
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->GetHintText(), S(c.shown)) << c.text;
    spawned->Destroy();
    delete spawned;
  }
}

TEST_F(HintTest, NothingIsShownOrRecordedWhileHintsAreOff) {
  cache->SetInteger("App", "Hints", 0);
  for (int frame = 0; frame < 10; ++frame) app->ShowHint(S("HintWelcome"));
  // A configuration without the key counts as off.
  MvKRNConfigCache empty;
  Engine().SetConfig(&empty);
  app->ShowHint(S("HintWelcome"));
  Engine().SetConfig(cache.get());
  EXPECT_TRUE(Dialogs().empty());
  EXPECT_FALSE(hero->HasSeenHint(S("HintWelcome")));

  cache->SetInteger("App", "Hints", 1);
  app->ShowHint(S("HintWelcome"));
  EXPECT_EQ(Dialogs().size(), 1u);
}

TEST_F(HintTest, UndefinedHintsAreRetriedAndForeignClassesRefusedOnce) {
  app->ShowHint(S("HintNowhere"));
  EXPECT_TRUE(Dialogs().empty());
  EXPECT_FALSE(hero->HasSeenHint(S("HintNowhere")));
  EXPECT_GE(LogCount("HintNowhere"), 1);

  // A section of another class is not shown, but recorded, so that it is
  // not spawned on every frame.
  app->ShowHint(S("HintOdd"));
  app->ShowHint(S("HintOdd"));
  EXPECT_TRUE(Dialogs().empty());
  EXPECT_TRUE(hero->HasSeenHint(S("HintOdd")));
  EXPECT_EQ(LogCount("ERROR: Hint HintOdd is not a MvKRNGameHint"), 1);

  // A hint without text still shows, with an empty text.
  app->ShowHint(S("HintBare"));
  ASSERT_EQ(Dialogs().size(), 1u);
  EXPECT_EQ(Dialogs()[0]->GetDialogText().GetLength(), 0);
}

// A save holds the hints its player had seen when it was written. A hint
// put away after that, in the same game, does not come back after loading
// the save (nor after loading it again once the game was over); the loaded
// player only records it, so that the next save holds it. A new game
// starts afresh.
TEST_F(HintTest, AHintPutAwayAfterTheSaveStaysAwayAfterLoadingIt) {
  dungeon->SetLevel(2);  // a level without the world-complete question
  gui.SetModalControl(nullptr);
  app->ShowHint(S("HintWelcome"));
  gui.SetModalControl(nullptr);
  ASSERT_TRUE(app->SaveGame(S("Saves\\hints.gin")));
  app->ShowHint(S("HintBare"));
  gui.SetModalControl(nullptr);
  ASSERT_EQ(HintsShown(), 2);

  for (int load = 0; load < 2; ++load) {
    SCOPED_TRACE(load == 0 ? "load in play" : "load after the game ended");
    if (load == 1) app->Map()->MvMap::Destroy();  // the game over's end of the map
    MvKRNPlayer* loaded = Load("Saves\\hints.gin");
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->HasSeenHint(S("HintWelcome")));
    EXPECT_FALSE(loaded->HasSeenHint(S("HintBare")));  // put away after the save
    app->ShowHint(S("HintBare"));
    EXPECT_EQ(HintsShown(), 2);
    EXPECT_TRUE(loaded->HasSeenHint(S("HintBare")));
  }

  ASSERT_NE(NewGame(), nullptr);
  app->ShowHint(S("HintBare"));
  EXPECT_EQ(HintsShown(), 3);
}

// The hints of one game never reach another game's player. Game one is
// saved before its player sees a hint; game two shows the hint; loading
// game one's save goes on game one, whose player has not seen it: it is
// shown, and once shown it stays away when that save is loaded again.
TEST_F(HintTest, AHintSeenInAnotherGameIsShownAfterLoadingThisGamesSave) {
  dungeon->SetLevel(2);  // a level without the world-complete question
  ASSERT_TRUE(app->SaveGame(S("Saves\\one.gin")));
  ASSERT_NE(NewGame(), nullptr);
  app->ShowHint(S("HintWelcome"));
  gui.SetModalControl(nullptr);
  ASSERT_EQ(HintsShown(), 1);

  MvKRNPlayer* loaded = Load("Saves\\one.gin");
  ASSERT_NE(loaded, nullptr);
  EXPECT_FALSE(loaded->HasSeenHint(S("HintWelcome")));
  app->ShowHint(S("HintWelcome"));
  gui.SetModalControl(nullptr);
  EXPECT_EQ(HintsShown(), 2) << "the hint shown in game two was kept from game one's player";
  EXPECT_TRUE(loaded->HasSeenHint(S("HintWelcome")));

  // Game one goes on from its save: loaded once more, the hint put away
  // since stays away.
  loaded = Load("Saves\\one.gin");
  ASSERT_NE(loaded, nullptr);
  EXPECT_FALSE(loaded->HasSeenHint(S("HintWelcome")));
  app->ShowHint(S("HintWelcome"));
  EXPECT_EQ(HintsShown(), 2);
  EXPECT_TRUE(loaded->HasSeenHint(S("HintWelcome")));
}

TEST_F(HintTest, WithoutAPlayerNothingHappens) {
  hero->Destroy();
  ASSERT_EQ(app->GetPlayer(), nullptr);
  app->ShowHint(S("HintWelcome"));
  EXPECT_TRUE(Dialogs().empty());
}

}  // namespace
