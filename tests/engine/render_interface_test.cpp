// The render device interface: its binary contract with the plug-in (slot
// order, enumeration values, vertex layouts), the base's fields, the
// managers' life cycle, resolutions, texel access and lights.
#include <gtest/gtest.h>

#include "support/VirtualSlot.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/MvBin.h"
#include "engine/render/MvBillboard.h"
#include "engine/render/MvEffector.h"
#include "engine/render/MvFont.h"
#include "engine/render/MvLight.h"
#include "engine/render/MvRenderBase.h"
#include "engine/render/MvSpriteDaemon.h"
#include "engine/render/MvTextureBase.h"
#include "render_test_support.h"

namespace {

using mvtest::RecordingRenderDevice;
using mvtest::RecTexture;
using rendertest::RenderFixture;

using mvtest::VirtualSlot;

// The plug-in implements the render device in this order; the destructor
// takes slots 0 and 1, so the operation numbered n in the contract sits in
// slot n.
TEST(RenderContract, DeviceSlotOrderIsFixed) {
#if !defined(__x86_64__) && !defined(__i386__)
  GTEST_SKIP() << "member pointer layout is checked on x86 only";
#endif
  typedef MvRenderBase R;
  // DrawPrimitive is overloaded, so each overload is picked by casting to its member pointer type;
  // the indexed form must take the slot just before the plain form.
  typedef MvRenderResult (R::*IndexedDraw)(uint32_t, MvVertexBufferBase*, MvIndexBufferBase*, uint32_t, uint32_t,
                                           int, int, uint32_t, uint32_t);
  typedef MvRenderResult (R::*PlainDraw)(uint32_t, MvVertexBufferBase*, uint32_t, int);
  // Entries are listed in contract order from operation 2 on, so entry i is expected in slot i + 2
  // and Init lands in slot 2, right after the destructor's two.
  const long slots[] = {
      VirtualSlot(&R::Init),
      VirtualSlot(&R::Exit),
      VirtualSlot(&R::PreRender),
      VirtualSlot(&R::EndRender),
      VirtualSlot(&R::InitAPI),
      VirtualSlot(&R::ExitAPI),
      VirtualSlot(&R::Reset),
      VirtualSlot(&R::ToggleFullScreen),
      VirtualSlot(&R::SetAlpha),
      VirtualSlot(&R::SaveCurrWinPos),
      VirtualSlot(&R::UpdateDimensions),
      VirtualSlot(&R::CreateVertexBuffer),
      VirtualSlot(&R::CreateIndexBuffer),
      VirtualSlot(static_cast<IndexedDraw>(&R::DrawPrimitive)),
      VirtualSlot(static_cast<PlainDraw>(&R::DrawPrimitive)),
      VirtualSlot(&R::SetTexture),
      VirtualSlot(&R::SetEffector),
      VirtualSlot(&R::SetTransform),
      VirtualSlot(&R::SetView),
      VirtualSlot(&R::SetStream),
      VirtualSlot(&R::GetCurrShader),
      VirtualSlot(&R::GetWidth),
      VirtualSlot(&R::GetHeight),
      VirtualSlot(&R::GetAspectRatio),
      VirtualSlot(&R::NearZ),
      VirtualSlot(&R::FarZ),
      VirtualSlot(&R::DrawSprite),
      VirtualSlot(&R::Draw3DCircle),
      VirtualSlot(&R::Draw3DCylinder),
      VirtualSlot(&R::DrawFadeTile),
      VirtualSlot(&R::DrawColourTile),
      VirtualSlot(&R::Draw3DLine),
      VirtualSlot(&R::DrawText),
      VirtualSlot(&R::DrawTextf),
      VirtualSlot(&R::CompileShader),
      VirtualSlot(&R::SetRenderStates),
      VirtualSlot(&R::SetPolyCullMode),
      VirtualSlot(&R::takeScreenshot),
      VirtualSlot(&R::GetNumResolutions),
      VirtualSlot(&R::GetResolution),
      VirtualSlot(&R::NuDiffuse),
      VirtualSlot(&R::NuDiffuseTex1),
      VirtualSlot(&R::NuDiffuseTex1Unlit),
      VirtualSlot(&R::NuRealDiffuseTex1Scroll),
      VirtualSlot(&R::NuRealDiffuseTex1RotScale),
      VirtualSlot(&R::NuRealDiffuseTex2),
      VirtualSlot(&R::NuCheatEnvMapping),
      VirtualSlot(&R::NuAlphaCheck),
      VirtualSlot(&R::NuBumpMapping),
  };
  // The assert stops the test before the loop, which runs to a fixed 49, could read past a shorter
  // array or skip entries of a longer one.
  ASSERT_EQ(sizeof(slots) / sizeof(slots[0]), 49u);
  // Entry i must sit in slot i + 2: Exit, entry 1, in slot 3, and NuBumpMapping, entry 48, in slot
  // 50.
  for (long i = 0; i < 49; ++i) EXPECT_EQ(slots[i], i + 2) << "operation " << i + 2 << " of the contract";
}

TEST(RenderContract, ResourceAndEffectSlotOrdersAreFixed) {
#if !defined(__x86_64__) && !defined(__i386__)
  GTEST_SKIP() << "member pointer layout is checked on x86 only";
#endif
  typedef MvTextureMgrBase T;
  typedef MvTextureBase* (T::*TextureByIndex)(int);
  typedef uint32_t (T::*TextureByName)(const MvStringT<char>&);
  typedef MvTextureBase* (T::*DynamicById)(uint32_t);
  typedef bool (T::*DynamicLookup)(uint32_t, int&);
  // The eleven texture manager operations also start at slot 2, CachedTextureCount in 2 through
  // GetTextureInterface in 12; each overload pair is told apart by its cast, the index form of
  // GetTexture before the name form and the id form of GetDynamic before the lookup form.
  const long textureMgr[] = {
      VirtualSlot(&T::CachedTextureCount), VirtualSlot(&T::UnloadCache),
      VirtualSlot(&T::ReloadStatics),      VirtualSlot(&T::UnlinkDynamics),
      VirtualSlot(&T::Load),               VirtualSlot(&T::CreateTexture),
      VirtualSlot(static_cast<TextureByIndex>(&T::GetTexture)),
      VirtualSlot(static_cast<TextureByName>(&T::GetTexture)),
      VirtualSlot(static_cast<DynamicById>(&T::GetDynamic)),
      VirtualSlot(static_cast<DynamicLookup>(&T::GetDynamic)),
      VirtualSlot(&T::GetTextureInterface),
  };
  for (long i = 0; i < 11; ++i) EXPECT_EQ(textureMgr[i], i + 2) << "texture manager operation " << i + 2;

  // A texture's own operations follow its destructor in slots 2 to 5: Access, Update, GetTexel,
  // SetTexel.
  EXPECT_EQ(VirtualSlot(&MvTextureBase::Access), 2);
  EXPECT_EQ(VirtualSlot(&MvTextureBase::Update), 3);
  EXPECT_EQ(VirtualSlot(&MvTextureBase::GetTexel), 4);
  EXPECT_EQ(VirtualSlot(&MvTextureBase::SetTexel), 5);

  // Vertex and index buffers both have Populate in 2 and Release in 3; only the vertex buffer goes
  // on with Access in 4 and Update in 5.
  EXPECT_EQ(VirtualSlot(&MvVertexBufferBase::Populate), 2);
  EXPECT_EQ(VirtualSlot(&MvVertexBufferBase::Release), 3);
  EXPECT_EQ(VirtualSlot(&MvVertexBufferBase::Access), 4);
  EXPECT_EQ(VirtualSlot(&MvVertexBufferBase::Update), 5);
  EXPECT_EQ(VirtualSlot(&MvIndexBufferBase::Populate), 2);
  EXPECT_EQ(VirtualSlot(&MvIndexBufferBase::Release), 3);

  // The effector's four operations fill slots 2 to 5 in this order.
  EXPECT_EQ(VirtualSlot(&MvEffector::Reset), 2);
  EXPECT_EQ(VirtualSlot(&MvEffector::AddPass), 3);
  EXPECT_EQ(VirtualSlot(&MvEffector::GetPass), 4);
  EXPECT_EQ(VirtualSlot(&MvEffector::IsProgrammable), 5);

  typedef MvEffectorMgr M;
  typedef int (M::*AddObject)(const MvStringT<char>&, MvEffector*);
  typedef int (M::*AddScript)(const MvStringT<char>&, const MvStringT<char>&, eFXRep);
  typedef MvEffector* (M::*CreateNamed)(const MvStringT<char>&);
  typedef MvEffector* (M::*CreateEmpty)();
  // AddEffector taking an object comes before AddEffector taking a script, and CreateEffector by
  // name before the one with no arguments.
  EXPECT_EQ(VirtualSlot(static_cast<AddObject>(&M::AddEffector)), 2);
  EXPECT_EQ(VirtualSlot(static_cast<AddScript>(&M::AddEffector)), 3);
  EXPECT_EQ(VirtualSlot(static_cast<CreateNamed>(&M::CreateEffector)), 4);
  EXPECT_EQ(VirtualSlot(static_cast<CreateEmpty>(&M::CreateEffector)), 5);
}

// The plug-in switches on these values and fills these records by hand.
TEST(RenderContract, EnumerationValuesAndRecordLayouts) {
  // The values do not simply count up from zero across the enumerations (IDX_16 is 101,
  // RF_A8R8G8B8 is 21, PCM_None is 1), so each is pinned one by one and none may be renumbered to
  // follow its neighbours.
  EXPECT_EQ(PRCF_ClearAll, 1);
  EXPECT_EQ(MP_SystemMem, 2);
  EXPECT_EQ(MP_Managed, 3);
  EXPECT_EQ(RU_Dynamic, 1);
  EXPECT_EQ(IDX_16, 101);
  EXPECT_EQ(IDX_32, 102);
  EXPECT_EQ(TT_Static, 1);
  EXPECT_EQ(TT_Dynamic, 2);
  EXPECT_EQ(RF_A8R8G8B8, 21);
  EXPECT_EQ(PCM_None, 1);
  EXPECT_EQ(PCM_CCW, 2);
  EXPECT_EQ(FFF_Left, 0);
  EXPECT_EQ(FFF_Centre, 1);
  EXPECT_EQ(FFF_Right, 2);
  EXPECT_EQ(FXR_ShaderScript, 1);
  EXPECT_EQ(LR_Failed, 0);
  EXPECT_EQ(LR_Appended, 1);
  EXPECT_EQ(LR_Discarded, 2);
  // Enumerations sit in 4-byte fields of the records the plug-in fills, so their size is pinned as
  // well.
  EXPECT_EQ(sizeof(eMemPool), 4u);
  EXPECT_EQ(sizeof(eIDXFormat), 4u);

  // Vertex records, field by field.
  EXPECT_EQ(sizeof(MvSpriteVertex), 28u);
  // Sixteen bytes precede the colour word, and the u, v pair after it ends the 28-byte record.
  EXPECT_EQ(offsetof(MvSpriteVertex, colour), 16u);
  EXPECT_EQ(offsetof(MvSpriteVertex, u), 20u);
  // The billboard record puts 24 bytes before its colour word and ends at 36 after u, v.
  EXPECT_EQ(sizeof(MvBillboardVertex), 36u);
  EXPECT_EQ(offsetof(MvBillboardVertex, colour), 24u);
  EXPECT_EQ(offsetof(MvBillboardVertex, u), 28u);
  EXPECT_EQ(sizeof(SPRITEBATCH), 12u);

  // VertexSize turns a flag set into a stride: 0x144 gives 28, the size of MvSpriteVertex, and
  // 0x152 gives 36, that of MvBillboardVertex; sprite draws use this 28 as their stride.
  EXPECT_EQ(MvVertexBufferBase::VertexSize(0x144), 28u);
  EXPECT_EQ(MvVertexBufferBase::VertexSize(0x152), 36u);
  EXPECT_EQ(MvVertexBufferBase::VertexSize(0x42), 16u);
  EXPECT_EQ(MvVertexBufferBase::VertexSize(0x212), 40u);
}

// A device that has not been through Init has no managers and no window data; its depth range is 5
// to 50000, and the grid is off with colour 200 grey at alpha 128.
TEST(RenderBase, ConstructedWithTheContractDefaults) {
  RecordingRenderDevice device;
  MvRenderBase& base = device;
  EXPECT_EQ(base.SpriteDaemon(), nullptr);
  EXPECT_EQ(base.FontMgr(), nullptr);
  EXPECT_EQ(base.LightMgr(), nullptr);
  EXPECT_EQ(base.TextureMgr(), nullptr);
  EXPECT_EQ(base.FXMgr(), nullptr);
  EXPECT_EQ(base.WindowStyle(), 0u);
  EXPECT_EQ(base.ParentHandle(), nullptr);
  EXPECT_EQ(base.GetSavedXPos(), 0);
  EXPECT_EQ(base.GetSavedYPos(), 0);
  EXPECT_FALSE(base.UsingWBuffer());
  EXPECT_FALSE(base.UsingZBuffer());
  EXPECT_EQ(base.DepthBufferBitDepth(), 0);
  EXPECT_FLOAT_EQ(base.NearZ(), 5.0f);
  EXPECT_FLOAT_EQ(base.FarZ(), 50000.0f);
  EXPECT_FALSE(base.DrawGroundGrid());
  EXPECT_EQ(base.GroundGridColour().GetDWORD(), MvARGB(128, 200, 200, 200).GetDWORD());
  // No resolutions are listed until some are added.
  EXPECT_EQ(base.GetNumResolutions(), 0);
  EXPECT_EQ(base.GetBillboardsThisFrame(), 0);

  // The saved position is stored as given, negative values included.
  base.SetSavedWinPos(12, -7);
  EXPECT_EQ(base.GetSavedXPos(), 12);
  EXPECT_EQ(base.GetSavedYPos(), -7);
  // The client area is kept as the RECT itself, so right and bottom read back as 641 and 482, not
  // as a width and height of 640 and 480.
  base.SetClientArea(RECT{1, 2, 641, 482});
  EXPECT_EQ(base.GetClientArea().right, 641);
  EXPECT_EQ(base.GetClientArea().bottom, 482);
}

class RenderBaseTest : public RenderFixture {};

// The fixture hands over a device whose three managers already exist, so the first checks only
// read them.
TEST_F(RenderBaseTest, InitCreatesTheManagersOnceAndExitDeletesThem) {
  MvSpriteDaemon* sprites = device.SpriteDaemon();
  MvFontMgr* fonts = device.FontMgr();
  MvLightMgr* lights = device.LightMgr();
  ASSERT_NE(sprites, nullptr);
  ASSERT_NE(fonts, nullptr);
  ASSERT_NE(lights, nullptr);
  // The daemon's Init made its buffers through the engine's device.
  EXPECT_NE(sprites->GetVertexBuffer(), nullptr);
  EXPECT_NE(sprites->GetIndexBuffer(), nullptr);
  // Exactly one vertex buffer has been made so far, by the daemon's Init.
  EXPECT_EQ(device.vertexBuffersCreated, 1);

  // Existing managers are neither replaced nor initialised again.
  ASSERT_TRUE(device.MvRenderBase::Init());
  EXPECT_EQ(device.SpriteDaemon(), sprites);
  EXPECT_EQ(device.FontMgr(), fonts);
  EXPECT_EQ(device.LightMgr(), lights);
  EXPECT_EQ(device.vertexBuffersCreated, 1);

  // Exit reports success and leaves all three manager pointers null.
  EXPECT_TRUE(device.MvRenderBase::Exit());
  EXPECT_EQ(device.SpriteDaemon(), nullptr);
  EXPECT_EQ(device.FontMgr(), nullptr);
  EXPECT_EQ(device.LightMgr(), nullptr);
}

// Effect ids 0, 1 and 2 are turned away by DrawSprite without queuing a quad; 3 is the first id
// accepted.
TEST_F(RenderBaseTest, SpritesRefuseTheBuiltInEffects) {
  const MvARGB white(255, 255, 255, 255);
  for (uint32_t fx = 0; fx < 3; ++fx) {
    EXPECT_FALSE(device.DrawSprite(0, 0, 0.1f, 0.1f, fx, 0.001f, white, 0, 0, 0, 1, 1)) << fx;
  }
  EXPECT_EQ(device.SpriteDaemon()->GetQueuedQuads(), 0);
  EXPECT_TRUE(device.DrawSprite(0, 0, 0.1f, 0.1f, 3, 0.001f, white, 0, 0, 0, 1, 1));
  EXPECT_EQ(device.SpriteDaemon()->GetQueuedQuads(), 1);

  // After Exit the daemon is gone, so DrawSprite fails and logs its warning, once for this one
  // call.
  device.MvRenderBase::Exit();
  EXPECT_FALSE(device.DrawSprite(0, 0, 0.1f, 0.1f, 3, 0.001f, white, 0, 0, 0, 1, 1));
  EXPECT_EQ(LogCount("WARNING: Sprite requested before sprite daemon initialised!"), 1);
}

TEST_F(RenderBaseTest, ResolutionsAreTruncatedAndBadIndexesGiveZero) {
  // Resolutions are held as float rectangles and GetResolution truncates them: 1024.9 x 768.2
  // reads back as 1024 x 768.
  device.Resolutions().Add(MvRect(1024.9f, 768.2f));
  device.Resolutions().Add(MvRect(800.0f, 600.0f));
  EXPECT_EQ(device.GetNumResolutions(), 2);
  int w = -1;
  int h = -1;
  device.GetResolution(0, w, h);
  EXPECT_EQ(w, 1024);
  EXPECT_EQ(h, 768);
  device.GetResolution(1, w, h);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  // An index below zero or at or past the count, 2 here, writes 0 into both outputs, overwriting
  // the 7s.
  for (int bad : {-1, 2, 1000}) {
    w = h = 7;
    device.GetResolution(bad, w, h);
    EXPECT_EQ(w, 0) << bad;
    EXPECT_EQ(h, 0) << bad;
  }
}

// ---- Texels and buffers -------------------------------------------------------

class TextureTest : public RenderFixture {};

TEST_F(TextureTest, SetTexelLocksLevelZeroAndStaysLocked) {
  RecTexture texture(128, 4);
  EXPECT_FALSE(texture.Locked());
  // The first SetTexel locks the texture on its own; MvARGB(1, 2, 3, 4) packs as 0x01020304, first
  // argument in the top byte.
  ASSERT_TRUE(texture.SetTexel(5, 3, MvARGB(1, 2, 3, 4)));
  EXPECT_TRUE(texture.Locked());
  EXPECT_EQ(texture.lockCount, 1);
  // Texel (x, y) is word width * y + x.
  EXPECT_EQ(texture.pixels[128 * 3 + 5], 0x01020304u);
  EXPECT_EQ(texture.GetTexel(5, 3).GetDWORD(), 0x01020304u);
  // A write while locked reuses the lock, so lockCount stays 1; (127, 0) is the last column and
  // still in range.
  ASSERT_TRUE(texture.SetTexel(127, 0, MvARGB(255, 0, 0, 9)));
  EXPECT_EQ(texture.lockCount, 1);
  // Update(0) releases the lock SetTexel took.
  texture.Update(0);
  EXPECT_FALSE(texture.Locked());
}

TEST_F(TextureTest, UnlockedReadsAndFailedLocksAreRefused) {
  RecTexture texture(8, 8);
  // Word 9 is texel (1, 1) of the 8 x 8 texture; presetting it to all ones makes a 0 read show
  // that nothing was read.
  texture.pixels[9] = 0xFFFFFFFFu;
  // GetTexel on an unlocked texture returns 0 and logs on every call, two calls giving two errors,
  // without locking it.
  EXPECT_EQ(texture.GetTexel(1, 1).GetDWORD(), 0u);
  EXPECT_EQ(texture.GetTexel(1, 1).GetDWORD(), 0u);
  EXPECT_EQ(LogCount("ERROR: Failed to access texture; not locked"), 2);
  EXPECT_FALSE(texture.Locked());

  // With the lock failing, SetTexel returns false, leaves word 9 as it was and logs once.
  texture.failLock = true;
  EXPECT_FALSE(texture.SetTexel(1, 1, MvARGB(1, 1, 1, 1)));
  EXPECT_EQ(texture.pixels[9], 0xFFFFFFFFu);
  EXPECT_EQ(LogCount("ERROR: Failed to access dynamic texture for alteration"), 1);
}

TEST_F(TextureTest, TexelsOutsideTheTextureAreNeitherReadNorWritten) {
  // A 4 x 2 texture accepts x from 0 to 3 and y from 0 to 1; each entry below breaks one bound or
  // both.
  RecTexture texture(4, 2);
  const struct {
    int x, y;
  } outside[] = {{-1, 0}, {0, -1}, {4, 0}, {0, 2}, {100000, 100000}};
  for (const auto& t : outside) {
    EXPECT_FALSE(texture.SetTexel(t.x, t.y, MvARGB(9, 9, 9, 9))) << t.x << "," << t.y;
  }
  // Refused before any lock, so nothing was locked or written.
  EXPECT_FALSE(texture.Locked());
  for (uint32_t word : texture.pixels) EXPECT_EQ(word, 0u);
  // Access(0) locks the texture, so the read at (4, 1) reaches the bounds check instead of the
  // not-locked refusal; that read also returns 0.
  texture.Access(0);
  EXPECT_EQ(texture.GetTexel(4, 1).GetDWORD(), 0u);
  // Six messages: five refused writes plus the one refused read, each naming the 4 x 2 size.
  EXPECT_EQ(LogCount("outside the 4 x 2 texture"), 6);
}

TEST(RenderBuffers, NewBuffersReportTheirStartingBookkeeping) {
  // Twelve bytes of 16-bit indices hold 6; none has been written yet, so the last index is -1.
  mvtest::RecIndexBuffer index(12, IDX_16);
  EXPECT_EQ(index.GetLastIndex(), -1);
  EXPECT_EQ(index.GetNumIndices(), 6u);

  // A minimal subclass shows the base's own starting values: no last index, IDX_Unset and zero
  // bytes.
  struct BareIndexBuffer : MvIndexBufferBase {
    eLockResult Populate(const uint8_t*, uint32_t, bool) override { return LR_Failed; }
    void Release() override {}
  } bare;
  EXPECT_EQ(bare.GetLastIndex(), -1);
  EXPECT_EQ(bare.GetFormat(), IDX_Unset);
  EXPECT_EQ(bare.GetSizeInBytes(), 0u);

  // Flags 0x42 give 16 bytes per vertex, so each 32-byte write adds 2 vertices and two writes at
  // offset 0 give a count of 4.
  mvtest::RecVertexBuffer vertices(64, 0x42);
  EXPECT_EQ(vertices.FVFFlags(), 0x42u);
  EXPECT_EQ(vertices.Num(), 0u);
  const uint8_t data[32] = {};
  ASSERT_TRUE(vertices.Populate(0, data, 32));
  ASSERT_TRUE(vertices.Populate(0, data, 32));
  // The count only grows, also for a range filled again.
  EXPECT_EQ(vertices.Num(), 4u);
}

// ---- Lights -------------------------------------------------------------------

class LightTest : public RenderFixture {};

TEST_F(LightTest, SlotsAreReusedAndCounted) {
  MvLightMgr lights;
  // Ids are table slots handed out from 0 upward.
  EXPECT_EQ(lights.AddLight(new MvLightBase()), 0);
  EXPECT_EQ(lights.AddLight(new MvLightBase()), 1);
  MvLightBase* third = new MvLightBase();
  EXPECT_EQ(lights.AddLight(third), 2);
  EXPECT_EQ(lights.GetNumLights(), 3);

  // RemoveLight empties slot 1, but GetNumLights keeps reporting the table length of 3.
  lights.RemoveLight(1);
  EXPECT_EQ(lights.GetNumLights(), 3);
  // With GIsDebug set, an empty slot inside the table returns null silently, while 3 and -1,
  // outside it, each warn with the index in the message.
  GIsDebug = true;
  EXPECT_EQ(lights.GetLight(1), nullptr);
  EXPECT_EQ(lights.GetLight(2), third);
  EXPECT_EQ(LogCount("WARNING: Invalid light index"), 0);
  EXPECT_EQ(lights.GetLight(3), nullptr);
  EXPECT_EQ(lights.GetLight(-1), nullptr);
  EXPECT_EQ(LogCount("WARNING: Invalid light index in MvLightMgr::GetLight(3)"), 1);
  EXPECT_EQ(LogCount("WARNING: Invalid light index in MvLightMgr::GetLight(-1)"), 1);

  // The next light fills the freed slot 1, so the table stays at 3 entries.
  EXPECT_EQ(lights.AddLight(new MvLightBase()), 1);
  EXPECT_EQ(lights.GetNumLights(), 3);
  // Out-of-range and empty removals change nothing.
  lights.RemoveLight(7);
  lights.RemoveLight(-2);
  EXPECT_EQ(lights.GetNumLights(), 3);
}

TEST_F(LightTest, NullAndRepeatedLightsAreRefused) {
  MvLightMgr lights;
  GIsDebug = true;
  // A null light gets -1, takes no slot and logs a warning.
  EXPECT_EQ(lights.AddLight(nullptr), -1);
  EXPECT_EQ(lights.GetNumLights(), 0);
  EXPECT_EQ(LogCount("WARNING: NULL light add attempt"), 1);

  MvLightBase* light = new MvLightBase();
  EXPECT_EQ(lights.AddLight(light), 0);
  // Added twice it would be deleted twice; it keeps its id instead.
  EXPECT_EQ(lights.AddLight(light), 0);
  EXPECT_EQ(lights.GetNumLights(), 1);
}

TEST_F(LightTest, ALightSavedAndLoadedKeepsRangePositionAndSwitch) {
  MvLightBase saved;
  // Range, position and the off switch all differ from what Init sets, so each is seen to come
  // through the file.
  saved.SetRange(321.5f);
  saved.SetPosition(MvVector(1.5f, -2.0f, 30.25f));
  saved.SwitchOff();
  {
    MvBin out(MvStringT<char>("light.bin"));
    saved.Serialize(out);
    out.Close();
  }
  // Behind the object part: range, x, y, z, the flag byte.
  const std::string bytes = ReadFile("light.bin");
  // Only the last 17 bytes are examined, four 4-byte floats and one flag byte.
  ASSERT_GE(bytes.size(), 17u);
  const std::string tail = bytes.substr(bytes.size() - 17);
  float range = 0;
  std::memcpy(&range, tail.data(), 4);
  EXPECT_FLOAT_EQ(range, 321.5f);
  // The flag byte is 0 for a switched-off light.
  EXPECT_EQ(tail[16], 0);

  MvLightBase loaded;
  // A fresh light starts switched on, so reading false after loading shows the flag came from the
  // file.
  EXPECT_TRUE(loaded.IsSwitchedOn());
  MvBin in;
  in.Loading(false);
  ASSERT_TRUE(in.Open("light.bin", 0));
  loaded.Serialize(in);
  // The stream reports no error after the whole record has been read.
  EXPECT_TRUE(in.IsOK());
  EXPECT_FLOAT_EQ(loaded.GetRange(), 321.5f);
  EXPECT_EQ(loaded.GetPosition(), MvVector(1.5f, -2.0f, 30.25f));
  EXPECT_FALSE(loaded.IsSwitchedOn());

  // Init puts the loaded light back to on, range 0 and the zero position.
  loaded.Init();
  EXPECT_TRUE(loaded.IsSwitchedOn());
  EXPECT_FLOAT_EQ(loaded.GetRange(), 0.0f);
  EXPECT_EQ(loaded.GetPosition(), MvVector());
}

TEST_F(LightTest, TheDeviceOwnsItsLightTable) {
  MvLightMgr* lights = device.LightMgr();
  ASSERT_NE(lights, nullptr);
  // A light made with new and one spawned through the engine by class name go into the same table,
  // taking ids 0 and 1.
  EXPECT_EQ(lights->AddLight(new MvLightBase()), 0);
  MvLightBase* spawned = Engine().Spawn<MvLightBase>("MvLightBase");
  ASSERT_NE(spawned, nullptr);
  EXPECT_EQ(lights->AddLight(spawned), 1);
  // Exit deletes the table with the lights still in it (checked by the leak
  // sanitizer).
  device.MvRenderBase::Exit();
  EXPECT_EQ(device.LightMgr(), nullptr);
}

}  // namespace
