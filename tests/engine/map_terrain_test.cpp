// Terrain tiles: height maps from TGA images, the strip index pattern, the
// vertices and colours, the two-pass draw, the refusals (small, huge or
// flat-scaled maps, a second build) and the saved form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "containers/TempLogFixture.h"
#include "core/MvBin.h"
#include "core/MvTGAFile.h"
#include "engine/MvTerrain.h"
#include "engine/modules/world/WorldArchive.h"
#include "support/RecordingRenderDevice.h"

namespace {

// An uncompressed 24-bit TGA of w x h pixels; pixel i has the grey value
// grey(i) in all three channels.
std::string TgaBytes(int w, int h, int (*grey)(int)) {
  // The header starts as 18 zero bytes. Width and height are stored low byte first, so a width of
  // 257 becomes bytes 1 and 1 (257 & 0xFF = 1, 257 >> 8 = 1).
  std::string bytes(18, '\0');
  bytes[2] = 2;
  bytes[12] = char(w & 0xFF);
  bytes[13] = char(w >> 8);
  bytes[14] = char(h & 0xFF);
  bytes[15] = char(h >> 8);
  bytes[16] = 24;
  // Each pixel repeats one byte three times, so the grey value reads the same whichever channel
  // order the loader uses.
  for (int i = 0; i < w * h; ++i) bytes += std::string(3, char(grey(i)));
  return bytes;
}

// Neighbouring pixels get different greys: pixels 0 to 3 give 0, 29, 58 and 87, and pixel 9 gives
// 261 % 256 = 5.
int Ramp(int i) { return (i * 29) % 256; }

class MapTerrain : public TempLogFixture {
protected:
  void SetUp() override {
    TempLogFixture::SetUp();
    ASSERT_TRUE(device.Init());
  }

  // Loads a w x h ramp image into image.
  void LoadImage(int w, int h) { ASSERT_TRUE(image.Populate(WriteFile("height.tga", TgaBytes(w, h, Ramp)).c_str())); }

  // Places the tile: origin (5, 6, 7), cells 10 x 20, repeats 2 and 4,
  // height scale 3.
  void Place(MvTerrainTile& tile, int heightScale = 3) {
    MvStringT<char> tool("HeightTool");
    // The repeats 2 and 4 show up later as the divisors of the texture coordinates, and the scale
    // 3 multiplies each grey value into a height.
    tile.ImitateTool(MvVector(5, 6, 7), 10, 20, 2.0f, 4.0f, heightScale, tool);
  }

  mvtest::RecordingRenderDevice device;
  mvtest::ScopedEngineRender use{&device};
  MvTGAFile image;
};

TEST_F(MapTerrain, HeightMapHoldsTheImagesGreyValues) {
  LoadImage(3, 3);
  MvTerrainTile tile(&image);
  ASSERT_EQ(3, tile.GetHeightMap().width);
  ASSERT_EQ(3, tile.GetHeightMap().height);
  for (int z = 0; z < 3; ++z) {
    for (int x = 0; x < 3; ++x) {
      unsigned char value = 0;
      ASSERT_TRUE(tile.GetHeightValue(x, z, value));
      EXPECT_EQ(image.GetGreyScale(unsigned(x), unsigned(z)), value);
    }
  }
  // The sentinel 99 shows that a refused lookup leaves its output argument unchanged.
  unsigned char untouched = 99;
  // These points are one step past each of the four edges of the 3 x 3 map.
  const int outside[][2] = {{-1, 0}, {3, 0}, {0, 3}, {0, -1}};
  for (const auto& at : outside) EXPECT_FALSE(tile.GetHeightValue(at[0], at[1], untouched));
  EXPECT_EQ(99, untouched);
}

TEST_F(MapTerrain, TooSmallAndTooLargeImagesAreRefused) {
  MvTerrainTile tile;
  LoadImage(2, 2);
  EXPECT_FALSE(tile.CreateHeightMap(&image));
  // A refused image leaves no heights behind, whether the tile had none before or not.
  EXPECT_EQ(0, tile.GetHeightMap().heights.GetSize());
  LoadImage(257, 256);  // 65792 vertices: beyond 16-bit indices
  EXPECT_FALSE(tile.CreateHeightMap(&image));
  EXPECT_EQ(0, tile.GetHeightMap().heights.GetSize());
  EXPECT_NE(std::string::npos, LogText().find("TERRAIN: Tried to initiate terrain tile with bad HeightMap"));
  // 256 x 256 = 65536 vertices, whose indices 0 to 65535 all fit in 16 bits, so this size is
  // accepted.
  LoadImage(256, 256);
  EXPECT_TRUE(tile.CreateHeightMap(&image));
}

TEST_F(MapTerrain, StripIndicesZigZagAcrossRowPairs) {
  struct Case {
    int w, h;
    std::vector<uint16_t> indices;
  };
  // Each pair of rows is crossed by alternating between the upper and the lower row, and the
  // direction flips for the next pair. For 3 x 3, rows 0 and 1 give 0,3,1,4,2,5 left to right.
  // Rows 1 and 2 then run right to left as 8,4,7,3,6 and reuse 5 as the turn. That makes 2w + (h -
  // 2)(2w - 1) indices: 11 for 3 x 3 and 15 for 4 x 3.
  const Case cases[] = {
      {3, 3, {0, 3, 1, 4, 2, 5, 8, 4, 7, 3, 6}},
      {4, 3, {0, 4, 1, 5, 2, 6, 3, 7, 11, 6, 10, 5, 9, 4, 8}},
      {2, 2, {0, 2, 1, 3}},
  };
  for (const Case& c : cases) {
    TDArray<uint16_t> out;
    MvTerrainTile::BuildStripIndices(c.w, c.h, out);
    std::vector<uint16_t> got;
    for (int i = 0; i < out.GetCount(); ++i) got.push_back(out[i]);
    EXPECT_EQ(c.indices, got) << c.w << "x" << c.h;
  }
}

TEST_F(MapTerrain, BuildsAndDrawsTheMeshInTwoPasses) {
  LoadImage(3, 3);
  MvTerrainTile tile(&image);
  Place(tile);
  ASSERT_TRUE(tile.InitIndexed());
  // The placement origin is kept as the tile's location and is not added to the vertices. At c =
  // 0, x is 10 and not 15.
  EXPECT_EQ(MvVector(5, 6, 7), tile.Location());
  tile.Draw(&device);
  ASSERT_EQ(2u, device.Draws().size());
  const std::vector<uint32_t> strip = {0, 3, 1, 4, 2, 5, 8, 4, 7, 3, 6};
  for (const mvtest::RecordedDraw& draw : device.Draws()) {
    EXPECT_TRUE(draw.indexed);
    EXPECT_EQ(5u, draw.primType);
    EXPECT_EQ(24u, draw.stride);
    EXPECT_EQ(9, draw.numVertices);
    // 11 strip indices give 11 - 2 = 9 primitives, which matches the 9 vertices of the 3 x 3 map.
    EXPECT_EQ(9, draw.primCount);
    EXPECT_EQ(strip, draw.indices);
  }
  // The vertices are centred on the tile. Columns c = 0, 1, 2 give x = 10, 0, -10 and take their
  // height from image column 2 - c. Rows r = 0, 1, 2 give z = 20, 0, -20, and the texture
  // coordinates divide by the repeats, so c = 2 gives u = 1 and r = 2 gives v = 0.5.
  const mvtest::RecordedDraw& draw = device.Draws()[0];
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      const MvTerrainVertex v = draw.Vertex<MvTerrainVertex>(3 * r + c);
      const unsigned grey = image.GetGreyScale(unsigned(2 - c), unsigned(r));  // mirrored column
      EXPECT_FLOAT_EQ(float(-(c - 1) * 10), v.x);
      EXPECT_FLOAT_EQ(float(grey * 3), v.y);
      EXPECT_FLOAT_EQ(float((1 - r) * 20), v.z);
      EXPECT_FLOAT_EQ(float(c) / 2.0f, v.u);
      EXPECT_FLOAT_EQ(float(r) / 4.0f, v.v);
      EXPECT_EQ(grey, v.diffuse >> 24);  // the alpha carries the grey value
      // Ambient light is always there.
      EXPECT_GE((v.diffuse >> 16) & 0xFF, 10u);
    }
  }
}

TEST_F(MapTerrain, ASecondBuildAndAFlatScaleAreRefused) {
  GIsDebug = true;
  LoadImage(3, 3);
  MvTerrainTile flat(&image);
  Place(flat, 0);
  // A height scale of 0 is refused before any vertex buffer is made.
  EXPECT_FALSE(flat.InitIndexed());
  EXPECT_EQ(nullptr, flat.GetVertexBuffer());
  EXPECT_NE(std::string::npos, LogText().find("TERRAIN: Refused a terrain tile with a height scale of 0"));

  MvTerrainTile tile(&image);
  Place(tile);
  ASSERT_TRUE(tile.InitIndexed());
  MvVertexBufferBase* first = tile.GetVertexBuffer();
  // A second build fails, logs both messages and keeps the first buffer.
  EXPECT_FALSE(tile.InitIndexed());
  EXPECT_EQ(first, tile.GetVertexBuffer());
  const std::string log = LogText();
  EXPECT_NE(std::string::npos, log.find("FAILED: Reallocation of resources attempted in MvTerrainTile::InitIndexed()"));
  EXPECT_NE(std::string::npos, log.find("FAILED: Terrain tiles cannot be re-populated"));
  // Destroy releases both the vertex buffer and the height map.
  tile.Destroy();
  EXPECT_EQ(nullptr, tile.GetVertexBuffer());
  EXPECT_EQ(0, tile.GetHeightMap().heights.GetSize());
}

TEST_F(MapTerrain, SavedTileReloadsItsMapAndRefusesMismatchedSizes) {
  LoadImage(4, 3);
  MvTerrainTile tile(&image);
  Place(tile);
  const std::string bytes = worldtest::SaveToBytes(folder + "/tile.bin", [&](MvBin& bin) { tile.Serialize(bin); });
  MvTerrainTile loaded;
  ASSERT_TRUE(worldtest::LoadFromBytes(folder + "/tile.bin", bytes, [&](MvBin& bin) { loaded.Serialize(bin); }));
  ASSERT_EQ(4, loaded.GetHeightMap().width);
  ASSERT_EQ(3, loaded.GetHeightMap().height);
  // A 4 x 3 map holds 12 heights, and every one of them must come back from the save.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(tile.GetHeightMap().heights[i], loaded.GetHeightMap().heights[i]);
  ASSERT_TRUE(loaded.InitIndexed());
  EXPECT_EQ(MvVector(5, 6, 7), loaded.Location());

  // The height comes first after the object part: make it disagree.
  MvGameObj plain;
  // The size of a bare MvGameObj save, header included, is the offset in the tile's save of the
  // first byte after the object part.
  const size_t at =
      worldtest::SaveToBytes(folder + "/obj.bin", [&](MvBin& bin) { plain.MvGameObj::Serialize(bin); }).size();
  std::string damaged = bytes;
  damaged[at] = 9;
  MvTerrainTile refused;
  EXPECT_FALSE(worldtest::LoadFromBytes(folder + "/bad.bin", damaged, [&](MvBin& bin) { refused.Serialize(bin); }));
  // A refused load leaves no heights, so the tile cannot be built afterwards either.
  EXPECT_EQ(0, refused.GetHeightMap().heights.GetSize());
  EXPECT_FALSE(refused.InitIndexed());
}

}  // namespace
