// Buffers, streams, texture binding and the draw calls of the Direct3D
// device: a draw applies a pass of the current effector (alpha mode,
// texture, declaration, shader) and issues the Direct3D draw.
#include "plugins/render_d3d9/MvD3DBuffers.h"

#include <cstring>
#include <new>

#include "core/MvLogFile.h"
#include "engine/render/MvEffector.h"
#include "platform/d3d9/d3d9.h"
#include "plugins/render_d3d9/MvD3DEffector.h"
#include "plugins/render_d3d9/MvD3DRenDev.h"
#include "plugins/render_d3d9/MvD3DTexture.h"

namespace {

// One vertex of a 3D line: position and packed colour.
struct LineVertex {
  float x, y, z;
  uint32_t colour;
};
// Draw3DLine uses sizeof(LineVertex) as the stream stride, so the layout must stay packed at 16
// bytes: three floats and one 32-bit colour.
static_assert(sizeof(LineVertex) == 16, "line vertex is 16 bytes");

// Only the exact value 1 becomes D3DLOCK_DISCARD in Access; any other value reaches Lock unchanged
// as Direct3D flags.
const uint32_t kDiscardRequest = 1;  // Access flag asking for a discard lock

// The Direct3D buffer of a wrapper made by this device; null for none.
IDirect3DVertexBuffer9* D3DBufferOf(MvVertexBufferBase* vb) {
  // The cast holds only for wrappers made by CreateVertexBuffer of this device.
  return vb ? static_cast<MvD3DVertexBuffer*>(vb)->D3DBuffer() : nullptr;
}

}  // namespace

// Sums a fixed byte size per flag bit: fvf 0x12 gives 12 + 12 = 24, and 0x42 gives 4 + 12 = 16.
// Bits not listed add nothing, so 0 gives a stride of 0.
uint32_t MvD3DStreamStride(uint32_t fvf) {
  uint32_t stride = 0;
  if (fvf & 0x40) stride += 4;
  if (fvf & 0x100) stride += 8;
  if (fvf & 0x200) stride += 8;
  if (fvf & 0x10) stride += 12;
  if (fvf & 0x2) stride += 12;
  if (fvf & 0x4) stride += 16;
  return stride;
}

// ---- MvD3DVertexBuffer -----------------------------------------------------------

MvD3DVertexBuffer::MvD3DVertexBuffer(IDirect3DVertexBuffer9* inBuffer, uint32_t fvf, uint32_t inSizeBytes)
    : MvVertexBufferBase(fvf), buffer(inBuffer), sizeBytes(inSizeBytes) {}

MvD3DVertexBuffer::~MvD3DVertexBuffer() {}

// Adds per-bit sizes like MvD3DStreamStride, except that bit 0x200 counts 16 bytes here and 8
// there. For fvf 0x202 the fill counts 28 bytes per vertex while the stream stride is 20.
uint32_t MvD3DVertexBuffer::FillVertexSize(uint32_t fvf) {
  uint32_t size = 0;
  if (fvf & 0x2) size += 12;
  if (fvf & 0x4) size += 16;
  if (fvf & 0x10) size += 12;
  if (fvf & 0x40) size += 4;
  if (fvf & 0x100) size += 8;
  if (fvf & 0x200) size += 16;
  return size;
}

// The offset is checked first so that the subtraction cannot wrap and offset + bytes is never
// formed. With sizeBytes 100, offset 90 and bytes 20 the test is 20 <= 10 and fails; offset 100
// with bytes 0 passes.
bool MvD3DVertexBuffer::RangeInside(uint32_t offsetBytes, uint32_t bytes) const {
  return offsetBytes <= sizeBytes && bytes <= sizeBytes - offsetBytes;
}

bool MvD3DVertexBuffer::Populate(uint32_t offsetBytes, const uint8_t* data, uint32_t bytes) {
  if (!buffer || !data || !RangeInside(offsetBytes, bytes)) {
    mvLogPrintf("WARNING: Failed to populate vertex buffer");
    return false;
  }
  if (bytes == 0) return true;  // a lock of 0 bytes would lock the whole buffer
  void* locked = nullptr;
  if (FAILED(buffer->Lock(offsetBytes, bytes, &locked, 0)) || !locked) {
    mvLogPrintf("WARNING: Failed to populate vertex buffer");
    return false;
  }
  std::memcpy(locked, data, bytes);
  buffer->Unlock();
  // The count only grows; a write at offset 0 adds to it as well. For 64 bytes at a vertex size of
  // 24 it adds 2, and the 16 leftover bytes count for nothing; a format with no counted bits
  // leaves the count alone.
  const uint32_t vertexSize = FillVertexSize(fvfFlags);
  if (vertexSize != 0) numVertices += bytes / vertexSize;
  return true;
}

void MvD3DVertexBuffer::Release() {
  if (!buffer) return;
  // Calls Release until the COM count reports 0, so every reference on the buffer is dropped here,
  // not only this wrapper's. With buffer null, later calls return at once.
  while (buffer->Release() > 0) {
  }
  buffer = nullptr;
}

// After a true return the range stays locked until Update unlocks it. On a refusal or a failed
// lock, *out is left untouched.
bool MvD3DVertexBuffer::Access(uint32_t offsetBytes, uint32_t bytes, uint8_t** out, uint32_t flags) {
  void* locked = nullptr;
  const DWORD lockFlags = flags == kDiscardRequest ? D3DLOCK_DISCARD : flags;
  if (!buffer || !out || !RangeInside(offsetBytes, bytes) ||
      FAILED(buffer->Lock(offsetBytes, bytes, &locked, lockFlags))) {
    GLog.DebugPrintf("EARROR: Failed to lock vertex buffer for access");
    return false;
  }
  *out = static_cast<uint8_t*>(locked);
  return true;
}

// Unlocks what Access locked; with no buffer it does nothing.
void MvD3DVertexBuffer::Update() {
  if (buffer) buffer->Unlock();
}

// ---- MvD3DIndexBuffer ------------------------------------------------------------

MvD3DIndexBuffer::MvD3DIndexBuffer(IDirect3DIndexBuffer9* inBuffer) : buffer(inBuffer) {}

MvD3DIndexBuffer::~MvD3DIndexBuffer() {}

// Refused when the data is null, larger than the whole buffer, or there is no buffer. Otherwise
// the copy goes behind lastIndex with D3DLOCK_NOOVERWRITE, which leaves the indices already
// written in place, or restarts at 0 with D3DLOCK_DISCARD.
eLockResult MvD3DIndexBuffer::Populate(const uint8_t* data, uint32_t bytes, bool discard) {
  if (!data || bytes > sizeInBytes || !buffer) {
    mvLogPrintf("ERROR: MvD3DIndexBuffer::Populate(..) was passed invalid parameters");
    return LR_Failed;
  }
  const uint32_t elementSize = format == IDX_16 ? 2 : 4;
  // lastIndex -1 (empty) gives next 0, and the 64-bit offset keeps next times elementSize from
  // wrapping. Example: IDX_16, lastIndex 99, sizeInBytes 400 gives next 100 and offset 200, so 200
  // bytes still append while 202 bytes discard and write from 0.
  const uint32_t next = lastIndex + 1 > 0 ? static_cast<uint32_t>(lastIndex + 1) : 0;
  const uint64_t offset = static_cast<uint64_t>(next) * elementSize;
  eLockResult result;
  uint32_t lockOffset;
  DWORD lockFlags;
  if (!discard && offset <= sizeInBytes && bytes <= sizeInBytes - offset) {
    lockOffset = static_cast<uint32_t>(offset);
    lockFlags = D3DLOCK_NOOVERWRITE;
    result = LR_Appended;
  } else {
    lockOffset = 0;
    lockFlags = D3DLOCK_DISCARD;
    // Restarting the count at -1 lets the update below yield the last element just written: 200
    // bytes of 16-bit indices leave lastIndex at 99.
    lastIndex = -1;
    result = LR_Discarded;
  }
  if (bytes == 0) return result;  // nothing to copy; a 0-byte lock means the whole buffer
  void* locked = nullptr;
  if (FAILED(buffer->Lock(lockOffset, bytes, &locked, lockFlags)) || !locked) {
    mvLogPrintf("WARNING: Failed to populate index buffer");
    return LR_Failed;
  }
  std::memcpy(locked, data, bytes);
  buffer->Unlock();
  // When appending, lastIndex moves on by the element count: from 99, 200 bytes of 16-bit indices
  // take it to 199.
  if (format == IDX_16) {
    lastIndex += static_cast<int32_t>(bytes / 2);
  } else if (format == IDX_32) {
    lastIndex += static_cast<int32_t>(bytes / 4);
  } else {
    return LR_Failed;
  }
  return result;
}

void MvD3DIndexBuffer::Release() {
  if (!buffer) return;
  // The same full release as the vertex buffer's.
  while (buffer->Release() > 0) {
  }
  buffer = nullptr;
}

// ---- MvD3DRenDev: buffers ----------------------------------------------------------

bool MvD3DRenDev::CreateVertexBuffer(MvVertexBufferBase** out, uint32_t sizeBytes, uint32_t fvf, eMemPool pool,
                                     eResUsage usage) {
  // Maps the engine pool onto Direct3D's; any other value becomes D3DPOOL_DEFAULT.
  D3DPOOL d3dPool = pool == MP_Managed ? D3DPOOL_MANAGED : pool == MP_SystemMem ? D3DPOOL_SYSTEMMEM : D3DPOOL_DEFAULT;
  const DWORD d3dUsage = usage == RU_Dynamic ? D3DUSAGE_DYNAMIC : 0;
  // Direct3D 9 does not accept D3DUSAGE_DYNAMIC in the managed pool, so such a request is moved to
  // system memory.
  if (usage == RU_Dynamic && pool == MP_Managed) {
    GLog.DebugPrintf("WARNING: Dynamic vertex buffer requested as a managed resource. Moving to SYSTEMMEM");
    d3dPool = D3DPOOL_SYSTEMMEM;
  }
  IDirect3DVertexBuffer9* buffer = nullptr;
  if (!out || !iDxRender9 ||
      FAILED(iDxRender9->CreateVertexBuffer(sizeBytes, d3dUsage, fvf, d3dPool, &buffer, nullptr))) {
    mvLogPrintf("WARNING: Failed to create vertex buffer, size %i bytes", static_cast<int>(sizeBytes));
    return false;
  }
  // With nothrow new, an allocation failure returns false, and the Direct3D buffer made just
  // before is released so that no buffer is left without an owner.
  MvD3DVertexBuffer* made = new (std::nothrow) MvD3DVertexBuffer(buffer, fvf, sizeBytes);
  if (!made) {
    buffer->Release();
    mvLogPrintf("WARNING: Failed to create vertex buffer, size %i bytes", static_cast<int>(sizeBytes));
    return false;
  }
  *out = made;
  return true;
}

bool MvD3DRenDev::CreateIndexBuffer(MvIndexBufferBase** out, uint32_t sizeBytes, eIDXFormat format, eMemPool pool) {
  // An unknown format is refused before anything is created.
  if (format != IDX_16 && format != IDX_32) {
    mvLogPrintf("ERROR: Invalid index format passed to MvD3DRenDev::CreateIndexBuffer(..)");
    return false;
  }
  D3DPOOL d3dPool = D3DPOOL_DEFAULT;
  // Default-pool index buffers are dynamic and write-only; the managed and system-memory pools
  // keep dynamic usage but drop D3DUSAGE_WRITEONLY.
  DWORD d3dUsage = D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY;
  if (pool == MP_Managed) {
    d3dPool = D3DPOOL_MANAGED;
    d3dUsage = D3DUSAGE_DYNAMIC;
  } else if (pool == MP_SystemMem) {
    d3dPool = D3DPOOL_SYSTEMMEM;
    d3dUsage = D3DUSAGE_DYNAMIC;
  }
  const D3DFORMAT d3dFormat = format == IDX_32 ? D3DFMT_INDEX32 : D3DFMT_INDEX16;
  IDirect3DIndexBuffer9* buffer = nullptr;
  if (!out || !iDxRender9 ||
      FAILED(iDxRender9->CreateIndexBuffer(sizeBytes, d3dUsage, d3dFormat, d3dPool, &buffer, nullptr))) {
    mvLogPrintf("WARNING: Failed to create index buffer, size %i bytes", static_cast<int>(sizeBytes));
    return false;
  }
  MvD3DIndexBuffer* made = new (std::nothrow) MvD3DIndexBuffer(buffer);
  if (!made) {
    buffer->Release();
    mvLogPrintf("WARNING: Failed to create index buffer, size %i bytes", static_cast<int>(sizeBytes));
    return false;
  }
  // lastIndex -1 marks an empty buffer, so the first Populate writes at offset 0. numIndices is
  // the capacity: 600 bytes give 300 16-bit or 150 32-bit indices.
  made->SetSizeInBytes(sizeBytes);
  made->SetLastIndex(-1);
  made->SetFormat(format);
  made->SetNumIndices(format == IDX_16 ? sizeBytes / 2 : sizeBytes / 4);
  *out = made;
  return true;
}

bool MvD3DRenDev::SetStream(uint32_t stream, uint32_t fvf, MvVertexBufferBase* vb) {
  // The stride comes from the fvf argument alone, and the stream offset is always 0.
  const uint32_t stride = MvD3DStreamStride(fvf);
  if (!vb) {
    GLog.DebugPrintf("ERROR: Attempted to bind NULL vertex buffer to stream %i", static_cast<int>(stream));
    return false;
  }
  if (!iDxRender9 || FAILED(iDxRender9->SetStreamSource(stream, D3DBufferOf(vb), 0, stride))) {
    GLog.DebugPrintf("ERROR: Failure during iDxRender9->SetStreamSource(...)");
    return false;
  }
  return true;
}

// ---- MvD3DRenDev: texture binding --------------------------------------------------

bool MvD3DRenDev::SetTexture(uint32_t textureIndex, eTextureType type, uint32_t stage) {
  const int index = static_cast<int>(textureIndex);
  // Repeating the last binding calls nothing and returns false, which is also the failure result.
  if (index == lastTextureIndex && type == lastTextureType) return false;
  if (!iDxRender9 || !textureMgr) return false;
  // Binds a cached texture; a null interface address binds nothing.
  auto bind = [&](int id, eTextureType cache) -> bool {
    // GetTextureInterface gives the address of the cached interface, and the value behind it is
    // what gets bound. The last index and type are recorded only after Direct3D accepts the
    // texture.
    void** slot = textureMgr->GetTextureInterface(id, cache);
    if (!slot) return false;
    if (FAILED(iDxRender9->SetTexture(stage, static_cast<IDirect3DBaseTexture9*>(
                                                 static_cast<IDirect3DTexture9*>(*slot))))) {
      return false;
    }
    lastTextureIndex = id;
    lastTextureType = cache;
    return true;
  };
  if (type == TT_Static) {
    const int count = textureMgr->CachedTextureCount(TT_Static);
    // An out-of-range static index falls back to texture 0 without a warning: index 12 with 10
    // cached textures binds 0.
    return bind(index >= 0 && index < count ? index : 0, TT_Static);
  }
  if (type == TT_Dynamic) {
    const int count = textureMgr->CachedTextureCount(TT_Dynamic);
    // An out-of-range dynamic index binds static texture 0 instead, and that binding is what gets
    // recorded as the last one.
    if (index < 0 || index >= count) {
      GLog.DebugPrintf("WARNING: Invalid dynamic texture index %i, setting .noshader instead", index);
      return bind(0, TT_Static);
    }
    return bind(index, TT_Dynamic);
  }
  GLog.DebugPrintf("ERROR: MvD3DRenDev::SetTexture(...) was passed an invalid texture type enumeration");
  return false;
}

// ---- MvD3DRenDev: draw calls -------------------------------------------------------

void MvD3DRenDev::SetPassStates(int passIndex, uint32_t flags, bool stageOne) {
  // A draw of the same kind of pass as the one before, with no state
  // changed in between, would only repeat recorded values. Stages 0 and 1
  // are recorded; any other stage is always sent.
  const bool anyFlag = flags != 0;
  const bool secondStage = (flags & PASS_SecondStage) != 0;
  // Key layout: the pass index from bit 3 up, then bit 2 for any flag, bit 1 for the second stage
  // and bit 0 for stage one. Pass 1 with a second-stage flag on the stage-one path gives 8 + 4 + 2
  // + 1 = 15.
  const uint32_t key = static_cast<uint32_t>(passIndex) << 3 | (anyFlag ? 4u : 0u) | (secondStage ? 2u : 0u) |
                       (stageOne ? 1u : 0u);
  const bool recorded = passIndex == 0 || passIndex == 1;
  // Skipped only when stateChanges has not moved since the recorded call and the key is the same.
  if (recorded && passStatesMark == stateChanges && passStatesKey == key) return;
  // The alpha states go to the stage numbered like the pass, so pass 2 writes stage 2.
  if (anyFlag) {
    SetTextureStageState(passIndex, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    SetTextureStageState(passIndex, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    SetTextureStageState(passIndex, D3DTSS_ALPHAARG2, D3DTA_TEXTURE);
  }
  // Only the indexed draw passes stageOne. For second-stage passes it sets stage 1 to a
  // multiply-add of the texture over the current result; otherwise it switches stage 1 off.
  if (stageOne) {
    if (secondStage) {
      SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MULTIPLYADD);
      SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
      SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    } else {
      SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    }
  }
  // An unrecorded pass stores mark 0. Its key holds its own pass index, so it cannot match a later
  // call for pass 0 or 1.
  passStatesMark = recorded ? stateChanges : 0;
  passStatesKey = key;
}

void MvD3DRenDev::BindShader(IDirect3DVertexDeclaration9* declaration, IDirect3DVertexShader9* shader,
                             bool report) {
  if (!iDxRender9) return;
  // Passes of most draws share one declaration and shader: they are sent
  // only when they differ from what this device was last given.
  const bool known = boundShaderDevice == iDxRender9;
  bool ok = true;
  // A device that Reset replaced counts as unknown, so both are sent to the new one even when the
  // pointers match.
  if (!known || declaration != boundDeclaration) {
    if (FAILED(iDxRender9->SetVertexDeclaration(declaration))) {
      ok = false;
      if (report) GLog.DebugPrintf("ERROR: SetVertexDeclaration failed");
    }
  }
  if (!known || shader != boundShader) {
    if (FAILED(iDxRender9->SetVertexShader(shader))) {
      ok = false;
      if (report) GLog.DebugPrintf("ERROR: SetVertexShader failed");
    }
  }
  // After any failure the record is cleared, so the next call sends both again and never rests on
  // a half-applied binding.
  if (ok) {
    boundShaderDevice = iDxRender9;
    boundDeclaration = declaration;
    boundShader = shader;
  } else {
    ForgetBoundShader();
  }
}

namespace {

// The current effector, or null when the id names no effector.
MvD3DEffector* CurrentEffector(MvEffectorMgr* fx, int id) {
  // The id is checked against Num before GetEffector; a null slot or a null entry also gives null.
  if (!fx || id < 0 || static_cast<uint32_t>(id) >= fx->Num()) return nullptr;
  MvEffector** slot = fx->GetEffector(static_cast<uint32_t>(id));
  return slot && *slot ? static_cast<MvD3DEffector*>(*slot) : nullptr;
}

}  // namespace

MvRenderResult MvD3DRenDev::DrawPrimitive(uint32_t primType, MvVertexBufferBase* vb, MvIndexBufferBase* ib,
                                          uint32_t stride, uint32_t fvf, int numVertices, int primCount,
                                          uint32_t baseVertex, uint32_t startIndex) {
  (void)fvf;  // the layout comes from the pass's vertex declaration
  if (!iDxRender9) return E_FAIL;
  IDirect3DVertexBuffer9* vertices = D3DBufferOf(vb);
  IDirect3DIndexBuffer9* indices = ib ? static_cast<MvD3DIndexBuffer*>(ib)->D3DBuffer() : nullptr;
  if (!vertices || !indices) return E_FAIL;
  // The index buffer is bound before the effector is checked, so it stays bound even when the call
  // then returns E_FAIL.
  iDxRender9->SetIndices(indices);
  MvD3DEffector* effector = CurrentEffector(fxMgr, currentEffector);
  if (!effector) return E_FAIL;
  MvD3DRenderPass* pass = nullptr;
  int passIndex = 0;
  // Finds the first non-null pass. The loop increments once more after finding it, so the
  // decrement below recovers its index: with pass 0 null and pass 1 set, the loop ends at 2 and
  // passIndex becomes 1. Only that one pass is drawn.
  for (; passIndex < effector->PassCount() && !pass; ++passIndex) {
    pass = static_cast<MvD3DRenderPass*>(effector->GetPass(passIndex));
  }
  if (!pass) return E_FAIL;
  --passIndex;

  SetAlpha((pass->flags & PASS_AlphaFromDiffuse) != 0);
  SetPassStates(passIndex, pass->flags, true);
  SetTexture(static_cast<uint32_t>(pass->texture), (pass->flags & PASS_DynamicTexture) ? TT_Dynamic : TT_Static, 0);
  BindShader(pass->declaration, pass->shader, true);
  // A failed stream bind is logged, and the draw still goes ahead.
  if (FAILED(iDxRender9->SetStreamSource(0, vertices, 0, stride))) {
    GLog.DebugPrintf("ERROR: SetStreamSource failed");
  }
  const HRESULT drawn =
      iDxRender9->DrawIndexedPrimitive(static_cast<D3DPRIMITIVETYPE>(primType), static_cast<INT>(baseVertex), 0,
                                       static_cast<UINT>(numVertices), startIndex, static_cast<UINT>(primCount));
  // Any failed draw is reported as D3DERR_INVALIDCALL, whatever code Direct3D gave.
  return SUCCEEDED(drawn) ? S_OK : D3DERR_INVALIDCALL;
}

MvRenderResult MvD3DRenDev::DrawPrimitive(uint32_t primType, MvVertexBufferBase* vb, uint32_t stride,
                                          int primCount) {
  if (!iDxRender9) return E_FAIL;
  IDirect3DVertexBuffer9* vertices = D3DBufferOf(vb);
  if (!vertices) return E_FAIL;
  MvD3DEffector* effector = CurrentEffector(fxMgr, currentEffector);
  if (!effector) return E_FAIL;
  // Tries the passes in order and returns after the first draw that succeeds, so at most one pass
  // is drawn. A failed draw moves on to the next pass and its states, and E_FAIL comes only when
  // no pass draws.
  for (int i = 0; i < effector->PassCount(); ++i) {
    MvD3DRenderPass* pass = static_cast<MvD3DRenderPass*>(effector->GetPass(i));
    if (!pass) continue;
    SetAlpha((pass->flags & PASS_AlphaFromDiffuse) != 0);
    SetPassStates(i, pass->flags, false);
    SetTexture(static_cast<uint32_t>(pass->texture), (pass->flags & PASS_DynamicTexture) ? TT_Dynamic : TT_Static,
               0);
    BindShader(pass->declaration, pass->shader, false);
    iDxRender9->SetStreamSource(0, vertices, 0, stride);
    if (SUCCEEDED(iDxRender9->DrawPrimitive(static_cast<D3DPRIMITIVETYPE>(primType), 0,
                                            static_cast<UINT>(primCount)))) {
      return S_OK;
    }
  }
  return E_FAIL;
}

bool MvD3DRenDev::Draw3DLine(MvVector* from, MvVector* to, MvARGB colour) {
  // Blending is on only for partly transparent colours; alpha 0 and alpha 255 both draw without
  // it.
  SetAlpha(colour.a != 0 && colour.a != 255);
  // Runs before the checks below, so it applies even when the call returns false.
  SetTransform(nullptr);
  if (!iDxRender9 || !from || !to || !lineVB) return false;
  // Stage 0 colour is turned off for the line and set to modulate at the end, which is a fixed
  // value and not whatever was set before the call.
  SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DISABLE);
  const uint32_t packed = colour.GetDWORD();
  const LineVertex line[2] = {{from->x, from->y, from->z, packed}, {to->x, to->y, to->z, packed}};
  uint8_t bytes[sizeof(line)];
  std::memcpy(bytes, line, sizeof(line));
  // Both vertices, 32 bytes in all, are written at offset 0 on every call.
  lineVB->Populate(0, bytes, sizeof(bytes));
  SetEffector(FX_Shader3dLine);
  // One D3DPT_LINELIST primitive is the single line between the two vertices, drawn through the
  // 3D-line effector set just before.
  DrawPrimitive(D3DPT_LINELIST, lineVB, sizeof(LineVertex), 1);
  SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  return true;
}
