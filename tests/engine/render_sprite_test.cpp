// Sprite batching through the recording device: quads, batches per run of
// one effector, the frame queue and its limits.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/render/MvSpriteDaemon.h"
#include "engine/render/MvTextureBase.h"
#include "render_test_support.h"

namespace {

using mvtest::RecIndexBuffer;
using mvtest::RecVertexBuffer;
using mvtest::RecordedDraw;

class SpriteTest : public rendertest::RenderFixture {
protected:
  void SetUp() override {
    RenderFixture::SetUp();
    // Effects 4 to 7, each on a texture of its own.
    for (int i = 4; i <= 7; ++i) {
      const std::string name = "Sprite" + std::to_string(i);
      // AddTestEffect hands out ids in order, so the four effects come back as 4, 5, 6 and 7; the
      // assert stops the test if that order fails.
      ASSERT_EQ(device.AddTestEffect(name.c_str(), ("Textures\\" + name + ".tga").c_str()), uint32_t(i));
    }
    sprites = device.SpriteDaemon();
    ASSERT_NE(sprites, nullptr);
  }

  // Queues a sprite at depth 0.5 in colour (200, 10, 20, 30) over the whole texture, u and v from
  // 0 to 1, leaving position, size and rotation to the caller.
  bool Queue(uint32_t fx, float x = 0.1f, float y = 0.2f, float w = 0.3f, float h = 0.4f, float rot = 0.0f) {
    return sprites->QueueSprite(x, y, w, h, fx, 0.5f, MvARGB(200, 10, 20, 30), rot, 0.0f, 0.0f, 1.0f, 1.0f);
  }

  // The texture of an effect's first pass, which each draw of that effect is expected to carry.
  int TextureOf(uint32_t fx) { return device.Effects().Get(fx)->GetPass(0)->texture; }

  MvSpriteDaemon* sprites = nullptr;
};

TEST_F(SpriteTest, ConsecutiveSpritesOfOneEffectShareADraw) {
  ASSERT_TRUE(Queue(5));
  ASSERT_TRUE(Queue(5));
  ASSERT_TRUE(Queue(7));
  device.EndRender();

  const std::vector<RecordedDraw>& draws = device.Draws();
  // Sprites 5, 5, 7 form two runs and so two draws.
  ASSERT_EQ(draws.size(), 2u);
  const struct {
    uint32_t effector;
    int quads;
    uint32_t startIndex;
    int totalVertices;
  } expected[] = {{5, 2, 0, 8}, {7, 1, 12, 12}};
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(draws[i].indexed);
    EXPECT_EQ(draws[i].primType, 4u);
    // The stride is 28, the size of MvSpriteVertex, and each quad makes two primitives.
    EXPECT_EQ(draws[i].stride, 28u);
    EXPECT_EQ(draws[i].effector, expected[i].effector);
    EXPECT_EQ(draws[i].texture, TextureOf(expected[i].effector));
    EXPECT_EQ(draws[i].primCount, 2 * expected[i].quads);
    EXPECT_EQ(draws[i].startIndex, expected[i].startIndex);
    EXPECT_EQ(draws[i].numVertices, expected[i].totalVertices);
    EXPECT_EQ(draws[i].baseVertex, 0u);
  }
  EXPECT_NE(draws[0].texture, draws[1].texture);
  // EndRender empties the queue.
  EXPECT_EQ(sprites->GetQueuedQuads(), 0);
}

TEST_F(SpriteTest, InterleavedEffectsDrawInQueueOrder) {
  // Runs 5, 7, 5 and 6 6 6 give four draws; starts grow by 6 per earlier quad (0, 6, 12, 18) and
  // vertex totals by 4 per quad up to each run's end (4, 8, 12, 24).
  for (uint32_t fx : {5u, 7u, 5u, 6u, 6u, 6u}) ASSERT_TRUE(Queue(fx));
  device.EndRender();
  const std::vector<RecordedDraw>& draws = device.Draws();
  ASSERT_EQ(draws.size(), 4u);
  const uint32_t effectors[] = {5, 7, 5, 6};
  const uint32_t starts[] = {0, 6, 12, 18};
  const int totals[] = {4, 8, 12, 24};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(draws[i].effector, effectors[i]) << i;
    EXPECT_EQ(draws[i].startIndex, starts[i]) << i;
    EXPECT_EQ(draws[i].numVertices, totals[i]) << i;
  }
  // The last run has 3 quads, so 6 primitives.
  EXPECT_EQ(draws[3].primCount, 6);
}

TEST_F(SpriteTest, QuadVerticesAndIndices) {
  ASSERT_TRUE(Queue(4, 0.0f, 0.0f, 0.5f, 0.5f));
  // Size 1 x 1 covers the 800 x 600 surface; the last four arguments are the u, v of the top-left
  // and of the bottom-right corner.
  ASSERT_TRUE(device.DrawSprite(0.0f, 0.0f, 1.0f, 1.0f, 4, 0.25f, MvARGB(128, 1, 2, 3), 0.0f, 0.1f, 0.2f, 0.3f,
                                0.4f));
  device.EndRender();
  ASSERT_EQ(device.Draws().size(), 1u);
  const RecordedDraw& draw = device.Draws()[0];
  ASSERT_EQ(draw.VertexCount(), 8);

  // Quad 1 covers the whole 800 x 600 surface: top-left, top-right,
  // bottom-right, bottom-left.
  const float xs[] = {0, 800, 800, 0};
  const float ys[] = {0, 0, 600, 600};
  const float us[] = {0.1f, 0.3f, 0.3f, 0.1f};
  const float vs[] = {0.2f, 0.2f, 0.4f, 0.4f};
  for (int i = 0; i < 4; ++i) {
    const MvSpriteVertex v = draw.Vertex<MvSpriteVertex>(4 + i);
    EXPECT_FLOAT_EQ(v.x, xs[i]) << i;
    EXPECT_FLOAT_EQ(v.y, ys[i]) << i;
    EXPECT_FLOAT_EQ(v.z, 0.25f);
    // Depth 0.25 comes out as rhw 4.
    EXPECT_FLOAT_EQ(v.rhw, 4.0f);
    EXPECT_EQ(v.colour, 0x80010203u);
    EXPECT_FLOAT_EQ(v.u, us[i]) << i;
    EXPECT_FLOAT_EQ(v.v, vs[i]) << i;
  }
  // Two triangles per quad: 4n+3, 4n, 4n+1 and 4n+3, 4n+1, 4n+2.
  const std::vector<uint32_t> indices = {3, 0, 1, 3, 1, 2, 7, 4, 5, 7, 5, 6};
  EXPECT_EQ(draw.indices, indices);
}

TEST_F(SpriteTest, RotationTurnsTheQuadAboutItsCentre) {
  // A 0.25 x 0.25 sprite at (0.5, 0.5): 200 x 150 pixels from (400, 300).
  ASSERT_TRUE(Queue(4, 0.5f, 0.5f, 0.25f, 0.25f, 0.0f));
  // The turn maps a corner's offset (x, y) from the centre to (-y, x): the top-left corner, (-100,
  // -75) from (500, 375), lands at (575, 275).
  ASSERT_TRUE(Queue(4, 0.5f, 0.5f, 0.25f, 0.25f, 90.0f));
  device.EndRender();
  const RecordedDraw& draw = device.Draws().at(0);
  const float flatX[] = {400, 600, 600, 400};
  const float flatY[] = {300, 300, 450, 450};
  // Centre (500, 375); each corner turned by 90 degrees about it.
  const float turnedX[] = {575, 575, 425, 425};
  const float turnedY[] = {275, 475, 475, 275};
  for (int i = 0; i < 4; ++i) {
    const MvSpriteVertex flat = draw.Vertex<MvSpriteVertex>(i);
    EXPECT_FLOAT_EQ(flat.x, flatX[i]) << i;
    EXPECT_FLOAT_EQ(flat.y, flatY[i]) << i;
    const MvSpriteVertex turned = draw.Vertex<MvSpriteVertex>(4 + i);
    EXPECT_NEAR(turned.x, turnedX[i], 1e-3) << i;
    EXPECT_NEAR(turned.y, turnedY[i], 1e-3) << i;
  }
}

TEST_F(SpriteTest, TheQueueHoldsOneFrameOf1024Quads) {
  EXPECT_EQ(sprites->GetQueueSize(), 1024);
  // The effect flips every 256 quads, 4, 5, 4, 5, giving four runs.
  for (int i = 0; i < 1024; ++i) ASSERT_TRUE(Queue(4 + uint32_t(i / 256 % 2))) << i;
  // Quad 1025 is refused with one error, and the queue stays at 1024.
  EXPECT_FALSE(Queue(4));
  EXPECT_EQ(LogCount("ERROR: Max queue size of 1024 was exceeded in MvSpriteDaemon. Plz increase initial size."),
            1);
  EXPECT_EQ(sprites->GetQueuedQuads(), 1024);
  device.EndRender();
  ASSERT_EQ(device.Draws().size(), 4u);
  // The last run starts after 768 quads of 6 indices each, and its vertex count reaches 1024 * 4 =
  // 4096.
  EXPECT_EQ(device.Draws().back().numVertices, 4096);
  EXPECT_EQ(device.Draws().back().startIndex, 768u * 6);

  // The next frame queues again, and its first quad restarts the indices.
  device.ClearRecords();
  ASSERT_TRUE(Queue(6));
  // The one quad of the new frame has written indices 0 to 5.
  EXPECT_EQ(static_cast<RecIndexBuffer*>(sprites->GetIndexBuffer())->GetLastIndex(), 5);
  device.EndRender();
  ASSERT_EQ(device.Draws().size(), 1u);
  EXPECT_EQ(device.Draws()[0].startIndex, 0u);
}

TEST_F(SpriteTest, BatchEntriesAreReusedFromFrameToFrame) {
  for (uint32_t fx : {4u, 5u, 6u}) ASSERT_TRUE(Queue(fx));
  device.EndRender();
  // Three runs leave three batch entries, none still in use after EndRender.
  EXPECT_EQ(sprites->GetBatchListLength(), 3);
  EXPECT_EQ(sprites->GetBatchesInUse(), 0);

  device.ClearRecords();
  ASSERT_TRUE(Queue(7));
  ASSERT_TRUE(Queue(7));
  device.EndRender();
  // A frame with a single run reuses an entry, so the list stays at 3.
  EXPECT_EQ(sprites->GetBatchListLength(), 3);
  ASSERT_EQ(device.Draws().size(), 1u);
  EXPECT_EQ(device.Draws()[0].effector, 7u);
  EXPECT_EQ(device.Draws()[0].primCount, 4);

  device.ClearRecords();
  for (uint32_t fx : {4u, 5u, 4u, 5u}) ASSERT_TRUE(Queue(fx));
  device.EndRender();
  // Four runs need one entry more, and the list grows to 4.
  EXPECT_EQ(sprites->GetBatchListLength(), 4);
  EXPECT_EQ(device.Draws().size(), 4u);
}

TEST_F(SpriteTest, InsaneEffectorIdsAreLoggedButDrawn) {
  // Id 50000 is accepted without a message; 50001 and above are logged yet still queued and drawn.
  ASSERT_TRUE(Queue(50000));
  EXPECT_EQ(LogCount("ERROR: Sprite Mgr batching invalid effector"), 0);
  ASSERT_TRUE(Queue(50001));
  ASSERT_TRUE(Queue(0xFFFFFFF0u));
  EXPECT_EQ(LogCount("ERROR: Sprite Mgr batching invalid effector"), 2);
  device.EndRender();
  ASSERT_EQ(device.Draws().size(), 3u);
  EXPECT_EQ(device.Draws()[1].effector, 50001u);
  // An id the effector table does not hold has no texture.
  EXPECT_EQ(device.Draws()[1].texture, -1);
}

TEST_F(SpriteTest, DrawAllWithoutADeviceEmptiesTheQueue) {
  ASSERT_TRUE(Queue(4));
  ASSERT_TRUE(Queue(5));
  // DrawAll with no device discards the queued quads and batches without drawing, leaving
  // EndRender nothing to draw.
  sprites->DrawAll(nullptr);
  EXPECT_EQ(sprites->GetQueuedQuads(), 0);
  EXPECT_EQ(sprites->GetBatchesInUse(), 0);
  device.EndRender();
  EXPECT_TRUE(device.Draws().empty());
}

TEST_F(SpriteTest, MissingBuffersAreAskedForAgainByTheNextSprite) {
  // With buffer creation failing, Init fails and leaves no vertex buffer, so Queue fails with the
  // vertices warning.
  device.failBufferCreation = true;
  EXPECT_FALSE(sprites->Init());
  EXPECT_EQ(sprites->GetVertexBuffer(), nullptr);
  EXPECT_FALSE(Queue(4));
  EXPECT_EQ(LogCount("WARNING: Failed to initiate sprite vertices"), 1);

  device.failBufferCreation = false;
  // Once creation works again, the next Queue makes the buffers itself and queues its quad.
  EXPECT_TRUE(Queue(4));
  EXPECT_NE(sprites->GetVertexBuffer(), nullptr);
  EXPECT_EQ(sprites->GetQueuedQuads(), 1);
}

TEST_F(SpriteTest, BufferWriteFailuresDropTheSprite) {
  ASSERT_TRUE(Queue(4));
  // A failing vertex write drops the sprite with the vertices warning.
  static_cast<RecVertexBuffer*>(sprites->GetVertexBuffer())->failPopulate = true;
  EXPECT_FALSE(Queue(4));
  EXPECT_EQ(LogCount("WARNING: Failed to initiate sprite vertices"), 1);
  static_cast<RecVertexBuffer*>(sprites->GetVertexBuffer())->failPopulate = false;
  // A failing index write drops it too, with the indices warning, so the first quad stays the only
  // one queued.
  static_cast<RecIndexBuffer*>(sprites->GetIndexBuffer())->failPopulate = true;
  EXPECT_FALSE(Queue(4));
  EXPECT_EQ(LogCount("WARNING: Failed to initiate sprite indices"), 1);
  EXPECT_EQ(sprites->GetQueuedQuads(), 1);
}

TEST_F(SpriteTest, ADeviceResetInTheMiddleOfAFrameDropsItsSprites) {
  ASSERT_TRUE(Queue(4));
  ASSERT_TRUE(Queue(5));
  // The plug-in destroys the daemon's buffers before a reset ...
  sprites->Destroy();
  EXPECT_EQ(sprites->GetVertexBuffer(), nullptr);
  // With the buffers gone, EndRender draws nothing and the two queued sprites are lost.
  device.EndRender();
  EXPECT_TRUE(device.Draws().empty());
  // ... and the next sprite rebuilds them.
  ASSERT_TRUE(Queue(6));
  device.EndRender();
  // Only the sprite queued after the rebuild is drawn.
  ASSERT_EQ(device.Draws().size(), 1u);
  EXPECT_EQ(device.Draws()[0].effector, 6u);
}

}  // namespace
