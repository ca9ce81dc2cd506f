// Debug drawing of boxes and frusta through the recording render device.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <tuple>

#include "engine/MvBounds.h"
#include "engine/MvFrustum.h"
#include "support/RecordingRenderDevice.h"

namespace {

using Point = std::tuple<float, float, float>;
Point AsPoint(const MvVector& v) { return Point(v.x, v.y, v.z); }

TEST(ShapesDraw, BoxDrawsItsTwelveEdgesInItsColour) {
  mvtest::RecordingRenderDevice render;
  const MvAABB box(MvVector(0, 0, 0), MvVector(1, 2, 3));
  box.Draw(nullptr, MvARGB(255, 1, 2, 3));  // no device: nothing, no crash
  box.Draw(&render, MvARGB(255, 1, 2, 3));

  ASSERT_EQ(render.Lines().size(), 12u);
  EXPECT_TRUE(render.Lines()[0].from == MvVector(0, 0, 0));
  EXPECT_TRUE(render.Lines()[0].to == MvVector(1, 0, 0));
  std::set<std::pair<Point, Point>> edges;
  for (const mvtest::RecordedLine& line : render.Lines()) {
    EXPECT_EQ(line.colour.GetDWORD(), MvARGB(255, 1, 2, 3).GetDWORD());
    // Every edge joins two corners that differ in exactly one coordinate.
    const MvVector d = line.to - line.from;
    EXPECT_EQ((d.x != 0) + (d.y != 0) + (d.z != 0), 1);
    edges.insert({AsPoint(line.from), AsPoint(line.to)});
  }
  EXPECT_EQ(edges.size(), 12u);  // no edge twice
}

TEST(ShapesDraw, FrustumDrawsTheNearRectangleAndFourLongCornerLines) {
  mvtest::RecordingRenderDevice render;
  MvFrustum frustum;
  frustum.nearDist = 2.0f;  // 90 degrees each way: the near rectangle is 4 x 4
  frustum.position = MvVector(0, 0, -1);
  frustum.Draw(nullptr);
  frustum.Draw(&render);

  ASSERT_EQ(render.Lines().size(), 8u);
  for (int i = 0; i < 4; ++i) {
    const mvtest::RecordedLine& edge = render.Lines()[i];
    EXPECT_NEAR(edge.from.z, 1.0f, 1e-5f);
    EXPECT_NEAR(edge.to.z, 1.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(edge.from.x), 2.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(edge.from.y), 2.0f, 1e-5f);
    EXPECT_NEAR((edge.to - edge.from).Size(), 4.0f, 1e-4f);
    EXPECT_EQ(edge.colour.GetDWORD(), 0xFFFFFFFFu);
  }
  for (int i = 4; i < 8; ++i) {
    const mvtest::RecordedLine& ray = render.Lines()[i];
    EXPECT_TRUE(ray.from == frustum.position);
    EXPECT_NEAR((ray.to - ray.from).Size(), 10000.0f, 0.5f);
    // Each ray runs through a corner of the near rectangle.
    const MvVector dir = (ray.to - ray.from).Unit();
    EXPECT_NEAR(std::fabs(dir.x), std::fabs(dir.z), 1e-4f);
    EXPECT_NEAR(std::fabs(dir.y), std::fabs(dir.z), 1e-4f);
  }
}

}  // namespace
