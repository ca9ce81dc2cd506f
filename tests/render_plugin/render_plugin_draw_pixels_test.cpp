// Drawing through the device, checked on the pixels of the back buffer: a
// textured 3D quad through vertex and index buffers, a 3D line and the nine
// test routines.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "plugins/render_d3d9/MvD3DTestQuads.h"
#include "tests/render_plugin/render_plugin_draw_support.h"

namespace renderplugintest {
namespace {

const uint32_t kGrey = 0x404040;

class DrawPixels : public DrawFixture {
protected:
  void SetUp() override {
    DrawFixture::SetUp();
    if (HasFatalFailure()) return;
    red = textures->GetTexture(MvStringT<char>("Textures\\red.bmp"));
    ASSERT_NE(red, 0u);
  }

  // A frame begun with a grey clear, a camera at (0, 0, cameraZ) looking
  // along +z and no culling.
  void BeginFrame(float cameraZ) {
    ASSERT_EQ(device->PreRender(PRCF_ClearAll), 0);
    ASSERT_TRUE(SUCCEEDED(device->D3DDevice()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u | kGrey, 1.0f, 0)));
    device->FarZ() = 5000.0f;
    camera = MvCoords(MvVector(1, 0, 0), MvVector(0, 1, 0), MvVector(0, 0, 1), MvVector(0, 0, cameraZ));
    device->SetView(&camera);
    device->SetTransform(nullptr);
    device->SetPolyCullMode(PCM_None);
  }

  // The pixel where a point lands under the view-projection constants
  // c0-c3 the device sent (identity world); false behind the camera.
  bool ProjectPoint(const MvVector& p, int& x, int& y) {
    float c[16] = {};
    if (FAILED(device->D3DDevice()->GetVertexShaderConstantF(0, c, 4))) return false;
    const float in[4] = {p.x, p.y, p.z, 1.0f};
    float clip[4];
    for (int r = 0; r < 4; ++r) clip[r] = c[r * 4] * in[0] + c[r * 4 + 1] * in[1] + c[r * 4 + 2] * in[2] + c[r * 4 + 3];
    if (clip[3] <= 0.0f) return false;
    x = static_cast<int>((clip[0] / clip[3] + 1.0f) * 0.5f * static_cast<float>(device->GetWidth()));
    y = static_cast<int>((1.0f - clip[1] / clip[3]) * 0.5f * static_cast<float>(device->GetHeight()));
    return x >= 0 && y >= 0 && x < static_cast<int>(device->GetWidth()) && y < static_cast<int>(device->GetHeight());
  }

  MvCoords camera;
  uint32_t red = 0;
};

// Releases and deletes the buffers a test made, also when it stops early.
struct Buffers {
  MvVertexBufferBase* vb = nullptr;
  MvIndexBufferBase* ib = nullptr;
  ~Buffers() {
    if (vb) {
      vb->Release();
      delete vb;
    }
    if (ib) {
      ib->Release();
      delete ib;
    }
  }
};

struct TexturedVertex {
  float x, y, z;
  uint32_t colour;
  float u, v;
};
static_assert(sizeof(TexturedVertex) == 24, "textured vertex is 24 bytes");

TEST_F(DrawPixels, TexturedQuadThroughBuffersAppearsAtItsProjectedPlace) {
  const uint32_t effect = EffectWithTexture("ShaderDefault", "RedQuad", red);
  Buffers buffers;
  MvVertexBufferBase*& vb = buffers.vb;
  MvIndexBufferBase*& ib = buffers.ib;
  ASSERT_TRUE(device->CreateVertexBuffer(&vb, 4 * sizeof(TexturedVertex), 0x142, MP_Managed, RU_Static));
  ASSERT_TRUE(device->CreateIndexBuffer(&ib, 12, IDX_16, MP_Managed));
  const TexturedVertex quad[4] = {{10, -10, 100, 0xFFFFFFFFu, 0, 1}, {30, -10, 100, 0xFFFFFFFFu, 1, 1},
                                  {30, 10, 100, 0xFFFFFFFFu, 1, 0}, {10, 10, 100, 0xFFFFFFFFu, 0, 0}};
  uint8_t bytes[sizeof(quad)];
  std::memcpy(bytes, quad, sizeof(quad));
  ASSERT_TRUE(vb->Populate(0, bytes, sizeof(bytes)));
  const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
  uint8_t indexBytes[sizeof(indices)];
  std::memcpy(indexBytes, indices, sizeof(indices));
  ASSERT_EQ(ib->Populate(indexBytes, sizeof(indexBytes), false), LR_Appended);

  BeginFrame(0.0f);
  ASSERT_TRUE(device->SetEffector(effect));
  EXPECT_EQ(device->DrawPrimitive(MVPT_TriangleList, vb, ib, 24, 0x142, 4, 2, 0, 0), 0);
  int cx = 0, cy = 0, ox = 0, oy = 0;
  ASSERT_TRUE(ProjectPoint(MvVector(20, 0, 100), cx, cy));
  ASSERT_TRUE(ProjectPoint(MvVector(-20, 0, 100), ox, oy));
  EXPECT_EQ(BackBufferPixel(cx, cy), 0xFF0000u) << cx << "," << cy;
  EXPECT_EQ(BackBufferPixel(ox, oy), kGrey) << "mirror image of the quad stays clear";
  device->EndRender();
}

TEST_F(DrawPixels, EveryTestRoutineDrawsItsQuad) {
  using Routine = void (MvD3DRenDev::*)();
  struct Case {
    const char* name;
    Routine routine;
  };
  const Case cases[] = {
      {"NuDiffuse", &MvD3DRenDev::NuDiffuse},
      {"NuDiffuseTex1", &MvD3DRenDev::NuDiffuseTex1},
      {"NuDiffuseTex1Unlit", &MvD3DRenDev::NuDiffuseTex1Unlit},
      {"NuRealDiffuseTex1Scroll", nullptr},
      {"NuRealDiffuseTex1RotScale", &MvD3DRenDev::NuRealDiffuseTex1RotScale},
      {"NuRealDiffuseTex2", &MvD3DRenDev::NuRealDiffuseTex2},
      {"NuCheatEnvMapping", &MvD3DRenDev::NuCheatEnvMapping},
      {"NuAlphaCheck", &MvD3DRenDev::NuAlphaCheck},
      {"NuBumpMapping", &MvD3DRenDev::NuBumpMapping},
  };
  for (int i = 0; i < MV_D3D_TEST_QUADS; ++i) {
    const Case& c = cases[i];
    BeginFrame(-600.0f);
    if (c.routine) {
      (device.get()->*c.routine)();
    } else {
      device->NuRealDiffuseTex1Scroll(0.0f);
    }
    int cx = 0, cy = 0;
    ASSERT_TRUE(ProjectPoint(MvVector(0, 0, 0), cx, cy));
    EXPECT_NE(BackBufferPixel(cx, cy), kGrey) << c.name;
    EXPECT_NE(MvD3DTestQuadBuffer(device.get(), i), nullptr) << c.name;
    device->EndRender();
  }
  // A second call makes nothing new.
  MvVertexBufferBase* first = MvD3DTestQuadBuffer(device.get(), 0);
  BeginFrame(-600.0f);
  device->NuDiffuse();
  EXPECT_EQ(MvD3DTestQuadBuffer(device.get(), 0), first);
  EXPECT_EQ(first->Num(), 4u);
  device->EndRender();
}

TEST_F(DrawPixels, ScrollOffsetAdvancesBeforeEveryDraw) {
  BeginFrame(-600.0f);
  device->NuRealDiffuseTex1Scroll(5.0f);
  device->NuRealDiffuseTex1Scroll(5.0f);
  float c10[4] = {-1, -1, -1, -1};
  ASSERT_TRUE(SUCCEEDED(device->D3DDevice()->GetVertexShaderConstantF(10, c10, 1)));
  EXPECT_FLOAT_EQ(c10[0], 0.032f);
  EXPECT_FLOAT_EQ(c10[1], 0.016f);
  EXPECT_EQ(c10[2], 0.0f);
  EXPECT_EQ(c10[3], 0.0f);
  device->EndRender();
}

TEST_F(DrawPixels, LineIsDrawnWithTheLineEffect) {
  BeginFrame(0.0f);
  MvVector from(-50, 0, 100);
  MvVector to(50, 0, 100);
  EXPECT_TRUE(device->Draw3DLine(&from, &to, MvARGB(255, 0, 255, 0)));
  EXPECT_EQ(device->currentEffector, 1);
  int cx = 0, cy = 0;
  ASSERT_TRUE(ProjectPoint(MvVector(0, 0, 100), cx, cy));
  bool green = false;
  for (int dy = -1; dy <= 1; ++dy) green = green || BackBufferPixel(cx, cy + dy) == 0x00FF00u;
  EXPECT_TRUE(green);
  device->EndRender();
}

}  // namespace
}  // namespace renderplugintest
