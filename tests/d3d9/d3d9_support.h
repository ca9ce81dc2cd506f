// Shared helpers of the software Direct3D 9 tests: the render plug-in's
// shader texts, vertex records, and a fixture with a small windowed device.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3dx9.h"

namespace d3d9test {

// The four built-in effects of the render plug-in.
extern const char* const kTextDefault;
extern const char* const kTextLine;
extern const char* const kTextSprite;
extern const char* const kTextLit;
// The nine shader texts of the plug-in's test quads.
extern const char* const kTestQuadTexts[9];

// Screen-space vertex of the sprite shader: position, 1/w, colour, u, v.
struct ScreenVertex {
  float x, y, z, rhw;
  DWORD color;
  float u, v;
};
static_assert(sizeof(ScreenVertex) == 28, "sprite vertex layout");

// Clip-space vertex of the line shader: position and colour.
struct ColorVertex {
  float x, y, z;
  DWORD color;
};
static_assert(sizeof(ColorVertex) == 16, "coloured vertex layout");

// A vertex of the lit shader: position, normal, colour, u, v.
struct LitVertex {
  float x, y, z;
  float nx, ny, nz;
  DWORD color;
  float u, v;
};
static_assert(sizeof(LitVertex) == 36, "lit vertex layout");

// Declarations matching the records above.
std::vector<D3DVERTEXELEMENT9> ScreenDeclaration();
std::vector<D3DVERTEXELEMENT9> ColorDeclaration();
std::vector<D3DVERTEXELEMENT9> LitDeclaration();

// A temporary folder removed with everything in it when the object dies.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  std::string Path(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

std::vector<uint8_t> ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// Presentation parameters of a device with one X8R8G8B8 back buffer,
// discarded on present, and no depth buffer.
D3DPRESENT_PARAMETERS PresentParams(HWND window, UINT width, UINT height, BOOL windowed);
// Releases the device, then the Direct3D object, each expected to go with
// that last reference (either may be null); both pointers end null.
void ReleaseDevice(IDirect3DDevice9*& device, IDirect3D9*& d3d);

class DeviceTest : public ::testing::Test {
 protected:
  static constexpr UINT kWidth = 64;
  static constexpr UINT kHeight = 64;

  void SetUp() override;
  void TearDown() override;

  // Presentation parameters of the fixture's device (windowed, D24X8).
  static D3DPRESENT_PARAMETERS WindowedParams(UINT width, UINT height);

  // A shader assembled from text; the fixture releases it.
  IDirect3DVertexShader9* Shader(const char* text);
  IDirect3DVertexDeclaration9* Declaration(const std::vector<D3DVERTEXELEMENT9>& elements);
  // A vertex buffer holding bytes; the fixture releases it.
  IDirect3DVertexBuffer9* Buffer(const void* data, UINT bytes);

  // Draws with the sprite shader (pre-transformed vertices).
  HRESULT DrawScreen(const std::vector<ScreenVertex>& vertices, D3DPRIMITIVETYPE type,
                     UINT primitives);
  // Draws with the line shader and the identity view-projection, so that
  // positions are clip coordinates.
  HRESULT DrawClip(const std::vector<ColorVertex>& vertices, D3DPRIMITIVETYPE type,
                   UINT primitives);
  // The four corners of an axis-aligned screen rectangle as a triangle fan.
  static std::vector<ScreenVertex> Rect(float x0, float y0, float x1, float y1, DWORD color,
                                        float z = 0.5f);
  // Stage 0 passes the diffuse colour through (no texture needed).
  void UseDiffuseOnly();

  uint32_t Pixel(int x, int y);
  std::vector<uint32_t> Pixels();
  void Clear(D3DCOLOR color);

  IDirect3D9* d3d_ = nullptr;
  IDirect3DDevice9* device_ = nullptr;
  std::vector<IUnknown*> owned_;
};

// Channel c (0 blue, 1 green, 2 red, 3 alpha) of a 0xAARRGGBB pixel.
inline int Channel(uint32_t pixel, int c) { return static_cast<int>((pixel >> (8 * c)) & 0xFFu); }

}  // namespace d3d9test
