/*
 * Support code for Direct3D 9 tests: vertex shader assembly sources, vertex declarations, a
 * temporary directory, file byte I/O and the DeviceTest fixture. SetUp creates a windowed HAL
 * device with a depth buffer and opens a scene. Shader, Declaration and Buffer record every object
 * they create in owned_, and TearDown releases those before the device, so that the device's last
 * Release can return zero. DrawScreen and DrawClip combine these helpers into a single draw call,
 * and Pixels and Pixel read the back buffer back for checking.
 */
#include "d3d9/d3d9_support.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

namespace d3d9test {

// Transforms position by the matrix in c4-c7, then by the one in c0-c3, and passes color and
// texcoord 0 through.
const char* const kTextDefault =
    "vs.1.1\ndcl_position v0\ndcl_color0 v1\ndcl_texcoord0 v8\nm4x4 r0, v0, c4\n"
    "m4x4 oPos, r0, c0\nmov oD0, v1\nmov oT0, v8\n";
// Position goes through only c0-c3, and color passes through; there is no texcoord output.
const char* const kTextLine =
    "vs.1.1\ndcl_position v0\ndcl_color0 v1\nm4x4 oPos, v0, c0\nmov oD0, v1\n";
// Position is copied unchanged, so it suits pretransformed screen-space vertices such as those
// from ScreenDeclaration.
const char* const kTextSprite =
    "vs.1.1\ndcl_position0 v0\ndcl_color0 v1\ndcl_texcoord0 v8\nmov oPos,v0\nmov oD0, v1\n"
    "mov oT0, v8\n";
// Diffuse becomes (c8.x - min(d / c10.x, c8.x)) * c11, where d is the distance from c9 to the
// c4-c7 transformed position; rsq followed by rcp turns the squared length into d. Alpha is c8.x.
const char* const kTextLit =
    "vs.1.1\ndcl_position v0\ndcl_normal v1\ndcl_color0 v2\ndcl_texcoord0 v8\n"
    "m4x4 r0, v0, c4\nm4x4 r1, r0, c0\nmov oPos, r1\nsub r1.xyz, c9, r0.xyz\n"
    "dp3 r1, r1, r1\nrsq r2, r1\nrcp r2, r2\nrcp r3, c10.x\nmul r4, r2, r3\n"
    "min r5.x, r4.x, c8.x\nsub r5.xyz, c8.x, r5.x\nmul r6.xyz, r5.xyz, c11.xyz\n"
    "mov oD0.xyz, r6.xyz\nmov oD0.w, c8.x\nmov  oT0 , v8\n";

// Each of the nine sources writes oPos from c0-c3. They differ in inputs and in how oD0 and
// oT0-oT2 are built, using normals dotted with c11 or c12 and view vectors from c13.
const char* const kTestQuadTexts[9] = {
    "vs_1_1\ndcl_position v0\ndcl_color0 v1\nm4x4 oPos, v0, c0\nmov oD0, v1\n",
    "vs_1_1\ndcl_position v0\ndcl_color0 v1\ndcl_texcoord0 v8\nm4x4 oPos, v0, c0\n"
    "mov oD0, v1\nmov oT0, v8\n",
    "vs_1_1\ndcl_position v0\ndcl_normal v1\ndcl_color0 v2\ndcl_texcoord0 v8\n"
    "m4x4 oPos, v0, c0\ndp3  r0, v1, c11\nmul  oD0, r0.x, v2\nmov oT0, v8\n",
    "vs_1_1\ndcl_position v0\ndcl_color0 v1\ndcl_normal v2\ndcl_texcoord0 v3\n"
    "m4x4 oPos, v0, c0\ndp3  r0, v2, c12\nmul  r1, r0, c11\nmul r2, r0, v1\n"
    "add oD0, r1, r2\nadd r3, v3, c10\nmov  oT0, r3\n",
    "vs_1_1\ndcl_position v0\ndcl_color0 v1\ndcl_normal v2\ndcl_texcoord0 v3\n"
    "m4x4 oPos, v0, c0\ndp3  r0, v2, c12\nmul  r1, r0, c11\nmul r2, r0, v1\n"
    "add oD0, r1, r2\nmul r3, v3, c6\nm4x4 r4, r3, c8\nadd r4, r4, c7\nmov  oT0, r4\n",
    "vs_1_1\ndcl_position v0\ndcl_color0 v1\ndcl_normal v2\ndcl_texcoord0 v3\n"
    "dcl_texcoord1 v4\nm4x4 oPos, v0, c0\ndp3  r0, v2, c12\nmul  r1, r0, c11\n"
    "mul r2, r0, v1\nadd oD0, r1, r2\nmov  oT0, v3\nadd r3, v4, c7\nmov  oT1, r3\n",
    "vs_1_1\ndcl_position v0\ndcl_color0 v1\ndcl_normal v2\ndcl_texcoord0 v3\n"
    "m4x4 oPos, v0, c0\ndp3  r0, v2, c12\nmul  r1, r0, c11\nmul r2, r0, v1\n"
    "add oD0, r1, r2\nadd r3, v0, -c13\ndp3 r3.w, r3, r3\nrsq r3.w, r3.w\n"
    "mul r3, r3, r3.w\nm4x4 r4, r3, c4\nmov  oT0, v3\nmov  oT1, r4\n",
    "vs_1_1\ndcl_position v0\ndcl_color0 v1\ndcl_normal v2\ndcl_texcoord0 v3\n"
    "m4x4 oPos, v0, c0\ndp3  r0, v2, c12\nmul  r1, r0, c11\nmul r2, r0, v1\n"
    "add oD0, r1, r2\nadd r3, v0, -c13\ndp3 r3.w, r3, r3\nrsq r3.w, r3.w\n"
    "mul r3, r3, r3.w\nmov  oT0, v3\nmov  oT1, r3\n",
    "vs_1_1\ndcl_position v0\ndcl_color0 v1\ndcl_normal v2\ndcl_texcoord0 v3\n"
    "m4x4 oPos, v0, c0\ndp3  r0, v2, c12\nmul  r1, r0, c11\nmul r2, r0, v1\n"
    "add oD0, r1, r2\nmov  oT0, v3\nmov  oT1, v3\nmov  oT2, v3\n",
};

// Offsets follow packed sizes: a 16-byte FLOAT4 at 0, a 4-byte color at 16 and a FLOAT2 at 20.
std::vector<D3DVERTEXELEMENT9> ScreenDeclaration() {
  return {{0, 0, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITIONT, 0},
          {0, 16, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
          {0, 20, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
          D3DDECL_END()};
}

// Float3 position at 0 and color at 12, matching the kTextLine inputs v0 and v1.
std::vector<D3DVERTEXELEMENT9> ColorDeclaration() {
  return {{0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
          {0, 12, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
          D3DDECL_END()};
}

// Position 0, normal 12, color 24, texcoord 28; kTextLit reads these as v0, v1, v2 and v8.
std::vector<D3DVERTEXELEMENT9> LitDeclaration() {
  return {{0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
          {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
          {0, 24, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
          {0, 28, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
          D3DDECL_END()};
}

TempDir::TempDir() {
  std::random_device random;
  std::filesystem::path base = std::filesystem::temp_directory_path();
  // create_directory returns false when the name already exists, so the loop retries with a fresh
  // random suffix until it creates a new directory.
  for (;;) {
    std::filesystem::path candidate = base / ("mvd3d9_test_" + std::to_string(random()));
    std::error_code error;
    if (std::filesystem::create_directory(candidate, error)) {
      path_ = candidate.string();
      return;
    }
  }
}

TempDir::~TempDir() {
  std::error_code error;
  // The error_code overload keeps the destructor from throwing if removal fails.
  std::filesystem::remove_all(path_, error);
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::vector<uint8_t> bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  // A file that cannot be opened yields an empty vector, the same result as an empty file.
  if (!f) return bytes;
  uint8_t chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
  std::fclose(f);
  return bytes;
}

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  // ASSERT_* returns from this void function on failure, ending the test step here.
  ASSERT_NE(f, nullptr) << path;
  // fwrite is skipped for empty input, since data() may be null then.
  if (!bytes.empty()) {
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  }
  std::fclose(f);
}

D3DPRESENT_PARAMETERS PresentParams(HWND window, UINT width, UINT height, BOOL windowed) {
  // Zero-initialised, so every field not set below stays 0, including no depth buffer.
  D3DPRESENT_PARAMETERS p = {};
  p.BackBufferWidth = width;
  p.BackBufferHeight = height;
  p.BackBufferFormat = D3DFMT_X8R8G8B8;
  p.BackBufferCount = 1;
  p.SwapEffect = D3DSWAPEFFECT_DISCARD;
  p.hDeviceWindow = window;
  p.Windowed = windowed;
  return p;
}

void ReleaseDevice(IDirect3DDevice9*& device, IDirect3D9*& d3d) {
  // The device is released first because it holds a reference to d3d. Expecting zero checks that
  // nothing else still holds either object. Nulling the pointers makes a second call do nothing.
  if (device) {
    EXPECT_EQ(device->Release(), 0u);
    device = nullptr;
  }
  if (d3d) {
    EXPECT_EQ(d3d->Release(), 0u);
    d3d = nullptr;
  }
}

D3DPRESENT_PARAMETERS DeviceTest::WindowedParams(UINT width, UINT height) {
  D3DPRESENT_PARAMETERS p = PresentParams(nullptr, width, height, TRUE);
  // Clear also clears D3DCLEAR_ZBUFFER, which needs this auto depth buffer.
  p.EnableAutoDepthStencil = TRUE;
  p.AutoDepthStencilFormat = D3DFMT_D24X8;
  return p;
}

void DeviceTest::SetUp() {
  d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
  ASSERT_NE(d3d_, nullptr);
  D3DPRESENT_PARAMETERS p = WindowedParams(kWidth, kHeight);
  ASSERT_EQ(d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                               D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device_),
            D3D_OK);
  ASSERT_NE(device_, nullptr);
  // The scene is opened here, so tests can draw without calling BeginScene themselves.
  ASSERT_EQ(device_->BeginScene(), D3D_OK);
}

void DeviceTest::TearDown() {
  // Fixture-created objects go first, so the device's refcount can reach zero in ReleaseDevice.
  for (IUnknown* object : owned_) object->Release();
  owned_.clear();
  ReleaseDevice(device_, d3d_);
}

IDirect3DVertexShader9* DeviceTest::Shader(const char* text) {
  ID3DXBuffer* code = nullptr;
  ID3DXBuffer* errors = nullptr;
  HRESULT hr = D3DXAssembleShader(text, static_cast<UINT>(std::strlen(text)), nullptr, nullptr,
                                  0, &code, &errors);
  // The assembler's error text, when present, is attached to the failure message.
  EXPECT_EQ(hr, D3D_OK) << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
  if (errors) errors->Release();
  if (FAILED(hr)) return nullptr;
  IDirect3DVertexShader9* shader = nullptr;
  EXPECT_EQ(device_->CreateVertexShader(static_cast<const DWORD*>(code->GetBufferPointer()), &shader),
            D3D_OK);
  code->Release();
  // Only a created shader is tracked. A nullptr result can still be passed to SetVertexShader.
  if (shader) owned_.push_back(shader);
  return shader;
}

IDirect3DVertexDeclaration9* DeviceTest::Declaration(
    const std::vector<D3DVERTEXELEMENT9>& elements) {
  IDirect3DVertexDeclaration9* decl = nullptr;
  EXPECT_EQ(device_->CreateVertexDeclaration(elements.data(), &decl), D3D_OK);
  if (decl) owned_.push_back(decl);
  return decl;
}

IDirect3DVertexBuffer9* DeviceTest::Buffer(const void* data, UINT bytes) {
  IDirect3DVertexBuffer9* vb = nullptr;
  // Managed pool with no usage flags. Lock(0, 0) below maps the whole buffer for the copy.
  EXPECT_EQ(device_->CreateVertexBuffer(bytes, 0, 0, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
  if (!vb) return nullptr;
  void* p = nullptr;
  EXPECT_EQ(vb->Lock(0, 0, &p, 0), D3D_OK);
  std::memcpy(p, data, bytes);
  EXPECT_EQ(vb->Unlock(), D3D_OK);
  owned_.push_back(vb);
  return vb;
}

HRESULT DeviceTest::DrawScreen(const std::vector<ScreenVertex>& vertices, D3DPRIMITIVETYPE type,
                               UINT primitives) {
  // Every call builds a new buffer, shader and declaration, which stay in owned_ until TearDown.
  IDirect3DVertexBuffer9* vb =
      Buffer(vertices.data(), static_cast<UINT>(vertices.size() * sizeof(ScreenVertex)));
  device_->SetVertexShader(Shader(kTextSprite));
  device_->SetVertexDeclaration(Declaration(ScreenDeclaration()));
  device_->SetStreamSource(0, vb, 0, sizeof(ScreenVertex));
  // Only the draw's HRESULT is returned; the set calls above go unchecked.
  return device_->DrawPrimitive(type, 0, primitives);
}

HRESULT DeviceTest::DrawClip(const std::vector<ColorVertex>& vertices, D3DPRIMITIVETYPE type,
                             UINT primitives) {
  IDirect3DVertexBuffer9* vb =
      Buffer(vertices.data(), static_cast<UINT>(vertices.size() * sizeof(ColorVertex)));
  // With the identity matrix in c0-c3, kTextLine's m4x4 leaves positions unchanged, so vertices
  // are given directly in clip space.
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  device_->SetVertexShaderConstantF(0, identity, 4);
  device_->SetVertexShader(Shader(kTextLine));
  device_->SetVertexDeclaration(Declaration(ColorDeclaration()));
  device_->SetStreamSource(0, vb, 0, sizeof(ColorVertex));
  // Stage 0 then outputs vertex diffuse only, so any bound texture cannot change the colors drawn.
  UseDiffuseOnly();
  return device_->DrawPrimitive(type, 0, primitives);
}

std::vector<ScreenVertex> DeviceTest::Rect(float x0, float y0, float x1, float y1, DWORD color,
                                           float z) {
  // The corners go around the perimeter, so they draw as a triangle fan of 2 primitives. For
  // example, Rect(0, 0, 10, 10, c) maps uv (0,0), (1,0), (1,1), (0,1) to the corners in that
  // order.
  return {{x0, y0, z, 1.0f, color, 0.0f, 0.0f},
          {x1, y0, z, 1.0f, color, 1.0f, 0.0f},
          {x1, y1, z, 1.0f, color, 1.0f, 1.0f},
          {x0, y1, z, 1.0f, color, 0.0f, 1.0f}};
}

void DeviceTest::UseDiffuseOnly() {
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
}

std::vector<uint32_t> DeviceTest::Pixels() {
  std::vector<uint32_t> pixels;
  IDirect3DSurface9* back = nullptr;
  EXPECT_EQ(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  if (!back) return pixels;
  D3DSURFACE_DESC desc;
  back->GetDesc(&desc);
  D3DLOCKED_RECT locked;
  EXPECT_EQ(back->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  // Rows are copied one by one because Pitch bytes separate rows and may exceed Width * 4. The
  // result is Width * Height row-major values.
  for (UINT y = 0; y < desc.Height; ++y) {
    const uint32_t* row = reinterpret_cast<const uint32_t*>(
        static_cast<const uint8_t*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch);
    pixels.insert(pixels.end(), row, row + desc.Width);
  }
  back->UnlockRect();
  back->Release();
  return pixels;
}

uint32_t DeviceTest::Pixel(int x, int y) {
  std::vector<uint32_t> pixels = Pixels();
  // The whole back buffer is read on each call. Pixel (3, 2) is index 2 * kWidth + 3, and at()
  // throws when the index is out of range.
  return pixels.at(static_cast<size_t>(y) * kWidth + static_cast<size_t>(x));
}

void DeviceTest::Clear(D3DCOLOR color) {
  // Color, depth 1.0 and stencil 0 are set together, over the whole render target.
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, color, 1.0f, 0), D3D_OK);
}

}  // namespace d3d9test
