// Moving creatures and the application's view.
//
// MvActor is the base of every creature: a scripted entity with a ground
// speed, health, a point it paths to, a target object (by id), hurt and
// death sounds and a heads-up colour. Its pathing, sight and target hooks
// are filled in by the game framework's creature.
//
// MvCamera is the actor the application owns as its view: the field of view
// the render device uses and the input controllers, created by class name,
// of which one is active and drives the camera.
#pragma once

#include <cstdint>

#include "containers/MvString.h"
#include "containers/TArray.h"
#include "core/MvARGB.h"
#include "core/MvVector.h"
#include "engine/MvAudio.h"
#include "engine/MvDemoEntity.h"

class MvBin;
class MvCfgFile;
class MvController;
class MvRenderBase;

class MvActor : public MvDemoEntity {
  MV_DECLARE_SPAWNABLE(MvActor, MvDemoEntity)

  // Speed 200, health and maximum health 10, path target at the origin, no
  // sounds, no target (-1), opaque black HUD colour.
  MvActor();
  ~MvActor() override;

  // The entity's keys, then "HurtSound", "DeathSound" (with built-in
  // fallbacks), "Health" and "Speed".
  void LoadScript(const char* const section, MvCfgFile* file) override;
  // The entity part, then speed, health, maximum health, path target,
  // target id, and from data version 268 on the HUD colour.
  void Serialize(MvBin& bin) override;

  // Hooks of the framework's creature: false here.
  virtual bool PathTo(const MvVector& point);
  virtual bool CanSee(MvDemoEntity* entity) const;
  // Plays the death sound at the actor; the killer is not used here.
  virtual void Killed(const MvStringT<char>& killer);
  // Does nothing here.
  virtual void HeadForTargetObj(int targetId);

protected:
  // Does nothing here.
  virtual void ReachedTargetObj();

public:
  float GetGroundSpeed() const { return groundSpeed; }
  void SetGroundSpeed(float speed) { groundSpeed = speed; }
  int GetHealth() const { return health; }
  // Stores the value, but at most the maximum health (no lower bound).
  void SetHealth(int value) { health = value < maxHealth ? value : maxHealth; }
  int GetMaxHealth() const { return maxHealth; }
  // The health is left as it is.
  void SetMaxHealth(int value) { maxHealth = value; }
  // The point the actor is heading for.
  const MvVector& GetPathTarget() const { return pathTarget; }
  // The path target becomes the current location.
  void StopPathing() { pathTarget = Location(); }
  // The target object when its id names a valid object of the running map,
  // else null.
  MvGameObj* GetTargetObj();
  MvARGB getHUDColour() const { return hudColour; }

protected:
  float groundSpeed;
  int32_t health;
  int32_t maxHealth;
  MvVector pathTarget;
  MvAudioID hurtSound;
  MvAudioID deathSound;
  int32_t targetObj;
  MvARGB hudColour;
};

class MvCamera : public MvActor {
  MV_DECLARE_SPAWNABLE(MvCamera, MvActor)

  // Field of view 100, no controllers, none active.
  MvCamera();
  // As the default constructor, then location, third axis = facing, second
  // axis = up and first axis = up ^ facing (not normalised).
  MvCamera(MvVector location, MvVector facing, MvVector up);
  // The camera owns its controllers: a copy would delete them twice.
  MvCamera(const MvCamera&) = delete;
  MvCamera& operator=(const MvCamera&) = delete;
  ~MvCamera() override;

  // The game-object part, axes reset (the location stays), controllers
  // deleted, none active; true.
  bool Init() override;
  // Deletes the controllers, then the entity part. Safe to repeat.
  void Destroy() override;
  // The camera is never drawn.
  void Draw(MvRenderBase* const render) override;
  // The actor part, then the field of view. Controllers are not stored.
  void Serialize(MvBin& bin) override;

  // Makes the controller of that class active, reusing one made earlier
  // and spawning (and Initing) one on first use. Nothing changes when the
  // active controller already has that class, or when the class cannot be
  // spawned as a controller.
  virtual void SetControllerType(const MvStringT<char>& className);

  float& FOV() { return fov; }
  // The active controller, or null.
  MvController* GetController() const;

protected:
  // The active index becomes index; a controller at that index is
  // possessed by this camera and told OnActivate.
  void SetActiveController(int index);
  // Deletes every controller and empties the list; the active index stays.
  void DeleteControllers();

  float fov;
  TDArray<MvController*> controllers;  // owned, in the order first requested
  int32_t activeController;
};
