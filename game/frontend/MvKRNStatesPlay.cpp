#include "game/frontend/MvKRNStatesPlay.h"

#include "core/mvLog.h"
#include "core/mvRuntime.h"
#include "engine/MvApplication.h"
#include "engine/MvAudio.h"
#include "engine/MvConfigCache.h"
#include "engine/MvController.h"
#include "engine/MvEngine.h"
#include "engine/MvMap.h"
#include "engine/MvMiniMap.h"
#include "engine/render/MvEffector.h"
#include "engine/render/MvRenderBase.h"
#include "engine/render/MvTextureBase.h"
#include "engine/ui/MvGUI.h"
#include "engine/ui/MvHUD.h"
#include "engine/ui/MvUIButtons.h"
#include "game/frontend/MvKRNAudio.h"
#include "game/frontend/MvKRNCameraCtrls.h"
#include "game/frontend/MvKRNCursor.h"
#include "game/frontend/MvKRNHUD.h"
#include "game/frontend/MvKRNPlayerHUD.h"
#include "game/world/MvKRNLevelInfo.h"
#include "game/world/MvKRNMap.h"

MV_IMPLEMENT_SPAWNABLE(MvKRNGameStatePlaying, MvKRNGameState)
MV_IMPLEMENT_SPAWNABLE(MvKRNGameStatePaused, MvKRNGameState)
MV_IMPLEMENT_SPAWNABLE(MvKRNGameStateInGameMenu, MvKRNGameState)

namespace {

const char kPlayingRoot[] = "ingame";
const char kPlayerHUD[] = "ingame_playerhud";
const char kMenuRoot[] = "ingamemenu";
const char kMainMenu[] = "MvKRNGameStateMainMenu";
const char kInterlude[] = "MvKRNGameStateInterlude";

// Seconds of the fade-in from black.
const float kFadeInSeconds = 2.0f;

MvApplication* RunningApp() { return EngineAlive() ? Engine().App() : nullptr; }

MvGame* RunningGame() {
  MvApplication* app = RunningApp();
  return app && app->IsA(MvGame::Type) ? static_cast<MvGame*>(app) : nullptr;
}

MvHUD* RunningHUD() {
  MvGame* game = RunningGame();
  return game ? game->GetHUD() : nullptr;
}

// The running map and its minimap draw with the engine's render device.
void DrawWorld(bool withMap) {
  MvGame* game = RunningGame();
  MvRenderBase* render = Engine().Render();
  if (!game) return;
  if (withMap && game->Map()) game->Map()->Draw(render);
  if (MvMiniMap* minimap = game->GetMiniMap()) minimap->Draw(render);
}

}  // namespace

// ---- MvKRNGameStatePlaying ---------------------------------------------------------

MvKRNGameStatePlaying::MvKRNGameStatePlaying() : mbFadeIn(true) {}

MvKRNGameStatePlaying::~MvKRNGameStatePlaying() { MvBaseState::Destroy(); }

void MvKRNGameStatePlaying::Serialize(MvBin& bin) { MvKRNGameState::Serialize(bin); }

bool MvKRNGameStatePlaying::Init() {
  MvBaseState::Init();
  KRNAddScreenRoot(GetOwner(), kPlayingRoot, false);
  mbFadeIn = true;
  return true;
}

void MvKRNGameStatePlaying::OnEntry() {
  MvBaseState::OnEntry();
  MvApplication* app = RunningApp();
  MvStateMachine* owner = GetOwner();
  const bool fromMainMenu = owner && owner->WasInState(MvStringT<char>(kMainMenu));

  // A new game: made only when it can be played and saved; otherwise the
  // game is back in the main menu, where the player is told why.
  if (app && fromMainMenu) {
    if (KRNRefuseNewGame()) return;
    app->CreateMap();
  }

  // The rotating controller is set before the start level: a question that
  // the level change raises (the world-complete save question) then gives
  // it back when it closes, not the main menu's controller.
  if (app) {
    app->Camera().SetControllerType(MvStringT<char>("MvKRNRotateCameraCtrl"));
    MvController* controller = app->Camera().GetController();
    MvKRNRotateCameraCtrl* rotate =
        controller ? static_cast<MvKRNRotateCameraCtrl*>(controller->SafeCast(&MvKRNRotateCameraCtrl::Type)) : nullptr;
    if (rotate) {
      rotate->SetCameraTarget(app->GetPlayer());
      rotate->Zoom(-1.0f);
    }
  }

  if (app && fromMainMenu) {
    int startLevel = 1;
    if (MvConfigCache* config = Engine().GetConfig()) config->GetInteger("KRN", "StartLevel", startLevel);
    MvMap* map = app->Map();
    MvKRNMap* dungeon = map ? static_cast<MvKRNMap*>(map->SafeCast(&MvKRNMap::Type)) : nullptr;
    // Level 0 and negative levels do not exist: only a real level is set.
    // A level beyond the last one played is not set either: the level that
    // completes the game would end it at once, and one beyond the last level
    // the level settings cover could never be loaded from its saves.
    const unsigned last = dungeon ? dungeon->LastDungeonLevel() : 0;
    if (last > 0 && startLevel > 0 && static_cast<unsigned>(startLevel) > last) {
      mvLogPrintf("WARNING: StartLevel %i lies beyond the last level %u; the game starts on level %u", startLevel,
                  last, last);
      startLevel = static_cast<int>(last);
    }
    if (dungeon && startLevel != 1 && startLevel > 0) dungeon->SetLevel(static_cast<unsigned>(startLevel));
  }

  if (MvGUI* gui = Engine().GUI()) {
    gui->ActivateControl(MvStringT<char>(kPlayerHUD), true);
    gui->ActivateControl(MvStringT<char>(kPlayingRoot), true);
  }

  if (owner && (owner->WasInState(MvStringT<char>(kInterlude)) || fromMainMenu)) mbFadeIn = true;

  // The menu music ends where the game begins.
  MvAudioMgrBase* audio = KRNAudio();
  MvSoundFX* music = audio ? audio->GetAudio(menuMusicSFX) : nullptr;
  if (music && music->IsPlaying()) menuMusicSFX.Stop();
}

void MvKRNGameStatePlaying::OnExit() {
  MvBaseState::OnExit();
  if (MvGUI* gui = Engine().GUI()) {
    gui->DeactivateControl(MvStringT<char>(kPlayingRoot), true);
    // The player's display is drawn only in play and in the interlude,
    // which shows it again: hidden, its cells take no clicks.
    gui->DeactivateControl(MvStringT<char>(kPlayerHUD), true);
  }
  MvHUD* hud = RunningHUD();
  if (MvCursor* base = hud ? hud->GetCursor(MvKRNCursor::muiBase) : nullptr) base->SetTarget(nullptr);
}

void MvKRNGameStatePlaying::Step(float dt) {
  MvKRNGameState::Step(dt);
  MvApplication* app = RunningApp();
  if (!app) return;
  MvGUI* gui = Engine().GUI();
  if (!(gui && gui->IsModal())) {
    if (MvMap* map = app->Map()) map->Step(dt);
  }
  KRNControllerInput(dt);

  // The step or a click may have replaced or removed the map: look again.
  MvMap* map = app->Map();
  MvLevelInfo* level = map ? map->GetLevelInfo() : nullptr;
  MvKRNLevelInfo* info = level ? static_cast<MvKRNLevelInfo*>(level->SafeCast(&MvKRNLevelInfo::Type)) : nullptr;
  if (info && info->IsCompleted()) app->ChangeToState(MvStringT<char>("MvKRNGameStateCompleted"));
}

void MvKRNGameStatePlaying::Draw(MvRenderBase* const) {
  MvGame* game = KRNAsGame(GetOwner());
  if (game && game->Map()) game->Map()->Draw(Engine().Render());
}

void MvKRNGameStatePlaying::DrawHUD(MvRenderBase* const render) {
  MvGame* game = RunningGame();
  if (game && game->GetMiniMap()) game->GetMiniMap()->Draw(render);
  // The player's display under the game's, so that menus and the cursor
  // stay on top.
  MvKRNPlayerHUD::DrawPlayerHUD(render);
  if (MvHUD* hud = RunningHUD()) hud->Draw(render);
  if (!mbFadeIn || !render) return;
  float alpha = 1.0f - GetTimeInState() / kFadeInSeconds;
  if (alpha < 0.0f) {
    mbFadeIn = false;
    alpha = 0.0f;
  }
  render->DrawFadeTile(alpha, 0.0001f);
}

// ---- MvKRNGameStatePaused -----------------------------------------------------------

MvKRNGameStatePaused::MvKRNGameStatePaused() : muiBackFX(0), muiFrontFX(0) {}

MvKRNGameStatePaused::~MvKRNGameStatePaused() { MvBaseState::Destroy(); }

void MvKRNGameStatePaused::Serialize(MvBin& bin) { MvKRNGameState::Serialize(bin); }

void MvKRNGameStatePaused::OnEntry() {
  MvBaseState::OnEntry();
  if (MvAudioMgrBase* audio = KRNAudio()) audio->Mute();
}

void MvKRNGameStatePaused::OnExit() {
  MvBaseState::OnExit();
  if (MvAudioMgrBase* audio = KRNAudio()) audio->UnMute();
}

void MvKRNGameStatePaused::Draw(MvRenderBase* const render) {
  if (!render) return;
  MvEffectorMgr* effectors = render->FXMgr();
  MvTextureMgrBase* textures = render->TextureMgr();
  if (muiBackFX == 0 && muiFrontFX == 0 && effectors && textures) {
    muiBackFX = effectors->GetEffector(MvStringT<char>("ShaderBlackBack"));
    if (MvEffector* front = effectors->CreateEffector(MvStringT<char>("Shader2d"))) {
      if (MvRenderPass* pass = front->GetPass(0)) {
        pass->texture = static_cast<int32_t>(textures->GetTexture(MvStringT<char>("Textures\\ui\\pausedfront.tga")));
        pass->flags |= PASS_AlphaFromDiffuse;
      }
      const int id = effectors->AddEffector(MvStringT<char>("ShaderPausedFront"), front);
      muiFrontFX = id > 0 ? static_cast<uint32_t>(id) : 0u;
    }
  }
  MvGame* game = RunningGame();
  if (!game || !game->Map()) return;
  DrawWorld(true);
  render->DrawSprite(0.0f, 0.0f, 1.0f, 1.0f, muiBackFX, 0.001f, MvARGB(150, 255, 255, 255), 0.0f, 0.001f, 0.001f,
                     0.999f, 0.999f);
  render->DrawSprite(0.4f, 0.45f, 0.2f, 0.1f, muiFrontFX, 0.001f, MvARGB(255, 255, 255, 255), 0.0f, 0.001f, 0.001f,
                     0.999f, 0.999f);
}

void MvKRNGameStatePaused::DrawHUD(MvRenderBase* const) {}

// ---- MvKRNGameStateInGameMenu --------------------------------------------------------

namespace {

struct MenuButton {
  const char* id;
  float y;
  const char* texture;
  const char* rollover;
};
const MenuButton kMenuButtons[] = {
    {"IGMenuContinueBtn", 0.35f, "Textures\\ui\\menus\\continue.tga", "Textures\\ui\\menus\\continueover.tga"},
    {"MMenuOptionsBtn", 0.44f, "Textures\\ui\\menus\\options.tga", "Textures\\ui\\menus\\optionsover.tga"},
    {"IGMenuExitBtn", 0.53f, "Textures\\ui\\menus\\exit.tga", "Textures\\ui\\menus\\exitover.tga"},
};

}  // namespace

MvKRNGameStateInGameMenu::MvKRNGameStateInGameMenu() {}

MvKRNGameStateInGameMenu::~MvKRNGameStateInGameMenu() { MvBaseState::Destroy(); }

void MvKRNGameStateInGameMenu::Serialize(MvBin& bin) { MvKRNGameState::Serialize(bin); }

bool MvKRNGameStateInGameMenu::Init() {
  MvBaseState::Init();
  MvRenderBase* render = Engine().Render();
  const float buttonH = (render ? render->GetAspectRatio() : 1.0f) * 0.05f;
  MvUIControl* root = KRNAddScreenRoot(GetOwner(), kMenuRoot, true);
  if (!root) return true;
  for (const MenuButton& def : kMenuButtons) {
    KRNAddScreenButton(root, def.id, 0.4f, def.y, 0.18f, buttonH, def.texture, def.rollover);
  }
  root->SetActive(false);
  return true;
}

void MvKRNGameStateInGameMenu::OnEntry() {
  MvBaseState::OnEntry();
  MvHUD* hud = RunningHUD();
  if (hud) {
    hud->SetCursor(MvKRNCursor::muiBase);
    hud->ActivateControl(MvStringT<char>(kMenuRoot), true);
  }
  if (MvApplication* app = RunningApp()) app->Camera().SetControllerType(MvStringT<char>("MvKRNMenuCtrl"));
}

void MvKRNGameStateInGameMenu::OnExit() {
  MvBaseState::OnExit();
  if (MvHUD* hud = RunningHUD()) hud->DeactivateControl(MvStringT<char>(kMenuRoot), true);
}

void MvKRNGameStateInGameMenu::Step(float dt) {
  MvKRNGameState::Step(dt);
  KRNControllerInput(dt);
}

void MvKRNGameStateInGameMenu::Draw(MvRenderBase* const render) {
  if (render) DrawWorld(true);
}

void MvKRNGameStateInGameMenu::DrawHUD(MvRenderBase* const render) {
  if (render) render->DrawFadeTile(0.5f, 0.001f);
  if (MvHUD* hud = RunningHUD()) hud->Draw(render);
}
