// MvKRNActor: fields, script, lifecycle, walking, targets, drawing, saving
// and the mutator list.
#include "game/world/MvKRNActor.h"

#include <cmath>
#include <string>
#include <vector>

#include "core/MvBin.h"
#include "core/mvLog.h"
#include "engine/MvEngine.h"
#include "engine/MvObjectMgr.h"
#include "engine/MvPickup.h"
#include "engine/MvScriptDaemon.h"
#include "engine/render/MvRenderBase.h"
#include "game/world/MvKRNMap.h"
#include "game/world/MvKRNMutator.h"
#include "game/world/MvKRNWidget.h"

MV_IMPLEMENT_SPAWNABLE(MvKRNActor, MvActor)

const float MvKRNActor::cfDmgFlyupMaxDur = 1.0f;
const float MvKRNActor::cfDmgFlyupMaxRise = 0.06f;

namespace {

// The running map's object of that id, or null (also for the null object).
MvGameObj* LookUp(int id) {
  MvObjectMgr* objects = MvObjectMgr::Running();
  if (!objects || id < 0) return nullptr;
  MvGameObj* object = objects->GetObject(id);
  return object && object->IsValid() ? object : nullptr;
}

// The text before the first "(", or the whole text when there is none.
std::string NameBeforeParams(const char* text) {
  const std::string whole(text ? text : "");
  const size_t bracket = whole.find('(');
  return bracket == std::string::npos ? whole : whole.substr(0, bracket);
}

int ClampInt(int value, int lo, int hi) { return value < lo ? lo : (value > hi ? hi : value); }

}  // namespace

MvBin& operator<<(MvBin& bin, MvKRNLimb& limb) {
  bin << limb.name;
  bin << limb.occupied;
  bin << limb.equipmentId;
  return bin;
}

MvKRNActor::MvKRNActor()
    : attackRange(0.0f),
      strength(1.0f),
      hitProbability(1.0f),
      armourClass(0.0f),
      touchWeapon(-1),
      xpWorth(0),
      iq(1),
      attackTimer(0.0f),
      deathHandled(false) {
  // The ground speed belongs to a base class, so it is set in the body rather than in the
  // initialiser list.
  groundSpeed = 100.0f;
}

// Destroy empties every list it walks, so a second call after an earlier Destroy finds nothing
// more to destroy.
MvKRNActor::~MvKRNActor() { MvKRNActor::Destroy(); }

// ---- Lifecycle ------------------------------------------------------------------

bool MvKRNActor::Init() {
  MvGameObj::Init();
  SetPhysics(true);
  touchWeapon = -1;
  touchWeaponType = MvStringT<char>();
  inventory.Init();
  xpWorth = 0;
  return true;
}

void MvKRNActor::PostInit() {
  MvGameObj::PostInit();
  // The carrier is set before the loading check, so a creature read from a save still owns its
  // restored inventory.
  inventory.SetCarrier(GetID());
  // A creature read from a save gets its items and effects back from the
  // saved inventory and mutator list; spawning them here would double them.
  MvKRNMap* map = krnMap();
  if (map && map->IsLoading()) return;
  SpawnStartEquipment();
  SpawnFeats();
}

void MvKRNActor::AddStates() {
  AddState("MvKRNStateAttack");
  AddState("MvKRNStateNormal");
  ChangeToState(MvStringT<char>("MvKRNStateNormal"));
}

void MvKRNActor::Destroy() {
  // Without a running object manager no mutator id can be looked up, so the list is only emptied
  // and nothing is destroyed.
  if (MvObjectMgr::Running()) {
    for (int i = 0; i < mutators.GetCount(); ++i) {
      if (MvKRNMutator* mutator = GetMutatorAt(i)) mutator->Destroy();
    }
  }
  mutators.RemoveAll();
  anatomy.RemoveAll();
  canCarry.RemoveAll();
  startEquipment.RemoveAll();
  special.RemoveAll();
  touchWeapon = -1;
  touchWeaponType = MvStringT<char>();
  MvDemoEntity::Destroy();
}

void MvKRNActor::DoPhysics(float dt) {}

MvStringT<char> MvKRNActor::GetTooltip() { return tooltip; }

void MvKRNActor::SpawnFeats() {
  // The list is copied: an effect may change the creature's lists.
  const TDArray<MvStringT<char>> feats(special);
  // Each feat becomes permanent (duration -1). For example, special ["Haste(3)"] yields one
  // mutator named "MUTHaste(3)".
  for (int i = 0; i < feats.GetCount(); ++i) ApplyMutator(feats[i], true);
}

int MvKRNActor::AddToInventory(int id) { return inventory.AddItem(id); }

void MvKRNActor::SetAttackRange(float cells) {
  MvKRNMap* map = krnMap();
  // For example, 2 cells on a grid scale of 128 are stored as 256 world units.
  attackRange = cells * (map ? map->GridScale() : 128.0f);
}

// ---- Script -------------------------------------------------------------------

void MvKRNActor::LoadScript(const char* const section, MvCfgFile* file) {
  MvActor::LoadScript(section, file);
  MvScriptDaemon* daemon = Engine().Script();
  // Without a file, a daemon or a section, only the actor's base keys have been read.
  if (!file || !daemon || !section) return;

  int count = 0;
  // The size is read first so the array can be filled with count empty strings; &names[0] needs
  // count above 0. The anatomy is replaced only when the whole list reads, and every new limb
  // starts free.
  if (daemon->LoadPropertyListSize(section, file, "Anatomy", count) && count > 0) {
    TDArray<MvStringT<char>> names;
    for (int i = 0; i < count; ++i) names.Add(MvStringT<char>());
    if (daemon->LoadPropertyList(&names[0], count, section, file, "Anatomy")) {
      anatomy.RemoveAll();
      for (int i = 0; i < count; ++i) anatomy.Add(MvKRNLimb(names[i]));
    }
  }

  // Replaces list with the key's entries when the key is present.
  auto readList = [&](const char* key, TDArray<MvStringT<char>>& list) {
    int n = 0;
    if (!daemon->LoadPropertyListSize(section, file, key, n) || n < 1) return;
    TDArray<MvStringT<char>> values;
    for (int i = 0; i < n; ++i) values.Add(MvStringT<char>());
    if (daemon->LoadPropertyList(&values[0], n, section, file, key)) list = values;
  };
  readList("CanCarry", canCarry);

  float toHit = 0.0f;
  if (daemon->LoadProperty(toHit, section, file, "ToHit")) {
    // ToHit is clamped to 0..20. For example, 25 becomes 20 and -2 becomes 0; a missing key keeps
    // the current value.
    hitProbability = toHit < 0.0f ? 0.0f : (toHit > 20.0f ? 20.0f : toHit);
  }
  int value = 0;
  // ClampInt bounds XP and IQ to 0..50. For example, XP 75 is stored as 50.
  if (daemon->LoadProperty(value, section, file, "XP")) xpWorth = ClampInt(value, 0, 50);
  if (daemon->LoadProperty(value, section, file, "IQ")) iq = ClampInt(value, 0, 50);

  readList("StartEquip", startEquipment);
  readList("Special", special);

  MvStringT<char> touch;
  if (daemon->LoadProperty(touch, section, file, "Touch")) {
    // A type name cut short could name another type: refused instead.
    if (touch.GetLength() > kMaxScriptText) {
      mvLogPrintf("WARNING: Touch weapon type too long in %s", section);
    } else {
      touchWeaponType = touch;
    }
  }

  int colourCount = 0;
  // The channels default to 255 each; a failed read of four entries falls back to those defaults.
  int channels[4] = {255, 255, 255, 255};
  if (daemon->LoadPropertyListSize(section, file, "HUDColour", colourCount)) {
    if (colourCount == 4) {
      if (!daemon->LoadPropertyList(channels, 4, section, file, "HUDColour")) {
        channels[0] = channels[1] = channels[2] = channels[3] = 255;
      }
    } else {
      mvLogPrintf("WARNING: HUDColour of %s needs four entries", section);
    }
  }
  // hudColour is assigned even when the key is absent, so a creature without HUDColour always gets
  // (255, 255, 255, 255).
  hudColour = MvARGB(channels[0], channels[1], channels[2], channels[3]);
}

// ---- Step, walking and targets ------------------------------------------------

void MvKRNActor::Step(float dt) {
  MvGameObj::Step(dt);
  // A creature that died in its own state step is not walked further.
  if (!IsValid()) return;
  // The timer only grows here; the attack check is what takes time off it.
  attackTimer += dt;

  // A target that is an entity and is touched counts as reached. Any other target is re-pathed to
  // its current location on each step, so a moving target is followed and a non-entity target is
  // never reached.
  if (MvGameObj* target = GetTargetObj()) {
    MvDemoEntity* entity = static_cast<MvDemoEntity*>(target->SafeCast(&MvDemoEntity::Type));
    if (entity && IsTouching(entity)) {
      ReachedTargetObj();
    } else {
      PathTo(target->Location());
    }
  }

  const MvVector toTarget = pathTarget - Location();
  const float distance = toTarget.Size();
  // The creature walks only while farther than its radius (drawScale.x). The step is capped at the
  // distance, so it never overshoots. For example, speed 100 and dt 0.05 give a step of 5; at
  // distance 3 the step is 3. A negative speed counts as 0.
  if (distance > drawScale.x) {
    const float speed = groundSpeed > 0.0f ? groundSpeed : 0.0f;
    float step = speed * dt;
    if (step > distance) step = distance;
    const MvVector wanted = Location() + toTarget.Unit() * step;
    // The map's trace clips the move against walls at the creature's radius. Without a map the
    // creature does not move.
    if (MvKRNMap* map = krnMap()) {
      MvVector end = wanted;
      int depth = 0;
      map->Trace(Location(), wanted, drawScale.x, collideFlags, end, depth, this);
      Location() = end;
    }
  }

  for (int i = 0; i < dmgFlyups.GetCount(); ++i) {
    // Expired entries are not removed; Draw skips any entry whose time is 0 or below.
    if (dmgFlyups[i].time > 0.0f) dmgFlyups[i].time -= dt;
  }
}

bool MvKRNActor::PathTo(const MvVector& dest) {
  MvVector aim = dest;
  // dest's height is always replaced, so only x and z of the destination matter.
  aim.y = GetMutator(MvStringT<char>("MUTFlying"), true) ? 128.0f : drawScale.y;
  const MvVector here = Location();
  // The comparison uses dest, not aim; an exact match takes the aim without a trace.
  if (dest.x == here.x && dest.y == here.y && dest.z == here.z) {
    pathTarget = aim;
    return true;
  }
  // The trace runs only when the aim changes. When the trace fails, the previous path target
  // stays, yet true is still returned.
  const bool differs = aim.x != pathTarget.x || aim.y != pathTarget.y || aim.z != pathTarget.z;
  if (differs) {
    MvKRNMap* map = krnMap();
    if (map && map->CellTrace(&here, &aim)) pathTarget = aim;
  }
  return true;
}

bool MvKRNActor::CanSee(MvDemoEntity* entity) const {
  if (!entity || !entity->GetVisible()) return false;
  MvKRNMap* map = krnMap();
  if (!map) return false;
  const MvVector from = Location();
  const MvVector to = entity->Location();
  // The trace runs between the two locations as they are, without the height adjustment PathTo
  // applies.
  return map->CellTrace(&from, &to);
}

void MvKRNActor::HeadForTargetObj(int id) {
  MvGameObj* object = LookUp(id);
  if (!object) {
    StopPathing();
    targetObj = -1;
    return;
  }
  MvKRNActor* creature = static_cast<MvKRNActor*>(object->SafeCast(&MvKRNActor::Type));
  // Heading for a pickup, a widget or another creature leaves the attack state.
  if (!(creature && IsAttacking(creature))) ChangeToState(MvStringT<char>("MvKRNStateNormal"));
  targetObj = id;
}

void MvKRNActor::ReachedTargetObj() {
  MvGameObj* target = GetTargetObj();
  if (!target) {
    mvLogPrintf("WARNING: Actor reached invalid object. Please report.");
  } else if (MvPickup* pickup = static_cast<MvPickup*>(target->SafeCast(&MvPickup::Type))) {
    pickup->PickedUp(this);
  } else if (MvKRNWidget* widget = static_cast<MvKRNWidget*>(target->SafeCast(&MvKRNWidget::Type))) {
    widget->UsedBy(this);
  }
  // The target is cleared in every case, so the next Step does not reach it again.
  targetObj = -1;
}

bool MvKRNActor::CanCarry(MvStringT<char>& type) {
  MvKRNMap* map = krnMap();
  // The type's ancestors, in chain order, for every entry of the list;
  // looped when the chain runs on after them (it has come back to a type it
  // passed).
  static const std::vector<std::string> kNone;
  const std::vector<std::string>* ancestors = &kNone;
  bool looped = false;
  // The ancestor chain is fetched once, and only when a map, a type name and a non-empty list are
  // all present.
  if (map && type.GetLength() > 0 && canCarry.GetCount() > 0) {
    ancestors = &map->GetObjCfg().GetAncestors(type.c_str(), looped);
  }
  for (int i = 0; i < canCarry.GetCount(); ++i) {
    // An exact name match is checked first for each entry, even without a map.
    if (type == canCarry[i]) return true;
    if (!map || type.GetLength() == 0) continue;
    const char* carried = canCarry[i].GetLength() > 0 ? canCarry[i].c_str() : "";
    for (const std::string& ancestor : *ancestors) {
      if (ancestor == carried) return true;
    }
    // A looped chain returns false after the first entry that fails both checks, so later entries
    // are not tried.
    if (looped) {
      map->GetObjCfg().ReportLoop(type.c_str());
      return false;
    }
  }
  return false;
}

// ---- Drawing ------------------------------------------------------------------

void MvKRNActor::Draw(MvRenderBase* const render) {
  MvDemoEntity::Draw(render);
  if (!render) return;
  for (int i = 0; i < dmgFlyups.GetCount(); ++i) {
    // The fly-up is copied; drawing does not change the stored entry.
    const MvKRNDmgFlyup flyup = dmgFlyups[i];
    if (flyup.time <= 0.0f) continue;
    float x = 0.0f;
    float y = 0.0f;
    // The text is anchored at the top of the creature (drawScale.y above its location) and skipped
    // when projection fails.
    if (!render->Project(Location() + MvVector(0.0f, drawScale.y, 0.0f), x, y)) continue;
    // The text rises linearly with elapsed time. For example, with 0.5 s left of 1.0 it sits 0.03
    // of the screen above its start.
    y -= (cfDmgFlyupMaxDur - flyup.time) / cfDmgFlyupMaxDur * cfDmgFlyupMaxRise;
    // A value of 0 is drawn as "MISS" in half-transparent white instead of the packet's own text.
    if (flyup.value != 0) {
      render->DrawTextf(x, y, flyup.colour, FFF_Left, "%s", flyup.text.c_str() ? flyup.text.c_str() : "");
    } else {
      render->DrawTextf(x, y, MvARGB(128, 255, 255, 255), FFF_Left, "%s", "MISS");
    }
  }
  DrawMutators(render);
}

void MvKRNActor::DrawMutators(MvRenderBase* const render) {
  // The first mark sits 22 units above the head and each next mark 44 higher. Free or invalid
  // entries leave no gap.
  MvVector position = Location() + MvVector(0.0f, drawScale.y + 22.0f, 0.0f);
  for (int i = 0; i < mutators.GetCount(); ++i) {
    MvKRNMutator* mutator = GetMutatorAt(i);
    if (!mutator) continue;
    mutator->DrawBillboard(render, mutatorBillboard, position + drawOffset, 22.0f);
    position = position + MvVector(0.0f, 44.0f, 0.0f);
  }
}

// ---- Saving ---------------------------------------------------------------------
// After the actor part: attack range, strength, hit probability, armour
// class (float32 each), touch weapon id (int32), attack timer (float32),
// mutator ids (array of int32), the inventory, the anatomy (array of limbs),
// can-carry, start-equipment and special lists (arrays of strings), touch
// weapon type (string).

void MvKRNActor::Serialize(MvBin& bin) {
  // The same sequence both writes and reads, so its order is the save form: changing it breaks
  // existing saves.
  MvActor::Serialize(bin);
  bin << attackRange << strength << hitProbability << armourClass;
  bin << touchWeapon;
  bin << attackTimer;
  mutators.Serialize(bin);
  inventory.Serialize(bin);
  anatomy.Serialize(bin);
  canCarry.Serialize(bin);
  startEquipment.Serialize(bin);
  special.Serialize(bin);
  touchWeaponType.Serialize(bin);
  if (!bin.IsLoading()) return;
  // Any negative id read back is normalised to -1, the "no touch weapon" value.
  if (touchWeapon < 0) touchWeapon = -1;
  // A timer that is not a number, endless or negative would stop the
  // creature's blows for good; it starts again from 0.
  if (!std::isfinite(attackTimer) || attackTimer < 0.0f) {
    mvLogPrintf("WARNING: Loaded attack timer %f of %s is not usable; it starts from 0",
                static_cast<double>(attackTimer), GetName());
    attackTimer = 0.0f;
  }
}

// ---- Mutator list -----------------------------------------------------------------

MvKRNMutator* MvKRNActor::GetMutatorAt(int i) const {
  // Ids of 0 or below are rejected before lookup, so both free entries and id 0 give null.
  if (i < 0 || i >= mutators.GetCount() || mutators[i] <= 0) return nullptr;
  MvGameObj* object = LookUp(mutators[i]);
  return object ? static_cast<MvKRNMutator*>(object->SafeCast(&MvKRNMutator::Type)) : nullptr;
}

bool MvKRNActor::ApplyMutator(const MvStringT<char>& command, bool permanent) {
  // A command with parameters must close them as its last character;
  // anything else would lose or invent parameter text.
  const std::string text(command.GetLength() > 0 ? command.c_str() : "");
  if (text.empty()) {
    mvLogPrintf("WARNING: Empty mutator command");
    return false;
  }
  const size_t open = text.find('(');
  const size_t close = text.find(')');
  // For example, "Slow" and "Haste(3)" pass. "Haste(3)x" fails because the text does not end with
  // ")", and "Haste)" and ")(" fail because ")" is out of place.
  if ((open != std::string::npos && text.back() != ')') || (close != std::string::npos && close < open) ||
      (open == std::string::npos && close != std::string::npos)) {
    mvLogPrintf("WARNING: Malformed mutator command %s", text.c_str());
    return false;
  }
  MvKRNMap* map = krnMap();
  MvStringT<char> params;
  // SpawnMutator fills params with the command's parameter text, which is parsed below.
  MvGameObj* spawned = map ? map->SpawnMutator(command, params) : nullptr;
  MvKRNMutator* mutator = spawned ? static_cast<MvKRNMutator*>(spawned->SafeCast(&MvKRNMutator::Type)) : nullptr;
  // A spawned object that is not a mutator is destroyed and deleted here, since nothing else will
  // hold it.
  if (!mutator) {
    if (spawned) {
      spawned->Destroy();
      delete spawned;
    }
    mvLogDebugPrintf("ERROR: Failed to spawn mutator %s", command.c_str() ? command.c_str() : "");
    return false;
  }
  mutator->Init();
  // The "MUT" prefix is what RemovePermanentMutator, GetMutator("MUTFlying") in PathTo and
  // CountTimesMutatedBy match against.
  mutator->SetName(MvStringT<char>("MUT") + command);
  // Attached mutators are drawn through DrawMutators instead of by the map.
  mutator->SetDrawnByMap(false);
  if (params.GetLength() > 0) mutator->ParseCmdLine(params);
  if (permanent) mutator->SetDuration(-1.0f);
  // The mutator joins the map before the veto pass; a veto destroys it again.
  map->AddObject(mutator);

  // A hook may change the list: the count is read on every pass.
  for (int i = 0; i < mutators.GetCount(); ++i) {
    if (mutators[i] < 0) continue;
    MvGameObj* object = LookUp(mutators[i]);
    MvKRNMutator* other = object ? static_cast<MvKRNMutator*>(object->SafeCast(&MvKRNMutator::Type)) : nullptr;
    // The new mutator itself is skipped in case it is already listed. A single veto from any
    // attached mutator cancels the whole application.
    if (other && other != mutator && !other->CanApplyOther(command)) {
      mutator->Destroy();
      return false;
    }
  }
  // Apply runs only after every attached mutator has accepted the command.
  mutator->Apply(this);
  return true;
}

void MvKRNActor::RemoveMutator(const MvStringT<char>& name, bool permanent) {
  // An empty name removes nothing.
  if (name.GetLength() == 0) return;
  if (permanent) {
    RemovePermanentMutator(name);
  } else {
    RemoveMutatorTypes(name);
  }
}

void MvKRNActor::RemovePermanentMutator(const MvStringT<char>& command) {
  // For example, command "Haste(3)" looks for "MUTHaste(3)" with duration -1, and only the first
  // match is removed.
  const MvStringT<char> wanted = MvStringT<char>("MUT") + command;
  for (int i = 0; i < mutators.GetCount(); ++i) {
    MvKRNMutator* mutator = GetMutatorAt(i);
    if (mutator && MvStringT<char>(mutator->GetName()) == wanted && mutator->GetDuration() == -1.0f) {
      mutator->Remove();
      return;
    }
  }
}

void MvKRNActor::RemoveMutatorTypes(const MvStringT<char>& name) {
  for (int i = 0; i < mutators.GetCount(); ++i) {
    MvKRNMutator* mutator = GetMutatorAt(i);
    // The name is compared with the whole object name, and permanent mutators (duration -1) are
    // left untouched.
    if (mutator && MvStringT<char>(mutator->GetName()) == name && mutator->GetDuration() != -1.0f) {
      mutator->Remove();
    }
  }
}

void MvKRNActor::AddMutator(int id) {
  // Reusing free entries keeps the list from growing while indices of live entries stay put.
  for (int i = 0; i < mutators.GetCount(); ++i) {
    if (mutators[i] < 0) {
      mutators[i] = id;
      return;
    }
  }
  mutators.Add(id);
}

void MvKRNActor::LostMutator(int id) {
  for (int i = 0; i < mutators.GetCount(); ++i) {
    // Entries are marked free rather than removed, so indices seen by loops in progress stay
    // valid.
    if (mutators[i] == id) mutators[i] = -1;
  }
}

MvKRNMutator* MvKRNActor::GetMutator(const MvStringT<char>& name, bool exact) {
  // When not exact, "MUTHaste(3)" matches "MUTHaste(5)", because both shorten to "MUTHaste".
  const std::string wanted = exact ? std::string(name.c_str() ? name.c_str() : "") : NameBeforeParams(name.c_str());
  for (int i = 0; i < mutators.GetCount(); ++i) {
    MvKRNMutator* mutator = GetMutatorAt(i);
    if (!mutator) continue;
    const std::string have = exact ? std::string(mutator->GetName()) : NameBeforeParams(mutator->GetName());
    if (have == wanted) return mutator;
  }
  return nullptr;
}

unsigned int MvKRNActor::CountTimesMutatedBy(const MvStringT<char>& name) {
  unsigned int count = 0;
  for (int i = 0; i < mutators.GetCount(); ++i) {
    MvKRNMutator* mutator = GetMutatorAt(i);
    // Full names are compared, so "MUTHaste(3)" and "MUTHaste(5)" are counted separately.
    if (mutator && MvStringT<char>(mutator->GetName()) == name) ++count;
  }
  return count;
}
