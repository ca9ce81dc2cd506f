/*
 * Creates, describes and locks the resources of the software device: images and surfaces, textures
 * with mipmap chains, vertex and index buffers, and vertex declarations. All memory comes from
 * nothrow allocations and starts zeroed, so a failed allocation ends in a null return rather than
 * an exception. Each Create sets *result to D3DERR_INVALIDCALL, moves it to E_OUTOFMEMORY once the
 * arguments pass, and to D3D_OK only on success. Surface and texture locks check the rectangle
 * with LockArea and let queued drawing finish before handing out a pointer into the 32-bit pixel
 * words.
 */
#include "platform/d3d9/d3d9_resources.h"

#include <cstring>
#include <new>

namespace d3d9 {
namespace {

// Memory of count 32-bit words, zeroed; null when it cannot be had.
std::unique_ptr<uint32_t[]> AllocateWords(size_t count) {
  // Nothrow new yields null instead of throwing, so the memset runs only on memory that was
  // actually obtained.
  std::unique_ptr<uint32_t[]> words(new (std::nothrow) uint32_t[count]);
  if (words) std::memset(words.get(), 0, count * sizeof(uint32_t));
  return words;
}

// Checks a lock rectangle against a width x height image; null means all.
bool LockArea(const RECT* rect, UINT width, UINT height, UINT* x, UINT* y) {
  if (!rect) {
    *x = 0;
    *y = 0;
    return true;
  }
  // Right and bottom are exclusive: on a 4x4 image, {0,0,4,4} passes and {0,0,5,4} fails. Because
  // left >= 0 and left < right are checked first, right is positive before it is cast to UINT.
  if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right ||
      rect->top >= rect->bottom || static_cast<UINT>(rect->right) > width ||
      static_cast<UINT>(rect->bottom) > height)
    return false;
  *x = static_cast<UINT>(rect->left);
  *y = static_cast<UINT>(rect->top);
  return true;
}

}  // namespace

// ---- Images and surfaces -----------------------------------------------------------

std::shared_ptr<Image> Image::Create(UINT width, UINT height) {
  // The product is taken in size_t, and at the 16384 limit it is 268,435,456 words.
  if (width == 0 || height == 0 || width > 16384 || height > 16384) return nullptr;
  std::unique_ptr<uint32_t[]> pixels = AllocateWords(size_t{width} * height);
  if (!pixels) return nullptr;
  std::shared_ptr<Image> image(new (std::nothrow) Image);
  if (!image) return nullptr;
  image->width = width;
  image->height = height;
  image->pixels = std::move(pixels);
  return image;
}

HRESULT Surface::GetDesc(D3DSURFACE_DESC* desc) {
  if (!desc) return D3DERR_INVALIDCALL;
  *desc = D3DSURFACE_DESC{};
  desc->Format = format_;
  desc->Type = D3DRTYPE_SURFACE;
  desc->Usage = usage_;
  desc->Pool = pool_;
  desc->MultiSampleType = D3DMULTISAMPLE_NONE;
  desc->Width = image_->width;
  desc->Height = image_->height;
  return D3D_OK;
}

HRESULT Surface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
  UINT x = 0, y = 0;
  if (!locked || locked_ || !LockArea(rect, image_->width, image_->height, &x, &y))
    return D3DERR_INVALIDCALL;
  // Pixels are kept as 32-bit words whatever the format; a 16-bit back
  // buffer cannot hand out memory in its own layout.
  if (format_ != D3DFMT_A8R8G8B8 && format_ != D3DFMT_X8R8G8B8) return D3DERR_INVALIDCALL;
  // Queued draws may still write this image from worker threads, so they are finished before the
  // caller gets a pointer to read or write.
  FinishQueuedDraws();
  locked_ = true;
  // Rows are packed 32-bit words. For a rectangle at left 3, top 2 on a 100-wide image, pBits is
  // 2*100+3 = 203 words (812 bytes) in.
  locked->Pitch = static_cast<INT>(image_->width * 4);
  locked->pBits = image_->pixels.get() + size_t{y} * image_->width + x;
  return D3D_OK;
}

HRESULT Surface::UnlockRect() {
  if (!locked_) return D3DERR_INVALIDCALL;
  locked_ = false;
  return D3D_OK;
}

// ---- Textures -----------------------------------------------------------------------

Texture* Texture::Create(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                         D3DPOOL pool, HRESULT* result) {
  *result = D3DERR_INVALIDCALL;
  if (width == 0 || height == 0 || width > kMaxTextureSize || height > kMaxTextureSize)
    return nullptr;
  if (format != D3DFMT_A8R8G8B8 && format != D3DFMT_X8R8G8B8) return nullptr;
  if (pool != D3DPOOL_DEFAULT && pool != D3DPOOL_MANAGED && pool != D3DPOOL_SYSTEMMEM)
    return nullptr;
  UINT chain = 1;
  // The body halves first and the count rises afterwards. For 8x2 the steps run (8,2) to (4,1) to
  // (2,1) to (1,1), which gives chain 4.
  for (UINT w = width, h = height; w > 1 || h > 1; ++chain) {
    w = w > 1 ? w / 2 : 1;
    h = h > 1 ? h / 2 : 1;
  }
  // A level count of 0 asks for the full chain down to 1x1; asking for more levels than the chain
  // has is rejected.
  if (levels == 0) levels = chain;
  if (levels > chain) return nullptr;

  std::unique_ptr<Texture> texture(new (std::nothrow) Texture(format, usage, pool));
  *result = E_OUTOFMEMORY;
  if (!texture) return nullptr;
  texture->levels_.reserve(levels);
  UINT w = width, h = height;
  for (UINT i = 0; i < levels; ++i) {
    std::unique_ptr<uint32_t[]> texels = AllocateWords(size_t{w} * h);
    // Returning here lets the unique_ptr free the texture and every level already made, with
    // *result still E_OUTOFMEMORY.
    if (!texels) return nullptr;
    texture->levels_.push_back(Level{w, h, std::move(texels), false});
    w = w > 1 ? w / 2 : 1;
    h = h > 1 ? h / 2 : 1;
  }
  *result = D3D_OK;
  return texture.release();
}

HRESULT Texture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
  if (!desc || level >= levels_.size()) return D3DERR_INVALIDCALL;
  *desc = D3DSURFACE_DESC{};
  desc->Format = format_;
  desc->Type = D3DRTYPE_SURFACE;
  desc->Usage = usage_;
  desc->Pool = pool_;
  desc->MultiSampleType = D3DMULTISAMPLE_NONE;
  desc->Width = levels_[level].width;
  desc->Height = levels_[level].height;
  return D3D_OK;
}

HRESULT Texture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
  if (!locked || level >= levels_.size()) return D3DERR_INVALIDCALL;
  Level& l = levels_[level];
  UINT x = 0, y = 0;
  if (l.locked || !LockArea(rect, l.width, l.height, &x, &y)) return D3DERR_INVALIDCALL;
  // Only queued draws that sample this texture have to finish, not every draw in the queue.
  FinishQueuedDrawsSampling(this);
  l.locked = true;
  locked->Pitch = static_cast<INT>(l.width * 4);
  locked->pBits = l.texels.get() + size_t{y} * l.width + x;
  return D3D_OK;
}

// Each level keeps its own lock flag, so different levels may be locked at the same time.
HRESULT Texture::UnlockRect(UINT level) {
  if (level >= levels_.size() || !levels_[level].locked) return D3DERR_INVALIDCALL;
  levels_[level].locked = false;
  return D3D_OK;
}

// ---- Buffers -------------------------------------------------------------------------

bool BufferMemory::Allocate(UINT size) {
  bytes_.reset(new (std::nothrow) uint8_t[size]);
  if (!bytes_) return false;
  std::memset(bytes_.get(), 0, size);
  size_ = size;
  return true;
}

HRESULT BufferMemory::Lock(UINT offset, UINT size, void** data) {
  if (!data) return D3DERR_INVALIDCALL;
  // Size 0 locks from the offset to the end; the range must lie inside.
  if (offset > size_ || (size == 0 && offset == size_ && offset != 0)) {
    *data = nullptr;
    return D3DERR_INVALIDCALL;
  }
  // The check subtracts instead of adding offset + size, which cannot wrap here because offset <=
  // size_ is already known.
  if (size != 0 && size > size_ - offset) {
    *data = nullptr;
    return D3DERR_INVALIDCALL;
  }
  // Locks nest: each successful Lock needs one Unlock, and an Unlock with no outstanding lock is
  // refused.
  ++locks_;
  *data = bytes_.get() + offset;
  return D3D_OK;
}

HRESULT BufferMemory::Unlock() {
  if (locks_ == 0) return D3DERR_INVALIDCALL;
  --locks_;
  return D3D_OK;
}

VertexBuffer* VertexBuffer::Create(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                   HRESULT* result) {
  *result = D3DERR_INVALIDCALL;
  if (length == 0 || length > kMaxBufferBytes) return nullptr;
  if (pool != D3DPOOL_DEFAULT && pool != D3DPOOL_MANAGED && pool != D3DPOOL_SYSTEMMEM)
    return nullptr;
  std::unique_ptr<VertexBuffer> buffer(new (std::nothrow) VertexBuffer(fvf));
  *result = E_OUTOFMEMORY;
  if (!buffer || !buffer->memory_.Allocate(length)) return nullptr;
  *result = D3D_OK;
  return buffer.release();
}

IndexBuffer* IndexBuffer::Create(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                 HRESULT* result) {
  *result = D3DERR_INVALIDCALL;
  if (length == 0 || length > kMaxBufferBytes) return nullptr;
  if (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32) return nullptr;
  if (pool != D3DPOOL_DEFAULT && pool != D3DPOOL_MANAGED && pool != D3DPOOL_SYSTEMMEM)
    return nullptr;
  std::unique_ptr<IndexBuffer> buffer(new (std::nothrow) IndexBuffer(format));
  *result = E_OUTOFMEMORY;
  if (!buffer || !buffer->memory_.Allocate(length)) return nullptr;
  *result = D3D_OK;
  return buffer.release();
}

// ---- Vertex declarations ----------------------------------------------------------------

UINT DeclTypeSize(BYTE type) {
  // Sizes are in bytes; a type not listed gives 0, which VertexDeclaration::Create treats as
  // unsupported.
  switch (type) {
    case D3DDECLTYPE_FLOAT1: return 4;
    case D3DDECLTYPE_FLOAT2: return 8;
    case D3DDECLTYPE_FLOAT3: return 12;
    case D3DDECLTYPE_FLOAT4: return 16;
    case D3DDECLTYPE_D3DCOLOR: return 4;
    default: return 0;
  }
}

VertexDeclaration* VertexDeclaration::Create(const D3DVERTEXELEMENT9* elements,
                                             HRESULT* result) {
  constexpr size_t kMaxElements = 64;
  *result = D3DERR_INVALIDCALL;
  if (!elements) return nullptr;
  std::unique_ptr<VertexDeclaration> decl(new (std::nothrow) VertexDeclaration);
  if (!decl) {
    *result = E_OUTOFMEMORY;
    return nullptr;
  }
  // The array must reach its end marker (stream 0xFF, type UNUSED) within 64 entries, which leaves
  // room for at most 63 elements.
  for (size_t i = 0;; ++i) {
    if (i >= kMaxElements) return nullptr;
    const D3DVERTEXELEMENT9& e = elements[i];
    if (e.Stream == 0xFF) {
      if (e.Type != D3DDECLTYPE_UNUSED) return nullptr;
      break;
    }
    // Only stream 0 is read by draws; the device reports one stream.
    UINT size = DeclTypeSize(e.Type);
    if (e.Stream != 0 || size == 0 || e.Method != D3DDECLMETHOD_DEFAULT ||
        e.Usage > D3DDECLUSAGE_SAMPLE || e.UsageIndex > 15)
      return nullptr;
    // A usage and usage index may appear only once in a declaration.
    for (const D3DVERTEXELEMENT9& other : decl->elements_)
      if (other.Usage == e.Usage && other.UsageIndex == e.UsageIndex) return nullptr;
    // A pretransformed position must be four floats, and its presence marks the whole declaration
    // as pretransformed.
    if (e.Usage == D3DDECLUSAGE_POSITIONT) {
      if (e.Type != D3DDECLTYPE_FLOAT4) return nullptr;
      decl->pretransformed_ = true;
    }
    // extent_ is the furthest byte any element reaches. For example, FLOAT3 at offset 0 and
    // D3DCOLOR at offset 12 give 16.
    UINT end = UINT{e.Offset} + size;
    if (end > decl->extent_) decl->extent_ = end;
    decl->elements_.push_back(e);
  }
  // A declaration whose first entry is the end marker describes no data and is refused.
  if (decl->elements_.empty()) return nullptr;
  *result = D3D_OK;
  return decl.release();
}

}  // namespace d3d9
