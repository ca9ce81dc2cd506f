// The four small interfaces through which the engine and the game libraries
// use textures and geometry buffers without knowing the graphics API. The
// render plug-in derives one class from each and creates every instance:
// the texture manager in its Init (MvRenderBase::TextureMgr), textures inside
// the texture manager, buffers through MvRenderBase::CreateVertexBuffer and
// CreateIndexBuffer. Engine code only releases buffers it asked for
// (Release) and deletes the buffer objects.
//
// The order of the virtual operations is a binary contract with the plug-in.
#pragma once

#include <cstdint>

#include "containers/MvString.h"
#include "core/MvARGB.h"
#include "engine/render/MvRenderBase.h"

class MvTextureBase;

// The device's two texture caches. Static texture 0 is the device's
// fallback texture; as a failed load also yields 0, callers treat a static
// index of 0 or less as no usable texture.
class MvTextureMgrBase {
public:
  MvTextureMgrBase() {}
  MvTextureMgrBase(const MvTextureMgrBase&) = default;
  MvTextureMgrBase& operator=(const MvTextureMgrBase&) = default;

  virtual ~MvTextureMgrBase();
  // Number of textures in the static (1) or dynamic (2) cache; -1 otherwise.
  virtual int CachedTextureCount(eTextureType type) = 0;
  // Releases and empties one cache.
  virtual void UnloadCache(eTextureType type) = 0;
  // Reloads every static texture from its file (after a device reset).
  virtual void ReloadStatics() = 0;
  // Releases the API objects of the dynamic textures (before a reset).
  virtual void UnlinkDynamics() = 0;
  // Loads media folder + "\" + name into the static cache (reloading one of
  // that name in place) and returns its index; 0 and "WARNING: Failed to
  // load %s texture" when it cannot be loaded.
  virtual uint32_t Load(const MvStringT<char>& name) = 0;
  // An empty dynamic texture; returns its dynamic id.
  virtual int CreateTexture(uint32_t width, uint32_t height, eResFormat format, uint32_t mipLevels) = 0;
  // The static texture at index ("RENDER: Failed to get texture %i from
  // cache of %i surfaces" outside the cache).
  virtual MvTextureBase* GetTexture(int index) = 0;
  // Index of the static texture of that name, loading it when not cached;
  // 0 for an empty name.
  virtual uint32_t GetTexture(const MvStringT<char>& name) = 0;
  // The dynamic texture with that id.
  virtual MvTextureBase* GetDynamic(uint32_t id) = 0;
  // Looks the id up; -1 and false for an id it does not know.
  virtual bool GetDynamic(uint32_t id, int& cacheIndex) = 0;
  // The graphics API's object of a cached texture (for the device itself).
  virtual void** GetTextureInterface(int index, eTextureType type) = 0;
};

// One texture, with engine-side texel access. A texel is one 32-bit word
// packed as MvARGB::GetDWORD; texel (x, y) is word width * y + x of the
// locked level (rows are exactly width texels long).
class MvTextureBase {
public:
  // Unlocked, no texels, size 0 x 0.
  MvTextureBase() : locked(false), texels(nullptr), width(0), height(0) {}
  MvTextureBase(const MvTextureBase&) = default;
  MvTextureBase& operator=(const MvTextureBase&) = default;

  virtual ~MvTextureBase();
  // Locks a mip level; on success sets the locked flag and texel pointer and
  // returns it; null when the lock fails or the texture is already locked.
  virtual void* Access(uint32_t level) = 0;
  // Unlocks; clears the locked flag and texel pointer.
  virtual void Update(uint32_t level) = 0;
  // The texel of a locked texture. Unlocked: "ERROR: Failed to access
  // texture; not locked" and ARGB(0, 0, 0, 0); never locks by itself. A
  // texel outside the texture gives ARGB(0, 0, 0, 0) with a log line.
  virtual MvARGB GetTexel(int x, int y);
  // Writes a texel, locking level 0 first when unlocked (the texture then
  // stays locked until the caller's Update). False with "ERROR: Failed to
  // access dynamic texture for alteration" when it cannot be locked, and
  // false with a log line for a texel outside the texture.
  virtual bool SetTexel(int x, int y, MvARGB colour);

  bool Locked() const { return locked; }
  uint32_t GetWidth() const { return width; }
  uint32_t GetHeight() const { return height; }

protected:
  // True when (x, y) lies inside the texture; logs the refused texel.
  bool TexelInside(int x, int y) const;

  bool locked;
  uint32_t* texels;  // first texel of the locked level, else null
  uint32_t width;    // also the row length of texel access
  uint32_t height;
};

// One vertex buffer. The device adds the number of vertices each Populate
// writes to the count; the vertex size follows from the format flags
// (position 12 bytes, transformed position 16, normal 12, colour 4, one
// texture-coordinate pair 8, two pairs 16).
class MvVertexBufferBase {
public:
  MvVertexBufferBase() : fvfFlags(0), numVertices(0) {}
  explicit MvVertexBufferBase(uint32_t fvf) : fvfFlags(fvf), numVertices(0) {}
  MvVertexBufferBase(const MvVertexBufferBase&) = default;
  MvVertexBufferBase& operator=(const MvVertexBufferBase&) = default;

  virtual ~MvVertexBufferBase();
  // Copies bytes bytes from data to offsetBytes and adds bytes / vertex size
  // to the vertex count.
  virtual bool Populate(uint32_t offsetBytes, const uint8_t* data, uint32_t bytes) = 0;
  // Releases the API buffer completely.
  virtual void Release() = 0;
  // Locks a byte range and stores its address in *out; flags 1 discards
  // the old contents (the engine passes 0).
  virtual bool Access(uint32_t offsetBytes, uint32_t bytes, uint8_t** out, uint32_t flags) = 0;
  // Unlocks.
  virtual void Update() = 0;

  uint32_t& FVFFlags() { return fvfFlags; }
  uint32_t Num() const { return numVertices; }

  // Bytes of one vertex of a format, from its position, normal, colour and
  // texture-coordinate bits.
  static uint32_t VertexSize(uint32_t fvf);

protected:
  uint32_t fvfFlags;
  uint32_t numVertices;
};

// One index buffer with the bookkeeping the engine reads: its size, index
// count, the position of the last index written (-1 when none) and format.
class MvIndexBufferBase {
public:
  MvIndexBufferBase() : sizeInBytes(0), numIndices(0), lastIndex(-1), format(IDX_Unset) {}
  MvIndexBufferBase(const MvIndexBufferBase&) = default;
  MvIndexBufferBase& operator=(const MvIndexBufferBase&) = default;

  virtual ~MvIndexBufferBase();
  // Appends bytes bytes of indices behind those written (LR_Appended); when
  // discard is set or the rest is too small, starts over at the beginning
  // with the last index at -1 (LR_Discarded); then the last index grows by
  // bytes / 2 (16-bit) or bytes / 4 (32-bit). Null data or more bytes than
  // the buffer holds: LR_Failed.
  virtual eLockResult Populate(const uint8_t* data, uint32_t bytes, bool discard) = 0;
  // Releases the API buffer completely.
  virtual void Release() = 0;

  uint32_t GetSizeInBytes() const { return sizeInBytes; }
  void SetSizeInBytes(uint32_t bytes) { sizeInBytes = bytes; }
  uint32_t GetNumIndices() const { return numIndices; }
  void SetNumIndices(uint32_t n) { numIndices = n; }
  int32_t GetLastIndex() const { return lastIndex; }
  void SetLastIndex(int32_t index) { lastIndex = index; }
  eIDXFormat GetFormat() const { return format; }
  void SetFormat(eIDXFormat newFormat) { format = newFormat; }

protected:
  uint32_t sizeInBytes;
  uint32_t numIndices;
  int32_t lastIndex;
  eIDXFormat format;
};

// Releases a vertex or index buffer's device resources, deletes the wrapper
// and clears the pointer; nothing for a null pointer.
template <class Buffer>
void mvDeleteBuffer(Buffer*& buffer) {
  if (!buffer) return;
  buffer->Release();
  delete buffer;
  buffer = nullptr;
}
