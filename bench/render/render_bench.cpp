// One frame of engine-side 2D drawing on an 800 x 600 device that keeps its
// buffers in memory and draws nothing: 10,000 sprites queued and flushed,
// and 10,000 characters of text laid out (measured, and drawn as glyph
// sprites). The sprite daemon's queue is widened to hold the whole frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/MvEngine.h"
#include "engine/render/MvFont.h"
#include "engine/render/MvSpriteDaemon.h"
#include "engine/support/RecordingRenderDevice.h"

namespace {

constexpr int kSprites = 10000;
constexpr int kCharacters = 10000;

// A daemon whose queue holds kSprites quads (16-bit indices allow 16384).
class WideSpriteDaemon : public MvSpriteDaemon {
public:
  WideSpriteDaemon() { queueSize = kSprites; }
};

// The recording device without the recording: draw calls are only counted,
// so the figures are those of the engine's own work.
class CountingDevice : public mvtest::RecordingRenderDevice {
public:
  CountingDevice() { spriteDaemon = new WideSpriteDaemon(); }
  using mvtest::RecordingRenderDevice::DrawPrimitive;
  MvRenderResult DrawPrimitive(uint32_t, MvVertexBufferBase*, MvIndexBufferBase*, uint32_t, uint32_t, int,
                               int primCount, uint32_t, uint32_t) override {
    ++drawCalls;
    primitives += primCount;
    return 0;
  }
  long drawCalls = 0;
  long primitives = 0;
};

// A started device as the engine's render device, with a font whose width
// file lives in a temporary media folder.
struct Scene {
  Scene() {
    char pattern[] = "/tmp/mvbenchXXXXXX";
    folder = mkdtemp(pattern);
    std::string widths;
    for (int c = 0; c < 256; ++c) {
      const int w = 24 + c % 40;
      widths += static_cast<char>(w & 0xff);
      widths += static_cast<char>(w >> 8);
    }
    mkdir((folder + "/Fonts").c_str(), 0700);
    FILE* file = std::fopen((folder + "/Fonts/benchBM.dat").c_str(), "wb");
    std::fwrite(widths.data(), 1, widths.size(), file);
    std::fclose(file);
    Engine().setMediaDir(folder.c_str());
    use = new mvtest::ScopedEngineRender(&device);
    device.Init();
    for (int i = 0; i < 8; ++i) {
      effects[i] = device.AddTestEffect(("Bench" + std::to_string(i)).c_str(),
                                        ("Textures\\bench" + std::to_string(i) + ".tga").c_str());
    }
    device.FontMgr()->SetFont(device.FontMgr()->GetFont(MvStringT<char>("Fonts\\bench.tga")));
    for (int i = 0; i < kCharacters; ++i) text += (i % 80 == 79) ? '\n' : static_cast<char>('A' + i % 58);
  }
  ~Scene() {
    device.Exit();
    delete use;
    std::string command = "rm -rf '" + folder + "'";
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", folder.c_str());
  }

  std::string folder;
  CountingDevice device;
  mvtest::ScopedEngineRender* use = nullptr;
  uint32_t effects[8] = {};
  std::string text;
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

// 10,000 sprites of one effect: one batch, one draw call.
void BM_SpritesOneEffect(benchmark::State& state) {
  Scene& scene = TheScene();
  const MvARGB colour(255, 255, 255, 255);
  for (auto _ : state) {
    for (int i = 0; i < kSprites; ++i) {
      const float x = static_cast<float>(i % 100) / 100.0f;
      const float y = static_cast<float>(i / 100) / 100.0f;
      scene.device.DrawSprite(x, y, 0.01f, 0.01f, scene.effects[0], 0.001f, colour, 0.0f, 0, 0, 1, 1);
    }
    scene.device.EndRender();
  }
  state.counters["draws/frame"] =
      benchmark::Counter(static_cast<double>(scene.device.drawCalls), benchmark::Counter::kAvgIterations);
  state.counters["sprites/s"] = benchmark::Counter(static_cast<double>(kSprites), benchmark::Counter::kIsIterationInvariantRate);
  scene.device.drawCalls = 0;
}
BENCHMARK(BM_SpritesOneEffect)->Unit(benchmark::kMicrosecond);

// 10,000 sprites in runs of 16 over 8 effects, every fourth one rotated:
// 625 batches.
void BM_SpritesMixedEffects(benchmark::State& state) {
  Scene& scene = TheScene();
  const MvARGB colour(200, 255, 128, 64);
  for (auto _ : state) {
    for (int i = 0; i < kSprites; ++i) {
      const float x = static_cast<float>(i % 100) / 100.0f;
      const float y = static_cast<float>(i / 100) / 100.0f;
      const float rotation = (i % 4 == 0) ? 30.0f : 0.0f;
      scene.device.DrawSprite(x, y, 0.01f, 0.01f, scene.effects[(i / 16) % 8], 0.001f, colour, rotation, 0, 0,
                              1, 1);
    }
    scene.device.EndRender();
  }
  state.counters["draws/frame"] =
      benchmark::Counter(static_cast<double>(scene.device.drawCalls), benchmark::Counter::kAvgIterations);
  scene.device.drawCalls = 0;
}
BENCHMARK(BM_SpritesMixedEffects)->Unit(benchmark::kMicrosecond);

// Measuring 10,000 characters (80-character lines).
void BM_TextMeasure(benchmark::State& state) {
  Scene& scene = TheScene();
  const MvStringT<char> text(scene.text.c_str());
  float width = 0;
  for (auto _ : state) {
    width += scene.device.FontMgr()->GetTextRect(text).right;
    benchmark::DoNotOptimize(width);
  }
}
BENCHMARK(BM_TextMeasure)->Unit(benchmark::kMicrosecond);

// Laying 10,000 characters out into glyph sprites, centred (a measuring
// pass and a drawing pass), and flushing them.
void BM_TextDraw(benchmark::State& state) {
  Scene& scene = TheScene();
  const MvStringT<char> text(scene.text.c_str());
  const MvARGB colour(255, 255, 255, 255);
  for (auto _ : state) {
    scene.device.FontMgr()->DrawText(0.5f, 0.5f, colour, FFF_Centre, text);
    scene.device.EndRender();
  }
  state.counters["draws/frame"] =
      benchmark::Counter(static_cast<double>(scene.device.drawCalls), benchmark::Counter::kAvgIterations);
  scene.device.drawCalls = 0;
}
BENCHMARK(BM_TextDraw)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
