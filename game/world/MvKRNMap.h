// The game framework's dungeon map: the level as a grid of square cells in
// the world's x-z plane (y up), centred on the origin, on top of the engine's
// map base. The framework does not generate levels: a derived map overrides
// the hooks (Regenerate, BuildGeometry, LoadConfigList, PopulateMap, ...)
// and fills the grid through the cell operations declared here.
//
// Grid coordinates: cell (x, y) is column x along world x and row y along
// world z; its index is y * width + x.
//
// The order of the virtual operations below is a binary contract with the
// content library: never reorder, insert or remove one.
//
// The operations are implemented in several files: MvKRNMap.cpp (grid,
// cells, coordinates, level changes, spawning, saving), MvKRNMapRegions.cpp
// (region clean-up, cropping, image export), MvKRNMapDraw.cpp (geometry and
// drawing) and MvKRNMapTrace.cpp (tracing, collision, visibility).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "containers/MvString.h"
#include "containers/TArray.h"
#include "core/MvARGB.h"
#include "core/MvObject.h"
#include "core/MvPlane.h"
#include "core/MvVector.h"
#include "engine/MvMap.h"
#include "game/world/MvKRNSpawnDef.h"

class MvApplication;
class MvBin;
class MvCfgFile;
class MvGame;
class MvIndexBufferBase;
class MvKRNLevelInfo;
class MvRenderBase;
class MvVertexBufferBase;

// One floor triangle: three indices into the map's vertex list and the floor
// type (the batch it is drawn in). Never streamed as raw bytes.
struct _krntri {
  uint16_t v[3];
  uint32_t floorType;
};

// One floor or wall vertex, the device format 0x152 (position, normal,
// diffuse colour, one pair of texture coordinates): 36 bytes.
struct MvKRNFloorVertex {
  float x, y, z;
  float nx, ny, nz;
  uint32_t colour;  // 0xAARRGGBB
  float u, v;
};
static_assert(sizeof(MvKRNFloorVertex) == 36, "the device vertex format 0x152 is 36 bytes");

// The archive form of a floor vertex: 7 values of 4 bytes (position,
// normal, colour); the texture coordinates are not saved.
MvBin& operator<<(MvBin& bin, MvKRNFloorVertex& vertex);

// Side of a cell that gets a wall, named by the neighbour whose absence
// makes it.
enum eWallSectionType {
  WST_RowAbove = 0,     // towards row y + 1
  WST_ColumnRight = 1,  // towards column x + 1
  WST_RowBelow = 2,     // towards row y - 1
  WST_ColumnLeft = 3,   // towards column x - 1
};

// One wall of a cell: its collision segment from a to b, its plane (normal
// into the cell) and a debug colour. No type record.
class MvKRNWall : public MvObject {
public:
  MvKRNWall();
  MvKRNWall(const MvKRNWall& other) = default;
  MvKRNWall& operator=(const MvKRNWall& other) = default;
  ~MvKRNWall() override;

  MvVector a;
  MvVector b;
  MvPlane plane;
  MvARGB colour;  // opaque white at first
};

// One grid cell. valid is walkable floor (IsOccupied and SetValid are the
// same flag); flags is free for the generator; the floor type indexes the
// map's floor effectors. Copies copy the cell's fields, not the MvObject
// part (the name).
class MvKRNCell : public MvObject {
public:
  MvKRNCell();
  MvKRNCell(const MvKRNCell& other);
  MvKRNCell(MvKRNCell&& other) noexcept;
  MvKRNCell& operator=(const MvKRNCell& other);
  MvKRNCell& operator=(MvKRNCell&& other) noexcept;
  // Destroy, then the lists are released.
  ~MvKRNCell() override;

  // Both clear valid, visible and explored, set flags and floor type to 0
  // and empty both lists. Init returns true.
  bool Init() override;
  void Destroy() override;
  // Init, and the MvObject part as a newly made object has it: the cell is
  // then the same as a newly made one.
  void Renew();

  bool IsOccupied() const { return valid; }
  void SetValid(bool isValid) { valid = isValid; }
  bool IsVisible() const { return visible; }
  void SetVisible(bool isVisible) { visible = isVisible; }
  bool IsExplored() const { return explored; }
  void SetExplored(bool isExplored) { explored = isExplored; }
  int GetFlags() const { return flags; }
  void SetFlags(int newFlags) { flags = newFlags; }
  unsigned GetFloorType() const { return floorType; }
  void SetFloorType(unsigned type) { floorType = type; }

  // Appends a copy when tri is not null; the triangle count either way.
  int AddTri(const _krntri* tri);
  // Copies triangle i; false for a null out or an index out of range.
  bool GetTri(int i, _krntri* out) const;
  int GetTriCount() const { return tris.GetCount(); }

  void AddWall(const MvKRNWall& wall) { walls.Add(wall); }
  int GetNumWalls() const { return walls.GetCount(); }
  // Null for an index out of range.
  MvKRNWall* GetWall(int i);

private:
  void CopyFieldsFrom(const MvKRNCell& other);

  bool valid;
  bool visible;
  bool explored;
  int32_t flags;
  uint32_t floorType;
  TDArray<_krntri> tris;
  TDArray<MvKRNWall> walls;
};

// The archive form of a cell: its MvObject part only.
MvBin& operator<<(MvBin& bin, MvKRNCell& cell);

class MvKRNMap : public MvMap {
  MV_DECLARE_SPAWNABLE(MvKRNMap, MvMap)

  // Level 1, no grid, grid scale 128, wall scale 1.5.
  MvKRNMap();
  // The map owns device buffers: it is never copied.
  MvKRNMap(const MvKRNMap&) = delete;
  MvKRNMap& operator=(const MvKRNMap&) = delete;
  // Destroy, then the fields are released.
  ~MvKRNMap() override;

  // ---- Overrides of the map base ------------------------------------------------
  // The save form (see MvKRNMap.cpp). Loading reads the map's own spawn
  // definitions (LoadObjectConfig) before its objects, which are made from
  // them. It refuses a grid whose width times height disagrees with the
  // cells read, and numbers the grid cannot hold (a negative highest floor
  // type, a grid scale that is not a positive number, skipped floors or
  // cell counters outside the grid): the stream's error flag is set and the
  // grid left empty.
  void Serialize(MvBin& bin) override;
  // Fill column 0, flags cleared, level 1, then LoadConfigList; false when
  // that fails, else the base's Init.
  bool Init() override;
  // Empties the configuration-file and floor-effector lists, then the base.
  void Destroy() override;
  // The frame's drawing: visible floor batches, then the objects.
  void Draw(MvRenderBase* const render) override;
  // Forwards to the game-object part.
  void DebugDraw(MvRenderBase* const render) override;
  bool CellTrace(const MvVector* from, const MvVector* to) override;
  bool PointCheck(const MvVector& point, float radius, eCollideFlags flags, MvDemoEntity* self) override;
  void Trace(const MvVector& start, const MvVector& end, float radius, unsigned int flags, MvVector& out,
             int& depth, MvDemoEntity* self) override;
  void DrawObjects(MvRenderBase* const render) override;
  // An object of the native class of the named spawn definition, initialised
  // and given its section's settings; not added to the map. Null (logged)
  // when the name cannot be spawned.
  MvDemoEntity* SpawnScripted(const MvStringT<char>& name) override;
  // The mutator "MUT" + the command's class word; params gets the text in
  // the brackets. Not added to the map.
  MvGameObj* SpawnMutator(const MvStringT<char>& command, MvStringT<char>& params) override;
  void RevealAllToMiniMap() override;

protected:
  bool BuildPaths() override;

public:
  // ---- Virtual operations added, in this order ----------------------------------
  // Resets the explored counters, counts the valid cells, empties the
  // skipped floors. A derived map builds its grid first and calls this last.
  virtual void Regenerate(unsigned seed, unsigned level);
  // Does nothing here.
  virtual void BuildGeometry();
  // Releases both device buffers, empties the vertex and index lists.
  virtual void DestroyGeometry();
  // Squared distance in cells, computed in integers.
  virtual float SqDistBetweenCells(int x1, int y1, int x2, int y2);
  // A random valid cell (x first, two draws per try); -1, -1 (logged) on a
  // grid without floor.
  virtual void CellRandom(int& x, int& y);
  // The cell's centre; whether the cell is valid. Off the grid: false, out
  // unchanged.
  virtual bool CellCentre(int x, int y, MvVector* out);
  // A point drawn uniformly inside the cell at height 0.
  virtual bool RandomPointInCell(int x, int y, MvVector* out);
  virtual MvKRNCell* GetCell(const MvVector* pos);
  // Null off the grid.
  virtual MvKRNCell* GetCell(int x, int y);
  // With pos, x and y first receive the cell coordinates of pos.
  virtual MvKRNCell* GetCell(int& x, int& y, const MvVector* pos);
  // -1 (debug line) off the grid.
  virtual int GetCellIndex(int x, int y);
  // -1, -1 for an index outside the grid.
  virtual void GetCoordsByIndex(int index, int& x, int& y);
  // Null (debug line) for an index outside the grid.
  virtual MvKRNCell* GetCellByIndex(int index);
  // Keeps only the largest connected region of valid cells.
  virtual void RemoveIsolatedAreas();
  // The side of the square grid for the level's settings; 0 here.
  virtual int CalculateGridSize(float density);
  // Level change: minimap emptied, changing-level flag set, then the
  // interlude or the world-complete dialog.
  virtual void SetLevel(unsigned level);
  // Empties the game's minimap and sets the changing-level flag.
  virtual void ResetLevel();
  virtual void SkipFloor(int x, int y);
  virtual bool ShouldSkipFloor(int x, int y);
  // The native class of a spawn definition; false, out untouched, when it
  // cannot be resolved (also when it does not fit a definition's field).
  virtual bool GetNativeBaseFor(const char* name, MvStringT<char>& out);
  // Empties the floor-effector list; a derived map takes the level's
  // settings after calling this.
  virtual void ProcessLevelInfo(MvKRNLevelInfo* info);
  // False here.
  virtual bool IsExitHole(int x, int y);
  // Does nothing here.
  virtual void ExportTestMap();

protected:
  // False here: a derived map fills the configuration-file list.
  virtual bool LoadConfigList();
  // Writes the grid as a 24-bit TGA image, one pixel per cell.
  virtual void ExportGridToTGA(const char* fileName);
  // Geometry of one cell; the number of triangles the cell gained.
  virtual unsigned AddFloorTris(int x, int y);
  virtual unsigned AddWallTris(int x, int y);
  virtual void CalculateMaxFloorType();

private:
  // Does nothing here: a derived map spawns the level's objects.
  virtual void PopulateMap();
  virtual void DrawAllCellsWireframe(MvRenderBase* const render);
  virtual void DrawVisibleCellsWireframe(MvRenderBase* const render);
  virtual void AddWallSection(unsigned x, unsigned y, eWallSectionType side);

public:
  // Added after the operations above, whose slots stay where they were.
  // The last level the level settings cover, beyond which a saved level of
  // this map is refused; 0 here (no bound known).
  virtual unsigned LastLevel() const;

  // ---- Non-virtual ----------------------------------------------------------------
  // Destroys the old grid, then w * h fresh cells. A size that is negative
  // or too large leaves an empty grid (logged).
  void InitGrid(int w, int h);
  // Destroys every cell and frees the array; width and height 0.
  void DestroyGrid();
  // Resets every cell; the size stays.
  void ZeroGrid();
  // The cell's low corner; no bounds check.
  MvVector GetCellTopLeft(int x, int y) const;

  // Adds an object to the map; a floor widget marks the floor under it as
  // skipped. -1 (logged) for null.
  int AddObject(MvGameObj* obj);
  // Crops the grid to the box of the valid cells, sides rounded up to even.
  void ShrinkToFit();
  // The cells of a and b, widened outward by a margin of the radius.
  void GetTraceBounds(int& x0, int& y0, int& x1, int& y1, float radius, const MvVector& a, const MvVector& b);

  unsigned GetLevel() const { return level; }
  bool IsChangingLevel() const { return changingLevel; }
  bool GetExplored() const { return explored; }
  int GridWidth() const { return width; }
  int GridHeight() const { return height; }
  float& GridScale() { return gridScale; }
  float GetWallHeight() const { return wallScale * gridScale; }
  MvKRNObjConfig& GetObjCfg() { return objConfig; }
  bool ToggleRenderAllObjects() { return drawAllObjects = !drawAllObjects; }
  bool ToggleRenderAllGeometry() { return drawAllGeometry = !drawAllGeometry; }

  int GetNumFloorCells() const { return floorCells; }
  int GetNumExploredCells() const { return exploredCells; }
  int GetHighestFloorType() const { return highestFloorType; }
  const TDArray<MvStringT<char>>& GetConfigFiles() const { return configFiles; }
  // The path of an object configuration file of the list: the media
  // folder, a backslash and the name. Empty, with a line, when the media
  // folder may not lead there (a mod's name that climbs or links out of it,
  // MvEngine::MediaPathAllowed).
  static std::string ConfigFilePath(const MvStringT<char>& name);
  // Whether the object configuration files of the list are all there below
  // the media folder, as loading a save of this map requires: at least one
  // is named, and each names a file the readers take (krnFileReadable: a
  // file too large or no regular file counts as missing). The first one
  // that is not goes to missing (left empty for an empty list).
  bool ConfigFilesPresent(MvStringT<char>* missing = nullptr) const;
  // The same for the list a new level of this map is made from, read first
  // (LoadConfigList): asked of a map of the game's class before a new game
  // is made, so that no game starts whose saves would be refused.
  bool ConfiguredFilesPresent(MvStringT<char>* missing = nullptr);
  // The last level that is played, not reached to end the game: the highest
  // level up to LastLevel that no definition covering it marks as completing
  // the game (its "Complete" key above 0, read with "Type" inheritance from
  // the first file of the list that holds the section, as the level's
  // settings read it). LastLevel when nothing completes the game; 0 when
  // every level does or LastLevel is 0.
  unsigned LastDungeonLevel();
  const TDArray<int>& GetVisibleCells() const { return visibleCells; }
  const TDArray<MvKRNFloorVertex>& GetVertices() const { return vertices; }
  const TDArray<int>& GetSkippedFloors() const { return skippedFloors; }
  const TDArray<unsigned int>& GetFloorEffectors() const { return floorEffectors; }

  // True while Serialize reads the map base with its objects: objects
  // being loaded skip what their saved state restores (start equipment,
  // permanent effects, a new light). Not saved.
  bool IsLoading() const { return loading; }

protected:
  // Reads the spawn definitions of every configuration file; the number of
  // definitions, 0 (debug line) when the file list is empty.
  int LoadObjectConfig();
  // While a level is generated: from HoldConfigFiles to ReleaseConfigFiles
  // the configuration files stay open, and the spawn definitions and every
  // object spawned read each file as it was at its first lookup; the
  // definitions are not read again when the files are the very ones they
  // were last read from. Otherwise every spawn opens the files afresh and
  // reads what they hold then. The files stay open between holds, and the
  // next hold goes on with a file only while its path still names it.
  void HoldConfigFiles();
  void ReleaseConfigFiles();
  void AddFloorEffector(unsigned id) { floorEffectors.Add(id); }
  // Whether the count of valid cells of the 3 x 3 block around (x, y) lies
  // in min..max; a cell on the outer ring counts 0.
  bool CellIsAdjacentTo(int x, int y, int min, int max);
  // Null here.
  MvKRNLevelInfo* GenerateLevelInfo();

  // Region clean-up: labels the 4-connected cells carrying oldFlags.
  void FloodFill(int x, int y, int oldFlags, int newFlags, int& count);
  // Adds the walls of every valid cell.
  void BuildCollisionSet();
  // Refills the visible-cell list for a viewer in cell (x, y).
  void CalcVisibleCells(int x, int y, float radius);

private:
  // Marks the cells of the line between the two positions visible and
  // explored.
  void FlagCellTraceAsVisible(MvVector* from, MvVector* to);
  // The world-complete dialog of SetLevel; false when it cannot be shown.
  bool ShowWorldCompleteDialog();
  // After loading the objects: every creature's inventory keeps only places
  // naming items of this map.
  void EmptyInventoryPlacesOfNonItems();

  // Configuration file index of the list as held (HoldConfigFiles), opened
  // read-only on first use (or kept from the last hold, when its path still
  // names it); null when it cannot be read or nothing is held.
  MvCfgFile* HeldConfigFile(int index);

  // Transient, not saved: the held configuration files (MvKRNMap.cpp).
  struct HeldConfigs;
  std::unique_ptr<HeldConfigs> heldConfigs;
  // Transient, not saved: the cells of the grid the last crop gave up
  // (ShrinkToFit), which the next InitGrid of that many cells makes new
  // again instead of destroying them and making as many anew. Whether the
  // MvObject part of the cells is still as InitGrid made it (the archive
  // alone changes it, when a saved grid is read), for the grid and its
  // spare: such cells need only Init to be new again.
  TDArray<MvKRNCell> spareCells;
  bool cellsAsMade = false;
  bool spareCellsAsMade = false;

  // ---- Helpers of the tracing, drawing and region files (kept by their
  // author; add further private declarations of those files here) ----------------
  // Counts a cell explored the first time it is seen; the player is told
  // once when the last floor cell is.
  void MarkCellExplored(MvKRNCell& cell);
  // Whether count more vertices keep the list within 16-bit indices;
  // logged once per level when not.
  bool RoomForVertices(int count);
  // Appends the four vertices and the cell's two triangles of one square.
  void AddFloorSquare(MvKRNCell& cell, const MvKRNFloorVertex (&quad)[4], uint32_t floorType);
  // Uploads the index list and draws it, in chunks that fit the index buffer.
  void DrawIndexList(MvRenderBase* const render);

protected:
  // The floor part of Draw: one batch per floor type over the visible cells.
  void DrawFloorBatches(MvRenderBase* const render);

private:
  // Transient, not saved: what was logged once for the current geometry.
  bool geometryFullLogged = false;
  bool batchFailLogged = false;
  // ---- end of the helper block ------------------------------------------------------

protected:
  MvKRNObjConfig objConfig;
  TDArray<MvKRNCell> cells;
  int32_t width;
  int32_t height;
  float gridScale;
  MvVertexBufferBase* vertexBuffer;
  MvIndexBufferBase* indexBuffer;
  TDArray<unsigned int> floorEffectors;
  TDArray<uint16_t> indexList;
  TDArray<int> visibleCells;
  TDArray<MvKRNFloorVertex> vertices;
  int32_t highestFloorType;
  uint32_t level;
  bool changingLevel;
  TDArray<int> skippedFloors;
  TDArray<MvStringT<char>> configFiles;
  int32_t fillColumn;
  float wallScale;
  int32_t floorCells;
  int32_t exploredCells;
  bool drawAllObjects;
  bool drawAllGeometry;
  bool explored;
  // Transient, not saved (see IsLoading).
  bool loading;
};

// ---- Lookups through the running application ------------------------------------
// Null when there is no running application, or when it (or its map) is of
// another class. Callers skip exactly the step that needs the missing object.
MvApplication* krnApp();
MvGame* krnGame();
MvKRNMap* krnMap();
