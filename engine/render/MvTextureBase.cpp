// Engine-side bodies of the texture and buffer interfaces: texel access of a
// locked texture and the vertex size of a vertex format.
#include "engine/render/MvTextureBase.h"

#include <cstddef>

#include "core/MvLogFile.h"

MvTextureMgrBase::~MvTextureMgrBase() {}

MvTextureBase::~MvTextureBase() {}

bool MvTextureBase::TexelInside(int x, int y) const {
  // The sign tests come first, so a negative coordinate is refused rather than turning into a huge
  // unsigned value.
  if (x >= 0 && y >= 0 && static_cast<uint32_t>(x) < width && static_cast<uint32_t>(y) < height) return true;
  GLog.printf("ERROR: Texel (%i, %i) is outside the %u x %u texture", x, y, width, height);
  return false;
}

MvARGB MvTextureBase::GetTexel(int x, int y) {
  if (!locked || !texels) {
    GLog.printf("ERROR: Failed to access texture; not locked");
    return MvARGB(0, 0, 0, 0);
  }
  if (!TexelInside(x, y)) return MvARGB(0, 0, 0, 0);
  // The offset is computed in size_t so that width x y does not overflow 32 bits on large
  // textures.
  return MvARGB(texels[static_cast<size_t>(width) * static_cast<size_t>(y) + static_cast<size_t>(x)]);
}

bool MvTextureBase::SetTexel(int x, int y, MvARGB colour) {
  // Checked first, so that a refused texel neither locks nor writes.
  if (!TexelInside(x, y)) return false;
  if (!locked) {
    // The returned pointer is not needed: a successful lock sets locked and texels, and the
    // texture stays locked afterwards.
    Access(0);
    if (!locked) {
      GLog.printf("ERROR: Failed to access dynamic texture for alteration");
      return false;
    }
  }
  if (!texels) {
    GLog.printf("ERROR: Failed to access dynamic texture for alteration");
    return false;
  }
  texels[static_cast<size_t>(width) * static_cast<size_t>(y) + static_cast<size_t>(x)] = colour.GetDWORD();
  return true;
}

MvVertexBufferBase::~MvVertexBufferBase() {}

// Adds the size of each flagged component: a transformed position with colour and one coordinate
// pair gives 16 + 4 + 8 = 28 bytes, the MvSpriteVertex size; no known flags gives 0.
uint32_t MvVertexBufferBase::VertexSize(uint32_t fvf) {
  uint32_t size = 0;
  if (fvf & MVFVF_XYZ) size += 12;
  if (fvf & MVFVF_XYZRHW) size += 16;
  if (fvf & MVFVF_NORMAL) size += 12;
  if (fvf & MVFVF_DIFFUSE) size += 4;
  if (fvf & MVFVF_TEX1) size += 8;
  if (fvf & MVFVF_TEX2) size += 16;
  return size;
}

MvIndexBufferBase::~MvIndexBufferBase() {}
