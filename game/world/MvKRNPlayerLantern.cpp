// The player's lifecycle and per-frame behaviour: the lantern and its oil,
// the light that follows the player, footsteps and walking frames paced by
// the ground speed, and the markers drawn for the walking target.
#include <cstdio>

#include "containers/mvValue.h"
#include "core/MvPlane.h"
#include "core/mvRuntime.h"
#include "engine/MvApplication.h"
#include "engine/MvEngine.h"
#include "engine/MvPickup.h"
#include "engine/render/MvEffector.h"
#include "engine/render/MvLight.h"
#include "engine/render/MvRenderBase.h"
#include "engine/render/MvTextureBase.h"
#include "engine/ui/MvHUD.h"
#include "game/frontend/MvKRNHUD.h"
#include "game/world/MvKRNMap.h"
#include "game/world/MvKRNMutator.h"
#include "game/world/MvKRNPlayer.h"

namespace {

// Returns null when the engine is not alive, so every caller must check before using the device.
MvRenderBase* RenderDevice() { return EngineAlive() ? Engine().Render() : nullptr; }
MvAudioMgrBase* AudioDevice() { return EngineAlive() ? Engine().Audio() : nullptr; }

// Used when there is no dungeon map. For example, lantern level 0.5 × maxVisDist 6 × 128 gives a
// radius of 384 world units.
const float kDefaultGridScale = 128.0f;

}  // namespace

// The heads-up type is set before the creature's Init runs. Lantern power, oil and view distance
// are reset on every call.
bool MvKRNPlayer::Init() {
  hudType = MvStringT<char>("MvKRNPlayerHUD");
  MvKRNActor::Init();
  Portrait().SetFocus(this);
  Portrait().ScaleX() = 64.0f;
  Portrait().ScaleY() = 64.0f;
  // Upright: the portrait turns about the vertical but does not tilt.
  Portrait().Style() ^= BBS_FollowCameraHeight;
  SetPersistent(true);
  // A light is made only when the player has none, so calling Init again keeps the light and its
  // id.
  if (lightId < 0) {
    MvRenderBase* render = RenderDevice();
    if (render && render->LightMgr()) {
      if (MvLightBase* light = Engine().Spawn<MvLightBase>("MvLightBase")) lightId = render->LightMgr()->AddLight(light);
    }
  }
  lanternPower = 0.5f;
  oil = 100.0f;
  animFrame = 0;
  maxVisDist = 6.0f;
  return true;
}

// Setting lightId to -1 lets a second Destroy skip the removal, so the call can be repeated.
void MvKRNPlayer::Destroy() {
  if (lightId >= 0) {
    MvRenderBase* render = RenderDevice();
    if (render && render->LightMgr()) render->LightMgr()->RemoveLight(lightId);
    lightId = -1;
  }
  animFrames.RemoveAll();
  for (int i = 0; i < ranks.GetCount(); ++i) ranks[i].name = MvStringT<char>();
  ranks.RemoveAll();
  MvKRNActor::Destroy();
}

MvLightBase* MvKRNPlayer::GetLight() const {
  if (lightId < 0) return nullptr;
  MvRenderBase* render = RenderDevice();
  return render && render->LightMgr() ? render->LightMgr()->GetLight(lightId) : nullptr;
}

// A player without a lantern always lights at the maximum power, and its light radius depends only
// on the view distance and the grid scale.
float MvKRNPlayer::GetLanternLevel() const { return carriesLantern ? lanternPower : cfMaxLanternPower; }

float MvKRNPlayer::GetLightRadius() const {
  MvKRNMap* map = krnMap();
  const float scale = map ? map->GridScale() : kDefaultGridScale;
  return GetLanternLevel() * maxVisDist * scale;
}

void MvKRNPlayer::AdjustLanternPower(float delta) {
  lanternPower += delta;
  mvClamp(lanternPower, cfMinLanternPower, cfMaxLanternPower);
}

// For example, 90 oil plus 25 gives 100, and 10 oil minus 30 gives 0.
void MvKRNPlayer::AddOil(float amount) {
  oil += amount;
  mvClamp(oil, 0.0f, 100.0f);
}

// An animated player shows its direction through the walking frames chosen in Step, so only a
// portrait without frames is turned here.
void MvKRNPlayer::FaceCamera() {
  facingCamera = true;
  if (!isAnimated()) Portrait().FaceCamera();
}

void MvKRNPlayer::FaceAway() {
  facingCamera = false;
  if (!isAnimated()) Portrait().FaceAway();
}

// The frame list index depends on which textures exist. Only when all eight load do entries 0-3
// hold the front frames and 4-7 the back frames. An effector without a pass or texture is deleted,
// and one that AddEffector refuses is not listed.
void MvKRNPlayer::LoadWalkingFrames(const MvStringT<char>& folder) {
  MvRenderBase* render = RenderDevice();
  if (!render || !render->TextureMgr() || !render->FXMgr()) return;
  const char* const prefixes[] = {"\\frmove", "\\bkmove"};
  for (const char* prefix : prefixes) {
    for (int i = 0; i < 4; ++i) {
      char tail[32];
      std::snprintf(tail, sizeof(tail), "%s%d.tga", prefix, i);
      const MvStringT<char> name = folder + MvStringT<char>(tail);
      MvEffector* effector = render->FXMgr()->CreateEffector(MvStringT<char>("Shader3d"));
      if (!effector) continue;
      MvRenderPass* pass = effector->GetPass(0);
      const uint32_t texture = render->TextureMgr()->GetTexture(name);
      // A frame whose texture is missing is left out.
      if (!pass || texture == 0) {
        delete effector;
        continue;
      }
      pass->texture = static_cast<int32_t>(texture);
      pass->flags = PASS_AlphaFromDiffuse;
      const int id = render->FXMgr()->AddEffector(name, effector);
      if (id >= 0) animFrames.Add(static_cast<unsigned int>(id));
    }
  }
}

void MvKRNPlayer::ShowWalkingFrame(int i) {
  // The list can be shorter than eight frames when textures are missing;
  // a frame it lacks leaves the portrait as it is.
  if (i >= 0 && i < animFrames.GetCount()) Portrait().SetEffector(animFrames[i]);
}

// The player counts as moving while it is not touching its target, or while it is farther than its
// own draw scale from the path target.
void MvKRNPlayer::Step(float dt) {
  MvKRNActor::Step(dt);
  if (MvHUD* hud = GetHUD()) hud->Step(dt);

  MvGameObj* target = GetTargetObj();
  bool moving = false;
  if (target) {
    MvDemoEntity* entity = static_cast<MvDemoEntity*>(target->SafeCast(&MvDemoEntity::Type));
    moving = !IsTouching(entity);
  }
  if (!moving) moving = (GetPathTarget() - Location()).Size() > GetDrawScale().x;

  if (moving) {
    const bool flying = GetMutator(MvStringT<char>("MUTFlying"), true) != nullptr;
    footstepTimer += dt;
    // At the default ground speed of 100, the period is 0.5 - 100/1200 ≈ 0.417 s per step.
    const float stepPeriod = 0.5f - GetGroundSpeed() / 1200.0f;
    if (stepPeriod < footstepTimer) {
      // Subtracting the period, rather than zeroing the timer, keeps the leftover time, so the
      // cadence stays even across frames.
      footstepTimer -= stepPeriod;
      nextFoot = !nextFoot;
      if (MvAudioMgrBase* audio = AudioDevice()) {
        // Both step sounds are loaded on first use, and loaded again if either one is not ready.
        if (!muiLeftStepSFX.Ready() || !muiRightStepSFX.Ready()) {
          audio->CreateAudio(MvStringT<char>("Sounds\\lstep.wav"), muiLeftStepSFX);
          audio->CreateAudio(MvStringT<char>("Sounds\\rstep.wav"), muiRightStepSFX);
        }
        // A flying player still alternates feet and keeps its timer, but plays no sound.
        if (!flying) audio->PlayAudio3D(nextFoot ? muiLeftStepSFX : muiRightStepSFX, Location());
      }
    }
    if (isAnimated()) {
      animTimer += dt;
      // At ground speed 100, the period is 0.25 - 100/2000 = 0.2 s per frame.
      const float framePeriod = 0.25f - GetGroundSpeed() / 2000.0f;
      if (framePeriod < animTimer) {
        animTimer -= framePeriod;
        // A flying player holds its frame.
        if (!flying && ++animFrame > 3) animFrame = 0;
        // Back frames sit four entries after the front ones.
        ShowWalkingFrame(facingCamera ? animFrame : animFrame + 4);
      }
    }
  } else {
    // Stopping resets the cadence, so the next walk starts on the first foot and on frame 0.
    footstepTimer = 0.0f;
    animTimer = 0.0f;
    nextFoot = false;
    if (isAnimated()) {
      animFrame = 0;
      ShowWalkingFrame(facingCamera ? 0 : 4);
    }
  }

  if (MvLightBase* light = GetLight()) {
    light->SetPosition(Location());
    float range = GetLightRadius();
    // About one frame in ten the lantern flickers outward.
    if (carriesLantern && mvRandRangeF(0.0f, 1.0f) < 0.1f) range += mvRandRangeF(16.0f, 64.0f);
    light->SetRange(range);
  }

  // For example, lantern level 0.5 × rate 0.45 × dt 0.1 burns 0.0225 oil. At difficulty 0, half of
  // that is given back, so the net burn is 0.01125.
  const float burn = GetLanternLevel() * mfOilBurnRate * dt;
  oil -= burn;
  MvGame* game = krnGame();
  if (game && game->getDifficulty() == 0) oil += burn * 0.5f;
  mvClamp(oil, 0.0f, 100.0f);
  // An empty lantern kills once; the creature's death flag also keeps a
  // player who died another way from dying again here.
  if (oil == 0.0f && !IsDeathHandled()) {
    SetDeathHandled(true);
    Killed(MvStringT<char>("an empty lantern"));
  }

  // The world clock keeps running while the player stands still.
  timeSinceWorldStart += dt;
}

// The pickup ring is drawn at height 1 with 0.75 of the pickup's draw scale. The destination ring
// uses the same distance test as Step, so it shows only while the player is still walking.
void MvKRNPlayer::Draw(MvRenderBase* const render) {
  MvKRNActor::Draw(render);
  if (render) {
    MvGameObj* target = GetTargetObj();
    MvDemoEntity* pickup =
        target && target->IsA(MvPickup::Type) ? static_cast<MvDemoEntity*>(target->SafeCast(&MvDemoEntity::Type)) : nullptr;
    if (pickup) {
      const MvVector at = pickup->Location();
      MvVector centre(at.x, 1.0f, at.z);
      MvPlane plane(MvVector(0.0f, 1.0f, 0.0f), MvVector(at.x, at.y + 1.0f, at.z));
      render->Draw3DCircle(&centre, &plane, 0.75f * pickup->GetDrawScale().x, MvARGB(175, 0, 255, 0));
    }
    const MvVector destination = GetPathTarget();
    if ((destination - Location()).Size() > GetDrawScale().x) {
      MvVector centre(destination.x, 1.0f, destination.z);
      MvPlane plane(MvVector(0.0f, 1.0f, 0.0f), centre);
      render->Draw3DCircle(&centre, &plane, 10.0f, MvARGB(75, 255, 255, 255));
    }
  }
  if (MvHUD* hud = GetHUD()) {
    MvKRNHUD* krnHUD = static_cast<MvKRNHUD*>(hud->SafeCast(&MvKRNHUD::Type));
    // The display is claimed for this player only while it has no owner, that is, while the owner
    // id is 0 or below.
    if (krnHUD && krnHUD->GetHUDOwner() <= 0) krnHUD->SetHUDOwner(GetID());
    hud->Draw(render);
  }
}

void MvKRNPlayer::DebugDraw(MvRenderBase* const) {}
