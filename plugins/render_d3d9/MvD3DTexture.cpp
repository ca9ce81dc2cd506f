// Static and dynamic texture caches of the Direct3D device.
#include "plugins/render_d3d9/MvD3DTexture.h"

#include <cstdio>

#include "core/MvLogFile.h"
#include "core/mvRuntime.h"
#include "engine/MvEngine.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3dx9.h"
#include "plugins/render_d3d9/MvD3DRenDev.h"

namespace {

// Releases a texture until no public reference is left.
void ReleaseFully(IDirect3DTexture9*& texture) {
  // Null does nothing.
  if (!texture) return;
  // Releases until the count reaches zero, dropping every outstanding reference, not only this
  // cache's.
  while (texture->Release() > 0) {
  }
  // Nulled so a second ReleaseFully on the same slot does nothing.
  texture = nullptr;
}

}  // namespace

// ---- MvD3DTexture ----------------------------------------------------------------

MvD3DTexture::~MvD3DTexture() {}

void* MvD3DTexture::Access(uint32_t level) {
  // Only level 0 can be locked, and only once until Update. A second Access while locked returns
  // null.
  if (!texture || locked || level != 0) return nullptr;
  D3DLOCKED_RECT rect{};
  if (FAILED(texture->LockRect(level, &rect, nullptr, 0))) {
    GLog.DebugPrintf("WARNING: Failed to lock texture: %s", name.c_str() ? name.c_str() : "");
    return nullptr;
  }
  locked = true;
  // Points into the locked surface and is valid only until Update.
  texels = static_cast<uint32_t*>(rect.pBits);
  return texels;
}

void MvD3DTexture::Update(uint32_t level) {
  // When the texture or lock is missing, only a warning is logged.
  if (texture && locked) {
    if (FAILED(texture->UnlockRect(level))) {
      GLog.DebugPrintf("WARNING: Failed to unlock texture: %s", name.c_str() ? name.c_str() : "");
    }
  } else {
    GLog.DebugPrintf("WARNING: Update(...) called on NULL texture: %s", name.c_str() ? name.c_str() : "");
  }
  // The lock state is cleared even when unlocking failed.
  locked = false;
  texels = nullptr;
}

// ---- MvD3DTextureMgr -------------------------------------------------------------

MvD3DTextureMgr::MvD3DTextureMgr(MvD3DRenDev* inDevice) : device(inDevice) {}

MvD3DTextureMgr::~MvD3DTextureMgr() {
  UnloadCache(TT_Static);
  UnloadCache(TT_Dynamic);
}

MvD3DRenDev* MvD3DTextureMgr::Device() {
  // A manager built with a null device follows the engine's current render device.
  if (device) return device;
  // Inside this plug-in the running render device is always an MvD3DRenDev.
  return static_cast<MvD3DRenDev*>(Engine().Render());
}

void MvD3DTextureMgr::ForgetBoundTexture() {
  MvD3DRenDev* dev = Device();
  if (!dev) return;
  // The device's last-bound record is reset to (-1, static) and stage 0 unbound before any texture
  // is released.
  dev->lastTextureIndex = -1;
  dev->lastTextureType = TT_Static;
  if (dev->iDxRender9) dev->iDxRender9->SetTexture(0, nullptr);
}

int MvD3DTextureMgr::CachedTextureCount(eTextureType type) {
  if (type == TT_Static) return statics.GetCount();
  if (type == TT_Dynamic) return dynamics.GetCount();
  // -1 for any type other than static or dynamic.
  return -1;
}

void MvD3DTextureMgr::UnloadCache(eTextureType type) {
  if (type == TT_Static) {
    ForgetBoundTexture();
    // Static ids are indices, so emptying the cache invalidates every id handed out.
    for (int i = 0; i < statics.GetCount(); ++i) ReleaseFully(statics[i].texture);
    statics.RemoveAll();
  } else if (type == TT_Dynamic) {
    UnlinkDynamics();
    dynamicHandles.RemoveAll();
  }
}

void MvD3DTextureMgr::ReloadStatics() {
  for (int i = 0; i < statics.GetCount(); ++i) {
    // Copied first, because Load rewrites the entry that holds the name. Each name is found at its
    // own index, so ids survive the reload; a failed reload leaves that entry with a null texture.
    const MvStringT<char> name = statics[i].name;
    Load(name);
  }
}

void MvD3DTextureMgr::UnlinkDynamics() {
  ForgetBoundTexture();
  for (int i = 0; i < dynamics.GetCount(); ++i) ReleaseFully(dynamics[i].texture);
  dynamics.RemoveAll();
  dynamicHandles.RemoveAll();
}

bool MvD3DTextureMgr::LoadEntry(int index, const MvStringT<char>& name) {
  // The name is relative to the media directory, e.g. "Textures\\noshader.bmp" becomes the media
  // directory + "\\Textures\\noshader.bmp".
  const MvStringT<char> path = Engine().getMediaDir() + MvStringT<char>("\\") + name;
  MvD3DRenDev* dev = Device();
  IDirect3DDevice9* d3d = dev ? dev->iDxRender9 : nullptr;
  MvD3DTexture& entry = statics[index];
  // Each of the three failures keeps the entry but with a null texture, which GetTexture by name
  // then answers with 0.
  if (!d3d || !Engine().MediaPathAllowed(path.c_str()) ||
      FAILED(D3DXCreateTextureFromFileA(d3d, path.c_str(), &entry.texture))) {
    entry.texture = nullptr;
    GLog.DebugPrintf("WARNING: Failed to load %s texture", path.c_str() ? path.c_str() : "");
    return false;
  }
  D3DSURFACE_DESC desc{};
  if (SUCCEEDED(entry.texture->GetLevelDesc(0, &desc))) {
    // An entry that was loaded before keeps the size of its first load.
    if (entry.width == 0 && entry.height == 0) {
      entry.width = desc.Width;
      entry.height = desc.Height;
    }
    // Only set when the level description was read.
    entry.name = name;
  }
  return true;
}

uint32_t MvD3DTextureMgr::Load(const MvStringT<char>& name) {
  for (int i = 0; i < statics.GetCount(); ++i) {
    if (statics[i].name == name) {
      if (statics[i].texture) {
        ForgetBoundTexture();
        ReleaseFully(statics[i].texture);
      }
      // A name already cached is reloaded in place, at the same index. Failure answers 0.
      return LoadEntry(i, name) ? static_cast<uint32_t>(i) : 0;
    }
  }
  const int count = statics.GetCount();
  int index;
  // A new entry is appended only when the cache is empty or its last entry holds a texture. With
  // [a loaded, b failed], Load("c") reuses index 1, and b is no longer cached.
  if (count == 0 || statics[count - 1].texture) {
    MvD3DTexture entry;
    entry.name = name;
    index = statics.Add(entry);
  } else {
    // The last entry is a failed load: this name takes it over.
    index = count - 1;
    statics[index].name = name;
    statics[index].width = 0;
    statics[index].height = 0;
  }
  return LoadEntry(index, name) ? static_cast<uint32_t>(index) : 0;
}

int MvD3DTextureMgr::CreateTexture(uint32_t width, uint32_t height, eResFormat format, uint32_t mipLevels) {
  MvD3DRenDev* dev = Device();
  // Zero size, non-power-of-two sizes without device support, a missing device and creation
  // failure all answer -1.
  if (width == 0 || height == 0) return -1;
  const bool nonPow2 = dev && dev->nonPow2Textures;
  if (!nonPow2 && (!mvIsPowerOf2(width) || !mvIsPowerOf2(height))) return -1;

  const int before = dynamics.GetCount();
  char name[32];
  // Numbered by the current count, zero-padded to two digits: 7 gives manual_07, 12 gives
  // manual_12.
  std::snprintf(name, sizeof(name), before < 10 ? "manual_0%i" : "manual_%i", before);

  IDirect3DDevice9* d3d = dev ? dev->iDxRender9 : nullptr;
  if (!d3d) return -1;
  IDirect3DTexture9* texture = nullptr;
  // Usage 0 in the managed pool, with the format value passed straight through as a D3DFORMAT.
  if (FAILED(d3d->CreateTexture(width, height, mipLevels, 0, static_cast<D3DFORMAT>(format), D3DPOOL_MANAGED,
                                &texture, nullptr))) {
    GLog.DebugPrintf("WARNING: Failed to create %s dynamic texture %ix%i",
                     MvD3DFormatName(static_cast<uint32_t>(format)), static_cast<int>(width),
                     static_cast<int>(height));
    return -1;
  }
  MvD3DTexture entry;
  entry.name = name;
  entry.texture = texture;
  entry.width = width;
  entry.height = height;
  const int index = dynamics.Add(entry);
  // Handles and dynamics are always added and cleared together, so the returned index is also the
  // handle id.
  dynamicHandles.Add(index);
  GLog.DebugPrintf("DYNAMIC TEXTURE: Created dynamic %s", name);
  return index;
}

MvTextureBase* MvD3DTextureMgr::GetTexture(int index) {
  if (index < 0 || index >= statics.GetCount()) {
    GLog.DebugPrintf("RENDER: Failed to get texture %i from cache of %i surfaces", index, statics.GetCount());
    return nullptr;
  }
  return &statics[index];
}

uint32_t MvD3DTextureMgr::GetTexture(const MvStringT<char>& name) {
  // A null or empty name answers 0 without touching the cache.
  if (name.c_str() == nullptr || name.c_str()[0] == '\0') return 0;
  for (int i = 0; i < statics.GetCount(); ++i) {
    // A name whose load failed answers the fallback, not its empty entry.
    if (statics[i].name == name) return statics[i].texture ? static_cast<uint32_t>(i) : 0;
  }
  return Load(name);
}

bool MvD3DTextureMgr::GetDynamic(uint32_t id, int& cacheIndex) {
  // An id beyond the table, or a handle of -1, sets cacheIndex to -1 and answers false.
  if (id < static_cast<uint32_t>(dynamicHandles.GetCount()) && dynamicHandles[static_cast<int>(id)] != -1) {
    cacheIndex = dynamicHandles[static_cast<int>(id)];
    return true;
  }
  cacheIndex = -1;
  return false;
}

MvTextureBase* MvD3DTextureMgr::GetDynamic(uint32_t id) {
  int index = -1;
  if (!GetDynamic(id, index) || index < 0 || index >= dynamics.GetCount()) return nullptr;
  return &dynamics[index];
}

void** MvD3DTextureMgr::GetTextureInterface(int index, eTextureType type) {
  if (type == TT_Static) {
    // Returns the address of the stored pointer, so a caller can read or replace the interface in
    // place.
    if (index >= 0 && index < statics.GetCount()) return reinterpret_cast<void**>(&statics[index].texture);
    GLog.DebugPrintf("RENDER: Failed to get texture %i from cache of %i surfaces", index, statics.GetCount());
    return nullptr;
  }
  if (type == TT_Dynamic) {
    if (index >= 0 && index < dynamics.GetCount()) return reinterpret_cast<void**>(&dynamics[index].texture);
    GLog.DebugPrintf("RENDER: Failed to get texture %i from dynamic cache of %i surfaces", index,
                     dynamics.GetCount());
    return nullptr;
  }
  GLog.DebugPrintf("ERROR: MvD3DTextureMgr::GetTextureInterface(...) was passed an invalid texture type enumeration");
  return nullptr;
}
