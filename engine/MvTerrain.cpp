/*
 * Builds a drawable terrain tile from a greyscale image. CreateHeightMap copies the image's grey
 * values row by row into the height map, and ImitateTool stores the cell sizes, texture repeats,
 * height scale and origin. InitIndexed reads both to fill a vertex buffer and a triangle-strip
 * index buffer. InitIndexed needs a height map, a non-zero height scale and a live render device,
 * and it refuses to run while either buffer exists. Draw renders the same geometry twice, first
 * with the dirt texture and then with the grass texture. Serialize saves and restores the map and
 * the tool settings, but not the buffers.
 */
#include "engine/MvTerrain.h"

#include <vector>

#include "core/MvARGB.h"
#include "core/MvBin.h"
#include "core/MvTGAFile.h"
#include "core/mvLog.h"
#include "engine/MvEngine.h"
#include "engine/render/MvRenderBase.h"
#include "engine/render/MvTextureBase.h"

MV_IMPLEMENT_SPAWNABLE(MvTerrainTile, MvGameObj)

namespace {

const int kMinHeightValues = 4;
const uint32_t kTriangleStrip = 5;
// Bytes per vertex; it sizes the vertex buffer and is passed as the draw stride.
const uint32_t kVertexStride = sizeof(MvTerrainVertex);

// The bad-map line of InitIndexed, also used for images too large for a
// tile.
const char* const kBadHeightMapLine = "TERRAIN: Tried to initiate terrain tile with bad HeightMap";

// Integer half toward zero, as the grid is centred on the tile.
int Half(int n) { return n / 2; }

// A repeat of 0 would divide by zero: it counts as 1.
float Repeat(float value) { return value == 0.0f ? 1.0f : value; }

}  // namespace

MvTerrainTile::MvTerrainTile()
    : vertexBuffer(nullptr),
      indexBuffer(nullptr),
      textureId(0),
      dirtTextureId(0),
      cellWidth(1),
      cellDepth(1),
      textureRepeatX(1.0f),
      textureRepeatZ(1.0f),
      heightScale(1) {}

// The delegating constructor sets every field before the image is read.
MvTerrainTile::MvTerrainTile(MvTGAFile* image) : MvTerrainTile() { CreateHeightMap(image); }

MvTerrainTile::~MvTerrainTile() { MvTerrainTile::Destroy(); }

bool MvTerrainTile::Init() { return true; }

// After this the height map has no values, so InitIndexed would refuse the tile until a new map is
// created.
void MvTerrainTile::Destroy() {
  mvDeleteBuffer(vertexBuffer);
  mvDeleteBuffer(indexBuffer);
  heightMap.heights.SetSize(0);
}

// Nothing is drawn until InitIndexed has created both buffers. The vertex count passed to the draw
// is width × height, the same count InitIndexed wrote.
void MvTerrainTile::Draw(MvRenderBase* const render) {
  if (!render || !vertexBuffer || !indexBuffer) return;
  const uint32_t passes[2] = {dirtTextureId, textureId};
  for (uint32_t texture : passes) {
    render->SetTexture(texture, TT_Static, 0);
    render->SetTransform(&coords);
    render->DrawPrimitive(kTriangleStrip, vertexBuffer, indexBuffer, kVertexStride, kVertexFormat,
                          heightMap.width * heightMap.height, NumPrimitives(), 0, 0);
  }
}

// Save and load share this order, so the height comes before the width. A new field has to be
// added in the same place on both paths.
void MvTerrainTile::Serialize(MvBin& bin) {
  MvGameObj::Serialize(bin);
  bin << heightMap.height;
  bin << heightMap.width;
  heightMap.heights.Serialize(bin);
  if (bin.IsLoading()) {
    // Example: a 3×2 map must come with exactly 6 values. On a mismatch the bin is flagged, the
    // map is reset and the tool fields are not read.
    const int64_t cells = int64_t(heightMap.width) * int64_t(heightMap.height);
    if (!bin.IsOK() || heightMap.width < 0 || heightMap.height < 0 || cells != heightMap.heights.GetSize()) {
      mvLogPrintf("ERROR: Terrain tile's height map of %ix%i does not match its %i values", heightMap.width,
                  heightMap.height, heightMap.heights.GetSize());
      bin.SetError();
      heightMap = MvHeightMap();
      return;
    }
  }
  bin << toolOrigin;
  bin << cellWidth;
  bin << cellDepth;
  bin << textureRepeatX;
  bin << textureRepeatZ;
  bin << heightScale;
  bin << toolName;
}

bool MvTerrainTile::CreateHeightMap(MvTGAFile* image) {
  if (!image || !image->Validate()) return false;
  const int w = static_cast<int>(image->GetWidth());
  const int h = static_cast<int>(image->GetHeight());
  const int64_t cells = int64_t(w) * int64_t(h);
  // A 2×2 image (4 values) already fails here: a map needs more than kMinHeightValues cells.
  if (cells <= kMinHeightValues) return false;
  if (cells > kMaxVertices) {
    mvLogWriteLine(kBadHeightMapLine);
    mvLogPrintf("TERRAIN: A height map of %ix%i pixels needs more than %i vertices", w, h, int(kMaxVertices));
    return false;
  }
  // The values are stored row-major, so the value at (column, row) is at index row × width +
  // column.
  heightMap.heights.SetSize(static_cast<int>(cells));
  heightMap.width = w;
  heightMap.height = h;
  int next = 0;
  for (int row = 0; row < h; ++row) {
    for (int column = 0; column < w; ++column) {
      heightMap.heights[next++] = image->GetGreyScale(static_cast<unsigned>(column), static_cast<unsigned>(row));
    }
  }
  return true;
}

// Fails for coordinates outside the map. The index is formed in 64 bits so that width × z cannot
// overflow an int.
bool MvTerrainTile::GetHeightValue(int x, int z, unsigned char& out) const {
  if (x < 0 || x >= heightMap.width || z < 0 || z >= heightMap.height) return false;
  const int64_t index = int64_t(heightMap.width) * z + x;
  // This guards a values array shorter than width × height.
  if (index >= heightMap.heights.GetSize()) return false;
  out = heightMap.heights[static_cast<int>(index)];
  return true;
}

// Only stores the settings. They take effect at the next InitIndexed and are written by Serialize.
void MvTerrainTile::ImitateTool(MvVector origin, int cellW, int cellD, float repeatX, float repeatZ, int scale,
                                MvStringT<char>& name) {
  toolOrigin = origin;
  cellWidth = cellW;
  cellDepth = cellD;
  textureRepeatX = repeatX;
  textureRepeatZ = repeatZ;
  heightScale = scale;
  toolName = name;
}

// A strip of w × h vertices: for 3×2 this gives 4 triangles, for 2×3 it gives 5.
int MvTerrainTile::NumPrimitives() const {
  const int w = heightMap.width;
  const int h = heightMap.height;
  return (2 * w - 2) * (h - 1) + h - 2;
}

// Example with w = 3, h = 2: n = 4, and the list grows 0, 3, 1, then 4, 2, 5, which are the 6 = n
// + 2 indices of 4 strip triangles.
void MvTerrainTile::BuildStripIndices(int w, int h, TDArray<uint16_t>& out) {
  out.RemoveAll();
  const int n = (2 * w - 2) * (h - 1) + h - 2;
  const int total = n + 2;
  std::vector<int> list = {0, w, 1};
  int k = 2;
  int v = 1;
  int direction = 0;
  while (k < n + 1) {
    // At the end of a row pair, two entries are pushed and the walk's direction flips. The next
    // row is then walked the other way.
    if (k % (2 * w - 1) == 0) {
      // The turn at the end of a row pair.
      list.push_back(v + w);
      v = (k % 2 == 1) ? v - 1 : v + 1;
      list.push_back(v);
      k += 2;
      direction = 1 - direction;
      continue;
    }
    if ((k % 2 == 0 && direction == 0) || (k % 2 == 1 && direction == 1)) {
      v = v + w;
    } else if (k % 2 == 1) {
      v = v - w + 1;
    } else {
      v = v - w - 1;
    }
    list.push_back(v);
    ++k;
  }
  // The list is cut to n + 2 entries, the index count a strip of n triangles needs.
  for (int i = 0; i < total && i < static_cast<int>(list.size()); ++i) out.Add(static_cast<uint16_t>(list[i]));
}

// If a step after the first buffer creation fails, the created buffers are kept. A later call is
// then refused by the check below.
bool MvTerrainTile::InitIndexed() {
  if (vertexBuffer || indexBuffer) {
    mvLogDebugPrintf("FAILED: Reallocation of resources attempted in MvTerrainTile::InitIndexed()");
    mvLogDebugPrintf("FAILED: Terrain tiles cannot be re-populated");
    return false;
  }
  const int w = heightMap.width;
  const int h = heightMap.height;
  if (heightMap.heights.GetSize() < kMinHeightValues || w < 2 || h < 2 ||
      int64_t(w) * h != heightMap.heights.GetSize() || int64_t(w) * h > kMaxVertices) {
    mvLogDebugPrintf("%s", kBadHeightMapLine);
    return false;
  }
  if (heightScale == 0) {
    // The vertex alpha is the height divided by the scale.
    mvLogWriteLine("TERRAIN: Refused a terrain tile with a height scale of 0");
    return false;
  }
  MvRenderBase* render = EngineAlive() ? Engine().Render() : nullptr;
  if (!render) {
    mvLogWriteLine("WARNING: Failed to initiate terrain tile without a render device");
    return false;
  }
  // At most kMaxVertices after the checks above, so the byte size fits the uint32 product.
  const int numVertices = w * h;
  if (!render->CreateVertexBuffer(&vertexBuffer, uint32_t(numVertices) * kVertexStride, kVertexFormat, MP_Default,
                                  RU_Static)) {
    vertexBuffer = nullptr;
    return false;
  }
  std::vector<MvTerrainVertex> vertices(static_cast<size_t>(numVertices));
  std::vector<MvVector> positions(static_cast<size_t>(numVertices));
  std::vector<unsigned char> greys(static_cast<size_t>(numVertices));
  for (int r = 0; r < h; ++r) {
    for (int c = 0; c < w; ++c) {
      const size_t i = size_t(w) * size_t(r) + size_t(c);
      unsigned char grey = 0;
      GetHeightValue(w - 1 - c, r, grey);  // the image column is mirrored
      MvTerrainVertex& vertex = vertices[i];
      // The grid is centred by Half. Example: with w = 5, column 0 lies at x = 2 × cellWidth and
      // column 4 at x = −2 × cellWidth. With an even w = 4, x runs from +cellWidth to −2 ×
      // cellWidth.
      vertex.x = float(-(c - Half(w - 1)) * cellWidth);
      // The height is the grey value times heightScale, so grey 10 with scale 3 gives y = 30.
      vertex.y = float(int(grey) * heightScale);
      vertex.z = float((Half(h - 1) - r) * cellDepth);
      // With a repeat of 2, u runs from 0 to (w − 1) / 2, so the texture spans two cells per unit
      // of u.
      vertex.u = float(c) / Repeat(textureRepeatX);
      vertex.v = float(r) / Repeat(textureRepeatZ);
      vertex.diffuse = 0;
      positions[i] = MvVector(vertex.x, vertex.y, vertex.z);
      greys[i] = grey;
    }
  }

  TDArray<uint16_t> indices;
  BuildStripIndices(w, h, indices);
  const int n = NumPrimitives();
  // Two bytes per index, matching IDX_16.
  if (!render->CreateIndexBuffer(&indexBuffer, uint32_t(indices.GetCount()) * 2u, IDX_16, MP_Default)) {
    indexBuffer = nullptr;
    return false;
  }
  // The tile's transform is placed at the tool origin that ImitateTool stored.
  coords.origin = toolOrigin;

  // Vertex normals: each strip triangle's face normal is added to its
  // corners and renormalised at once, so later triangles weigh more.
  std::vector<MvVector> normals(static_cast<size_t>(numVertices), MvVector(0.0f, 1.0f, 0.0f));
  // The loop stops at n triangles or at the end of the index list, whichever comes first.
  for (int t = 0; t < n && t + 2 < indices.GetCount(); ++t) {
    const int corner[3] = {indices[t], indices[t + 1], indices[t + 2]};
    const MvVector& p0 = positions[size_t(corner[0])];
    const MvVector& p1 = positions[size_t(corner[1])];
    const MvVector& p2 = positions[size_t(corner[2])];
    MvVector face(0.0f, 0.0f, 0.0f);
    // A triangle whose unit-position differences give a negative dot product contributes a zero
    // face. The normals it touches are then only renormalised.
    if (!(((p2.Unit() - p1.Unit()) | (p0.Unit() - p1.Unit())) < 0.0f)) {
      // Consecutive strip triangles alternate their winding. Swapping the cross-product order on
      // odd t keeps the face normals on the same side.
      face = ((t + 2) % 2 == 0) ? ((p2 - p1) ^ (p0 - p1)) : ((p0 - p1) ^ (p2 - p1));
      face = face.Unit();
    }
    for (int k = 0; k < 3; ++k) {
      MvVector& normal = normals[size_t(corner[k])];
      normal = (normal + face).Unit();
    }
  }

  // Colours: a fixed sun and an ambient term; the alpha carries the grey
  // value, which equals the height divided by the height scale.
  const MvVector light = MvVector(-1.0f, 1.0f, 0.0f).Unit();
  const MvARGB sun(255, 125, 120, 76);
  const MvARGB ambient(255, 10, 15, 15);
  for (size_t i = 0; i < vertices.size(); ++i) {
    // The cosine between the light and the normal scales the sun colour. Faces turned away from
    // the light get only the ambient term.
    const float d = light | normals[i].Unit();
    const MvARGB lit = d > 0.0f ? sun * d : MvARGB(255, 0, 0, 0);
    MvARGB colour = lit + ambient;
    colour.a = greys[i];
    vertices[i].diffuse = colour.GetDWORD();
  }

  if (!vertexBuffer->Populate(0, reinterpret_cast<const uint8_t*>(vertices.data()),
                              uint32_t(vertices.size()) * kVertexStride)) {
    mvLogWriteLine("WARNING: Failed to initiate terrain tile's vertex buffer");
    return false;
  }
  // Each index is split into its low byte and then its high byte.
  std::vector<uint8_t> indexBytes;
  for (int i = 0; i < indices.GetCount(); ++i) {
    indexBytes.push_back(uint8_t(indices[i] & 0xFF));
    indexBytes.push_back(uint8_t(indices[i] >> 8));
  }
  if (indexBuffer->Populate(indexBytes.data(), uint32_t(indexBytes.size()), true) == LR_Failed) {
    mvLogWriteLine("WARNING: Failed to initiate terrain tile's index buffer");
    return false;
  }
  // Without a texture manager, both texture ids keep their earlier values, which are 0 on a new
  // tile.
  MvTextureMgrBase* textures = render->TextureMgr();
  if (textures) {
    textureId = textures->GetTexture(MvStringT<char>("Textures\\Grass.bmp"));
    dirtTextureId = textures->GetTexture(MvStringT<char>("Textures\\Sdirt2.bmp"));
  }
  return true;
}
