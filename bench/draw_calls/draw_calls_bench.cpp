// Many small draw calls: a frame of 5,000 textured, alpha-blended quads of
// two triangles each, a few pixels large and scattered over an 800 x 600
// target, drawn the way the engine draws a batch of billboards (per object:
// SetTransform, SetEffector, DrawPrimitive of its own six-vertex buffer)
// through the render plug-in's device, and the same draws sent straight to
// the software Direct3D device with only the state a draw really needs set
// per call (the object's world matrix and its vertex stream).
//
// Both variants use the same device, vertex format (position, normal,
// colour, texture set 0: 36 bytes), shader, texture and buffers, so the
// ratio of the two is the plug-in's own cost. Before any timing the two are
// checked to draw the same picture.
//
// Counters: per_draw_us is the wall-clock time per draw call;
// plugin_vs_device (plug-in benchmark only) is its frame time over the
// median frame time of the device benchmark's runs. A third benchmark draws
// the two frames in turn and reports the median ratio of the pairs, the
// figure to quote on a busy machine. Run them together, e.g.
//   bench_draw_calls --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// and quote the medians; D3D9_RASTER_THREADS=1 keeps all drawing on the
// calling thread, which makes the figures steadier. For instruction counts
// (each batch runs once for the picture check and once per iteration):
//   D3D9_RASTER_THREADS=1 valgrind --tool=callgrind
//     --toggle-collect='*PluginDrawBatch*' --toggle-collect='*DeviceDrawBatch*'
//     bench_draw_calls --benchmark_filter='ManyDraws_(Device|Plugin)' --benchmark_min_time=0.000001
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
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

const int kDraws = 5000;
const uint32_t kWidth = 800;
const uint32_t kHeight = 600;
const uint32_t kClearColour = 0;  // what the plug-in clears to

// The engine's billboard vertex: position, normal, colour, texture set 0.
struct QuadVertex {
  float x, y, z;
  float nx, ny, nz;
  uint32_t colour;
  float u, v;
};
static_assert(sizeof(QuadVertex) == 36, "quad vertex is 36 bytes");
const uint32_t kQuadFVF = MVFVF_XYZ | MVFVF_NORMAL | MVFVF_DIFFUSE | MVFVF_TEX1;

// A 2 x 2 quad in the plane z = 0, wound so that it faces the camera.
const QuadVertex kQuad[6] = {
    {-1, 1, 0, 0, 0, 0, 0xFFFFFFFFu, 0, 0},  {1, 1, 0, 0, 0, 0, 0xFFFFFFFFu, 1, 0},
    {1, -1, 0, 0, 0, 0, 0xFFFFFFFFu, 1, 1},  {-1, 1, 0, 0, 0, 0, 0xFFFFFFFFu, 0, 0},
    {1, -1, 0, 0, 0, 0, 0xFFFFFFFFu, 1, 1},  {-1, -1, 0, 0, 0, 0, 0xFFFFFFFFu, 0, 1},
};

// The started device with the quads' buffers, frames and effect.
struct Scene {
  mvbench::PluginBenchDevice started;  // first: built first, torn down last
  MvD3DRenDev* device = nullptr;
  std::vector<MvVertexBufferBase*> quads;
  std::vector<MvCoords> frames;
  MvCoords camera{MvVector(1, 0, 0), MvVector(0, 1, 0), MvVector(0, 0, 1), MvVector(0, 0, 0)};
  uint32_t effect = 0;
  float viewProjection[16] = {};
  std::string error;  // empty when the scene is ready

  Scene() {
    error = started.Start(static_cast<int>(kWidth), static_cast<int>(kHeight));
    if (!error.empty()) return;
    device = started.device;
    if (!MakeEffect() || !MakeQuads()) {
      error = "the quads' effect or buffers could not be made";
      return;
    }
    SetLight();
    error = CheckSamePicture();
  }

  ~Scene() {
    for (MvVertexBufferBase*& vb : quads) mvDeleteBuffer(vb);
  }

  // A copy of "Shader3d" with the tile texture and alpha from the vertex
  // colour, as the engine makes for a billboard.
  bool MakeEffect() {
    MvEffectorMgr* fx = device->FXMgr();
    MvEffector* copy = fx ? fx->CreateEffector(MvStringT<char>("Shader3d")) : nullptr;
    MvRenderPass* pass = copy ? copy->GetPass(0) : nullptr;
    if (!pass) {
      delete copy;
      return false;
    }
    pass->texture = static_cast<int32_t>(device->TextureMgr()->GetTexture(MvStringT<char>("Textures\\tile.bmp")));
    pass->flags = PASS_AlphaFromDiffuse;
    const int id = fx->AddEffector(MvStringT<char>("DrawCallsQuad"), copy);
    effect = static_cast<uint32_t>(id);
    return id > 0 && pass->texture > 0;
  }

  // One buffer per object, as each billboard owns its quad; the objects are
  // scaled to a tenth and scattered 20 units in front of the camera, where
  // a quad covers about 4 x 4 pixels.
  bool MakeQuads() {
    uint8_t bytes[sizeof(kQuad)];
    std::memcpy(bytes, kQuad, sizeof(kQuad));
    for (int i = 0; i < kDraws; ++i) {
      MvVertexBufferBase* vb = nullptr;
      if (!device->CreateVertexBuffer(&vb, sizeof(kQuad), kQuadFVF, MP_Managed, RU_Static)) return false;
      quads.push_back(vb);
      if (!vb->Populate(0, bytes, sizeof(bytes))) return false;
      const float x = static_cast<float>((i * 37) % 360) / 10.0f - 18.0f;
      const float y = static_cast<float>((i * 53) % 260) / 10.0f - 13.0f;
      frames.emplace_back(MvVector(0.1f, 0, 0), MvVector(0, 0.1f, 0), MvVector(0, 0, 0.1f), MvVector(x, y, 20.0f));
    }
    return true;
  }

  // The light the shader's distance shading reads: at the camera, reaching
  // past the quads.
  void SetLight() {
    IDirect3DDevice9* d3d = device->D3DDevice();
    const float position[4] = {0, 0, 0, 0};
    const float range[4] = {100, 0, 0, 0};
    const float colour[4] = {1, 1, 1, 0};
    d3d->SetVertexShaderConstantF(9, position, 1);
    d3d->SetVertexShaderConstantF(10, range, 1);
    d3d->SetVertexShaderConstantF(11, colour, 1);
  }

  // ---- The measured work ----------------------------------------------------

  // One call per object through the engine's render interface.
  __attribute__((noinline)) void PluginDrawBatch() {
    MvRenderBase& render = *device;
    for (int i = 0; i < kDraws; ++i) {
      render.SetTransform(&frames[static_cast<size_t>(i)]);
      render.SetEffector(effect);
      render.DrawPrimitive(MVPT_TriangleList, quads[static_cast<size_t>(i)], sizeof(QuadVertex), 2);
    }
  }

  void PluginFrame() {
    MvRenderBase& render = *device;
    render.PreRender(PRCF_ClearAll);
    render.SetView(&camera);
    PluginDrawBatch();
    render.EndRender();
  }

  // The states of the quads' pass, set once per frame: what the plug-in
  // makes of the effect (blending, alpha test, texture stages, texture,
  // declaration, shader) and the frame's constants.
  void DeviceFrameStates(IDirect3DDevice9* d3d) {
    MvD3DRenderPass* pass = static_cast<MvD3DRenderPass*>((*device->FXMgr()->GetEffector(effect))->GetPass(0));
    void** texture = device->TextureMgr()->GetTextureInterface(pass->texture, TT_Static);
    const float constants[4] = {1.0f, 1.0f, 0.0f, 0.5f};
    d3d->SetVertexShaderConstantF(0, viewProjection, 4);
    d3d->SetVertexShaderConstantF(8, constants, 1);
    d3d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    d3d->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    d3d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d3d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    d3d->SetRenderState(D3DRS_ALPHATESTENABLE, 1);
    d3d->SetRenderState(D3DRS_ALPHAREF, 1);
    d3d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    d3d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d3d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    d3d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d3d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    d3d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    d3d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_TEXTURE);
    d3d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    d3d->SetTexture(0, static_cast<IDirect3DTexture9*>(*texture));
    d3d->SetVertexDeclaration(pass->declaration);
    d3d->SetVertexShader(pass->shader);
  }

  // Per object only its world matrix (the shader's registers 4 to 7, the
  // transpose of the frame's rows) and its vertex stream.
  __attribute__((noinline)) void DeviceDrawBatch(IDirect3DDevice9* d3d) {
    for (int i = 0; i < kDraws; ++i) {
      const MvCoords& f = frames[static_cast<size_t>(i)];
      const float world[16] = {f.xAxis.x, f.yAxis.x, f.zAxis.x, f.origin.x, f.xAxis.y, f.yAxis.y,
                               f.zAxis.y, f.origin.y, f.xAxis.z, f.yAxis.z, f.zAxis.z, f.origin.z,
                               0,         0,         0,         1};
      d3d->SetVertexShaderConstantF(4, world, 4);
      d3d->SetStreamSource(0, static_cast<MvD3DVertexBuffer*>(quads[static_cast<size_t>(i)])->D3DBuffer(), 0,
                           sizeof(QuadVertex));
      d3d->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);
    }
  }

  void DeviceFrame() {
    IDirect3DDevice9* d3d = device->D3DDevice();
    d3d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClearColour, 1.0f, 0);
    DeviceFrameStates(d3d);
    d3d->BeginScene();
    DeviceDrawBatch(d3d);
    d3d->EndScene();
    d3d->Present(nullptr, nullptr, nullptr, nullptr);
  }

  // ---- The check before timing ----------------------------------------------

  std::vector<uint32_t> BackBuffer() {
    std::vector<uint32_t> pixels;
    IDirect3DSurface9* surface = nullptr;
    IDirect3DDevice9* d3d = device->D3DDevice();
    if (FAILED(d3d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &surface)) || !surface) return pixels;
    D3DLOCKED_RECT locked{};
    if (SUCCEEDED(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
      for (uint32_t y = 0; y < kHeight; ++y) {
        const uint32_t* row =
            reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch);
        pixels.insert(pixels.end(), row, row + kWidth);
      }
      surface->UnlockRect();
    }
    surface->Release();
    return pixels;
  }

  // Draws each variant once, without presenting, and compares the back
  // buffers: the two must draw the same, non-empty picture.
  std::string CheckSamePicture() {
    IDirect3DDevice9* d3d = device->D3DDevice();
    device->PreRender(PRCF_ClearAll);
    device->SetView(&camera);
    d3d->GetVertexShaderConstantF(0, viewProjection, 4);
    PluginDrawBatch();
    d3d->EndScene();
    const std::vector<uint32_t> plugin = BackBuffer();

    d3d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClearColour, 1.0f, 0);
    DeviceFrameStates(d3d);
    d3d->BeginScene();
    DeviceDrawBatch(d3d);
    d3d->EndScene();
    const std::vector<uint32_t> bare = BackBuffer();

    if (plugin.size() != size_t{kWidth} * kHeight) return "the back buffer could not be read";
    const size_t drawn = static_cast<size_t>(
        std::count_if(plugin.begin(), plugin.end(), [](uint32_t p) { return (p & 0xFFFFFFu) != 0; }));
    // Every quad covers a few pixels; most of them must show.
    if (drawn < size_t{kDraws} * 4) return "the quads did not draw (" + std::to_string(drawn) + " pixels)";
    if (plugin != bare) {
      size_t differ = 0;
      for (size_t k = 0; k < plugin.size(); ++k) differ += plugin[k] != bare[k] ? 1 : 0;
      return "the plug-in and the bare device drew different pictures (" + std::to_string(differ) + " pixels)";
    }
    return std::string();
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

// Frame times (seconds) of the device benchmark's runs, for the ratio.
std::vector<double>& DeviceFrameTimes() {
  static std::vector<double> times;
  return times;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Runs frame in the timed loop and reports the wall-clock time per draw
// call in microseconds; returns the mean frame time in seconds.
template <typename Frame>
double TimeFrames(benchmark::State& state, Frame frame) {
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) frame();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double perFrame = seconds / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["per_draw_us"] = perFrame * 1e6 / kDraws;
  return perFrame;
}

void BM_ManyDraws_Device(benchmark::State& state) {
  Scene& scene = TheScene();
  if (!scene.error.empty()) {
    state.SkipWithError(scene.error.c_str());
    return;
  }
  DeviceFrameTimes().push_back(TimeFrames(state, [&] { scene.DeviceFrame(); }));
}
BENCHMARK(BM_ManyDraws_Device)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ManyDraws_Plugin(benchmark::State& state) {
  Scene& scene = TheScene();
  if (!scene.error.empty()) {
    state.SkipWithError(scene.error.c_str());
    return;
  }
  const double perFrame = TimeFrames(state, [&] { scene.PluginFrame(); });
  if (!DeviceFrameTimes().empty()) state.counters["plugin_vs_device"] = perFrame / Median(DeviceFrameTimes());
}
BENCHMARK(BM_ManyDraws_Plugin)->Unit(benchmark::kMillisecond)->UseRealTime();

// The two frames in turn (their order swapped every iteration), each timed
// on its own: a pair is drawn under the same machine load, so the median of
// the pairs' ratios is steadier than a ratio of two separate runs on a busy
// machine.
void BM_ManyDraws_Alternating(benchmark::State& state) {
  Scene& scene = TheScene();
  if (!scene.error.empty()) {
    state.SkipWithError(scene.error.c_str());
    return;
  }
  using Clock = std::chrono::steady_clock;
  std::vector<double> device, plugin, ratio;
  bool deviceFirst = true;
  for (auto _ : state) {
    double seconds[2];
    for (int k = 0; k < 2; ++k) {
      const bool drawDevice = (k == 0) == deviceFirst;
      const auto start = Clock::now();
      if (drawDevice) {
        scene.DeviceFrame();
      } else {
        scene.PluginFrame();
      }
      seconds[drawDevice ? 0 : 1] = std::chrono::duration<double>(Clock::now() - start).count();
    }
    device.push_back(seconds[0]);
    plugin.push_back(seconds[1]);
    ratio.push_back(seconds[1] / seconds[0]);
    deviceFirst = !deviceFirst;
  }
  state.counters["device_per_draw_us"] = Median(device) * 1e6 / kDraws;
  state.counters["plugin_per_draw_us"] = Median(plugin) * 1e6 / kDraws;
  state.counters["plugin_vs_device"] = Median(ratio);
}
BENCHMARK(BM_ManyDraws_Alternating)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
