// A terrain tile built from a grey-scale TGA height map: one vertex per
// pixel (height = grey value x height scale), one indexed triangle strip,
// vertex colours lit by a fixed sun, drawn twice (dirt, then grass).
#pragma once

#include <cstdint>

#include "containers/MvString.h"
#include "containers/TArray.h"
#include "core/MvVector.h"
#include "engine/MvGameObj.h"

class MvBin;
class MvIndexBufferBase;
class MvRenderBase;
class MvTGAFile;
class MvVertexBufferBase;

// Grey values of a height-map image, row by row, row 0 first.
struct MvHeightMap {
  int32_t width = 0;
  int32_t height = 0;
  TSArray<unsigned char> heights;
};

// The tile's vertex: position, diffuse colour, one texture coordinate pair.
struct MvTerrainVertex {
  float x, y, z;
  uint32_t diffuse;
  float u, v;
};
static_assert(sizeof(MvTerrainVertex) == 24, "a terrain vertex is 24 bytes");

class MvTerrainTile : public MvGameObj {
  MV_DECLARE_SPAWNABLE(MvTerrainTile, MvGameObj)

  // Vertex format of the tile: position, diffuse, one texture pair.
  enum : uint32_t { kVertexFormat = 0x142 };
  // 16-bit indices address at most this many vertices.
  enum { kMaxVertices = 65536 };

  // No height map, no buffers; cell sizes, repeats and height scale 1.
  MvTerrainTile();
  // As the default constructor, then CreateHeightMap(image).
  explicit MvTerrainTile(MvTGAFile* image);
  // Destroy, then the fields are released.
  ~MvTerrainTile() override;

  // True, nothing else.
  bool Init() override;
  // Releases both buffers and empties the height map. Safe to repeat.
  void Destroy() override;
  // The mesh twice as a triangle strip: with the dirt texture, then with
  // the grass texture.
  void Draw(MvRenderBase* const render) override;
  // After the game-object part: height, width, heights, origin, cell
  // sizes, repeats, height scale, tool name. Loading refuses a map whose
  // sizes do not match its grey values (the stream's error flag is set).
  void Serialize(MvBin& bin) override;

  // False, map unchanged, for an invalid image, one of 4 pixels or fewer,
  // or one with more pixels than 16-bit indices can address.
  bool CreateHeightMap(MvTGAFile* image);
  // The grey value at column x, row z; false, out untouched, outside.
  bool GetHeightValue(int x, int z, unsigned char& out) const;
  // Builds the vertex and index buffers from the height map; false when
  // buffers exist already, the map is too small or the height scale is 0.
  bool InitIndexed();
  // Stores the placement values, nothing else.
  void ImitateTool(MvVector origin, int cellW, int cellD, float repeatX, float repeatZ, int scale,
                   MvStringT<char>& name);

  const MvHeightMap& GetHeightMap() const { return heightMap; }
  MvVertexBufferBase* GetVertexBuffer() const { return vertexBuffer; }
  MvIndexBufferBase* GetIndexBuffer() const { return indexBuffer; }
  // Strip primitives of the mesh: (2w - 2)(h - 1) + h - 2.
  int NumPrimitives() const;

  // The strip's index list for a w x h grid (w, h >= 2).
  static void BuildStripIndices(int w, int h, TDArray<uint16_t>& out);

protected:
  MvHeightMap heightMap;
  MvVertexBufferBase* vertexBuffer;
  MvIndexBufferBase* indexBuffer;
  uint32_t textureId;
  // The dirt texture's own id: its id is not necessarily grass + 1.
  uint32_t dirtTextureId;
  MvVector toolOrigin;
  int32_t cellWidth;
  int32_t cellDepth;
  float textureRepeatX;
  float textureRepeatZ;
  int32_t heightScale;
  MvStringT<char> toolName;
};
