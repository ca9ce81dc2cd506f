// Resources of the software device: the reference-counting base, images and
// surfaces, textures, vertex and index buffers, vertex declarations and
// vertex shaders. Resources own their memory and do not refer to the device,
// so they outlive it safely.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3d9_vs11.h"

namespace d3d9 {

constexpr UINT kMaxTextureSize = 4096;
constexpr UINT kMaxMipLevels = 13;  // 4096 down to 1
constexpr UINT kMaxBufferBytes = 256u * 1024u * 1024u;

// Reference counts of a COM-style object. The public count is what AddRef
// and Release report; bindings to a device hold a second, hidden count, so
// that an object released while bound stays valid until it is unbound.
template <class Interface>
class RefCounted : public Interface {
 public:
  ULONG AddRef() override { return ++publicRefs_; }
  ULONG Release() override {
    if (publicRefs_ == 0) return 0;
    ULONG left = --publicRefs_;
    if (left == 0 && bindings_ == 0) delete this;
    return left;
  }
  void Bind() { ++bindings_; }
  void Unbind() {
    if (bindings_ > 0 && --bindings_ == 0 && publicRefs_ == 0) delete this;
  }

 protected:
  RefCounted() = default;
  ~RefCounted() override = default;

 private:
  ULONG publicRefs_ = 1;
  ULONG bindings_ = 0;
};

// A binding slot of the device: holds its object through the hidden count.
template <class T>
class Binding {
 public:
  Binding() = default;
  Binding(const Binding&) = delete;
  Binding& operator=(const Binding&) = delete;
  ~Binding() { Set(nullptr); }
  void Set(T* object) {
    if (object) object->Bind();
    if (object_) object_->Unbind();
    object_ = object;
  }
  T* Get() const { return object_; }

 private:
  T* object_ = nullptr;
};

// 32-bit pixels 0xAARRGGBB, rows of width pixels with no padding.
struct Image {
  UINT width = 0;
  UINT height = 0;
  std::unique_ptr<uint32_t[]> pixels;

  // Null when the memory cannot be had; pixels start as 0.
  static std::shared_ptr<Image> Create(UINT width, UINT height);
};

// A surface: the back buffer (sharing the device's colour image) or an
// off-screen plain surface. Back buffers of 16-bit formats are drawn at
// 32-bit precision and cannot be locked.
class Surface final : public RefCounted<IDirect3DSurface9> {
 public:
  Surface(std::shared_ptr<Image> image, D3DFORMAT format, DWORD usage, D3DPOOL pool)
      : image_(std::move(image)), format_(format), usage_(usage), pool_(pool) {}

  D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
  HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
  HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
  HRESULT UnlockRect() override;

  Image& image() { return *image_; }
  D3DFORMAT format() const { return format_; }

 private:
  std::shared_ptr<Image> image_;
  D3DFORMAT format_;
  DWORD usage_;
  D3DPOOL pool_;
  bool locked_ = false;
};

// A mip level as the rasteriser samples it.
struct TextureLevel {
  const uint32_t* texels;
  int width;
  int height;
};

class Texture final : public RefCounted<IDirect3DTexture9> {
 public:
  // levels 0 makes the whole chain down to 1 x 1. Null on a bad argument
  // (result INVALIDCALL) or when memory runs out (result OUTOFMEMORY).
  static Texture* Create(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                         D3DPOOL pool, HRESULT* result);

  D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
  DWORD GetLevelCount() override { return static_cast<DWORD>(levels_.size()); }
  HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
  HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
  HRESULT UnlockRect(UINT level) override;

  int levelCount() const { return static_cast<int>(levels_.size()); }
  TextureLevel level(int i) const {
    const Level& l = levels_[static_cast<size_t>(i)];
    return {l.texels.get(), static_cast<int>(l.width), static_cast<int>(l.height)};
  }
  uint32_t* levelTexels(int i) { return levels_[static_cast<size_t>(i)].texels.get(); }
  // Formats without alpha read alpha 1: this is ORed into every sample.
  uint32_t alphaOr() const { return format_ == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0u; }

 private:
  struct Level {
    UINT width;
    UINT height;
    std::unique_ptr<uint32_t[]> texels;
    bool locked;
  };
  Texture(D3DFORMAT format, DWORD usage, D3DPOOL pool)
      : format_(format), usage_(usage), pool_(pool) {}

  D3DFORMAT format_;
  DWORD usage_;
  D3DPOOL pool_;
  std::vector<Level> levels_;
};

// Plain memory shared by vertex and index buffers.
class BufferMemory {
 public:
  bool Allocate(UINT size);
  HRESULT Lock(UINT offset, UINT size, void** data);
  HRESULT Unlock();
  const uint8_t* bytes() const { return bytes_.get(); }
  UINT size() const { return size_; }

 private:
  std::unique_ptr<uint8_t[]> bytes_;
  UINT size_ = 0;
  UINT locks_ = 0;
};

class VertexBuffer final : public RefCounted<IDirect3DVertexBuffer9> {
 public:
  static VertexBuffer* Create(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                              HRESULT* result);
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
  HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override {
    return memory_.Lock(offset, size, data);
  }
  HRESULT Unlock() override { return memory_.Unlock(); }

  const BufferMemory& memory() const { return memory_; }
  DWORD fvf() const { return fvf_; }

 private:
  // Usage and pool change nothing in memory: they are only checked.
  explicit VertexBuffer(DWORD fvf) : fvf_(fvf) {}
  BufferMemory memory_;
  DWORD fvf_;
};

class IndexBuffer final : public RefCounted<IDirect3DIndexBuffer9> {
 public:
  static IndexBuffer* Create(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                             HRESULT* result);
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_INDEXBUFFER; }
  HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override {
    return memory_.Lock(offset, size, data);
  }
  HRESULT Unlock() override { return memory_.Unlock(); }

  const BufferMemory& memory() const { return memory_; }
  UINT indexSize() const { return format_ == D3DFMT_INDEX32 ? 4u : 2u; }

 private:
  explicit IndexBuffer(D3DFORMAT format) : format_(format) {}
  BufferMemory memory_;
  D3DFORMAT format_;
};

class VertexDeclaration final : public RefCounted<IDirect3DVertexDeclaration9> {
 public:
  // Null for a list the device cannot read (result INVALIDCALL).
  static VertexDeclaration* Create(const D3DVERTEXELEMENT9* elements, HRESULT* result);

  const std::vector<D3DVERTEXELEMENT9>& elements() const { return elements_; }
  // Bytes of a vertex that the elements reach.
  UINT extent() const { return extent_; }
  // A transformed-position element makes vertices pre-transformed.
  bool pretransformed() const { return pretransformed_; }

 private:
  VertexDeclaration() = default;
  std::vector<D3DVERTEXELEMENT9> elements_;
  UINT extent_ = 0;
  bool pretransformed_ = false;
};

class VertexShader final : public RefCounted<IDirect3DVertexShader9> {
 public:
  explicit VertexShader(vs11::Program program) : program_(std::move(program)) {}
  const vs11::Program& program() const { return program_; }

 private:
  vs11::Program program_;
};

// Bytes of one element of a declaration type; 0 for an unknown type.
UINT DeclTypeSize(BYTE type);

// Finishes the drawing devices still have queued on their raster threads
// (d3d9_raster_threads.cpp). Surfaces call it before they hand out their
// memory, so that no queued draw reads or writes it then.
void FinishQueuedDraws();
// The same for a texture: only devices with a queued draw that samples it
// finish their queue (a texture the game refreshes every frame does not
// cut the frame's queue when nothing queued reads it).
void FinishQueuedDrawsSampling(const Texture* texture);

}  // namespace d3d9
