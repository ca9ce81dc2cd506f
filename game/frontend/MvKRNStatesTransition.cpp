/*
 * Implements the states between levels and the ending show. The interlude fades to black in
 * DrawHUD and, on the first Draw after the fade, picks the save prompt or play from the dungeon's
 * level number and whether the load menu led here. The save prompt builds a hidden name box and
 * two buttons once in Init, hides the player's display and shows the prompt on entry, and feeds
 * the menu controller each step. The ending state runs a timed slideshow in Step, loading each
 * picture only when its turn comes, and Draw shows the current picture under the running fade.
 */
#include "game/frontend/MvKRNStatesTransition.h"

#include "core/mvRuntime.h"
#include "engine/MvApplication.h"
#include "engine/MvAudio.h"
#include "engine/MvController.h"
#include "engine/MvEngine.h"
#include "engine/MvMap.h"
#include "engine/MvMiniMap.h"
#include "engine/render/MvEffector.h"
#include "engine/render/MvRenderBase.h"
#include "engine/ui/MvGUI.h"
#include "engine/ui/MvHUD.h"
#include "engine/ui/MvUIButtons.h"
#include "game/frontend/MvKRNAudio.h"
#include "game/frontend/MvKRNCursor.h"
#include "game/frontend/MvKRNPlayerHUD.h"
#include "game/world/MvKRNLevelInfo.h"
#include "game/world/MvKRNMap.h"

MV_IMPLEMENT_SPAWNABLE(MvKRNGameStateInterlude, MvKRNGameState)
MV_IMPLEMENT_SPAWNABLE(MvKRNGameStateWorldComplete, MvKRNGameState)
MV_IMPLEMENT_SPAWNABLE(MvKRNGameStateCompleted, MvKRNGameState)

namespace {

const char kMainMenu[] = "MvKRNGameStateMainMenu";
const char kLoadGameMenu[] = "MvKRNGameStateLoadGameMenu";
const char kSaveNode[] = "cancelsavenode";
const char kPlayerHUD[] = "ingame_playerhud";

// Texture coordinates stop just inside the texture's edges.
const float kUVMin = 0.001f;
const float kUVMax = 0.999f;

// The interlude's fade to black, in seconds.
const float kInterludeFadeSeconds = 2.0f;

MvApplication* RunningApp() { return EngineAlive() ? Engine().App() : nullptr; }

MvGame* RunningGame() { return KRNAsGame(RunningApp()); }

MvHUD* RunningHUD() {
  MvGame* game = RunningGame();
  return game ? game->GetHUD() : nullptr;
}

void DrawMiniMap(MvRenderBase* const render) {
  MvGame* game = RunningGame();
  if (MvMiniMap* minimap = game ? game->GetMiniMap() : nullptr) minimap->Draw(render);
}

void DrawMap() {
  MvApplication* app = RunningApp();
  if (app && app->Map()) app->Map()->Draw(Engine().Render());
}

// Without an owner the change does nothing.
void ChangeTo(MvStateMachine* owner, const char* state) {
  if (owner) owner->ChangeToState(MvStringT<char>(state));
}

MvKRNMap* RunningDungeon() {
  MvApplication* app = RunningApp();
  MvMap* map = app ? app->Map() : nullptr;
  // Null when the map is not a dungeon map, which makes the level read as 0 in Draw.
  return map ? static_cast<MvKRNMap*>(map->SafeCast(&MvKRNMap::Type)) : nullptr;
}

}  // namespace

// ---- MvKRNGameStateInterlude --------------------------------------------------------

MvKRNGameStateInterlude::MvKRNGameStateInterlude() : mbFading(true) {}

MvKRNGameStateInterlude::~MvKRNGameStateInterlude() { MvBaseState::Destroy(); }

void MvKRNGameStateInterlude::Serialize(MvBin& bin) { MvKRNGameState::Serialize(bin); }

void MvKRNGameStateInterlude::OnEntry() {
  MvBaseState::OnEntry();
  // Reset on every entry, because the previous visit left the state with its fade finished.
  mbFading = true;
  if (MvGUI* gui = Engine().GUI()) {
    gui->ActivateControl(MvStringT<char>(kPlayerHUD), true);
    gui->ActivateControl(MvStringT<char>("ingame"), true);
  }
}

void MvKRNGameStateInterlude::DrawHUD(MvRenderBase* const render) {
  if (!mbFading) return;
  MvStateMachine* owner = GetOwner();
  // After loading a game only black shows.
  if (!(owner && owner->WasInState(MvStringT<char>(kLoadGameMenu)))) {
    // The player's display under the game's, as in play.
    MvKRNPlayerHUD::DrawPlayerHUD(render);
    if (MvHUD* hud = RunningHUD()) hud->Draw(render);
    DrawMiniMap(render);
  }
  // Fade strength grows with time in the state: at 1 s it is 0.5; past 2 s it clamps to 1 and
  // mbFading clears, so the next Draw leaves the state.
  float alpha = GetTimeInState() / kInterludeFadeSeconds;
  if (alpha > 1.0f) {
    alpha = 1.0f;
    mbFading = false;
  }
  if (render) render->DrawFadeTile(alpha, 0.0001f);
}

void MvKRNGameStateInterlude::Draw(MvRenderBase* const) {
  // While the fade runs only the map is drawn.
  if (mbFading) {
    DrawMap();
    return;
  }
  MvStateMachine* owner = GetOwner();
  MvKRNMap* dungeon = RunningDungeon();
  const unsigned level = dungeon ? dungeon->GetLevel() : 0u;
  const bool fromLoadMenu = owner && owner->WasInState(MvStringT<char>(kLoadGameMenu));
  // A level number ending in 1 and below 81, reached without the load menu, gets the save prompt:
  // 31 % 10 = 1, prompt; 32, 81 or any level after loading go to play; with no dungeon map the
  // level is 0 and play follows.
  if (level % 10 == 1 && !fromLoadMenu && level < 81) {
    ChangeTo(owner, "MvKRNGameStateWorldComplete");
  } else {
    ChangeTo(owner, "MvKRNGameStatePlaying");
  }
}

// ---- MvKRNGameStateWorldComplete ----------------------------------------------------

namespace {

struct PromptButton {
  const char* id;
  float x;
  const char* texture;
  const char* rollover;
};
// One row at y 0.59 under the name box; Save's right edge, 0.57 + 0.18 = 0.75, matches the box's,
// 0.25 + 0.5.
const PromptButton kPromptButtons[] = {
    {"InterludeMenuSaveCancel", 0.25f, "Textures\\ui\\menus\\cancel.tga", "Textures\\ui\\menus\\cancelover.tga"},
    {"InterludeMenuSaveSave", 0.57f, "Textures\\ui\\menus\\save.tga", "Textures\\ui\\menus\\saveover.tga"},
};

}  // namespace

MvKRNGameStateWorldComplete::MvKRNGameStateWorldComplete() {}

MvKRNGameStateWorldComplete::~MvKRNGameStateWorldComplete() { MvBaseState::Destroy(); }

void MvKRNGameStateWorldComplete::Serialize(MvBin& bin) { MvKRNGameState::Serialize(bin); }

bool MvKRNGameStateWorldComplete::Init() {
  MvBaseState::Init();
  MvRenderBase* render = Engine().Render();
  const float buttonH = (render ? render->GetAspectRatio() : 1.0f) * 0.05f;
  MvUIControl* node = KRNAddScreenRoot(GetOwner(), kSaveNode, true);
  // Without the node no controls are made, yet Init still succeeds.
  if (!node) return true;

  // Spawned by class name; when spawning fails the prompt has only its two buttons.
  if (MvUIControlEditBox* box = Engine().Spawn<MvUIControlEditBox>("MvUIControlEditBox")) {
    box->Init();
    box->SetID(MvStringT<char>("InterludeMenuSaveBox"));
    box->SetArea(0.25f, 0.49f, 0.5f, buttonH);
    box->SetTexture(MvStringT<char>("Textures\\ui\\menus\\savename.tga"));
    box->SetText(MvStringT<char>("<click to enter text>\n"));
    box->SetTextFormat(FFF_Left);
    box->SetSizeInc(5);
    box->SetTextColour(MvARGB(255, 0, 0, 0));
    box->SetEditOffset(0.03f, 0.2f);
    box->SetMaxEditLength(23);
    node->AddChildControl(box);
  }
  for (const PromptButton& def : kPromptButtons) {
    KRNAddScreenButton(node, def.id, def.x, 0.59f, 0.18f, buttonH, def.texture, def.rollover);
  }
  // Hidden until OnEntry shows it.
  node->SetActive(false);
  return true;
}

void MvKRNGameStateWorldComplete::OnEntry() {
  MvBaseState::OnEntry();
  // The save prompt does not draw the player's display (the interlude left
  // it active): hidden, its cells take no clicks.
  if (MvGUI* gui = Engine().GUI()) gui->DeactivateControl(MvStringT<char>(kPlayerHUD), true);
  if (MvHUD* hud = RunningHUD()) {
    hud->SetCursor(MvKRNCursor::muiBase);
    hud->ActivateControl(MvStringT<char>(kSaveNode), true);
  }
  // The menu controller takes over the camera; Step passes it input each frame.
  if (MvApplication* app = RunningApp()) app->Camera().SetControllerType(MvStringT<char>("MvKRNMenuCtrl"));
}

void MvKRNGameStateWorldComplete::OnExit() {
  MvBaseState::OnExit();
  if (MvHUD* hud = RunningHUD()) hud->DeactivateControl(MvStringT<char>(kSaveNode), true);
}

void MvKRNGameStateWorldComplete::Step(float dt) {
  MvKRNGameState::Step(dt);
  KRNControllerInput(dt);
}

void MvKRNGameStateWorldComplete::Draw(MvRenderBase* const render) {
  // The game is reached through the owner here, and the map draws with the engine's render device
  // rather than the argument; the veil at half strength follows.
  MvGame* game = KRNAsGame(GetOwner());
  if (game && game->Map()) game->Map()->Draw(Engine().Render());
  if (render) render->DrawFadeTile(0.5f, 0.001f);
}

void MvKRNGameStateWorldComplete::DrawHUD(MvRenderBase* const render) {
  DrawMiniMap(render);
  if (MvHUD* hud = RunningHUD()) hud->Draw(render);
}

// ---- MvKRNGameStateCompleted --------------------------------------------------------

namespace {

struct Slide {
  const char* texture;
  const char* effect;
};
// Picture k and its effect name; the index matches muiSlideFX.
const Slide kSlides[MvKRNGameStateCompleted::kNumSlides] = {
    {"Textures\\ui\\end\\1.dds", "ShaderSlide1FX"}, {"Textures\\ui\\end\\2.dds", "ShaderSlide2FX"},
    {"Textures\\ui\\end\\3.dds", "ShaderSlide3FX"}, {"Textures\\ui\\end\\4.dds", "ShaderSlide4FX"},
    {"Textures\\ui\\end\\5.dds", "ShaderSlide5FX"},
};

// Seconds after which picture k (1 to 4) replaces the previous one, the
// last one fades to black, and the show ends.
const float kSlideSeconds = 10.0f;
const float kFinalFadeSeconds = 60.0f;
const float kEndSeconds = 65.0f;
// Effector ids below this are the device's built-in effects, not pictures.
const int kFirstUsableEffector = 3;

}  // namespace

// Starts fading to black from slide 0, the same start OnEntry restores.
MvKRNGameStateCompleted::MvKRNGameStateCompleted()
    : miSlide(0),
      mbFadeFromBlack(false),
      mbFadeToBlack(true),
      mfFade(0.0f),
      muiSlideFX{0, 0, 0, 0, 0},
      miLoaded(0),
      mbFinalFade(false) {}

MvKRNGameStateCompleted::~MvKRNGameStateCompleted() { MvBaseState::Destroy(); }

void MvKRNGameStateCompleted::Serialize(MvBin& bin) { MvKRNGameState::Serialize(bin); }

// Loads by texture and effect name and keeps the id (0 when negative); miLoaded counts this
// picture even when loading fails, and an id under kFirstUsableEffector sends the owner to the
// main menu.
bool MvKRNGameStateCompleted::LoadSlide(int index) {
  MvRenderBase* render = Engine().Render();
  MvEffectorMgr* effectors = render ? render->FXMgr() : nullptr;
  const int id = effectors ? effectors->LoadIcon(MvStringT<char>(kSlides[index].texture),
                                                 MvStringT<char>(kSlides[index].effect))
                           : 0;
  muiSlideFX[index] = id > 0 ? static_cast<uint32_t>(id) : 0u;
  miLoaded = index + 1;
  if (id < kFirstUsableEffector) {
    ChangeTo(GetOwner(), kMainMenu);
    return false;
  }
  return true;
}

void MvKRNGameStateCompleted::OnEntry() {
  // Every ending replays the whole show.
  MvBaseState::OnEntry();
  miSlide = 0;
  mbFadeFromBlack = false;
  mbFadeToBlack = true;
  mfFade = 0.0f;
  for (uint32_t& fx : muiSlideFX) fx = 0;
  miLoaded = 0;
  mbFinalFade = false;
  // Music from an earlier showing is stopped before the handle is used again below.
  mMusic.Stop();

  LoadSlide(0);

  MvApplication* app = RunningApp();
  MvMap* map = app ? app->Map() : nullptr;
  MvLevelInfo* level = map ? map->GetLevelInfo() : nullptr;
  MvKRNLevelInfo* info = level ? static_cast<MvKRNLevelInfo*>(level->SafeCast(&MvKRNLevelInfo::Type)) : nullptr;
  // The level's music stops so only the ending music plays.
  if (info) info->GetMusicID().Stop();

  // A sound is created only when the handle is not ready; it is set to play once at volume 0.1,
  // then started.
  if (!mMusic.Ready() && KRNCreateAudio(MvStringT<char>("Sounds\\music\\end2.wav"), mMusic)) {
    MvAudioMgrBase* audio = KRNAudio();
    if (MvSoundFX* sound = audio ? audio->GetAudio(mMusic) : nullptr) {
      sound->SetLooping(false);
      sound->SetVolume(0.1f);
    }
    KRNPlayAudio2D(mMusic);
  }
}

void MvKRNGameStateCompleted::Step(float dt) {
  MvKRNGameState::Step(dt);

  // A fade to black rises by dt up to 1, then advances miSlide and turns into a fade from black
  // back down to 0; on entry slide 0 shows nothing, so the first second darkens an empty screen
  // and the next reveals picture 1.
  if (mbFadeToBlack) {
    mfFade += dt;
    if (mfFade > 1.0f) {
      mfFade = 1.0f;
      miSlide += 1;
      mbFadeToBlack = false;
      mbFadeFromBlack = true;
    }
  } else if (mbFadeFromBlack) {
    mfFade -= dt;
    if (mfFade < 0.0f) {
      mfFade = 0.0f;
      mbFadeFromBlack = false;
    }
  }

  // With miLoaded 1 after OnEntry: past 10 s picture 2 loads and its fade starts, past 20 s
  // picture 3, 30 s picture 4, 40 s picture 5; with all five loaded the last fade starts past 60 s
  // and takes miSlide to 6.
  const float t = GetTimeInState();
  // No change starts while a fade to black runs, so each one finishes before the next begins.
  if (!mbFadeToBlack) {
    // The next picture once its time has passed; a frame longer than the
    // picture's window cannot skip it.
    if (miLoaded >= 1 && miLoaded < kNumSlides && t > kSlideSeconds * static_cast<float>(miLoaded)) {
      mbFadeToBlack = true;
      // On failure the main menu is already requested, so the step ends here.
      if (!LoadSlide(miLoaded)) return;
    } else if (miLoaded == kNumSlides && !mbFinalFade && t > kFinalFadeSeconds) {
      mbFinalFade = true;
      mbFadeToBlack = true;
    }
  }

  // The show ends after its time, whatever picture it reached.
  if (t > kEndSeconds) ChangeTo(GetOwner(), kMainMenu);
}

void MvKRNGameStateCompleted::Draw(MvRenderBase* const render) {
  MvBaseState::Draw(render);
  if (!render) return;
  // Slides 1 to 5 use muiSlideFX[0] to [4]; slide 0, before the first fade ends, and 6, after the
  // last, draw no picture.
  if (miSlide > 0 && miSlide < 6) {
    const uint32_t screenW = render->GetWidth();
    const uint32_t screenH = render->GetHeight();
    // Width in pixels is 4/3 of the height: on 1920×1080 it is 4 × 360 = 1440, so w = 0.75 and x =
    // 0.125.
    const uint32_t pictureW = 4u * (screenH / 3u);
    const float w = screenW > 0 ? static_cast<float>(pictureW) / static_cast<float>(screenW) : 1.0f;
    render->DrawSprite((1.0f - w) / 2.0f, 0.0f, w, 1.0f, muiSlideFX[miSlide - 1], 0.5f, MvARGB(255, 255, 255, 255),
                       0.0f, kUVMin, kUVMin, kUVMax, kUVMax);
  }
  // The tile's strength is mfFade, covering the picture fully at 1.
  if (mbFadeToBlack || mbFadeFromBlack) render->DrawFadeTile(mfFade, 0.001f);
}

void MvKRNGameStateCompleted::OnExit() {
  MvBaseState::OnExit();
  // The qualified call below runs MvMap's own Destroy, skipping any override the dungeon map has.
  MvApplication* app = RunningApp();
  // The objects only: a new game makes its map afresh.
  if (MvMap* map = app ? app->Map() : nullptr) map->MvMap::Destroy();
}
