/*
 * Keeps the minimap's list of entities and builds the texture it is drawn into. AddActor lists an
 * entity on its first call, reusing the first freed record, and on a later call reveals it through
 * the running object manager; RemoveActor frees a record by setting its id to -1. CreateSurface
 * makes a dynamic texture and a "Shader2d" effector whose first pass samples it, and registers
 * that effector as "MiniMapFX".
 */
#include "engine/MvMiniMap.h"

#include "core/mvLog.h"
#include "engine/MvDemoEntity.h"
#include "engine/MvObjectMgr.h"
#include "engine/render/MvEffector.h"
#include "engine/render/MvRenderBase.h"
#include "engine/render/MvTextureBase.h"

MV_IMPLEMENT_SPAWNABLE(MvMiniMap, MvObject)

namespace {
// Mipmap levels of the minimap's texture.
const uint32_t kSurfaceMipLevels = 3;
}  // namespace

MvMiniMap::MvMiniMap() : dynamicTexture(-1), effector(0), surfaceSize(128.0f), zoomRate(40.0f) {}

MvMiniMap::~MvMiniMap() { MvMiniMap::Destroy(); }

void MvMiniMap::Serialize(MvBin& bin) { MvObject::Serialize(bin); }

bool MvMiniMap::Init() {
  actors.RemoveAll();
  return true;
}

void MvMiniMap::Destroy() { actors.RemoveAll(); }

void MvMiniMap::Draw(MvRenderBase* const) {}

void MvMiniMap::ZoomIn(float) {}

void MvMiniMap::ZoomOut(float) {}

void MvMiniMap::AddActor(int id, unsigned int icon) {
  int freeRecord = -1;
  for (int i = 0; i < actors.GetCount(); ++i) {
    ActorRecord& record = actors[i];
    // The first free record is only remembered: it is used only when no record holds this id. With
    // ids {5, -1, 7}, AddActor(9) fills index 1, while AddActor(7) finds index 2 and returns.
    if (record.id == -1 && freeRecord < 0) freeRecord = i;
    if (record.id != id) continue;
    if (record.state != kRevealed) {
      if (MvObjectMgr* world = MvObjectMgr::Running()) {
        MvGameObj* object = world->GetObject(id);
        // GetObject gives the null object for a bad id, never null, so it is used without a null
        // check.
        if (object->IsValid()) {
          if (void* entity = object->SafeCast(&MvDemoEntity::Type)) static_cast<MvDemoEntity*>(entity)->MiniMapReveal();
        }
      }
      // Marked revealed even without a running manager or a valid object, so a reveal is tried
      // only once per record.
      record.state = kRevealed;
    }
    record.icon = icon;
    return;
  }
  ActorRecord listed;
  listed.id = id;
  listed.icon = icon;
  listed.state = kListed;
  if (freeRecord >= 0) {
    actors[freeRecord] = listed;
  } else {
    actors.Add(listed);
  }
}

void MvMiniMap::RemoveActor(int id) {
  for (int i = 0; i < actors.GetCount(); ++i) {
    if (actors[i].id == id) {
      // The record stays in place, so a later AddActor can fill it before appending.
      actors[i].id = -1;
      return;
    }
  }
}

bool MvMiniMap::IsActorVisible(int) { return false; }

void MvMiniMap::RefreshMap() {}

void MvMiniMap::GetActiveRegion(MvVector&, MvVector&) const {}

void MvMiniMap::DrawActorList(MvRenderBase* const, float) {}

float MvMiniMap::WorldScaleToRenderScale(float scale) { return scale; }

MvVector MvMiniMap::WorldPosToRenderPos(MvVector const& position) { return position; }

bool MvMiniMap::CreateSurface(MvRenderBase* const render) {
  if (!render || !render->TextureMgr() || !render->FXMgr()) return false;
  // The default 128.0 gives a 128 by 128 texture; the fraction is dropped.
  const uint32_t size = static_cast<uint32_t>(surfaceSize);
  dynamicTexture = render->TextureMgr()->CreateTexture(size, size, RF_A8R8G8B8, kSurfaceMipLevels);
  if (dynamicTexture == -1) return false;
  MvEffector* shader = render->FXMgr()->CreateEffector(MvStringT<char>("Shader2d"));
  int cacheIndex = -1;
  render->TextureMgr()->GetDynamic(static_cast<uint32_t>(dynamicTexture), cacheIndex);
  if (cacheIndex < 0 || !shader) {
    mvLogDebugPrintf("ERROR: Failed to create dynamic texture for minimap");
    delete shader;
    return false;
  }
  // A shader without a first pass is still registered, just not bound to the texture.
  if (MvRenderPass* pass = shader->GetPass(0)) {
    pass->texture = cacheIndex;
    pass->flags = PASS_DynamicTexture | PASS_AlphaFromDiffuse;
  }
  effector = render->FXMgr()->AddEffector(MvStringT<char>("MiniMapFX"), shader);
  return true;
}
