// Shared fixture of the render device's core tests: a temporary working
// folder with the global log, a configuration cache handed to the engine,
// and a render device built from the plug-in's code against the software
// Direct3D 9 device.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "containers/TempLogFixture.h"
#include "engine/MvConfigCache.h"
#include "engine/MvEngine.h"
#include "plugins/render_d3d9/MvD3DRenDev.h"

namespace renderplugintest {

class RenderDeviceFixture : public TempLogFixture {
protected:
  void SetUp() override {
    TempLogFixture::SetUp();
    Configure(800, 600, 1024, 768, 0);
    cache.SetInteger("Render", "UseWBuffer", 0);
    cache.SetInteger("Render", "UseZBuffer", 1);
    cache.SetInteger("Render", "DepthBufferBitDepth", 16);
    Engine().SetConfig(&cache);
    device = std::make_unique<MvD3DRenDev>();
  }

  void TearDown() override {
    device.reset();
    Engine().SetConfig(nullptr);
    TempLogFixture::TearDown();
  }

  void Configure(int windowWidth, int windowHeight, int screenWidth, int screenHeight, int startFullScreen) {
    cache.SetInteger("Display", "WindowWidth", windowWidth);
    cache.SetInteger("Display", "WindowHeight", windowHeight);
    cache.SetInteger("Display", "ScreenWidth", screenWidth);
    cache.SetInteger("Display", "ScreenHeight", screenHeight);
    cache.SetInteger("Display", "StartFullScreen", startFullScreen);
  }

  int Setting(const char* section, const char* key) const {
    int value = -12345;
    cache.GetInteger(section, key, value);
    return value;
  }

  // A client area of the given size, as the engine stores it before Init.
  void SetClient(int width, int height) {
    RECT area{0, 0, width, height};
    device->SetClientArea(area);
  }

  bool HasLine(const std::string& line) const {
    for (const std::string& logged : LogLines()) {
      if (logged == line) return true;
    }
    return false;
  }

  MvConfigCache cache;
  std::unique_ptr<MvD3DRenDev> device;
};

}  // namespace renderplugintest
