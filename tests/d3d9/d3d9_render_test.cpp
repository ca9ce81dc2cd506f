// Drawing into the back buffer and checking pixels.
#include <cmath>
#include <cstring>

#include "d3d9/d3d9_support.h"

namespace d3d9test {
namespace {

// Draws into the fixture's 64 x 64 back buffer and reads pixels back to check fixed-function
// rendering. The checks cover clears, fill and line rules, culling, texture addressing, filtering
// and mip selection, depth and alpha tests, stage operations, clipping of hostile geometry, the
// shaders and the 16-bit formats. Each test sets the render, sampler and stage states it depends
// on. It then draws screen-space vertices through DrawScreen or clip-space vertices through
// DrawClip, or binds its own buffer, shader and declaration. Pixel and Pixels return A8R8G8B8
// values. Channel(p, c) picks byte c counted from the low end: 0 blue, 1 green, 2 red, 3 alpha.
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlue = 0xFF0000FFu;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

using D3d9Render = DeviceTest;

// A texture of the given texels (level 0 only, point-sampled unless set).
IDirect3DTexture9* MakeTexture(IDirect3DDevice9* device, UINT w, UINT h,
                               const std::vector<uint32_t>& texels, UINT levels = 1,
                               D3DFORMAT format = D3DFMT_A8R8G8B8) {
  IDirect3DTexture9* texture = nullptr;
  EXPECT_EQ(device->CreateTexture(w, h, levels, 0, format, D3DPOOL_MANAGED, &texture, nullptr),
            D3D_OK);
  D3DLOCKED_RECT locked;
  EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
  // Only level 0 is filled, and the texels are copied as one contiguous block of texels.size() * 4
  // bytes.
  std::memcpy(locked.pBits, texels.data(), texels.size() * 4);
  texture->UnlockRect(0);
  return texture;
}

// Each of the four channels may differ by up to tolerance; the message prints both values in hex.
void ExpectNear(uint32_t actual, uint32_t expected, int tolerance, const char* where) {
  for (int c = 0; c < 4; ++c)
    EXPECT_NEAR(Channel(actual, c), Channel(expected, c), tolerance)
        << where << ": channel " << c << " of " << std::hex << actual << " vs " << expected;
}

TEST_F(D3d9Render, ClearFillsTargetAndRespectsRectangles) {
  Clear(0xFF336699u);
  for (uint32_t p : Pixels()) ASSERT_EQ(p, 0xFF336699u);
  D3DRECT rect = {4, 5, 8, 7};
  // The rectangle runs from (4, 5) up to but not including (8, 7): 4 columns by 2 rows, hence 8
  // red pixels.
  ASSERT_EQ(device_->Clear(1, &rect, D3DCLEAR_TARGET, kRed, 1.0f, 0), D3D_OK);
  std::vector<uint32_t> pixels = Pixels();
  int red = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      bool inside = x >= 4 && x < 8 && y >= 5 && y < 7;
      EXPECT_EQ(pixels[static_cast<size_t>(y) * 64 + x], inside ? kRed : 0xFF336699u);
      red += inside;
    }
  EXPECT_EQ(red, 8);
}

TEST_F(D3d9Render, ClearStaysInsideTheViewport) {
  Clear(kBlack);
  D3DVIEWPORT9 vp = {10, 20, 5, 6, 0.0f, 1.0f};
  ASSERT_EQ(device_->SetViewport(&vp), D3D_OK);
  // With no rectangles the clear covers the viewport only: 5 x 6 = 30 pixels from (10, 20), so
  // (14, 25) is the last pixel inside and (15, 25) lies just outside.
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, kGreen, 1.0f, 0), D3D_OK);
  int green = 0;
  for (uint32_t p : Pixels()) green += p == kGreen;
  EXPECT_EQ(green, 30);
  EXPECT_EQ(Pixel(10, 20), kGreen);
  EXPECT_EQ(Pixel(14, 25), kGreen);
  EXPECT_EQ(Pixel(15, 25), kBlack);
}

TEST_F(D3d9Render, FlatTriangleCoversItsHalfOfTheScreen) {
  Clear(kBlack);
  // Clip-space triangle over the upper-left half: clockwise on screen.
  std::vector<ColorVertex> tri = {{-1, 1, 0.5f, kGreen}, {1, 1, 0.5f, kGreen}, {-1, -1, 0.5f, kGreen}};
  ASSERT_EQ(DrawClip(tri, D3DPT_TRIANGLELIST, 1), D3D_OK);
  std::vector<uint32_t> pixels = Pixels();
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      // Pixel centres lie on integer coordinates; the hypotenuse runs from
      // (64, 0) to (0, 64): centres with x + y < 64 are inside.
      uint32_t expected = x + y < 64 ? kGreen : kBlack;
      if (x + y == 64) continue;  // on the edge: decided by the fill rule
      ASSERT_EQ(pixels[static_cast<size_t>(y) * 64 + x], expected) << x << "," << y;
    }
}

TEST_F(D3d9Render, SharedEdgesAreDrawnExactlyOnce) {
  Clear(kBlack);
  UseDiffuseOnly();
  // Additive blending (ONE, ONE) onto black: a pixel covered once gets red 0x40, covered twice
  // 0x80, so the total shows both gaps and overlaps.
  device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  device_->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  // A fan of triangles around an off-centre point, sharing diagonal edges,
  // added together: any pixel drawn twice would show 0x80.
  const DWORD c = 0xFF400000u;
  // The rim vertices lie outside the screen, so the four triangles together cover every pixel; the
  // last vertex repeats the first rim vertex to close the fan.
  std::vector<ScreenVertex> fan = {{23.3f, 17.7f, 0.5f, 1, c, 0, 0}, {-3.5f, -2.25f, 0.5f, 1, c, 0, 0},
                                   {70.0f, -1.0f, 0.5f, 1, c, 0, 0},  {66.0f, 70.0f, 0.5f, 1, c, 0, 0},
                                   {-2.0f, 66.5f, 0.5f, 1, c, 0, 0},  {-3.5f, -2.25f, 0.5f, 1, c, 0, 0}};
  ASSERT_EQ(DrawScreen(fan, D3DPT_TRIANGLEFAN, 4), D3D_OK);
  for (uint32_t p : Pixels()) ASSERT_EQ(Channel(p, 2), 0x40) << std::hex << p;
}

TEST_F(D3d9Render, CullModesDropTheMatchingWinding) {
  struct Case {
    DWORD cull;
    bool clockwiseDrawn;
    bool counterClockwiseDrawn;
  } cases[] = {{D3DCULL_CCW, true, false}, {D3DCULL_CW, false, true}, {D3DCULL_NONE, true, true}};
  UseDiffuseOnly();
  for (const Case& c : cases) {
    Clear(kBlack);
    device_->SetRenderState(D3DRS_CULLMODE, c.cull);
    // Clockwise on screen (y down) on the left, counter-clockwise on the right.
    std::vector<ScreenVertex> cw = {{2, 2, 0.5f, 1, kRed, 0, 0}, {30, 2, 0.5f, 1, kRed, 0, 0},
                                    {2, 30, 0.5f, 1, kRed, 0, 0}};
    std::vector<ScreenVertex> ccw = {{34, 2, 0.5f, 1, kBlue, 0, 0}, {34, 30, 0.5f, 1, kBlue, 0, 0},
                                     {62, 2, 0.5f, 1, kBlue, 0, 0}};
    ASSERT_EQ(DrawScreen(cw, D3DPT_TRIANGLELIST, 1), D3D_OK);
    ASSERT_EQ(DrawScreen(ccw, D3DPT_TRIANGLELIST, 1), D3D_OK);
    // (6, 6) lies inside the left triangle and (38, 6) inside the right one.
    EXPECT_EQ(Pixel(6, 6), c.clockwiseDrawn ? kRed : kBlack) << c.cull;
    EXPECT_EQ(Pixel(38, 6), c.counterClockwiseDrawn ? kBlue : kBlack) << c.cull;
  }
}

TEST_F(D3d9Render, SpriteShaderLandsOnTheExpectedPixels) {
  Clear(kBlack);
  UseDiffuseOnly();
  // The rectangle spans x 10..29 and y 12..19: its right and bottom edges are excluded.
  ASSERT_EQ(DrawScreen(Rect(10, 12, 30, 20, kGreen), D3DPT_TRIANGLEFAN, 2), D3D_OK);
  std::vector<uint32_t> pixels = Pixels();
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      bool inside = x >= 10 && x < 30 && y >= 12 && y < 20;
      ASSERT_EQ(pixels[static_cast<size_t>(y) * 64 + x], inside ? kGreen : kBlack) << x << "," << y;
    }
}

TEST_F(D3d9Render, TexturedQuadWithPointFiltering) {
  Clear(kBlack);
  IDirect3DTexture9* texture = MakeTexture(device_, 2, 2, {kRed, kGreen, kBlue, kWhite});
  device_->SetTexture(0, texture);
  texture->Release();  // the binding keeps it alive
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  // Each of the 2 x 2 texels covers a 32 x 32 block; modulating with white diffuse leaves the
  // texel colour unchanged.
  ASSERT_EQ(DrawScreen(Rect(0, 0, 64, 64, kWhite), D3DPT_TRIANGLEFAN, 2), D3D_OK);
  struct Probe {
    int x, y;
    uint32_t color;
  } probes[] = {{0, 0, kRed},   {31, 31, kRed},  {32, 0, kGreen},  {63, 31, kGreen},
                {0, 32, kBlue}, {31, 63, kBlue}, {32, 32, kWhite}, {63, 63, kWhite}};
  for (const Probe& p : probes) EXPECT_EQ(Pixel(p.x, p.y), p.color) << p.x << "," << p.y;
  // Dropping the binding removes the last reference to the texture.
  device_->SetTexture(0, nullptr);
}

TEST_F(D3d9Render, TexturedQuadWithLinearFiltering) {
  Clear(kBlack);
  IDirect3DTexture9* texture = MakeTexture(device_, 2, 2, {kRed, kGreen, kBlue, kWhite});
  device_->SetTexture(0, texture);
  texture->Release();
  device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  ASSERT_EQ(DrawScreen(Rect(0, 0, 64, 64, kWhite), D3DPT_TRIANGLEFAN, 2), D3D_OK);
  // Texel centres fall on pixels 16 and 48; halfway between, the mix.
  ExpectNear(Pixel(16, 16), kRed, 0, "texel centre");
  ExpectNear(Pixel(48, 16), kGreen, 0, "texel centre");
  ExpectNear(Pixel(48, 48), kWhite, 0, "texel centre");
  ExpectNear(Pixel(32, 16), 0xFF808000u, 1, "between red and green");
  ExpectNear(Pixel(16, 32), 0xFF800080u, 1, "between red and blue");
  ExpectNear(Pixel(32, 32), 0xFF808080u, 1, "middle of four");
  // Wrap addressing: pixel 0 mixes texel 0 with the last texel.
  ExpectNear(Pixel(0, 16), 0xFF808000u, 1, "wrapped edge");
  device_->SetTexture(0, nullptr);
}

TEST_F(D3d9Render, ClampAddressingRepeatsTheEdgeTexel) {
  IDirect3DTexture9* texture = MakeTexture(device_, 2, 1, {kRed, kGreen});
  device_->SetTexture(0, texture);
  texture->Release();
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  std::vector<ScreenVertex> quad = Rect(0, 0, 64, 64, kWhite);
  // Over 64 pixels u goes from 0 to 2: each 16-pixel band covers half a texel. Pixel 8 is at u =
  // 0.25 (red), 24 at 0.75 (green), 40 at 1.25 and 56 at 1.75.
  quad[1].u = quad[2].u = 2.0f;  // u runs 0..2 over the width
  for (DWORD address : {D3DTADDRESS_WRAP, D3DTADDRESS_CLAMP}) {
    Clear(kBlack);
    device_->SetSamplerState(0, D3DSAMP_ADDRESSU, address);
    ASSERT_EQ(DrawScreen(quad, D3DPT_TRIANGLEFAN, 2), D3D_OK);
    EXPECT_EQ(Pixel(8, 8), kRed);
    EXPECT_EQ(Pixel(24, 8), kGreen);
    // At u = 1.25 wrapping lands on texel 0 again (red), while clamping holds the last texel
    // (green).
    EXPECT_EQ(Pixel(40, 8), address == D3DTADDRESS_WRAP ? kRed : kGreen);
    EXPECT_EQ(Pixel(56, 8), kGreen);
  }
  device_->SetTexture(0, nullptr);
}

TEST_F(D3d9Render, TextureCoordinatesArePerspectiveCorrect) {
  Clear(kBlack);
  IDirect3DTexture9* texture = MakeTexture(device_, 2, 1, {kRed, kGreen});
  device_->SetTexture(0, texture);
  texture->Release();
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device_->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  // Left edge at w = 1, right edge at w = 3: u = 0.5 lies three quarters of
  // the way across the screen, not half way.
  std::vector<ScreenVertex> quad = {{0, 0, 0.5f, 1.0f, kWhite, 0, 0},
                                    {64, 0, 0.5f, 1.0f / 3.0f, kWhite, 1, 0},
                                    {64, 64, 0.5f, 1.0f / 3.0f, kWhite, 1, 1},
                                    {0, 64, 0.5f, 1.0f, kWhite, 0, 1}};
  ASSERT_EQ(DrawScreen(quad, D3DPT_TRIANGLEFAN, 2), D3D_OK);
  // Interpolating u / w and 1 / w along the screen gives u = t / (3 - 2t) at screen fraction t. At
  // t = 0.6, u = 0.6 / 1.8 = 0.33 (red), and at 0.72, u = 0.46. At 0.78, u = 0.54, which is green.
  EXPECT_EQ(Pixel(38, 10), kRed);   // 60 %: affine mapping would give green
  EXPECT_EQ(Pixel(46, 10), kRed);   // 72 %
  EXPECT_EQ(Pixel(50, 10), kGreen); // 78 %
  device_->SetTexture(0, nullptr);
}

TEST_F(D3d9Render, MipLevelFollowsTheScreenSize) {
  // Level 0 red, level 1 green, level 2 blue.
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(device_->CreateTexture(64, 64, 3, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
            D3D_OK);
  const uint32_t colors[3] = {kRed, kGreen, kBlue};
  for (UINT level = 0; level < 3; ++level) {
    D3DSURFACE_DESC desc;
    texture->GetLevelDesc(level, &desc);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(level, &locked, nullptr, 0), D3D_OK);
    std::vector<uint32_t> fill(static_cast<size_t>(desc.Width) * desc.Height, colors[level]);
    std::memcpy(locked.pBits, fill.data(), fill.size() * 4);
    texture->UnlockRect(level);
  }
  device_->SetTexture(0, texture);
  texture->Release();
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
  device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);

  const float minusOne = -1.0f;
  DWORD minusOneBits;
  // Sampler states take DWORDs, and the level-of-detail bias is a float, so its bits are copied
  // rather than converted.
  std::memcpy(&minusOneBits, &minusOne, 4);
  struct Case {
    float size;  // pixels covered by the 64-texel texture
    DWORD mip;
    DWORD bias;
    uint32_t expected;
  } cases[] = {{64, D3DTEXF_POINT, 0, kRed},      {32, D3DTEXF_POINT, 0, kGreen},
               {16, D3DTEXF_POINT, 0, kBlue},     {32, D3DTEXF_NONE, 0, kRed},
               {32, D3DTEXF_POINT, minusOneBits, kRed}};
  for (const Case& c : cases) {
    Clear(kBlack);
    device_->SetSamplerState(0, D3DSAMP_MIPFILTER, c.mip);
    device_->SetSamplerState(0, D3DSAMP_MIPMAPLODBIAS, c.bias);
    ASSERT_EQ(DrawScreen(Rect(0, 0, c.size, c.size, kWhite), D3DPT_TRIANGLEFAN, 2), D3D_OK);
    EXPECT_EQ(Pixel(static_cast<int>(c.size) / 2, static_cast<int>(c.size) / 2), c.expected)
        << c.size << " " << c.mip;
  }
  // Trilinear: half way between level 0 and level 1 mixes them.
  Clear(kBlack);
  device_->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
  device_->SetSamplerState(0, D3DSAMP_MIPMAPLODBIAS, 0);
  // 64 / sqrt(2) is about 45.25 pixels, and log2(64 / 45.25) = 0.5, so linear mip filtering
  // weights red and green equally at about 128 each.
  const float size = 64.0f / std::sqrt(2.0f);  // level of detail 0.5
  ASSERT_EQ(DrawScreen(Rect(0, 0, size, size, kWhite), D3DPT_TRIANGLEFAN, 2), D3D_OK);
  uint32_t mixed = Pixel(20, 20);
  EXPECT_NEAR(Channel(mixed, 2), 128, 6);
  EXPECT_NEAR(Channel(mixed, 1), 128, 6);
  device_->SetTexture(0, nullptr);
}

TEST_F(D3d9Render, NearerSurfacesHideFartherOnesInEitherOrder) {
  UseDiffuseOnly();
  for (bool farFirst : {true, false}) {
    Clear(kBlack);
    auto far = Rect(0, 0, 40, 40, kRed, 0.8f);
    auto nearer = Rect(20, 20, 64, 64, kGreen, 0.2f);
    // The same two rectangles are drawn in both orders; depth 0.2 is nearer than 0.8, and the
    // overlap is x and y 20..39.
    ASSERT_EQ(DrawScreen(farFirst ? far : nearer, D3DPT_TRIANGLEFAN, 2), D3D_OK);
    ASSERT_EQ(DrawScreen(farFirst ? nearer : far, D3DPT_TRIANGLEFAN, 2), D3D_OK);
    EXPECT_EQ(Pixel(10, 10), kRed);
    EXPECT_EQ(Pixel(30, 30), kGreen) << "overlap, far first: " << farFirst;
    EXPECT_EQ(Pixel(50, 50), kGreen);
  }
  // Without the depth test the later draw wins.
  Clear(kBlack);
  device_->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  ASSERT_EQ(DrawScreen(Rect(20, 20, 64, 64, kGreen, 0.2f), D3DPT_TRIANGLEFAN, 2), D3D_OK);
  ASSERT_EQ(DrawScreen(Rect(0, 0, 40, 40, kRed, 0.8f), D3DPT_TRIANGLEFAN, 2), D3D_OK);
  EXPECT_EQ(Pixel(30, 30), kRed);
}

TEST_F(D3d9Render, DepthBufferOfSixteenBitsStillOrdersSurfaces) {
  D3DPRESENT_PARAMETERS p = WindowedParams(kWidth, kHeight);
  p.AutoDepthStencilFormat = D3DFMT_D16;
  ASSERT_EQ(device_->Reset(&p), D3D_OK);
  ASSERT_EQ(device_->BeginScene(), D3D_OK);
  UseDiffuseOnly();
  Clear(kBlack);
  ASSERT_EQ(DrawScreen(Rect(0, 0, 64, 64, kGreen, 0.500f), D3DPT_TRIANGLEFAN, 2), D3D_OK);
  // Depths 0.500 and 0.501 differ by about 65 steps of a 16-bit buffer (0.001 * 65535), enough for
  // the later, farther red to be rejected.
  ASSERT_EQ(DrawScreen(Rect(0, 0, 64, 64, kRed, 0.501f), D3DPT_TRIANGLEFAN, 2), D3D_OK);
  EXPECT_EQ(Pixel(32, 32), kGreen);
}

TEST_F(D3d9Render, AlphaBlendingMixesWithTheBackground) {
  Clear(kBlue);
  UseDiffuseOnly();
  device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  ASSERT_EQ(DrawScreen(Rect(0, 0, 32, 64, 0x80FF0000u), D3DPT_TRIANGLEFAN, 2), D3D_OK);
  uint32_t mixed = Pixel(10, 10);
  // Alpha 0x80 is 128 / 255, about 0.502: red becomes 255 * 0.502 = 128 and the blue background
  // keeps 255 * 0.498 = 127.
  EXPECT_NEAR(Channel(mixed, 2), 128, 1);
  EXPECT_NEAR(Channel(mixed, 0), 127, 1);
  EXPECT_EQ(Channel(mixed, 1), 0);
  EXPECT_EQ(Pixel(40, 10), kBlue);
}

TEST_F(D3d9Render, AlphaTestDropsTransparentPixelsAndTheirDepth) {
  Clear(kBlue);
  UseDiffuseOnly();
  device_->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  device_->SetRenderState(D3DRS_ALPHAREF, 1);
  device_->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
  // Alpha 0 fails the test alpha >= 1, so the near red rectangle at depth 0.1 is discarded
  // entirely.
  ASSERT_EQ(DrawScreen(Rect(0, 0, 64, 64, 0x00FF0000u, 0.1f), D3DPT_TRIANGLEFAN, 2), D3D_OK);
  EXPECT_EQ(Pixel(32, 32), kBlue);
  // The dropped pixels wrote no depth: a farther surface still shows.
  ASSERT_EQ(DrawScreen(Rect(0, 0, 64, 64, kGreen, 0.9f), D3DPT_TRIANGLEFAN, 2), D3D_OK);
  EXPECT_EQ(Pixel(32, 32), kGreen);
}

TEST_F(D3d9Render, TextureStageOperations) {
  IDirect3DTexture9* texture = MakeTexture(device_, 1, 1, {0x80604020u});
  const DWORD diffuse = 0xFF808080u;
  struct Case {
    DWORD op, arg1, arg2;
    uint32_t expected;
  } cases[] = {
      {D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0xFF604020u},
      {D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0xFF808080u},
      {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0xFF302010u},
      {D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0xFFE0C0A0u},
  };
  device_->SetTexture(0, texture);
  device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  // Alpha always comes from the opaque diffuse colour, so every expected value has alpha 0xFF.
  device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
  for (const Case& c : cases) {
    Clear(kBlack);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, c.op);
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, c.arg1);
    device_->SetTextureStageState(0, D3DTSS_COLORARG2, c.arg2);
    ASSERT_EQ(DrawScreen(Rect(0, 0, 8, 8, diffuse), D3DPT_TRIANGLEFAN, 2), D3D_OK);
    ExpectNear(Pixel(4, 4), c.expected, 1, "stage operation");
  }
  // Stage 1 multiply-add: arg0 (current, by default) + texture x current.
  Clear(kBlack);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  device_->SetTexture(1, texture);
  device_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MULTIPLYADD);
  device_->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device_->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
  ASSERT_EQ(DrawScreen(Rect(0, 0, 8, 8, diffuse), D3DPT_TRIANGLEFAN, 2), D3D_OK);
  // Stage 1 adds texture times current to current: 0x808080 + 0x302010 = 0xB0A090.
  ExpectNear(Pixel(4, 4), 0xFFB0A090u, 1, "multiply-add");
  // An unbound stage reads (0, 0, 0, 1): multiply-add leaves the colour.
  device_->SetTexture(1, nullptr);
  ASSERT_EQ(DrawScreen(Rect(0, 0, 8, 8, diffuse), D3DPT_TRIANGLEFAN, 2), D3D_OK);
  ExpectNear(Pixel(4, 4), diffuse, 0, "unbound stage");
  // Stage 0 disabled: the diffuse colour itself.
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DISABLE);
  ASSERT_EQ(DrawScreen(Rect(0, 0, 8, 8, 0xFF123456u), D3DPT_TRIANGLEFAN, 2), D3D_OK);
  EXPECT_EQ(Pixel(4, 4), 0xFF123456u);
  device_->SetTexture(0, nullptr);
  texture->Release();
}

TEST_F(D3d9Render, TexturesWithoutAlphaReadOpaque) {
  // The texel's top byte is 0, but X8R8G8B8 has no alpha, so it reads as opaque, passes the alpha
  // test and shows with alpha 0xFF.
  IDirect3DTexture9* texture = MakeTexture(device_, 1, 1, {0x00112233u}, 1, D3DFMT_X8R8G8B8);
  device_->SetTexture(0, texture);
  texture->Release();
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device_->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  device_->SetRenderState(D3DRS_ALPHAREF, 1);
  device_->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
  Clear(kBlack);
  ASSERT_EQ(DrawScreen(Rect(0, 0, 8, 8, kWhite), D3DPT_TRIANGLEFAN, 2), D3D_OK);
  EXPECT_EQ(Pixel(4, 4), 0xFF112233u);
  device_->SetTexture(0, nullptr);
}

TEST_F(D3d9Render, LinesAreOnePixelWideIncludingBothEnds) {
  Clear(kBlack);
  UseDiffuseOnly();
  std::vector<ScreenVertex> lines = {{5, 10, 0.5f, 1, kGreen, 0, 0}, {15, 10, 0.5f, 1, kGreen, 0, 0},
                                     {40, 40, 0.5f, 1, kRed, 0, 0},  {49, 49, 0.5f, 1, kRed, 0, 0}};
  // Two lines, 5..15 across row 10 and a diagonal from (40, 40) to (49, 49); with both ends drawn
  // they give 11 and 10 pixels.
  ASSERT_EQ(DrawScreen(lines, D3DPT_LINELIST, 2), D3D_OK);
  std::vector<uint32_t> pixels = Pixels();
  int green = 0, red = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      uint32_t p = pixels[static_cast<size_t>(y) * 64 + x];
      if (p == kGreen) {
        ++green;
        EXPECT_EQ(y, 10);
        EXPECT_TRUE(x >= 5 && x <= 15) << x;
      }
      if (p == kRed) {
        ++red;
        EXPECT_EQ(x, y);
      }
    }
  EXPECT_EQ(green, 11);
  EXPECT_EQ(red, 10);
}

TEST_F(D3d9Render, ClipSpaceLinesAreClippedToTheScreen) {
  Clear(kBlack);
  // A horizontal line through the middle reaching far outside on both sides.
  std::vector<ColorVertex> line = {{-5.0f, 0.0f, 0.5f, kRed}, {5.0f, 0.0f, 0.5f, kRed}};
  ASSERT_EQ(DrawClip(line, D3DPT_LINELIST, 1), D3D_OK);
  int red = 0;
  for (uint32_t p : Pixels()) red += p == kRed;
  EXPECT_EQ(red, 64);
  EXPECT_EQ(Pixel(0, 32), kRed);
  EXPECT_EQ(Pixel(63, 32), kRed);
}

TEST_F(D3d9Render, GeometryInFrontOfTheNearPlaneIsCutAway) {
  Clear(kBlack);
  // w = 1 and z runs with x from -1 to 1: only the half with z >= 0 shows.
  std::vector<ColorVertex> tri = {{-1.0f, -1.0f, -1.0f, kGreen}, {-1.0f, 1.0f, -1.0f, kGreen},
                                  {1.0f, 0.0f, 1.0f, kGreen}};
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  ASSERT_EQ(DrawClip(tri, D3DPT_TRIANGLELIST, 1), D3D_OK);
  std::vector<uint32_t> pixels = Pixels();
  int drawn = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      if (pixels[static_cast<size_t>(y) * 64 + x] == kGreen) {
        ++drawn;
        // Clip x 0, where z crosses 0, is screen column 32; any green pixel to its left would come
        // from the part with negative z.
        ASSERT_GE(x, 32) << "a pixel in front of the near plane";
      }
  EXPECT_GT(drawn, 200);
  EXPECT_EQ(Pixel(40, 32), kGreen);
}

TEST_F(D3d9Render, GeometryBehindTheEyeIsNotMirroredOntoTheScreen) {
  Clear(kBlack);
  // A perspective division by the view depth: x' = x, y' = y, z' = z - 0.1,
  // w' = z. Two corners lie at depth 2 (screen x = 16), the third behind
  // the eye at depth -1. Clipped, the visible part opens to the right; a
  // projection without clipping would fold the third corner onto the left.
  std::vector<ColorVertex> tri = {{-1.0f, -1.0f, 2.0f, kGreen}, {-1.0f, 1.0f, 2.0f, kGreen},
                                  {1.0f, 0.0f, -1.0f, kGreen}};
  IDirect3DVertexBuffer9* vb = Buffer(tri.data(), static_cast<UINT>(tri.size() * sizeof(ColorVertex)));
  // Four constant rows for the kTextLine shader, giving the mapping described above.
  const float rows[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -0.1f, 0, 0, 1, 0};
  device_->SetVertexShaderConstantF(0, rows, 4);
  device_->SetVertexShader(Shader(kTextLine));
  device_->SetVertexDeclaration(Declaration(ColorDeclaration()));
  device_->SetStreamSource(0, vb, 0, sizeof(ColorVertex));
  UseDiffuseOnly();
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
  std::vector<uint32_t> pixels = Pixels();
  // The near edge at depth 2 lands at clip x -1 / 2 = -0.5, which is screen column 16; columns
  // 0..14 must stay black.
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 15; ++x)
      ASSERT_EQ(pixels[static_cast<size_t>(y) * 64 + x], kBlack) << x << "," << y;
  EXPECT_EQ(Pixel(20, 32), kGreen);
  EXPECT_EQ(Pixel(60, 32), kGreen);
}

TEST_F(D3d9Render, HugeAndNonFiniteCoordinatesAreSafe) {
  Clear(kBlack);
  UseDiffuseOnly();
  // Far outside the screen on every side: clipped, and covers everything.
  std::vector<ScreenVertex> huge = {{-1e7f, -1e7f, 0.5f, 1, kGreen, 0, 0},
                                    {1e7f, -1e7f, 0.5f, 1, kGreen, 0, 0},
                                    {0.0f, 1e7f, 0.5f, 1, kGreen, 0, 0}};
  ASSERT_EQ(DrawScreen(huge, D3DPT_TRIANGLELIST, 1), D3D_OK);
  // Clipping a triangle with coordinates of 1e7 must still cover every pixel exactly, with no
  // gaps.
  for (uint32_t p : Pixels()) ASSERT_EQ(p, kGreen);
  // NaN, infinite and zero-rhw vertices are dropped without drawing.
  Clear(kBlack);
  const float nan = std::nanf(""), inf = INFINITY;
  // Three triangles, each with one bad vertex: a NaN x, an infinite rhw and a zero rhw; the draw
  // must still return D3D_OK.
  std::vector<ScreenVertex> bad = {{nan, 0, 0.5f, 1, kRed, 0, 0},  {60, 0, 0.5f, 1, kRed, 0, 0},
                                   {0, 60, 0.5f, 1, kRed, 0, 0},   {0, 0, 0.5f, inf, kRed, 0, 0},
                                   {60, 0, 0.5f, 1, kRed, 0, 0},   {0, 60, 0.5f, 1, kRed, 0, 0},
                                   {0, 0, 0.5f, 0.0f, kRed, 0, 0}, {60, 0, 0.5f, 1, kRed, 0, 0},
                                   {0, 60, 0.5f, 1, kRed, 0, 0}};
  ASSERT_EQ(DrawScreen(bad, D3DPT_TRIANGLELIST, 3), D3D_OK);
  for (uint32_t p : Pixels()) ASSERT_EQ(p, kBlack);
  std::vector<ColorVertex> clipBad = {{nan, 0, 0.5f, kRed}, {1, 0, 0.5f, kRed}, {0, 1, 0.5f, kRed}};
  ASSERT_EQ(DrawClip(clipBad, D3DPT_TRIANGLELIST, 1), D3D_OK);
  for (uint32_t p : Pixels()) ASSERT_EQ(p, kBlack);
}

TEST_F(D3d9Render, IndexedStripsAndFansShareVertices) {
  Clear(kBlack);
  UseDiffuseOnly();
  std::vector<ScreenVertex> v = Rect(0, 0, 32, 32, kGreen);
  IDirect3DVertexBuffer9* vb = Buffer(v.data(), static_cast<UINT>(v.size() * sizeof(ScreenVertex)));
  IDirect3DIndexBuffer9* ib = nullptr;
  // 12 bytes hold six 16-bit indices, the two triangles of the list below.
  ASSERT_EQ(device_->CreateIndexBuffer(12, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                       D3DPOOL_DEFAULT, &ib, nullptr),
            D3D_OK);
  uint16_t* idx = nullptr;
  ASSERT_EQ(ib->Lock(0, 0, reinterpret_cast<void**>(&idx), D3DLOCK_DISCARD), D3D_OK);
  // Splits the four corners into triangles 0-1-2 and 0-2-3, which share the diagonal from 0 to 2.
  const uint16_t list[6] = {0, 1, 2, 0, 2, 3};
  std::memcpy(idx, list, sizeof list);
  ib->Unlock();
  device_->SetVertexShader(Shader(kTextSprite));
  device_->SetVertexDeclaration(Declaration(ScreenDeclaration()));
  device_->SetStreamSource(0, vb, 0, sizeof(ScreenVertex));
  device_->SetIndices(ib);
  // Base vertex 0, minimum index 0, 4 vertices used, starting at index 0, 2 triangles; exactly 32
  // * 32 green pixels means the square is covered.
  ASSERT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
  int green = 0;
  for (uint32_t p : Pixels()) green += p == kGreen;
  EXPECT_EQ(green, 32 * 32);
  // A strip 0, 1, 3, 2 covers the same square with both windings kept.
  Clear(kBlack);
  const uint16_t strip[4] = {0, 1, 3, 2};
  // Only the first 8 bytes, four indices, are locked and rewritten for the strip.
  ASSERT_EQ(ib->Lock(0, 8, reinterpret_cast<void**>(&idx), D3DLOCK_DISCARD), D3D_OK);
  std::memcpy(idx, strip, sizeof strip);
  ib->Unlock();
  ASSERT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 0, 0, 4, 0, 2), D3D_OK);
  green = 0;
  for (uint32_t p : Pixels()) green += p == kGreen;
  EXPECT_EQ(green, 32 * 32);
  device_->SetIndices(nullptr);
  ib->Release();
}

TEST_F(D3d9Render, LitShaderDarkensWithDistanceFromTheLight) {
  Clear(kBlack);
  // World identity (c4..c7), view-projection mapping x, y in -1..1 to the
  // screen (c0..c3), light at the top-left corner (-1, 1, 0.5) with range 2
  // and white colour.
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  device_->SetVertexShaderConstantF(0, identity, 4);
  device_->SetVertexShaderConstantF(4, identity, 4);
  const float c8[4] = {1.0f, 1.0f, 0.0f, 0.5f};
  const float light[4] = {-1.0f, 1.0f, 0.5f, 0.0f};
  const float range[4] = {2.0f, 0.0f, 0.0f, 0.0f};
  const float colour[4] = {1.0f, 1.0f, 1.0f, 0.0f};
  device_->SetVertexShaderConstantF(8, c8, 1);
  device_->SetVertexShaderConstantF(9, light, 1);
  device_->SetVertexShaderConstantF(10, range, 1);
  device_->SetVertexShaderConstantF(11, colour, 1);
  // Every vertex has black diffuse and a normal of (0, 0, -1); the colour seen is therefore the
  // shader's lighting.
  std::vector<LitVertex> quad = {{-1, 1, 0.5f, 0, 0, -1, 0xFF000000u, 0, 0},
                                 {1, 1, 0.5f, 0, 0, -1, 0xFF000000u, 1, 0},
                                 {1, -1, 0.5f, 0, 0, -1, 0xFF000000u, 1, 1},
                                 {-1, -1, 0.5f, 0, 0, -1, 0xFF000000u, 0, 1}};
  IDirect3DVertexBuffer9* vb = Buffer(quad.data(), static_cast<UINT>(quad.size() * sizeof(LitVertex)));
  device_->SetVertexShader(Shader(kTextLit));
  device_->SetVertexDeclaration(Declaration(LitDeclaration()));
  device_->SetStreamSource(0, vb, 0, sizeof(LitVertex));
  UseDiffuseOnly();
  ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2), D3D_OK);
  // Corner at the light: full colour; the corners at distance 2 or more are
  // black, so pixels next to them are nearly black.
  EXPECT_GE(Channel(Pixel(0, 0), 2), 250);
  EXPECT_LE(Channel(Pixel(63, 0), 2), 8);
  EXPECT_LE(Channel(Pixel(0, 63), 2), 8);
  EXPECT_LE(Channel(Pixel(63, 63), 2), 8);
  // Along the top edge the brightness falls steadily.
  int previous = 256;
  for (int x = 0; x < 64; x += 8) {
    int value = Channel(Pixel(x, 0), 2);
    EXPECT_LT(value, previous) << x;
    previous = value;
  }
  // Alpha comes from c8.x.
  EXPECT_EQ(Channel(Pixel(32, 32), 3), 255);
}


// Texture x diffuse on a single stage takes a shorter path through the
// pixel pipeline; a second stage that passes the colour on takes the
// general one. Both must give the same pixels for every sampler set-up.
TEST_F(D3d9Render, SingleStageShortcutMatchesTheGeneralPipeline) {
  struct Case {
    UINT size;  // texture side: 64 (power of two) or 48
    DWORD filter, mip, address;
  } cases[] = {
      {64, D3DTEXF_POINT, D3DTEXF_NONE, D3DTADDRESS_WRAP},    {64, D3DTEXF_LINEAR, D3DTEXF_NONE, D3DTADDRESS_WRAP},
      {64, D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTADDRESS_WRAP}, {64, D3DTEXF_POINT, D3DTEXF_POINT, D3DTADDRESS_WRAP},
      {64, D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTADDRESS_CLAMP}, {48, D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTADDRESS_WRAP},
      {48, D3DTEXF_POINT, D3DTEXF_NONE, D3DTADDRESS_CLAMP},
  };
  device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device_->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  device_->SetRenderState(D3DRS_ALPHAREF, 1);
  device_->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
  device_->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_TEXTURE);
  for (const Case& c : cases) {
    IDirect3DTexture9* texture = nullptr;
    // A level count of 0 asks for the whole mip chain, so the 48-texel case also has levels that
    // are not powers of two.
    ASSERT_EQ(device_->CreateTexture(c.size, c.size, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                     &texture, nullptr),
              D3D_OK);
    for (DWORD level = 0; level < texture->GetLevelCount(); ++level) {
      D3DSURFACE_DESC desc;
      texture->GetLevelDesc(level, &desc);
      D3DLOCKED_RECT locked;
      texture->LockRect(level, &locked, nullptr, 0);
      uint32_t* t = static_cast<uint32_t*>(locked.pBits);
      for (UINT i = 0; i < desc.Width * desc.Height; ++i)
        t[i] = (i * 2654435761u + level * 977u) | (i % 5 == 0 ? 0u : 0x40000000u);
      texture->UnlockRect(level);
    }
    device_->SetTexture(0, texture);
    texture->Release();
    device_->SetSamplerState(0, D3DSAMP_MAGFILTER, c.filter);
    device_->SetSamplerState(0, D3DSAMP_MINFILTER, c.filter);
    device_->SetSamplerState(0, D3DSAMP_MIPFILTER, c.mip);
    device_->SetSamplerState(0, D3DSAMP_ADDRESSU, c.address);
    device_->SetSamplerState(0, D3DSAMP_ADDRESSV, c.address);
    // A receding quad with varying colour, u and v past 0..1, drawn over a
    // patterned background.
    std::vector<ScreenVertex> quad = {{-3, 2, 0.5f, 1.0f, 0xFFFF8040u, -0.3f, -0.2f},
                                      {70, 5, 0.5f, 0.15f, 0xC040FF80u, 3.7f, -0.1f},
                                      {66, 60, 0.5f, 0.15f, 0x8080C0FFu, 3.5f, 2.9f},
                                      {1, 67, 0.5f, 1.0f, 0xFFFFFFFFu, -0.2f, 1.3f}};
    std::vector<uint32_t> images[2];
    for (int general = 0; general < 2; ++general) {
      Clear(0xFF204060u);
      D3DRECT stripe = {0, 0, 64, 20};
      // The stripe over the top 20 rows gives the background two colours, so differences in
      // blending show up.
      device_->Clear(1, &stripe, D3DCLEAR_TARGET, 0xFFC0A080u, 1.0f, 0);
      // SELECTARG1 of CURRENT passes stage 0's result on unchanged: index 0 is the single-stage
      // image, index 1 the general one.
      device_->SetTextureStageState(1, D3DTSS_COLOROP, general ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE);
      device_->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
      ASSERT_EQ(DrawScreen(quad, D3DPT_TRIANGLEFAN, 2), D3D_OK);
      images[general] = Pixels();
    }
    int differing = 0;
    for (size_t i = 0; i < images[0].size(); ++i) differing += images[0][i] != images[1][i];
    EXPECT_EQ(differing, 0) << "size " << c.size << " filter " << c.filter << " mip " << c.mip
                            << " address " << c.address;
    // The centre pixel, index 32 * 64 + 32, must differ from the background, or both images could
    // match without anything being drawn.
    EXPECT_NE(images[0][32 * 64 + 32], 0xFF204060u);  // the quad was drawn
  }
  device_->SetTexture(0, nullptr);
}


// The default effect's shader moves vertices by the world matrix (c4..c7)
// and then by the view-projection (c0..c3), both uploaded transposed.
TEST_F(D3d9Render, DefaultShaderAppliesWorldThenViewProjection) {
  struct DefaultVertex {
    float x, y, z;
    DWORD color;
    float u, v;
  };
  // Position, colour and texture coordinates sit at byte offsets 0, 12 and 16, as the declaration
  // below states.
  static_assert(sizeof(DefaultVertex) == 24, "default vertex layout");
  const std::vector<D3DVERTEXELEMENT9> decl = {
      {0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
      {0, 12, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
      {0, 16, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
      D3DDECL_END()};
  // A square of clip coordinates -0.5..0 (screen 16..32).
  const DefaultVertex quad[4] = {{-0.5f, 0.5f, 0.5f, kGreen, 0, 0},
                                 {0.0f, 0.5f, 0.5f, kGreen, 1, 0},
                                 {0.0f, 0.0f, 0.5f, kGreen, 1, 1},
                                 {-0.5f, 0.0f, 0.5f, kGreen, 0, 1}};
  IDirect3DVertexBuffer9* vb = Buffer(quad, sizeof quad);
  // World: move by (0.5, -0.5, 0); view-projection: scale x by 2.
  D3DXMATRIX world = {}, viewProjection = {}, transposed;
  for (int i = 0; i < 4; ++i) world(i, i) = viewProjection(i, i) = 1.0f;
  // D3DX matrices multiply row vectors, so the translation goes in row 3.
  world(3, 0) = 0.5f;
  world(3, 1) = -0.5f;
  viewProjection(0, 0) = 2.0f;
  D3DXMatrixTranspose(&transposed, &viewProjection);
  device_->SetVertexShaderConstantF(0, &transposed.m[0][0], 4);
  D3DXMatrixTranspose(&transposed, &world);
  device_->SetVertexShaderConstantF(4, &transposed.m[0][0], 4);
  device_->SetVertexShader(Shader(kTextDefault));
  device_->SetVertexDeclaration(Declaration(decl));
  device_->SetStreamSource(0, vb, 0, sizeof(DefaultVertex));
  UseDiffuseOnly();
  Clear(kBlack);
  ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2), D3D_OK);
  // x: (-0.5..0 + 0.5) x 2 = 0..1 -> screen 32..64; y: 0.5..0 - 0.5 = 0..-0.5
  // -> screen 32..48.
  std::vector<uint32_t> pixels = Pixels();
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      // Only the column range's left edge is checked, since the quad reaches the screen's right
      // edge at x = 64.
      const bool inside = x >= 32 && y >= 32 && y < 48;
      ASSERT_EQ(pixels[static_cast<size_t>(y) * 64 + x], inside ? kGreen : kBlack) << x << "," << y;
    }
}

TEST_F(D3d9Render, SixteenBitBackBuffersDrawButDoNotLock) {
  D3DPRESENT_PARAMETERS p = WindowedParams(kWidth, kHeight);
  p.BackBufferFormat = D3DFMT_R5G6B5;
  ASSERT_EQ(device_->Reset(&p), D3D_OK);
  ASSERT_EQ(device_->BeginScene(), D3D_OK);
  UseDiffuseOnly();
  Clear(kBlack);
  EXPECT_EQ(DrawScreen(Rect(0, 0, 8, 8, kRed), D3DPT_TRIANGLEFAN, 2), D3D_OK);
  IDirect3DSurface9* back = nullptr;
  ASSERT_EQ(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  D3DSURFACE_DESC desc;
  back->GetDesc(&desc);
  EXPECT_EQ(desc.Format, D3DFMT_R5G6B5);
  D3DLOCKED_RECT locked;
  // An R5G6B5 back buffer accepts drawing but refuses to be locked.
  EXPECT_EQ(back->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL);
  back->Release();
  // What was drawn reaches the front buffer.
  ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  IDirect3DSurface9* shot = nullptr;
  ASSERT_EQ(device_->CreateOffscreenPlainSurface(1024, 768, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM,
                                                 &shot, nullptr),
            D3D_OK);
  ASSERT_EQ(device_->GetFrontBufferData(0, shot), D3D_OK);
  ASSERT_EQ(shot->LockRect(&locked, nullptr, 0), D3D_OK);
  // Row 4, column 4 lies inside the red 8 x 8 square and column 12 outside it. Pure red fits
  // R5G6B5 exactly, so it comes back as 0xFFFF0000.
  EXPECT_EQ(static_cast<uint32_t*>(locked.pBits)[4 * 1024 + 4], kRed);
  EXPECT_EQ(static_cast<uint32_t*>(locked.pBits)[4 * 1024 + 12], kBlack);
  shot->UnlockRect();
  shot->Release();
}

}  // namespace
}  // namespace d3d9test
