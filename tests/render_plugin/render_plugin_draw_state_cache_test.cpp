// What a draw call leaves out because the device already has it: the pass's
// vertex declaration and shader are bound only when they change, and the
// blending and texture-stage states of a pass are set only when a state
// changed since. Each case checks that the skipped work is done again after
// a device reset, a new frame, a change of device, or a change made by
// something else in between.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>

#include "tests/render_plugin/render_plugin_draw_support.h"
#include "tests/render_plugin/render_plugin_proxy_device.h"

namespace renderplugintest {
namespace {

// A pre-transformed vertex of "Shader2d".
struct ScreenVertex {
  float x, y, z, rhw;
  uint32_t colour;
  float u, v;
};
static_assert(sizeof(ScreenVertex) == 28, "screen vertex is 28 bytes");
const uint32_t kScreenFVF = 0x144;

// A 40 x 40 pixel square with its top left at (100, 100).
const ScreenVertex kSquare[6] = {
    {100, 100, 0.5f, 1, 0xFFFFFFFFu, 0, 0}, {140, 100, 0.5f, 1, 0xFFFFFFFFu, 1, 0},
    {140, 140, 0.5f, 1, 0xFFFFFFFFu, 1, 1}, {100, 100, 0.5f, 1, 0xFFFFFFFFu, 0, 0},
    {140, 140, 0.5f, 1, 0xFFFFFFFFu, 1, 1}, {100, 140, 0.5f, 1, 0xFFFFFFFFu, 0, 1},
};

class DrawStateCache : public DrawFixture {
protected:
  void SetUp() override {
    DrawFixture::SetUp();
    if (HasFatalFailure()) return;
    const uint32_t red = textures->GetTexture(MvStringT<char>("Textures\\red.bmp"));
    ASSERT_NE(red, 0u);
    plain = EffectWithTexture("Shader2d", "CachePlain", red);
    blended = EffectWithTexture("Shader2d", "CacheBlended", red, PASS_AlphaFromDiffuse);
    other = EffectWithTexture("ShaderDefault", "CacheOther", red);
    ASSERT_TRUE(device->CreateVertexBuffer(&vb, sizeof(kSquare), kScreenFVF, MP_Managed, RU_Static));
    ASSERT_TRUE(device->CreateIndexBuffer(&ib, 12, IDX_16, MP_Managed));
    uint8_t bytes[sizeof(kSquare)];
    std::memcpy(bytes, kSquare, sizeof(kSquare));
    ASSERT_TRUE(vb->Populate(0, bytes, sizeof(bytes)));
    const uint16_t order[6] = {0, 1, 2, 3, 4, 5};
    uint8_t orderBytes[sizeof(order)];
    std::memcpy(orderBytes, order, sizeof(order));
    ASSERT_EQ(ib->Populate(orderBytes, sizeof(orderBytes), false), LR_Appended);
  }

  void TearDown() override {
    mvDeleteBuffer(vb);
    if (ib) ib->Release();
    delete ib;
    ib = nullptr;
    DrawFixture::TearDown();
  }

  void BeginFrame() {
    ASSERT_EQ(device->PreRender(PRCF_ClearAll), 0);
    device->SetPolyCullMode(PCM_None);
  }

  // The square with effect, through the indexed or the plain draw call.
  MvRenderResult Draw(uint32_t effect, bool indexed) {
    device->SetEffector(effect);
    if (indexed) return device->DrawPrimitive(MVPT_TriangleList, vb, ib, sizeof(ScreenVertex), kScreenFVF, 6, 2, 0, 0);
    return device->DrawPrimitive(MVPT_TriangleList, vb, sizeof(ScreenVertex), 2);
  }

  DWORD RenderState(D3DRENDERSTATETYPE state) {
    DWORD value = 0xDEADBEEFu;
    EXPECT_EQ(device->D3DDevice()->GetRenderState(state, &value), D3D_OK);
    return value;
  }

  DWORD StageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type) {
    DWORD value = 0xDEADBEEFu;
    EXPECT_EQ(device->D3DDevice()->GetTextureStageState(stage, type, &value), D3D_OK);
    return value;
  }

  uint32_t plain = 0, blended = 0, other = 0;
  MvVertexBufferBase* vb = nullptr;
  MvIndexBufferBase* ib = nullptr;
};

TEST_F(DrawStateCache, ShaderAndDeclarationAreBoundAgainOnlyWhenTheDeviceMayLackThem) {
  struct Case {
    const char* between;
    std::function<void(ProxyDevice&)> action;
    int binds;  // declarations and shaders the next draw of the same pass sends
  };
  const Case cases[] = {
      {"nothing", [](ProxyDevice&) {}, 0},
      {"a draw with another shader",
       [this](ProxyDevice&) { EXPECT_EQ(Draw(other, true), 0); }, 1},
      {"a test routine binding its own shader", [this](ProxyDevice&) { device->NuDiffuse(); }, 1},
      {"a new frame",
       [this](ProxyDevice&) {
         device->EndRender();
         BeginFrame();
       },
       1},
      // The reset leaves the device without declaration and shader: a draw
      // that did not bind them again would fail.
      {"a device reset",
       [this](ProxyDevice& proxy) {
         ASSERT_TRUE(device->UpdateDimensions());
         ASSERT_EQ(proxy.BeginScene(), D3D_OK);
       },
       1},
  };
  for (const bool indexed : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "between: " << c.between << (indexed ? ", indexed" : ", plain"));
      BeginFrame();
      ASSERT_EQ(Draw(plain, indexed), 0);
      {
        // The same pass on another device: bound there too.
        ScopedProxyDevice proxy(*device);
        ASSERT_EQ(Draw(plain, indexed), 0);
        EXPECT_EQ(proxy->declarationSets, 1);
        EXPECT_EQ(proxy->shaderSets, 1);

        c.action(proxy.Get());
        const int declarations = proxy->declarationSets;
        const int shaders = proxy->shaderSets;
        EXPECT_EQ(Draw(plain, indexed), 0);
        EXPECT_EQ(proxy->declarationSets - declarations, c.binds);
        EXPECT_EQ(proxy->shaderSets - shaders, c.binds);
        EXPECT_EQ(BackBufferPixel(120, 120), 0xFF0000u);
      }
      device->EndRender();
    }
  }
}

TEST_F(DrawStateCache, PassStatesChangedInBetweenAreSetAgainByTheNextDraw) {
  struct Case {
    const char* change;
    bool indexed;
    uint32_t effect;
    std::function<void()> action;
    std::function<DWORD()> read;
    DWORD changed;  // the value the change leaves on the device
    DWORD drawn;    // the value the draw needs
  };
  const Case cases[] = {
      {"blending off", false, plain, [this] { device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0); },
       [this] { return RenderState(D3DRS_ALPHABLENDENABLE); }, 0, 1},
      {"alpha reference 7", true, plain, [this] { device->SetRenderState(D3DRS_ALPHAREF, 7); },
       [this] { return RenderState(D3DRS_ALPHAREF); }, 7, 1},
      {"destination blend one", false, blended, [this] { device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE); },
       [this] { return RenderState(D3DRS_DESTBLEND); }, D3DBLEND_ONE, D3DBLEND_INVSRCALPHA},
      {"stage 0 alpha disabled", false, blended,
       [this] { device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE); },
       [this] { return StageState(0, D3DTSS_ALPHAOP); }, D3DTOP_DISABLE, D3DTOP_MODULATE},
      {"stage 0 alpha from the texture", true, blended,
       [this] { device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE); },
       [this] { return StageState(0, D3DTSS_ALPHAARG1); }, D3DTA_TEXTURE, D3DTA_DIFFUSE},
      {"stage 1 enabled", true, plain,
       [this] { device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE); },
       [this] { return StageState(1, D3DTSS_COLOROP); }, D3DTOP_MODULATE, D3DTOP_DISABLE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    BeginFrame();
    // The same pass twice, so that its states count as set.
    ASSERT_EQ(Draw(c.effect, c.indexed), 0);
    ASSERT_EQ(Draw(c.effect, c.indexed), 0);
    EXPECT_EQ(c.read(), c.drawn);
    c.action();
    EXPECT_EQ(c.read(), c.changed);
    ASSERT_EQ(Draw(c.effect, c.indexed), 0);
    EXPECT_EQ(c.read(), c.drawn);
    device->EndRender();
  }
}

// A pass with flags after one without: the flagged pass's stage states are
// set although no state changed in between.
TEST_F(DrawStateCache, AnotherKindOfPassSetsItsOwnStates) {
  BeginFrame();
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  ASSERT_EQ(Draw(plain, true), 0);
  ASSERT_EQ(Draw(plain, true), 0);
  EXPECT_EQ(StageState(0, D3DTSS_ALPHAOP), static_cast<DWORD>(D3DTOP_SELECTARG1));
  ASSERT_EQ(Draw(blended, true), 0);
  EXPECT_EQ(StageState(0, D3DTSS_ALPHAOP), static_cast<DWORD>(D3DTOP_MODULATE));
  device->EndRender();
}

// States numbered beyond the lookup tables are recorded like the others.
TEST_F(DrawStateCache, ShadowsOfStatesOutsideTheLookupTablesKeepOneEntryEach) {
  for (const auto state : {D3DRS_ZWRITEENABLE, static_cast<D3DRENDERSTATETYPE>(300)}) {
    const int count = device->RenderStateShadow().GetCount();
    device->SetRenderState(state, 5);
    device->SetRenderState(state, 6);
    device->SetRenderState(state, 6);
    ASSERT_EQ(device->RenderStateShadow().GetCount(), count + 1) << state;
    EXPECT_EQ(device->RenderStateShadow()[count].state, state);
    EXPECT_EQ(device->RenderStateShadow()[count].value, 6u);
  }
  for (const auto type : {D3DTSS_BUMPENVLSCALE, static_cast<D3DTEXTURESTAGESTATETYPE>(70)}) {
    const int count = device->StageStateShadow().GetCount();
    device->SetTextureStageState(1, type, 3);
    device->SetTextureStageState(0, type, 4);
    device->SetTextureStageState(1, type, 5);
    ASSERT_EQ(device->StageStateShadow().GetCount(), count + 1) << type;
    EXPECT_EQ(device->StageStateShadow()[count].stage0, 4u);
    EXPECT_EQ(device->StageStateShadow()[count].stage1, 5u);
  }
}

}  // namespace
}  // namespace renderplugintest
