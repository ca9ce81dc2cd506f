// The engine's reserved place for convex brush geometry and a solid-leaf
// BSP tree. Nothing builds brushes or fills the tree yet: the classes exist
// so that they register with the class factory and save like any game
// object.
#pragma once

#include <cstdint>

#include "containers/TArray.h"
#include "core/MvVector.h"
#include "engine/MvBounds.h"
#include "engine/MvGameObj.h"

// One polygon of a brush.
class MvBrushFace {
public:
  MvBrushFace();
  MvBrushFace(const MvBrushFace& other);
  MvBrushFace& operator=(const MvBrushFace& other);
  // Empties the point array.
  virtual ~MvBrushFace();

  TDArray<MvVector> points;
  MvVector normal;
  float planeDistance;
  float planeOffset;
};

// A node, leaf, plane or portal record of the tree; no operation fills
// them yet.
struct MvBSPRecord {
  int32_t value = 0;
};

class MvSolidLeafBSP : public MvGameObj {
  MV_DECLARE_SPAWNABLE(MvSolidLeafBSP, MvGameObj)

  MvSolidLeafBSP();
  ~MvSolidLeafBSP() override;

  // The game-object part only.
  void Serialize(MvBin& bin) override;
  bool Init() override;
  // Empties all arrays; the object stays valid.
  void Destroy() override;

  // -1 for every point: the tree holds no leaves.
  int GetLeaf(MvVector point);

  int32_t numNodes;
  int32_t numLeaves;
  int32_t numPlanes;
  TDArray<MvBSPRecord> nodes;
  TDArray<MvBSPRecord> leaves;
  TDArray<MvBSPRecord> planes;
  TDArray<MvBSPRecord> portals;
  TDArray<MvBSPRecord> polygons;
  TDArray<MvBSPRecord> pvs;
  TDArray<MvBrushFace> faces;
};

class MvBrush : public MvGameObj {
  MV_DECLARE_SPAWNABLE(MvBrush, MvGameObj)

  MvBrush();
  ~MvBrush() override;

  // The game-object part only.
  void Serialize(MvBin& bin) override;
  bool Init() override;
  // The tree's Destroy, then the faces are emptied.
  void Destroy() override;
  // Draws nothing.
  void Draw(MvRenderBase* const render) override;

  MvAABB bounds;
  MvMatrix3 transform;
  MvSolidLeafBSP tree;
  TDArray<MvBrushFace> faces;
};

class MvBrushList : public MvGameObj {
  MV_DECLARE_SPAWNABLE(MvBrushList, MvGameObj)

  MvBrushList();
  ~MvBrushList() override;

  void Serialize(MvBin& bin) override;
  bool Init() override;
  // Empties the list.
  void Destroy() override;
  // Draws nothing.
  void Draw(MvRenderBase* const render) override;

  // Brushes are game objects, which cannot be copied: the list holds them
  // by pointer and owns them.
  TDArray<MvBrush*> brushes;
};
