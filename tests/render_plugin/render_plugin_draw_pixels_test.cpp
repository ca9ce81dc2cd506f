// Drawing through the device, checked on the pixels of the back buffer: a
// textured 3D quad through vertex and index buffers, a 3D line and the nine
// test routines.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "plugins/render_d3d9/MvD3DTestQuads.h"
#include "tests/render_plugin/render_plugin_proxy_device.h"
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

// The test routines, watched through a proxy device: the draw
// calls each makes, with the textures bound on every stage at each draw,
// and what they leave on the screen. Every texture a routine names exists
// in the media folder as a picture of its own colour.
class TestRoutines : public DrawPixels {
protected:
  void SetUp() override {
    DrawPixels::SetUp();
    if (HasFatalFailure()) return;
    for (const Picture& picture : kPictures) {
      const std::string path = MediaPath(picture.name);
      std::filesystem::create_directories(std::filesystem::path(folder + "/" + path).parent_path());
      WriteFile(path, Encode(picture));
    }
  }

  struct Picture {
    const char* name;  // as the routine names it
    uint32_t rgb;
  };
  static constexpr Picture kPictures[] = {
      {"Media\\Textures\\gothic_floor\\metalbridge06_pent.jpg", 0xC0C0C0},
      {"C:\\lmap01.tga", 0x808000},
      {"Media\\Textures\\base_wall\\bluemetalsupport.jpg", 0x2040C0},
      {"Media\\Textures\\Q3A\\textures\\effects\\envmapblue.jpg", 0x4080FF},
      {"Media\\Textures\\wenlow\\bluemetalsupport3.tga", 0x3060A0},
      {"Media\\Textures\\Q3A\\textures\\wenlow\\envmapblue.tga", 0x60A0E0},
      {"Media\\Textures\\Q3A\\textures\\wenlow\\lmap.bmp", 0xA0A0A0},
      {"Media\\Textures\\floor.tga", 0x806040},
      {"C:\\normal.jpg", 0x8080FF},
      {"Media\\Textures\\wenlow\\floor_s.tga", 0x102030},
  };

  // The file of a texture name below the media folder, with "/".
  static std::string MediaPath(const std::string& name) {
    std::string path = "Media/" + name;
    for (char& c : path) {
      if (c == '\\') c = '/';
    }
    return path;
  }

  // An 8 x 8 picture of one opaque colour in the format its name asks for.
  static std::string Encode(const Picture& picture) {
    const std::string name = picture.name;
    const std::string extension = name.substr(name.size() - 4);
    if (extension == ".bmp") return SolidBmp(8, 8, picture.rgb);
    if (extension == ".tga") return SolidTga(8, 8, picture.rgb);
    return SolidJpg(8, 8, picture.rgb);
  }

  // The texture the device holds for a name (loaded on first use).
  IDirect3DBaseTexture9* Texture(const char* name) {
    const uint32_t id = textures->GetTexture(MvStringT<char>(name));
    EXPECT_NE(id, 0u) << name << " did not load";
    void** slot = textures->GetTextureInterface(static_cast<int>(id), TT_Static);
    return slot ? static_cast<IDirect3DBaseTexture9*>(static_cast<IDirect3DTexture9*>(*slot)) : nullptr;
  }

  // Runs one routine in a frame of its own behind a proxy and returns its
  // draws. The device forgets the texture it bound last, so that every
  // binding of the routine reaches the proxy.
  std::vector<ProxyDevice::Draw> Run(void (*routine)(MvD3DRenDev&)) {
    BeginFrame(-600.0f);
    device->lastTextureIndex = -1;
    std::vector<ProxyDevice::Draw> draws;
    {
      ScopedProxyDevice proxy(*device);
      routine(*device);
      draws = proxy->draws;
    }
    return draws;
  }

  uint32_t CentrePixel() {
    int cx = 0, cy = 0;
    EXPECT_TRUE(ProjectPoint(MvVector(0, 0, 0), cx, cy));
    return BackBufferPixel(cx, cy);
  }
};


// Channels of two colours differ by at most tolerance.
::testing::AssertionResult NearColour(uint32_t actual, uint32_t expected, int tolerance) {
  for (int shift : {0, 8, 16}) {
    const int a = static_cast<int>((actual >> shift) & 0xFF);
    const int e = static_cast<int>((expected >> shift) & 0xFF);
    if (a - e > tolerance || e - a > tolerance) {
      char text[64];
      std::snprintf(text, sizeof text, "0x%06X is not near 0x%06X", actual, expected);
      return ::testing::AssertionFailure() << text;
    }
  }
  return ::testing::AssertionSuccess();
}

TEST_F(TestRoutines, PlainColourDrawsOneFanOfTheVertexColours) {
  // The routine sets no stage states: the first stage is made to show the
  // shader's colour as it is.
  const auto draws = Run([](MvD3DRenDev& d) {
    d.D3DDevice()->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d.D3DDevice()->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    d.NuDiffuse();
  });
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].type, D3DPT_TRIANGLEFAN);
  EXPECT_EQ(draws[0].primitiveCount, 2u);
  EXPECT_EQ(draws[0].stride, 16u);
  // The centre lies on the fan's diagonal from the red to the blue corner.
  EXPECT_TRUE(NearColour(CentrePixel(), 0x800080, 3));
  device->EndRender();
  // A second call makes nothing new.
  MvVertexBufferBase* first = MvD3DTestQuadBuffer(device.get(), 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Num(), 4u);
  Run([](MvD3DRenDev& d) { d.NuDiffuse(); });
  EXPECT_EQ(MvD3DTestQuadBuffer(device.get(), 0), first);
  device->EndRender();
}

TEST_F(TestRoutines, OneTextureRoutinesBindTheMetalBridgeOnStageZero) {
  IDirect3DBaseTexture9* bridge = Texture(kPictures[0].name);
  struct Case {
    const char* name;
    void (*routine)(MvD3DRenDev&);
    UINT stride;
  };
  const Case cases[] = {
      {"NuDiffuseTex1", [](MvD3DRenDev& d) { d.NuDiffuseTex1(); }, 24},
      {"NuDiffuseTex1Unlit", [](MvD3DRenDev& d) { d.NuDiffuseTex1Unlit(); }, 36},
      {"NuRealDiffuseTex1Scroll", [](MvD3DRenDev& d) { d.NuRealDiffuseTex1Scroll(0.0f); }, 36},
      {"NuRealDiffuseTex1RotScale", [](MvD3DRenDev& d) { d.NuRealDiffuseTex1RotScale(); }, 36},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto draws = Run(c.routine);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].type, D3DPT_TRIANGLEFAN);
    EXPECT_EQ(draws[0].primitiveCount, 2u);
    EXPECT_EQ(draws[0].stride, c.stride);
    EXPECT_EQ(draws[0].textures[0], bridge);
    EXPECT_EQ(draws[0].colourOp[0], static_cast<DWORD>(D3DTOP_MODULATE));
    EXPECT_NE(CentrePixel(), kGrey);
    device->EndRender();
  }
}

TEST_F(TestRoutines, TwoTextureRoutinesBlendTheirSecondTextureOnStageOne) {
  const auto twoTextures = Run([](MvD3DRenDev& d) { d.NuRealDiffuseTex2(); });
  ASSERT_EQ(twoTextures.size(), 1u);
  EXPECT_EQ(twoTextures[0].stride, 44u);
  EXPECT_EQ(twoTextures[0].textures[0], Texture(kPictures[0].name));
  EXPECT_EQ(twoTextures[0].textures[1], Texture(kPictures[1].name));
  EXPECT_EQ(twoTextures[0].colourOp[1], static_cast<DWORD>(D3DTOP_MODULATE));
  EXPECT_NE(CentrePixel(), kGrey);
  device->EndRender();

  const auto envMapping = Run([](MvD3DRenDev& d) { d.NuCheatEnvMapping(); });
  ASSERT_EQ(envMapping.size(), 1u);
  EXPECT_EQ(envMapping[0].stride, 36u);
  EXPECT_EQ(envMapping[0].textures[0], Texture(kPictures[2].name));
  EXPECT_EQ(envMapping[0].textures[1], Texture(kPictures[3].name));
  EXPECT_EQ(envMapping[0].colourOp[1], static_cast<DWORD>(D3DTOP_MODULATE));
  EXPECT_NE(CentrePixel(), kGrey);
  device->EndRender();
}

TEST_F(TestRoutines, AlphaCheckDrawsTwiceAndEndsWithTheMetalTextureAlone) {
  const auto draws = Run([](MvD3DRenDev& d) { d.NuAlphaCheck(); });
  ASSERT_EQ(draws.size(), 2u);
  // First: the light map times the environment map, blended.
  EXPECT_EQ(draws[0].stride, 36u);
  EXPECT_EQ(draws[0].textures[0], Texture(kPictures[6].name));
  EXPECT_EQ(draws[0].textures[1], Texture(kPictures[5].name));
  EXPECT_EQ(draws[0].colourOp[0], static_cast<DWORD>(D3DTOP_MODULATE));
  EXPECT_EQ(draws[0].colourOp[1], static_cast<DWORD>(D3DTOP_MODULATE));
  EXPECT_EQ(draws[0].alphaBlend, static_cast<DWORD>(TRUE));
  // Second: the metal texture alone, the second stage off.
  EXPECT_EQ(draws[1].textures[0], Texture(kPictures[4].name));
  EXPECT_EQ(draws[1].colourOp[0], static_cast<DWORD>(D3DTOP_SELECTARG1));
  EXPECT_EQ(draws[1].colourOp[1], static_cast<DWORD>(D3DTOP_DISABLE));
  EXPECT_TRUE(NearColour(CentrePixel(), kPictures[4].rgb, 2));
  device->EndRender();
}

TEST_F(TestRoutines, BumpMappingBindsThreeTexturesOnThreeStages) {
  const auto draws = Run([](MvD3DRenDev& d) { d.NuBumpMapping(); });
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].type, D3DPT_TRIANGLEFAN);
  EXPECT_EQ(draws[0].stride, 36u);
  EXPECT_EQ(draws[0].textures[0], Texture(kPictures[7].name));
  EXPECT_EQ(draws[0].textures[1], Texture(kPictures[8].name));
  EXPECT_EQ(draws[0].textures[2], Texture(kPictures[9].name));
  EXPECT_NE(draws[0].textures[0], draws[0].textures[1]);
  EXPECT_NE(draws[0].textures[1], draws[0].textures[2]);
  EXPECT_EQ(draws[0].colourOp[0], static_cast<DWORD>(D3DTOP_MODULATE));
  EXPECT_EQ(draws[0].colourOp[1], static_cast<DWORD>(D3DTOP_BUMPENVMAPLUMINANCE));
  EXPECT_EQ(draws[0].colourOp[2], static_cast<DWORD>(D3DTOP_ADD));
  EXPECT_NE(CentrePixel(), kGrey);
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
