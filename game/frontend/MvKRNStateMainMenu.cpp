/*
 * Runs the title screen state. Init adds five buttons under an always-active root. OnEntry starts
 * the looping menu music if it is not already playing, stops the level's music, sets the plain
 * cursor, shows the buttons and hands the camera to the menu controller. When the state is entered
 * from play or the in-game menu, OnEntry only sets mbResetCamera, and the next Step performs the
 * camera reset. Draw loads its pictures on demand and draws them at depth 0.5, with a line of text
 * at the bottom.
 */
#include "game/frontend/MvKRNStateMainMenu.h"

#include "core/mvRuntime.h"
#include "engine/MvAudio.h"
#include "engine/MvApplication.h"
#include "engine/MvController.h"
#include "engine/MvEngine.h"
#include "engine/MvMap.h"
#include "engine/render/MvEffector.h"
#include "engine/render/MvFont.h"
#include "engine/render/MvRenderBase.h"
#include "engine/ui/MvGUI.h"
#include "engine/ui/MvHUD.h"
#include "engine/ui/MvUIButtons.h"
#include "game/frontend/MvKRNAudio.h"
#include "game/frontend/MvKRNCursor.h"
#include "game/world/MvKRNLevelInfo.h"
#include "platform/win32/win32_input.h"

MV_IMPLEMENT_SPAWNABLE(MvKRNGameStateMainMenu, MvKRNGameState)

namespace {

const char kRootId[] = "mainmenu";
const char kMenuController[] = "MvKRNMenuCtrl";
const char kMenuMusic[] = "Sounds\\music\\loop03.wav";
const float kMusicVolume = 0.1f;

struct ButtonDef {
  const char* id;
  float y;
  const char* texture;
  const char* rollover;
};
// The slot at y 0.55 has no button: the greyed mods picture is drawn there.
const ButtonDef kButtons[] = {
    {"MMenuPlayGameBtn", 0.28f, "Textures\\ui\\menus\\play.tga", "Textures\\ui\\menus\\playover.tga"},
    {"MMenuLoadGameBtn", 0.37f, "Textures\\ui\\menus\\load.tga", "Textures\\ui\\menus\\loadover.tga"},
    {"MMenuOptionsBtn", 0.46f, "Textures\\ui\\menus\\options.tga", "Textures\\ui\\menus\\optionsover.tga"},
    {"MMenuCreditsBtn", 0.64f, "Textures\\ui\\menus\\credits.tga", "Textures\\ui\\menus\\creditsover.tga"},
    {"MMenuExitGameBtn", 0.73f, "Textures\\ui\\menus\\exit.tga", "Textures\\ui\\menus\\exitover.tga"},
};
const float kButtonX = 0.79f;
const float kButtonW = 0.16f;
const float kButtonH = 0.04f;  // times the aspect ratio
const float kModsY = 0.55f;
const float kPictureDepth = 0.5f;

MvHUD* RunningHUD() {
  MvApplication* app = EngineAlive() ? Engine().App() : nullptr;
  MvGame* game = KRNAsGame(app);
  return game ? game->GetHUD() : nullptr;
}

bool Sprite(MvRenderBase* render, float x, float y, float w, float h, uint32_t fx, const MvARGB& colour) {
  return render->DrawSprite(x, y, w, h, fx, kPictureDepth, colour, 0.0f, 0.001f, 0.001f, 0.999f, 0.999f);
}

}  // namespace

MvKRNGameStateMainMenu::MvKRNGameStateMainMenu()
    : muiBackFX(0), muiPellmarkFX(0), muiTitleFX(0), muiMorvaneFX(0), muiModsFX(0), mbResetCamera(false) {}

MvKRNGameStateMainMenu::~MvKRNGameStateMainMenu() { MvBaseState::Destroy(); }

void MvKRNGameStateMainMenu::Serialize(MvBin& bin) { MvKRNGameState::Serialize(bin); }

bool MvKRNGameStateMainMenu::Init() {
  MvBaseState::Init();
  MvRenderBase* render = Engine().Render();
  const float aspect = render ? render->GetAspectRatio() : 1.0f;
  // Unlike the options and credits screens, which pass false and hide their root after building
  // it, this root is created active.
  MvUIControl* root = KRNAddScreenRoot(GetOwner(), kRootId, true);
  if (!root) return true;
  for (const ButtonDef& def : kButtons) {
    KRNAddScreenButton(root, def.id, kButtonX, def.y, kButtonW, kButtonH * aspect, def.texture, def.rollover);
  }
  return true;
}

void MvKRNGameStateMainMenu::OnEntry() {
  MvBaseState::OnEntry();

  // The menu music starts unless it is playing already (back from the
  // options or the credits).
  MvAudioMgrBase* audio = KRNAudio();
  // Ready() is true while a handle from an earlier entry is held, so coming back to the menu keeps
  // the running track. The loop and volume are set only when the audio manager returns the sound.
  if (!menuMusicSFX.Ready() && audio) {
    KRNCreateAudio(MvStringT<char>(kMenuMusic), menuMusicSFX);
    if (MvSoundFX* music = audio->GetAudio(menuMusicSFX)) {
      music->SetLooping(true);
      music->SetVolume(kMusicVolume);
      KRNPlayAudio2D(menuMusicSFX);
    }
  }

  MvApplication* app = Engine().App();
  MvMap* map = app ? app->Map() : nullptr;
  MvLevelInfo* level = map ? map->GetLevelInfo() : nullptr;
  // The game level's own track is stopped so that it does not play under the menu music.
  if (MvKRNLevelInfo* info = level ? static_cast<MvKRNLevelInfo*>(level->SafeCast(&MvKRNLevelInfo::Type)) : nullptr) {
    info->GetMusicID().Stop();
  }

  MvHUD* hud = RunningHUD();
  if (hud) hud->SetCursor(MvKRNCursor::muiBase);

  MvStateMachine* owner = GetOwner();
  if (owner && (owner->WasInState(MvStringT<char>("MvKRNGameStatePlaying")) ||
                owner->WasInState(MvStringT<char>("MvKRNGameStateInGameMenu")))) {
    // The flag stays set until the next Step with an application clears it.
    mbResetCamera = true;
  }

  if (hud) hud->ActivateControl(MvStringT<char>(kRootId), true);
  if (app) app->Camera().SetControllerType(MvStringT<char>(kMenuController));
}

void MvKRNGameStateMainMenu::OnExit() {
  MvBaseState::OnExit();
  if (MvHUD* hud = RunningHUD()) hud->DeactivateControl(MvStringT<char>(kRootId), true);
}

void MvKRNGameStateMainMenu::Step(float dt) {
  MvKRNGameState::Step(dt);
  MvApplication* app = Engine().App();
  if (!app) return;

  // No controller is running now: the camera can drop the game's
  // controllers.
  if (mbResetCamera) {
    mbResetCamera = false;
    // Init comes before the controller type is set, so the menu controller is the one in place
    // after the reset.
    app->Camera().Init();
    app->Camera().SetControllerType(MvStringT<char>(kMenuController));
  }

  KRNControllerInput(dt);

  // A question on screen (the exit question) is answered first: play does
  // not start under it. The playing state makes the new game, with the
  // same check as the new-game question's answers (KRNRefuseNewGame).
  MvGUI* gui = Engine().GUI();
  // Bit 0x8000 of GetAsyncKeyState's result is set while the key is down, so holding Q starts play
  // on the first Step that sees it.
  if ((static_cast<uint16_t>(GetAsyncKeyState('Q')) & 0x8000u) != 0 && !(gui && gui->IsModal())) {
    app->ChangeToState(MvStringT<char>("MvKRNGameStatePlaying"));
  }
}

void MvKRNGameStateMainMenu::Draw(MvRenderBase* const render) {
  if (!render) return;
  MvEffectorMgr* effectors = render->FXMgr();
  // Runs until each of the four checked pictures has a nonzero id. All five are loaded again each
  // time this runs, and a failed load (id 0 or less) keeps 0.
  if (effectors && (muiBackFX == 0 || muiPellmarkFX == 0 || muiTitleFX == 0 || muiMorvaneFX == 0)) {
    auto icon = [effectors](const char* texture, const char* effect) {
      const int id = effectors->LoadIcon(MvStringT<char>(texture), MvStringT<char>(effect));
      return id > 0 ? static_cast<uint32_t>(id) : 0u;
    };
    muiBackFX = icon("Textures\\ui\\mainmenu.dds", "ShaderSplashFX");
    muiTitleFX = icon("Textures\\ui\\titletext.tga", "ShaderTitleTextFX");
    muiModsFX = icon("Textures\\ui\\menus\\modsx.tga", "ShaderMODSFX");
    muiPellmarkFX = icon("Textures\\ui\\pellmark01.bmp", "ShaderPellmarkFX");
    muiMorvaneFX = icon("Textures\\ui\\morvane01.jpg", "ShaderMorvaneFX");
  }

  const float aspect = render->GetAspectRatio();
  const float height = static_cast<float>(render->GetHeight());
  // A zero height falls back to 1, so the divisions below stay finite.
  const float screenH = height > 0.0f ? height : 1.0f;
  const MvARGB dim(255, 100, 100, 100);
  const MvARGB white(255, 255, 255, 255);
  Sprite(render, 0.0f, 0.0f, 1.0f, 1.0f, muiBackFX, dim);
  Sprite(render, 0.25f, 0.01f, 0.5f, 0.2f, muiTitleFX, MvARGB(255, 250, 250, 250));
  Sprite(render, kButtonX, kModsY, kButtonW, kButtonH * aspect, muiModsFX, dim);
  // The logos keep their pixel size relative to the screen height. At height 600 the first is
  // 300/600*0.33 = 0.165 wide and 162/600*0.33 ≈ 0.089 high, centred on x 0.88, so it starts at
  // 0.7975.
  const float pellW = 300.0f / screenH * 0.33f;
  Sprite(render, 0.88f - pellW / 2.0f, 0.9f, pellW, 162.0f / screenH * 0.33f, muiPellmarkFX, white);
  const float makerW = 539.0f / screenH * 0.2f;
  // The same rule at scale 0.2: at height 600 the second logo is 539/600*0.2 ≈ 0.180 wide,
  // starting near 0.030 so that it is centred on x 0.12.
  Sprite(render, 0.12f - makerW / 2.0f, 0.9f, makerW, 238.0f / screenH * 0.2f, muiMorvaneFX, white);

  MvFontMgr* fonts = render->FontMgr();
  // The size goes one step down for this line and back up after it, leaving the font size as it
  // was.
  if (fonts) fonts->SizeDown(1);
  render->DrawTextf(0.5f, 0.95f, white, FFF_Centre, "%s", "A dungeon crawler by the MvKRN team");
  if (fonts) fonts->SizeUp(1);
}

void MvKRNGameStateMainMenu::DrawHUD(MvRenderBase* const render) {
  if (MvHUD* hud = RunningHUD()) hud->Draw(render);
}
