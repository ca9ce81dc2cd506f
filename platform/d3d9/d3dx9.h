// The D3DX 9 helpers of the software device: textures from image files,
// surfaces saved as BMP, vs.1.1 shader assembly and the matrix functions.
// Paths are the system's (backslashes, any letter case); they are mapped to
// host paths here.
#pragma once

#include "platform/d3d9/d3d9.h"

#define D3DXERR_INVALIDDATA (static_cast<HRESULT>(0x88760B59u))

// A 4 x 4 matrix, row-major with row vectors (as D3DMATRIX).
struct D3DXMATRIX : public D3DMATRIX {
  float& operator()(UINT row, UINT column) { return m[row][column]; }
  float operator()(UINT row, UINT column) const { return m[row][column]; }
};

enum D3DXIMAGE_FILEFORMAT : DWORD {
  D3DXIFF_BMP = 0,
  D3DXIFF_JPG = 1,
  D3DXIFF_TGA = 2,
  D3DXIFF_PNG = 3,
  D3DXIFF_DDS = 4,
};

struct PALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
};

struct D3DXMACRO {
  const char* Name;
  const char* Definition;
};

// Include handlers are never used: the assembler has no include statement.
class ID3DXInclude;
typedef ID3DXInclude* LPD3DXINCLUDE;

// Holds assembled code or a zero-terminated error text.
class ID3DXBuffer : public IUnknown {
 public:
  virtual void* GetBufferPointer() = 0;
  virtual DWORD GetBufferSize() = 0;
};
typedef ID3DXBuffer* LPD3DXBUFFER;

// Loads a BMP, JPEG, PNG, TGA or DDS file (block-compressed DXT1 to DXT5
// included) into a managed texture with a full mip chain, A8R8G8B8 when the
// image has alpha, else X8R8G8B8 (whose alpha reads 1). A missing file or
// one that does not decode gives a negative result, as does anything that
// is not a regular file (never opened so that it could block: "D3DX
// stand-in: <path> refused: not a regular file"); a file that is refused
// (malformed, too large, or with less pixel data than its header declares)
// also writes the log line "D3DX stand-in: <path> refused as <format>:
// <reason>". Decoded images are kept by file (see d3dx9_image_cache.h): a
// file loaded again unchanged, as after a device reset, is not decoded
// again.
HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice9* device, const char* path,
                                   IDirect3DTexture9** texture);

// Writes an A8R8G8B8 or X8R8G8B8 surface (or rect of it) as a 24-bit BMP;
// BMP is the only file format written. The picture goes into a new file
// beside path that replaces path only when it is whole and on disk
// (w32CreateReplacementFile): a failed write gives E_FAIL, with errno set,
// and leaves any file at path as it was; so does a file at path without
// any write bit (EACCES), which is never replaced.
HRESULT D3DXSaveSurfaceToFileA(const char* path, D3DXIMAGE_FILEFORMAT format,
                               IDirect3DSurface9* surface, const PALETTEENTRY* palette,
                               const RECT* rect);

// Assembles vs.1.1 text into code for CreateVertexShader. On failure the
// result is negative and *errors (when asked for) holds the message, which
// names the line. Defines are not supported; flags are ignored.
HRESULT D3DXAssembleShader(const char* source, UINT sourceLength, const D3DXMACRO* defines,
                           LPD3DXINCLUDE include, DWORD flags, LPD3DXBUFFER* shader,
                           LPD3DXBUFFER* errors);

// out = a x b; out may be a or b.
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b);
// out may be m.
D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* m);
// Rotation by angle radians about the z axis (row vectors).
D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle);
