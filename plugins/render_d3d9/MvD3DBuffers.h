// Vertex and index buffers of the Direct3D device, handed to the engine by
// CreateVertexBuffer and CreateIndexBuffer. The owner calls Release before
// deleting one: the destructors do not release the Direct3D buffer.
#pragma once
#include <cstdint>

#include "engine/render/MvTextureBase.h"

class IDirect3DVertexBuffer9;
class IDirect3DIndexBuffer9;

class MvD3DVertexBuffer : public MvVertexBufferBase {
public:
  MvD3DVertexBuffer(IDirect3DVertexBuffer9* buffer, uint32_t fvf, uint32_t sizeBytes);
  // Copies would share the buffer without a reference.
  MvD3DVertexBuffer(const MvD3DVertexBuffer&) = delete;
  MvD3DVertexBuffer& operator=(const MvD3DVertexBuffer&) = delete;
  ~MvD3DVertexBuffer() override;

  // Copies bytes at offsetBytes and adds the vertices they hold to the
  // count; ranges outside the buffer and null data are refused.
  bool Populate(uint32_t offsetBytes, const uint8_t* data, uint32_t bytes) override;
  void Release() override;
  // Locks a range for writing (flags 1 = discard); pair with Update.
  bool Access(uint32_t offsetBytes, uint32_t bytes, uint8_t** out, uint32_t flags) override;
  void Update() override;

  IDirect3DVertexBuffer9* D3DBuffer() { return buffer; }
  uint32_t SizeBytes() const { return sizeBytes; }
  // Vertex size of a format as the fill counts it.
  static uint32_t FillVertexSize(uint32_t fvf);

private:
  bool RangeInside(uint32_t offsetBytes, uint32_t bytes) const;

  IDirect3DVertexBuffer9* buffer;  // owned; released by Release only
  uint32_t sizeBytes;
};

class MvD3DIndexBuffer : public MvIndexBufferBase {
public:
  explicit MvD3DIndexBuffer(IDirect3DIndexBuffer9* buffer);
  MvD3DIndexBuffer(const MvD3DIndexBuffer&) = delete;
  MvD3DIndexBuffer& operator=(const MvD3DIndexBuffer&) = delete;
  ~MvD3DIndexBuffer() override;

  // Appends behind the last written index while the data fits, else (or
  // when asked to discard) refills from the start.
  eLockResult Populate(const uint8_t* data, uint32_t bytes, bool discard) override;
  void Release() override;

  IDirect3DIndexBuffer9* D3DBuffer() { return buffer; }

private:
  IDirect3DIndexBuffer9* buffer;  // owned; released by Release only
};

// Stride of a vertex format as SetStream works it out.
uint32_t MvD3DStreamStride(uint32_t fvf);
