/*
 * Loads image files into managed Direct3D 9 textures with a full mip chain, and saves 32-bit
 * surfaces as BMP files. A load checks the file and looks up its decoded image in the cache from
 * ImageCache::Instance, keyed by mapped path and a size and modification stamp. On a miss it reads
 * and decodes the file, builds the levels through MipChain and Downsample, and uploads them in
 * CreateFromImage. Only an image that made a texture is stored. Saving encodes the locked area and
 * writes it through a replacement file.
 */
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/d3d9/d3dx9.h"
#include "platform/d3d9/d3dx9_image.h"
#include "platform/d3d9/d3dx9_image_cache.h"
#include "platform/win32/win32_file.h"
#include "platform/win32/win32_log.h"

namespace {

// Media files are small; anything larger is refused before it is read.
constexpr uint64_t kMaxFileBytes = 64ull * 1024 * 1024;

// Closes the file when it goes.
struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Fills the cache stamp from the open file's metadata and returns false for anything but a regular
// file; the time is in nanoseconds, so 2 s and 5 ns give 2000000005.
bool StampOf(FILE* file, d3dx::FileStamp* stamp) {
  struct stat info;
  if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) return false;
  stamp->size = static_cast<uint64_t>(info.st_size);
  stamp->modifiedNs = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  return true;
}

bool ReadWholeFile(FILE* file, uint64_t size, std::vector<uint8_t>* bytes) {
  bytes->resize(static_cast<size_t>(size));
  // Exactly size bytes must arrive and nothing may follow, so a file that grew or shrank after the
  // stamp was taken fails.
  return std::fread(bytes->data(), 1, bytes->size(), file) == bytes->size() && std::fgetc(file) == EOF;
}

// Level l + 1 from level l: each texel averages the 2 x 2 texels below it
// (edges repeat on odd sizes).
void Downsample(const uint32_t* src, UINT sw, UINT sh, uint32_t* dst, UINT dw, UINT dh) {
  for (UINT y = 0; y < dh; ++y) {
    // Source rows 2y and 2y+1, clamped to the last row; a 1-high source gives y0 = y1 = 0, so that
    // row is averaged with itself.
    const UINT y0 = y * 2 < sh ? y * 2 : sh - 1, y1 = y * 2 + 1 < sh ? y * 2 + 1 : sh - 1;
    for (UINT x = 0; x < dw; ++x) {
      const UINT x0 = x * 2 < sw ? x * 2 : sw - 1, x1 = x * 2 + 1 < sw ? x * 2 + 1 : sw - 1;
      const uint32_t t[4] = {src[size_t{y0} * sw + x0], src[size_t{y0} * sw + x1],
                             src[size_t{y1} * sw + x0], src[size_t{y1} * sw + x1]};
      uint32_t out = 0;
      for (int shift = 0; shift < 32; shift += 8) {
        // Each 8-bit channel is summed over the four texels, and starting at 2 makes sum / 4 round
        // to nearest: channel values 1,1,2,2 give 8 / 4 = 2 rather than 6 / 4 = 1.
        uint32_t sum = 2;
        for (uint32_t texel : t) sum += (texel >> shift) & 0xFFu;
        out |= (sum / 4) << shift;
      }
      dst[size_t{y} * dw + x] = out;
    }
  }
}

// The full mip chain of a decoded image, as the device sizes it.
std::shared_ptr<d3dx::TextureImage> MipChain(d3dx::DecodedImage&& decoded) {
  auto image = std::make_shared<d3dx::TextureImage>();
  image->width = decoded.width;
  image->height = decoded.height;
  image->hasAlpha = decoded.hasAlpha;
  image->levels.push_back(std::move(decoded.pixels));
  // Halves each side down to 1, so 5x3 gives 2x1 and then 1x1, three levels in all; each level is
  // downsampled from the one pushed just before.
  for (UINT w = image->width, h = image->height; w > 1 || h > 1;) {
    const UINT dw = w > 1 ? w / 2 : 1, dh = h > 1 ? h / 2 : 1;
    std::vector<uint32_t> level(size_t{dw} * dh);
    Downsample(image->levels.back().data(), w, h, level.data(), dw, dh);
    image->levels.push_back(std::move(level));
    w = dw;
    h = dh;
  }
  return image;
}

// A managed texture holding the image; levels the image lacks are made
// from the one above.
HRESULT CreateFromImage(IDirect3DDevice9* device, const d3dx::TextureImage& image,
                        IDirect3DTexture9** texture) {
  IDirect3DTexture9* created = nullptr;
  // A level count of zero asks the device for the full chain; the format keeps alpha only when the
  // decoded image has it.
  HRESULT hr = device->CreateTexture(image.width, image.height, 0, 0,
                                     image.hasAlpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8,
                                     D3DPOOL_MANAGED, &created, nullptr);
  if (FAILED(hr)) return hr;
  const DWORD levels = created->GetLevelCount();
  const uint32_t* above = nullptr;  // the level above, for levels made here
  std::vector<uint32_t> made;
  UINT aw = 0, ah = 0;
  for (DWORD level = 0; level < levels; ++level) {
    D3DSURFACE_DESC desc;
    D3DLOCKED_RECT locked;
    if (FAILED(created->GetLevelDesc(level, &desc)) ||
        FAILED(created->LockRect(level, &locked, nullptr, 0))) {
      created->Release();
      return E_FAIL;
    }
    uint32_t* texels = static_cast<uint32_t*>(locked.pBits);
    const size_t count = size_t{desc.Width} * desc.Height;
    // A stored level is used only when its texel count matches the device's level size; otherwise
    // the level is built from the previous one.
    if (level < image.levels.size() && image.levels[level].size() == count) {
      std::memcpy(texels, image.levels[level].data(), count * sizeof(uint32_t));
      above = image.levels[level].data();
    } else if (above) {
      Downsample(above, aw, ah, texels, desc.Width, desc.Height);
      // The locked bits are gone after UnlockRect, so a built level is copied out to serve as the
      // source of the next level.
      made.assign(texels, texels + count);
      above = made.data();
    } else {
      // Level 0 has nothing above it, so a mismatched top level fails the whole load and releases
      // the texture.
      created->UnlockRect(level);
      created->Release();
      return E_FAIL;
    }
    aw = desc.Width;
    ah = desc.Height;
    created->UnlockRect(level);
  }
  *texture = created;
  return D3D_OK;
}

}  // namespace

HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice9* device, const char* path,
                                   IDirect3DTexture9** texture) {
  // The out-pointer is cleared before the remaining checks, so every later failure leaves it null.
  if (!texture) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  if (!device || !path || !*path) return D3DERR_INVALIDCALL;
  const std::string hostPath = w32MapPath(path);
  // Only a regular file, opened without blocking: a named pipe would hang
  // the game.
  if (w32EntryKind(path) == W32_ENTRY_OTHER) {
    w32Log("D3DX stand-in: %s refused: not a regular file", path);
    return D3DERR_NOTAVAILABLE;
  }
  File file(w32fopen(path, "rb"));
  d3dx::FileStamp stamp;
  if (!file || !StampOf(file.get(), &stamp)) return D3DERR_NOTAVAILABLE;
  if (stamp.size > kMaxFileBytes) {
    w32Log("D3DX stand-in: %s refused: larger than 64 MB", path);
    return D3DERR_NOTAVAILABLE;
  }

  // An unchanged file is not decoded again.
  d3dx::ImageCache& cache = d3dx::ImageCache::Instance();
  // A hit needs both the mapped path and the stamp to match; each hit still creates a new device
  // texture from the shared image.
  if (std::shared_ptr<const d3dx::TextureImage> cached = cache.Find(hostPath, stamp))
    return CreateFromImage(device, *cached, texture);

  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(file.get(), stamp.size, &bytes)) return D3DERR_NOTAVAILABLE;
  file.reset();
  cache.CountDecode();
  d3dx::DecodedImage decoded;
  std::string why;
  if (!d3dx::DecodeImage(bytes.data(), bytes.size(), &decoded, &why)) {
    w32Log("D3DX stand-in: %s refused as %s: %s", path, d3dx::ImageFormatOf(bytes.data(), bytes.size()),
           why.c_str());
    // A failed decode drops any entry kept for this path, so an image of the file's earlier
    // contents is not kept.
    cache.Forget(hostPath);
    return D3DXERR_INVALIDDATA;
  }
  std::shared_ptr<d3dx::TextureImage> image = MipChain(std::move(decoded));
  const HRESULT hr = CreateFromImage(device, *image, texture);
  if (SUCCEEDED(hr)) cache.Store(hostPath, stamp, std::move(image));
  return hr;
}

HRESULT D3DXSaveSurfaceToFileA(const char* path, D3DXIMAGE_FILEFORMAT format,
                               IDirect3DSurface9* surface, const PALETTEENTRY* palette,
                               const RECT* rect) {
  // Only BMP output is supported, and only from the two 32-bit formats checked below.
  if (!path || !*path || !surface || format != D3DXIFF_BMP) return D3DERR_INVALIDCALL;
  D3DSURFACE_DESC desc;
  if (FAILED(surface->GetDesc(&desc))) return D3DERR_INVALIDCALL;
  if (desc.Format != D3DFMT_A8R8G8B8 && desc.Format != D3DFMT_X8R8G8B8) return D3DERR_INVALIDCALL;
  RECT area = {0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
  if (rect) {
    // The rectangle must be non-empty and lie inside the surface; on a 640x480 surface a right
    // edge of 641 is refused.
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

  // Written beside the target and put in its place only when whole and on
  // disk: a full disk never leaves a cut picture or destroys an old one.
  std::string temporary;
  // The replacement file is created beside path, and temporary receives its name for the discard
  // or replace step.
  FILE* out = w32CreateReplacementFile(path, temporary);
  if (!out) return E_FAIL;
  if (std::fwrite(file.data(), 1, file.size(), out) != file.size()) {
    w32DiscardReplacementFile(out, temporary);
    return E_FAIL;
  }
  return w32ReplaceWithFile(out, temporary, path, nullptr) ? D3D_OK : E_FAIL;
}
