// The base of the world: a game object that owns every other world object
// through its embedded object manager, steps and draws them, holds the path
// graph and the debug toggles, and declares the spatial queries and the
// spawning hooks a concrete map implements.
#pragma once

#include "containers/MvString.h"
#include "containers/TArray.h"
#include "engine/MvDemoEntity.h"
#include "engine/MvGameObj.h"
#include "engine/MvObjectMgr.h"
#include "engine/MvPathNode.h"

class MvBin;
class MvLevelInfo;
class MvRenderBase;

class MvMap : public MvGameObj {
  MV_DECLARE_SPAWNABLE(MvMap, MvGameObj)

  MvMap();
  // Destroy, then the fields are released.
  ~MvMap() override;

  // After the game-object part: the path-node array (capacity, count; the
  // nodes have no body), the timing toggle, the object list, the "Grid"
  // and "Collision" toggles. Loading refuses a damaged node array (the
  // stream's error flag is set) and rebuilds count default nodes.
  void Serialize(MvBin& bin) override;
  // The game-object part, then Destroy (empties the map), then the object
  // manager's Init; true.
  bool Init() override;
  // Steps every valid object with an id issued before the step began.
  void Step(float dt) override;
  // The object manager's Destroy; the map itself stays valid.
  void Destroy() override;
  // DrawObjects, then the game-object part.
  void Draw(MvRenderBase* const render) override;
  // Does nothing.
  void PerfDraw(MvRenderBase* const render) override;

  // ---- Virtual operations added, in this order ------------------------------
  // Does nothing here.
  virtual void Reset();
  // Destroys every object that is not persistent.
  virtual void Unload();
  // False here (no line of sight without a concrete map).
  virtual bool CellTrace(const MvVector* from, const MvVector* to);
  // False here.
  virtual bool PointCheck(const MvVector& point, float radius, eCollideFlags flags, MvDemoEntity* entity);
  // Here: hit = end; while a collision is asked for (flags 1 or 2) and
  // depth is below 10, depth is incremented and Trace runs again.
  virtual void Trace(const MvVector& start, const MvVector& end, float radius, unsigned int flags, MvVector& hit,
                     int& depth, MvDemoEntity* entity);
  // With a device, every existing valid object's Draw in id order.
  virtual void DrawObjects(MvRenderBase* const render);
  // Null here.
  virtual MvDemoEntity* SpawnScripted(const MvStringT<char>& className);
  virtual MvGameObj* SpawnMutator(const MvStringT<char>& name, MvStringT<char>& params);
  // Does nothing here.
  virtual void RevealAllToMiniMap();

protected:
  // Links every node to every node it can see (CellTrace); true when every
  // node got a link.
  virtual bool BuildPaths();
  // Removes the nodes marked for discarding; the rest go to height 32.
  virtual void ValidatePaths();

public:
  // ---- Non-virtual -------------------------------------------------------------
  int AddObject(MvGameObj* object) { return objects.AddObject(object); }
  // Never null: a bad id gives the null object.
  MvGameObj* GetObject(int id) { return objects.GetObject(id); }
  int NumObjects() const { return objects.GetNumObjects(); }
  // The first object by id that is a level information, or null.
  MvLevelInfo* GetLevelInfo();
  // Flip or read the toggle "Grid" or "Collision" (exact names); other
  // names change nothing and read false.
  void ToggleDebugInfo(const MvStringT<char>& name);
  bool IsDebugInfoOn(const MvStringT<char>& name) const;
  bool ToggleTimingInfo() {
    timingInfo = !timingInfo;
    return timingInfo;
  }
  MvObjectMgr& Objects() { return objects; }
  TDArray<MvPathNode>& PathNodes() { return pathNodes; }

  // A damaged save may not make the map build more nodes than this.
  enum { kMaxPathNodes = 65536 };

protected:
  TDArray<MvPathNode> pathNodes;
  bool timingInfo;
  MvObjectMgr objects;
  bool gridInfo;
  bool collisionInfo;
};
