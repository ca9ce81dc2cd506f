// Entry points of the DxRender plug-in and the render device's lifecycle:
// construction, start-up and shut-down, the objects released and re-created
// around a device reset, and the small accessors.
#include "plugins/render_d3d9/MvD3DRenDev.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <new>

#include "core/mvLog.h"
#include "engine/MvConfigCache.h"
#include "engine/MvEngine.h"
#include "engine/MvPlugins.h"
#include "engine/render/MvFont.h"
#include "engine/render/MvSpriteDaemon.h"
#include "engine/render/MvTextureBase.h"
#include "plugins/render_d3d9/MvD3DEffector.h"
#include "plugins/render_d3d9/MvD3DTexture.h"

MV_PLUGIN_EXPORT MvRenderBase* fnGetRenderingDevice() { return new (std::nothrow) MvD3DRenDev(); }

MV_PLUGIN_EXPORT void fnDeleteRenderingDevice(MvRenderBase* device) {
  if (!device) return;
  delete device;
}

MvD3DRenDev::MvD3DRenDev()
    : currentEffector(-1),
      lastTextureIndex(-1),
      lastTextureType(TT_Static),
      presentParams{},
      backBufferDesc{},
      numAdapters(1),
      iD3D9(nullptr),
      iDxRender9(nullptr),
      selectedAdapter(-1),
      lineVB(nullptr),
      linearMinFilter(0),
      linearMagFilter(0),
      linearMipFilter(0),
      maxBlendStages(0),
      maxStreams(0),
      nonPow2Textures(false),
      firstFrame(true),
      lastAspect(1.0f),
      stateChanges(1),
      alphaStatesMark(0),
      passStatesMark(0),
      passStatesKey(0),
      boundShaderDevice(nullptr),
      boundDeclaration(nullptr),
      boundShader(nullptr) {
  std::fill(std::begin(renderStateSlot), std::end(renderStateSlot), -1);
  std::fill(std::begin(stageStateSlot), std::end(stageStateSlot), -1);
}

MvD3DRenDev::~MvD3DRenDev() { MvD3DRenDev::Exit(); }

bool MvD3DRenDev::Init() {
  if (!InitAPI() || !Reset()) {
    mvLogPrintf("Failed to initialise Rendering device, specifying -safe mode restart in config file");
    if (MvConfigCache* config = Engine().GetConfig()) config->SetInteger("Engine", "Safe", 1);
    return false;
  }
  if (!textureMgr) textureMgr = new (std::nothrow) MvD3DTextureMgr(this);
  if (!fxMgr) fxMgr = new (std::nothrow) MvD3DEffectorMgr();

  // A failure here is fatal for the engine through the false result; the
  // engine's own exit must not run from inside this call, since it deletes
  // this device and unloads its library.
  if (!CreateDefaultShaders()) {
    mvLogDebugPrintf("ERROR: Failed to create default shaders");
    return false;
  }
  MvRenderBase::Init();
  CreateVertexBuffer(&lineVB, 32, MVFVF_XYZ | MVFVF_DIFFUSE, MP_Managed, RU_Static);
  return true;
}

bool MvD3DRenDev::Exit() {
  mvLogPrintf("\nRendering device requesting exit");
  if (exited) return false;
  exited = true;
  if (!ExitAPI()) {
    mvLogPrintf("WARNING: Rendering device exited with leaked resources");
    return false;
  }
  delete textureMgr;
  textureMgr = nullptr;
  delete fxMgr;
  fxMgr = nullptr;

  if (shaderCache.GetCount() > 0) {
    // A text that failed to compile keeps a null entry.
    for (int i = 0; i < shaderCache.GetCount(); ++i) {
      if (shaderCache[i]) shaderCache[i]->Release();
    }
    for (int i = 0; i < declCache.GetCount(); ++i) {
      if (declCache[i]) declCache[i]->Release();
    }
    shaderCache.RemoveAll();
    shaderTexts.RemoveAll();
    declCache.RemoveAll();
    mvLogDebugPrintf("Cached shader binaries safely released");
  }
  MvRenderBase::Exit();
  mvLogPrintf("Rendering device and resources safely released");
  return true;
}

bool MvD3DRenDev::InitAPI() {
  if (iD3D9) {
    mvLogDebugPrintf("WARNING: Direct3D9 object already created, leaving MvD3DRenDev::InitAPI()");
    return false;
  }
  iD3D9 = Direct3DCreate9(D3D_SDK_VERSION);
  if (!iD3D9) {
    mvLogDebugPrintf("WARNING: Critical error during MvD3DRenDev::InitAPI()");
    return false;
  }
  int startFullScreen = 0;
  if (MvConfigCache* config = Engine().GetConfig()) config->GetInteger("Display", "StartFullScreen", startFullScreen);
  windowed = startFullScreen == 0;

  if (!EnumAndCaps()) {
    mvLogDebugPrintf("WARNING: Critical error during MvD3DRenDev::InitAPI()");
    return false;
  }
  return true;
}

bool MvD3DRenDev::ExitAPI() {
  ForgetBoundShader();
  for (uint32_t stage = 0; stage < maxBlendStages && iDxRender9; ++stage) iDxRender9->SetTexture(stage, nullptr);
  for (uint32_t stream = 0; stream < maxStreams && iDxRender9; ++stream) {
    iDxRender9->SetStreamSource(stream, nullptr, 0, 0);
  }
  // The wrapper is the plug-in's own allocation: released and freed here.
  mvDeleteBuffer(lineVB);
  if (iDxRender9) {
    iDxRender9->Release();
    iDxRender9 = nullptr;
  }
  if (iD3D9) {
    iD3D9->Release();
    iD3D9 = nullptr;
  }
  return true;
}

bool MvD3DRenDev::CreateDependants() {
  if (spriteDaemon) spriteDaemon->Init();
  if (fontMgr) fontMgr->Init();
  return true;
}

bool MvD3DRenDev::ReleaseDependants() {
  // A device reset, even a failed one, may leave nothing bound.
  ForgetBoundShader();
  lastTextureIndex = -1;
  lastTextureType = TT_Static;
  if (textureMgr) {
    textureMgr->ReloadStatics();
    textureMgr->UnlinkDynamics();
  }
  if (spriteDaemon) spriteDaemon->Destroy();
  if (fontMgr) fontMgr->Destroy();
  return true;
}

uint32_t MvD3DRenDev::GetWidth() {
  if (windowed) return static_cast<uint32_t>(clientArea.right - clientArea.left);
  return backBufferDesc.Width;
}

uint32_t MvD3DRenDev::GetHeight() {
  if (windowed) return static_cast<uint32_t>(clientArea.bottom - clientArea.top);
  return backBufferDesc.Height;
}

float MvD3DRenDev::GetAspectRatio() {
  float ratio;
  if (windowed) {
    const int32_t width = static_cast<int32_t>(clientArea.right - clientArea.left);
    const int32_t height = static_cast<int32_t>(clientArea.bottom - clientArea.top);
    ratio = static_cast<float>(width) / static_cast<float>(height);
  } else {
    ratio = static_cast<float>(backBufferDesc.Width) / static_cast<float>(backBufferDesc.Height);
  }
  // A minimised window has no size: keep the last usable ratio.
  if (!std::isfinite(ratio)) return lastAspect;
  lastAspect = ratio;
  return ratio;
}

float& MvD3DRenDev::NearZ() { return nearDist; }

float& MvD3DRenDev::FarZ() { return farDist; }

bool MvD3DRenDev::SetAlpha(bool enable) {
  // Every caller gets blending and an alpha test that drops alpha-0 texels,
  // whatever it asks for; the draw calls and tiles rely on this. Every draw
  // calls this: while no state has changed since the last call, all six are
  // still recorded and nothing needs doing.
  (void)enable;
  if (alphaStatesMark == stateChanges) return true;
  SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  SetRenderState(D3DRS_ALPHATESTENABLE, 1);
  SetRenderState(D3DRS_ALPHAREF, 1);
  SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
  alphaStatesMark = stateChanges;
  return true;
}
