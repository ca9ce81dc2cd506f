// Game-object classes for the world-object tests, registered with the class
// factory under their own names (each defined once, in
// world_object_mgr_test.cpp).
#pragma once

#include <string>
#include <vector>

#include "core/MvBin.h"
#include "engine/MvController.h"
#include "engine/MvGameObj.h"

namespace worldtest {

// Records what happens to it in a shared event list, counts live
// instances, and can set its links directly (as a damaged file would).
class WorldTestObj : public MvGameObj {
  MV_DECLARE_SPAWNABLE(WorldTestObj, MvGameObj)

  WorldTestObj() { ++live; }
  ~WorldTestObj() override { --live; }

  void PostInit() override { Events().push_back("postinit " + std::to_string(GetID())); }
  void Serialize(MvBin& bin) override {
    MvGameObj::Serialize(bin);
    bin << payload;
    if (bin.IsLoading()) Events().push_back("body " + std::to_string(GetID()));
  }
  void Step(float seconds) override {
    ++steps;
    MvGameObj::Step(seconds);
  }

  void ForceOwner(int id) { owner = id; }
  void ForceChild(int id) { children.AddTail(id); }

  static std::vector<std::string>& Events() {
    static std::vector<std::string> events;
    return events;
  }

  int32_t payload = 0;
  int steps = 0;
  static int live;
};

// A class whose Destroy never reaches the root's: it stays valid.
class WorldLeakyObj : public MvGameObj {
  MV_DECLARE_SPAWNABLE(WorldLeakyObj, MvGameObj)

  WorldLeakyObj() { ++live; }
  ~WorldLeakyObj() override { --live; }

  void Destroy() override {}

  static int live;
};

// Registered, but not a game object; its name is as long as
// "WorldTestObj", so a saved name can be patched in place.
class WorldTestCtl : public MvController {
  MV_DECLARE_SPAWNABLE(WorldTestCtl, MvController)
};

}  // namespace worldtest
