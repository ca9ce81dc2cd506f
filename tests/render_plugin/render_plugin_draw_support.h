// Fixture of the render device's drawing tests: the core fixture's device,
// started on a media folder holding a fallback texture and a red texture,
// and helpers that read the back buffer.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

#include "engine/render/MvEffector.h"
#include "engine/render/MvTextureBase.h"
#include "platform/d3d9/d3d9.h"
#include "tests/render_plugin/render_plugin_core_support.h"
#include "tests/render_plugin/render_plugin_draw_images.h"

namespace renderplugintest {

class DrawFixture : public RenderDeviceFixture {
protected:
  void SetUp() override {
    RenderDeviceFixture::SetUp();
    std::filesystem::create_directories(folder + "/Media/Textures");
    WriteFile("Media/Textures/noshader.bmp", SolidBmp(8, 8, 0xFF00FF));
    WriteFile("Media/Textures/red.bmp", SolidBmp(8, 8, 0xFF0000));
    Engine().setMediaDir(MvStringT<char>("Media"));
    SetClient(800, 600);
    ASSERT_TRUE(device->Init());
    textures = device->TextureMgr();
    fx = device->FXMgr();
    ASSERT_NE(textures, nullptr);
    ASSERT_NE(fx, nullptr);
  }

  void TearDown() override {
    device.reset();
    Engine().setMediaDir(MvStringT<char>(""));
    RenderDeviceFixture::TearDown();
  }

  // The texel of the back buffer at (x, y) as 0xRRGGBB.
  uint32_t BackBufferPixel(int x, int y) {
    IDirect3DSurface9* surface = nullptr;
    uint32_t rgb = 0xDEADBEEF;
    IDirect3DDevice9* d3d = device->D3DDevice();
    if (!d3d || FAILED(d3d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &surface)) || !surface) return rgb;
    D3DLOCKED_RECT locked{};
    if (SUCCEEDED(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
      const uint8_t* row = static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch;
      rgb = reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFFu;
      surface->UnlockRect();
    }
    surface->Release();
    return rgb;
  }

  // A registered copy of a built-in effect with its pass showing texture.
  uint32_t EffectWithTexture(const char* base, const char* name, uint32_t texture, uint32_t flags = 0) {
    MvEffector* copy = fx->CreateEffector(MvStringT<char>(base));
    EXPECT_NE(copy, nullptr);
    if (!copy) return 0;
    MvRenderPass* pass = copy->GetPass(0);
    EXPECT_NE(pass, nullptr);
    if (pass) {
      pass->texture = static_cast<int32_t>(texture);
      pass->flags = flags;
    }
    return static_cast<uint32_t>(fx->AddEffector(MvStringT<char>(name), copy));
  }

  MvTextureMgrBase* textures = nullptr;
  MvEffectorMgr* fx = nullptr;
};

}  // namespace renderplugintest
