// World-to-screen projection and its inverse, wire shapes, the ground grid
// and the full-screen tiles of the render device.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/render/MvSpriteDaemon.h"
#include "render_test_support.h"

namespace {

using mvtest::RecordedLine;

class SceneTest : public rendertest::RenderFixture {
protected:
  // A camera at the origin looking along +z, 90 degrees wide: on the
  // 800 x 600 device a point (x, y, z) lands on pixel
  // (400 + 400 x / z, 300 - 400 y / z).
  void SetUp() override {
    RenderFixture::SetUp();
    UseCamera(LookingAlongZ(), 90.0f);
  }
};

// Each case follows the formula of the fixture: (50, 50, 100) gives 400 + 200 and 300 - 200, so
// (600, 100); (99.9, 0, 100) gives 799.6, truncated to 799.
TEST_F(SceneTest, ProjectionOfPoints) {
  const struct {
    MvVector p;
    int sx, sy;
    bool onScreen;
  } cases[] = {
      {MvVector(0, 0, 100), 400, 300, true},
      {MvVector(50, 50, 100), 600, 100, true},
      {MvVector(99.9f, 0, 100), 799, 300, true},
      {MvVector(100, 0, 100), 800, 300, false},  // column W is off the surface
      {MvVector(0, 76, 100), 400, -4, false},
      // Points behind the camera are not tested for: they come out mirrored.
      {MvVector(50, 0, -100), 200, 300, true},
  };
  // Project returns whether the pixel lies on the surface but writes it in either case, so
  // off-surface points still report (800, 300) and (400, -4), and (50, 0, -100) gives 400 + 400 *
  // 50 / -100 = 200.
  for (const auto& c : cases) {
    int sx = 0;
    int sy = 0;
    EXPECT_EQ(device.Project(c.p, sx, sy), c.onScreen) << c.p.x << "," << c.p.y << "," << c.p.z;
    EXPECT_EQ(sx, c.sx) << c.p.x << "," << c.p.y << "," << c.p.z;
    EXPECT_EQ(sy, c.sy) << c.p.x << "," << c.p.y << "," << c.p.z;
  }
  // The float overload gives fractions of the surface instead of pixels: 600 / 800 = 0.75 and 100
  // / 600.
  float fx = 0;
  float fy = 0;
  EXPECT_TRUE(device.Project(MvVector(50, 50, 100), fx, fy));
  EXPECT_FLOAT_EQ(fx, 0.75f);
  EXPECT_FLOAT_EQ(fy, 100.0f / 600.0f);
}

TEST_F(SceneTest, ProjectionFollowsTheCameraFrameAndNearDistance) {
  // Camera at (10, 0, 0) looking along +x (its right is -z).
  UseCamera(MvCoords(MvVector(0, 0, -1), MvVector(0, 1, 0), MvVector(1, 0, 0), MvVector(10, 0, 0)), 90.0f);
  int sx = 0;
  int sy = 0;
  // Relative to the camera the point is (100, 0, -50): 100 along the view and 50 along its right,
  // which is -z, so x is 400 + 400 * 50 / 100 = 600.
  EXPECT_TRUE(device.Project(MvVector(110, 0, -50), sx, sy));
  EXPECT_EQ(sx, 600);
  EXPECT_EQ(sy, 300);
  // The near distance cancels out of the projection.
  device.NearZ() = 1.0f;
  EXPECT_TRUE(device.Project(MvVector(110, 0, -50), sx, sy));
  EXPECT_EQ(sx, 600);
}

TEST_F(SceneTest, PointsWithoutAProjection) {
  int sx = 5;
  int sy = 5;
  // In the camera's own plane.
  EXPECT_FALSE(device.Project(MvVector(10, 3, 0), sx, sy));
  // Without a projection both outputs are set to -1, not left at 5.
  EXPECT_EQ(sx, -1);
  EXPECT_EQ(sy, -1);
  // A surface of no size (a minimised window).
  device.SetSize(0, 0);
  float fx = 5;
  float fy = 5;
  // On a zero-sized surface Project fails with -1, -1, while DeProject fails without touching its
  // output.
  EXPECT_FALSE(device.Project(MvVector(0, 0, 100), fx, fy));
  EXPECT_FLOAT_EQ(fx, -1.0f);
  EXPECT_FLOAT_EQ(fy, -1.0f);
  MvVector dir(7, 7, 7);
  EXPECT_FALSE(device.DeProject(0, 0, &dir));
  EXPECT_EQ(dir, MvVector(7, 7, 7));
  // No application, no camera.
  device.SetSize(800, 600);
  // Dropping the application leaves no camera to read, and both calls then fail.
  useApp.reset();
  EXPECT_FALSE(device.Project(MvVector(0, 0, 100), sx, sy));
  EXPECT_FALSE(device.DeProject(400, 300, &dir));
}

TEST_F(SceneTest, DeProjectGivesTheViewRayThroughAPixel) {
  MvVector dir;
  ASSERT_TRUE(device.DeProject(400, 300, &dir));
  // The centre pixel gives the view axis itself.
  EXPECT_EQ(dir, MvVector(0, 0, 1));
  // Both bounds are inclusive.
  ASSERT_TRUE(device.DeProject(800, 600, &dir));
  EXPECT_EQ(dir, MvVector(5.0f, -3.75f, 5.0f).Unit());
  ASSERT_TRUE(device.DeProject(0, 0, &dir));
  EXPECT_EQ(dir, MvVector(-5.0f, 3.75f, 5.0f).Unit());

  // One pixel past any edge fails and leaves the output as it was.
  const int outside[][2] = {{-1, 0}, {0, -1}, {801, 0}, {0, 601}};
  for (const auto& pixel : outside) {
    MvVector untouched(9, 9, 9);
    EXPECT_FALSE(device.DeProject(pixel[0], pixel[1], &untouched)) << pixel[0] << "," << pixel[1];
    EXPECT_EQ(untouched, MvVector(9, 9, 9));
  }

  // Back and forth: the ray through a point's pixel points at the point.
  const MvVector p(30, -20, 90);
  int sx = 0;
  int sy = 0;
  ASSERT_TRUE(device.Project(p, sx, sy));
  ASSERT_TRUE(device.DeProject(sx, sy, &dir));
  // The | operator takes the dot product of the two unit directions; a result near 1 means
  // parallel, with slack for truncating the pixel.
  EXPECT_NEAR(dir | p.Unit(), 1.0f, 1e-4f);
}

TEST_F(SceneTest, CirclesAreTwentyFourSegmentsInTheirPlane) {
  const struct {
    MvVector normal;
    MvVector firstSpoke;
    bool inPlane;
  } cases[] = {
      {MvVector(0, 1, 0), MvVector(1, 0, 0), true},
      // Within a degree of straight up: still along x, slightly off the
      // plane.
      {MvVector(0.01f, 1, 0).Unit(), MvVector(1, 0, 0), false},
      // Otherwise along normal ^ up.
      {MvVector(1, 0, 0), MvVector(0, 0, 1), true},
      {MvVector(0, 0, 1), MvVector(-1, 0, 0), true},
  };
  // Each case draws radius 10 around (1, 2, 3); only the first spoke, and whether the circle lies
  // exactly in the plane, depend on the normal.
  MvVector centre(1, 2, 3);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.normal.x);
    device.ClearRecords();
    MvPlane plane(c.normal, centre);
    device.Draw3DCircle(&centre, &plane, 10.0f, MvARGB(255, 1, 2, 3));
    const std::vector<RecordedLine>& lines = device.Lines();
    // Exactly 24 segments, each starting 10 from the centre and ending where the next starts, the
    // 24th closing back on the first.
    ASSERT_EQ(lines.size(), 24u);
    EXPECT_EQ(lines[0].from, centre + c.firstSpoke * 10.0f);
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_NEAR((lines[i].from - centre).Size(), 10.0f, 1e-3);
      if (c.inPlane) {
        EXPECT_NEAR((lines[i].from - centre) | c.normal, 0.0f, 1e-3);
      }
      EXPECT_EQ(lines[i].to, lines[(i + 1) % 24].from) << i;
      // MvARGB(255, 1, 2, 3) packs as 0xFF010203.
      EXPECT_EQ(lines[i].colour.GetDWORD(), 0xFF010203u);
    }
  }
  device.ClearRecords();
  // A null centre or plane draws nothing.
  device.Draw3DCircle(nullptr, nullptr, 1.0f, MvARGB());
  EXPECT_TRUE(device.Lines().empty());
}

TEST_F(SceneTest, CylindersAreTwoCirclesAndTheOutlineTheCameraSees) {
  MvVector centre(0, 0, 50);
  MvVector axis(0, 1, 0);
  device.Draw3DCylinder(&centre, &axis, 5.0f, 20.0f, MvARGB(200, 9, 9, 9));
  const std::vector<RecordedLine>& lines = device.Lines();
  // 50 lines: 24 for the bottom circle, 24 for the top, then two sides; height 20 puts the circles
  // at y -10 and +10 about the centre, with radius 5.
  ASSERT_EQ(lines.size(), 50u);
  EXPECT_EQ(lines[0].from, MvVector(5, -10, 50));
  EXPECT_EQ(lines[24].from, MvVector(5, 10, 50));
  // The side lines run down from the top circle along the camera's x axis.
  EXPECT_EQ(lines[48].from, MvVector(5, 10, 50));
  EXPECT_EQ(lines[48].to, MvVector(5, -10, 50));
  EXPECT_EQ(lines[49].from, MvVector(-5, 10, 50));
  EXPECT_EQ(lines[49].to, MvVector(-5, -10, 50));

  // A null centre, a null axis or a colour with alpha 0 each draw nothing.
  device.ClearRecords();
  device.Draw3DCylinder(nullptr, &axis, 5.0f, 20.0f, MvARGB(200, 9, 9, 9));
  device.Draw3DCylinder(&centre, nullptr, 5.0f, 20.0f, MvARGB(200, 9, 9, 9));
  device.Draw3DCylinder(&centre, &axis, 5.0f, 20.0f, MvARGB(0, 9, 9, 9));
  EXPECT_TRUE(device.Lines().empty());
}

TEST_F(SceneTest, TheGroundGridIsDrawnWhenItsFlagIsSet) {
  // With the grid flag off PreRender draws no lines.
  device.PreRender(PRCF_ClearAll);
  EXPECT_TRUE(device.Lines().empty());
  device.DrawGroundGrid() = true;
  device.GroundGridColour() = MvARGB(128, 1, 2, 3);
  device.PreRender(PRCF_ClearAll);
  const std::vector<RecordedLine>& lines = device.Lines();
  // Nine lines: the four edges of a square 10000 out on each side in the y = 0 plane, two lines
  // crossing it through the origin, then three 100-long axis lines in red, green and blue that
  // keep the grid's alpha 0x80.
  ASSERT_EQ(lines.size(), 9u);
  const float e = 10000.0f;
  const MvVector from[] = {MvVector(-e, 0, -e), MvVector(-e, 0, e), MvVector(e, 0, e), MvVector(e, 0, -e),
                           MvVector(-e, 0, 0),  MvVector(0, 0, e),  MvVector(), MvVector(), MvVector()};
  const MvVector to[] = {MvVector(-e, 0, e), MvVector(e, 0, e), MvVector(e, 0, -e), MvVector(-e, 0, -e),
                         MvVector(e, 0, 0),  MvVector(0, 0, -e), MvVector(100, 0, 0), MvVector(0, 100, 0),
                         MvVector(0, 0, 100)};
  const uint32_t colours[] = {0x80010203u, 0x80010203u, 0x80010203u, 0x80010203u, 0x80010203u,
                              0x80010203u, 0x80FF0000u, 0x8000FF00u, 0x800000FFu};
  for (size_t i = 0; i < 9; ++i) {
    EXPECT_EQ(lines[i].from, from[i]) << i;
    EXPECT_EQ(lines[i].to, to[i]) << i;
    EXPECT_EQ(lines[i].colour.GetDWORD(), colours[i]) << i;
  }
}

TEST_F(SceneTest, FadeTilesCoverTheScreenWithTheirOwnEffect) {
  // The first argument is clamped to 0..1 and scaled by 255, so 1.7 gives 255, -1 gives 0 and 0.5
  // gives 127.5, truncated to 127; the second becomes the depth z.
  device.DrawFadeTile(1.7f, 0.5f);
  const uint32_t fade = device.Effects().GetEffector(MvStringT<char>("ShaderBlackBack"));
  // The fade effect is made on the first call only: it takes id 4, and after three calls the table
  // holds 5 effects, not 7.
  ASSERT_EQ(fade, 4u);
  device.DrawFadeTile(-1.0f, 0.5f);
  device.DrawFadeTile(0.5f, 0.5f);
  EXPECT_EQ(device.Effects().Num(), 5u);
  mvtest::RecEffector* effect = device.Effects().Get(fade);
  EXPECT_EQ(effect->shaders.at(0), "Shader2d");
  EXPECT_EQ(effect->GetPass(0)->texture, device.Textures().StaticIndex("Textures\\ui\\blackback.jpg"));
  EXPECT_EQ(effect->GetPass(0)->flags, 4u);

  device.EndRender();
  // All three quads share one effect and so come out as one draw at EndRender.
  ASSERT_EQ(device.Draws().size(), 1u);
  const mvtest::RecordedDraw& draw = device.Draws()[0];
  EXPECT_EQ(draw.effector, fade);
  const uint32_t alphas[] = {255, 0, 127};
  for (int quad = 0; quad < 3; ++quad) {
    const MvSpriteVertex topLeft = draw.Vertex<MvSpriteVertex>(4 * quad);
    const MvSpriteVertex bottomRight = draw.Vertex<MvSpriteVertex>(4 * quad + 2);
    // Only alpha is set; red, green and blue stay 0.
    EXPECT_EQ(topLeft.colour, alphas[quad] << 24) << quad;
    EXPECT_FLOAT_EQ(topLeft.x, 0.0f);
    EXPECT_FLOAT_EQ(bottomRight.x, 800.0f);
    EXPECT_FLOAT_EQ(bottomRight.y, 600.0f);
    // Texture coordinates are inset to 0.001 and 0.999 rather than 0 and 1.
    EXPECT_FLOAT_EQ(topLeft.u, 0.001f);
    EXPECT_FLOAT_EQ(bottomRight.v, 0.999f);
    EXPECT_FLOAT_EQ(topLeft.z, 0.5f);
  }
}

TEST_F(SceneTest, ColourTilesTakeTheColourButNotItsAlpha) {
  // The tile's alpha comes from the first argument, not from the colour: 0.25 * 255 = 63.75 gives
  // 63, and 2.0 clamps to 255.
  device.DrawColourTile(0.25f, 0.3f, MvARGB(10, 200, 100, 50));
  device.DrawColourTile(2.0f, 0.3f, MvARGB(255, 1, 2, 3));
  const uint32_t tile = device.Effects().GetEffector(MvStringT<char>("ShaderColourBack"));
  ASSERT_NE(tile, 0u);
  EXPECT_EQ(device.Effects().Get(tile)->GetPass(0)->texture,
            device.Textures().StaticIndex("Textures\\ui\\colourback.jpg"));
  EXPECT_EQ(device.Effects().Get(tile)->GetPass(0)->flags & 4u, 4u);
  device.EndRender();
  ASSERT_EQ(device.Draws().size(), 1u);
  EXPECT_EQ(device.Draws()[0].Vertex<MvSpriteVertex>(0).colour, MvARGB(63, 200, 100, 50).GetDWORD());
  EXPECT_EQ(device.Draws()[0].Vertex<MvSpriteVertex>(4).colour, MvARGB(255, 1, 2, 3).GetDWORD());
  // The fade tile has an effect of its own.
  device.DrawFadeTile(1.0f, 0.1f);
  EXPECT_NE(device.Effects().GetEffector(MvStringT<char>("ShaderBlackBack")), tile);
}

}  // namespace
