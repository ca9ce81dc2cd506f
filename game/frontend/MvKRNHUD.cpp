#include "game/frontend/MvKRNHUD.h"

#include "core/MvVector.h"
#include "engine/MvActor.h"
#include "engine/MvApplication.h"
#include "engine/MvMap.h"
#include "engine/render/MvEffector.h"
#include "engine/render/MvRenderBase.h"
#include "engine/render/MvTextureBase.h"
#include "engine/ui/MvUIEngineAccess.h"
#include "game/frontend/MvKRNCursor.h"

namespace {

// The game's cursors in the order of their indices: base, no-click,
// pickup, melee.
struct CursorDef {
  const char* texture;
  float hot;
};
const CursorDef kCursors[] = {
    {"Textures\\ui\\cursors\\cursor01.tga", 0.0f},
    {"Textures\\ui\\cursors\\curNoClick.tga", 0.1f},
    {"Textures\\ui\\cursors\\curPickup.tga", 0.25f},
    {"Textures\\ui\\cursors\\curSword.tga", 0.25f},
};

}  // namespace

MV_IMPLEMENT_SPAWNABLE(MvKRNHUD, MvHUD)

MvKRNHUD::MvKRNHUD() : hudOwner(-1) {}

MvKRNHUD::~MvKRNHUD() {}

void MvKRNHUD::Serialize(MvBin& bin) { MvHUD::Serialize(bin); }

bool MvKRNHUD::Init() {
  MvHUD::Init();
  // The game cursor's statics name the four cursors by their indices.
  int* const indices[] = {&MvKRNCursor::muiBase, &MvKRNCursor::muiNoClick, &MvKRNCursor::muiPickup,
                          &MvKRNCursor::muiMelee};
  for (int i = 0; i < 4; ++i) {
    *indices[i] = AddCursor(MvStringT<char>(kCursors[i].texture), kCursors[i].hot, kCursors[i].hot);
  }

  mHUDColour = MvARGB(255, 255, 255, 255);
  if (hudOwner != -1 && EngineAlive()) {
    MvApplication* app = Engine().App();
    MvMap* map = app ? app->Map() : nullptr;
    // A bad id gives the map's null object, which is no actor.
    MvGameObj* owner = map ? map->GetObject(hudOwner) : nullptr;
    MvActor* actor = owner ? static_cast<MvActor*>(owner->SafeCast(&MvActor::Type)) : nullptr;
    if (actor) mHUDColour = actor->getHUDColour();
  }
  return true;
}

int MvKRNHUD::AddCursor(const MvStringT<char>& texture, float hotX, float hotY) {
  return AddCursorOfClass("MvKRNCursor", texture, hotX, hotY);
}
