// The base of every object that lives in a map, and the inert object that
// stands for an id naming no object.
//
// World objects never hold pointers to one another: the owner and the
// children are object ids, resolved on every use through the running map's
// object manager (MvObjectMgr::Running), whose lookup yields the null object
// for a stale or bad id. So a dangling id is harmless, also after a save
// game was loaded.
#pragma once

#include <cstdint>

#include "containers/MvString.h"
#include "containers/TLinkedList.h"
#include "core/MvVector.h"
#include "engine/MvStateMachine.h"

class MvBin;
class MvHUD;
class MvRenderBase;

class MvGameObj : public MvStateMachine {
  MV_DECLARE_SPAWNABLE(MvGameObj, MvStateMachine)

  // Axes (1,0,0), (0,1,0), (0,0,1) at the origin, text "Unknown", id and
  // owner -1, drawn by the map, not persistent, no children, no HUD control,
  // no draw offset, physics off.
  MvGameObj();
  // A state machine owns its states and cannot be copied.
  MvGameObj(const MvGameObj&) = delete;
  MvGameObj& operator=(const MvGameObj&) = delete;
  // Destroy, then the fields are released.
  ~MvGameObj() override;

  // The state-machine part, then frame, text, id, drawn-by-map, persistent,
  // owner, HUD type, draw offset, physics and the children. On loading a
  // negative owner becomes -1 and the children keep their non-negative ids,
  // each once; the object manager checks the id itself.
  void Serialize(MvBin& bin) override;
  // The state-machine part, CreateHUD, physics off; true whatever CreateHUD
  // gave.
  bool Init() override;
  // DoPhysics when physics is on, then the state-machine part.
  void Step(float seconds) override;
  // Leaves the owner, releases the children, destroys the state-machine
  // part. The object manager deletes the object later. Safe to repeat.
  void Destroy() override;
  // The current state, then DebugDraw and PerfDraw.
  void Draw(MvRenderBase* const render) override;

  // Called by the object manager right after the object got its id (and,
  // on loading, before its body is read). Empty here.
  virtual void PostInit();
  // Moves this object to a new owner (-1 detaches). False, nothing changed,
  // without a running map, and for an owner that would close a cycle: this
  // object's own id, or an owner whose owner chain leads back here.
  virtual bool SetOwner(int newOwner);
  // Turn the third axis towards the other object's location or the point;
  // the location stays.
  virtual void LookAt(MvGameObj* other);
  virtual void LookAt(MvVector* point);
  // Empty here.
  virtual void DebugDraw(MvRenderBase* const render);
  virtual void PerfDraw(MvRenderBase* const render);
  // Rotations in degrees about the first, second and third axis.
  virtual void PitchBy(float degrees);
  virtual void YawBy(float degrees);
  virtual void RollBy(float degrees);
  // The own flag, else the owner's persistence along the owner chain.
  virtual bool IsPersistent();
  virtual MvCoords& GetCoords();
  virtual const MvStringT<char>& GetText() const;
  // Spawns the HUD type (which must be an MvHUD) and hands it to the
  // user-interface manager; false for an empty or unusable HUD type.
  virtual bool CreateHUD();

protected:
  // Called by Step while physics is on; empty here.
  virtual void DoPhysics(float seconds);

private:
  // Owner and child notifications; only game objects send them.
  virtual void AddChild(int childId);
  virtual void LostOwner(int ownerId);
  virtual void LostChild(int childId);

public:
  int GetID() const { return id; }
  // Set only by the object manager; returns the id.
  int SetID(int newId) {
    id = newId;
    return id;
  }
  int GetOwner() const { return owner; }
  // The children's ids in the order they were added.
  const TDLinkedList<int>& GetChildren() const { return children; }

  MvVector& Location() { return coords.origin; }
  MvVector Location() const { return coords.origin; }
  void SetText(const MvStringT<char>& newText) { text = newText; }

  bool GetDrawnByMap() const { return drawnByMap; }
  void SetDrawnByMap(bool drawn) { drawnByMap = drawn; }
  void SetPersistent(bool keep) { persistent = keep; }
  MvHUD* GetHUD() const { return hud; }
  const MvVector& GetDrawOffset() const { return drawOffset; }
  void SetDrawOffset(const MvVector& offset) { drawOffset = offset; }
  bool GetPhysics() const { return physics; }
  void SetPhysics(bool on) { physics = on; }

protected:
  bool HasChild(int childId) const;

  MvCoords coords;
  MvStringT<char> text;
  int32_t id;
  bool drawnByMap;
  bool persistent;
  int32_t owner;
  TDLinkedList<int> children;
  MvHUD* hud;  // held by the user-interface manager once added
  MvStringT<char> hudType;
  MvVector drawOffset;
  bool physics;
};

// Handed out by the object manager for every id that names no object:
// never valid, and deaf to owner and child notifications, so that callers
// may call through it without a test.
class MvNullGameObj : public MvGameObj {
  MV_DECLARE_SPAWNABLE(MvNullGameObj, MvGameObj)

  MvNullGameObj();
  ~MvNullGameObj() override;

  // The game-object part.
  void Serialize(MvBin& bin) override;
  // Always false.
  bool IsValid() const override;
  // Refused (false): the one null object is shared by every bad lookup, so
  // it must not take an owner either.
  bool SetOwner(int newOwner) override;

private:
  // Do nothing.
  void AddChild(int childId) override;
  void LostOwner(int ownerId) override;
  void LostChild(int childId) override;
};
