/*
 * Plays the two opening screens as states of the owner's state machine. Each step moves mfFade
 * along a fade curve, and each draw paints a black backdrop, then the logo or the legal text, then
 * a fade tile whose opacity follows that curve. FadeStep is shared by both states: mfFade falls
 * from 1 while revealing, turns round once it drops below -1 or Esc is held, climbs back, and at 1
 * changes the owner to the next state. Effector ids are looked up on the first draw and kept in
 * file-scope variables for the whole run, so re-entering a screen reuses them.
 */
#include "game/frontend/MvKRNStatesIntro.h"

#include <algorithm>

#include "core/MvARGB.h"
#include "engine/MvApplication.h"
#include "engine/MvEngine.h"
#include "engine/render/MvEffector.h"
#include "engine/render/MvFont.h"
#include "engine/render/MvRenderBase.h"
#include "engine/render/MvTextureBase.h"
#include "game/frontend/MvKRNAudio.h"
#include "platform/win32/win32_input.h"

MV_IMPLEMENT_SPAWNABLE(MvKRNGameStateIntro, MvKRNGameState)
MV_IMPLEMENT_SPAWNABLE(MvKRNGameStateLegalSplash, MvKRNGameStateIntro)

namespace {

const char kSplashTune[] = "Sounds\\music\\splash.wav";
const float kTuneVolume = 0.001f;
// Seconds of black before the intro's curve starts.
const float kIntroDelay = 1.0f;
const float kPictureDepth = 0.5f;
const float kFadeDepth = 0.0001f;

// The product's own title and legal lines.
const char kGameTitle[] = "Brannock";
const char kTrademarkLine[] = "Brannock is a game by Morvane.";
const char kOwnershipLine[] = "Copyright (c) 2025-2026 Morvane.";
const char kRightsLine[] = "All rights reserved.";

// Effector ids of the two screens, found on the first draw for the run.
uint32_t introBackFX = 0;
uint32_t introLogoFX = 0;
bool introLooked = false;
uint32_t legalBackFX = 0;
bool legalLooked = false;

const MvARGB kWhite(255, 255, 255, 255);

void Picture(MvRenderBase* render, float x, float y, float w, float h, uint32_t fx) {
  render->DrawSprite(x, y, w, h, fx, kPictureDepth, kWhite, 0.0f, 0.001f, 0.001f, 0.999f, 0.999f);
}

// The high bit of GetAsyncKeyState is set while the key is down at the moment of the call, so this
// reads the live key state, not a queued press.
bool EscapeHeld() { return (static_cast<uint16_t>(GetAsyncKeyState(VK_ESCAPE)) & 0x8000u) != 0; }

}  // namespace

// ---- MvKRNGameStateIntro -------------------------------------------------------------

MvKRNGameStateIntro::MvKRNGameStateIntro() : mSplashSound(-1), mbRevealing(true), mfFade(1.0f) {}

MvKRNGameStateIntro::~MvKRNGameStateIntro() {
  MvBaseState::Destroy();
  mSplashSound.Stop();
}

void MvKRNGameStateIntro::Serialize(MvBin& bin) { MvKRNGameState::Serialize(bin); }

// A re-entered intro starts again from opaque black, but the tune is not replayed because its
// handle is already Ready.
void MvKRNGameStateIntro::OnEntry() {
  MvBaseState::OnEntry();
  mbRevealing = true;
  mfFade = 1.0f;
}

void MvKRNGameStateIntro::OnExit() { MvBaseState::OnExit(); }

// mfFade moves by half of dt per step. At 60 frames per second it takes 4 s to fall from 1 to -1
// and 4 s to climb back. Because Draw clamps at 0, the picture is fully shown for about the middle
// 4 s of that.
void MvKRNGameStateIntro::FadeStep(float dt, const char* next) {
  const float d = dt / 2.0f;
  // Once cleared, mbRevealing stays false until OnEntry, so releasing Esc does not resume the
  // reveal.
  if (EscapeHeld() || mfFade < -1.0f) mbRevealing = false;
  if (mbRevealing) {
    mfFade -= d;
    return;
  }
  mfFade += d;
  if (mfFade >= 1.0f) {
    // Without an owner nothing changes, and mfFade keeps rising past 1.
    if (MvStateMachine* owner = GetOwner()) owner->ChangeToState(MvStringT<char>(next));
  }
}

void MvKRNGameStateIntro::Step(float dt) {
  // Until this delay has passed mfFade stays at 1, so only opaque black is drawn.
  if (GetTimeInState() > kIntroDelay) {
    // The tune is made once per run and is never stopped here: it plays on
    // into the legal splash and the main menu. Without an audio device it
    // stays silent.
    if (!mSplashSound.Ready() && KRNCreateAudio(MvStringT<char>(kSplashTune), mSplashSound)) {
      // The looping and volume settings apply only if the manager hands back the sound; the tune
      // still plays without them.
      if (MvSoundFX* tune = KRNAudio()->GetAudio(mSplashSound)) {
        tune->SetLooping(false);
        tune->SetVolume(kTuneVolume);
      }
      KRNPlayAudio2D(mSplashSound);
    }
    FadeStep(dt, "MvKRNGameStateLegalSplash");
  }
  MvKRNGameState::Step(dt);
}

void MvKRNGameStateIntro::Draw(MvRenderBase* const render) {
  if (!render) return;
  MvEffectorMgr* effectors = render->FXMgr();
  // introLooked makes the logo effector get created and registered only once per run. A
  // non-positive id from AddEffector leaves introLogoFX at 0.
  if (!introLooked && effectors) {
    introLooked = true;
    introBackFX = effectors->GetEffector(MvStringT<char>("ShaderBlackBack"));
    MvTextureMgrBase* textures = render->TextureMgr();
    MvEffector* logo = effectors->CreateEffector(MvStringT<char>("Shader2d"));
    if (logo) {
      if (MvRenderPass* pass = logo->GetPass(0)) {
        if (textures) pass->texture = static_cast<int32_t>(textures->GetTexture(MvStringT<char>("Textures\\ui\\morvane01.jpg")));
      }
      const int id = effectors->AddEffector(MvStringT<char>("ShaderMorvaneLogo"), logo);
      introLogoFX = id > 0 ? static_cast<uint32_t>(id) : 0u;
    }
  }
  // The fade tiles make the black effect: until one has been drawn the
  // look-up is repeated.
  if (introBackFX == 0 && effectors) introBackFX = effectors->GetEffector(MvStringT<char>("ShaderBlackBack"));
  Picture(render, 0.0f, 0.0f, 1.0f, 1.0f, introBackFX);
  Picture(render, 0.35f, 0.4f, 0.3f, 0.2f, introLogoFX);
  // The clamp keeps the tile transparent while mfFade is below 0, which is the span where the logo
  // is fully visible.
  render->DrawFadeTile(std::max(0.0f, mfFade), kFadeDepth);
}

// ---- MvKRNGameStateLegalSplash -------------------------------------------------------

MvKRNGameStateLegalSplash::MvKRNGameStateLegalSplash() {}

MvKRNGameStateLegalSplash::~MvKRNGameStateLegalSplash() {}

void MvKRNGameStateLegalSplash::Serialize(MvBin& bin) { MvKRNGameState::Serialize(bin); }

void MvKRNGameStateLegalSplash::OnEntry() {
  MvBaseState::OnEntry();
  mbRevealing = true;
  mfFade = 1.0f;
}

void MvKRNGameStateLegalSplash::Step(float dt) {
  FadeStep(dt, "MvKRNGameStateMainMenu");
  MvKRNGameState::Step(dt);
}

void MvKRNGameStateLegalSplash::Draw(MvRenderBase* const render) {
  if (!render) return;
  MvEffectorMgr* effectors = render->FXMgr();
  // The look-up repeats on every draw until it yields a non-zero id.
  if ((!legalLooked || legalBackFX == 0) && effectors) {
    legalLooked = true;
    legalBackFX = effectors->GetEffector(MvStringT<char>("ShaderBlackBack"));
  }
  Picture(render, 0.0f, 0.0f, 1.0f, 1.0f, legalBackFX);
  const MvARGB text(255, 225, 225, 255);
  MvFontMgr* fonts = render->FontMgr();
  render->DrawText(0.5f, 0.42f, text, FFF_Centre, kGameTitle);
  // SizeDown(2) is undone by the matching SizeUp(2) after the small lines, so text drawn later is
  // back at the original size. The two calls must stay paired.
  if (fonts) fonts->SizeDown(2);
  render->DrawText(0.5f, 0.48f, text, FFF_Centre, kTrademarkLine);
  render->DrawText(0.5f, 0.52f, text, FFF_Centre, kOwnershipLine);
  render->DrawText(0.5f, 0.55f, text, FFF_Centre, kRightsLine);
  if (fonts) fonts->SizeUp(2);
  render->DrawFadeTile(mfFade, kFadeDepth);
}
