// Reads arbitrary bytes as a texture file through D3DXCreateTextureFromFileA
// (any format: JPEG, PNG, BMP, TGA, DDS). A texture is made exactly when
// the file decodes; it has the decoded size and level 0 holds the decoded
// texels; the texture is released to nothing.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3dx9.h"
#include "platform/d3d9/d3dx9_image.h"
#include "platform/d3d9/d3dx9_image_cache.h"
#include "platform/win32/win32_log.h"

namespace {

// Direct3D and its device live for the whole run.
IDirect3D9* gD3D = nullptr;

IDirect3DDevice9* Device() {
  static IDirect3DDevice9* device = [] {
    w32SetLogSink([](const char*) {});
    IDirect3D9* d3d = gD3D = Direct3DCreate9(D3D_SDK_VERSION);
    fuzz::Require(d3d != nullptr, "Direct3D starts");
    D3DPRESENT_PARAMETERS p = {};
    p.BackBufferWidth = 8;
    p.BackBufferHeight = 8;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.Windowed = TRUE;
    IDirect3DDevice9* created = nullptr;
    fuzz::Require(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                                    D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &created) == D3D_OK,
                  "the device is made");
    return created;
  }();
  return device;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IDirect3DDevice9* device = Device();
  // Every input is written to the same file, possibly within one tick of
  // the file system's clock: drop what the cache holds so each is decoded.
  d3dx::ImageCache::Instance().Clear();
  const std::string path = fuzz::WriteInput(data, size);

  d3dx::DecodedImage image;
  const bool decodes = d3dx::DecodeImage(data, size, &image);
  IDirect3DTexture9* texture = nullptr;
  const HRESULT hr = D3DXCreateTextureFromFileA(device, path.c_str(), &texture);
  fuzz::Require(SUCCEEDED(hr) == decodes, "a texture exactly when the file decodes");
  fuzz::Require((texture != nullptr) == decodes, "a texture is handed out on success only");
  if (!texture) return 0;

  D3DSURFACE_DESC desc;
  fuzz::Require(texture->GetLevelDesc(0, &desc) == D3D_OK, "level 0 is described");
  fuzz::Require(desc.Width == image.width && desc.Height == image.height, "the decoded size");
  fuzz::Require(desc.Width >= 1 && desc.Width <= d3dx::kMaxImageSize && desc.Height >= 1 &&
                    desc.Height <= d3dx::kMaxImageSize,
                "a size the device allows");
  fuzz::Require(desc.Format == (image.hasAlpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8), "alpha decides the format");
  D3DLOCKED_RECT locked;
  fuzz::Require(texture->LockRect(0, &locked, nullptr, 0) == D3D_OK, "level 0 locks");
  fuzz::Require(std::memcmp(locked.pBits, image.pixels.data(), image.pixels.size() * sizeof(uint32_t)) == 0,
                "level 0 holds the decoded texels");
  texture->UnlockRect(0);
  fuzz::Require(texture->Release() == 0, "the texture is released to nothing");
  return 0;
}
