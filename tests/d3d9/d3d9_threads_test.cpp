// Rasterisation on several threads: the same pictures and depth for every
// thread count, and drawing finished wherever its results can be seen.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "d3d9/d3d9_support.h"
#include "platform/d3d9/d3d9_device.h"
#include "platform/d3d9/d3d9_raster_threads.h"

namespace d3d9test {
namespace {

constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlue = 0xFF0000FFu;

class D3d9Threads : public DeviceTest {
 protected:
  // Taller than a few bands of rows, and not a whole number of them.
  static constexpr UINT kW = 96;
  static constexpr UINT kH = 150;

  void TearDown() override {
    DeviceTest::TearDown();
    d3d9::SetRasterThreads(0);
    d3d9::SetImmediateDrawing(false);
  }

  // Replaces the fixture's device with a kW x kH one that rasterises on
  // the given number of threads (0: the automatic count), in a scene;
  // immediate: every primitive at once, with no queue and no bands.
  void UseDevice(int threads, D3DSWAPEFFECT swap = D3DSWAPEFFECT_DISCARD, bool immediate = false) {
    d3d9::SetRasterThreads(threads);
    d3d9::SetImmediateDrawing(immediate);
    if (device_) {
      device_->EndScene();
      EXPECT_EQ(device_->Release(), 0u);
      device_ = nullptr;
    }
    D3DPRESENT_PARAMETERS p = WindowedParams(kW, kH);
    p.SwapEffect = swap;
    ASSERT_EQ(d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                                 D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device_),
              D3D_OK);
    if (threads > 0) {
      ASSERT_EQ(Internal()->rasterThreads(), immediate ? 1 : threads);
    }
    ASSERT_EQ(Internal()->rasterQueue() == nullptr, immediate);
    ASSERT_EQ(device_->BeginScene(), D3D_OK);
  }

  d3d9::Device* Internal() { return dynamic_cast<d3d9::Device*>(device_); }

  // A texture with every mip level filled with a pattern with varied alpha.
  IDirect3DTexture9* PatternTexture(UINT size, uint32_t seed) {
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(device_->CreateTexture(size, size, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture,
                                     nullptr),
              D3D_OK);
    if (!texture) return nullptr;
    std::mt19937 random(seed);
    for (DWORD l = 0; l < texture->GetLevelCount(); ++l) {
      D3DSURFACE_DESC desc;
      texture->GetLevelDesc(l, &desc);
      D3DLOCKED_RECT locked;
      EXPECT_EQ(texture->LockRect(l, &locked, nullptr, 0), D3D_OK);
      auto* texels = static_cast<uint32_t*>(locked.pBits);
      for (UINT i = 0; i < desc.Width * desc.Height; ++i) texels[i] = random() | 0x20000000u;
      texture->UnlockRect(l);
    }
    owned_.push_back(texture);
    return texture;
  }

  // Fills a texture's first level with one colour.
  static void FillTexture(IDirect3DTexture9* texture, uint32_t color) {
    D3DSURFACE_DESC desc;
    texture->GetLevelDesc(0, &desc);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    auto* texels = static_cast<uint32_t*>(locked.pBits);
    for (UINT i = 0; i < desc.Width * desc.Height; ++i) texels[i] = color;
    texture->UnlockRect(0);
  }

  void TextureTimesDiffuse() {
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  }

  // Many overlapping, blended, depth-tested, textured triangles, most of
  // them crossing several bands of rows, in perspective, in the plug-in's
  // states and then in others.
  void DenseScene() {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> x(-20.0f, kW + 20.0f), y(-20.0f, kH + 20.0f);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f), rhw(0.3f, 3.0f), uv(-2.0f, 3.0f);
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF203040u, 1.0f, 0),
              D3D_OK);
    device_->SetTexture(0, PatternTexture(16, 3));
    TextureTimesDiffuse();
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device_->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device_->SetRenderState(D3DRS_ALPHAREF, 1);
    device_->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    for (DWORD filter : {DWORD{D3DTEXF_LINEAR}, DWORD{D3DTEXF_POINT}}) {
      device_->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
      device_->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
      device_->SetSamplerState(0, D3DSAMP_MIPFILTER, filter);
      std::vector<ScreenVertex> v;
      for (int i = 0; i < 3 * 60; ++i)
        v.push_back({x(random), y(random), unit(random), rhw(random),
                     static_cast<DWORD>(random()) | 0x40000000u, uv(random), uv(random)});
      ASSERT_EQ(DrawScreen(v, D3DPT_TRIANGLELIST, 60), D3D_OK);
    }
    // Opaque with another depth test and additive blending.
    device_->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
    device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    device_->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    std::vector<ScreenVertex> v;
    for (int i = 0; i < 3 * 40; ++i)
      v.push_back({x(random), y(random), unit(random), 1.0f,
                   static_cast<DWORD>(random()) | 0xFF000000u, uv(random), uv(random)});
    ASSERT_EQ(DrawScreen(v, D3DPT_TRIANGLELIST, 40), D3D_OK);
    device_->SetTexture(0, nullptr);
  }

  // Clip-space triangles through the near and far planes and the guard
  // band, lines of every kind, strips and fans, a smaller viewport, and
  // clears of rectangles between draws.
  void GeometryScene() {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> xy(-1.6f, 1.6f), z(-0.6f, 1.3f);
    std::uniform_real_distribution<float> sx(-10.0f, kW + 10.0f), sy(-10.0f, kH + 10.0f);
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlack, 1.0f, 0),
              D3D_OK);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    auto clipVertices = [&](int count) {
      std::vector<ColorVertex> v;
      for (int i = 0; i < count; ++i)
        v.push_back({xy(random), xy(random), z(random), static_cast<DWORD>(random())});
      return v;
    };
    ASSERT_EQ(DrawClip(clipVertices(3 * 30), D3DPT_TRIANGLELIST, 30), D3D_OK);
    ASSERT_EQ(DrawClip(clipVertices(2 * 40), D3DPT_LINELIST, 40), D3D_OK);
    ASSERT_EQ(DrawClip(clipVertices(20), D3DPT_LINESTRIP, 19), D3D_OK);
    const D3DRECT rects[] = {{5, 10, 60, 70}, {30, 90, 96, 140}, {50, 10, 20, 40}};
    ASSERT_EQ(device_->Clear(3, rects, D3DCLEAR_TARGET, 0xFF808000u, 0.0f, 0), D3D_OK);
    ASSERT_EQ(device_->Clear(1, rects + 1, D3DCLEAR_ZBUFFER, 0, 0.25f, 0), D3D_OK);
    const D3DVIEWPORT9 viewport = {7, 13, 70, 120, 0.2f, 0.9f};
    ASSERT_EQ(device_->SetViewport(&viewport), D3D_OK);
    ASSERT_EQ(DrawClip(clipVertices(24), D3DPT_TRIANGLESTRIP, 22), D3D_OK);
    ASSERT_EQ(DrawClip(clipVertices(12), D3DPT_TRIANGLEFAN, 10), D3D_OK);
    UseDiffuseOnly();
    std::vector<ScreenVertex> lines;
    for (int i = 0; i < 2 * 30; ++i)
      lines.push_back({sx(random), sy(random), 0.5f, 1.0f, static_cast<DWORD>(random()), 0, 0});
    ASSERT_EQ(DrawScreen(lines, D3DPT_LINELIST, 30), D3D_OK);
  }

  struct Frame {
    std::vector<uint32_t> color;
    std::vector<uint32_t> depth;
  };
  Frame Capture() { return {Pixels(), Internal()->DepthValues()}; }
  // Capture, with worker w held on a band: once the flush has seen it make
  // no headway, it goes on.
  Frame CaptureAfterStallOf(d3d9::RasterThreads* queue, int w);
};

// Index of the first differing element, or -1.
long FirstDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  if (a.size() != b.size()) return 0;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return static_cast<long>(i);
  return -1;
}

size_t DistinctValues(std::vector<uint32_t> values) {
  std::sort(values.begin(), values.end());
  return static_cast<size_t>(std::unique(values.begin(), values.end()) - values.begin());
}

TEST_F(D3d9Threads, ScenesAreByteIdenticalForEveryThreadCount) {
  struct Scene {
    const char* name;
    std::function<void()> draw;
  } scenes[] = {{"dense blended textured triangles", [this] { DenseScene(); }},
                {"clipped geometry, lines, viewport and clears", [this] { GeometryScene(); }}};
  for (const Scene& scene : scenes) {
    SCOPED_TRACE(scene.name);
    // The reference draws every primitive at once, with no bands.
    UseDevice(1, D3DSWAPEFFECT_DISCARD, true);
    scene.draw();
    const Frame reference = Capture();
    // A scene that drew little would prove little.
    ASSERT_EQ(reference.color.size(), size_t{kW} * kH);
    ASSERT_EQ(reference.depth.size(), size_t{kW} * kH);
    EXPECT_GT(DistinctValues(reference.color), 200u);
    EXPECT_GT(DistinctValues(reference.depth), 200u);
    for (int threads : {1, 2, 3, 8}) {
      SCOPED_TRACE(threads);
      UseDevice(threads);
      scene.draw();
      const Frame frame = Capture();
      EXPECT_EQ(FirstDifference(frame.color, reference.color), -1) << "colour";
      EXPECT_EQ(FirstDifference(frame.depth, reference.depth), -1) << "depth";
    }
  }
}

TEST_F(D3d9Threads, LockOfTheTargetMidFrameSeesEveryEarlierDraw) {
  UseDevice(8);
  UseDiffuseOnly();
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0), D3D_OK);
  // Bands of 40 rows, each starting 13 rows below the last: the first row
  // of band j shows band j's colour once it is drawn.
  const uint32_t colors[] = {kRed, kGreen, kBlue, 0xFFFFFF00u, 0xFF00FFFFu, 0xFFFF00FFu};
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    const float top = static_cast<float>(13 * k);
    ASSERT_EQ(DrawScreen(Rect(0, top, kW, top + 40, colors[k]), D3DPT_TRIANGLEFAN, 2), D3D_OK);
    const std::vector<uint32_t> pixels = Pixels();
    for (int j = 0; j <= k; ++j)
      EXPECT_EQ(pixels[static_cast<size_t>(13 * j) * kW + 50], colors[j]) << "band " << j;
    EXPECT_EQ(pixels[static_cast<size_t>(13 * k + 39) * kW + 5], colors[k]);
    EXPECT_EQ(pixels[static_cast<size_t>(13 * k + 40) * kW + 5], kBlack);
  }
}

TEST_F(D3d9Threads, TextureChangesBetweenDrawsReachOnlyLaterDraws) {
  UseDevice(8);
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
            D3D_OK);
  FillTexture(texture, kRed);
  TextureTimesDiffuse();
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0), D3D_OK);
  device_->SetTexture(0, texture);
  ASSERT_EQ(DrawScreen(Rect(0, 0, 40, kH, 0xFFFFFFFFu), D3DPT_TRIANGLEFAN, 2), D3D_OK);
  FillTexture(texture, kGreen);
  ASSERT_EQ(DrawScreen(Rect(50, 0, kW, kH, 0xFFFFFFFFu), D3DPT_TRIANGLEFAN, 2), D3D_OK);
  // Released and unbound while a draw that samples it may still be queued:
  // the draw must still see its texels.
  FillTexture(texture, kBlue);
  ASSERT_EQ(DrawScreen(Rect(40, 0, 50, kH, 0xFFFFFFFFu), D3DPT_TRIANGLEFAN, 2), D3D_OK);
  device_->SetTexture(0, nullptr);
  EXPECT_EQ(texture->Release(), 0u);
  const std::vector<uint32_t> pixels = Pixels();
  for (UINT y : {0u, 77u, kH - 1}) {
    EXPECT_EQ(pixels[y * kW + 10], kRed) << y;
    EXPECT_EQ(pixels[y * kW + 45], kBlue) << y;
    EXPECT_EQ(pixels[y * kW + 80], kGreen) << y;
  }
}

TEST_F(D3d9Threads, PresentShowsTheFinishedFrameForEverySwapEffect) {
  struct Case {
    D3DSWAPEFFECT swap;
    bool backKeepsFrame;     // copy: the back buffer keeps what was presented
    bool backGetsLastFront;  // flip: the buffers change places
  } cases[] = {{D3DSWAPEFFECT_DISCARD, false, false},
               {D3DSWAPEFFECT_FLIP, false, true},
               {D3DSWAPEFFECT_COPY, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.swap);
    UseDevice(8, c.swap);
    UseDiffuseOnly();
    IDirect3DSurface9* screen = nullptr;
    D3DDISPLAYMODE mode;
    ASSERT_EQ(device_->GetDisplayMode(0, &mode), D3D_OK);
    ASSERT_EQ(device_->CreateOffscreenPlainSurface(mode.Width, mode.Height, D3DFMT_A8R8G8B8,
                                                   D3DPOOL_SYSTEMMEM, &screen, nullptr),
              D3D_OK);
    owned_.push_back(screen);
    auto front = [&](UINT x, UINT y) {
      EXPECT_EQ(device_->GetFrontBufferData(0, screen), D3D_OK);
      D3DLOCKED_RECT locked;
      EXPECT_EQ(screen->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
      const uint32_t pixel = static_cast<const uint32_t*>(locked.pBits)[y * mode.Width + x];
      screen->UnlockRect();
      return pixel;
    };
    // Frame 1: red with a blue bar; frame 2: green.
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, kRed, 1.0f, 0), D3D_OK);
    ASSERT_EQ(DrawScreen(Rect(0, 60, kW, 100, kBlue), D3DPT_TRIANGLEFAN, 2), D3D_OK);
    ASSERT_EQ(device_->EndScene(), D3D_OK);
    ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(front(5, 5), kRed);
    EXPECT_EQ(front(5, 80), kBlue);
    if (c.backKeepsFrame) {
      EXPECT_EQ(Pixels()[80 * kW + 5], kBlue);
    }
    ASSERT_EQ(device_->BeginScene(), D3D_OK);
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, kGreen, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device_->EndScene(), D3D_OK);
    ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(front(5, 80), kGreen);
    const uint32_t back = Pixels()[80 * kW + 5];
    if (c.backKeepsFrame) {
      EXPECT_EQ(back, kGreen);
    }
    if (c.backGetsLastFront) {
      EXPECT_EQ(back, kBlue);
    }
    ASSERT_EQ(device_->BeginScene(), D3D_OK);
  }
}

TEST_F(D3d9Threads, EmptyAndInvertedClearRectanglesClearNothing) {
  for (int threads : {1, 8}) {
    SCOPED_TRACE(threads);
    UseDevice(threads);
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlack, 1.0f, 0),
              D3D_OK);
    const D3DRECT rects[] = {{50, 10, 20, 40}, {5, 5, 5, 30}, {10, 90, 40, 60}};
    ASSERT_EQ(device_->Clear(3, rects, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kGreen, 0.0f, 0),
              D3D_OK);
    EXPECT_EQ(DistinctValues(Pixels()), 1u);
    EXPECT_EQ(DistinctValues(Internal()->DepthValues()), 1u);
  }
}

TEST_F(D3d9Threads, LockingATextureNoQueuedDrawSamplesKeepsTheQueue) {
  UseDevice(3);
  IDirect3DTexture9* sampled = PatternTexture(16, 5);
  IDirect3DTexture9* other = PatternTexture(16, 6);
  TextureTimesDiffuse();
  device_->SetTexture(0, sampled);
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0), D3D_OK);
  ASSERT_EQ(DrawScreen(Rect(0, 0, kW, kH, 0xFFFFFFFFu), D3DPT_TRIANGLEFAN, 2), D3D_OK);
  d3d9::RasterThreads* queue = Internal()->rasterQueue();
  const uint64_t flushes = queue->flushes();
  FillTexture(other, kGreen);
  EXPECT_EQ(queue->flushes(), flushes) << "a texture nothing queued samples";
  FillTexture(sampled, kBlue);
  EXPECT_EQ(queue->flushes(), flushes + 1) << "a texture a queued draw samples";
  const std::vector<uint32_t> pixels = Pixels();
  EXPECT_EQ(std::count(pixels.begin(), pixels.end(), kBlue), 0) << "the draw saw the later texels";
  device_->SetTexture(0, nullptr);
}

// Sets an environment variable for a scope and restores it.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    const char* saved = std::getenv(name);
    had_ = saved != nullptr;
    if (had_) saved_ = saved;
    setenv(name, value, 1);
  }
  ~ScopedVariable() {
    if (had_)
      setenv(name_, saved_.c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  bool had_ = false;
  std::string saved_;
};

// Waits up to 20 s (a sanitizer build on a busy machine) for done().
bool WaitFor(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

D3d9Threads::Frame D3d9Threads::CaptureAfterStallOf(d3d9::RasterThreads* queue, int w) {
  std::thread release([&] {
    WaitFor([&] { return queue->stalls() > 0; });
    queue->ReleaseWorker(w);
  });
  Frame frame = Capture();
  release.join();
  return frame;
}

TEST_F(D3d9Threads, AWorkerThatStopsWithABandIsLeftOutOfLaterFlushes) {
  UseDevice(1, D3DSWAPEFFECT_DISCARD, true);
  DenseScene();
  const Frame reference = Capture();

  // The automatic count (here from the variable) adapts to stalls.
  ScopedVariable count("D3D9_RASTER_THREADS", "4");
  UseDevice(0);
  d3d9::RasterThreads* queue = Internal()->rasterQueue();
  ASSERT_NE(queue, nullptr);
  ASSERT_EQ(queue->threads(), 4);
  // Worker 0 alone takes bands, and stops with the first it takes, as a
  // thread that loses its processor does.
  queue->SetActiveWorkers(1);
  queue->HoldWorker(0);
  DenseScene();
  ASSERT_TRUE(WaitFor([&] { return queue->WorkerHolding(0); })) << "worker 0 took no band";
  // The flush draws every other band, then waits for worker 0's.
  const Frame frame = CaptureAfterStallOf(queue, 0);
  EXPECT_GE(queue->stalls(), 1u);
  EXPECT_EQ(queue->activeWorkers(), 0) << "the stalled worker still takes bands";
  EXPECT_EQ(FirstDifference(frame.color, reference.color), -1) << "colour";
  EXPECT_EQ(FirstDifference(frame.depth, reference.depth), -1) << "depth";
}

// With two or three workers taking bands, worker 0 stops with the first
// band it takes: the flush that waits for it leaves worker 0 out, not the
// worker with the highest index. Everything drawn lies in the first band
// (worker 0's), so that the other workers draw next to nothing and the
// stall costs the flush more than the workers drew.
TEST_F(D3d9Threads, TheWorkerThatStalledIsTheOneLeftOut) {
  auto firstBandBars = [this] {
    UseDiffuseOnly();
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0), D3D_OK);
    // Enough draws to wake the workers while they are recorded.
    for (int k = 0; k < 80; ++k) {
      const float x = static_cast<float>(k);
      const uint32_t color = 0xFF000000u | static_cast<uint32_t>(k * 0x030507);
      ASSERT_EQ(DrawScreen(Rect(x, 2.0f + (k % 5), x + 1, 12, color), D3DPT_TRIANGLEFAN, 2), D3D_OK);
    }
  };
  UseDevice(1, D3DSWAPEFFECT_DISCARD, true);
  firstBandBars();
  const Frame reference = Capture();

  ScopedVariable count("D3D9_RASTER_THREADS", "4");
  for (int active : {2, 3}) {
    SCOPED_TRACE(active);
    UseDevice(0);
    d3d9::RasterThreads* queue = Internal()->rasterQueue();
    ASSERT_NE(queue, nullptr);
    ASSERT_EQ(queue->threads(), 4);
    queue->SetActiveWorkers(active);
    // Each active worker stops with its first band, worker 0 with the
    // first of the target; then all but worker 0 go on.
    for (int w = 0; w < active; ++w) queue->HoldWorker(w);
    firstBandBars();
    for (int w = 0; w < active; ++w)
      ASSERT_TRUE(WaitFor([&] { return queue->WorkerHolding(w); })) << "worker " << w << " took no band";
    for (int w = 1; w < active; ++w) queue->ReleaseWorker(w);
    const Frame frame = CaptureAfterStallOf(queue, 0);
    EXPECT_GE(queue->stalls(), 1u);
    // Half as many take bands, and the one the flush waited for (worker 0,
    // unless another lost its processor just then) is not one of them.
    EXPECT_EQ(queue->activeWorkers(), active / 2);
    const int stalled = queue->lastStalledWorker();
    ASSERT_GE(stalled, 0);
    ASSERT_LT(stalled, active);
    EXPECT_FALSE(queue->WorkerTakesBands(stalled)) << "worker " << stalled << " stalled and still takes bands";
    int taking = 0;
    for (int w = 0; w < 3; ++w) taking += queue->WorkerTakesBands(w) ? 1 : 0;
    EXPECT_EQ(taking, active / 2);
    EXPECT_EQ(FirstDifference(frame.color, reference.color), -1) << "colour";
  }
}

d3d9::ActiveWorkers::Flush Stalled(std::chrono::microseconds waited,
                                   std::chrono::microseconds workersDrew) {
  d3d9::ActiveWorkers::Flush flush;
  flush.stalled = true;
  flush.waited = waited;
  flush.workersDrew = workersDrew;
  return flush;
}

d3d9::ActiveWorkers::Flush HeldUp() {
  return Stalled(std::chrono::microseconds(3000), std::chrono::microseconds(1000));
}

TEST(D3d9ActiveWorkers, StallsHalveThemAndCalmStretchesWithAProcessorIdleAddOne) {
  d3d9::ActiveWorkers workers(7, 9);
  EXPECT_EQ(workers.count(), 7) << "no more than there are";
  int asked = 0;
  bool idle = true;
  auto processorIdle = [&] {
    ++asked;
    return idle;
  };
  // A stall that held the flush up longer than the workers drew.
  auto stall = [&] { workers.AfterFlush(HeldUp(), processorIdle); };
  auto calm = [&](int flushes) {
    for (int i = 0; i < flushes; ++i) workers.AfterFlush({}, processorIdle);
  };
  stall();
  EXPECT_EQ(workers.count(), 3);
  stall();
  stall();
  EXPECT_EQ(workers.count(), 0);
  // One more after a calm stretch of 32 flushes.
  calm(31);
  EXPECT_EQ(workers.count(), 0);
  calm(1);
  EXPECT_EQ(workers.count(), 1);
  EXPECT_EQ(asked, 1);
  // It soon stalls: the next try waits twice as long.
  stall();
  EXPECT_EQ(workers.count(), 0);
  EXPECT_EQ(workers.stretch(), 64u);
  calm(63);
  EXPECT_EQ(workers.count(), 0);
  calm(1);
  EXPECT_EQ(workers.count(), 1);
  // It lasts a stretch: the next try comes sooner again.
  calm(64);
  EXPECT_EQ(workers.count(), 2);
  EXPECT_EQ(workers.stretch(), 32u);
  // Without an idle processor none is added; the machine is asked again
  // every 32 flushes.
  idle = false;
  asked = 0;
  calm(32);
  calm(31);
  EXPECT_EQ(asked, 1);
  calm(1);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(workers.count(), 2);
  idle = true;
  calm(32);
  EXPECT_EQ(workers.count(), 3);
  // Tries that keep stalling wait at most 4096 calm flushes.
  for (int i = 0; i < 12; ++i) {
    stall();
    calm(static_cast<int>(workers.stretch()));
  }
  EXPECT_EQ(workers.stretch(), 4096u);
}

// The workers that take bands after stalls of known workers: the stalled
// one goes last in line, so it is left out, and calm stretches bring the
// others back before it.
TEST(D3d9ActiveWorkers, TheStalledWorkerIsLeftOutAndComesBackLast) {
  auto always = [] { return true; };
  auto stallOf = [](int worker) {
    d3d9::ActiveWorkers::Flush flush = HeldUp();
    flush.stalledWorker = worker;
    return flush;
  };
  auto taking = [](const d3d9::ActiveWorkers& workers) {
    std::string text;
    for (int w = 0; w < 4; ++w) text += workers.takes(w) ? '1' : '0';
    return text;
  };
  struct Case {
    int first;
    std::vector<int> stalled;  // the workers that stall, in turn
    const char* after;         // which of workers 0 to 3 take bands then
    std::vector<const char*> comeBack;  // after each calm stretch
  } cases[] = {
      {2, {0}, "0100", {"0110", "0111", "1111"}},
      {3, {0}, "0100", {"0110", "0111", "1111"}},
      {4, {0}, "0110", {"0111", "1111"}},
      {4, {2}, "1100", {"1101", "1111"}},
      {4, {1, 0}, "0010", {"0011", "0111", "1111"}},
      {4, {-1}, "1100", {"1110", "1111"}},  // unknown: the last in line
      {1, {0}, "0000", {"0100", "0110", "0111", "1111"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "first " << c.first << ", stalled " << c.stalled[0]);
    d3d9::ActiveWorkers workers(4, c.first);
    for (int w : c.stalled) workers.AfterFlush(stallOf(w), always);
    EXPECT_EQ(taking(workers), c.after);
    for (const char* next : c.comeBack) {
      for (uint64_t i = 0, n = workers.stretch(); i < n; ++i) workers.AfterFlush({}, always);
      EXPECT_EQ(taking(workers), next);
    }
  }
}

TEST(D3d9ActiveWorkers, AStallThatCostLessThanTheWorkersDrewKeepsThem) {
  auto always = [] { return true; };
  d3d9::ActiveWorkers workers(7, 7);
  // The calling thread waited 3 ms for a stalled worker, but the workers
  // had drawn 9 ms of the frame: alone it would have taken longer.
  workers.AfterFlush(Stalled(std::chrono::microseconds(3000), std::chrono::microseconds(9000)),
                     always);
  EXPECT_EQ(workers.count(), 7);
  // Waiting as long as they drew is no loss either; longer is.
  workers.AfterFlush(Stalled(std::chrono::microseconds(9000), std::chrono::microseconds(9000)),
                     always);
  EXPECT_EQ(workers.count(), 7);
  workers.AfterFlush(Stalled(std::chrono::microseconds(9001), std::chrono::microseconds(9000)),
                     always);
  EXPECT_EQ(workers.count(), 3);
  // Such stalls count as calm flushes: one more after a stretch of them.
  for (int i = 0; i < 32; ++i)
    workers.AfterFlush(Stalled(std::chrono::microseconds(100), std::chrono::microseconds(5000)),
                       always);
  EXPECT_EQ(workers.count(), 4);
}

TEST(D3d9RasterThreadCount, EnvironmentVariableChoosesTheCount) {
  const char* const kName = "D3D9_RASTER_THREADS";
  const char* saved = std::getenv(kName);
  const std::string restore = saved ? saved : "";
  d3d9::SetRasterThreads(0);
  unsetenv(kName);
  const int automatic = d3d9::RasterThreadCount();
  EXPECT_GE(automatic, 1);
  struct Case {
    const char* value;
    int expected;  // 0: the automatic count
  } cases[] = {{"1", 1}, {"3", 3}, {"500", 64}, {"0", 0}, {"-2", 0}, {"4x", 0}, {"", 0}};
  for (const Case& c : cases) {
    setenv(kName, c.value, 1);
    EXPECT_EQ(d3d9::RasterThreadCount(), c.expected ? c.expected : automatic) << c.value;
  }
  // The process-wide setting wins over the variable.
  setenv(kName, "3", 1);
  d3d9::SetRasterThreads(2);
  EXPECT_EQ(d3d9::RasterThreadCount(), 2);
  d3d9::SetRasterThreads(0);
  if (saved)
    setenv(kName, restore.c_str(), 1);
  else
    unsetenv(kName);
}

}  // namespace
}  // namespace d3d9test
