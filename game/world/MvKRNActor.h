// The creature of the game framework: every monster and the player is one.
//
// MvKRNActor extends the engine's actor with fighting values (strength, hit
// probability, armour class, attack range), an IQ, the experience it is
// worth, a named anatomy on which equipment is worn, an inventory of 20
// slots, a list of attached mutators (timed effects), the item types it may
// carry, the items it starts with, permanent effects it is born with, a
// natural touch weapon, and floating damage numbers drawn above it. It walks
// in straight lines towards its path target and runs two states, normal and
// attack (MvKRNActorStates.h).
//
// The operations are implemented in three files: MvKRNActor.cpp (fields,
// script, walking, targets, drawing, saving, the mutator list),
// MvKRNActorCombat.cpp (attacks and damage) and MvKRNActorEquipment.cpp
// (anatomy, weapons, start equipment).
//
// The order of the virtual operations below is a binary contract with the
// content library and the player: never reorder, insert or remove one.
#pragma once

#include <cstdint>

#include "containers/MvString.h"
#include "containers/TArray.h"
#include "core/MvVector.h"
#include "engine/MvActor.h"
#include "engine/render/MvBillboard.h"
#include "game/frontend/MvKRNPlayerMsg.h"
#include "game/world/MvKRNDamage.h"
#include "game/world/MvKRNInventory.h"

class MvBin;
class MvCfgFile;
class MvDemoEntity;
class MvKRNDemoEquipment;
class MvKRNMutator;
class MvKRNWeapon;
class MvRenderBase;

// One named limb of a creature's anatomy and the equipment worn on it.
// Saved as name, occupied (one byte), equipment id (int32).
class MvKRNLimb {
public:
  MvKRNLimb() : occupied(false), equipmentId(-1) {}
  explicit MvKRNLimb(const MvStringT<char>& limbName) : name(limbName), occupied(false), equipmentId(-1) {}
  MvKRNLimb(const MvKRNLimb& other) = default;
  MvKRNLimb& operator=(const MvKRNLimb& other) = default;
  ~MvKRNLimb() = default;

  MvStringT<char> name;
  bool occupied;
  int32_t equipmentId;  // -1 when free
};

MvBin& operator<<(MvBin& bin, MvKRNLimb& limb);

class MvKRNActor : public MvActor {
  MV_DECLARE_SPAWNABLE(MvKRNActor, MvActor)

  // Ground speed 100, melee, strength 1, hit probability 1, armour 0, IQ 1,
  // no touch weapon, empty lists.
  MvKRNActor();
  // A state machine owns its states: creatures are not copied.
  MvKRNActor(const MvKRNActor&) = delete;
  MvKRNActor& operator=(const MvKRNActor&) = delete;
  ~MvKRNActor() override;

  // ---- Overrides ----------------------------------------------------------------
  // The actor part, then the fields of the save form (MvKRNActor.cpp).
  // Experience worth, IQ, fly-ups and billboard are not saved.
  void Serialize(MvBin& bin) override;
  // The game-object part, physics on, no touch weapon, the inventory's 20
  // slots, experience worth 0; true.
  bool Init() override;
  // The game-object step (state included), the attack timer, the target
  // object, walking towards the path target, the fly-ups.
  void Step(float dt) override;
  // Destroys the attached mutators, empties the lists, forgets the touch
  // weapon, then the entity part. Safe to repeat.
  void Destroy() override;
  // Adds "MvKRNStateAttack" and "MvKRNStateNormal" and enters the normal
  // state.
  void AddStates() override;
  // The entity, the fly-ups, the mutator marks.
  void Draw(MvRenderBase* const render) override;
  // Becomes its inventory's carrier; gives itself its start equipment and
  // permanent effects, except while the map is loading a save (the saved
  // inventory and mutator list restore both).
  void PostInit() override;
  // The actor's keys, then "Anatomy", "CanCarry", "ToHit", "XP", "IQ",
  // "StartEquip", "Special", "Touch" and "HUDColour".
  void LoadScript(const char* const section, MvCfgFile* file) override;
  MvStringT<char> GetTooltip() override;
  // Aims at dest (at height 128 while flying, else the draw-scale height);
  // takes the aim as path target when it is the location or the map's cell
  // trace reaches it. Always true.
  bool PathTo(const MvVector& dest) override;
  // Visible entity in line of sight (the map's cell trace).
  bool CanSee(MvDemoEntity* entity) const override;
  // Sets the target object; leaves the attack state unless it attacks that
  // creature already. An id naming no valid object stops pathing and clears
  // the target.
  void HeadForTargetObj(int id) override;

protected:
  // Nothing: creatures walk in Step.
  void DoPhysics(float dt) override;
  // Picks up a pickup or uses a widget, then forgets the target.
  void ReachedTargetObj() override;

public:
  // ---- Virtual operations added, in this order ----------------------------------
  // Enters the attack state against target when it is not attacking it yet,
  // can attack and sees it. Always false.
  virtual bool Attack(MvKRNActor* const target);
  // Spawns the mutator of the command and attaches it (permanent: duration
  // -1); false when it cannot be spawned or an attached mutator vetoes.
  virtual bool ApplyMutator(const MvStringT<char>& command, bool permanent);
  // Permanent: the first permanent "MUT" + name. Timed: every timed mutator
  // whose object name is name.
  virtual void RemoveMutator(const MvStringT<char>& name, bool permanent);
  // The id takes the first free (negative) entry, else is appended.
  virtual void AddMutator(int id);
  // Every entry of that id becomes free (-1).
  virtual void LostMutator(int id);
  // The first attached mutator whose object name equals name (exact), or
  // whose name before "(" equals name's (not exact); null when none.
  virtual MvKRNMutator* GetMutator(const MvStringT<char>& name, bool exact);
  // The public mutators' marks stacked above the creature.
  virtual void DrawMutators(MvRenderBase* const render);
  // Attached mutators whose object name equals name.
  virtual unsigned int CountTimesMutatedBy(const MvStringT<char>& name);
  // Being struck (or healed): colour, armour, mutator hooks, hit effects,
  // health, death once, fly-up, inventory use when badly hurt.
  virtual void TakeDMG(MvKRNDamage& damage);
  // The inventory's AddItem: the slot, or -1 when there is no room.
  virtual int AddToInventory(int id);
  // Called after this creature's blow killed its target; nothing here.
  virtual void TargetKilled(const MvStringT<char>& targetText);

protected:
  // In the attack state against that creature.
  virtual bool IsAttacking(MvKRNActor* const target);
  // Called when a creature with IQ above 1 falls below half its health;
  // nothing here.
  virtual void UseInventory();

public:
  // ---- Properties ---------------------------------------------------------------
  MvKRNInventory& Inventory() { return inventory; }
  float GetStrength() const { return strength; }
  void SetStrength(float value) { strength = value; }
  float GetHitProbability() const { return hitProbability; }
  void SetHitProbability(float value) { hitProbability = value; }
  float GetArmourClass() const { return armourClass; }
  void SetArmourClass(float value) { armourClass = value; }
  // In world units.
  float GetAttackRange() const { return attackRange; }
  // The range in cells, stored times the map's grid scale (128 without a
  // map).
  void SetAttackRange(float cells);
  int GetXPWorth() const { return xpWorth; }
  void SetXPWorth(int value) { xpWorth = value; }
  int GetIQ() const { return iq; }
  void SetIQ(int value) { iq = value; }
  float GetAttackTimer() const { return attackTimer; }
  void SetAttackTimer(float seconds) { attackTimer = seconds; }
  // Length of the mutator list, free entries included.
  int GetNumMutators() const { return mutators.GetCount(); }
  // Entry i of the mutator list; -1 out of range.
  int GetMutatorID(int i) const { return i >= 0 && i < mutators.GetCount() ? mutators[i] : -1; }
  const TDArray<MvKRNLimb>& GetAnatomy() const { return anatomy; }
  const TDArray<MvStringT<char>>& GetCanCarryList() const { return canCarry; }
  const TDArray<MvStringT<char>>& GetStartEquipment() const { return startEquipment; }
  const TDArray<MvStringT<char>>& GetSpecial() const { return special; }
  const TDArray<MvKRNDmgFlyup>& GetDmgFlyups() const { return dmgFlyups; }
  int GetTouchWeaponID() const { return touchWeapon; }
  const MvStringT<char>& GetTouchWeaponType() const { return touchWeaponType; }
  MvBillboard& MutatorBillboard() { return mutatorBillboard; }

  // Death is handled once per creature (experience, Killed, destruction):
  // set by the death step of TakeDMG before Killed runs. A derived class
  // that kills its creature another way tests and sets it too. Not saved.
  bool IsDeathHandled() const { return deathHandled; }
  void SetDeathHandled(bool handled) { deathHandled = handled; }

  // True for a type of the can-carry list or one whose chain of spawn
  // definitions leads to one; false for a chain that loops.
  bool CanCarry(MvStringT<char>& type);

  // ---- Mutator list (non-virtual parts) ------------------------------------------
  // The first permanent mutator named "MUT" + command gets Remove.
  void RemovePermanentMutator(const MvStringT<char>& command);
  // Every timed mutator of exactly that object name gets Remove.
  void RemoveMutatorTypes(const MvStringT<char>& name);
  // The attached mutator of list entry i, or null for a free entry, an id
  // of 0 or below, or an id naming no valid mutator.
  MvKRNMutator* GetMutatorAt(int i) const;

  // ---- Combat ---------------------------------------------------------------------
  // Melee, or ammunition for the ranged weapon; the target is not looked at.
  bool CanAttack(MvKRNActor* target);
  // 1 / the current weapon's speed; 2 seconds without a weapon.
  float GetAttackRate();
  // One blow may come when the attack period has passed; the timer keeps
  // the remainder.
  bool CanAttackYet();
  // The blow of the current weapon, after the mutators' hooks.
  MvKRNDamage GetAttackDMG();

  // ---- Equipment and anatomy ------------------------------------------------------
  // Wears eq on limbs of the names it needs, free ones first, pushing off
  // worn items only when free ones are lacking; false (nothing changed)
  // when the anatomy has too few. A weapon takes the limbs of the weapon in
  // hand first and leaves no other weapon worn: one weapon at a time.
  bool ApplyEquipment(MvKRNDemoEquipment* eq);
  // Frees the limbs eq occupies and takes its effects off; false for null
  // or invalid eq.
  bool RemoveEquipment(MvKRNDemoEquipment* eq);
  void UnEquipAll();
  int GetNumEquippedItems() const;
  MvKRNDemoEquipment* GetEquippedItem(int i) const;
  int GetNumWeapons() const;
  // The i-th equipped weapon; otherwise the touch weapon, marked as a touch
  // attack. Null only when no touch weapon can be made.
  MvKRNWeapon* GetWeapon(int i);
  // Makes the touch weapon when the creature has none (or its old one is no
  // longer a valid weapon).
  MvKRNWeapon* GetTouchWeapon();
  void EquipBestWeapon();
  // The ammunition type of the last occupied limb holding a ranged weapon;
  // empty when none.
  void GetRequiredAmmoType(MvStringT<char>& out);
  bool HasAmmo();

  // How long a damage fly-up lasts and how far (screen fraction) it rises.
  static const float cfDmgFlyupMaxDur;
  static const float cfDmgFlyupMaxRise;

protected:
  // Applies each special command as a permanent mutator.
  void SpawnFeats();
  // Spawns the start equipment into the inventory, equipping equipment
  // silently, then looks once for compounds.
  void SpawnStartEquipment();
  void SpawnTouchWeapon();
  // A fly-up of the packet's value, text and colour.
  void SpawnDmgFlyup(const MvKRNDamage& damage);

  float attackRange;
  float strength;
  float hitProbability;
  float armourClass;
  TDArray<int> mutators;
  MvKRNInventory inventory;
  TDArray<MvKRNDmgFlyup> dmgFlyups;
  TDArray<MvKRNLimb> anatomy;
  TDArray<MvStringT<char>> canCarry;
  TDArray<MvStringT<char>> startEquipment;
  TDArray<MvStringT<char>> special;
  int32_t touchWeapon;
  MvStringT<char> touchWeaponType;
  int32_t xpWorth;
  MvBillboard mutatorBillboard;
  int32_t iq;
  float attackTimer;
  // Transient, not saved (see IsDeathHandled).
  bool deathHandled;
};
