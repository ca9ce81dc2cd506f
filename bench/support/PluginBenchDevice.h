// The render plug-in's device started headless for a benchmark: a temporary
// working folder with the two textures the benchmarks draw with (the
// fallback "noshader" and a plain "tile"), the log, a windowed display of
// the given size with a 16-bit depth buffer, and the plug-in's device
// (MvD3DRenDev) started without its ground grid, so that a frame holds only
// the measured work. Everything is undone at the end.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/MvLogFile.h"
#include "engine/MvConfigCache.h"
#include "engine/MvEngine.h"
#include "plugins/render_d3d9/MvD3DRenDev.h"

namespace mvbench {

// An 8 x 8 24-bit BMP of one colour.
inline std::string Bmp(uint32_t rgb) {
  std::string b = "BM";
  auto put = [&](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  put(54 + 8 * 8 * 3, 4);
  put(0, 4);
  put(54, 4);
  put(40, 4);
  put(8, 4);
  put(8, 4);
  put(1, 2);
  put(24, 2);
  for (int i = 0; i < 6; ++i) put(0, 4);
  for (int i = 0; i < 64; ++i) put(rgb, 3);
  return b;
}

class PluginBenchDevice {
 public:
  MvConfigCache cache;
  MvD3DRenDev* device = nullptr;

  PluginBenchDevice() = default;
  PluginBenchDevice(const PluginBenchDevice&) = delete;
  PluginBenchDevice& operator=(const PluginBenchDevice&) = delete;

  // Empty when the device started; otherwise what failed.
  std::string Start(int width, int height) {
    char pattern[] = "/tmp/mvbenchXXXXXX";
    if (!mkdtemp(pattern) || chdir(pattern) != 0) return "no working folder";
    folder_ = pattern;
    std::filesystem::create_directories("Media/Textures");
    std::ofstream("Media/Textures/noshader.bmp", std::ios::binary) << Bmp(0xFF00FF);
    std::ofstream("Media/Textures/tile.bmp", std::ios::binary) << Bmp(0x2080C0);
    GLog.Init();
    cache.SetInteger("Display", "WindowWidth", width);
    cache.SetInteger("Display", "WindowHeight", height);
    cache.SetInteger("Display", "ScreenWidth", width);
    cache.SetInteger("Display", "ScreenHeight", height);
    cache.SetInteger("Display", "StartFullScreen", 0);
    cache.SetInteger("Render", "UseWBuffer", 0);
    cache.SetInteger("Render", "UseZBuffer", 1);
    cache.SetInteger("Render", "DepthBufferBitDepth", 16);
    Engine().SetConfig(&cache);
    Engine().setMediaDir(MvStringT<char>("Media"));
    device = new MvD3DRenDev();
    RECT area{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
    device->SetClientArea(area);
    if (!device->Init()) return "the render device did not start";
    device->DrawGroundGrid() = false;  // the frame holds only the measured work
    return "";
  }

  // The benchmark releases its buffers before this runs (members are
  // destroyed after the owner's destructor body).
  ~PluginBenchDevice() {
    delete device;
    Engine().SetConfig(nullptr);
    GLog.Close();
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }

 private:
  std::string folder_;  // temporary working folder, removed at the end
};

}  // namespace mvbench
