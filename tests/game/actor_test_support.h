// Shared parts of the creature, mutator and combat tests: a world fixture
// with a small open dungeon and an object configuration of creatures and
// items, and the test mutator classes (defined in mutator_command_test.cpp
// and registered with the class factory under their "MUT" names).
#pragma once

#include <string>
#include <vector>

#include "engine/support/RecordingRenderDevice.h"
#include "game/support/KRNWorldTest.h"
#include "game/world/MvKRNActor.h"
#include "game/world/MvKRNDamage.h"
#include "game/world/MvKRNMutator.h"

namespace actortest {

// The flight effect as the content module has it: nothing but its name.
class MUTFlying : public MvKRNMutator {
  MV_DECLARE_SPAWNABLE(MUTFlying, MvKRNMutator)
};

// The removal effect: its parameter names the mutators to take off ("*"
// in front: by name without regard to parameters), then it removes itself.
class MUTRemove : public MvKRNMutator {
  MV_DECLARE_SPAWNABLE(MUTRemove, MvKRNMutator)
  bool Apply(MvKRNActor* actor) override;
};

// A plain timed effect.
class MUTPoison : public MvKRNMutator {
  MV_DECLARE_SPAWNABLE(MUTPoison, MvKRNMutator)
};

// Records every hook call; its first parameter, when given, becomes the
// multiplier it sets on packets the creature takes. Public: draws a mark.
class MUTW2Hook : public MvKRNMutator {
  MV_DECLARE_SPAWNABLE(MUTW2Hook, MvKRNMutator)
  MUTW2Hook();
  void OwnerTakeDMG(MvKRNDamage& damage) override;
  void OwnerAttacks(MvKRNActor* target, bool touch, MvKRNDamage& damage) override;
  void ParseSpawnParams() override;

  static int takeCalls;
  static int attackCalls;
  static bool lastTouch;
  float multiplier = 1.0f;
};

// Refuses every command applied after it.
class MUTW2Veto : public MvKRNMutator {
  MV_DECLARE_SPAWNABLE(MUTW2Veto, MvKRNMutator)
  bool CanApplyOther(const MvStringT<char>& command) override;
};

// Strikes its creature with a packet of its first parameter's points (owner:
// the second parameter, when given) as it is applied: a nested packet when
// it arrives as a hit effect.
class MUTW2Harm : public MvKRNMutator {
  MV_DECLARE_SPAWNABLE(MUTW2Harm, MvKRNMutator)
  bool Apply(MvKRNActor* actor) override;
};

// Kills its own creature while it builds its blow.
class MUTW2Backfire : public MvKRNMutator {
  MV_DECLARE_SPAWNABLE(MUTW2Backfire, MvKRNMutator)
  void OwnerAttacks(MvKRNActor* target, bool touch, MvKRNDamage& damage) override;
};

// A creature that counts its deaths and inventory uses.
class CountingActor : public MvKRNActor {
  MV_DECLARE_SPAWNABLE(CountingActor, MvKRNActor)
  void Killed(const MvStringT<char>& killer) override;
  void UseInventory() override;
  using MvKRNActor::IsAttacking;
  using MvKRNActor::SpawnDmgFlyup;

  int killedCalls = 0;
  int useInventoryCalls = 0;
  std::string lastKiller;
};

// A recording device that also keeps the texts and circles drawn through it
// (not the engine's device: handed to Draw calls directly).
class TextDevice : public mvtest::RecordingRenderDevice {
public:
  struct Drawn {
    float x, y;
    uint32_t colour;
    std::string text;
  };
  struct Circle {
    MvVector centre;
    float radius;
    uint32_t colour;
  };
  void DrawText(float x, float y, const MvARGB& colour, eFontFormatFlags flags, const char* text) override;
  void DrawTextf(float x, float y, const MvARGB& colour, eFontFormatFlags flags, const char* format, ...) override
      __attribute__((format(printf, 6, 7)));
  void Draw3DCircle(MvVector* centre, MvPlane* plane, float radius, MvARGB colour) override;
  // How many texts equal text.
  int Count(const std::string& text) const;

  std::vector<Drawn> texts;
  std::vector<Circle> circles;
};

// The world of the tests: an open 8 x 8 floor and the object configuration
// below in "Config\w2.cfg".
class ActorWorld : public krntest::WorldFixture {
protected:
  void SetUp() override;

  // Spawns the definition by name, places it at the centre of cell (x, y)
  // (height: its draw-scale height) and adds it to the map; null when it
  // cannot be spawned as a creature.
  MvKRNActor* SpawnActor(const std::string& type, int x, int y);
  // The world centre of cell (x, y) at height h.
  MvVector Centre(int x, int y, float h = 0.0f);
  // Number of valid map objects whose object name is name.
  int CountObjects(const std::string& name);
  // The first valid map object that is a creature named name.
  MvKRNActor* FindActor(const std::string& name);
  // Saves the running map to a file and loads it into a new map.
  void SaveAndReload();

  // Extra sections appended to the configuration by a test before SetUp.
  static std::string ObjectConfig();
};

std::string Text(const MvStringT<char>& s);

}  // namespace actortest
