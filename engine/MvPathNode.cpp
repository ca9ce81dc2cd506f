/*
 * Copies path nodes together with their object part and finds the cheapest route through an array
 * of them. Nodes are addressed by index throughout. FindRoute keeps three arrays sized to the node
 * count: best holds the cheapest known cost, with -1 meaning not reached yet; from holds each
 * node's predecessor on that route; done holds the settled nodes. Once the goal is picked, it
 * walks the predecessors back to start.
 */
#include "engine/MvPathNode.h"

#include <vector>

MV_IMPLEMENT_SPAWNABLE(MvPathNode, MvObject)
MV_IMPLEMENT_SPAWNABLE(MvRouteFinder, MvObject)

MvPathNode::MvPathNode() : discard(false) {}

MvPathNode::MvPathNode(const MvVector& where) : position(where), discard(false) {}

MvPathNode::MvPathNode(const MvPathNode& other)
    : MvObject(other), position(other.position), links(other.links), discard(other.discard) {}

MvPathNode& MvPathNode::operator=(const MvPathNode& other) {
  if (this == &other) return *this;
  MvObject::operator=(other);
  position = other.position;
  links = other.links;
  discard = other.discard;
  return *this;
}

MvPathNode::~MvPathNode() { links.RemoveAll(); }

void MvPathNode::Serialize(MvBin&) {}

MvRouteFinder::MvRouteFinder() {}

MvRouteFinder::~MvRouteFinder() {}

void MvRouteFinder::Serialize(MvBin&) {}

bool MvRouteFinder::FindRoute(const TDArray<MvPathNode>& nodes, int start, int goal, TDArray<int>& route) {
  route.RemoveAll();
  const int n = nodes.GetCount();
  if (start < 0 || start >= n || goal < 0 || goal >= n) return false;
  // Dijkstra over a small graph: a linear scan for the nearest open node
  // keeps it simple and is fast enough for the few hundred nodes of a map.
  std::vector<float> best(static_cast<size_t>(n), -1.0f);
  std::vector<int> from(static_cast<size_t>(n), -1);
  std::vector<bool> done(static_cast<size_t>(n), false);
  // Start is the only node with a cost of zero or more, so the first pick is always start.
  best[static_cast<size_t>(start)] = 0.0f;
  for (;;) {
    int current = -1;
    for (int i = 0; i < n; ++i) {
      // Unreached (-1) and settled nodes are skipped. Because the comparison is strict, a tie
      // keeps the lower index.
      if (done[static_cast<size_t>(i)] || best[static_cast<size_t>(i)] < 0.0f) continue;
      if (current < 0 || best[static_cast<size_t>(i)] < best[static_cast<size_t>(current)]) current = i;
    }
    // No open reached node is left, so goal is unreachable; route stays empty because it was
    // cleared on entry.
    if (current < 0) return false;
    // When start equals goal, this breaks on the first pick and the route is just {start}.
    if (current == goal) break;
    done[static_cast<size_t>(current)] = true;
    const TDArray<MvPathLink>& links = nodes[current].links;
    for (int l = 0; l < links.GetCount(); ++l) {
      const int next = links[l].node;
      if (next < 0 || next >= n || done[static_cast<size_t>(next)]) continue;
      const float cost = best[static_cast<size_t>(current)] + links[l].cost;
      float& known = best[static_cast<size_t>(next)];
      if (known < 0.0f || cost < known) {
        known = cost;
        from[static_cast<size_t>(next)] = current;
      }
    }
  }
  std::vector<int> reversed;
  // from[start] stays -1 because start is settled first, so the walk stops there. For links 0→2
  // (cost 3) and 2→5 (cost 4) with goal 5: reversed is {5,2,0} and route is {0,2,5}.
  for (int at = goal; at >= 0; at = from[static_cast<size_t>(at)]) reversed.push_back(at);
  // The `i-- > 0` form counts down to index 0 without wrapping the unsigned index.
  for (size_t i = reversed.size(); i-- > 0;) route.Add(reversed[i]);
  return true;
}
