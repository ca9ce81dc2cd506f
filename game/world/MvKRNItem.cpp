/*
 * Implements the carried item: it reads its use effects, charges, use sound, stack and compound
 * settings from a script section, saves them, and runs the use path. Use plays the sound and hands
 * over to ConsumeCharge. ConsumeCharge either applies every use effect and spends one charge or,
 * once no charges are left, takes the item out of the user's inventory and destroys it.
 * ReleaseBeforeDestroy runs before each destruction, so worn equipment comes off its wearer first.
 * The static helpers read lists and texts through the engine's script daemon.
 */
#include "game/world/MvKRNItem.h"

#include <memory>
#include <new>

#include "core/MvBin.h"
#include "core/mvLog.h"
#include "core/mvRuntime.h"
#include "engine/MvEngine.h"
#include "engine/MvObjectMgr.h"
#include "engine/MvScriptDaemon.h"
#include "game/world/MvKRNActor.h"
#include "game/world/MvKRNEquipment.h"
#include "game/world/MvKRNMath.h"

MV_IMPLEMENT_SPAWNABLE(MvKRNItem, MvDemoEntity)

MvKRNItem::MvKRNItem() : charges(-1), stackSize(-1), compoundSize(0) {}

MvKRNItem::~MvKRNItem() { MvKRNItem::Destroy(); }

void MvKRNItem::Destroy() {
  EmptyUseEffectsList();
  MvDemoEntity::Destroy();
}

void MvKRNItem::LoadScript(const char* const section, MvCfgFile* file) {
  MvDemoEntity::LoadScript(section, file);
  MvScriptDaemon* daemon = Engine().Script();
  // The entity part is read even without a file or script daemon; only the item keys below need
  // them.
  if (!file || !daemon || !section) return;

  LoadScriptList(useEffects, section, file, "UseEffects");
  float number = 0.0f;
  if (daemon->LoadProperty(number, section, file, "Charges")) charges = mvKRNTruncToInt(number);
  MvStringT<char> value;
  if (LoadItemText(value, section, file, "UseSound")) {
    CreateSound(value, useSound);
  } else {
    CreateSound(MvStringT<char>("Sounds\\pickup.wav"), useSound);
  }
  // StackSize and CompoundSize keep their constructor defaults (-1 and 0) when their keys are
  // missing.
  int whole = 0;
  if (daemon->LoadProperty(whole, section, file, "StackSize")) stackSize = whole;
  // A type name that does not fit is refused: cut, it could name another type.
  if (daemon->LoadProperty(value, section, file, "CompoundOf")) {
    if (value.GetLength() > kMaxItemText) {
      mvLogPrintf("WARNING: CompoundOf of %s is longer than %i characters and is ignored", section,
                  static_cast<int>(kMaxItemText));
    } else {
      compoundOf = value;
    }
  }
  if (daemon->LoadProperty(whole, section, file, "CompoundSize")) compoundSize = whole;
}

// Loading reads the fields in the order saving writes them. The use sound is not written, so after
// a load it exists only once LoadScript has run.
void MvKRNItem::Serialize(MvBin& bin) {
  MvDemoEntity::Serialize(bin);
  useEffects.Serialize(bin);
  bin << charges;
  bin << stackSize;
  compoundOf.Serialize(bin);
  bin << compoundSize;
}

// Trace: with charges 1, ConsumeCharge applies the effects and leaves 0, so the item is
// unequipped, destroyed and true is returned. With 3, it leaves 2 and false is returned.
bool MvKRNItem::Use(MvKRNActor* user) {
  PlayAt(useSound, user);
  ConsumeCharge(user);
  if (charges > 0) return false;
  // Equipment is taken off first so that its limbs and effects go with it.
  ReleaseBeforeDestroy(user);
  Destroy();
  return true;
}

void MvKRNItem::ApplyUseEffects(MvKRNActor* user) {
  if (!user) return;
  // Index loop re-reading the count: an effect may change this item.
  for (int i = 0; i < useEffects.GetCount(); ++i) {
    const MvStringT<char> effect = useEffects[i];
    user->ApplyMutator(effect, false);
  }
}

void MvKRNItem::AddUseEffect(const MvStringT<char>& effect) { useEffects.Add(effect); }

// Charges of 0 or below, including the -1 default, mean the item is spent at once, and no use
// effects are applied.
bool MvKRNItem::ConsumeCharge(MvKRNActor* user) {
  if (charges <= 0) {
    // Removal from the inventory comes before Destroy, while id still names this item.
    if (user) user->Inventory().RemoveItemByID(id);
    ReleaseBeforeDestroy(user);
    Destroy();
    return true;
  }
  if (user) ApplyUseEffects(user);
  charges -= 1;
  return false;
}

void MvKRNItem::EmptyUseEffectsList() { useEffects.RemoveAll(); }

void MvKRNItem::ReleaseBeforeDestroy(MvKRNActor* user) {
  // SafeCast gives null for an item that is not equipment, so a plain item returns here at once.
  MvKRNDemoEquipment* equipment = static_cast<MvKRNDemoEquipment*>(SafeCast(&MvKRNDemoEquipment::Type));
  if (!equipment || !equipment->IsEquipped() || !IsValid()) return;
  MvKRNActor* wearer = nullptr;
  // The wielder recorded on the equipment is preferred; the user passed in is only the fallback
  // when no creature is found for that id.
  if (MvObjectMgr* world = MvObjectMgr::Running()) {
    MvGameObj* object = world->GetObject(equipment->GetWielderID());
    if (object->IsValid()) wearer = static_cast<MvKRNActor*>(object->SafeCast(&MvKRNActor::Type));
  }
  if (!wearer) wearer = user;
  if (wearer) equipment->Unequip(wearer);
}

bool MvKRNItem::LoadScriptList(TDArray<MvStringT<char>>& out, const char* section, MvCfgFile* file,
                               const char* key) {
  MvScriptDaemon* daemon = Engine().Script();
  if (!daemon) return false;
  int count = 0;
  // The size is checked before allocating, so a count read from the file never allocates more than
  // kMaxListCount strings.
  if (!daemon->LoadPropertyListSize(section, file, key, count) || count < 1 ||
      count > MvScriptDaemon::kMaxListCount) {
    return false;
  }
  // With nothrow, a failed allocation gives null and the function returns false instead of
  // throwing.
  std::unique_ptr<MvStringT<char>[]> values(new (std::nothrow) MvStringT<char>[static_cast<size_t>(count)]);
  if (!values || !daemon->LoadPropertyList(values.get(), count, section, file, key)) return false;
  // Out is emptied only after the whole list has been read, so a failed read leaves it as it was.
  out.RemoveAll();
  for (int i = 0; i < count; ++i) out.Add(values[i]);
  return true;
}

bool MvKRNItem::LoadItemText(MvStringT<char>& value, const char* section, MvCfgFile* file, const char* key) {
  MvScriptDaemon* daemon = Engine().Script();
  if (!daemon) return false;
  // Room for kMaxItemText characters plus the terminator.
  char text[kMaxItemText + 1];
  if (!daemon->LoadProperty(text, section, file, key)) return false;
  value = MvStringT<char>(text);
  return true;
}

MvStringT<char> MvKRNItem::DecimalText(int value) {
  // Sixteen bytes hold the longest base-10 int, e.g. -2147483648 is 11 characters plus the
  // terminator.
  char text[16];
  mvItoA(value, text, 10);
  return MvStringT<char>(text);
}

void MvKRNItem::PlayAt(const MvAudioID& sound, MvGameObj* where) {
  MvAudioMgrBase* audio = Engine().Audio();
  if (!audio || !where || !sound.Ready()) return;
  audio->PlayAudio3D(sound, where->Location());
}
