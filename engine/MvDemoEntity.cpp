/*
 * Implements a game object driven by a script section. It draws a portrait, appears on the running
 * game's minimap and has a collision footprint. LoadScript reads its size, texts, icons, collision
 * flags, minimap options and reveal sounds. Draw then lists it on the minimap each frame.
 * MiniMapReveal plays its sounds and marks it revealed, and Destroy removes a revealed entity from
 * the minimap. Serialize writes the scale, flags and minimap state.
 */
#include "engine/MvDemoEntity.h"

#include <cmath>
#include <cstring>

#include "core/MvBin.h"
#include "core/mvLog.h"
#include "engine/MvApplication.h"
#include "engine/MvActor.h"
#include "engine/MvEngine.h"
#include "engine/MvMap.h"
#include "engine/MvMiniMap.h"
#include "engine/MvScriptDaemon.h"
#include "engine/render/MvEffector.h"
#include "engine/render/MvRenderBase.h"
#include "engine/render/MvTextureBase.h"

MV_IMPLEMENT_SPAWNABLE(MvDemoEntity, MvGameObj)

namespace {

// The player must be nearer than this for an entity's collision cylinder
// to be drawn.
const float kCollisionDrawDistance = 500.0f;

// The running application when it is a game; null otherwise, also while
// the process tears the engine down.
MvGame* RunningGame() {
  // Checked before Engine() is touched, because destructors can run while the process tears the
  // engine down.
  if (!EngineAlive()) return nullptr;
  MvApplication* app = Engine().App();
  if (!app || !app->IsA(MvGame::Type)) return nullptr;
  return static_cast<MvGame*>(app);
}

// A float key's value truncated toward zero is 0.
bool TruncatesToZero(float value) { return std::trunc(value) == 0.0f; }

}  // namespace

// Defaults: a 64 × 64 footprint, minimap scale 8, visible and shown on the minimap, with no icons.
MvDemoEntity::MvDemoEntity()
    : drawScale(64.0f, 64.0f, 0.0f),
      hudEffector(0),
      minimapIcon(0),
      showsOnMiniMap(true),
      revealed(false),
      miniMapScale(8.0f),
      visible(true),
      collideFlags(0) {}

// Destroy may already have run. When a game was running it cleared revealed, so the minimap
// removal is not repeated.
MvDemoEntity::~MvDemoEntity() { MvDemoEntity::Destroy(); }

void MvDemoEntity::Destroy() {
  // revealed is cleared only when a running game is found; without one it stays set.
  if (showsOnMiniMap && revealed) {
    if (MvGame* game = RunningGame()) {
      if (MvMiniMap* mini = game->GetMiniMap()) mini->RemoveActor(GetID());
      revealed = false;
    }
  }
  MvGameObj::Destroy();
}

void MvDemoEntity::Draw(MvRenderBase* const render) {
  if (visible && render) portrait.Draw(render);
  if (showsOnMiniMap) {
    if (MvGame* game = RunningGame()) {
      // Listed at the first call, revealed (MiniMapReveal) at the second.
      if (MvMiniMap* mini = game->GetMiniMap()) mini->AddActor(GetID(), minimapIcon);
    }
  }
  MvGameObj::Draw(render);
}

// The cylinder has radius drawScale.x and height 2 × drawScale.y, in half-transparent green. The
// default 64 gives radius 64 and height 128.
void MvDemoEntity::DebugDraw(MvRenderBase* const render) {
  MvGameObj::DebugDraw(render);
  // With the map's "Collision" toggle on and the player within 500 units,
  // the collision cylinder along the entity's up axis.
  MvApplication* app = EngineAlive() ? Engine().App() : nullptr;
  MvMap* map = app ? app->Map() : nullptr;
  if (!render || !map || !map->IsDebugInfoOn(MvStringT<char>("Collision"))) return;
  MvActor* player = app->GetPlayer();
  if (!player || (player->Location() - Location()).Size() >= kCollisionDrawDistance) return;
  MvVector centre = Location();
  MvVector axis = coords.yAxis;
  render->Draw3DCylinder(&centre, &axis, drawScale.x, 2.0f * drawScale.y, MvARGB(128, 0, 255, 0));
}

// Fields go out in this order, with a zero 32-bit word between the collision flags and the minimap
// flag. The visibility, the icons and the sounds are not written.
void MvDemoEntity::Serialize(MvBin& bin) {
  MvGameObj::Serialize(bin);
  bin << drawScale;
  bin << collideFlags;
  uint32_t reservedWord = 0;
  bin << reservedWord;
  bin << showsOnMiniMap;
  bin << revealed;
  bin << miniMapScale;
}

void MvDemoEntity::LoadScript(const char* const section, MvCfgFile* file) {
  // The name is set before the checks, so it is kept even when nothing else loads.
  SetName(section);
  MvScriptDaemon* daemon = Engine().Script();
  if (!file || !daemon || !section) return;

  float number = 0.0f;
  // Later keys override earlier ones: Size 32 then Height 48 gives (32, 48). The portrait copies
  // the scale afterwards, so it sees the final size.
  if (daemon->LoadProperty(number, section, file, "Size")) drawScale = MvVector(number, number, 0.0f);
  if (daemon->LoadProperty(number, section, file, "Width")) drawScale = MvVector(number, drawScale.y, 0.0f);
  if (daemon->LoadProperty(number, section, file, "Height")) drawScale = MvVector(drawScale.x, number, 0.0f);

  MvStringT<char> value;
  if (LoadScriptText(value, section, file, "Text")) SetText(value);

  const MvStringT<char> entityName(GetName());
  MvStringT<char> icon;
  const bool hasIcon = LoadScriptText(icon, section, file, "Icon");
  if (hasIcon) {
    portrait.SetFocus(this);
    // This toggles bit 0 of the style, so each load with an icon flips it again.
    portrait.Style() ^= 1u;
    portrait.ScaleX() = drawScale.x;
    portrait.ScaleY() = drawScale.y;
    portrait.SetEffector(MvStringT<char>("BB_") + entityName, icon);
  }
  MvStringT<char> facingIcon;
  const bool hasFacingIcon = LoadScriptText(facingIcon, section, file, "FacingIcon");
  if (hasFacingIcon) portrait.SetFacingEffector(MvStringT<char>("BB_Facing_") + entityName, facingIcon);

  // The HUD icon comes from HUDIcon first, then FacingIcon, then Icon. With none of these the text
  // is empty and SetHUDEffector does nothing.
  if (LoadScriptText(value, section, file, "HUDIcon")) {
    SetHUDEffector(value);
  } else if (hasFacingIcon) {
    SetHUDEffector(facingIcon);
  } else {
    SetHUDEffector(hasIcon ? icon : MvStringT<char>());
  }

  // Both keys go through one integer, so "CollideWorld" = 1 alone gives 7.
  int collide = 0;
  daemon->LoadProperty(collide, section, file, "CollideOther");
  if (collide != 0) collide |= eCollideOther;
  if (daemon->LoadProperty(collide, section, file, "CollideWorld") && collide != 0) collide |= eCollideWorld;
  collideFlags = static_cast<uint32_t>(collide) | eCollideScripted;

  if (daemon->LoadProperty(number, section, file, "FacesTravel")) {
    // A value that truncates to zero freezes the horizontal facing: 0.7 freezes it, 1.2 does not.
    portrait.SetFreezeHorizontalFacing(TruncatesToZero(number));
  }
  // ShowsOnMinimap 0.5 truncates to 0 and hides the entity.
  if (daemon->LoadProperty(number, section, file, "ShowsOnMinimap")) showsOnMiniMap = !TruncatesToZero(number);

  MvRenderBase* render = Engine().Render();
  MvEffectorMgr* effects = render ? render->FXMgr() : nullptr;
  if (effects) {
    int iconId = 0;
    if (LoadScriptText(value, section, file, "MinimapIcon")) {
      iconId = effects->LoadIcon(value, MvStringT<char>("Map") + value);
    } else {
      iconId = effects->LoadIcon("Textures\\ui\\mapItem.tga", "MapItem");
    }
    // A non-positive icon id becomes 0. Without an effector manager the icon keeps its previous
    // value.
    minimapIcon = iconId > 0 ? static_cast<uint32_t>(iconId) : 0u;
  }

  if (daemon->LoadProperty(number, section, file, "MinimapScale")) {
    // Clamped to 1 to 10: 0.5 becomes 1 and 12 becomes 10.
    miniMapScale = number < 1.0f ? 1.0f : (number > 10.0f ? 10.0f : number);
  }
  if (LoadScriptText(value, section, file, "RevealFirst")) CreateSound(value, revealFirstSound);
  if (LoadScriptText(value, section, file, "RevealAll")) CreateSound(value, revealAllSound);
  if (LoadScriptText(value, section, file, "Tooltip")) SetTooltip(value);
}

void MvDemoEntity::DisplayMsg(const char* text) {}

void MvDemoEntity::DisplayMsgf(const char* format, ...) {}

MvStringT<char> MvDemoEntity::GetTooltip() { return tooltip; }

void MvDemoEntity::MiniMapReveal() {
  MvAudioMgrBase* audio = Engine().Audio();
  // RevealAll plays on every reveal, RevealFirst only on the first. A sound whose id is 0 or less
  // is skipped.
  if (audio && revealAllSound.GetID() > 0) audio->PlayAudio3D(revealAllSound, Location());
  if (!revealed) {
    if (audio && revealFirstSound.GetID() > 0) audio->PlayAudio3D(revealFirstSound, Location());
    revealed = true;
  }
}

// Only horizontal distance counts, against the sum of the two x scales. Two default entities touch
// below 128: at 100 they touch, at exactly 128 they do not.
bool MvDemoEntity::IsTouching(MvDemoEntity* other) {
  if (!other) return false;
  MvVector here = Location();
  MvVector there = other->Location();
  here.y = 0.0f;
  there.y = 0.0f;
  return (here - there).Size() < drawScale.x + other->drawScale.x;
}

void MvDemoEntity::SetHUDEffector(const MvStringT<char>& texture) {
  if (texture.GetLength() == 0) return;
  MvRenderBase* render = Engine().Render();
  if (!render || !render->TextureMgr() || !render->FXMgr()) return;
  const uint32_t textureId = render->TextureMgr()->GetTexture(texture);
  MvEffector* effector = render->FXMgr()->CreateEffector("Shader2d");
  if (!effector) return;
  MvRenderPass* pass = effector->GetPass(0);
  // The effector is deleted here only when it has no first pass, before it is handed to the
  // manager.
  if (!pass) {
    delete effector;
    return;
  }
  pass->texture = static_cast<int32_t>(textureId);
  pass->flags = PASS_AlphaFromDiffuse;
  const int id = render->FXMgr()->AddEffector(MvStringT<char>("HUDICON_") + MvStringT<char>(GetName()), effector);
  hudEffector = id > 0 ? static_cast<uint32_t>(id) : 0u;
}

bool MvDemoEntity::LoadScriptText(MvStringT<char>& value, const char* section, MvCfgFile* file, const char* key) {
  MvScriptDaemon* daemon = Engine().Script();
  if (!daemon) return false;
  // The settings were written for 63 characters; a longer value is cut
  // there (the daemon logs the cut).
  char text[kMaxScriptText + 1];
  if (!daemon->LoadProperty(text, section, file, key)) return false;
  value = MvStringT<char>(text);
  return true;
}

void MvDemoEntity::CreateSound(const MvStringT<char>& name, MvAudioID& handle) {
  MvAudioMgrBase* audio = Engine().Audio();
  // Without an audio device the handle is left as it was.
  if (audio) audio->CreateAudio(name, handle);
}
