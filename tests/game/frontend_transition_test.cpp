// The states between levels and at the end: the interlude's two-second fade
// and its choice between the save prompt and play, the save prompt's
// controls, and the ending's pictures, music and return to the main menu,
// also with long frames, a missing picture and no audio device.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/MvController.h"
#include "engine/MvEngine.h"
#include "engine/ui/MvHUD.h"
#include "engine/ui/MvUIButtons.h"
#include "engine/ui_test_support.h"
#include "engine/ui_render_fixture.h"
#include "game/frontend/MvKRNStatesTransition.h"
#include "game/world/MvKRNLevelInfo.h"
#include "game/player_test_support.h"

// Stands in for the main menu: a state that does nothing.
class F4MenuStandIn : public MvBaseState {
  MV_DECLARE_SPAWNABLE(F4MenuStandIn, MvBaseState)
};
MV_IMPLEMENT_SPAWNABLE(F4MenuStandIn, MvBaseState)

namespace {

const char kInterlude[] = "MvKRNGameStateInterlude";
const char kWorldComplete[] = "MvKRNGameStateWorldComplete";
const char kCompleted[] = "MvKRNGameStateCompleted";
const char kPlaying[] = "MvKRNGameStatePlaying";
const char kMainMenu[] = "MvKRNGameStateMainMenu";
const char kLoadMenu[] = "MvKRNGameStateLoadGameMenu";

MvStringT<char> S(const char* text) { return MvStringT<char>(text); }

// Keeps a sound object per loaded sound, so that its settings can be read,
// and the order in which sounds are made and released.
class SoundAudio : public worldtest::RecordingAudio {
public:
  bool CreateAudio(const MvStringT<char>& name, MvAudioID& out) override {
    RecordingAudio::CreateAudio(name, out);
    while (sounds.GetCount() <= out.GetID()) sounds.Add(new MvSoundFX());
    events.push_back("make " + std::string(name.c_str()));
    return true;
  }
  void AudioDestroyed(int id) override { events.push_back("release " + std::to_string(id)); }
  std::string FileOf(const MvAudioID& handle) const {
    const int id = handle.GetID();
    return id >= 1 && id <= static_cast<int>(names.size()) ? names[static_cast<size_t>(id - 1)] : "";
  }
  // Index of the first event equal to text; -1 when none.
  int EventIndex(const std::string& text) const {
    for (size_t i = 0; i < events.size(); ++i) {
      if (events[i] == text) return static_cast<int>(i);
    }
    return -1;
  }
  std::vector<std::string> events;
};

// The test game with the save prompt, the ending and a main menu. As the
// game application, it hands the heads-up drawing to the current state, and
// its states are built once its display exists.
class FlowGame : public krntest::TestGame {
public:
  bool Init() override {
    krntest::TestGame::Init();
    if (MvBaseState* prompt = GetState(S(kWorldComplete))) prompt->Init();
    return true;
  }
  void DrawHUD(MvRenderBase* const render) override {
    MvBaseState* state = GetCurrentState();
    MvKRNGameState* game = state ? static_cast<MvKRNGameState*>(state->SafeCast(&MvKRNGameState::Type)) : nullptr;
    if (game) game->DrawHUD(render);
  }
  void AddStates() override {
    krntest::TestGame::AddStates();
    AddState(S(kWorldComplete));
    AddState(S(kCompleted));
    AddState(S("F4MenuStandIn"));
    if (MvBaseState* menu = GetState(S("F4MenuStandIn"))) menu->SetName(S(kMainMenu));
  }
  template <class T>
  T* StateAs(const char* name) {
    MvBaseState* state = GetState(S(name));
    return state ? static_cast<T*>(state->SafeCast(&T::Type)) : nullptr;
  }
};

class TransitionTest : public playertest::PlayerWorld {
protected:
  void SetUp() override {
    playertest::PlayerWorld::SetUp();
    useRec.reset(new mvtest::ScopedEngineRender(&rec));
    ASSERT_TRUE(rec.Init());
    flow.reset(new FlowGame());
    useFlow.reset(new mvtest::ScopedEngineApp(flow.get()));
    flow->Init();
    flow->CreateMap();
    ASSERT_NE(flow->KRNMap(), nullptr);
  }
  void TearDown() override {
    flow->Destroy();
    useFlow.reset();
    flow.reset();
    rec.Exit();
    useRec.reset();
    playertest::PlayerWorld::TearDown();
  }

  // One frame: the game's step, then its drawing.
  void Frame(float dt) {
    flow->Step(dt);
    rec.Forget();
    flow->Draw(&rec);
  }
  MvKRNGameStateCompleted* Ending() { return flow->StateAs<MvKRNGameStateCompleted>(kCompleted); }
  int ValidObjects() {
    int n = 0;
    MvMap* map = flow->Map();
    for (int id = 0; map && id < map->NumObjects(); ++id) n += map->GetObject(id)->IsValid() ? 1 : 0;
    return n;
  }

  uitest::UiRecordingDevice rec;
  std::unique_ptr<mvtest::ScopedEngineRender> useRec;
  std::unique_ptr<FlowGame> flow;
  std::unique_ptr<mvtest::ScopedEngineApp> useFlow;
};

TEST_F(TransitionTest, InterludeFadesForTwoSecondsThenOffersSavingAtTheStartOfAWorld) {
  struct Case {
    unsigned level;
    bool fromLoadMenu;
    const char* next;
  };
  const Case cases[] = {
      {21, false, kWorldComplete}, {71, false, kWorldComplete}, {22, false, kPlaying},
      {81, false, kPlaying},       {91, false, kPlaying},       {21, true, kPlaying},
  };
  for (const Case& c : cases) {
    flow->ChangeToState(S(c.fromLoadMenu ? kLoadMenu : kPlaying));
    flow->KRNMap()->SetLevel(c.level);
    ASSERT_TRUE(flow->IsInState(S(kInterlude))) << c.level;
    MvKRNGameStateInterlude* interlude = flow->StateAs<MvKRNGameStateInterlude>(kInterlude);
    ASSERT_NE(interlude, nullptr);

    // Fading: the tile darkens with time / 2 and the state stays.
    std::vector<float> alphas;
    for (int i = 0; i < 5; ++i) {
      Frame(0.5f);
      ASSERT_TRUE(flow->IsInState(S(kInterlude))) << c.level << " frame " << i;
      ASSERT_FALSE(rec.fades.empty());
      alphas.push_back(rec.fades.back());
    }
    EXPECT_EQ(alphas, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f, 1.0f})) << c.level;
    EXPECT_FALSE(interlude->IsFading());

    // The next drawing chooses.
    Frame(0.5f);
    EXPECT_TRUE(flow->IsInState(S(c.next))) << c.level << (c.fromLoadMenu ? " loaded" : "");
    flow->ChangeToState(S(kPlaying));
  }
}

TEST_F(TransitionTest, SavePromptShowsANameBoxAndTwoButtonsOverTheDimmedDungeon) {
  MvHUD* hud = flow->GetHUD();
  ASSERT_NE(hud, nullptr);
  MvUIControl* node = hud->GetControl(S("cancelsavenode"), true);
  ASSERT_NE(node, nullptr);
  EXPECT_FALSE(node->IsActive());

  flow->ChangeToState(S(kWorldComplete));
  EXPECT_TRUE(node->IsActive());
  EXPECT_TRUE(flow->Camera().GetController() &&
              flow->Camera().GetController()->IsAExactly(dtiClass("MvKRNMenuCtrl", nullptr)));
  struct Expected {
    const char* id;
    float x, y, w;
  };
  const Expected controls[] = {{"InterludeMenuSaveBox", 0.25f, 0.49f, 0.5f},
                               {"InterludeMenuSaveCancel", 0.25f, 0.59f, 0.18f},
                               {"InterludeMenuSaveSave", 0.57f, 0.59f, 0.18f}};
  for (const Expected& e : controls) {
    MvUIControl* control = node->GetControl(S(e.id), false);
    ASSERT_NE(control, nullptr) << e.id;
    EXPECT_NEAR(control->GetPosX(), e.x, 1e-6f) << e.id;
    EXPECT_NEAR(control->GetPosY(), e.y, 1e-6f) << e.id;
    EXPECT_NEAR(control->GetWidth(), e.w, 1e-6f) << e.id;
    EXPECT_NEAR(control->GetHeight(), rec.GetAspectRatio() * 0.05f, 1e-6f) << e.id;
  }

  // The name takes 23 characters at most (its line break included).
  auto* box = static_cast<MvUIControlEditBox*>(node->GetControl(S("InterludeMenuSaveBox"), false));
  box->GotFocus();
  for (int i = 0; i < 40; ++i) box->KeyPressed('A');
  EXPECT_EQ(box->GetText().GetLength(), 23 + 1);  // 23 typed, then the line break

  // The dungeon is drawn under a half-dark veil.
  Frame(0.1f);
  ASSERT_FALSE(rec.fades.empty());
  EXPECT_FLOAT_EQ(rec.fades.front(), 0.5f);

  flow->ChangeToState(S(kPlaying));
  EXPECT_FALSE(node->IsActive());
}

TEST_F(TransitionTest, TheEndingShowsFivePicturesWithMusicAndReturnsToTheMainMenu) {
  rec.SetSize(1000, 600);
  SoundAudio sounds;
  uitest::ScopedEngineAudio useSounds(&sounds);
  // Long frames jump over the short picture windows without losing any.
  for (float dt : {0.05f, 3.0f}) {
    flow->ChangeToState(S(kPlaying));
    MvDemoEntity* goblin = flow->KRNMap()->SpawnScripted(S("Goblin"));
    ASSERT_NE(goblin, nullptr);
    flow->KRNMap()->AddObject(goblin);
    ASSERT_GT(ValidObjects(), 0);
    // The level plays its music until the ending.
    MvKRNLevelInfo* level = new MvKRNLevelInfo();
    level->Init();
    flow->KRNMap()->AddObject(level);
    sounds.CreateAudio(S("Sounds\\level.wav"), level->GetMusicID());
    const int levelMusic = level->GetMusicID().GetID();
    ASSERT_GT(levelMusic, 0);
    sounds.events.clear();
    const size_t playsBefore = sounds.plays.size();
    flow->ChangeToState(S(kCompleted));
    MvKRNGameStateCompleted* ending = Ending();
    ASSERT_NE(ending, nullptr);
    ASSERT_EQ(sounds.plays.size(), playsBefore + 1) << dt;
    EXPECT_EQ(sounds.FileOf(ending->GetMusic()), "Sounds\\music\\end2.wav");
    MvSoundFX* music = sounds.GetAudio(ending->GetMusic());
    ASSERT_NE(music, nullptr);
    EXPECT_FALSE(music->GetLooping());
    EXPECT_FLOAT_EQ(music->GetVolume(), 0.1f);
    // The level's music is released first.
    EXPECT_FALSE(level->GetMusicID().Ready());
    const int released = sounds.EventIndex("release " + std::to_string(levelMusic));
    ASSERT_GE(released, 0);
    EXPECT_LT(released, sounds.EventIndex("make Sounds\\music\\end2.wav"));

    std::vector<int> slides = {ending->GetSlide()};
    std::vector<float> fadesOut;  // when each picture begins to fade to black
    float t = 0.0f;
    while (flow->IsInState(S(kCompleted)) && t < 80.0f) {
      const bool wasFading = ending->FadingToBlack();
      Frame(dt);
      t += dt;
      if (!wasFading && ending->FadingToBlack()) fadesOut.push_back(t);
      if (slides.back() != ending->GetSlide()) slides.push_back(ending->GetSlide());
      if (ending->GetSlide() == 3 && !ending->FadingToBlack() && !ending->FadingFromBlack()) {
        // Picture 3, full height in 4:3 and centred: 800 of 1000 pixels.
        ASSERT_EQ(rec.Quads().size(), 1u);
        EXPECT_NEAR(rec.Quads()[0].x, 0.1f, 1e-6f);
        EXPECT_NEAR(rec.Quads()[0].w, 0.8f, 1e-6f);
        EXPECT_EQ(rec.Quads()[0].fx, rec.FXMgr()->GetEffector(S("ShaderSlide3FX")));
      }
    }
    EXPECT_EQ(slides, (std::vector<int>{0, 1, 2, 3, 4, 5, 6})) << dt;
    // Pictures 1 to 4 give way at 10, 20, 30 and 40 s, the last one fades
    // at 60 s: on the first step past each time.
    const float times[] = {10.0f, 20.0f, 30.0f, 40.0f, 60.0f};
    ASSERT_EQ(fadesOut.size(), 5u) << dt;
    for (size_t i = 0; i < 5 && dt < 1.0f; ++i) {
      EXPECT_GT(fadesOut[i], times[i]);
      EXPECT_LE(fadesOut[i], times[i] + dt + 1e-3f);
    }
    EXPECT_TRUE(flow->IsInState(S(kMainMenu))) << dt;
    EXPECT_GT(t, 65.0f);
    EXPECT_LT(t, 65.0f + dt + 0.001f);
    // Leaving the ending empties the map.
    EXPECT_EQ(ValidObjects(), 0);
  }
}

TEST_F(TransitionTest, AMissingFirstPictureOrAudioDeviceCannotHoldTheEnding) {
  uitest::ScopedEngineAudio noAudio(nullptr);

  // Without the first picture the main menu follows at once.
  rec.Textures().missing.insert("Textures\\ui\\end\\1.dds");
  flow->ChangeToState(S(kCompleted));
  EXPECT_TRUE(flow->IsInState(S(kMainMenu)));
  rec.Textures().missing.clear();

  // No audio device: the show runs silently to its end.
  flow->ChangeToState(S(kCompleted));
  ASSERT_TRUE(flow->IsInState(S(kCompleted)));
  EXPECT_FALSE(Ending()->GetMusic().Ready());
  for (int i = 0; i < 70 && flow->IsInState(S(kCompleted)); ++i) Frame(1.0f);
  EXPECT_TRUE(flow->IsInState(S(kMainMenu)));
  EXPECT_EQ(Ending()->GetSlide(), 6);
}

}  // namespace
