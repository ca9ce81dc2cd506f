/*
 * Bodies of the brush and solid-leaf BSP classes, each registered with the class factory by its
 * spawnable macro. Serialize writes only the game-object part, and Init always succeeds; the only
 * real work is releasing storage. MvBrushList owns its brushes by pointer, and MvBrush owns its
 * faces and an embedded tree. Each Destroy empties its own arrays, so teardown runs from the list
 * down to each face's point array.
 */
#include "engine/MvBSP.h"

MV_IMPLEMENT_SPAWNABLE(MvSolidLeafBSP, MvGameObj)
MV_IMPLEMENT_SPAWNABLE(MvBrush, MvGameObj)
MV_IMPLEMENT_SPAWNABLE(MvBrushList, MvGameObj)

// ---- MvBrushFace ------------------------------------------------------------------

MvBrushFace::MvBrushFace() : planeDistance(0.0f), planeOffset(0.0f) {}

MvBrushFace::MvBrushFace(const MvBrushFace& other)
    : points(other.points), normal(other.normal), planeDistance(other.planeDistance), planeOffset(other.planeOffset) {}

MvBrushFace& MvBrushFace::operator=(const MvBrushFace& other) {
  // Self-assignment returns early so the point array is not assigned onto itself.
  if (this == &other) return *this;
  points = other.points;
  normal = other.normal;
  planeDistance = other.planeDistance;
  planeOffset = other.planeOffset;
  return *this;
}

MvBrushFace::~MvBrushFace() { points.RemoveAll(); }

// ---- MvSolidLeafBSP ---------------------------------------------------------------

MvSolidLeafBSP::MvSolidLeafBSP() : numNodes(0), numLeaves(0), numPlanes(0) {}

// The qualified call runs this class's Destroy and no override.
MvSolidLeafBSP::~MvSolidLeafBSP() { MvSolidLeafBSP::Destroy(); }

void MvSolidLeafBSP::Serialize(MvBin& bin) { MvGameObj::Serialize(bin); }

bool MvSolidLeafBSP::Init() { return true; }

void MvSolidLeafBSP::Destroy() {
  nodes.RemoveAll();
  leaves.RemoveAll();
  planes.RemoveAll();
  portals.RemoveAll();
  polygons.RemoveAll();
  pvs.RemoveAll();
  faces.RemoveAll();
}

int MvSolidLeafBSP::GetLeaf(MvVector) { return -1; }

// ---- MvBrush ------------------------------------------------------------------------

MvBrush::MvBrush() {}

MvBrush::~MvBrush() { MvBrush::Destroy(); }

void MvBrush::Serialize(MvBin& bin) { MvGameObj::Serialize(bin); }

bool MvBrush::Init() { return true; }

void MvBrush::Destroy() {
  tree.Destroy();
  // Each face's points are emptied before the face array itself is removed.
  for (int i = 0; i < faces.GetCount(); ++i) faces[i].points.RemoveAll();
  faces.RemoveAll();
}

void MvBrush::Draw(MvRenderBase* const) {}

// ---- MvBrushList ----------------------------------------------------------------------

MvBrushList::MvBrushList() {}

MvBrushList::~MvBrushList() { MvBrushList::Destroy(); }

void MvBrushList::Serialize(MvBin& bin) { MvGameObj::Serialize(bin); }

bool MvBrushList::Init() { return true; }

void MvBrushList::Destroy() {
  for (int i = 0; i < brushes.GetCount(); ++i) {
    // Destroy comes before delete; the brush destructor then calls Destroy again, on arrays
    // already emptied.
    brushes[i]->Destroy();
    delete brushes[i];
  }
  brushes.RemoveAll();
}

void MvBrushList::Draw(MvRenderBase* const) {}
