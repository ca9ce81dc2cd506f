// A frame of 2,000 sprites (pre-transformed quads, "Shader2d") and 20,000
// textured triangles ("ShaderDefault") at 800 x 600: drawn through the
// plug-in's device (effector passes, texture binding, state shadows), and
// the same draws sent straight to the software Direct3D device. The ratio
// of the two is the plug-in's own overhead.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/PluginBenchDevice.h"
#include "core/MvLogFile.h"
#include "engine/MvConfigCache.h"
#include "engine/MvEngine.h"
#include "engine/render/MvEffector.h"
#include "engine/render/MvTextureBase.h"
#include "plugins/render_d3d9/MvD3DBuffers.h"
#include "plugins/render_d3d9/MvD3DEffector.h"
#include "plugins/render_d3d9/MvD3DRenDev.h"

namespace {

const int kSprites = 2000;
const int kTriangles = 20000;

struct SpriteVertex {
  float x, y, z, rhw;
  uint32_t colour;
  float u, v;
};
struct MeshVertex {
  float x, y, z;
  uint32_t colour;
  float u, v;
};

// The started device with the frame's buffers and effects.
struct Scene {
  mvbench::PluginBenchDevice started;  // first: built first, torn down last
  MvD3DRenDev* device = nullptr;
  MvVertexBufferBase* spriteVB = nullptr;
  MvIndexBufferBase* spriteIB = nullptr;
  MvVertexBufferBase* meshVB = nullptr;
  MvIndexBufferBase* meshIB = nullptr;
  uint32_t spriteFX = 0;
  uint32_t meshFX = 0;
  // Set only when the device started and both buffer pairs were built and filled; both benchmarks
  // skip themselves while it is false.
  bool ok = false;

  Scene() {
    // Start reports failure as a non-empty string; returning here leaves device and every buffer
    // null and ok false, so the destructor's loops release nothing.
    if (!started.Start(800, 600).empty()) return;
    device = started.device;
    const uint32_t tile = device->TextureMgr()->GetTexture(MvStringT<char>("Textures\\tile.bmp"));
    spriteFX = Effect("Shader2d", "BenchSprite", tile);
    meshFX = Effect("ShaderDefault", "BenchMesh", tile);
    // Short-circuit: the mesh is built only if the sprite buffers were created and filled.
    ok = BuildSprites() && BuildMesh();
  }

  ~Scene() {
    // Each buffer is released before its object is deleted; a null pointer skips Release, and
    // deleting null does nothing.
    for (MvVertexBufferBase* vb : {spriteVB, meshVB}) {
      if (vb) vb->Release();
      delete vb;
    }
    for (MvIndexBufferBase* ib : {spriteIB, meshIB}) {
      if (ib) ib->Release();
      delete ib;
    }
  }

  // Clones the named base effector, points its first pass at the given texture and registers the
  // clone under a new name, returning the id it is added as; 0 if the base could not be created.
  uint32_t Effect(const char* base, const char* name, uint32_t texture) {
    MvEffectorMgr* fx = device->FXMgr();
    MvEffector* copy = fx->CreateEffector(MvStringT<char>(base));
    if (!copy) return 0;
    copy->GetPass(0)->texture = static_cast<int32_t>(texture);
    return static_cast<uint32_t>(fx->AddEffector(MvStringT<char>(name), copy));
  }

  bool BuildSprites() {
    std::vector<SpriteVertex> v;
    std::vector<uint16_t> i;
    for (int s = 0; s < kSprites; ++s) {
      // The moduli keep every quad on screen: x stays within 0..759 and y within 0..569, so
      // corners reach at most 791 and 593. For example, s = 25 gives x = 925 % 760 = 165 and y =
      // 1325 % 570 = 185.
      const float x = static_cast<float>((s * 37) % 760);
      const float y = static_cast<float>((s * 53) % 570);
      // Four vertices per sprite: 2,000 sprites need 8,000 vertices, so the largest base, 7,996,
      // fits in a 16-bit index.
      const uint16_t base = static_cast<uint16_t>(v.size() % 65536);
      v.push_back({x, y, 0.5f, 2.0f, 0xFFFFFFFFu, 0, 0});
      v.push_back({x + 32, y, 0.5f, 2.0f, 0xFFFFFFFFu, 1, 0});
      v.push_back({x + 32, y + 24, 0.5f, 2.0f, 0xFFFFFFFFu, 1, 1});
      v.push_back({x, y + 24, 0.5f, 2.0f, 0xFFFFFFFFu, 0, 1});
      // Two triangles per quad, 0-1-2 and 0-2-3, sharing the diagonal from corner 0 to corner 2.
      for (uint16_t k : {0, 1, 2, 0, 2, 3}) i.push_back(static_cast<uint16_t>(base + k));
    }
    return Fill(spriteVB, spriteIB, v.data(), v.size() * sizeof(SpriteVertex), 0x144, i);
  }

  // A grid of 100 x 100 cells (20,000 triangles) in front of the camera.
  bool BuildMesh() {
    std::vector<MeshVertex> v;
    std::vector<uint16_t> i;
    // 101 x 101 = 10,201 vertices, all addressable with 16-bit indices, and 100 x 100 cells of two
    // triangles give kTriangles.
    const int n = 100;
    for (int r = 0; r <= n; ++r) {
      for (int c = 0; c <= n; ++c) {
        // The grid spans x from -40 to 40 and y from -30 to 30 at depth 60, and the texture
        // repeats every four cells.
        v.push_back({static_cast<float>(c - n / 2) * 0.8f, static_cast<float>(r - n / 2) * 0.6f, 60.0f, 0xFFFFFFFFu,
                     static_cast<float>(c) / 4, static_cast<float>(r) / 4});
      }
    }
    for (int r = 0; r < n; ++r) {
      for (int c = 0; c < n; ++c) {
        // a is the cell's corner in row r and b the same column one row on; for r = 1, c = 2, a =
        // 103 and b = 204, giving triangles 103-104-204 and 104-205-204.
        const uint16_t a = static_cast<uint16_t>(r * (n + 1) + c);
        const uint16_t b = static_cast<uint16_t>(a + n + 1);
        for (uint16_t k : {a, static_cast<uint16_t>(a + 1), b, static_cast<uint16_t>(a + 1),
                           static_cast<uint16_t>(b + 1), b}) {
          i.push_back(k);
        }
      }
    }
    return Fill(meshVB, meshIB, v.data(), v.size() * sizeof(MeshVertex), 0x142, i);
  }

  bool Fill(MvVertexBufferBase*& vb, MvIndexBufferBase*& ib, const void* vertices, size_t vertexBytes, uint32_t fvf,
            const std::vector<uint16_t>& indices) {
    // Two bytes per 16-bit index.
    const uint32_t indexBytes = static_cast<uint32_t>(indices.size() * 2);
    if (!device->CreateVertexBuffer(&vb, static_cast<uint32_t>(vertexBytes), fvf, MP_Managed, RU_Static) ||
        !device->CreateIndexBuffer(&ib, indexBytes, IDX_16, MP_Managed)) {
      return false;
    }
    std::vector<uint8_t> vb8(vertexBytes);
    std::memcpy(vb8.data(), vertices, vertexBytes);
    std::vector<uint8_t> ib8(indexBytes);
    std::memcpy(ib8.data(), indices.data(), indexBytes);
    // The index buffer's result counts as success unless it is LR_Failed.
    return vb->Populate(0, vb8.data(), static_cast<uint32_t>(vertexBytes)) &&
           ib->Populate(ib8.data(), indexBytes, true) != LR_Failed;
  }

  void SetCamera() {
    // Unit axes at the origin, so the view adds no rotation or offset.
    MvCoords camera(MvVector(1, 0, 0), MvVector(0, 1, 0), MvVector(0, 0, 1), MvVector(0, 0, 0));
    device->SetView(&camera);
    device->SetTransform(nullptr);
  }

  // The mesh is drawn before the sprites, each with its own effector; vertex and primitive counts
  // match what BuildMesh and BuildSprites wrote.
  void PluginFrame() {
    device->PreRender(PRCF_ClearAll);
    SetCamera();
    device->SetEffector(meshFX);
    device->DrawPrimitive(MVPT_TriangleList, meshVB, meshIB, sizeof(MeshVertex), 0x142, 101 * 101, kTriangles, 0, 0);
    device->SetEffector(spriteFX);
    device->DrawPrimitive(MVPT_TriangleList, spriteVB, spriteIB, sizeof(SpriteVertex), 0x144, 4 * kSprites,
                          2 * kSprites, 0, 0);
    device->EndRender();
  }

  // The same frame straight on the software device, with the passes'
  // shaders, declarations and the texture bound by hand.
  void BareFrame() {
    IDirect3DDevice9* d3d = device->D3DDevice();
    // Clears colour and depth, then draws in the same order as PluginFrame, so both frames do the
    // same work apart from the plug-in's layers.
    d3d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    d3d->BeginScene();
    DrawBare(d3d, meshFX, meshVB, meshIB, sizeof(MeshVertex), 101 * 101, kTriangles);
    DrawBare(d3d, spriteFX, spriteVB, spriteIB, sizeof(SpriteVertex), 4 * kSprites, 2 * kSprites);
    d3d->EndScene();
    d3d->Present(nullptr, nullptr, nullptr, nullptr);
  }

  void DrawBare(IDirect3DDevice9* d3d, uint32_t fx, MvVertexBufferBase* vb, MvIndexBufferBase* ib, UINT stride,
                UINT vertices, UINT triangles) {
    // Uses only pass 0 of the effector registered by Effect, whose texture field holds the tile
    // set there.
    MvD3DRenderPass* pass = static_cast<MvD3DRenderPass*>((*device->FXMgr()->GetEffector(fx))->GetPass(0));
    void** texture = device->TextureMgr()->GetTextureInterface(pass->texture, TT_Static);
    d3d->SetTexture(0, static_cast<IDirect3DTexture9*>(*texture));
    d3d->SetIndices(static_cast<MvD3DIndexBuffer*>(ib)->D3DBuffer());
    d3d->SetVertexDeclaration(pass->declaration);
    d3d->SetStreamSource(0, static_cast<MvD3DVertexBuffer*>(vb)->D3DBuffer(), 0, stride);
    d3d->SetVertexShader(pass->shader);
    // Starts at index 0 with no base-vertex offset, covering every vertex and triangle the buffers
    // hold.
    d3d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, vertices, 0, triangles);
  }
};

// A function-local static: the scene is built on the first benchmark's call, shared by both
// benchmarks and torn down at exit.
Scene& TheScene() {
  static Scene scene;
  return scene;
}

void BM_PluginFrame(benchmark::State& state) {
  Scene& scene = TheScene();
  if (!scene.ok) {
    state.SkipWithError("the render device did not start");
    return;
  }
  // One full frame per iteration, from PreRender through EndRender.
  for (auto _ : state) scene.PluginFrame();
}
BENCHMARK(BM_PluginFrame)->Unit(benchmark::kMillisecond);

void BM_BareDeviceFrame(benchmark::State& state) {
  Scene& scene = TheScene();
  if (!scene.ok) {
    state.SkipWithError("the render device did not start");
    return;
  }
  // Runs once outside the timed loop.
  scene.PluginFrame();  // the same states and constants as the plug-in's frame
  for (auto _ : state) scene.BareFrame();
}
BENCHMARK(BM_BareDeviceFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
