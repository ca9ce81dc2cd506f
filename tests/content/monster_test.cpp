// Monsters on a generated level: growth with the difficulty, attacks only
// inside the player's light, eating food when badly hurt (one food per
// blow), and death: the drop ring, the corpse, the bounded ring.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "content/Consumables.h"
#include "content/Enemy.h"
#include "content/content_world.h"
#include "core/mvRuntime.h"
#include "game/world/MvKRNActorStates.h"
#include "game/world/MvKRNDamage.h"

namespace contenttest {
namespace {

// Every test gets a new level-1 game that also defines Giant, and a cell (x, y) whose margin-2
// square passed OpenCell.
class Monsters : public ContentWorld {
protected:
  void SetUp() override {
    ContentWorld::SetUp();
    ASSERT_NE(nullptr, Start(1, 1, "[Giant]\nType=Enemy\nHealth=10\nSize=5000\nNoAutoSpawn=1\n"));
    ASSERT_TRUE(OpenCell(2, x, y));
  }
  // A packet of points from nobody.
  static void Hit(MvKRNActor* actor, float points) {
    // The packet has no source, and its only edge is "Internal".
    MvKRNDamage damage;
    damage.SetPoints(points);
    damage.AddEdge(MvStringT<char>("Internal"));
    actor->TakeDMG(damage);
  }
  bool AttacksPlayer(Enemy* enemy) {
    // True only while the enemy is in the attack state and that state targets the player.
    if (!enemy->IsInState(MvStringT<char>("MvKRNStateAttack"))) return false;
    MvKRNStateAttack* state = static_cast<MvKRNStateAttack*>(enemy->GetCurrentState()->SafeCast(&MvKRNStateAttack::Type));
    return state && state->GetTargetID() == Player()->GetID();
  }
  // Locations of the valid objects named name.
  std::vector<MvVector> Where(const std::string& name) {
    std::vector<MvVector> out;
    for (int id = 0; id < Rogue()->NumObjects(); ++id) {
      MvGameObj* object = Rogue()->GetObject(id);
      if (object && object->IsValid() && name == object->GetName()) out.push_back(object->Location());
    }
    return out;
  }
  // The cell OpenCell found in SetUp; tests spawn at or relative to it.
  int x = 0;
  int y = 0;
};

TEST_F(Monsters, SizeStrengthAndCorpseFollowTheDifficulty) {
  struct Case {
    const char* name;
    int difficulty;
    float width, height, strength;
    bool corpse;
  };
  // Difficulties 0 and 1 leave Orc at Size 64 and Strength 5. Difficulty 2 gives 64 × 1.1 = 70.4
  // and strength 6. Difficulty 3 gives 64 × 1.33 = 85.12 and strength 7. Wisp at 3 scales its own
  // width 30 and height 90 by 1.33. Slug at 2 scales width 50 to 55 and Size 64 to 70.4 in height.
  const Case cases[] = {
      {"Orc", 0, 64.0f, 64.0f, 5.0f, true},         {"Orc", 1, 64.0f, 64.0f, 5.0f, true},
      {"Orc", 2, 70.4f, 70.4f, 6.0f, true},         {"Orc", 3, 85.12f, 85.12f, 7.0f, true},
      {"Wisp", 3, 30 * 1.33f, 90 * 1.33f, 1, true},  {"Slug", 2, 55.0f, 70.4f, 1.0f, false},
  };
  for (const Case& c : cases) {
    // The difficulty is set before each spawn so that the new enemy is built with it.
    game->setDifficulty(c.difficulty);
    Enemy* enemy = SpawnAt<Enemy>(c.name, x, y);
    ASSERT_NE(nullptr, enemy);
    EXPECT_FLOAT_EQ(c.width, enemy->GetDrawScale().x) << c.name << " " << c.difficulty;
    EXPECT_FLOAT_EQ(c.height, enemy->GetDrawScale().y) << c.name << " " << c.difficulty;
    EXPECT_FLOAT_EQ(0.0f, enemy->GetDrawScale().z);
    EXPECT_FLOAT_EQ(c.strength, enemy->GetStrength()) << c.name << " " << c.difficulty;
    // LeavesCorpse=0.5 still counts as leaving a corpse, while Slug's -1 does not.
    EXPECT_EQ(c.corpse, enemy->GetLeavesCorpse()) << c.name;
    enemy->Destroy();
  }
}

TEST_F(Monsters, AttackOnlyInsideThePlayersLight) {
  MvKRNPlayer* player = Player();
  ASSERT_NE(nullptr, player);
  // The player stands two cells to the left of the open cell; each orc starts there and is then
  // pushed distance units along +x.
  player->Location() = Centre(x - 2, y, player->GetDrawScale().y);
  // Lantern 0.5 x 4 cells x 128: a radius of 256 world units.
  ASSERT_FLOAT_EQ(256.0f, player->GetLightRadius());
  struct Case {
    float distance;
    float lanternChange;
    bool attacks;
  };
  // 192 and 255 lie inside the 256 radius and 384 lies outside it. With 0.3 more power the same
  // product, 0.8 × 4 × 128 = 409.6, reaches past 384.
  const Case cases[] = {{192.0f, 0.0f, true}, {255.0f, 0.0f, true}, {384.0f, 0.0f, false}, {384.0f, 0.3f, true}};
  for (const Case& c : cases) {
    player->AdjustLanternPower(c.lanternChange);
    Enemy* orc = SpawnAt<Enemy>("Orc", x - 2, y);
    ASSERT_NE(nullptr, orc);
    orc->Location().x += c.distance;
    // Seen in every case: the light alone decides.
    ASSERT_TRUE(orc->CanSee(player)) << c.distance;
    // One short step lets the orc choose its state.
    orc->Step(0.01f);
    EXPECT_EQ(c.attacks, AttacksPlayer(orc)) << c.distance << " radius " << player->GetLightRadius();
    // The lantern change is undone so that the next case starts again from 256.
    player->AdjustLanternPower(-c.lanternChange);
    orc->Destroy();
  }
}

TEST_F(Monsters, BadlyHurtMonsterEatsOneFoodPerBlow) {
  struct Case {
    std::vector<std::string> food;
    float blow;
    int health;     // after the blow and the meal
    int foodLeft;   // items still carried
  };
  const Case cases[] = {
      {{"Bread", "Bread"}, 25.0f, 27, 1},  // 15 + 12, then no longer hurt
      {{"Apple", "Apple"}, 35.0f, 15, 1},  // still below half: the second waits
      {{"Mush", "Apple"}, 35.0f, 5, 1},    // restore 0 heals nothing, once
      {{"Toadstool"}, 30.0f, 2, 0},        // harmful food hurts once
      {{"Rock"}, 35.0f, 5, 1},             // not food
  };
  // Orc health is 40. Bread: 40 − 25 = 15, then 12.9 restores it to 27. Apple: 40 − 35 = 5, then
  // one apple gives 15, and the second waits for another blow. Toadstool: 40 − 30 = 10, then −8
  // leaves 2.
  for (const Case& c : cases) {
    Enemy* orc = SpawnAt<Enemy>("Orc", x, y);
    ASSERT_NE(nullptr, orc);
    for (const std::string& name : c.food) ASSERT_NE(nullptr, Give<MvKRNItem>(orc, name));
    Hit(orc, c.blow);
    EXPECT_TRUE(orc->IsValid());
    EXPECT_EQ(c.health, orc->GetHealth()) << c.food[0];
    EXPECT_EQ(c.foodLeft, orc->Inventory().GetNumberOfItems()) << c.food[0];
    orc->Destroy();
  }
}

TEST_F(Monsters, FoodThatKillsTheEaterEndsItsDeathOnce) {
  Enemy* orc = SpawnAt<Enemy>("Orc", x, y);
  ASSERT_NE(nullptr, orc);
  Give<Food>(orc, "Toadstool");
  // The toadstool kills the orc inside the blow's handling, yet exactly one corpse appears.
  Hit(orc, 35.0f);  // 5 left, the toadstool takes 8
  EXPECT_FALSE(orc->IsValid());
  EXPECT_EQ(1, Count("OrcPickupDead"));
}

TEST_F(Monsters, DeathDropsTheRingAndOneCorpse) {
  Enemy* orc = SpawnAt<Enemy>("Orc", x, y);
  ASSERT_NE(nullptr, orc);
  for (int i = 0; i < 4; ++i) Give<MvKRNItem>(orc, "Rock");
  // Location and width are read before the orc dies.
  const MvVector at = orc->Location();
  const float width = orc->GetDrawScale().x;
  Hit(orc, 100.0f);
  // The second blow must neither drop nor spawn anything more.
  Hit(orc, 100.0f);  // a second blow on the dead changes nothing
  EXPECT_FALSE(orc->IsValid());
  EXPECT_EQ(0, orc->Inventory().GetNumberOfItems());

  const std::vector<MvVector> rocks = Where("PickupRock");
  ASSERT_EQ(4u, rocks.size());
  // The first half a width straight along +z, the others 1.25 widths away
  // and 90 degrees apart.
  EXPECT_NEAR(at.x, rocks[0].x, 0.01f);
  EXPECT_NEAR(at.z + 0.5f * width, rocks[0].z, 0.01f);
  for (size_t i = 1; i < rocks.size(); ++i) {
    const float dx = rocks[i].x - at.x;
    const float dz = rocks[i].z - at.z;
    EXPECT_NEAR(1.25f * width, std::sqrt(dx * dx + dz * dz), 0.05f) << i;
    if (i > 1) {
      const float before = std::atan2(rocks[i - 1].x - at.x, rocks[i - 1].z - at.z);
      // atan2(x, z) measures from +z; the turn is wrapped into [0, 360) before it is compared with
      // 90.
      double turn = (std::atan2(dx, dz) - before) * 180.0 / 3.14159265358979;
      while (turn < 0.0) turn += 360.0;
      EXPECT_NEAR(90.0, turn, 0.05) << i;
    }
  }
  const std::vector<MvVector> corpses = Where("OrcPickupDead");
  ASSERT_EQ(1u, corpses.size());
  EXPECT_FLOAT_EQ(at.x, corpses[0].x);
  EXPECT_FLOAT_EQ(at.z, corpses[0].z);
}

TEST_F(Monsters, StackIsDroppedOverSeveralPasses) {
  Enemy* orc = SpawnAt<Enemy>("Orc", x, y);
  ASSERT_NE(nullptr, orc);
  // With StackSize 5 the three breads share slot 0, yet three separate PickupBread objects appear.
  for (int i = 0; i < 3; ++i) Give<MvKRNItem>(orc, "Bread");
  ASSERT_EQ(3, orc->Inventory().GetNumItemsInSlot(0));
  Hit(orc, 100.0f);
  EXPECT_EQ(3, Count("PickupBread"));
  EXPECT_EQ(0, orc->Inventory().GetNumberOfItems());
}

TEST_F(Monsters, NothingToDropDrawsNothingAndLeavesNoCorpseWithoutTheKey) {
  Enemy* slug = SpawnAt<Enemy>("Slug", x, y);
  ASSERT_NE(nullptr, slug);
  // Seed 5 is set twice so that expected is the first draw after reseeding. The death must use no
  // random numbers, so the next draw after it still equals expected.
  mvSeedRand(5);
  const int expected = mvRand();
  mvSeedRand(5);
  Hit(slug, 100.0f);
  EXPECT_FALSE(slug->IsValid());
  EXPECT_EQ(expected, mvRand());
  // LeavesCorpse=-1 means no SlugPickupDead.
  EXPECT_EQ(0, Count("SlugPickupDead"));
}

TEST_F(Monsters, RingWithoutFloorEndsAndDropsWhereTheMonsterStood) {
  // Ring points 6250 units out lie off the grid at every angle.
  Enemy* giant = SpawnAt<Enemy>("Giant", x, y);
  ASSERT_NE(nullptr, giant);
  Give<MvKRNItem>(giant, "Rock");
  Give<MvKRNItem>(giant, "Rock");
  const MvVector at = giant->Location();
  Hit(giant, 100.0f);
  const std::vector<MvVector> rocks = Where("PickupRock");
  ASSERT_EQ(2u, rocks.size());
  for (const MvVector& rock : rocks) {
    EXPECT_FLOAT_EQ(at.x, rock.x);
    EXPECT_FLOAT_EQ(at.z, rock.z);
  }
  // Both rocks fall at the giant's own x and z without a warning line.
  EXPECT_EQ(0, LogCount("could not drop"));

  // Standing off the floor altogether: the items stay, with one line.
  Enemy* lost = SpawnAt<Enemy>("Giant", x, y);
  ASSERT_NE(nullptr, lost);
  Give<MvKRNItem>(lost, "Rock");
  lost->Location() = MvVector(1.0e6f, 0.0f, 1.0e6f);
  Hit(lost, 100.0f);
  // Still only the first giant's two rocks: the lost giant drops none.
  EXPECT_EQ(2, Count("PickupRock"));
  EXPECT_EQ(1, LogCount("WARNING: Giant could not drop 1 items"));
}

TEST_F(Monsters, DropOverAnExitHoleMovesOneCellTowardsTheCamera) {
  Enemy* orc = SpawnAt<Enemy>("Orc", x, y);
  ASSERT_NE(nullptr, orc);
  Give<MvKRNItem>(orc, "Rock");
  // The orc's cell is turned into an exit hole before the blow.
  Rogue()->GetCell(x, y)->SetFloorType(ExitFloor);
  const MvVector at = orc->Location();
  // The camera sits far along +x, level with the first ring point at half a width along +z.
  game->Camera().Location() = at + MvVector(5000.0f, 0.0f, 0.5f * orc->GetDrawScale().x);
  Hit(orc, 100.0f);
  const std::vector<MvVector> rocks = Where("PickupRock");
  ASSERT_EQ(1u, rocks.size());
  // The rock moves one GridScale along +x, towards the camera, and keeps the ring point's z.
  EXPECT_NEAR(at.x + Rogue()->GridScale(), rocks[0].x, 0.01f);
  EXPECT_NEAR(at.z + 0.5f * orc->GetDrawScale().x, rocks[0].z, 0.01f);
}

TEST_F(Monsters, ReEquipTakesTheBestWeaponCarried) {
  Enemy* orc = SpawnAt<Enemy>("Orc", x, y);
  ASSERT_NE(nullptr, orc);
  Give<MvKRNItem>(orc, "Club");
  // Give only fills the inventory, so nothing is equipped until ReEquip runs.
  ASSERT_EQ(0, orc->GetNumEquippedItems());
  orc->ReEquip();
  EXPECT_EQ(1, orc->GetNumEquippedItems());
}

}  // namespace
}  // namespace contenttest
