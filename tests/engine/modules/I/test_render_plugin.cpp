// A render plug-in in miniature for the engine's start-up tests. It exports
// the two render entry points and reports the calls the engine makes on it
// as "TESTRENDER: ..." lines in the global log, which the tests read back.
// The environment steers its results:
//   MV_TEST_RENDER_CREATE=null   fnGetRenderingDevice returns null
//   MV_TEST_RENDER_INIT=fail     Init returns false
//   MV_TEST_RENDER_RESIZE=fail   UpdateDimensions returns false
#include <cstdlib>
#include <cstring>

#include "core/MvLogFile.h"
#include "engine/MvPlugins.h"
#include "engine/render/MvRenderBase.h"

namespace {

// An unset variable counts as no match. Otherwise the value must equal the expected text exactly,
// case included.
bool EnvIs(const char* name, const char* value) {
  const char* set = std::getenv(name);
  return set && std::strcmp(set, value) == 0;
}

class TestRenderDevice : public MvRenderBase {
public:
  // Brings up nothing: the engine-side managers need a real device.
  bool Init() override {
    // The device always reports itself as windowed before logging what the engine passed in.
    windowed = true;
    // The client size is logged as right - left by bottom - top, so a rectangle of 0..800 by
    // 0..600 logs as 800x600.
    GLog.printf("TESTRENDER: Init window=%s style=0x%08X client=%dx%d", parentWindow ? "set" : "null",
                static_cast<unsigned>(windowStyle), static_cast<int>(clientArea.right - clientArea.left),
                static_cast<int>(clientArea.bottom - clientArea.top));
    // Init fails only when the variable is exactly "fail". The log line is written either way, so
    // tests can see the attempt.
    return !EnvIs("MV_TEST_RENDER_INIT", "fail");
  }
  bool Exit() override {
    GLog.WriteLine("TESTRENDER: Exit");
    // Exit logs first and then lets the base class do its own teardown and supply the result.
    return MvRenderBase::Exit();
  }
  MvRenderResult PreRender(ePreRenderClearFlag flag) override {
    GLog.printf("TESTRENDER: PreRender %d", static_cast<int>(flag));
    // The clear flag is logged as a plain integer, and the call always reports 0.
    return 0;
  }
  MvRenderResult EndRender() override {
    GLog.WriteLine("TESTRENDER: EndRender");
    return 0;
  }
  bool InitAPI() override { return true; }
  bool ExitAPI() override { return true; }
  bool Reset() override { return true; }
  bool ToggleFullScreen(bool flip) override {
    GLog.printf("TESTRENDER: ToggleFullScreen %d", flip ? 1 : 0);
    return true;
  }
  bool SetAlpha(bool) override { return true; }
  void SaveCurrWinPos() override {}
  bool UpdateDimensions() override {
    GLog.printf("TESTRENDER: UpdateDimensions %ux%u", GetWidth(), GetHeight());
    return !EnvIs("MV_TEST_RENDER_RESIZE", "fail");
  }
  // Buffer creation always fails, so nothing drawn through this device can build geometry.
  bool CreateVertexBuffer(MvVertexBufferBase**, uint32_t, uint32_t, eMemPool, eResUsage) override { return false; }
  bool CreateIndexBuffer(MvIndexBufferBase**, uint32_t, eIDXFormat, eMemPool) override { return false; }
  MvRenderResult DrawPrimitive(uint32_t, MvVertexBufferBase*, MvIndexBufferBase*, uint32_t, uint32_t, int, int,
                               uint32_t, uint32_t) override {
    return 0;
  }
  MvRenderResult DrawPrimitive(uint32_t, MvVertexBufferBase*, uint32_t, int) override { return 0; }
  bool SetTexture(uint32_t, eTextureType, uint32_t) override { return true; }
  bool SetEffector(uint32_t) override { return false; }
  void SetTransform(MvCoords*) override {}
  void SetView(MvCoords*) override {}
  bool SetStream(uint32_t, uint32_t, MvVertexBufferBase*) override { return true; }
  int GetCurrShader() override { return 0; }
  // The size is derived from the client rectangle each time it is asked for, so it follows any
  // change the engine makes there.
  uint32_t GetWidth() override { return static_cast<uint32_t>(clientArea.right - clientArea.left); }
  uint32_t GetHeight() override { return static_cast<uint32_t>(clientArea.bottom - clientArea.top); }
  float GetAspectRatio() override {
    // A zero height would divide by zero, so the ratio falls back to 1.
    return GetHeight() ? static_cast<float>(GetWidth()) / static_cast<float>(GetHeight()) : 1.0f;
  }
  float& NearZ() override { return nearDist; }
  float& FarZ() override { return farDist; }
  bool Draw3DLine(MvVector*, MvVector*, MvARGB) override { return true; }
  bool CompileShader(MvStringT<char>&, void**, void**) override { return false; }
  bool SetRenderStates() override { return true; }
  void SetPolyCullMode(ePolyCullMode) override {}
  void takeScreenshot(const MvStringT<char>& path) override {
    // An empty path is logged as an empty string without calling c_str() on it.
    GLog.printf("TESTRENDER: takeScreenshot %s", path.GetLength() > 0 ? path.c_str() : "");
  }
  void NuDiffuse() override {}
  void NuDiffuseTex1() override {}
  void NuDiffuseTex1Unlit() override {}
  void NuRealDiffuseTex1Scroll(float) override {}
  void NuRealDiffuseTex1RotScale() override {}
  void NuRealDiffuseTex2() override {}
  void NuCheatEnvMapping() override {}
  void NuAlphaCheck() override {}
  void NuBumpMapping() override {}
};

}  // namespace

MV_PLUGIN_EXPORT MvRenderBase* fnGetRenderingDevice() {
  // The "null" setting lets tests check how the engine copes when no device is created.
  if (EnvIs("MV_TEST_RENDER_CREATE", "null")) return nullptr;
  return new TestRenderDevice();
}

// A null device is ignored. Otherwise Exit runs before the delete, and "deleted" is logged last,
// so the log shows the full teardown order.
MV_PLUGIN_EXPORT void fnDeleteRenderingDevice(MvRenderBase* device) {
  if (!device) return;
  device->Exit();
  delete device;
  GLog.WriteLine("TESTRENDER: deleted");
}
