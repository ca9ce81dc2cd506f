// Billboards: their quad, effects, orientation towards the camera, the
// frame's cache and its far-to-near drawing.
#include <gtest/gtest.h>

#include <vector>

#include "core/MvBin.h"
#include "engine/MvGameObj.h"
#include "engine/render/MvBillboard.h"
#include "render_test_support.h"

namespace {

using mvtest::RecordedDraw;
using mvtest::RecVertexBuffer;

class BillboardTest : public rendertest::RenderFixture {
protected:
  void SetUp() override {
    RenderFixture::SetUp();
    UseCamera(LookingAlongZ(), 90.0f);
  }

  // A camera at position looking at the origin, upright.
  static MvCoords CameraAt(const MvVector& position) {
    // The camera's z axis points from its position to the origin. x = up ^ z, and y = z ^ x
    // completes an upright frame.
    MvVector z = (MvVector() - position).Unit();
    MvVector x = (MvVector(0, 1, 0) ^ z).Unit();
    return MvCoords(x, z ^ x, z, position);
  }
};

TEST_F(BillboardTest, EachBillboardOwnsAQuadBuffer) {
  MvBillboard billboard;
  // The constructor already builds the quad when a render device is in place, so the buffer exists
  // before any Init or Draw.
  RecVertexBuffer* buffer = static_cast<RecVertexBuffer*>(billboard.GetVertexBuffer());
  ASSERT_NE(buffer, nullptr);
  // The quad is 6 vertices of 36 bytes each (216). They form two triangles: (1,1), (-1,1), (1,-1)
  // and (1,-1), (-1,1), (-1,-1).
  EXPECT_EQ(buffer->bytes.size(), 216u);
  EXPECT_EQ(buffer->FVFFlags(), 0x152u);
  EXPECT_EQ(buffer->Num(), 6u);
  const float xs[] = {1, -1, 1, 1, -1, -1};
  const float ys[] = {1, 1, -1, -1, 1, -1};
  // u runs opposite to x (x = 1 gives u = 0), while v follows y downwards (y = 1 gives v = 0).
  const float us[] = {0, 1, 0, 0, 1, 1};
  const float vs[] = {0, 0, 1, 1, 0, 1};
  for (int i = 0; i < 6; ++i) {
    MvBillboardVertex v;
    std::memcpy(&v, buffer->bytes.data() + 36 * i, sizeof(v));
    EXPECT_EQ(v.x, xs[i]) << i;
    EXPECT_EQ(v.y, ys[i]) << i;
    EXPECT_EQ(v.z, 0.0f);
    // Only the sum of the normal's components is checked.
    EXPECT_EQ(v.nx + v.ny + v.nz, 0.0f);
    EXPECT_EQ(v.colour, 0xFFFFFFFFu);
    EXPECT_EQ(v.u, us[i]) << i;
    EXPECT_EQ(v.v, vs[i]) << i;
  }
  // Defaults: invisible until scaled, style 3, effector 0.
  EXPECT_EQ(billboard.ScaleX(), 0.0f);
  EXPECT_EQ(billboard.ScaleY(), 0.0f);
  EXPECT_EQ(billboard.Style(), 3u);
  EXPECT_EQ(billboard.GetCurrentEffector(), 0u);
  EXPECT_TRUE(billboard.IsA(MvGameObj::Type));

  // The quad already exists, so Init refuses, logs exactly once and leaves the buffer untouched.
  EXPECT_FALSE(billboard.Init());
  EXPECT_EQ(LogCount("ERROR: Calling Init() on a billboard that's already been initialised"), 1);
  EXPECT_EQ(billboard.GetVertexBuffer(), buffer);

  billboard.Destroy();
  EXPECT_EQ(billboard.GetVertexBuffer(), nullptr);
  // Destroy releases the quad and nothing more: the object stays valid.
  EXPECT_TRUE(billboard.IsValid());
  // Its owner may draw it again: the quad is made afresh.
  billboard.Draw(&device);
  EXPECT_NE(billboard.GetVertexBuffer(), nullptr);
}

TEST_F(BillboardTest, WithoutADeviceTheQuadIsMadeAtTheFirstDraw) {
  MvBillboard* early = nullptr;
  {
    mvtest::ScopedEngineRender none(nullptr);
    early = new MvBillboard();
  }
  // With no render device in place during construction, the billboard starts without a quad.
  EXPECT_EQ(early->GetVertexBuffer(), nullptr);
  EXPECT_EQ(LogCount("ERROR: Calling Init() on a billboard that's already been initialised"), 1);
  // The first Draw with a device builds the missing quad and queues the billboard for this frame.
  early->Draw(&device);
  EXPECT_NE(early->GetVertexBuffer(), nullptr);
  EXPECT_EQ(device.GetBillboardsThisFrame(), 1);
  delete early;

  // When buffer creation fails, the constructor logs the failure and the billboard stays without a
  // quad.
  device.failBufferCreation = true;
  MvBillboard failed;
  EXPECT_EQ(failed.GetVertexBuffer(), nullptr);
  EXPECT_EQ(LogCount("ERROR: Failed to initiate billboard"), 1);
  failed.Draw(&device);
  // The count stays at 1, from the earlier billboard: the failed one queued nothing.
  EXPECT_EQ(device.GetBillboardsThisFrame(), 1);
}

TEST_F(BillboardTest, EffectsByIdAndByName) {
  GIsDebug = true;
  MvBillboard billboard;
  billboard.SetEffector(3u);
  EXPECT_EQ(billboard.GetCurrentEffector(), 3u);
  // The device holds 4 effects at this point, so valid ids are 0 to 3. An id of 4 resets the
  // current effector to 0 and logs the bad id.
  billboard.SetEffector(device.Effects().Num());
  EXPECT_EQ(billboard.GetCurrentEffector(), 0u);
  EXPECT_EQ(LogCount("ERROR: Invalid effector IDX passed to MvBillboard::SetEffector(4)"), 1);

  billboard.SetFacingEffector(MvStringT<char>("BB_Facing_Orc"), MvStringT<char>("Textures\\orc_front.tga"));
  const uint32_t facing = billboard.GetFacingEffector();
  // The named effect is registered as a new entry, taking the next id, 4.
  ASSERT_EQ(facing, 4u);
  // The current effector is left alone.
  EXPECT_EQ(billboard.GetCurrentEffector(), 0u);
  mvtest::RecEffector* effect = device.Effects().Get(facing);
  EXPECT_EQ(effect->shaders.at(0), "Shader3d");
  EXPECT_EQ(effect->GetPass(0)->texture, device.Textures().StaticIndex("Textures\\orc_front.tga"));
  EXPECT_EQ(effect->GetPass(0)->flags, 4u);

  // Setting an effector by name registers it as the away effector (id 5) and also makes it the
  // current one.
  billboard.SetEffector(MvStringT<char>("BB_Orc"), MvStringT<char>("Textures\\orc.tga"));
  EXPECT_EQ(billboard.GetAwayEffector(), 5u);
  EXPECT_EQ(billboard.GetCurrentEffector(), 5u);
  // FaceCamera and FaceAway swap the current effector between the facing id (4) and the away id
  // (5).
  billboard.FaceCamera();
  EXPECT_EQ(billboard.GetCurrentEffector(), 4u);
  billboard.FaceAway();
  EXPECT_EQ(billboard.GetCurrentEffector(), 5u);

  // A registered name is reused without touching its texture.
  MvBillboard second;
  second.SetFacingEffector(MvStringT<char>("BB_Facing_Orc"), MvStringT<char>("Textures\\other.tga"));
  EXPECT_EQ(second.GetFacingEffector(), 4u);
  EXPECT_EQ(device.Textures().LoadCount("Textures\\other.tga"), 0);
  // The device ends with 6 effects: the 4 from the start plus the two named ones. The reused name
  // added none.
  EXPECT_EQ(device.Effects().Num(), 6u);
}

TEST_F(BillboardTest, StylesDecideHowTheQuadTurns) {
  MvBillboard billboard;
  billboard.ScaleX() = 1.0f;
  billboard.ScaleY() = 1.0f;
  // The billboard sits at the origin, and the camera sits at (100, 50, 0).
  const MvCoords camera = CameraAt(MvVector(100, 50, 0));
  const struct {
    uint32_t style;
    MvVector facing;
  } cases[] = {
      {3, MvVector(100, 50, 0).Unit()},  // fully towards the camera
      {2, MvVector(1, 0, 0)},            // about the vertical only
      {1, MvVector(0, 50, 1).Unit()},    // own heading, tilted to the height
      {0, MvVector(0, 0, 1)},            // own heading, upright
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.style);
    billboard.Style() = c.style;
    const MvBBCache record = billboard.BuildRecord(camera);
    EXPECT_EQ(record.transform.zAxis, c.facing);
    // Whatever the style, the side axis is up ^ facing and the up axis is facing ^ side, so the
    // three axes stay perpendicular.
    EXPECT_EQ(record.transform.xAxis, MvVector(0, 1, 0) ^ c.facing);
    EXPECT_EQ(record.transform.yAxis, c.facing ^ (MvVector(0, 1, 0) ^ c.facing));
    EXPECT_EQ(record.transform.origin, MvVector());
    EXPECT_EQ(record.buffer, billboard.GetVertexBuffer());
  }
  // The scales stretch the first two axes.
  billboard.Style() = 2;
  billboard.ScaleX() = 3.0f;
  billboard.ScaleY() = 2.0f;
  // With facing (1, 0, 0), the side axis is (0, 1, 0) ^ (1, 0, 0) = (0, 0, -1), scaled by 3. The
  // up axis is (1, 0, 0) ^ (0, 0, -1) = (0, 1, 0), scaled by 2.
  const MvBBCache record = billboard.BuildRecord(camera);
  EXPECT_EQ(record.transform.xAxis, MvVector(0, 0, -3));
  EXPECT_EQ(record.transform.yAxis, MvVector(0, 2, 0));
  EXPECT_EQ(record.transform.zAxis, MvVector(1, 0, 0));
}

TEST_F(BillboardTest, AnUnfrozenQuadMirrorsWhenSeenFromBehind) {
  MvBillboard billboard;
  billboard.ScaleX() = 2.0f;
  billboard.ScaleY() = 1.0f;
  // A camera at (100, 0, 0) looking along -x: its right is +z.
  const MvCoords camera(MvVector(0, 0, 1), MvVector(0, 1, 0), MvVector(-1, 0, 0), MvVector(100, 0, 0));
  const struct {
    MvVector position;
    bool frozen;
    float sign;
  } cases[] = {
      {MvVector(0, 0, 10), false, 1.0f},    // on the camera's right side
      {MvVector(0, 0, -10), false, -1.0f},  // on its left: mirrored
      {MvVector(0, 0, -10), true, 1.0f},    // frozen: never mirrored
  };
  for (const auto& c : cases) {
    billboard.Location() = c.position;
    billboard.SetFreezeHorizontalFacing(c.frozen);
    const MvBBCache record = billboard.BuildRecord(camera);
    const MvVector facing = (camera.origin - c.position).Unit();
    // Mirroring negates the stretched side axis. A billboard at z = -10 lies on the camera's left,
    // so its side axis is multiplied by -2 instead of 2.
    EXPECT_EQ(record.transform.xAxis, (MvVector(0, 1, 0) ^ facing) * (2.0f * c.sign))
        << c.position.z << " frozen " << c.frozen;
  }
  // FlipHorizontal negates the horizontal scale, turning 2 into -2.
  billboard.FlipHorizontal();
  EXPECT_EQ(billboard.ScaleX(), -2.0f);
}

TEST_F(BillboardTest, AFocusedBillboardFollowsItsFocusAndDrawOffset) {
  MvBillboard billboard;
  MvGameObj target;
  target.Location() = MvVector(10, 0, 40);
  target.SetDrawOffset(MvVector(0, 5, 0));
  // After SetFocus, the billboard uses the target's coordinate frame itself, not a copy of it.
  billboard.SetFocus(&target);
  EXPECT_EQ(&billboard.GetCoords(), &target.GetCoords());
  const MvBBCache record = billboard.BuildRecord(LookingAlongZ());
  // The drawn origin is the target's location plus its draw offset: (10, 0, 40) + (0, 5, 0) = (10,
  // 5, 40).
  EXPECT_EQ(record.transform.origin, MvVector(10, 5, 40));
  // The offset is drawn, not stored.
  EXPECT_EQ(target.Location(), MvVector(10, 0, 40));
  billboard.SetFocus(nullptr);
  // Clearing the focus returns the billboard to its own frame, which is still at the origin.
  EXPECT_EQ(billboard.BuildRecord(LookingAlongZ()).transform.origin, MvVector());
}

TEST_F(BillboardTest, RecordsAreDrawnFromFarToNear) {
  // Distances from the camera at the origin: 5, 50, 20; the effector names
  // each record.
  const float distances[] = {5, 50, 20};
  mvtest::RecVertexBuffer quad(216, 0x152);
  for (float d : distances) {
    MvCoords frame = LookingAlongZ(MvVector(0, 0, d));
    // The effector id is set to the distance, so the draw order can be read straight from the
    // effectors.
    device.drawBillboard(MvBBCache(frame, static_cast<uint32_t>(d), &quad));
  }
  EXPECT_EQ(device.GetBillboardsThisFrame(), 3);
  device.drawAllBillboards();
  // drawAllBillboards empties the frame's queue.
  EXPECT_EQ(device.GetBillboardsThisFrame(), 0);

  const std::vector<RecordedDraw>& draws = device.Draws();
  ASSERT_EQ(draws.size(), 3u);
  // Sorted farthest first, distances 5, 50, 20 are drawn as 50, 20, 5.
  const uint32_t order[] = {50, 20, 5};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(draws[i].effector, order[i]) << i;
    EXPECT_FALSE(draws[i].indexed);
    EXPECT_EQ(draws[i].primType, 4u);
    EXPECT_EQ(draws[i].stride, 36u);
    EXPECT_EQ(draws[i].primCount, 2);
    EXPECT_FALSE(draws[i].identityTransform);
    EXPECT_EQ(draws[i].transform.origin, MvVector(0, 0, static_cast<float>(order[i])));
  }

  // The next frame reuses the cache; equal distances keep their order; a
  // single record is drawn as it is.
  device.ClearRecords();
  device.drawBillboard(MvBBCache(LookingAlongZ(MvVector(0, 0, 30)), 7, &quad));
  device.drawBillboard(MvBBCache(LookingAlongZ(MvVector(30, 0, 0)), 8, &quad));
  device.drawAllBillboards();
  ASSERT_EQ(device.Draws().size(), 2u);
  EXPECT_EQ(device.Draws()[0].effector, 7u);
  EXPECT_EQ(device.Draws()[1].effector, 8u);
  // The cache keeps its largest length, 3, even when a later frame queues fewer records. Records
  // at the same distance of 30 keep their queued order, 7 then 8.
  EXPECT_EQ(device.GetBillboardCacheLength(), 3);

  device.ClearRecords();
  device.drawBillboard(MvBBCache(LookingAlongZ(MvVector(0, 0, 1)), 9, &quad));
  device.drawAllBillboards();
  ASSERT_EQ(device.Draws().size(), 1u);
  EXPECT_EQ(device.Draws()[0].effector, 9u);
  EXPECT_EQ(device.GetBillboardCacheLength(), 3);
}

TEST_F(BillboardTest, DrawingQueuesTheCurrentEffectAndQuad) {
  // The camera stands at (0, 0, -100). The near billboard at the origin is 100 away, and the far
  // one at (0, 0, 200) is 300 away, so the far one is drawn first.
  UseCamera(CameraAt(MvVector(0, 0, -100)));
  MvBillboard near;
  MvBillboard far;
  near.ScaleX() = far.ScaleX() = 8.0f;
  near.ScaleY() = far.ScaleY() = 8.0f;
  far.Location() = MvVector(0, 0, 200);
  near.SetEffector(MvStringT<char>("BB_Near"), MvStringT<char>("Textures\\near.tga"));
  far.SetEffector(MvStringT<char>("BB_Far"), MvStringT<char>("Textures\\far.tga"));
  near.Draw(&device);
  far.Draw(&device);
  device.drawAllBillboards();
  const std::vector<RecordedDraw>& draws = device.Draws();
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].effector, far.GetCurrentEffector());
  EXPECT_EQ(draws[0].texture, device.Textures().StaticIndex("Textures\\far.tga"));
  EXPECT_EQ(draws[1].effector, near.GetCurrentEffector());
  ASSERT_EQ(draws[1].VertexCount(), 6);
  // The queued quad is the billboard's own buffer: vertex 5 is the corner at x = -1 from the
  // constructor.
  EXPECT_EQ(draws[1].Vertex<MvBillboardVertex>(5).x, -1.0f);
  // Facing the camera straight on: the quad's own axes, scaled.
  EXPECT_EQ(draws[1].transform.zAxis, MvVector(0, 0, -1));
  EXPECT_EQ(draws[1].transform.yAxis, MvVector(0, 8, 0));
}

TEST_F(BillboardTest, CopiesGetTheirOwnQuadAndKeepTheirFocus) {
  MvGameObj owner;
  MvBillboard source;
  source.ScaleX() = 4.0f;
  source.ScaleY() = 5.0f;
  source.Style() = 1;
  source.SetFreezeHorizontalFacing(false);
  source.SetFacingEffector(MvStringT<char>("BB_Facing_A"), MvStringT<char>("Textures\\a.tga"));
  source.SetEffector(MvStringT<char>("BB_A"), MvStringT<char>("Textures\\b.tga"));
  source.SetFocus(&owner);

  // The copy constructor builds a fresh quad and copies the scales, style and all three effector
  // ids, but not the focus.
  MvBillboard copy(source);
  ASSERT_NE(copy.GetVertexBuffer(), nullptr);
  EXPECT_NE(copy.GetVertexBuffer(), source.GetVertexBuffer());
  EXPECT_EQ(copy.ScaleX(), 4.0f);
  EXPECT_EQ(copy.ScaleY(), 5.0f);
  EXPECT_EQ(copy.Style(), 1u);
  EXPECT_EQ(copy.GetCurrentEffector(), source.GetCurrentEffector());
  EXPECT_EQ(copy.GetFacingEffector(), source.GetFacingEffector());
  EXPECT_EQ(copy.GetAwayEffector(), source.GetAwayEffector());
  // Not the source's focus: the copy stays on its own frame.
  EXPECT_NE(&copy.GetCoords(), &owner.GetCoords());

  MvGameObj holder;
  MvBillboard target;
  target.SetFocus(&holder);
  const int buffersBefore = device.vertexBuffersCreated;
  // Assignment builds exactly one new buffer for the target. The target keeps its own focus on
  // holder instead of taking the source's.
  target = source;
  EXPECT_EQ(device.vertexBuffersCreated, buffersBefore + 1);
  EXPECT_NE(target.GetVertexBuffer(), source.GetVertexBuffer());
  EXPECT_EQ(target.ScaleY(), 5.0f);
  EXPECT_EQ(target.GetAwayEffector(), source.GetAwayEffector());
  EXPECT_EQ(&target.GetCoords(), &holder.GetCoords());
  // Both still draw after the source is gone.
  source.Destroy();
  target.Draw(&device);
  copy.Draw(&device);
  EXPECT_EQ(device.GetBillboardsThisFrame(), 2);
}

TEST_F(BillboardTest, NothingIsSavedAndTheFactoryMakesBillboards) {
  MvBillboard billboard;
  billboard.ScaleX() = 3.0f;
  MvBin out(MvStringT<char>("billboard.bin"));
  int64_t before = -1;
  ASSERT_TRUE(out.GetPos(before));
  billboard.Serialize(out);
  int64_t after = -1;
  ASSERT_TRUE(out.GetPos(after));
  // Serialize writes nothing, so the stream position does not move.
  EXPECT_EQ(after, before);
  out.Close();

  // Spawning by class name goes through the constructor, so the spawned billboard already has its
  // quad.
  MvBillboard* spawned = Engine().Spawn<MvBillboard>("MvBillboard");
  ASSERT_NE(spawned, nullptr);
  EXPECT_NE(spawned->GetVertexBuffer(), nullptr);
  EXPECT_STREQ(MvBillboard::Type.GetName(), "MvBillboard");
  EXPECT_TRUE(MvBillboard::Type.IsA(&MvGameObj::Type));
  delete spawned;
}

}  // namespace
