/*
 * Assembles vertex-shader source text into a token stream and returns it, or an error text, in
 * reference-counted ID3DXBuffer objects. D3DXAssembleShader clears both out-pointers, refuses
 * macros, runs vs11::Assemble and copies the resulting DWORD tokens into a Buffer.
 */
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9_resources.h"
#include "platform/d3d9/d3d9_vs11.h"
#include "platform/d3d9/d3dx9.h"

namespace {

// Owns its bytes in bytes_; the pointer it reports is that vector's storage.
class Buffer final : public d3d9::RefCounted<ID3DXBuffer> {
 public:
  void* GetBufferPointer() override { return bytes_.data(); }
  DWORD GetBufferSize() override { return static_cast<DWORD>(bytes_.size()); }
  std::vector<uint8_t> bytes_;
};

// A buffer holding size bytes copied from data; null when memory runs out.
ID3DXBuffer* MakeBuffer(const void* data, size_t size) {
  Buffer* buffer = new (std::nothrow) Buffer;
  if (!buffer) return nullptr;
  buffer->bytes_.resize(size);
  if (size) std::memcpy(buffer->bytes_.data(), data, size);
  return buffer;
}

ID3DXBuffer* MakeErrorBuffer(const std::string& text) {
  // The size counts the terminating NUL, so the buffer can be read as a C string; "ab" gives 3
  // bytes.
  return MakeBuffer(text.c_str(), text.size() + 1);
}

}  // namespace

HRESULT D3DXAssembleShader(const char* source, UINT sourceLength, const D3DXMACRO* defines,
                           LPD3DXINCLUDE include, DWORD flags, LPD3DXBUFFER* shader,
                           LPD3DXBUFFER* errors) {
  if (shader) *shader = nullptr;
  if (errors) *errors = nullptr;
  if (!source || !shader) return D3DERR_INVALIDCALL;
  // A define list ends with a null Name, so only an empty list passes.
  if (defines && defines[0].Name) {
    if (errors) *errors = MakeErrorBuffer("line 1: defines are not supported");
    return D3DERR_INVALIDCALL;
  }
  std::vector<DWORD> tokens;
  std::string error;
  if (!vs11::Assemble(source, sourceLength, &tokens, &error)) {
    if (errors) *errors = MakeErrorBuffer(error);
    return D3DXERR_INVALIDDATA;
  }
  *shader = MakeBuffer(tokens.data(), tokens.size() * sizeof(DWORD));
  return *shader ? D3D_OK : E_OUTOFMEMORY;
}
