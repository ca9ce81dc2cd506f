// Texture caches, texture binding, vertex and index buffers and streams.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "plugins/render_d3d9/MvD3DBuffers.h"
#include "plugins/render_d3d9/MvD3DTexture.h"
#include "tests/render_plugin/render_plugin_draw_support.h"

namespace renderplugintest {
namespace {

using DrawTextures = DrawFixture;
using DrawBuffers = DrawFixture;

// Counting from n cached entries: the failed load adds entry n but answers 0, the fallback index,
// and red.bmp then takes entry n over. So the count stays n + 1 and index n + 1 lies past the
// cache.
TEST_F(DrawTextures, MissingFilesAnswerTheFallbackAndTheirEntryIsTakenOverOnce) {
  GIsDebug = true;
  const int before = textures->CachedTextureCount(TT_Static);
  EXPECT_EQ(textures->GetTexture(MvStringT<char>("Textures\\missing.bmp")), 0u);
  EXPECT_EQ(textures->CachedTextureCount(TT_Static), before + 1);
  EXPECT_TRUE(HasLine("WARNING: Failed to load Media\\Textures\\missing.bmp texture"));
  // A second lookup of the missing name answers the fallback, not its entry.
  EXPECT_EQ(textures->GetTexture(MvStringT<char>("Textures\\missing.bmp")), 0u);
  EXPECT_EQ(textures->CachedTextureCount(TT_Static), before + 1);
  // The next file that loads takes the empty last entry over.
  EXPECT_EQ(textures->GetTexture(MvStringT<char>("Textures\\red.bmp")), static_cast<uint32_t>(before));
  // Loading a name already cached answers its existing index and adds no entry.
  EXPECT_EQ(textures->Load(MvStringT<char>("Textures\\red.bmp")), static_cast<uint32_t>(before));
  EXPECT_EQ(textures->CachedTextureCount(TT_Static), before + 1);
  EXPECT_EQ(textures->GetTexture(MvStringT<char>("")), 0u);
  EXPECT_EQ(textures->GetTexture(before + 1), nullptr);
  EXPECT_TRUE(HasLine("RENDER: Failed to get texture " + std::to_string(before + 1) + " from cache of " +
                      std::to_string(before + 1) + " surfaces"));
  // Type 3 is not a texture type the manager counts, so it answers -1 rather than a count.
  EXPECT_EQ(textures->CachedTextureCount(static_cast<eTextureType>(3)), -1);
}

TEST_F(DrawTextures, DynamicTexturesAreNamedInOrderAndDroppedByUnlink) {
  // A zero width is refused with -1 before any id is used, so the next eleven ids still start at
  // 0.
  EXPECT_EQ(textures->CreateTexture(0, 64, RF_A8R8G8B8, 1), -1);
  std::vector<int> ids;
  for (int i = 0; i < 11; ++i) ids.push_back(textures->CreateTexture(64, 32, RF_A8R8G8B8, 1));
  for (int i = 0; i < 11; ++i) EXPECT_EQ(ids[static_cast<size_t>(i)], i);
  // Dynamic names are "manual_" plus the id in two digits: id 2 gives manual_02 and id 10 gives
  // manual_10.
  EXPECT_EQ(static_cast<MvD3DTexture*>(textures->GetDynamic(2u))->Name(), MvStringT<char>("manual_02"));
  EXPECT_EQ(static_cast<MvD3DTexture*>(textures->GetDynamic(10u))->Name(), MvStringT<char>("manual_10"));

  MvTextureBase* texture = textures->GetDynamic(0u);
  ASSERT_NE(texture, nullptr);
  // Access locks the texture, so a second Access made before Update answers null.
  ASSERT_NE(texture->Access(0), nullptr);
  EXPECT_EQ(texture->Access(0), nullptr);  // already locked
  EXPECT_TRUE(texture->SetTexel(3, 2, MvARGB(255, 10, 20, 30)));
  // ARGB(255, 10, 20, 30) packs as alpha FF, red 0A, green 14 and blue 1E, giving 0xFF0A141E.
  EXPECT_EQ(texture->GetTexel(3, 2).GetDWORD(), 0xFF0A141Eu);
  texture->Update(0);
  EXPECT_FALSE(texture->Locked());
  GIsDebug = true;
  // The texture is no longer locked, and this second Update is expected to log the warning naming
  // it.
  texture->Update(0);
  EXPECT_TRUE(HasLine("WARNING: Update(...) called on NULL texture: manual_00"));

  // After the unlink, a lookup fails, sets its index argument to -1 and leaves no dynamic entry
  // counted.
  textures->UnlinkDynamics();
  int index = 7;
  EXPECT_FALSE(textures->GetDynamic(3u, index));
  EXPECT_EQ(index, -1);
  EXPECT_EQ(textures->CachedTextureCount(TT_Dynamic), 0);
}

TEST_F(DrawTextures, SetTextureSkipsRebindsAndReplacesBadIndices) {
  GIsDebug = true;
  // -1 matches no texture, so the first bind cannot be taken for a rebind and skipped.
  device->lastTextureIndex = -1;
  EXPECT_TRUE(device->SetTexture(5, TT_Static, 0));  // beyond the cache: the fallback
  EXPECT_EQ(device->lastTextureIndex, 0);
  EXPECT_EQ(device->lastTextureType, TT_Static);
  EXPECT_FALSE(device->SetTexture(0, TT_Static, 1));  // same texture, other stage: skipped
  // The invalid dynamic index is replaced by static index 0, so the recorded index stays 0.
  EXPECT_TRUE(device->SetTexture(9, TT_Dynamic, 0));
  EXPECT_TRUE(HasLine("WARNING: Invalid dynamic texture index 9, setting .noshader instead"));
  EXPECT_EQ(device->lastTextureIndex, 0);
  // Cleared again so that the invalid-type call is judged on its type, not as a rebind.
  device->lastTextureIndex = -1;
  EXPECT_FALSE(device->SetTexture(1, static_cast<eTextureType>(7), 0));
  EXPECT_TRUE(HasLine("ERROR: MvD3DRenDev::SetTexture(...) was passed an invalid texture type enumeration"));
}

TEST_F(DrawBuffers, IndexBufferAppendsWhileTheDataFitsThenDiscards) {
  MvIndexBufferBase* ib = nullptr;
  // 12 bytes of 16-bit indices hold 6 indices.
  ASSERT_TRUE(device->CreateIndexBuffer(&ib, 12, IDX_16, MP_Default));
  ASSERT_NE(ib, nullptr);
  EXPECT_EQ(ib->GetNumIndices(), 6u);
  const uint8_t six[6] = {0, 0, 1, 0, 2, 0};
  struct Step {
    bool discard;
    eLockResult result;
    int32_t last;
  };
  // Each fill is 3 indices. The first two append, ending at slots 2 and 5. The third no longer
  // fits, so the buffer is discarded and refilled from 0, ending at 2. A requested discard
  // restarts the same way.
  const Step steps[] = {{false, LR_Appended, 2}, {false, LR_Appended, 5}, {false, LR_Discarded, 2},
                        {true, LR_Discarded, 2}};
  for (const Step& s : steps) {
    EXPECT_EQ(ib->Populate(six, 6, s.discard), s.result);
    EXPECT_EQ(ib->GetLastIndex(), s.last);
  }
  const uint8_t fourteen[14] = {};
  // 14 bytes exceed the 12-byte buffer, so the fill fails whatever room is left.
  EXPECT_EQ(ib->Populate(fourteen, 14, false), LR_Failed);
  EXPECT_EQ(ib->Populate(nullptr, 2, false), LR_Failed);
  EXPECT_TRUE(HasLine("ERROR: MvD3DIndexBuffer::Populate(..) was passed invalid parameters"));
  ib->Release();
  delete ib;

  MvIndexBufferBase* refused = nullptr;
  EXPECT_FALSE(device->CreateIndexBuffer(&refused, 12, static_cast<eIDXFormat>(7), MP_Default));
  EXPECT_EQ(refused, nullptr);
  EXPECT_TRUE(HasLine("ERROR: Invalid index format passed to MvD3DRenDev::CreateIndexBuffer(..)"));
}

TEST_F(DrawBuffers, VertexBufferRefusesRangesOutsideItAndCountsEveryFill) {
  GIsDebug = true;
  MvVertexBufferBase* vb = nullptr;
  // FVF 0x42 is position (12 bytes) plus diffuse colour (4), a 16-byte vertex.
  ASSERT_TRUE(device->CreateVertexBuffer(&vb, 48, 0x42, MP_Managed, RU_Dynamic));
  EXPECT_TRUE(HasLine("WARNING: Dynamic vertex buffer requested as a managed resource. Moving to SYSTEMMEM"));
  const std::vector<uint8_t> data(48, 7);
  EXPECT_TRUE(vb->Populate(0, data.data(), 32));
  // 32 bytes of 16-byte vertices count as 2, and each fill adds its own vertices even over bytes
  // already written.
  EXPECT_EQ(vb->Num(), 2u);
  EXPECT_TRUE(vb->Populate(16, data.data(), 32));  // refills count again
  EXPECT_EQ(vb->Num(), 4u);
  struct Range {
    uint32_t offset;
    uint32_t bytes;
  };
  // 40 + 16 ends past the 48 bytes, and offset 49 starts past them even with no bytes. 16 +
  // 0xFFFFFFF8 would wrap to 8 in 32-bit arithmetic, yet it must still be refused.
  const Range outside[] = {{40, 16}, {49, 0}, {16, 0xFFFFFFF8u}};
  for (const Range& r : outside) {
    EXPECT_FALSE(vb->Populate(r.offset, data.data(), r.bytes)) << r.offset << "+" << r.bytes;
    uint8_t* out = nullptr;
    EXPECT_FALSE(vb->Access(r.offset, r.bytes, &out, 0)) << r.offset << "+" << r.bytes;
  }
  EXPECT_FALSE(vb->Populate(0, nullptr, 4));
  EXPECT_EQ(vb->Num(), 4u);
  uint8_t* out = nullptr;
  ASSERT_TRUE(vb->Access(0, 16, &out, 1));
  EXPECT_NE(out, nullptr);
  vb->Update();
  EXPECT_TRUE(HasLine("EARROR: Failed to lock vertex buffer for access"));

  // 0x144 is a pre-transformed position (16 bytes), diffuse colour (4) and one 2D texture
  // coordinate (8), giving 28.
  EXPECT_EQ(MvD3DStreamStride(0x144), 28u);
  EXPECT_TRUE(device->SetStream(0, 0x42, vb));
  EXPECT_FALSE(device->SetStream(1, 0x42, nullptr));
  EXPECT_TRUE(HasLine("ERROR: Attempted to bind NULL vertex buffer to stream 1"));
  vb->Release();
  delete vb;
}

// Effector ids -1 and 50000 are each expected to match no registered effect. Both draw forms fail
// with E_FAIL, and even effector 0 fails when the vertex buffer is null.
TEST_F(DrawBuffers, DrawsWithoutAValidEffectorFail) {
  MvVertexBufferBase* vb = nullptr;
  MvIndexBufferBase* ib = nullptr;
  ASSERT_TRUE(device->CreateVertexBuffer(&vb, 96, 0x142, MP_Managed, RU_Static));
  ASSERT_TRUE(device->CreateIndexBuffer(&ib, 12, IDX_16, MP_Managed));
  const int ids[] = {-1, 50000};
  for (int id : ids) {
    device->currentEffector = id;
    EXPECT_EQ(device->DrawPrimitive(MVPT_TriangleList, vb, ib, 24, 0x142, 4, 2, 0, 0), E_FAIL) << id;
    EXPECT_EQ(device->DrawPrimitive(MVPT_TriangleList, vb, 24, 1), E_FAIL) << id;
  }
  device->currentEffector = 0;
  EXPECT_EQ(device->DrawPrimitive(MVPT_TriangleList, nullptr, ib, 24, 0x142, 4, 2, 0, 0), E_FAIL);
  MvVector from(0, 0, 0);
  // A null end point makes the line draw fail.
  EXPECT_FALSE(device->Draw3DLine(&from, nullptr, MvARGB(255, 255, 255, 255)));
  vb->Release();
  delete vb;
  ib->Release();
  delete ib;
}

}  // namespace
}  // namespace renderplugintest
