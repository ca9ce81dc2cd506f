// Values and records of the software Direct3D 9 device: formats, states,
// capability bits, result codes and the plain records that callers fill.
// Numbers are those of the Direct3D 9 interface, so code written against it
// compiles and behaves unchanged. Only what the render plug-in uses (and what
// the device needs to describe itself) is declared.
#pragma once

#include <cstdint>

#include "platform/win32/win32_types.h"

// Exactly 32 bits and signed, as Direct3D 9 declares it; D3DLOCKED_RECT::Pitch uses it.
typedef int32_t INT;
typedef DWORD D3DCOLOR;
typedef uint64_t UINT64;

// ---- Result codes ------------------------------------------------------------
// HRESULT is a signed 32-bit value: every failure is negative.
#ifndef S_OK
#define S_OK (static_cast<HRESULT>(0))
#endif
#ifndef E_FAIL
#define E_FAIL (static_cast<HRESULT>(0x80004005u))
#endif
#ifndef E_OUTOFMEMORY
#define E_OUTOFMEMORY (static_cast<HRESULT>(0x8007000Eu))
#endif
#ifndef E_INVALIDARG
#define E_INVALIDARG (static_cast<HRESULT>(0x80070057u))
#endif
#ifndef SUCCEEDED
// Tests only the sign. S_OK, D3D_OK and any value with the top bit clear succeed, while each code
// below with its top bit set, such as D3DERR_INVALIDCALL, turns negative once cast to HRESULT and
// fails.
#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#endif
#ifndef FAILED
// The exact opposite of SUCCEEDED for every value, so either macro alone sorts any result.
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)
#endif

// The Direct3D name for S_OK; both are 0.
#define D3D_OK (static_cast<HRESULT>(0))
#define D3DERR_OUTOFVIDEOMEMORY (static_cast<HRESULT>(0x8876017Cu))
#define D3DERR_DEVICELOST (static_cast<HRESULT>(0x88760868u))
#define D3DERR_DEVICENOTRESET (static_cast<HRESULT>(0x88760869u))
#define D3DERR_NOTAVAILABLE (static_cast<HRESULT>(0x8876086Au))
#define D3DERR_INVALIDCALL (static_cast<HRESULT>(0x8876086Cu))

// Version of the interface callers ask for; 31 and 32 are both accepted.
#define D3D_SDK_VERSION 31
// Adapter ordinals count from 0, so this names the first adapter.
#define D3DADAPTER_DEFAULT 0

// ---- Formats -----------------------------------------------------------------
#define MAKEFOURCC(a, b, c, d)                                            \
  (static_cast<DWORD>(static_cast<BYTE>(a)) |                             \
   (static_cast<DWORD>(static_cast<BYTE>(b)) << 8) |                      \
   (static_cast<DWORD>(static_cast<BYTE>(c)) << 16) |                     \
   (static_cast<DWORD>(static_cast<BYTE>(d)) << 24))

// Numbers follow Direct3D 9: plain formats take small numbers, depth formats start at 70, buffer
// formats start at 100, and compressed or packed-video formats use four-character codes.
enum D3DFORMAT : DWORD {
  D3DFMT_UNKNOWN = 0,
  D3DFMT_R8G8B8 = 20,
  D3DFMT_A8R8G8B8 = 21,
  D3DFMT_X8R8G8B8 = 22,
  D3DFMT_R5G6B5 = 23,
  D3DFMT_X1R5G5B5 = 24,
  D3DFMT_A1R5G5B5 = 25,
  D3DFMT_A4R4G4B4 = 26,
  D3DFMT_R3G3B2 = 27,
  D3DFMT_A8 = 28,
  D3DFMT_A8R3G3B2 = 29,
  D3DFMT_X4R4G4B4 = 30,
  D3DFMT_A2R10G10B10 = 35,
  D3DFMT_A8P8 = 40,
  D3DFMT_P8 = 41,
  D3DFMT_L8 = 50,
  D3DFMT_A8L8 = 51,
  D3DFMT_A4L4 = 52,
  D3DFMT_V8U8 = 60,
  D3DFMT_L6V5U5 = 61,
  D3DFMT_X8L8V8U8 = 62,
  D3DFMT_Q8W8V8U8 = 63,
  D3DFMT_V16U16 = 64,
  D3DFMT_D16_LOCKABLE = 70,
  D3DFMT_D32 = 71,
  D3DFMT_D15S1 = 73,
  D3DFMT_D24S8 = 75,
  D3DFMT_D24X8 = 77,
  D3DFMT_D24X4S4 = 79,
  D3DFMT_D16 = 80,
  D3DFMT_VERTEXDATA = 100,
  D3DFMT_INDEX16 = 101,
  D3DFMT_INDEX32 = 102,
  // MAKEFOURCC puts the first character in the lowest byte: 'U' in bits 0 to 7 and the last 'Y' in
  // bits 24 to 31.
  D3DFMT_UYVY = MAKEFOURCC('U', 'Y', 'V', 'Y'),
  D3DFMT_YUY2 = MAKEFOURCC('Y', 'U', 'Y', '2'),
  D3DFMT_DXT1 = MAKEFOURCC('D', 'X', 'T', '1'),
  D3DFMT_DXT2 = MAKEFOURCC('D', 'X', 'T', '2'),
  D3DFMT_DXT3 = MAKEFOURCC('D', 'X', 'T', '3'),
  D3DFMT_DXT4 = MAKEFOURCC('D', 'X', 'T', '4'),
  D3DFMT_DXT5 = MAKEFOURCC('D', 'X', 'T', '5'),
};

// ---- Device, resource and lock values -------------------------------------------
enum D3DDEVTYPE : DWORD {
  D3DDEVTYPE_HAL = 1,
  D3DDEVTYPE_REF = 2,
  D3DDEVTYPE_SW = 3,
};

enum D3DPOOL : DWORD {
  D3DPOOL_DEFAULT = 0,
  D3DPOOL_MANAGED = 1,
  D3DPOOL_SYSTEMMEM = 2,
  D3DPOOL_SCRATCH = 3,
};

// Only four resource kinds are declared; GetType of Surface, Texture, VertexBuffer and IndexBuffer
// returns these four in that order.
enum D3DRESOURCETYPE : DWORD {
  D3DRTYPE_SURFACE = 1,
  D3DRTYPE_TEXTURE = 3,
  D3DRTYPE_VERTEXBUFFER = 6,
  D3DRTYPE_INDEXBUFFER = 7,
};

enum D3DMULTISAMPLE_TYPE : DWORD {
  D3DMULTISAMPLE_NONE = 0,
};

enum D3DSWAPEFFECT : DWORD {
  D3DSWAPEFFECT_DISCARD = 1,
  D3DSWAPEFFECT_FLIP = 2,
  D3DSWAPEFFECT_COPY = 3,
};

enum D3DBACKBUFFER_TYPE : DWORD {
  D3DBACKBUFFER_TYPE_MONO = 0,
};

// In Direct3D 9 a draw of n primitives reads n vertices for points, 2n for lines, n + 1 for a line
// strip, 3n for a triangle list and n + 2 for a strip or fan.
enum D3DPRIMITIVETYPE : DWORD {
  D3DPT_POINTLIST = 1,
  D3DPT_LINELIST = 2,
  D3DPT_LINESTRIP = 3,
  D3DPT_TRIANGLELIST = 4,
  D3DPT_TRIANGLESTRIP = 5,
  D3DPT_TRIANGLEFAN = 6,
};

// Usage bits are ORed together; 0 asks for none of them.
#define D3DUSAGE_RENDERTARGET 0x00000001u
#define D3DUSAGE_DEPTHSTENCIL 0x00000002u
#define D3DUSAGE_WRITEONLY 0x00000008u
#define D3DUSAGE_DYNAMIC 0x00000200u

// Lock flags; VertexBuffer::Lock and IndexBuffer::Lock do not pass them on to BufferMemory::Lock.
#define D3DLOCK_READONLY 0x00000010u
#define D3DLOCK_NOSYSLOCK 0x00000800u
#define D3DLOCK_NOOVERWRITE 0x00001000u
#define D3DLOCK_DISCARD 0x00002000u

// Behaviour flags given when the device is created, ORed together.
#define D3DCREATE_FPU_PRESERVE 0x00000002u
#define D3DCREATE_MULTITHREADED 0x00000004u
#define D3DCREATE_PUREDEVICE 0x00000010u
#define D3DCREATE_SOFTWARE_VERTEXPROCESSING 0x00000020u
#define D3DCREATE_HARDWARE_VERTEXPROCESSING 0x00000040u
#define D3DCREATE_MIXED_VERTEXPROCESSING 0x00000080u

#define D3DENUM_WHQL_LEVEL 0x00000002u

// In Direct3D 9, DEFAULT and ONE wait for one refresh per present, while IMMEDIATE, the top bit,
// does not wait.
#define D3DPRESENT_INTERVAL_DEFAULT 0x00000000u
#define D3DPRESENT_INTERVAL_ONE 0x00000001u
#define D3DPRESENT_INTERVAL_IMMEDIATE 0x80000000u

// Clear flags combine: TARGET | ZBUFFER, which is 3, clears colour and depth together.
#define D3DCLEAR_TARGET 0x00000001u
#define D3DCLEAR_ZBUFFER 0x00000002u
#define D3DCLEAR_STENCIL 0x00000004u

// ---- Render states -------------------------------------------------------------
enum D3DRENDERSTATETYPE : DWORD {
  // Keys of SetRenderState; the gaps in the numbering are states this header leaves out.
  D3DRS_ZENABLE = 7,
  D3DRS_ZWRITEENABLE = 14,
  D3DRS_ALPHATESTENABLE = 15,
  D3DRS_SRCBLEND = 19,
  D3DRS_DESTBLEND = 20,
  D3DRS_CULLMODE = 22,
  D3DRS_ZFUNC = 23,
  D3DRS_ALPHAREF = 24,
  D3DRS_ALPHAFUNC = 25,
  D3DRS_ALPHABLENDENABLE = 27,
  D3DRS_LIGHTING = 137,
};

// Values of D3DRS_ZENABLE; USEW asks for a depth test on w instead of z, which the WBUFFER raster
// capability bit advertises.
enum D3DZBUFFERTYPE : DWORD {
  D3DZB_FALSE = 0,
  D3DZB_TRUE = 1,
  D3DZB_USEW = 2,
};

// Values of D3DRS_CULLMODE; NONE is 1, not 0, so a zeroed state matches none of these values.
enum D3DCULL : DWORD {
  D3DCULL_NONE = 1,
  D3DCULL_CW = 2,
  D3DCULL_CCW = 3,
};

// Tests for ZFUNC and ALPHAFUNC; LESS passes when the incoming value is below the stored or
// reference value.
enum D3DCMPFUNC : DWORD {
  D3DCMP_NEVER = 1,
  D3DCMP_LESS = 2,
  D3DCMP_EQUAL = 3,
  D3DCMP_LESSEQUAL = 4,
  D3DCMP_GREATER = 5,
  D3DCMP_NOTEQUAL = 6,
  D3DCMP_GREATEREQUAL = 7,
  D3DCMP_ALWAYS = 8,
};

// Factors for SRCBLEND and DESTBLEND; each INV value is one minus its partner, so INVSRCALPHA with
// a source alpha of 0.25 weights by 0.75.
enum D3DBLEND : DWORD {
  D3DBLEND_ZERO = 1,
  D3DBLEND_ONE = 2,
  D3DBLEND_SRCCOLOR = 3,
  D3DBLEND_INVSRCCOLOR = 4,
  D3DBLEND_SRCALPHA = 5,
  D3DBLEND_INVSRCALPHA = 6,
  D3DBLEND_DESTALPHA = 7,
  D3DBLEND_INVDESTALPHA = 8,
  D3DBLEND_DESTCOLOR = 9,
  D3DBLEND_INVDESTCOLOR = 10,
};

// ---- Texture stages and samplers ----------------------------------------------------
enum D3DTEXTURESTAGESTATETYPE : DWORD {
  D3DTSS_COLOROP = 1,
  D3DTSS_COLORARG1 = 2,
  D3DTSS_COLORARG2 = 3,
  D3DTSS_ALPHAOP = 4,
  D3DTSS_ALPHAARG1 = 5,
  D3DTSS_ALPHAARG2 = 6,
  D3DTSS_BUMPENVMAT00 = 7,
  D3DTSS_BUMPENVMAT01 = 8,
  D3DTSS_BUMPENVMAT10 = 9,
  D3DTSS_BUMPENVMAT11 = 10,
  D3DTSS_TEXCOORDINDEX = 11,
  D3DTSS_BUMPENVLSCALE = 22,
  D3DTSS_BUMPENVLOFFSET = 23,
  D3DTSS_COLORARG0 = 26,
  D3DTSS_ALPHAARG0 = 27,
};

enum D3DTEXTUREOP : DWORD {
  D3DTOP_DISABLE = 1,
  D3DTOP_SELECTARG1 = 2,
  D3DTOP_SELECTARG2 = 3,
  D3DTOP_MODULATE = 4,
  D3DTOP_ADD = 7,
  D3DTOP_BUMPENVMAP = 22,
  D3DTOP_BUMPENVMAPLUMINANCE = 23,
  D3DTOP_MULTIPLYADD = 25,
};

// Stage arguments.
#define D3DTA_DIFFUSE 0x00000000u
#define D3DTA_CURRENT 0x00000001u
#define D3DTA_TEXTURE 0x00000002u

// Keys of SetSamplerState; in Direct3D 9, MIPMAPLODBIAS carries the bits of a float in its DWORD.
enum D3DSAMPLERSTATETYPE : DWORD {
  D3DSAMP_ADDRESSU = 1,
  D3DSAMP_ADDRESSV = 2,
  D3DSAMP_MAGFILTER = 5,
  D3DSAMP_MINFILTER = 6,
  D3DSAMP_MIPFILTER = 7,
  D3DSAMP_MIPMAPLODBIAS = 8,
};

// WRAP repeats coordinates, so 1.25 samples as 0.25; CLAMP holds them at the edge texel.
enum D3DTEXTUREADDRESS : DWORD {
  D3DTADDRESS_WRAP = 1,
  D3DTADDRESS_CLAMP = 3,
};

// NONE as a MIPFILTER value turns mipmapping off.
enum D3DTEXTUREFILTERTYPE : DWORD {
  D3DTEXF_NONE = 0,
  D3DTEXF_POINT = 1,
  D3DTEXF_LINEAR = 2,
};

// ---- Transforms (stored only: drawing always goes through vertex shaders) ----------
enum D3DTRANSFORMSTATETYPE : DWORD {
  D3DTS_VIEW = 2,
  D3DTS_PROJECTION = 3,
  // WORLD is the first world matrix; in Direct3D 9 the world matrices run upward from 256.
  D3DTS_WORLD = 256,
};

// ---- Capability bits -------------------------------------------------------------
#define D3DDEVCAPS_HWTRANSFORMANDLIGHT 0x00010000u
#define D3DDEVCAPS_PUREDEVICE 0x00100000u

#define D3DPRASTERCAPS_WBUFFER 0x00040000u

#define D3DPBLENDCAPS_ZERO 0x00000001u
#define D3DPBLENDCAPS_ONE 0x00000002u
#define D3DPBLENDCAPS_SRCCOLOR 0x00000004u
#define D3DPBLENDCAPS_INVSRCCOLOR 0x00000008u
#define D3DPBLENDCAPS_SRCALPHA 0x00000010u
#define D3DPBLENDCAPS_INVSRCALPHA 0x00000020u
#define D3DPBLENDCAPS_DESTALPHA 0x00000040u
#define D3DPBLENDCAPS_INVDESTALPHA 0x00000080u
#define D3DPBLENDCAPS_DESTCOLOR 0x00000100u
#define D3DPBLENDCAPS_INVDESTCOLOR 0x00000200u

#define D3DPTEXTURECAPS_PERSPECTIVE 0x00000001u
// Set when texture sides must be powers of two.
#define D3DPTEXTURECAPS_POW2 0x00000002u
#define D3DPTEXTURECAPS_ALPHA 0x00000004u
#define D3DPTEXTURECAPS_MIPMAP 0x00004000u

#define D3DPTFILTERCAPS_MINFPOINT 0x00000100u
#define D3DPTFILTERCAPS_MINFLINEAR 0x00000200u
#define D3DPTFILTERCAPS_MIPFPOINT 0x00010000u
#define D3DPTFILTERCAPS_MIPFLINEAR 0x00020000u
#define D3DPTFILTERCAPS_MAGFPOINT 0x01000000u
#define D3DPTFILTERCAPS_MAGFLINEAR 0x02000000u

#define D3DTEXOPCAPS_DISABLE 0x00000001u
#define D3DTEXOPCAPS_SELECTARG1 0x00000002u
#define D3DTEXOPCAPS_SELECTARG2 0x00000004u
#define D3DTEXOPCAPS_MODULATE 0x00000008u
#define D3DTEXOPCAPS_ADD 0x00000040u
#define D3DTEXOPCAPS_BUMPENVMAP 0x00200000u
#define D3DTEXOPCAPS_BUMPENVMAPLUMINANCE 0x00400000u
#define D3DTEXOPCAPS_MULTIPLYADD 0x01000000u

// Version tokens: D3DVS_VERSION(1, 1) is 0xFFFE0000 | 0x100 | 1 = 0xFFFE0101, the first token of
// each stream that vs11::Assemble writes.
#define D3DVS_VERSION(major, minor) (0xFFFE0000u | ((major) << 8) | (minor))
#define D3DPS_VERSION(major, minor) (0xFFFF0000u | ((major) << 8) | (minor))

// ---- Flexible vertex format bits (recorded with a buffer; layouts come from
// vertex declarations) ---------------------------------------------------------------
#define D3DFVF_XYZ 0x002u
#define D3DFVF_XYZRHW 0x004u
#define D3DFVF_NORMAL 0x010u
#define D3DFVF_DIFFUSE 0x040u
#define D3DFVF_TEX1 0x100u
#define D3DFVF_TEX2 0x200u

// ---- Vertex declarations ---------------------------------------------------------
enum D3DDECLTYPE : BYTE {
  D3DDECLTYPE_FLOAT1 = 0,
  D3DDECLTYPE_FLOAT2 = 1,
  D3DDECLTYPE_FLOAT3 = 2,
  D3DDECLTYPE_FLOAT4 = 3,
  D3DDECLTYPE_D3DCOLOR = 4,
  // Marks the closing D3DDECL_END element, not a data element.
  D3DDECLTYPE_UNUSED = 17,
};

enum D3DDECLMETHOD : BYTE {
  D3DDECLMETHOD_DEFAULT = 0,
};

enum D3DDECLUSAGE : BYTE {
  D3DDECLUSAGE_POSITION = 0,
  D3DDECLUSAGE_BLENDWEIGHT = 1,
  D3DDECLUSAGE_BLENDINDICES = 2,
  D3DDECLUSAGE_NORMAL = 3,
  D3DDECLUSAGE_PSIZE = 4,
  D3DDECLUSAGE_TEXCOORD = 5,
  D3DDECLUSAGE_TANGENT = 6,
  D3DDECLUSAGE_BINORMAL = 7,
  D3DDECLUSAGE_TESSFACTOR = 8,
  D3DDECLUSAGE_POSITIONT = 9,
  D3DDECLUSAGE_COLOR = 10,
  D3DDECLUSAGE_FOG = 11,
  D3DDECLUSAGE_DEPTH = 12,
  D3DDECLUSAGE_SAMPLE = 13,
};

// One element of a vertex declaration: 8 bytes, as callers build arrays of it.
struct D3DVERTEXELEMENT9 {
  // D3DDECL_END sets Stream to 0xFF; for other elements Offset is the byte offset of the element
  // inside one vertex of that stream.
  WORD Stream;
  WORD Offset;
  BYTE Type;
  BYTE Method;
  BYTE Usage;
  BYTE UsageIndex;
};
// 2 + 2 + 1 + 1 + 1 + 1 = 8 bytes with no padding, matching the arrays callers build.
static_assert(sizeof(D3DVERTEXELEMENT9) == 8, "vertex element is 8 bytes");

// The element that ends every declaration.
#define D3DDECL_END() \
  { 0xFF, 0, D3DDECLTYPE_UNUSED, 0, 0, 0 }

// ---- Records ---------------------------------------------------------------------
struct D3DDISPLAYMODE {
  UINT Width;
  UINT Height;
  UINT RefreshRate;
  D3DFORMAT Format;
};

struct D3DADAPTER_IDENTIFIER9 {
  char Driver[512];
  char Description[512];
  char DeviceName[32];
  DWORD VendorId;
  DWORD DeviceId;
  DWORD SubSysId;
  DWORD Revision;
  DWORD WHQLLevel;
};

struct D3DPRESENT_PARAMETERS {
  UINT BackBufferWidth;
  UINT BackBufferHeight;
  D3DFORMAT BackBufferFormat;
  UINT BackBufferCount;
  D3DMULTISAMPLE_TYPE MultiSampleType;
  DWORD MultiSampleQuality;
  D3DSWAPEFFECT SwapEffect;
  HWND hDeviceWindow;
  BOOL Windowed;
  BOOL EnableAutoDepthStencil;
  D3DFORMAT AutoDepthStencilFormat;
  DWORD Flags;
  UINT FullScreen_RefreshRateInHz;
  UINT PresentationInterval;
};

struct D3DSURFACE_DESC {
  D3DFORMAT Format;
  D3DRESOURCETYPE Type;
  DWORD Usage;
  D3DPOOL Pool;
  D3DMULTISAMPLE_TYPE MultiSampleType;
  DWORD MultiSampleQuality;
  UINT Width;
  UINT Height;
};

struct D3DLOCKED_RECT {
  // Bytes from one row to the next, signed as in Direct3D 9; for 32-bit pixels with no row padding
  // it is 4 × width.
  INT Pitch;
  void* pBits;
};

struct D3DRECT {
  LONG x1;
  LONG y1;
  LONG x2;
  LONG y2;
};

struct D3DVIEWPORT9 {
  DWORD X;
  DWORD Y;
  DWORD Width;
  DWORD Height;
  // MinZ and MaxZ map the 0 to 1 depth range of clip space onto this range of the depth buffer.
  float MinZ;
  float MaxZ;
};

// Row-major 4 x 4 matrix, row-vector convention: m[row][column].
struct D3DMATRIX {
  // With row vectors a point p becomes p × M, so a translation sits in m[3][0], m[3][1] and
  // m[3][2].
  float m[4][4];
};

// Capabilities of the adapter and device; the fields the plug-in reads.
struct D3DCAPS9 {
  D3DDEVTYPE DeviceType;
  UINT AdapterOrdinal;
  DWORD DevCaps;
  DWORD RasterCaps;
  DWORD SrcBlendCaps;
  DWORD DestBlendCaps;
  DWORD TextureCaps;
  DWORD TextureFilterCaps;
  DWORD MaxTextureWidth;
  DWORD MaxTextureHeight;
  DWORD TextureOpCaps;
  DWORD FVFCaps;
  DWORD MaxTextureBlendStages;
  DWORD MaxSimultaneousTextures;
  DWORD MaxActiveLights;
  DWORD MaxStreams;
  // Holds a value built with D3DVS_VERSION, just as PixelShaderVersion holds one built with
  // D3DPS_VERSION.
  DWORD VertexShaderVersion;
  DWORD MaxVertexShaderConst;
  DWORD PixelShaderVersion;
};

// Only declared, so it can be used only through pointers.
struct RGNDATA;
