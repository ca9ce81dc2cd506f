/*
 * Implements the mutator world object. Step counts a timed mutator down and calls Remove when its
 * time runs out. Apply and Remove keep the creature's id list and mutatedId in step. Both look the
 * creature up through GetMutated, so once the creature is gone Remove skips LostMutator and only
 * destroys. ParseCmdLine splits the parameter text for ParseSpawnParams, and the two draw methods
 * build icon and shader names from the object name. Remove always ends in Destroy, which empties
 * the parameters.
 */
#include "game/world/MvKRNMutator.h"

#include "core/MvBin.h"
#include "engine/MvObjectMgr.h"
#include "engine/render/MvBillboard.h"
#include "engine/render/MvEffector.h"
#include "engine/render/MvFont.h"
#include "engine/render/MvRenderBase.h"
#include "game/world/MvKRNActor.h"
#include "game/world/MvKRNMath.h"

#include <string>

MV_IMPLEMENT_SPAWNABLE(MvKRNMutator, MvGameObj)

MvKRNMutator::MvKRNMutator() : duration(10.0f), mutatedId(-1), iconEffector(-1), isPublic(false) {}

// In a destructor the derived overrides are already gone, so this class's Destroy runs either way:
// it clears the parameters, then the base part.
MvKRNMutator::~MvKRNMutator() { MvKRNMutator::Destroy(); }

void MvKRNMutator::Step(float dt) {
  if (duration > 0.0f) {
    duration -= dt;
    // Remove runs only once, because duration is then 0 or less and later steps skip the
    // countdown. For example, 0.5 with dt 0.6 becomes -0.1 and is removed.
    if (duration <= 0.0f) Remove();
  }
  Super::Step(dt);
}

void MvKRNMutator::Destroy() {
  ClearSpawnParams();
  Super::Destroy();
}

void MvKRNMutator::Serialize(MvBin& bin) {
  Super::Serialize(bin);
  // Loading reads these fields back in this same order after the base part.
  bin << duration << mutatedId;
  spawnParams.Serialize(bin);
}

MvKRNActor* MvKRNMutator::GetMutated() const {
  MvObjectMgr* objects = MvObjectMgr::Running();
  if (!objects || mutatedId < 0) return nullptr;
  MvGameObj* object = objects->GetObject(mutatedId);
  if (!object || !object->IsValid()) return nullptr;
  return static_cast<MvKRNActor*>(object->SafeCast(&MvKRNActor::Type));
}

bool MvKRNMutator::Apply(MvKRNActor* actor) {
  if (GetMutated()) Remove();
  // A null actor leaves the mutator detached and still reports success.
  if (!actor) return true;
  mutatedId = actor->GetID();
  actor->AddMutator(GetID());
  SetOwner(actor->GetID());
  return true;
}

void MvKRNMutator::Remove() {
  if (MvKRNActor* actor = GetMutated()) {
    actor->LostMutator(GetID());
    // -1 names no creature; 0 is a real object id (often the player's).
    mutatedId = -1;
  }
  Destroy();
}

void MvKRNMutator::OwnerTakeDMG(MvKRNDamage& damage) {}

void MvKRNMutator::OwnerAttacks(MvKRNActor* target, bool touch, MvKRNDamage& damage) {}

bool MvKRNMutator::CanApplyOther(const MvStringT<char>& command) { return true; }

void MvKRNMutator::ParseSpawnParams() {}

void MvKRNMutator::ParseCmdLine(MvStringT<char>& params) {
  spawnParams.RemoveAll();
  // An empty string may have no buffer, so "" stands in for the scan.
  const char* text = params.c_str() ? params.c_str() : "";
  const int length = params.GetLength();
  int start = 0;
  // Going up to length itself emits the part after the last comma. "a,,b" gives "a", "", "b", and
  // empty text gives one empty part.
  for (int i = 0; i <= length; ++i) {
    if (i == length || text[i] == ',') {
      std::string part(text + start, static_cast<size_t>(i - start));
      spawnParams.Add(MvStringT<char>(part.c_str()));
      start = i + 1;
    }
  }
  ParseSpawnParams();
}

// 2.9 shows as 2 and 0.5 as 0, so DrawDuration hides the number in the last second.
int MvKRNMutator::GetDurationSECs() { return mvKRNTruncToInt(duration); }

void MvKRNMutator::DrawIcon(MvRenderBase* const render, float x, float y, float w, float h) {
  if (!render) return;
  // The value is -1 before the first load and 0 after a failed one. Both retry the load on every
  // draw.
  if (iconEffector <= 0) {
    MvEffectorMgr* effects = render->FXMgr();
    iconEffector = 0;
    if (effects) {
      const MvStringT<char> objectName(GetName());
      iconEffector = effects->LoadIcon(MvStringT<char>("Textures\\icons\\mutators\\") + objectName + ".tga",
                                       MvStringT<char>("Shader") + objectName);
    }
  }
  if (iconEffector > 0) {
    render->DrawSprite(x, y, w, h, static_cast<uint32_t>(iconEffector), 0.001f, MvARGB(255, 255, 255, 255), 0.0f,
                       0.001f, 0.001f, 0.999f, 0.999f);
  }
  DrawDuration(render, x + 0.9f * w, y + 0.9f * h);
}

void MvKRNMutator::DrawDuration(MvRenderBase* const render, float x, float y) {
  if (!render || GetDurationSECs() <= 0) return;
  MvFontMgr* fonts = render->FontMgr();
  // SizeUp is undone by SizeDown so that later text keeps the old size.
  if (fonts) fonts->SizeUp(1);
  render->DrawTextf(x, y, MvARGB(255, 255, 255, 255), FFF_Centre, "%i", GetDurationSECs());
  if (fonts) fonts->SizeDown(1);
}

bool MvKRNMutator::DrawBillboard(MvRenderBase* render, MvBillboard& billboard, const MvVector& position,
                                 float size) {
  if (!isPublic) return false;
  const MvStringT<char> objectName(GetName());
  billboard.SetEffector(MvStringT<char>("Shader") + objectName + "BB",
                        MvStringT<char>("Textures\\icons\\mutators\\") + objectName + ".tga");
  billboard.ScaleX() = size;
  billboard.ScaleY() = size;
  billboard.Location() = position;
  billboard.Draw(render);
  return true;
}
