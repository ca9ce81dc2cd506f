// Test helpers of the render tests: a fixture with a started 800 x 600
// recording device as the engine's render device, the temporary folder as
// the media folder, and an optional application whose camera the
// projection and billboard code reads.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "containers/TempLogFixture.h"
#include "engine/MvActor.h"
#include "engine/MvApplication.h"
#include "engine/MvEngine.h"
#include "engine/support/RecordingRenderDevice.h"

namespace rendertest {

class RenderFixture : public TempLogFixture {
protected:
  void SetUp() override {
    TempLogFixture::SetUp();
    previousMedia = Engine().getMediaDir();
    Engine().setMediaDir(folder.c_str());
    useRender.reset(new mvtest::ScopedEngineRender(&device));
    ASSERT_TRUE(device.Init());
  }

  void TearDown() override {
    useApp.reset();
    app.reset();
    device.Exit();
    useRender.reset();
    Engine().setMediaDir(previousMedia);
    TempLogFixture::TearDown();
  }

  // An application whose camera stands at origin with the given axes and
  // field of view, as Engine().App().
  MvCamera& UseCamera(const MvCoords& frame, float fov = 90.0f) {
    if (!app) {
      app.reset(new MvApplication());
      useApp.reset(new mvtest::ScopedEngineApp(app.get()));
    }
    app->Camera().GetCoords() = frame;
    app->Camera().FOV() = fov;
    return app->Camera();
  }

  // The frame of a camera at origin looking along +z, x to the right, y up.
  static MvCoords LookingAlongZ(const MvVector& origin = MvVector()) {
    return MvCoords(MvVector(1, 0, 0), MvVector(0, 1, 0), MvVector(0, 0, 1), origin);
  }

  // How many logged lines contain text.
  int LogCount(const std::string& text) const {
    int n = 0;
    for (const std::string& line : LogLines()) {
      if (line.find(text) != std::string::npos) ++n;
    }
    return n;
  }

  mvtest::RecordingRenderDevice device;
  std::unique_ptr<mvtest::ScopedEngineRender> useRender;
  std::unique_ptr<MvApplication> app;
  std::unique_ptr<mvtest::ScopedEngineApp> useApp;
  MvStringT<char> previousMedia;
};

// Little-endian bytes of a 16-bit value.
inline std::string Le16(int value) {
  std::string bytes(2, '\0');
  bytes[0] = static_cast<char>(value & 0xff);
  bytes[1] = static_cast<char>((value >> 8) & 0xff);
  return bytes;
}

}  // namespace rendertest
