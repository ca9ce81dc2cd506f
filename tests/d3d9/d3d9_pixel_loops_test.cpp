// The rasteriser shades the plug-in's usual set-up four pixels at a time
// (AVX2 where the processor has it, else SSE2; its bilinear runs eight at
// a time where the processor has AVX-512) and everything else one pixel at
// a time. Every loop must give exactly the same pixels and depth,
// with 32-bit and 16-bit depth buffers, and where 1/w is the same all over
// a primitive (sprites, walls facing the camera: no division per run and
// one level of detail per primitive).
#include <cstdint>
#include <cstdio>
#include <vector>

#include "d3d9/d3d9_support.h"
#include "platform/d3d9/d3d9_device.h"
#include "platform/d3d9/d3d9_pixel_runs.h"
#include "platform/d3d9/d3d9_raster.h"

namespace d3d9test {
namespace {

class D3d9PixelLoops : public DeviceTest {
 protected:
  void TearDown() override {
    d3d9::SetWidestPixelLoops(d3d9::PixelLoops::kEightAvx512);
    DeviceTest::TearDown();
  }

  d3d9::Device* Internal() { return dynamic_cast<d3d9::Device*>(device_); }

  // The fixture's device again with another depth format.
  void UseDepthFormat(D3DFORMAT format) {
    D3DPRESENT_PARAMETERS p = WindowedParams(kWidth, kHeight);
    p.AutoDepthStencilFormat = format;
    device_->EndScene();
    ASSERT_EQ(device_->Reset(&p), D3D_OK);
    ASSERT_EQ(device_->BeginScene(), D3D_OK);
  }

  // Every loop the processor has, the one-pixel loops first.
  static std::vector<d3d9::PixelLoops> Loops() {
    std::vector<d3d9::PixelLoops> loops = {d3d9::PixelLoops::kOneAtATime,
                                           d3d9::PixelLoops::kFourSse2};
    if (d3d9::HasAvx2()) loops.push_back(d3d9::PixelLoops::kFourAvx2);
    if (d3d9::HasAvx2() && d3d9::HasAvx512()) {
      loops.push_back(d3d9::PixelLoops::kEightAvx512);
    } else {
      static bool said = false;
      if (!said) std::printf("no AVX-512 on this processor: the eight-pixel loop is not compared\n");
      said = true;
    }
    return loops;
  }

  // A texture of size x size with every level filled with varied texels
  // and alpha (a fifth of the texels fully transparent).
  IDirect3DTexture9* MakeTexture(UINT size, D3DFORMAT format) {
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(device_->CreateTexture(size, size, 0, 0, format, D3DPOOL_MANAGED, &texture, nullptr),
              D3D_OK);
    if (!texture) return nullptr;
    owned_.push_back(texture);
    for (DWORD level = 0; level < texture->GetLevelCount(); ++level) {
      D3DSURFACE_DESC desc;
      texture->GetLevelDesc(level, &desc);
      D3DLOCKED_RECT locked;
      EXPECT_EQ(texture->LockRect(level, &locked, nullptr, 0), D3D_OK);
      uint32_t* texels = static_cast<uint32_t*>(locked.pBits);
      for (UINT i = 0; i < desc.Width * desc.Height; ++i) {
        const uint32_t alpha = i % 5 == 0 ? 0u : (i * 37u + level * 11u) % 256u;
        texels[i] = (alpha << 24) | ((i * 2654435761u + level * 977u) & 0xFFFFFFu);
      }
      texture->UnlockRect(level);
    }
    return texture;
  }

  // Two receding quads over a patterned background, the second partly
  // behind the first; returns the back buffer and the pixels written.
  // flat gives each quad one 1/w at all its corners.
  std::vector<uint32_t> Render(uint64_t* written, bool flat) {
    Clear(0xFF204060u);
    D3DRECT stripe = {0, 0, 64, 20};
    device_->Clear(1, &stripe, D3DCLEAR_TARGET, 0xFFC0A080u, 1.0f, 0);
    const uint64_t before = dynamic_cast<d3d9::Device*>(device_)->filledPixels();
    std::vector<ScreenVertex> near = {{-3, 2, 0.4f, 1.0f, 0xFFFF8040u, -0.3f, -0.2f},
                                      {70, 5, 0.6f, 0.15f, 0xC040FF80u, 3.7f, -0.1f},
                                      {66, 60, 0.6f, 0.15f, 0x8080C0FFu, 3.5f, 2.9f},
                                      {1, 67, 0.4f, 1.0f, 0xFFFFFFFFu, -0.2f, 1.3f}};
    std::vector<ScreenVertex> far = {{5, -4, 0.5f, 0.3f, 0xFF30F0F0u, 0.1f, 0.0f},
                                     {61, 9, 0.5f, 0.9f, 0x60FFFFFFu, 1.9f, 0.2f},
                                     {57, 43, 0.5f, 0.9f, 0xFF8000FFu, 2.1f, 2.0f},
                                     {9, 70, 0.5f, 0.3f, 0xFFFFFF00u, 0.3f, 1.8f}};
    if (flat) {
      for (ScreenVertex& v : near) v.rhw = 0.37f;
      for (ScreenVertex& v : far) v.rhw = 0.8f;
    }
    EXPECT_EQ(DrawScreen(near, D3DPT_TRIANGLEFAN, 2), D3D_OK);
    EXPECT_EQ(DrawScreen(far, D3DPT_TRIANGLEFAN, 2), D3D_OK);
    *written = dynamic_cast<d3d9::Device*>(device_)->filledPixels() - before;
    return Pixels();
  }
};

TEST_F(D3d9PixelLoops, EveryLoopGivesTheSamePixels) {
  struct Case {
    const char* what;
    DWORD filter, mip;
    D3DFORMAT format;
    BOOL blend, alphaTest, depth;
    DWORD alphaOp, alphaArg1;  // alpha argument 2 is the texture
    D3DFORMAT depthFormat;
    bool flat;  // one 1/w per quad
  } cases[] = {
      {"the plug-in's set-up", D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DFMT_A8R8G8B8, TRUE, TRUE, TRUE,
       D3DTOP_MODULATE, D3DTA_DIFFUSE, D3DFMT_D24X8, false},
      {"the plug-in's set-up, 16-bit depth", D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DFMT_A8R8G8B8, TRUE,
       TRUE, TRUE, D3DTOP_MODULATE, D3DTA_DIFFUSE, D3DFMT_D16, false},
      {"the plug-in's set-up, flat 1/w, 16-bit depth", D3DTEXF_LINEAR, D3DTEXF_LINEAR,
       D3DFMT_A8R8G8B8, TRUE, TRUE, TRUE, D3DTOP_MODULATE, D3DTA_DIFFUSE, D3DFMT_D16, true},
      {"the plug-in's set-up, flat 1/w, 32-bit depth", D3DTEXF_LINEAR, D3DTEXF_LINEAR,
       D3DFMT_A8R8G8B8, TRUE, TRUE, TRUE, D3DTOP_MODULATE, D3DTA_DIFFUSE, D3DFMT_D32, true},
      {"texture without alpha", D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DFMT_X8R8G8B8, TRUE, TRUE, TRUE,
       D3DTOP_MODULATE, D3DTA_DIFFUSE, D3DFMT_D24X8, false},
      {"point, one level, no blend or alpha test", D3DTEXF_POINT, D3DTEXF_NONE, D3DFMT_A8R8G8B8,
       FALSE, FALSE, TRUE, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DFMT_D16, false},
      {"bilinear, alpha from diffuse, flat 1/w", D3DTEXF_LINEAR, D3DTEXF_NONE, D3DFMT_A8R8G8B8,
       TRUE, TRUE, TRUE, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DFMT_D16, true},
      {"nearest level, no depth test", D3DTEXF_POINT, D3DTEXF_POINT, D3DFMT_A8R8G8B8, TRUE, FALSE,
       FALSE, D3DTOP_MODULATE, D3DTA_DIFFUSE, D3DFMT_D24X8, false},
      {"point in two levels", D3DTEXF_POINT, D3DTEXF_LINEAR, D3DFMT_A8R8G8B8, TRUE, TRUE, TRUE,
       D3DTOP_MODULATE, D3DTA_DIFFUSE, D3DFMT_D24X8, false},
      {"point in two levels, flat 1/w", D3DTEXF_POINT, D3DTEXF_LINEAR, D3DFMT_A8R8G8B8, TRUE, TRUE,
       TRUE, D3DTOP_MODULATE, D3DTA_DIFFUSE, D3DFMT_D16, true},
  };
  const char* const names[] = {"one at a time", "four with SSE2", "four with AVX2",
                               "eight with AVX-512"};

  for (const Case& c : cases) {
    UseDepthFormat(c.depthFormat);
    device_->SetTexture(0, MakeTexture(64, c.format));
    device_->SetSamplerState(0, D3DSAMP_MAGFILTER, c.filter);
    device_->SetSamplerState(0, D3DSAMP_MINFILTER, c.filter);
    device_->SetSamplerState(0, D3DSAMP_MIPFILTER, c.mip);
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, c.blend);
    device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device_->SetRenderState(D3DRS_ALPHATESTENABLE, c.alphaTest);
    device_->SetRenderState(D3DRS_ALPHAREF, 1);
    device_->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    device_->SetRenderState(D3DRS_ZENABLE, c.depth ? D3DZB_TRUE : D3DZB_FALSE);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, c.alphaOp);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, c.alphaArg1);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_TEXTURE);

    std::vector<uint32_t> reference, referenceDepth;
    uint64_t referenceWritten = 0;
    for (d3d9::PixelLoops widest : Loops()) {
      d3d9::SetWidestPixelLoops(widest);
      uint64_t written = 0;
      const std::vector<uint32_t> image = Render(&written, c.flat);
      const std::vector<uint32_t> depth = Internal()->DepthValues();
      if (widest == d3d9::PixelLoops::kOneAtATime) {
        reference = image;
        referenceDepth = depth;
        referenceWritten = written;
        int changed = 0;
        for (uint32_t pixel : image) changed += pixel != 0xFF204060u && pixel != 0xFFC0A080u;
        EXPECT_GT(changed, 1500) << c.what << ": the quads were drawn";
        EXPECT_GT(written, 1500u) << c.what;
        // Depth 1.0 as the clear stores it: 16 bits hold 65535; the wider
        // formats z x 16777215 + 0.5 in float arithmetic, which is 2^24.
        const uint32_t cleared = c.depthFormat == D3DFMT_D16 ? 65535u : 16777216u;
        int depthWritten = 0;
        for (uint32_t value : depth) depthWritten += value != cleared;
        if (c.depth) {
          EXPECT_GT(depthWritten, 1500) << c.what << ": depth was written";
        }
        continue;
      }
      int differing = 0;
      for (size_t i = 0; i < image.size(); ++i) differing += image[i] != reference[i];
      EXPECT_EQ(differing, 0) << c.what << ", " << names[static_cast<int>(widest)];
      EXPECT_EQ(written, referenceWritten) << c.what << ", " << names[static_cast<int>(widest)];
      EXPECT_TRUE(depth == referenceDepth) << c.what << ", " << names[static_cast<int>(widest)];
    }
  }
  device_->SetTexture(0, nullptr);
}

// Depth is kept at the precision of the buffer's format: a second quad
// slightly behind the first passes the less-or-equal test exactly where
// both round to the same stored value, which happens in 16 bits but not in
// 24. Every loop reads and writes the stored values the same way.
TEST_F(D3d9PixelLoops, DepthIsKeptAtTheFormatsPrecision) {
  struct Case {
    D3DFORMAT format;
    uint32_t stored;    // what depth 0.25 is stored as
    bool secondPasses;  // the quad at 0.25 + 0.2 / 65535 passes
  } cases[] = {
      {D3DFMT_D16, 16384u, true},
      {D3DFMT_D24X8, 4194304u, false},
      {D3DFMT_D32, 4194304u, false},
  };
  IDirect3DTexture9* white = nullptr;
  ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &white, nullptr),
            D3D_OK);
  owned_.push_back(white);
  D3DLOCKED_RECT locked;
  ASSERT_EQ(white->LockRect(0, &locked, nullptr, 0), D3D_OK);
  for (int i = 0; i < 16; ++i) static_cast<uint32_t*>(locked.pBits)[i] = 0xFFFFFFFFu;
  white->UnlockRect(0);
  const float second = 0.25f + 0.2f / 65535.0f;
  for (const Case& c : cases) {
    UseDepthFormat(c.format);
    // Texture x diffuse with a wrapping power-of-two texture: the set-up
    // the four-pixel loops take.
    device_->SetTexture(0, white);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    for (d3d9::PixelLoops loops : Loops()) {
      d3d9::SetWidestPixelLoops(loops);
      SCOPED_TRACE(testing::Message() << "format " << c.format << ", loops "
                                      << static_cast<int>(loops));
      ASSERT_EQ(
          device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0),
          D3D_OK);
      ASSERT_EQ(DrawScreen(Rect(0, 0, kWidth, kHeight, 0xFFFF0000u, 0.25f), D3DPT_TRIANGLEFAN, 2),
                D3D_OK);
      ASSERT_EQ(
          DrawScreen(Rect(0, 0, kWidth / 2, kHeight, 0xFF00FF00u, second), D3DPT_TRIANGLEFAN, 2),
          D3D_OK);
      const std::vector<uint32_t> depth = Internal()->DepthValues();
      ASSERT_EQ(depth.size(), size_t{kWidth} * kHeight);
      for (uint32_t value : depth) ASSERT_EQ(value, c.stored);
      EXPECT_EQ(Pixel(3, 5), c.secondPasses ? 0xFF00FF00u : 0xFFFF0000u);
      EXPECT_EQ(Pixel(kWidth - 3, 5), 0xFFFF0000u);
    }
  }
  device_->SetTexture(0, nullptr);
}

// Spans of every length from 1 to 40 pixels end on each position of a
// group of four (and of eight); the wide loops must touch no pixel past a
// span, not even past the last pixel of the back buffer (which the
// sanitizer checks). Alpha from the diffuse colour, and the plug-in's
// states (texture x diffuse alpha, alpha test, blend, depth), which the
// eight-pixel loop takes.
TEST_F(D3d9PixelLoops, SpansOfEveryLengthStopAtTheirEnd) {
  device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  // Texture x diffuse: the set-up the four-pixel loops take.
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
  device_->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_TEXTURE);
  device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device_->SetRenderState(D3DRS_ALPHAREF, 1);
  device_->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
  const float last = static_cast<float>(kWidth);
  for (const bool plugin : {false, true}) {
    // The plug-in's states with an opaque texture, so every span pixel is
    // drawn.
    device_->SetTexture(0, MakeTexture(16, plugin ? D3DFMT_X8R8G8B8 : D3DFMT_A8R8G8B8));
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, plugin ? D3DTOP_MODULATE : D3DTOP_SELECTARG1);
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, plugin);
    device_->SetRenderState(D3DRS_ALPHATESTENABLE, plugin);
    device_->SetRenderState(D3DRS_ZENABLE, plugin ? D3DZB_TRUE : D3DZB_FALSE);
  for (d3d9::PixelLoops loops : Loops()) {
    if (loops == d3d9::PixelLoops::kOneAtATime) continue;
    d3d9::SetWidestPixelLoops(loops);
    SCOPED_TRACE(testing::Message() << (plugin ? "plug-in states" : "alpha from diffuse")
                                    << ", loops " << static_cast<int>(loops));
    for (int length = 1; length <= 40; ++length) {
      Clear(0xFF000000u);
      // Row length - 1 holds a span from x = 3; the bottom row one that
      // ends at the buffer's last pixel.
      const float row = static_cast<float>(length - 1), x1 = 3.0f + static_cast<float>(length);
      ASSERT_EQ(DrawScreen(Rect(3.0f, row, x1, row + 1.0f, 0xFFFFFFFFu), D3DPT_TRIANGLEFAN, 2),
                D3D_OK);
      ASSERT_EQ(
          DrawScreen(Rect(last - static_cast<float>(length), last - 1.0f, last, last, 0xFFFFFFFFu),
                     D3DPT_TRIANGLEFAN, 2),
          D3D_OK);
      const std::vector<uint32_t> pixels = Pixels();
      const uint32_t* top = &pixels[static_cast<size_t>(length - 1) * kWidth];
      EXPECT_EQ(top[2], 0xFF000000u) << "before a span of " << length;
      EXPECT_NE(top[3], 0xFF000000u) << "first pixel of a span of " << length;
      EXPECT_NE(top[2 + length], 0xFF000000u) << "last pixel of a span of " << length;
      EXPECT_EQ(top[3 + length], 0xFF000000u) << "past a span of " << length;
      const uint32_t* bottom = &pixels[static_cast<size_t>(kHeight - 1) * kWidth];
      EXPECT_EQ(bottom[kWidth - 1 - length], 0xFF000000u) << "before a span of " << length;
      EXPECT_NE(bottom[kWidth - length], 0xFF000000u) << "first pixel of a span of " << length;
      EXPECT_NE(bottom[kWidth - 1], 0xFF000000u) << "last pixel of a span of " << length;
    }
  }
  }
  device_->SetTexture(0, nullptr);
}

}  // namespace
}  // namespace d3d9test
