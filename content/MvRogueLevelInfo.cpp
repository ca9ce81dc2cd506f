// MvRogueLevelInfo: floor textures, their effectors and the level's
// permanent player mutators.
#include "content/MvRogueLevelInfo.h"

#include "core/MvBin.h"
#include "core/mvLog.h"
#include "engine/MvApplication.h"
#include "engine/MvEngine.h"
#include "engine/MvScriptDaemon.h"
#include "engine/render/MvEffector.h"
#include "engine/render/MvRenderBase.h"
#include "engine/render/MvTextureBase.h"
#include "game/world/MvKRNActor.h"

namespace {

// Null when the engine is gone or has no renderer; SetEnvFX and GetEnvFX then give 0.
MvEffectorMgr* FXManager() {
  MvRenderBase* render = EngineAlive() ? Engine().Render() : nullptr;
  return render ? render->FXMgr() : nullptr;
}

// The highest floor type that carries a texture.
const unsigned kMaxFloorType = 7;

}  // namespace

MvRogueLevelInfo::MvRogueLevelInfo() {}

// Destroy skips the player work once the list is empty, so running it here after an explicit
// Destroy does nothing more with the specials.
MvRogueLevelInfo::~MvRogueLevelInfo() { MvRogueLevelInfo::Destroy(); }

// Type numbers do not follow field order: 2 is the cavern floor and 5 the cavern wall. Every
// number outside 1..6 lands on exitFloor, so callers check the 1..7 range first.
MvStringT<char>& MvRogueLevelInfo::TextureOf(unsigned type) {
  switch (type) {
    case 1: return tunnelFloor;
    case 2: return cavernFloor;
    case 3: return roomFloor;
    case 4: return tunnelWall;
    case 5: return cavernWall;
    case 6: return roomWall;
    default: return exitFloor;
  }
}

// Shares the switch with the writable overload; the result is handed back read-only.
const MvStringT<char>& MvRogueLevelInfo::TextureOf(unsigned type) const {
  return const_cast<MvRogueLevelInfo*>(this)->TextureOf(type);
}

// The order is that of the fields, not of the type numbers: room comes before cavern here.
void MvRogueLevelInfo::Serialize(MvBin& bin) {
  MvKRNLevelInfo::Serialize(bin);
  tunnelFloor.Serialize(bin);
  roomFloor.Serialize(bin);
  cavernFloor.Serialize(bin);
  tunnelWall.Serialize(bin);
  roomWall.Serialize(bin);
  cavernWall.Serialize(bin);
  exitFloor.Serialize(bin);
}

void MvRogueLevelInfo::Destroy() {
  // Also runs from the destructor, possibly after the application is gone.
  if (specials.GetCount() > 0) {
    MvApplication* app = EngineAlive() ? Engine().App() : nullptr;
    MvActor* player = app ? app->GetPlayer() : nullptr;
    // The specials are taken off whichever player exists now; with none, or an invalid one, the
    // list is still emptied.
    MvKRNActor* actor = player ? static_cast<MvKRNActor*>(player->SafeCast(&MvKRNActor::Type)) : nullptr;
    if (actor && actor->IsValid()) RemoveSpecial(actor);
    specials.RemoveAll();
  }
  MvKRNLevelInfo::Destroy();
}

void MvRogueLevelInfo::LoadScript(const char* const section, MvCfgFile* file) {
  MvKRNLevelInfo::LoadScript(section, file);
  MvScriptDaemon* script = EngineAlive() ? Engine().Script() : nullptr;
  if (!file || !script) return;
  // Each key carries its floor type number; a present key both stores the texture and registers
  // its effector through SetEnvFX.
  static const struct {
    const char* key;
    unsigned type;
  } kKeys[] = {{"TunnelFloor", 1}, {"RoomFloor", 3}, {"CavernFloor", 2}, {"TunnelWall", 4},
               {"RoomWall", 6},    {"CavernWall", 5}, {"ExitFloor", 7}};
  for (const auto& entry : kKeys) {
    char value[64] = {0};
    if (script->LoadProperty(value, section, file, entry.key)) SetEnvFX(entry.type, MvStringT<char>(value));
  }
  int count = 0;
  // The list is replaced only when Special has entries, so a section without it keeps the earlier
  // specials. It is filled with empty strings first so LoadPropertyList can write count strings
  // starting at &specials[0].
  if (script->LoadPropertyListSize(section, file, "Special", count) && count > 0) {
    specials.RemoveAll();
    for (int i = 0; i < count; ++i) specials.Add(MvStringT<char>());
    script->LoadPropertyList(&specials[0], count, section, file, "Special");
  }
}

int MvRogueLevelInfo::SetEnvFX(unsigned type, MvStringT<char> texture) {
  MvEffectorMgr* fx = FXManager();
  if (!fx) {
    mvLogDebugPrintf("WARNING: No FXMgr in ::SetEnvFX(..)");
    return 0;
  }
  if (type == 0) {
    mvLogDebugPrintf("WARNING: Setting environment texture on an unknown floor type NONE");
    return 0;
  }
  if (type > kMaxFloorType) {
    mvLogDebugPrintf("WARNING: Setting environment texture on an unknown floor type");
    return 0;
  }
  // The name is stored before the effector is made, so a later failure still leaves the texture
  // recorded.
  TextureOf(type) = texture;
  MvEffector* effector = fx->CreateEffector(MvStringT<char>("Shader3d"));
  MvRenderPass* pass = effector ? effector->GetPass(0) : nullptr;
  if (!pass) {
    mvLogDebugPrintf("WARNING: No pass to texture in ::SetEnvFX(..)");
    // The effector has no pass to texture and is never registered, so it is freed here.
    delete effector;
    return 0;
  }
  MvTextureMgrBase* textures = Engine().Render()->TextureMgr();
  // Without a texture manager the pass gets texture id 0.
  pass->texture = textures ? static_cast<int32_t>(textures->GetTexture(texture)) : 0;
  // Registered as Shader plus the texture name, e.g. ShaderStone, so floor types with the same
  // texture share one name. A negative id is reported as 0.
  const int id = fx->AddEffector(MvStringT<char>("Shader") + texture, effector);
  return id < 0 ? 0 : id;
}

int MvRogueLevelInfo::GetEnvFX(unsigned type) const {
  MvEffectorMgr* fx = FXManager();
  if (!fx || type == 0 || type > kMaxFloorType) return 0;
  // Found by the same name SetEnvFX registered, rebuilt from the stored texture.
  return static_cast<int>(fx->GetEffector(MvStringT<char>("Shader") + TextureOf(type)));
}

void MvRogueLevelInfo::ApplySpecial(MvKRNActor* actor) {
  if (!actor || !actor->IsValid()) return;
  // Each entry is a mutator command applied with the permanent flag; RemoveSpecial undoes it with
  // the same string.
  for (int i = 0; i < specials.GetCount(); ++i) actor->ApplyMutator(specials[i], true);
}

void MvRogueLevelInfo::RemoveSpecial(MvKRNActor* actor) {
  if (!actor || !actor->IsValid()) return;
  for (int i = 0; i < specials.GetCount(); ++i) actor->RemoveMutator(specials[i], true);
}
