// A dungeon-like frame drawn by the software Direct3D 9 device at 800 x 600,
// with the states the render plug-in uses: a lit, textured corridor with
// trilinear filtering and depth test, a far wall behind it and two door
// walls in front (together about three screens of triangles), then 500
// alpha-blended sprites. Reports the frame time, the pixels written per
// second, and how many screens the primitives covered and wrote; the widest
// pixel loops the rasteriser may use can be narrowed to compare them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <random>
#include <thread>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3d9_device.h"
#include "platform/d3d9/d3d9_raster.h"
#include "platform/d3d9/d3d9_raster_threads.h"
#include "platform/d3d9/d3dx9.h"

namespace {

const char* const kLitText =
    "vs.1.1\ndcl_position v0\ndcl_normal v1\ndcl_color0 v2\ndcl_texcoord0 v8\n"
    "m4x4 r0, v0, c4\nm4x4 r1, r0, c0\nmov oPos, r1\nsub r1.xyz, c9, r0.xyz\n"
    "dp3 r1, r1, r1\nrsq r2, r1\nrcp r2, r2\nrcp r3, c10.x\nmul r4, r2, r3\n"
    "min r5.x, r4.x, c8.x\nsub r5.xyz, c8.x, r5.x\nmul r6.xyz, r5.xyz, c11.xyz\n"
    "mov oD0.xyz, r6.xyz\nmov oD0.w, c8.x\nmov  oT0 , v8\n";
const char* const kSpriteText =
    "vs.1.1\ndcl_position0 v0\ndcl_color0 v1\ndcl_texcoord0 v8\nmov oPos,v0\nmov oD0, v1\n"
    "mov oT0, v8\n";

constexpr UINT kWidth = 800;
constexpr UINT kHeight = 600;
constexpr int kSprites = 500;

struct LitVertex {
  float x, y, z, nx, ny, nz;
  DWORD color;
  float u, v;
};
struct SpriteVertex {
  float x, y, z, rhw;
  DWORD color;
  float u, v;
};

struct Vec3 {
  float x, y, z;
};

// Geometry of one texture: vertices and 16-bit indices.
struct Batch {
  std::vector<LitVertex> vertices;
  std::vector<uint16_t> indices;
  IDirect3DVertexBuffer9* vb = nullptr;
  IDirect3DIndexBuffer9* ib = nullptr;
  IDirect3DTexture9* texture = nullptr;

  // A quad split into tiles x tiles, corners in order around it.
  void Quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, int tilesU, int tilesV) {
    for (int j = 0; j < tilesV; ++j)
      for (int i = 0; i < tilesU; ++i) {
        auto at = [&](float s, float t) {
          Vec3 top = {a.x + (b.x - a.x) * s, a.y + (b.y - a.y) * s, a.z + (b.z - a.z) * s};
          Vec3 bottom = {d.x + (c.x - d.x) * s, d.y + (c.y - d.y) * s, d.z + (c.z - d.z) * s};
          return Vec3{top.x + (bottom.x - top.x) * t, top.y + (bottom.y - top.y) * t,
                      top.z + (bottom.z - top.z) * t};
        };
        const float s0 = static_cast<float>(i) / tilesU, s1 = static_cast<float>(i + 1) / tilesU;
        const float t0 = static_cast<float>(j) / tilesV, t1 = static_cast<float>(j + 1) / tilesV;
        const uint16_t base = static_cast<uint16_t>(vertices.size());
        for (auto [s, t, u, v] : {std::array<float, 4>{s0, t0, 0, 0}, {s1, t0, 1, 0}, {s1, t1, 1, 1},
                                  {s0, t1, 0, 1}}) {
          Vec3 p = at(s, t);
          vertices.push_back({p.x, p.y, p.z, 0, 0, -1, 0xFFFFFFFFu, u, v});
        }
        for (uint16_t k : {0, 1, 2, 0, 2, 3}) indices.push_back(static_cast<uint16_t>(base + k));
      }
  }
};

// A texture with a full mip chain, each level box-filtered from the last.
IDirect3DTexture9* MakeTexture(IDirect3DDevice9* device, UINT size, uint32_t (*texel)(UINT, UINT, UINT)) {
  IDirect3DTexture9* texture = nullptr;
  device->CreateTexture(size, size, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr);
  std::vector<uint32_t> level(static_cast<size_t>(size) * size);
  for (UINT y = 0; y < size; ++y)
    for (UINT x = 0; x < size; ++x) level[static_cast<size_t>(y) * size + x] = texel(x, y, size);
  for (DWORD l = 0; l < texture->GetLevelCount(); ++l) {
    D3DSURFACE_DESC desc;
    texture->GetLevelDesc(l, &desc);
    if (l > 0) {
      std::vector<uint32_t> next(static_cast<size_t>(desc.Width) * desc.Height);
      const UINT w = desc.Width * 2;
      for (UINT y = 0; y < desc.Height; ++y)
        for (UINT x = 0; x < desc.Width; ++x) {
          uint32_t out = 0;
          for (int shift = 0; shift < 32; shift += 8) {
            uint32_t sum = 2;
            for (UINT k = 0; k < 4; ++k)
              sum += (level[static_cast<size_t>(2 * y + k / 2) * w + 2 * x + k % 2] >> shift) & 0xFFu;
            out |= (sum / 4) << shift;
          }
          next[static_cast<size_t>(y) * desc.Width + x] = out;
        }
      level.swap(next);
    }
    D3DLOCKED_RECT locked;
    texture->LockRect(l, &locked, nullptr, 0);
    std::memcpy(locked.pBits, level.data(), level.size() * 4);
    texture->UnlockRect(l);
  }
  return texture;
}

uint32_t StoneTexel(UINT x, UINT y, UINT) {
  uint32_t h = (x * 73856093u) ^ (y * 19349663u);
  uint32_t grey = 96 + ((x / 32 + y / 32) % 2) * 48 + (h >> 27);
  return 0xFF000000u | (grey << 16) | ((grey * 7 / 8) << 8) | (grey * 3 / 4);
}

uint32_t WoodTexel(UINT x, UINT y, UINT) {
  uint32_t v = 120 + ((x * 3 + (y >> 3)) % 40);
  return 0xFF000000u | (v << 16) | ((v * 2 / 3) << 8) | (v / 3);
}

uint32_t BlobTexel(UINT x, UINT y, UINT size) {
  float dx = (static_cast<float>(x) + 0.5f) / size - 0.5f, dy = (static_cast<float>(y) + 0.5f) / size - 0.5f;
  float d = std::sqrt(dx * dx + dy * dy) * 2.0f;
  uint32_t a = d >= 1.0f ? 0u : static_cast<uint32_t>((1.0f - d) * 255.0f);
  return (a << 24) | 0x00FFE0A0u;
}

class DungeonFrame {
 public:
  // filter: 0 point sampling without mip levels, 1 bilinear without, 2 the
  // plug-in's trilinear filtering. frontToBack draws the nearest layer
  // first, so that the depth test rejects most hidden pixels.
  bool Init(int filter, bool frontToBack) {
    filter_ = filter;
    frontToBack_ = frontToBack;
    d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
    if (!d3d_) return false;
    D3DPRESENT_PARAMETERS p = {};
    p.BackBufferWidth = kWidth;
    p.BackBufferHeight = kHeight;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.Windowed = TRUE;
    p.EnableAutoDepthStencil = TRUE;
    p.AutoDepthStencilFormat = D3DFMT_D16;
    if (FAILED(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p,
                                  &device_)))
      return false;
    litShader_ = Shader(kLitText);
    spriteShader_ = Shader(kSpriteText);
    const D3DVERTEXELEMENT9 lit[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0},
        {0, 24, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
        {0, 28, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
        D3DDECL_END()};
    const D3DVERTEXELEMENT9 sprite[] = {
        {0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITIONT, 0},
        {0, 16, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
        {0, 20, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
        D3DDECL_END()};
    device_->CreateVertexDeclaration(lit, &litDecl_);
    device_->CreateVertexDeclaration(sprite, &spriteDecl_);
    if (!litShader_ || !spriteShader_ || !litDecl_ || !spriteDecl_) return false;

    IDirect3DTexture9* stone = MakeTexture(device_, 256, StoneTexel);
    IDirect3DTexture9* wood = MakeTexture(device_, 256, WoodTexel);
    blob_ = MakeTexture(device_, 32, BlobTexel);

    // Back to front: the far wall, the corridor (floor, ceiling, walls, end
    // wall), the far door wall, the near door wall.
    Batch far, corridor, doors;
    far.Quad({-24, 18, 30}, {24, 18, 30}, {24, -18, 30}, {-24, -18, 30}, 8, 6);
    corridor.Quad({-2, -1.5f, 0.5f}, {2, -1.5f, 0.5f}, {2, -1.5f, 20.5f}, {-2, -1.5f, 20.5f}, 4, 20);
    corridor.Quad({-2, 1.5f, 20.5f}, {2, 1.5f, 20.5f}, {2, 1.5f, 0.5f}, {-2, 1.5f, 0.5f}, 4, 20);
    corridor.Quad({-2, 1.5f, 0.5f}, {-2, 1.5f, 20.5f}, {-2, -1.5f, 20.5f}, {-2, -1.5f, 0.5f}, 20, 3);
    corridor.Quad({2, 1.5f, 20.5f}, {2, 1.5f, 0.5f}, {2, -1.5f, 0.5f}, {2, -1.5f, 20.5f}, 20, 3);
    corridor.Quad({-2, 1.5f, 20.5f}, {2, 1.5f, 20.5f}, {2, -1.5f, 20.5f}, {-2, -1.5f, 20.5f}, 4, 3);
    for (float z : {4.0f, 2.0f}) {
      const float w = z < 3.0f ? 3.0f : 2.0f, h = z < 3.0f ? 2.0f : 1.5f;
      doors.Quad({-w, h, z}, {-0.7f, h, z}, {-0.7f, -h, z}, {-w, -h, z}, 2, 2);  // left of the door
      doors.Quad({0.7f, h, z}, {w, h, z}, {w, -h, z}, {0.7f, -h, z}, 2, 2);      // right
      doors.Quad({-0.7f, h, z}, {0.7f, h, z}, {0.7f, 0.8f, z}, {-0.7f, 0.8f, z}, 1, 1);  // lintel
    }
    far.texture = stone;
    corridor.texture = stone;
    doors.texture = wood;
    stone->AddRef();
    batches_ = {far, corridor, doors};
    if (frontToBack_) batches_ = {doors, corridor, far};
    for (Batch& b : batches_) {
      UINT vbBytes = static_cast<UINT>(b.vertices.size() * sizeof(LitVertex));
      UINT ibBytes = static_cast<UINT>(b.indices.size() * 2);
      device_->CreateVertexBuffer(vbBytes, 0, 0x152, D3DPOOL_MANAGED, &b.vb, nullptr);
      device_->CreateIndexBuffer(ibBytes, D3DUSAGE_DYNAMIC, D3DFMT_INDEX16, D3DPOOL_MANAGED, &b.ib, nullptr);
      void* data = nullptr;
      b.vb->Lock(0, 0, &data, 0);
      std::memcpy(data, b.vertices.data(), vbBytes);
      b.vb->Unlock();
      b.ib->Lock(0, 0, &data, 0);
      std::memcpy(data, b.indices.data(), ibBytes);
      b.ib->Unlock();
    }

    // The sprite batch, as the sprite daemon fills it: one dynamic buffer.
    std::mt19937 random(12345);
    std::uniform_real_distribution<float> px(0.0f, kWidth - 40.0f), py(0.0f, kHeight - 40.0f);
    std::uniform_real_distribution<float> size(24.0f, 40.0f);
    std::vector<SpriteVertex> sprites;
    std::vector<uint16_t> spriteIndices;
    for (int i = 0; i < kSprites; ++i) {
      float x = px(random), y = py(random), s = size(random);
      const DWORD color = 0xC0FFFFFFu;
      const float z = 0.001f, rhw = 1.0f / z;
      uint16_t base = static_cast<uint16_t>(sprites.size());
      sprites.push_back({x, y, z, rhw, color, 0, 0});
      sprites.push_back({x + s, y, z, rhw, color, 1, 0});
      sprites.push_back({x + s, y + s, z, rhw, color, 1, 1});
      sprites.push_back({x, y + s, z, rhw, color, 0, 1});
      for (uint16_t k : {0, 1, 2, 0, 2, 3}) spriteIndices.push_back(static_cast<uint16_t>(base + k));
    }
    device_->CreateVertexBuffer(static_cast<UINT>(sprites.size() * sizeof(SpriteVertex)), D3DUSAGE_DYNAMIC,
                                0x144, D3DPOOL_SYSTEMMEM, &spriteVB_, nullptr);
    device_->CreateIndexBuffer(static_cast<UINT>(spriteIndices.size() * 2), D3DUSAGE_DYNAMIC,
                               D3DFMT_INDEX16, D3DPOOL_MANAGED, &spriteIB_, nullptr);
    void* data = nullptr;
    spriteVB_->Lock(0, 0, &data, D3DLOCK_DISCARD);
    std::memcpy(data, sprites.data(), sprites.size() * sizeof(SpriteVertex));
    spriteVB_->Unlock();
    spriteIB_->Lock(0, 0, &data, D3DLOCK_DISCARD);
    std::memcpy(data, spriteIndices.data(), spriteIndices.size() * 2);
    spriteIB_->Unlock();
    spriteVertices_ = static_cast<UINT>(sprites.size());

    SetStates();
    return true;
  }

  // The states the plug-in sets: culling, lighting off, depth, the filters
  // and the always-on alpha blending and alpha test.
  void SetStates() {
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device_->SetRenderState(D3DRS_LIGHTING, FALSE);
    device_->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device_->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device_->SetRenderState(D3DRS_ALPHAREF, 1);
    device_->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    const float bias = -1.0f;
    DWORD biasBits;
    std::memcpy(&biasBits, &bias, 4);
    const DWORD linear = filter_ > 0 ? D3DTEXF_LINEAR : D3DTEXF_POINT;
    device_->SetSamplerState(0, D3DSAMP_MAGFILTER, linear);
    device_->SetSamplerState(0, D3DSAMP_MINFILTER, linear);
    device_->SetSamplerState(0, D3DSAMP_MIPFILTER, filter_ > 1 ? D3DTEXF_LINEAR : D3DTEXF_NONE);
    device_->SetSamplerState(0, D3DSAMP_MIPMAPLODBIAS, biasBits);
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_TEXTURE);

    // Camera at the origin looking down +z; 60 degrees vertical field.
    const float n = 0.1f, f = 100.0f, yScale = 1.0f / std::tan(3.14159265f / 6.0f);
    D3DXMATRIX projection = {};
    projection(0, 0) = yScale * kHeight / kWidth;
    projection(1, 1) = yScale;
    projection(2, 2) = f / (f - n);
    projection(2, 3) = 1.0f;
    projection(3, 2) = -n * f / (f - n);
    D3DXMATRIX transposed;
    D3DXMatrixTranspose(&transposed, &projection);
    device_->SetVertexShaderConstantF(0, &transposed.m[0][0], 4);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    device_->SetVertexShaderConstantF(4, identity, 4);
    const float c8[4] = {1, 1, 0, 0.5f}, light[4] = {0, 0.5f, 6, 0}, range[4] = {18, 0, 0, 0},
                color[4] = {1, 1, 1, 0};
    device_->SetVertexShaderConstantF(8, c8, 1);
    device_->SetVertexShaderConstantF(9, light, 1);
    device_->SetVertexShaderConstantF(10, range, 1);
    device_->SetVertexShaderConstantF(11, color, 1);
  }

  void Draw() {
    device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    device_->BeginScene();
    device_->SetVertexShader(litShader_);
    device_->SetVertexDeclaration(litDecl_);
    for (Batch& b : batches_) {
      device_->SetTexture(0, b.texture);
      device_->SetStreamSource(0, b.vb, 0, sizeof(LitVertex));
      device_->SetIndices(b.ib);
      device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, static_cast<UINT>(b.vertices.size()), 0,
                                    static_cast<UINT>(b.indices.size() / 3));
    }
    device_->SetVertexShader(spriteShader_);
    device_->SetVertexDeclaration(spriteDecl_);
    device_->SetTexture(0, blob_);
    device_->SetStreamSource(0, spriteVB_, 0, sizeof(SpriteVertex));
    device_->SetIndices(spriteIB_);
    device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, spriteVertices_, 0, kSprites * 2);
    device_->EndScene();
    device_->Present(nullptr, nullptr, nullptr, nullptr);
  }

  void Shutdown() {
    for (Batch& b : batches_) {
      if (b.vb) b.vb->Release();
      if (b.ib) b.ib->Release();
      if (b.texture) b.texture->Release();
    }
    for (IUnknown* o : std::initializer_list<IUnknown*>{blob_, spriteVB_, spriteIB_, litShader_, spriteShader_,
                                                        litDecl_, spriteDecl_, device_, d3d_})
      if (o) o->Release();
  }

  uint64_t filled() const { return dynamic_cast<d3d9::Device*>(device_)->filledPixels(); }
  uint64_t covered() const { return dynamic_cast<d3d9::Device*>(device_)->coveredPixels(); }
  int threads() const { return dynamic_cast<d3d9::Device*>(device_)->rasterThreads(); }

 private:
  IDirect3DVertexShader9* Shader(const char* text) {
    ID3DXBuffer* code = nullptr;
    if (FAILED(D3DXAssembleShader(text, static_cast<UINT>(std::strlen(text)), nullptr, nullptr, 0, &code,
                                  nullptr)))
      return nullptr;
    IDirect3DVertexShader9* shader = nullptr;
    device_->CreateVertexShader(static_cast<const DWORD*>(code->GetBufferPointer()), &shader);
    code->Release();
    return shader;
  }

  IDirect3D9* d3d_ = nullptr;
  IDirect3DDevice9* device_ = nullptr;
  IDirect3DVertexShader9* litShader_ = nullptr;
  IDirect3DVertexShader9* spriteShader_ = nullptr;
  IDirect3DVertexDeclaration9* litDecl_ = nullptr;
  IDirect3DVertexDeclaration9* spriteDecl_ = nullptr;
  IDirect3DTexture9* blob_ = nullptr;
  IDirect3DVertexBuffer9* spriteVB_ = nullptr;
  IDirect3DIndexBuffer9* spriteIB_ = nullptr;
  UINT spriteVertices_ = 0;
  int filter_ = 2;
  bool frontToBack_ = false;
  std::vector<Batch> batches_;
};

// The widest pixel loops of a benchmark argument (see the arguments below).
d3d9::PixelLoops WidestLoops(int64_t argument) {
  if (argument == 2) return d3d9::PixelLoops::kEightAvx512;
  if (argument == 3) return d3d9::PixelLoops::kFourAvx2;
  return static_cast<d3d9::PixelLoops>(argument);
}

void BM_DungeonFrame800x600(benchmark::State& state) {
  d3d9::SetWidestPixelLoops(WidestLoops(state.range(2)));
  DungeonFrame frame;
  if (!frame.Init(static_cast<int>(state.range(0)), state.range(1) != 0)) {
    state.SkipWithError("the device could not be set up");
    return;
  }
  frame.Draw();  // warm up
  const uint64_t filledBefore = frame.filled(), coveredBefore = frame.covered();
  int64_t frames = 0;
  for (auto _ : state) {
    frame.Draw();
    ++frames;
  }
  const double filled = static_cast<double>(frame.filled() - filledBefore);
  const double covered = static_cast<double>(frame.covered() - coveredBefore);
  state.counters["filled_px_per_s"] = benchmark::Counter(filled, benchmark::Counter::kIsRate);
  state.counters["screens_covered"] =
      frames ? covered / static_cast<double>(frames) / (kWidth * kHeight) : 0.0;
  state.counters["screens_written"] =
      frames ? filled / static_cast<double>(frames) / (kWidth * kHeight) : 0.0;
  state.counters["threads"] = frame.threads();
  frame.Shutdown();
  d3d9::SetWidestPixelLoops(d3d9::PixelLoops::kEightAvx512);
}
// Arguments: the filter (2 is the plug-in's trilinear filtering; 1 bilinear
// and 0 point sampling show what filtering costs), the order (0 back to
// front, every layer shaded: the case to quote; 1 front to back) and the
// widest pixel loops (2 the default, the widest the processor has: eight
// pixels with AVX-512 for the plug-in's bilinear runs and four with AVX2
// for the others; 3 four with AVX2; 1 four with SSE2; 0 one at a time).
// The device rasterises on its default number of threads (one per
// processor; D3D9_RASTER_THREADS=1 in the environment makes it one, which
// draws through the queue band by band on the calling thread).
BENCHMARK(BM_DungeonFrame800x600)
    ->Args({2, 0, 2})
    ->Args({2, 1, 2})
    ->Args({1, 0, 2})
    ->Args({0, 0, 2})
    ->Args({2, 0, 3})
    ->Args({2, 0, 1})
    ->Args({2, 0, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The plug-in's frame (trilinear, back to front) rasterised on a given
// number of threads; 0 is the device's own choice (one per processor
// unless D3D9_RASTER_THREADS says otherwise), which the benchmark above
// uses too; -1 one per processor with every worker always drawing, as a
// count asked for is kept (the device's own choice lets fewer workers draw
// while other work keeps the machine's processors busy).
void BM_DungeonFrame800x600Threads(benchmark::State& state) {
  const int asked = static_cast<int>(state.range(0));
  d3d9::SetRasterThreads(asked >= 0 ? asked
                                    : static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
  DungeonFrame frame;
  if (!frame.Init(2, false)) {
    state.SkipWithError("the device could not be set up");
    d3d9::SetRasterThreads(0);
    return;
  }
  frame.Draw();  // warm up
  for (auto _ : state) frame.Draw();
  state.counters["threads"] = frame.threads();
  frame.Shutdown();
  d3d9::SetRasterThreads(0);
}
BENCHMARK(BM_DungeonFrame800x600Threads)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(0)
    ->Arg(-1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Processor time of the calling thread, in milliseconds.
double ThreadMs() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// One raster thread: the frame drawn at once, every primitive as it comes
// (a), and through the queue, band by band (b), the two timed in turn in
// the calling thread's processor time, so that other work on the machine
// weighs on both alike. Reports the median of each and the median ratio of
// the pairs (b over a): the figure to quote on a busy machine.
void BM_DungeonFrame800x600OneThreadBands(benchmark::State& state) {
  d3d9::SetRasterThreads(1);
  DungeonFrame immediate, bands;
  d3d9::SetImmediateDrawing(true);
  const bool made = immediate.Init(static_cast<int>(state.range(0)), state.range(1) != 0);
  d3d9::SetImmediateDrawing(false);
  if (!made || !bands.Init(static_cast<int>(state.range(0)), state.range(1) != 0)) {
    state.SkipWithError("the device could not be set up");
    d3d9::SetRasterThreads(0);
    return;
  }
  immediate.Draw();  // warm up
  bands.Draw();
  std::vector<double> a, b, ratios;
  for (auto _ : state) {
    double t = ThreadMs();
    immediate.Draw();
    a.push_back(ThreadMs() - t);
    t = ThreadMs();
    bands.Draw();
    b.push_back(ThreadMs() - t);
    ratios.push_back(b.back() / a.back());
  }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
  };
  state.counters["immediate_ms"] = median(a);
  state.counters["bands_ms"] = median(b);
  state.counters["bands_over_immediate"] = median(ratios);
  immediate.Shutdown();
  bands.Shutdown();
  d3d9::SetRasterThreads(0);
}
BENCHMARK(BM_DungeonFrame800x600OneThreadBands)
    ->Args({2, 0})
    ->Args({2, 1})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3);

}  // namespace

BENCHMARK_MAIN();
