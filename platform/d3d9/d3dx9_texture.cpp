#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/d3d9/d3dx9.h"
#include "platform/d3d9/d3dx9_image.h"
#include "platform/win32/win32_file.h"

namespace {

// Media files are small; anything larger is refused before it is read.
constexpr long kMaxFileBytes = 64L * 1024 * 1024;

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  bool ok = std::fseek(file, 0, SEEK_END) == 0;
  long size = ok ? std::ftell(file) : -1;
  ok = ok && size > 0 && size <= kMaxFileBytes && std::fseek(file, 0, SEEK_SET) == 0;
  if (ok) {
    bytes->resize(static_cast<size_t>(size));
    ok = std::fread(bytes->data(), 1, bytes->size(), file) == bytes->size();
  }
  std::fclose(file);
  return ok;
}

// Level l + 1 from level l: each texel averages the 2 x 2 texels below it
// (edges repeat on odd sizes).
void Downsample(const uint32_t* src, UINT sw, UINT sh, uint32_t* dst, UINT dw, UINT dh) {
  for (UINT y = 0; y < dh; ++y) {
    const UINT y0 = y * 2 < sh ? y * 2 : sh - 1, y1 = y * 2 + 1 < sh ? y * 2 + 1 : sh - 1;
    for (UINT x = 0; x < dw; ++x) {
      const UINT x0 = x * 2 < sw ? x * 2 : sw - 1, x1 = x * 2 + 1 < sw ? x * 2 + 1 : sw - 1;
      const uint32_t t[4] = {src[size_t{y0} * sw + x0], src[size_t{y0} * sw + x1],
                             src[size_t{y1} * sw + x0], src[size_t{y1} * sw + x1]};
      uint32_t out = 0;
      for (int shift = 0; shift < 32; shift += 8) {
        uint32_t sum = 2;
        for (uint32_t texel : t) sum += (texel >> shift) & 0xFFu;
        out |= (sum / 4) << shift;
      }
      dst[size_t{y} * dw + x] = out;
    }
  }
}

}  // namespace

HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice9* device, const char* path,
                                   IDirect3DTexture9** texture) {
  if (!texture) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  if (!device || !path || !*path) return D3DERR_INVALIDCALL;
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(w32MapPath(path), &bytes)) return D3DERR_NOTAVAILABLE;
  d3dx::DecodedImage image;
  if (!d3dx::DecodeImage(bytes.data(), bytes.size(), &image)) return D3DXERR_INVALIDDATA;

  IDirect3DTexture9* created = nullptr;
  HRESULT hr = device->CreateTexture(image.width, image.height, 0, 0,
                                     image.hasAlpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8,
                                     D3DPOOL_MANAGED, &created, nullptr);
  if (FAILED(hr)) return hr;
  const DWORD levels = created->GetLevelCount();
  const uint32_t* source = image.pixels.data();
  UINT sw = image.width, sh = image.height;
  for (DWORD level = 0; level < levels; ++level) {
    D3DSURFACE_DESC desc;
    D3DLOCKED_RECT locked;
    if (FAILED(created->GetLevelDesc(level, &desc)) ||
        FAILED(created->LockRect(level, &locked, nullptr, 0))) {
      created->Release();
      return E_FAIL;
    }
    uint32_t* texels = static_cast<uint32_t*>(locked.pBits);
    if (level == 0) {
      std::memcpy(texels, source, size_t{desc.Width} * desc.Height * sizeof(uint32_t));
    } else {
      Downsample(source, sw, sh, texels, desc.Width, desc.Height);
    }
    created->UnlockRect(level);
    source = texels;
    sw = desc.Width;
    sh = desc.Height;
  }
  *texture = created;
  return D3D_OK;
}

HRESULT D3DXSaveSurfaceToFileA(const char* path, D3DXIMAGE_FILEFORMAT format,
                               IDirect3DSurface9* surface, const PALETTEENTRY* palette,
                               const RECT* rect) {
  if (!path || !*path || !surface || format != D3DXIFF_BMP) return D3DERR_INVALIDCALL;
  D3DSURFACE_DESC desc;
  if (FAILED(surface->GetDesc(&desc))) return D3DERR_INVALIDCALL;
  if (desc.Format != D3DFMT_A8R8G8B8 && desc.Format != D3DFMT_X8R8G8B8) return D3DERR_INVALIDCALL;
  RECT area = {0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
  if (rect) {
    if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right ||
        rect->top >= rect->bottom || static_cast<UINT>(rect->right) > desc.Width ||
        static_cast<UINT>(rect->bottom) > desc.Height)
      return D3DERR_INVALIDCALL;
    area = *rect;
  }
  D3DLOCKED_RECT locked;
  if (FAILED(surface->LockRect(&locked, &area, D3DLOCK_READONLY))) return D3DERR_INVALIDCALL;
  std::vector<uint8_t> file = d3dx::EncodeBmp24(
      static_cast<const uint32_t*>(locked.pBits), static_cast<UINT>(area.right - area.left),
      static_cast<UINT>(area.bottom - area.top), static_cast<UINT>(locked.Pitch / 4));
  surface->UnlockRect();

  FILE* out = std::fopen(w32MapPath(path).c_str(), "wb");
  if (!out) return E_FAIL;
  bool ok = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  ok = (std::fclose(out) == 0) && ok;
  return ok ? D3D_OK : E_FAIL;
}
