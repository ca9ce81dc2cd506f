/*
 * Implements the damage packet. Construction and Init give neutral values, copy and assignment
 * carry all eight fields, and Serialize writes only the gameplay part. The edge list decides
 * whether armour can reduce the points, and GetDamageText turns points and multiplier into a short
 * text figure.
 */
#include "game/world/MvKRNDamage.h"

#include "core/MvBin.h"
#include "core/mvRuntime.h"
#include "game/world/MvKRNMath.h"

MV_IMPLEMENT_SPAWNABLE(MvKRNDamage, MvObject)

MvKRNDamage::MvKRNDamage()
    : points(0.0f), ranged(false), colour(128, 255, 255, 255), multiplier(1.0f), ownerId(-1) {
  // The qualified call runs this class's Init. It repeats the initializer list's values and also
  // sets the empty lists and the default killer text.
  MvKRNDamage::Init();
}

MvKRNDamage::MvKRNDamage(const MvKRNDamage& other)
    : MvObject(other),
      points(other.points),
      edges(other.edges),
      hitEffects(other.hitEffects),
      ranged(other.ranged),
      colour(other.colour),
      multiplier(other.multiplier),
      ownerId(other.ownerId),
      killerText(other.killerText) {}

MvKRNDamage& MvKRNDamage::operator=(const MvKRNDamage& other) {
  // Self-assignment returns early, so no list is copied onto itself.
  if (this == &other) return *this;
  MvObject::operator=(other);
  points = other.points;
  edges = other.edges;
  hitEffects = other.hitEffects;
  ranged = other.ranged;
  colour = other.colour;
  multiplier = other.multiplier;
  ownerId = other.ownerId;
  killerText = other.killerText;
  return *this;
}

// The qualified call empties both lists before the object part is destroyed.
MvKRNDamage::~MvKRNDamage() { MvKRNDamage::Destroy(); }

bool MvKRNDamage::Init() {
  points = 0.0f;
  ClearLists();
  ranged = false;
  colour = MvARGB(128, 255, 255, 255);
  multiplier = 1.0f;
  ownerId = -1;
  killerText = "suspicious circumstances";
  return true;
}

void MvKRNDamage::Destroy() {
  ClearLists();
  Super::Destroy();
}

void MvKRNDamage::ClearLists() {
  edges.RemoveAll();
  hitEffects.RemoveAll();
}

void MvKRNDamage::Serialize(MvBin& bin) {
  Super::Serialize(bin);
  bin << points;
  edges.Serialize(bin);
  hitEffects.Serialize(bin);
  bin << ranged;
  bin << colour;
  bin << multiplier;
}

void MvKRNDamage::AddEdge(const MvStringT<char>& edge) { edges.Add(edge); }

void MvKRNDamage::AddHitEffect(MvStringT<char> effect) { hitEffects.Add(effect); }

MvStringT<char> MvKRNDamage::GetEdge(int i) const {
  if (i < 0 || i >= edges.GetCount()) return MvStringT<char>("None");
  return edges[i];
}

MvStringT<char> MvKRNDamage::GetHitEffect(int i) const {
  if (i < 0 || i >= hitEffects.GetCount()) return MvStringT<char>("None");
  return hitEffects[i];
}

bool MvKRNDamage::HasEdge(const MvStringT<char>& edge) const {
  for (int i = 0; i < edges.GetCount(); ++i) {
    if (edges[i] == edge) return true;
  }
  return false;
}

// Example: 10 points against armour 4 leave 6. Against armour 15 they would become -5 and are
// clamped to 0. A packet with the edge "Poison" keeps all 10.
void MvKRNDamage::ApplyArmour(float armour) {
  if (HasEdge("Internal") || HasEdge("Poison")) return;
  const float reduced = points - armour;
  points = reduced > 0.0f ? reduced : 0.0f;
}

MvStringT<char> MvKRNDamage::GetDamageText() const {
  char buffer[40];
  const int32_t whole = mvKRNTruncToInt(points);
  // The absolute value of INT32_MIN does not fit; the clamp keeps it in range.
  mvItoA(whole < 0 ? (whole == INT32_MIN ? INT32_MAX : -whole) : whole, buffer, 10);
  MvStringT<char> text(buffer);
  // Multipliers from 0.999 to 1.001 get no suffix, so float noise around 1 does not show. Example:
  // points -12.7 with multiplier 0.25 give "12", then "12/4", then "+12/4". A multiplier of 2.5
  // gives "x2".
  if (multiplier > 1.001f) {
    mvItoA(mvKRNTruncToInt(multiplier), buffer, 10);
    text += MvStringT<char>("x") + MvStringT<char>(buffer);
  } else if (multiplier > 0.0f && multiplier < 0.999f) {
    // A multiplier of 0 or below has no sensible divisor: no suffix.
    mvItoA(mvKRNTruncToInt(1.0f / multiplier), buffer, 10);
    text += MvStringT<char>("/") + MvStringT<char>(buffer);
  }
  if (points < 0.0f) text = MvStringT<char>("+") + text;
  return text;
}
