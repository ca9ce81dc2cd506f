/*
 * Implements wearable items and armour. LoadScript fills the limb, equip-effect and edge lists and
 * the equip sound from an item's script section. Equip and Unequip defer to the wearer's
 * ApplyEquipment and RemoveEquipment, and set the wielder id and equipped flag only when the
 * wearer agrees. Armour overrides both to add or take back its defence, bonus included, on the
 * wearer's armour class.
 */
#include "game/world/MvKRNEquipment.h"

#include "core/MvBin.h"
#include "engine/MvEngine.h"
#include "engine/MvObjectMgr.h"
#include "engine/MvScriptDaemon.h"
#include "game/world/MvKRNActor.h"
#include "game/world/MvKRNMath.h"

MV_IMPLEMENT_SPAWNABLE(MvKRNDemoEquipment, MvKRNItem)
MV_IMPLEMENT_SPAWNABLE(MvKRNArmour, MvKRNDemoEquipment)

namespace {
// The archive version that added the equipment's bonus.
const int kBonusVersion = 263;
}  // namespace

// ---- MvKRNDemoEquipment ---------------------------------------------------------

MvKRNDemoEquipment::MvKRNDemoEquipment() : equipped(false), wielderId(-1), bonus(0) {}

MvKRNDemoEquipment::~MvKRNDemoEquipment() { MvKRNDemoEquipment::Destroy(); }

// Clearing the wielder id means a destroyed item makes GetWielder return null.
void MvKRNDemoEquipment::Destroy() {
  EmptyEquipEffectsList();
  EmptyEquipsOnList();
  equipped = false;
  wielderId = -1;
  MvKRNItem::Destroy();
}

void MvKRNDemoEquipment::LoadScript(const char* const section, MvCfgFile* file) {
  MvKRNItem::LoadScript(section, file);
  // The item's keys are read even without a file, section or script daemon; only the equipment
  // keys need all three.
  if (!file || !Engine().Script() || !section) return;
  LoadScriptList(equipEffects, section, file, "EquipEffects");
  LoadScriptList(equipsOn, section, file, "EquipsOn");
  LoadScriptList(edges, section, file, "Edge");
  MvStringT<char> value;
  if (LoadItemText(value, section, file, "EquipSound")) {
    CreateSound(value, equipSound);
  } else {
    CreateSound(MvStringT<char>("Sounds\\pickup.wav"), equipSound);
  }
}

void MvKRNDemoEquipment::Serialize(MvBin& bin) {
  MvKRNItem::Serialize(bin);
  bin << equipped;
  bin << wielderId;
  // An archive older than version 263 holds no bonus, so loading one leaves the bonus unchanged, 0
  // for a new object.
  if (bin.GetVersion() >= kBonusVersion) bin << bonus;
}

bool MvKRNDemoEquipment::Equip(MvKRNActor* wearer, bool quiet) {
  // Stacking items are never worn.
  if (stackSize >= 1 || !wearer) return false;
  // The sound plays before the wearer's ApplyEquipment decides.
  if (!quiet) PlayAt(equipSound, wearer);
  if (!wearer->ApplyEquipment(this)) return false;
  wielderId = wearer->GetID();
  equipped = true;
  return true;
}

void MvKRNDemoEquipment::ApplyEquipEffects(MvKRNActor* wearer) {
  if (!wearer) return;
  for (int i = 0; i < equipEffects.GetCount(); ++i) {
    const MvStringT<char> effect = equipEffects[i];
    wearer->ApplyMutator(effect, true);
  }
}

void MvKRNDemoEquipment::Unequip(MvKRNActor* wearer) {
  if (!wearer || !wearer->RemoveEquipment(this)) return;
  wielderId = -1;
  equipped = false;
}

void MvKRNDemoEquipment::UnapplyEquipEffects(MvKRNActor* wearer) {
  if (!wearer) return;
  for (int i = 0; i < equipEffects.GetCount(); ++i) {
    const MvStringT<char> effect = equipEffects[i];
    wearer->RemoveMutator(effect, true);
  }
}

MvStringT<char> MvKRNDemoEquipment::GetDisplayText() {
  // Example: bonus 3 and text "Sword" give "+3 Sword"; bonus 0 gives "Sword".
  if (bonus < 1) return GetText();
  return MvStringT<char>("+") + DecimalText(bonus) + MvStringT<char>(" ") + GetText();
}

int MvKRNDemoEquipment::GetNumEdges() { return edges.GetCount(); }

MvStringT<char> MvKRNDemoEquipment::GetEdge(int i) {
  if (i < 0 || i >= edges.GetCount()) return MvStringT<char>("None");
  return edges[i];
}

void MvKRNDemoEquipment::AddEquipEffect(const MvStringT<char>& effect) { equipEffects.Add(effect); }

bool MvKRNDemoEquipment::GetLimbName(int i, MvStringT<char>& out) const {
  if (i < 0 || i >= equipsOn.GetCount()) return false;
  out = equipsOn[i];
  return true;
}

bool MvKRNDemoEquipment::HasEdge(const MvStringT<char>& name) const {
  for (int i = 0; i < edges.GetCount(); ++i) {
    if (edges[i] == name) return true;
  }
  return false;
}

void MvKRNDemoEquipment::EmptyEquipEffectsList() { equipEffects.RemoveAll(); }

void MvKRNDemoEquipment::EmptyEquipsOnList() { equipsOn.RemoveAll(); }

MvKRNActor* MvKRNDemoEquipment::GetWielder() {
  MvObjectMgr* world = MvObjectMgr::Running();
  // An id of -1 or no running object manager gives null without a lookup.
  if (!world || wielderId < 0) return nullptr;
  MvGameObj* object = world->GetObject(wielderId);
  if (!object->IsValid()) return nullptr;
  return static_cast<MvKRNActor*>(object->SafeCast(&MvKRNActor::Type));
}

// ---- MvKRNArmour ----------------------------------------------------------------

MvKRNArmour::MvKRNArmour() : defence(0.0f) {}

MvKRNArmour::~MvKRNArmour() {}

void MvKRNArmour::LoadScript(const char* const section, MvCfgFile* file) {
  MvKRNDemoEquipment::LoadScript(section, file);
  MvScriptDaemon* daemon = Engine().Script();
  if (!file || !daemon || !section) return;
  float number = 0.0f;
  if (daemon->LoadProperty(number, section, file, "Defence")) defence = number;
  // The defence is baked into the text once, at load, so GetDisplayText cuts it off again.
  // Example: "Mail" with defence 3.7 and bonus 0 becomes "Mail (defence 3)".
  SetText(GetText() + MvStringT<char>(" (defence ") + DecimalText(mvKRNTruncToInt(GetDefence())) +
          MvStringT<char>(")"));
}

// Defence is not archived; only LoadScript or SetDefence sets it.
void MvKRNArmour::Serialize(MvBin& bin) { MvKRNDemoEquipment::Serialize(bin); }

bool MvKRNArmour::Equip(MvKRNActor* wearer, bool quiet) {
  const bool done = MvKRNDemoEquipment::Equip(wearer, quiet);
  // A refused or stacking armour leaves the armour class unchanged.
  if (done && wearer) wearer->SetArmourClass(wearer->GetArmourClass() + GetDefence());
  return done;
}

void MvKRNArmour::Unequip(MvKRNActor* wearer) {
  if (!wearer) return;
  // The defence is taken back only when the armour really came off.
  const bool wasEquipped = equipped;
  MvKRNDemoEquipment::Unequip(wearer);
  if (wasEquipped && !equipped) wearer->SetArmourClass(wearer->GetArmourClass() - GetDefence());
}

MvStringT<char> MvKRNArmour::GetDisplayText() {
  if (bonus < 1) return GetText();
  MvStringT<char> text = MvStringT<char>("+") + DecimalText(bonus) + MvStringT<char>(" ") + GetText();
  // The search starts at index 3, past a "+N " prefix with a one-digit bonus. The stored defence
  // part is replaced by a fresh figure. Example: bonus 2 and defence 3.7 give "(defence 5)".
  const int cut = text.Find(MvStringT<char>("("), 3);
  if (cut > 0) text = text(0, cut);
  return text + MvStringT<char>(" (defence ") + DecimalText(mvKRNTruncToInt(GetDefence())) + MvStringT<char>(")");
}
