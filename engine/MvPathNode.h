// The path graph a map can hold: nodes at world points joined by one-way
// links that carry the straight-line distance, and the route finder that
// searches it.
//
// A link names its node by index into the map's node array, never by
// address: the array moves its nodes when it grows or is rebuilt. Links
// are kept in memory only; a saved node has no body at all.
#pragma once

#include "containers/TArray.h"
#include "core/MvObject.h"
#include "core/MvVector.h"
#include "engine/MvClassFactory.h"

struct MvPathLink {
  int node = -1;      // index in the map's node array
  float cost = 0.0f;  // distance between the two nodes' positions
};

class MvPathNode : public MvObject {
  MV_DECLARE_SPAWNABLE(MvPathNode, MvObject)

  MvPathNode();
  explicit MvPathNode(const MvVector& where);
  MvPathNode(const MvPathNode& other);
  MvPathNode& operator=(const MvPathNode& other);
  ~MvPathNode() override;

  // Writes and reads nothing, not even the object part.
  void Serialize(MvBin& bin) override;

  MvVector position;
  TDArray<MvPathLink> links;
  bool discard;
};

// Searches the shortest route (by summed link costs) through a node graph.
class MvRouteFinder : public MvObject {
  MV_DECLARE_SPAWNABLE(MvRouteFinder, MvObject)

  MvRouteFinder();
  ~MvRouteFinder() override;

  // Writes and reads nothing.
  void Serialize(MvBin& bin) override;

  // The node indices from start to goal, both included, along the cheapest
  // links; false, route empty, when goal cannot be reached or either index
  // lies outside the nodes. Links to indices outside the nodes are skipped.
  static bool FindRoute(const TDArray<MvPathNode>& nodes, int start, int goal, TDArray<int>& route);
};
