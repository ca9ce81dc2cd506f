// One packet of harm or healing, handed from whatever causes it (a blow,
// poison, food, a healing effect) to the creature that takes it. A plain
// value object: made on the stack, copied and passed by reference.
#pragma once

#include <cstdint>

#include "containers/MvString.h"
#include "containers/TArray.h"
#include "core/MvARGB.h"
#include "core/MvObject.h"
#include "engine/MvClassFactory.h"

class MvBin;

class MvKRNDamage : public MvObject {
  MV_DECLARE_SPAWNABLE(MvKRNDamage, MvObject)

  // Init's values.
  MvKRNDamage();
  MvKRNDamage(const MvKRNDamage& other);
  MvKRNDamage& operator=(const MvKRNDamage& other);
  ~MvKRNDamage() override;

  // The object part, then points, edges, hit effects, ranged, colour (four
  // int32: alpha, red, green, blue) and multiplier. Owner and killer text
  // are not saved.
  void Serialize(MvBin& bin) override;
  // 0 points, no edges or effects, not ranged, colour (128, 255, 255, 255),
  // multiplier 1, owner -1, killer "suspicious circumstances"; true.
  bool Init() override;
  // Empties both lists, then the object part.
  void Destroy() override;

  float GetPoints() const { return points; }
  void SetPoints(float value) { points = value; }
  float GetMultiplier() const { return multiplier; }
  void SetMultiplier(float value) { multiplier = value; }
  bool IsRanged() const { return ranged; }
  void SetRanged(bool value) { ranged = value; }
  int GetOwnerID() const { return ownerId; }
  void SetOwnerID(int value) { ownerId = value; }
  MvStringT<char> GetKillerText() const { return killerText; }
  void SetKillerText(const MvStringT<char>& text) { killerText = text; }
  MvARGB GetColour() const { return colour; }
  void SetColour(MvARGB value) { colour = value; }

  // Append a copy.
  void AddEdge(const MvStringT<char>& edge);
  void AddHitEffect(MvStringT<char> effect);
  int GetNumEdges() const { return edges.GetCount(); }
  int GetNumHitEffects() const { return hitEffects.GetCount(); }
  // A copy of entry i; "None" for an index out of range.
  MvStringT<char> GetEdge(int i) const;
  MvStringT<char> GetHitEffect(int i) const;
  // Exact, case-sensitive.
  bool HasEdge(const MvStringT<char>& edge) const;

  // Unless the packet has the edge "Internal" or "Poison":
  // points = max(0, points - armour). So healing only passes armour with one
  // of those edges.
  void ApplyArmour(float armour);
  // |trunc(points)|, then "x" + trunc(multiplier) above 1.001 or "/" +
  // trunc(1 / multiplier) for 0 < multiplier < 0.999, with "+" in front for
  // negative points.
  MvStringT<char> GetDamageText() const;

protected:
  void ClearLists();

  float points;
  TDArray<MvStringT<char>> edges;
  TDArray<MvStringT<char>> hitEffects;
  bool ranged;
  MvARGB colour;
  float multiplier;
  int32_t ownerId;
  MvStringT<char> killerText;
};
