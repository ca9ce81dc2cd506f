// Damage packets: defaults, the floating text, armour, edges and effects,
// and the archive form.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "containers/TempLogFixture.h"
#include "core/MvBin.h"
#include "game/world/MvKRNDamage.h"

namespace {

// The same helper as actortest::Text: a zero-length string reads as "".
std::string Text(const MvStringT<char>& s) { return s.GetLength() ? s.c_str() : ""; }

TEST(DamagePacket, FreshPacketHasTheDefaults) {
  MvKRNDamage damage;
  EXPECT_FLOAT_EQ(0.0f, damage.GetPoints());
  EXPECT_FLOAT_EQ(1.0f, damage.GetMultiplier());
  EXPECT_EQ(-1, damage.GetOwnerID());
  EXPECT_FALSE(damage.IsRanged());
  EXPECT_EQ(0, damage.GetNumEdges());
  EXPECT_EQ(0, damage.GetNumHitEffects());
  EXPECT_EQ("suspicious circumstances", Text(damage.GetKillerText()));
  EXPECT_EQ(MvARGB(128, 255, 255, 255).GetDWORD(), damage.GetColour().GetDWORD());
}

struct TextCase {
  float points;
  float multiplier;
  const char* text;
};

TEST(DamagePacket, DamageTextShowsPointsMultiplierAndHealing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Points are cut toward zero: 7.9 shows "7", and healing shows '+', so -2.5 gives "+2". A
  // multiplier above 1 is shown as "x" with its whole part, so 1.5 gives "x1". One below 1 shows
  // "/" and the whole part of its reciprocal: 0.3 gives 3.33, shown as "/3". Multipliers within
  // 0.0005 of 1 show nothing.
  const TextCase cases[] = {
      {7.9f, 1.0f, "7"},      {-2.5f, 1.0f, "+2"},     {6.0f, 1.5f, "6x1"},   {6.0f, 3.0f, "6x3"},
      {6.0f, 0.5f, "6/2"},    {6.0f, 0.3f, "6/3"},     {6.0f, 1.0005f, "6"},  {6.0f, 0.9995f, "6"},
      {6.0f, 2.0f, "6x2"},    {-5.0f, 1.0f, "+5"},     {0.5f, 1.0f, "0"},
      // Values no int can hold are clamped; a multiplier of 0 or below, or
      // not a number, has no divisor to show.
      {6.0f, 0.0f, "6"},      {6.0f, -0.5f, "6"},      {6.0f, nan, "6"},      {3.0e20f, 1.0f, "2147483647"},
      {-3.0e20f, 1.0f, "+2147483647"},                 {6.0f, 1.0e-30f, "6/2147483647"},
  };
  for (const TextCase& c : cases) {
    MvKRNDamage damage;
    damage.SetPoints(c.points);
    damage.SetMultiplier(c.multiplier);
    EXPECT_EQ(c.text, Text(damage.GetDamageText())) << c.points << " x " << c.multiplier;
  }
}

struct ArmourCase {
  float points;
  float armour;
  const char* edge;
  float expected;
};

TEST(DamagePacket, ArmourReducesUnlessInternalOrPoison) {
  // Armour is subtracted and the result floored at 0, so 5 - 3 gives 2 and 2 - 3 gives 0. Negative
  // points become 0 even with no armour. "Internal" and "Poison" edges skip the reduction, and
  // since the edge match is case-sensitive, "poison" does not.
  const ArmourCase cases[] = {
      {2.0f, 3.0f, nullptr, 0.0f},      {5.0f, 3.0f, nullptr, 2.0f},    {5.0f, 3.0f, "Poison", 5.0f},
      {5.0f, 3.0f, "Internal", 5.0f},   {-4.0f, 0.0f, nullptr, 0.0f},   {-4.0f, 3.0f, nullptr, 0.0f},
      {-4.0f, 3.0f, "Internal", -4.0f}, {-4.0f, 3.0f, "Poison", -4.0f}, {5.0f, 3.0f, "poison", 2.0f},
  };
  for (const ArmourCase& c : cases) {
    MvKRNDamage damage;
    damage.SetPoints(c.points);
    if (c.edge) damage.AddEdge(c.edge);
    damage.ApplyArmour(c.armour);
    EXPECT_FLOAT_EQ(c.expected, damage.GetPoints()) << c.points << " " << (c.edge ? c.edge : "-");
  }
}

TEST(DamagePacket, EdgesAndEffectsOutOfRangeReadNone) {
  MvKRNDamage damage;
  damage.AddEdge("Fire");
  damage.AddHitEffect("Poison(0.5)");
  EXPECT_TRUE(damage.HasEdge("Fire"));
  EXPECT_FALSE(damage.HasEdge("fire"));
  EXPECT_EQ("Fire", Text(damage.GetEdge(0)));
  // An index below 0 or past the end reads "None" rather than failing.
  EXPECT_EQ("None", Text(damage.GetEdge(-1)));
  EXPECT_EQ("None", Text(damage.GetEdge(1)));
  EXPECT_EQ("Poison(0.5)", Text(damage.GetHitEffect(0)));
  EXPECT_EQ("None", Text(damage.GetHitEffect(1)));

  // Copies are deep; Init empties the lists again.
  MvKRNDamage copy(damage);
  damage.Init();
  EXPECT_EQ(0, damage.GetNumEdges());
  EXPECT_EQ(1, copy.GetNumEdges());
  EXPECT_EQ(1, copy.GetNumHitEffects());
}

class DamageArchive : public TempLogFixture {};

// Owner ID and killer text are not archived, so the loaded packet has the defaults -1 and
// "suspicious circumstances".
TEST_F(DamageArchive, SavedPacketLoadsBackWithoutOwnerAndKiller) {
  MvKRNDamage damage;
  damage.SetPoints(4.5f);
  damage.SetMultiplier(2.0f);
  damage.SetRanged(true);
  damage.SetColour(MvARGB(128, 255, 120, 40));
  damage.SetOwnerID(7);
  damage.SetKillerText("an arrow");
  damage.AddEdge("Poison");
  damage.AddHitEffect("Poison(0.5)");
  damage.AddHitEffect("Speed");
  {
    MvBin bin(MvStringT<char>("damage.bin"));
    damage.Serialize(bin);
    ASSERT_TRUE(bin.IsOK());
  }
  MvBin bin;
  bin.Loading(false);
  ASSERT_TRUE(bin.Open("damage.bin", 0));
  MvKRNDamage loaded;
  loaded.Serialize(bin);
  ASSERT_TRUE(bin.IsOK());
  EXPECT_FLOAT_EQ(4.5f, loaded.GetPoints());
  EXPECT_FLOAT_EQ(2.0f, loaded.GetMultiplier());
  EXPECT_TRUE(loaded.IsRanged());
  EXPECT_EQ(damage.GetColour().GetDWORD(), loaded.GetColour().GetDWORD());
  EXPECT_TRUE(loaded.HasEdge("Poison"));
  ASSERT_EQ(2, loaded.GetNumHitEffects());
  EXPECT_EQ("Speed", Text(loaded.GetHitEffect(1)));
  EXPECT_EQ(-1, loaded.GetOwnerID());
  EXPECT_EQ("suspicious circumstances", Text(loaded.GetKillerText()));
  // Loading must read exactly the bytes the save wrote.
  EXPECT_EQ(0, bin.BytesLeft());
}

TEST_F(DamageArchive, CutShortPacketIsRefused) {
  MvKRNDamage damage;
  damage.AddEdge("Internal");
  {
    MvBin bin(MvStringT<char>("damage.bin"));
    damage.Serialize(bin);
  }
  // Removing the last 6 bytes leaves the edge list incomplete; loading must then leave the bin not
  // OK.
  std::filesystem::resize_file("damage.bin", std::filesystem::file_size("damage.bin") - 6);
  MvBin bin;
  bin.Loading(false);
  ASSERT_TRUE(bin.Open("damage.bin", 0));
  MvKRNDamage loaded;
  loaded.Serialize(bin);
  EXPECT_FALSE(bin.IsOK());
}

}  // namespace
