// Textures of the Direct3D device: static textures loaded by name below the
// media folder (static id 0 is the fallback texture) and dynamic textures
// created empty for the program to write texels into.
#pragma once
#include <cstdint>

#include "containers/MvString.h"
#include "containers/TArray.h"
#include "engine/render/MvTextureBase.h"

class IDirect3DTexture9;
class MvD3DRenDev;

class MvD3DTexture : public MvTextureBase {
public:
  MvD3DTexture() : texture(nullptr) {}
  MvD3DTexture(const MvD3DTexture&) = default;
  MvD3DTexture& operator=(const MvD3DTexture&) = default;
  // Does not release the Direct3D texture: the manager does (copies made
  // while the cache grows share it).
  ~MvD3DTexture() override;

  // Locks mip level 0 for texel access; null when there is no texture, it
  // is already locked, the level is not 0 (texel addressing uses the
  // level-0 width) or the lock fails.
  void* Access(uint32_t level) override;
  void Update(uint32_t level) override;

  const MvStringT<char>& Name() const { return name; }
  bool HasTexture() const { return texture != nullptr; }

private:
  friend class MvD3DTextureMgr;
  MvStringT<char> name;
  IDirect3DTexture9* texture;  // null when not loaded
};

class MvD3DTextureMgr : public MvTextureMgrBase {
public:
  // device: the render device whose Direct3D device loads and creates the
  // textures; null means the engine's running render device.
  explicit MvD3DTextureMgr(MvD3DRenDev* device = nullptr);
  MvD3DTextureMgr(const MvD3DTextureMgr&) = delete;
  MvD3DTextureMgr& operator=(const MvD3DTextureMgr&) = delete;
  ~MvD3DTextureMgr() override;

  int CachedTextureCount(eTextureType type) override;
  void UnloadCache(eTextureType type) override;
  void ReloadStatics() override;
  void UnlinkDynamics() override;
  uint32_t Load(const MvStringT<char>& name) override;
  int CreateTexture(uint32_t width, uint32_t height, eResFormat format, uint32_t mipLevels) override;
  MvTextureBase* GetTexture(int index) override;
  uint32_t GetTexture(const MvStringT<char>& name) override;
  MvTextureBase* GetDynamic(uint32_t id) override;
  bool GetDynamic(uint32_t id, int& cacheIndex) override;
  // The address of the cached texture's interface pointer; use it at once
  // (any Load or CreateTexture may move the cache).
  void** GetTextureInterface(int index, eTextureType type) override;

private:
  MvD3DRenDev* Device();
  // Makes the device bind again on its next SetTexture, before a cached
  // texture it may still have bound is released.
  void ForgetBoundTexture();
  // Loads the file of entry index below the media folder; false on failure.
  bool LoadEntry(int index, const MvStringT<char>& name);

  MvD3DRenDev* device;
  TDArray<MvD3DTexture> statics;   // index = static texture id
  TDArray<MvD3DTexture> dynamics;  // index = dynamic texture id
  TDArray<int> dynamicHandles;     // handle -> index in dynamics, -1 when gone
};
