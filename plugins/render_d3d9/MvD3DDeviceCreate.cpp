// Device creation for the chosen mode, the device reset after a window
// resize, the switch between windowed and full-screen mode (and to another
// configured resolution), and the parent window's style and position.
#include "core/mvLog.h"
#include "engine/MvApplication.h"
#include "engine/MvConfigCache.h"
#include "engine/MvEngine.h"
#include "platform/win32/win32_input.h"
#include "platform/win32/win32_window.h"
#include "plugins/render_d3d9/MvD3DRenDev.h"

namespace {

// No caption or border, so in full-screen mode the client area covers the whole window.
const uint32_t kFullScreenStyle = WS_POPUP | WS_VISIBLE | WS_SYSMENU;

// Moves index over the sorted mode list towards the wanted size, never
// leaving the list. False when the walk would run past either end.
bool WalkModes(const D3DDeviceInfo& device, uint32_t wantedWidth, uint32_t wantedHeight, uint32_t& index) {
  // Expects modes sorted by width, then height. Example: modes 640x480, 800x600, 1024x768 and
  // 1280x1024, starting at index 1 with 1024x768 wanted. Width 800 is below, so the walk steps up
  // to index 2; the width then matches and 768 is not below 768, so index becomes 2.
  if (device.numModes == 0) return false;
  // A start index outside the list begins the walk at mode 0.
  int64_t cur = index < device.numModes ? index : 0;
  const int64_t last = static_cast<int64_t>(device.numModes) - 1;
  auto up = [&]() {
    if (cur >= last) return false;
    ++cur;
    return true;
  };
  auto down = [&]() {
    if (cur <= 0) return false;
    --cur;
    return true;
  };
  auto width = [&]() { return device.modes[cur].width; };
  auto height = [&]() { return device.modes[cur].height; };
  bool ok = true;
  // When no mode has the wanted width, the walk stops at the first mode past it, wider going up
  // and narrower going down. It fails only by running off an end: wanting 2048 wide when 1280 is
  // the widest mode returns false.
  if (width() < wantedWidth) {
    while (ok && width() < wantedWidth) ok = up();
    if (ok && width() == wantedWidth) {
      while (ok && height() < wantedHeight) ok = up();
    }
  } else if (width() > wantedWidth) {
    while (ok && width() > wantedWidth) ok = down();
    if (ok && width() == wantedWidth) {
      while (ok && height() > wantedHeight) ok = down();
    }
  } else {
    // With the width already equal, only the height is walked, up or down.
    if (height() > wantedHeight) {
      while (ok && height() > wantedHeight) ok = down();
    } else {
      while (ok && height() < wantedHeight) ok = up();
    }
  }
  // On failure the caller's index is left as it was.
  if (!ok) return false;
  index = static_cast<uint32_t>(cur);
  return true;
}

}  // namespace

void MvD3DRenDev::ShowSystemCursor() {
  MvApplication* app = Engine().App();
  // With no application the cursor is hidden.
  ShowCursor(app && app->GetUseOSCursor() ? TRUE : FALSE);
}

void MvD3DRenDev::PositionWindow() {
  MvWindowBase* windows = Engine().OSGUI();
  if (!windows) return;
  if (windowed) {
    windows->SetPosition(parentWindow, nullptr);
    return;
  }
  // In full-screen mode the client area is grown to the outer rectangle for the current style
  // before the window is placed.
  RECT area = clientArea;
  // Grown for a menu bar only when the window has a menu (the engine's has
  // none).
  AdjustWindowRect(&area, windowStyle, GetMenu(parentWindow) != nullptr ? TRUE : FALSE);
  windows->SetPosition(parentWindow, &area);
}

void MvD3DRenDev::FitBackBufferToWindow(D3DPRESENT_PARAMETERS& params) const {
  const LONG width = clientArea.right - clientArea.left;
  const LONG height = clientArea.bottom - clientArea.top;
  // Applies only in windowed mode with a client area of positive width and height; otherwise the
  // mode size the caller set stays. A 1024x700 client area gives a 1024x700 back buffer whatever
  // the mode says.
  if (!windowed || width <= 0 || height <= 0) return;
  params.BackBufferWidth = static_cast<UINT>(width);
  params.BackBufferHeight = static_cast<UINT>(height);
}

void MvD3DRenDev::ReapplyShadows() {
  // A new or reset device has lost its states. The bound-shader record is cleared so BindShader
  // sends again, then the recorded render states and the stage 0 and 1 states are replayed,
  // skipping values marked MV_STAGE_STATE_UNSET.
  ForgetBoundShader();
  if (!iDxRender9) return;
  for (int i = 0; i < renderStateShadow.GetCount(); ++i) {
    iDxRender9->SetRenderState(renderStateShadow[i].state, renderStateShadow[i].value);
  }
  for (int i = 0; i < stageStateShadow.GetCount(); ++i) {
    const MvStageStateShadow& record = stageStateShadow[i];
    if (record.stage0 != MV_STAGE_STATE_UNSET) iDxRender9->SetTextureStageState(0, record.type, record.stage0);
    if (record.stage1 != MV_STAGE_STATE_UNSET) iDxRender9->SetTextureStageState(1, record.type, record.stage1);
  }
}

bool MvD3DRenDev::Reset() {
  // -1 means no adapter has been chosen, so adapters cannot be indexed yet.
  if (selectedAdapter == -1) {
    mvLogPrintf("WARNING: MvD3DRenDev::Reset() called before device enumeration, returning failure");
    return false;
  }
  // A second call replaces the device: what depends on the old one goes
  // first.
  if (iDxRender9) {
    // Dependants go before the device they were made on.
    ReleaseDependants();
    iDxRender9->Release();
    iDxRender9 = nullptr;
  }
  D3DAdapterInfo& adapter = adapters[selectedAdapter];
  D3DDeviceInfo& device = adapter.devices[adapter.currentDevice];
  const D3DDisplayModeInfo& mode = device.modes[device.currentMode];

  // The position is saved while the window is still windowed, and the window style is set before a
  // device is created for this window.
  if (windowed) {
    SaveCurrWinPos();
    SetWindowLongA(parentWindow, GWL_STYLE, static_cast<LONG>(windowStyle));
  } else {
    SetWindowLongA(parentWindow, GWL_STYLE, static_cast<LONG>(kFullScreenStyle));
  }

  presentParams = D3DPRESENT_PARAMETERS{};
  presentParams.BackBufferWidth = mode.width;
  presentParams.BackBufferHeight = mode.height;
  // A windowed back buffer takes the desktop's format; a full-screen one takes the mode's format.
  presentParams.BackBufferFormat = windowed ? adapter.desktopMode.Format : mode.format;
  presentParams.BackBufferCount = 1;
  presentParams.MultiSampleType = device.multiSampleType;
  presentParams.SwapEffect = D3DSWAPEFFECT_DISCARD;
  presentParams.hDeviceWindow = parentWindow;
  presentParams.Windowed = windowed ? TRUE : FALSE;
  // A depth buffer is requested for either z or w buffering.
  presentParams.EnableAutoDepthStencil = (useZBuffer || useWBuffer) ? TRUE : FALSE;
  presentParams.AutoDepthStencilFormat = mode.depthStencilFormat;
  presentParams.Flags = 0;
  presentParams.FullScreen_RefreshRateInHz = 0;
  presentParams.PresentationInterval = windowed ? D3DPRESENT_INTERVAL_DEFAULT : D3DPRESENT_INTERVAL_ONE;
  // In windowed mode the client area replaces the mode size set above.
  FitBackBufferToWindow(presentParams);

  if (SUCCEEDED(iD3D9->CreateDevice(static_cast<UINT>(selectedAdapter), device.deviceType, parentWindow,
                                    mode.behaviorFlags, &presentParams, &iDxRender9)) &&
      iDxRender9) {
    // After creation the caps are read and the recorded states are replayed before
    // SetRenderStates; dependants are created last, on the finished device.
    ShowSystemCursor();
    PositionWindow();
    iDxRender9->GetDeviceCaps(&device.caps);
    ReapplyShadows();
    RefreshRes();
    SetRenderStates();
    CreateDependants();
    return true;
  }

  // Clears whatever was made for a partly created device before any retry.
  ReleaseDependants();
  if (iDxRender9) {
    iDxRender9->Release();
    iDxRender9 = nullptr;
  }
  // Only a failed hardware device falls back. A failed reference device ends here, which stops the
  // recursion below after one retry.
  if (device.deviceType != D3DDEVTYPE_HAL) return false;
  mvLogPrintf("WARNING: Switching to REFERENCE RASTERIZER");
  // The fallback always uses adapter 0 and its first reference device.
  selectedAdapter = 0;
  D3DAdapterInfo& first = adapters[0];
  for (uint32_t d = 0; d < first.numDevices && d < MV_D3D_MAX_DEVICES; ++d) {
    if (first.devices[d].deviceType == D3DDEVTYPE_REF) {
      first.currentDevice = d;
      break;
    }
  }
  // Retried only when adapter 0's chosen device is a reference device; with none found,
  // currentDevice keeps its old value.
  if (first.devices[first.currentDevice].deviceType == D3DDEVTYPE_REF) return Reset();
  return false;
}

bool MvD3DRenDev::RefreshRes() {
  IDirect3DSurface9* backBuffer = nullptr;
  if (!iDxRender9 || FAILED(iDxRender9->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer)) || !backBuffer) {
    mvLogPrintf("WARNING: Failed to refresh resolution");
    return false;
  }
  // Keeps the back buffer's description. GetBackBuffer added a COM reference, and Release gives it
  // back.
  backBuffer->GetDesc(&backBufferDesc);
  backBuffer->Release();
  return true;
}

bool MvD3DRenDev::UpdateDimensions() {
  // A resize that arrives before the device exists has nothing to resize;
  // false would make the engine exit.
  if (!iDxRender9) return true;
  // Direct3D's Reset cannot succeed while default-pool resources exist, so dependants are released
  // first and made again only after a successful Reset.
  ReleaseDependants();
  // The window's new size becomes the back buffer's.
  D3DPRESENT_PARAMETERS params = presentParams;
  FitBackBufferToWindow(params);
  if (FAILED(iDxRender9->Reset(&params))) {
    mvLogPrintf("WARNING: Failed to Reset D3DDevice in UpdateDimensions()");
    return false;
  }
  // The stored parameters change only after Reset succeeds; a failure leaves the old size in them.
  presentParams = params;
  ReapplyShadows();
  RefreshRes();
  SetRenderStates();
  CreateDependants();
  return true;
}

void MvD3DRenDev::SaveCurrWinPos() {
  WINDOWPLACEMENT placement{};
  placement.length = sizeof(placement);
  // rcNormalPosition is the restored position, so a maximized or minimized window still saves its
  // normal top-left corner.
  if (!GetWindowPlacement(parentWindow, &placement)) return;
  SetSavedWinPos(placement.rcNormalPosition.left, placement.rcNormalPosition.top);
}

bool MvD3DRenDev::ToggleFullScreen(bool toggle) {
  if (selectedAdapter < 0 || !iDxRender9) return false;
  D3DAdapterInfo& adapter = adapters[selectedAdapter];
  D3DDeviceInfo& device = adapter.devices[adapter.currentDevice];

  const bool wasWindowed = windowed;
  // With toggle false the window or full-screen choice stays, and only the size moves to the
  // configured one for it.
  const bool nowWindowed = toggle ? !windowed : windowed;

  int windowWidth = 0, windowHeight = 0, screenWidth = 0, screenHeight = 0;
  if (MvConfigCache* config = Engine().GetConfig()) {
    config->GetInteger("Display", "WindowWidth", windowWidth);
    config->GetInteger("Display", "WindowHeight", windowHeight);
    config->GetInteger("Display", "ScreenWidth", screenWidth);
    config->GetInteger("Display", "ScreenHeight", screenHeight);
  }
  // Missing config keys leave the sizes at 0. The walk then steps down from any wider mode, runs
  // off the low end, and the call fails.
  const int wantedWidth = nowWindowed ? windowWidth : screenWidth;
  const int wantedHeight = nowWindowed ? windowHeight : screenHeight;

  // The walk runs first on a copy of the index: when no mode can be reached
  // nothing has changed yet, and the device stays as it is.
  uint32_t newMode = device.currentMode;
  // Negative sizes are refused here, before the cast would turn them into huge unsigned values.
  if (wantedWidth < 0 || wantedHeight < 0 ||
      !WalkModes(device, static_cast<uint32_t>(wantedWidth), static_cast<uint32_t>(wantedHeight), newMode)) {
    mvLogPrintf("CRITICAL: Toggle fullscreen was unable to find the requested display mode");
    return false;
  }

  // What a failed device reset must give back: every change below.
  MvConfigCache* config = Engine().GetConfig();
  const LONG oldStyle = GetWindowLongA(parentWindow, GWL_STYLE);
  int oldStartFullScreen = 0;
  // hadStartFullScreen records whether the setting existed, so a rollback writes back only a value
  // that was there.
  const bool hadStartFullScreen = config && config->GetInteger("Display", "StartFullScreen", oldStartFullScreen);
  const int32_t oldSavedX = GetSavedXPos();
  const int32_t oldSavedY = GetSavedYPos();

  windowed = nowWindowed;
  device.windowed = windowed;
  ShowSystemCursor();
  if (windowed) {
    // Style, StartFullScreen and the saved position change only on a real toggle; a size change in
    // the same kind of mode leaves them as they are.
    if (toggle) {
      mvLogDebugPrintf("Switching to windowed");
      SetWindowLongA(parentWindow, GWL_STYLE, static_cast<LONG>(windowStyle));
      if (config) config->SetInteger("Display", "StartFullScreen", 0);
    }
  } else if (toggle) {
    // Saved before the full-screen style replaces the windowed frame.
    SaveCurrWinPos();
    mvLogDebugPrintf("Switching to full-screen mode");
    SetWindowLongA(parentWindow, GWL_STYLE, static_cast<LONG>(kFullScreenStyle));
    if (config) config->SetInteger("Display", "StartFullScreen", 1);
  }

  const uint32_t oldMode = device.currentMode;
  const D3DPRESENT_PARAMETERS oldParams = presentParams;
  device.currentMode = newMode;
  const D3DDisplayModeInfo& mode = device.modes[newMode];
  // Full-screen back buffers take the mode's format and present immediately. Windowed ones take
  // the desktop's format, and FitBackBufferToWindow may replace the mode's size with the client
  // area.
  presentParams.Windowed = device.windowed ? TRUE : FALSE;
  presentParams.MultiSampleType = device.multiSampleType;
  presentParams.AutoDepthStencilFormat = mode.depthStencilFormat;
  presentParams.hDeviceWindow = parentWindow;
  presentParams.BackBufferWidth = mode.width;
  presentParams.BackBufferHeight = mode.height;
  presentParams.BackBufferFormat = windowed ? adapter.desktopMode.Format : mode.format;
  presentParams.PresentationInterval = windowed ? D3DPRESENT_INTERVAL_DEFAULT : D3DPRESENT_INTERVAL_IMMEDIATE;
  FitBackBufferToWindow(presentParams);
  mvLogDebugPrintf("DEBUG: Switching to %ix%i", static_cast<int>(mode.width), static_cast<int>(mode.height));

  // Dependants are released before Reset, as Direct3D requires.
  ReleaseDependants();
  if (FAILED(iDxRender9->Reset(&presentParams))) {
    mvLogPrintf("WARNING: Failed to Reset D3DDevice in ToggleFullScreen()");
    // Back to the state before the call, so that the device stays usable
    // and window, settings and device agree: mode, parameters, windowed
    // flag, window style, StartFullScreen and the saved window position.
    device.currentMode = oldMode;
    presentParams = oldParams;
    windowed = wasWindowed;
    device.windowed = windowed;
    if (toggle) {
      SetWindowLongA(parentWindow, GWL_STYLE, oldStyle);
      if (config && hadStartFullScreen) config->SetInteger("Display", "StartFullScreen", oldStartFullScreen);
      SetSavedWinPos(oldSavedX, oldSavedY);
    }
    // A second Reset with the old parameters; states and dependants are restored only when it
    // works. The call returns false either way.
    if (SUCCEEDED(iDxRender9->Reset(&presentParams))) {
      ReapplyShadows();
      RefreshRes();
      SetRenderStates();
      CreateDependants();
    }
    return false;
  }
  ReapplyShadows();
  RefreshRes();
  CreateDependants();
  SetRenderStates();

  // Set on the device directly, past the shadows.
  iDxRender9->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  iDxRender9->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  iDxRender9->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  // An alpha test with ALPHAREF 1 and GREATEREQUAL drops pixels whose alpha is 0, and blending
  // uses source alpha and its inverse.
  iDxRender9->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  iDxRender9->SetRenderState(D3DRS_ALPHAREF, 1);
  iDxRender9->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
  // Stages 0 and 1 both take alpha as diffuse times texture.
  for (DWORD stage = 0; stage < 2; ++stage) {
    iDxRender9->SetTextureStageState(stage, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    iDxRender9->SetTextureStageState(stage, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    iDxRender9->SetTextureStageState(stage, D3DTSS_ALPHAARG2, D3DTA_TEXTURE);
  }
  // The window is placed again only when the call switched between windowed and full-screen mode.
  if (toggle) PositionWindow();
  return true;
}
