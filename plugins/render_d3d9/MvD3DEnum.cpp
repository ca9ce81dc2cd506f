// Adapter, device and display-mode enumeration, the choice of adapter and
// mode from the configured size, the resolution list, and the texts used in
// the enumeration log.
#include <cstring>
#include <new>

#include "core/mvLog.h"
#include "core/mvRuntime.h"
#include "engine/MvConfigCache.h"
#include "engine/MvEngine.h"
#include "plugins/render_d3d9/MvD3DRenDev.h"

const char* MvD3DFormatName(uint32_t format) {
  switch (format) {
    case D3DFMT_UNKNOWN: return "D3DFMT_UNKNOWN";
    case D3DFMT_R8G8B8: return "D3DFMT_R8G8B8";
    case D3DFMT_A8R8G8B8: return "D3DFMT_A8R8G8B8";
    case D3DFMT_X8R8G8B8: return "D3DFMT_X8R8G8B8";
    case D3DFMT_R5G6B5: return "D3DFMT_R5G6B5";
    case D3DFMT_X1R5G5B5: return "D3DFMT_X1R5G5B5";
    case D3DFMT_A1R5G5B5: return "D3DFMT_A1R5G5B5";
    case D3DFMT_A4R4G4B4: return "D3DFMT_A4R4G4B4";
    case D3DFMT_R3G3B2: return "D3DFMT_R3G3B2";
    case D3DFMT_A8: return "D3DFMT_A8";
    case D3DFMT_A8R3G3B2: return "D3DFMT_A8R3G3B2";
    case D3DFMT_X4R4G4B4: return "D3DFMT_X4R4G4B4";
    case D3DFMT_A8P8: return "D3DFMT_A8P8";
    case D3DFMT_P8: return "D3DFMT_P8";
    case D3DFMT_L8: return "D3DFMT_L8";
    case D3DFMT_A8L8: return "D3DFMT_A8L8";
    case D3DFMT_A4L4: return "D3DFMT_A4L4";
    case D3DFMT_V8U8: return "D3DFMT_V8U8";
    case D3DFMT_L6V5U5: return "D3DFMT_L6V5U5";
    case D3DFMT_X8L8V8U8: return "D3DFMT_X8L8V8U8";
    case D3DFMT_Q8W8V8U8: return "D3DFMT_Q8W8V8U8";
    case D3DFMT_V16U16: return "D3DFMT_V16U16";
    case D3DFMT_D16_LOCKABLE: return "D3DFMT_D16_LOCKABLE";
    case D3DFMT_D32: return "D3DFMT_D32";
    case D3DFMT_D15S1: return "D3DFMT_D15S1";
    case D3DFMT_D24S8: return "D3DFMT_D24S8";
    case D3DFMT_D24X8: return "D3DFMT_D24X8";
    case D3DFMT_D24X4S4: return "D3DFMT_D24X4S4";
    case D3DFMT_D16: return "D3DFMT_D16";
    case D3DFMT_VERTEXDATA: return "D3DFMT_VERTEXDATA";
    case D3DFMT_INDEX16: return "D3DFMT_INDEX16";
    case D3DFMT_INDEX32: return "D3DFMT_INDEX32";
    case D3DFMT_UYVY: return "D3DFMT_UYVY";
    case D3DFMT_YUY2: return "D3DFMT_YUY2";
    case D3DFMT_DXT1: return "D3DFMT_DXT1";
    case D3DFMT_DXT2: return "D3DFMT_DXT2";
    case D3DFMT_DXT3: return "D3DFMT_DXT3";
    case D3DFMT_DXT4: return "D3DFMT_DXT4";
    case D3DFMT_DXT5: return "D3DFMT_DXT5";
    default: return "INVALID_FORMAT";
  }
}

// Flags are appended in table order with no separator, so hardware vertex processing plus a pure
// device gives "-HW_VP--PURE-". Zero, or only flags outside the table, gives "".
MvStringT<char> MvD3DBehaviorFlagsText(uint32_t flags) {
  static const struct {
    uint32_t flag;
    const char* text;
  } kFlags[] = {
      {D3DCREATE_FPU_PRESERVE, "-FPU_PRESERVE-"},
      {D3DCREATE_HARDWARE_VERTEXPROCESSING, "-HW_VP-"},
      {D3DCREATE_MIXED_VERTEXPROCESSING, "-MIXED_VP-"},
      {D3DCREATE_MULTITHREADED, "-MULTITHREADED-"},
      {D3DCREATE_PUREDEVICE, "-PURE-"},
      {D3DCREATE_SOFTWARE_VERTEXPROCESSING, "-SW_VP-"},
  };
  MvStringT<char> text("");
  for (const auto& entry : kFlags) {
    if (flags & entry.flag) text += entry.text;
  }
  return text;
}

// Codes outside 1 to 3 give "UNKNOWN".
const char* MvD3DDeviceTypeName(uint32_t deviceType) {
  switch (deviceType) {
    case 1: return "HAL";
    case 2: return "REF";
    case 3: return "SW";
    default: return "UNKNOWN";
  }
}

namespace {

// Null when the engine has no config cache; each helper below checks for that.
MvConfigCache* Config() { return Engine().GetConfig(); }

// Without a config cache, the fallback is returned unchanged.
int ConfigInt(const char* section, const char* key, int fallback) {
  int value = fallback;
  if (MvConfigCache* config = Config()) config->GetInteger(section, key, value);
  return value;
}

void SetConfigInt(const char* section, const char* key, int value) {
  if (MvConfigCache* config = Config()) config->SetInteger(section, key, value);
}

// Mode order: format code descending (signed), then width, then height
// ascending. Fields are compared, never subtracted.
int CompareModes(const void* left, const void* right) {
  // Modes that differ only in refresh rate compare equal, so after sorting they sit next to each
  // other, and the removal of repeats further down relies on that.
  const D3DDisplayModeInfo& a = *static_cast<const D3DDisplayModeInfo*>(left);
  const D3DDisplayModeInfo& b = *static_cast<const D3DDisplayModeInfo*>(right);
  const int32_t fa = static_cast<int32_t>(a.format);
  const int32_t fb = static_cast<int32_t>(b.format);
  if (fa != fb) return fa > fb ? -1 : 1;
  if (a.width != b.width) return a.width < b.width ? -1 : 1;
  if (a.height != b.height) return a.height < b.height ? -1 : 1;
  return 0;
}

// Refresh rate is ignored, so two entries with the same size and format count as one mode.
bool SameSize(const D3DDisplayModeInfo& a, const D3DDisplayModeInfo& b) {
  return a.width == b.width && a.height == b.height && a.format == b.format;
}

}  // namespace

// Fails until EnumAndCaps has set selectedAdapter, or when mode is null. Modes stored by
// EnumAndCaps carry a refresh rate of 0, so RefreshRate comes out 0.
bool MvD3DRenDev::GetDisplayMode(D3DDISPLAYMODE* mode) {
  if (selectedAdapter < 0 || !mode) return false;
  const D3DAdapterInfo& adapter = adapters[selectedAdapter];
  const D3DDeviceInfo& device = adapter.devices[adapter.currentDevice];
  const D3DDisplayModeInfo& current = device.modes[device.currentMode];
  mode->Width = current.width;
  mode->Height = current.height;
  mode->RefreshRate = current.refreshRate;
  mode->Format = current.format;
  return true;
}

bool MvD3DRenDev::EnumAndCaps() {
  if (!iD3D9) return false;
  mvLogPrintf("Enumerating D3D adapters:");
  numAdapters = iD3D9->GetAdapterCount();
  mvLogPrintf("\tDetected %i D3D adapter(s)", static_cast<int>(numAdapters));
  // The records hold five adapters; any further ones are not used.
  if (numAdapters > MV_D3D_MAX_ADAPTERS) numAdapters = MV_D3D_MAX_ADAPTERS;

  // Each adapter is asked for its modes in these four formats, in this order.
  static const D3DFORMAT kCandidateFormats[] = {D3DFMT_R5G6B5, D3DFMT_X8R8G8B8, D3DFMT_X1R5G5B5,
                                                D3DFMT_A2R10G10B10};

  for (uint32_t a = 0; a < numAdapters; ++a) {
    D3DAdapterInfo* adapter = new (std::nothrow) D3DAdapterInfo();
    if (!adapter) return false;
    // Holder deletes the adapter record on every exit from this iteration, including each early
    // return false; the record is copied into adapters[a] before that happens.
    struct Holder {
      D3DAdapterInfo* p;
      ~Holder() { delete p; }
    } holder{adapter};

    if (FAILED(iD3D9->GetAdapterIdentifier(a, 2, &adapter->identifier))) {
      mvLogPrintf("WARNING: FAILED GetAdapterIdentifier(...) on adapter #%i", static_cast<int>(a));
      return false;
    }
    // The last byte of each identifier string is forced to a terminator before the strings are
    // logged.
    adapter->identifier.Description[sizeof(adapter->identifier.Description) - 1] = '\0';
    adapter->identifier.Driver[sizeof(adapter->identifier.Driver) - 1] = '\0';
    mvLogPrintf("\t%s / Driver: %s", adapter->identifier.Description, adapter->identifier.Driver);
    if (FAILED(iD3D9->GetAdapterDisplayMode(a, &adapter->desktopMode))) {
      mvLogPrintf("WARNING: FAILED GetAdapterDisplayMode(...) on adapter #%i", static_cast<int>(a));
      return false;
    }

    TDArray<D3DFORMAT> formats;
    // The desktop format is listed first, even when no mode of at least 800 x 600 uses it, so it
    // is always checked by ConfirmFormats.
    formats.Add(adapter->desktopMode.Format);
    TDArray<D3DDisplayModeInfo> candidates;
    for (D3DFORMAT format : kCandidateFormats) {
      const uint32_t count = iD3D9->GetAdapterModeCount(a, format);
      for (uint32_t m = 0; m < count; ++m) {
        D3DDISPLAYMODE mode{};
        if (FAILED(iD3D9->EnumAdapterModes(a, format, m, &mode))) {
          mvLogPrintf("WARNING: Failed EnumAdapterModes(...) on adapter #%i", static_cast<int>(a));
          return false;
        }
        // Modes below 800 x 600 are dropped here, so every stored mode is at least that size.
        if (mode.Width < 800 || mode.Height < 600) continue;
        D3DDisplayModeInfo candidate;
        candidate.width = mode.Width;
        candidate.height = mode.Height;
        candidate.refreshRate = 0;
        candidate.format = mode.Format;
        candidates.Add(candidate);
        bool known = false;
        // formats keeps each distinct format once, in the order it is first met.
        for (int f = 0; f < formats.GetCount(); ++f) known = known || formats[f] == mode.Format;
        if (!known) formats.Add(mode.Format);
      }
    }
    if (candidates.GetCount() > 0) {
      // After sorting, candidates run format by format, and within each format from the smallest
      // size to the largest.
      mvQSort(&candidates[0], static_cast<size_t>(candidates.GetCount()), sizeof(D3DDisplayModeInfo), CompareModes);
    }
    // More candidates than the records hold: drop exact repeats (one per
    // refresh rate), then keep the first ones in sorted order.
    if (candidates.GetCount() > static_cast<int>(MV_D3D_MAX_MODES)) {
      TDArray<D3DDisplayModeInfo> unique;
      for (int i = 0; i < candidates.GetCount(); ++i) {
        // The list is sorted, so comparing with the last kept entry removes every repeat; for
        // example, 1024 x 768 at three refresh rates becomes one entry.
        if (unique.GetCount() == 0 || !SameSize(unique[unique.GetCount() - 1], candidates[i])) {
          unique.Add(candidates[i]);
        }
      }
      candidates = unique;
    }
    // At most MV_D3D_MAX_MODES candidates are considered, taken in sorted order.
    const int numCandidates =
        candidates.GetCount() < static_cast<int>(MV_D3D_MAX_MODES) ? candidates.GetCount() : static_cast<int>(MV_D3D_MAX_MODES);

    // Only the first entry of the device-type table (the hardware device)
    // is walked.
    const uint32_t d = 0;
    D3DDeviceInfo& device = adapter->devices[d];
    device.deviceType = D3DDEVTYPE_HAL;
    const char* typeName = MvD3DDeviceTypeName(device.deviceType);
    if (FAILED(iD3D9->GetDeviceCaps(a, device.deviceType, &device.caps))) {
      mvLogPrintf("WARNING: FAILED GetDeviceCaps(...) on adapter #%i, device #%i", static_cast<int>(a),
                  static_cast<int>(d));
      return false;
    }
    const D3DCAPS9& caps = device.caps;
    // Programmable hardware vertex processing also requires hardware transform and lighting and
    // vertex shader version 1.1 or higher; without both, it stays false.
    device.hardwareTnL = (caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) != 0;
    device.hardwareVP = false;
    if (device.hardwareTnL) {
      mvLogDebugPrintf("\t%s Device supports fixed function HW VP", typeName);
      device.hardwareVP = caps.VertexShaderVersion >= D3DVS_VERSION(1, 1);
      if (device.hardwareVP) {
        mvLogDebugPrintf("\t%s Device supports programmable HW VP", typeName);
        if (caps.DevCaps & D3DDEVCAPS_PUREDEVICE) mvLogDebugPrintf("\t%s Device is Pure", typeName);
      } else {
        mvLogDebugPrintf("\t%s Device does not support programmable HW VP", typeName);
      }
    } else {
      mvLogDebugPrintf("\t%s Device does NOT support HWTnL", typeName);
    }
    if (caps.SrcBlendCaps & D3DPBLENDCAPS_SRCALPHA) {
      mvLogDebugPrintf("\t%s Device supports source alpha blending", typeName);
    } else {
      mvLogDebugPrintf("\t%s Device does NOT support source alpha blending", typeName);
    }
    if (caps.DestBlendCaps & D3DPBLENDCAPS_INVSRCALPHA) {
      mvLogDebugPrintf("\t%s Device supports destination inverse alpha blending", typeName);
    } else {
      mvLogDebugPrintf("\t%s Device does NOT support destination inverse alpha blending", typeName);
    }
    mvLogDebugPrintf("\tDevice supports a max of %i VS1_1 shader constants", static_cast<int>(caps.MaxVertexShaderConst));
    if (caps.TextureFilterCaps & D3DPTFILTERCAPS_MINFLINEAR) {
      // These filter flags are only ever set to 1 here and never cleared, so one adapter with
      // support leaves them 1 for every adapter.
      linearMinFilter = 1;
      mvLogDebugPrintf("\t%s Device supports bilinear filtering on texture minification", typeName);
    } else {
      mvLogDebugPrintf("\t%s Device does NOT support bilinear filtering on texture minification", typeName);
    }
    if (caps.TextureFilterCaps & D3DPTFILTERCAPS_MAGFLINEAR) {
      linearMagFilter = 1;
      mvLogDebugPrintf("\t%s Device supports bilinear filtering on texture magnification", typeName);
    } else {
      mvLogDebugPrintf("\t%s Device dose NOT support bilinear filtering on texture magnification", typeName);
    }
    if (caps.TextureFilterCaps & D3DPTFILTERCAPS_MIPFLINEAR) {
      linearMipFilter = 1;
      mvLogDebugPrintf("\t%s Device supports trilinear MIP map interpolation", typeName);
    } else {
      mvLogDebugPrintf("\t%s Device does NOT support trilinear MIP map interpolation", typeName);
    }
    mvLogDebugPrintf("\t%s Device supports a max of %i active API lights", typeName,
                     static_cast<int>(caps.MaxActiveLights));
    // This value, maxStreams and nonPow2Textures are overwritten by each adapter in turn, so after
    // the loop they hold the last adapter's values until the choice below.
    maxBlendStages = caps.MaxTextureBlendStages;
    mvLogDebugPrintf("\t%s Device can bind up to %i textures simultaneously to %i blend stages", typeName,
                     static_cast<int>(caps.MaxSimultaneousTextures), static_cast<int>(caps.MaxTextureBlendStages));
    mvLogDebugPrintf("\t%s Device supports up to %i simultaneous texture coord sets when multi-texturing", typeName,
                     static_cast<int>(caps.FVFCaps & 0xFFFFu));
    maxStreams = caps.MaxStreams;
    mvLogDebugPrintf("\t%s Device supports up to %i simultaneous vertex streams", typeName,
                     static_cast<int>(caps.MaxStreams));
    // The POW2 cap marks a restriction, so support for other sizes is its absence.
    if (caps.TextureCaps & D3DPTEXTURECAPS_POW2) {
      nonPow2Textures = false;
      mvLogDebugPrintf("\t%s Device does NOT support non-power of 2 texture dimensions (exc. cube/volume)", typeName);
    } else {
      nonPow2Textures = true;
      mvLogDebugPrintf("\t%s Device supports non-power of 2 texture dimensions (exc. cube/volume)", typeName);
    }
    if (!(caps.TextureOpCaps & (D3DTEXOPCAPS_BUMPENVMAP | D3DTEXOPCAPS_BUMPENVMAPLUMINANCE))) {
      mvLogDebugPrintf("\t%s Device does NOT support bump mapping", typeName);
    }

    device.description = typeName;
    device.numModes = 0;
    device.currentMode = 0;
    device.windowed = false;
    device.multiSampleType = D3DMULTISAMPLE_NONE;

    TSArray<bool> confirmed;
    // Besides filling confirmed, ConfirmFormats may lower useZBuffer, useWBuffer and
    // depthBufferBits, which the depth format just below is built from.
    if (ConfirmFormats(device, *adapter, a, d, formats, confirmed) == 0) {
      mvLogPrintf("WARNING: Could not confirm any valid display modes on %s device of %s", typeName,
                  adapter->identifier.Description);
    }
    D3DFORMAT depthFormat = D3DFMT_UNKNOWN;
    // A depthBufferBits value other than 16, 24 or 32, or no depth buffer at all, leaves the depth
    // format UNKNOWN.
    if (useZBuffer || useWBuffer) {
      if (depthBufferBits == 16) depthFormat = D3DFMT_D16;
      if (depthBufferBits == 24) depthFormat = D3DFMT_D24X8;
      if (depthBufferBits == 32) depthFormat = D3DFMT_D32;
    }
    const uint32_t behaviour = (device.hardwareTnL && device.hardwareVP) ? D3DCREATE_HARDWARE_VERTEXPROCESSING
                                                                         : D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    // Only candidates whose format was confirmed become modes; the sorted order is kept, and the
    // list stops at MV_D3D_MAX_MODES.
    for (int m = 0; m < numCandidates; ++m) {
      for (int f = 0; f < formats.GetCount(); ++f) {
        if (!confirmed[f] || formats[f] != candidates[m].format) continue;
        if (device.numModes >= MV_D3D_MAX_MODES) break;
        D3DDisplayModeInfo& mode = device.modes[device.numModes++];
        mode = candidates[m];
        mode.refreshRate = 0;
        mode.behaviorFlags = behaviour;
        mode.depthStencilFormat = depthFormat;
      }
    }
    mvLogPrintf("\t\tDetected %i display modes on %s adapter", static_cast<int>(device.numModes), typeName);
    for (uint32_t m = 0; m < device.numModes; ++m) {
      const D3DDisplayModeInfo& mode = device.modes[m];
      mvLogDebugPrintf("\t\t\t%ix%i\t%s\t%s\tDepth: %s", static_cast<int>(mode.width), static_cast<int>(mode.height),
                       MvD3DFormatName(mode.format), MvD3DBehaviorFlagsText(mode.behaviorFlags).c_str(),
                       MvD3DFormatName(mode.depthStencilFormat));
    }

    // Start in a 16-bit mode of at least 800 x 600 when there is one.
    bool found = false;
    // Every stored mode is already at least 800 x 600, so this picks the first 16-bit mode in the
    // list.
    for (uint32_t m = 0; m < device.numModes && !found; ++m) {
      const D3DDisplayModeInfo& mode = device.modes[m];
      const bool sixteenBit = mode.format == D3DFMT_R5G6B5 || mode.format == D3DFMT_X1R5G5B5 ||
                              mode.format == D3DFMT_A1R5G5B5;
      if (mode.width >= 800 && mode.height >= 600 && sixteenBit) {
        device.currentMode = m;
        found = true;
      }
    }
    // With no 16-bit mode, every later mode overwrites the choice, so the last mode in the list is
    // used.
    for (uint32_t m = 0; m < device.numModes && !found; ++m) {
      if (device.modes[m].width >= 800 && device.modes[m].height >= 600) device.currentMode = m;
    }

    // ChooseMode and the resolution list treat windowed as "usable". An adapter without modes is
    // never copied, so its slot keeps whatever it held before.
    device.windowed = true;
    if (device.numModes > 0) {
      adapter->numDevices++;
      adapters[a] = *adapter;
    }
  }

  // This is reached only when the adapter count itself was 0; adapters that produced no modes do
  // not count here.
  if (numAdapters == 0) {
    mvLogPrintf("WARNING: No adapters detected");
    return false;
  }

  // A size missing from the config reads as 0, which fits no mode and leads to the smallest-mode
  // fallback below.
  int wantedWidth;
  int wantedHeight;
  if (windowed) {
    wantedWidth = ConfigInt("Display", "WindowWidth", 0);
    wantedHeight = ConfigInt("Display", "WindowHeight", 0);
  } else {
    wantedWidth = ConfigInt("Display", "ScreenWidth", 0);
    wantedHeight = ConfigInt("Display", "ScreenHeight", 0);
  }
  int safe = 0;
  // Safe mode forces 800 x 600 and stores it as the screen size, even when running in a window.
  if (Config() && Config()->GetInteger("Engine", "Safe", safe) && safe > 0) {
    wantedWidth = 800;
    wantedHeight = 600;
    SetConfigInt("Display", "ScreenWidth", 800);
    SetConfigInt("Display", "ScreenHeight", 600);
  }

  resolutions.RemoveAll();
  int chosenAdapter = -1;
  uint32_t chosenMode = 0;
  // ChooseMode leaves chosenAdapter at -1 when no usable mode fits within the wanted size.
  ChooseMode(wantedWidth, wantedHeight, chosenAdapter, chosenMode);
  // The smallest size offered stands in for one below every mode (0, a
  // text, 640 x 480), so that the game starts now rather than only once the
  // failure has set safe mode for the next start.
  const D3DDisplayModeInfo* smallest = nullptr;
  for (uint32_t a = 0; a < numAdapters; ++a) {
    const D3DDeviceInfo& device = adapters[a].devices[0];
    if (!device.windowed || device.numModes == 0) continue;
    for (uint32_t m = 0; m < device.numModes; ++m) {
      const D3DDisplayModeInfo& mode = device.modes[m];
      const uint64_t area = static_cast<uint64_t>(mode.width) * mode.height;
      // Area is computed in 64 bits so the product cannot overflow; on a tie, the first mode met
      // stays the smallest.
      if (!smallest || area < static_cast<uint64_t>(smallest->width) * smallest->height) smallest = &mode;
      MvRect size;
      size.left = 0.0f;
      size.top = 0.0f;
      size.right = static_cast<float>(mode.width);
      size.bottom = static_cast<float>(mode.height);
      bool listed = false;
      // Sizes are listed once each across all adapters and formats; for example, 1024 x 768 in two
      // formats gives one entry.
      for (int r = 0; r < resolutions.GetCount() && !listed; ++r) {
        listed = resolutions[r].left == size.left && resolutions[r].top == size.top &&
                 resolutions[r].right == size.right && resolutions[r].bottom == size.bottom;
      }
      if (!listed) resolutions.Add(size);
    }
  }
  if (chosenAdapter < 0 && smallest) {
    ChooseMode(static_cast<int>(smallest->width), static_cast<int>(smallest->height), chosenAdapter, chosenMode);
  }
  // With no usable mode at all, Safe is set so the next start asks for 800 x 600.
  if (chosenAdapter < 0) {
    mvLogPrintf("\t\tWARNING: Failed to select the suggested resolution of %ix%i", wantedWidth, wantedHeight);
    SetConfigInt("Engine", "Safe", 1);
    return false;
  }

  D3DAdapterInfo& adapter = adapters[chosenAdapter];
  D3DDeviceInfo& device = adapter.devices[0];
  const D3DDisplayModeInfo& mode = device.modes[chosenMode];
  // For example, a wanted size of 1000 x 700 with modes of 800 x 600 and 1024 x 768 selects 800 x
  // 600 and logs this warning.
  if (static_cast<int64_t>(mode.width) != wantedWidth || static_cast<int64_t>(mode.height) != wantedHeight) {
    mvLogPrintf("WARNING: The display size %ix%i is not offered by the device; using %ix%i", wantedWidth,
                wantedHeight, static_cast<int>(mode.width), static_cast<int>(mode.height));
  }
  mvLogPrintf("\t\tSelected %s device on %s, display mode:", MvD3DDeviceTypeName(device.deviceType),
              adapter.identifier.Description);
  mvLogPrintf("\t\t\t%ix%i\t%s\t%s\t%s", static_cast<int>(mode.width), static_cast<int>(mode.height),
              MvD3DFormatName(mode.format), MvD3DBehaviorFlagsText(mode.behaviorFlags).c_str(),
              MvD3DFormatName(mode.depthStencilFormat));
  adapter.currentDevice = 0;
  selectedAdapter = chosenAdapter;
  device.currentMode = chosenMode;
  // This is recomputed from the chosen adapter, because the enumeration loop left the last
  // adapter's value.
  nonPow2Textures = (device.caps.TextureCaps & D3DPTEXTURECAPS_POW2) == 0;

  SetConfigInt("Render", "UseZBuffer", useZBuffer ? 1 : 0);
  SetConfigInt("Render", "UseWBuffer", useWBuffer ? 1 : 0);
  // The stored depth format maps back to the bit count it was built from at enumeration, so the
  // config keeps the depth that was actually confirmed.
  if (useZBuffer || useWBuffer) {
    if (mode.depthStencilFormat == D3DFMT_D32) depthBufferBits = 32;
    if (mode.depthStencilFormat == D3DFMT_D24X8) depthBufferBits = 24;
    if (mode.depthStencilFormat == D3DFMT_D16) depthBufferBits = 16;
    SetConfigInt("Render", "DepthBufferBitDepth", depthBufferBits);
  }
  // Safe is cleared only after a mode has been chosen.
  SetConfigInt("Engine", "Safe", 0);
  if (windowed) {
    SetConfigInt("Display", "WindowWidth", static_cast<int>(mode.width));
    SetConfigInt("Display", "WindowHeight", static_cast<int>(mode.height));
  } else {
    SetConfigInt("Display", "ScreenWidth", static_cast<int>(mode.width));
    SetConfigInt("Display", "ScreenHeight", static_cast<int>(mode.height));
  }
  return true;
}

// Every mode that fits within both limits overwrites the choice, so the last one wins: the last
// adapter, then the last format group in sorted order. For modes [A 800x600, A 1024x768, B
// 800x600] and a wanted 1024 x 768, it picks B 800x600.
void MvD3DRenDev::ChooseMode(int width, int height, int& chosenAdapter, uint32_t& chosenMode) const {
  chosenAdapter = -1;
  chosenMode = 0;
  for (uint32_t a = 0; a < numAdapters; ++a) {
    const D3DDeviceInfo& device = adapters[a].devices[0];
    if (!device.windowed) continue;
    for (uint32_t m = 0; m < device.numModes; ++m) {
      const D3DDisplayModeInfo& mode = device.modes[m];
      // The comparison is 64-bit, so a negative wanted size never matches.
      if (static_cast<int64_t>(mode.width) <= width && static_cast<int64_t>(mode.height) <= height) {
        chosenAdapter = static_cast<int>(a);
        chosenMode = m;
      }
    }
  }
}

uint32_t MvD3DRenDev::ConfirmFormats(D3DDeviceInfo& device, D3DAdapterInfo& adapter, uint32_t a, uint32_t d,
                                     TDArray<D3DFORMAT>& formats, TSArray<bool>& confirmed) {
  const int wantW = ConfigInt("Render", "UseWBuffer", 0);
  const int wantZ = ConfigInt("Render", "UseZBuffer", 0);
  // One variable for the whole call: a depth lowered for one format stays
  // lowered for the formats after it.
  int depth = ConfigInt("Render", "DepthBufferBitDepth", 0);
  const char* typeName = MvD3DDeviceTypeName(device.deviceType);

  bool useW = false;
  bool useZ = false;
  // When a W buffer is wanted but not supported, a Z buffer is used instead, regardless of
  // UseZBuffer.
  if (wantW != 0) {
    if (device.caps.RasterCaps & D3DPRASTERCAPS_WBUFFER) {
      useW = true;
      mvLogDebugPrintf("\t%s Device supports depth buffering in w", typeName);
    } else {
      useZ = true;
      mvLogDebugPrintf("\t%s Device does NOT support depth buffering in w", typeName);
    }
  } else {
    useZ = wantZ > 0;
  }

  // confirmed[i] answers for formats[i]; every flag starts false and is set only when that format
  // passes the checks.
  confirmed.SetSize(formats.GetCount());
  uint32_t count = 0;
  for (int i = 0; i < formats.GetCount(); ++i) {
    const D3DFORMAT format = formats[i];
    confirmed[i] = false;
    // The format is checked as both the display format and the back-buffer format for full-screen
    // use.
    if (FAILED(iD3D9->CheckDeviceType(a, device.deviceType, format, format, FALSE))) {
      mvLogPrintf("\tFAILED: CheckDeviceType(...) on adapter #%i, device %s : format not supported",
                  static_cast<int>(a), typeName);
      continue;
    }
    // Tries the wanted depth; falls back to the next lower one on refusal.
    auto tryDepth = [&](int bits, D3DFORMAT depthFormat) {
      if (FAILED(iD3D9->CheckDeviceFormat(a, device.deviceType, format, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                          depthFormat))) {
        mvLogPrintf(
            "\tFAILED: CheckDeviceFormat(...) on %s, device %s : device doesn't support %i-bit depth buffering "
            "with render format %s",
            adapter.identifier.Description, typeName, bits, MvD3DFormatName(format));
        return false;
      }
      if (DepthAndRenderFormatOK(device, a, d, format, format, depthFormat)) {
        useZBuffer = useZ;
        useWBuffer = useW;
        depthBufferBits = bits;
      }
      return true;
    };
    // The checks cascade: a refused 32-bit depth drops to 24 and is tried again for this same
    // format, and a refused 24 drops to 16.
    if (depth == 32 && !tryDepth(32, D3DFMT_D32)) {
      mvLogPrintf("\tWARNING: Could not support 32-bit depth buffering, trying 24-bit");
      depth = 24;
    } else if (depth == 32) {
      confirmed[i] = true;
      ++count;
      continue;
    }
    if (depth == 24 && !tryDepth(24, D3DFMT_D24X8)) {
      mvLogPrintf("\tWARNING: Could not support 24-bit depth buffering, trying 16-bit");
      depth = 16;
    } else if (depth == 24) {
      confirmed[i] = true;
      ++count;
      continue;
    }
    // A refused 16-bit depth leaves the format unconfirmed and sets depth to 0. A depth of 0, or
    // any value other than 16, 24 or 32, skips every depth check and confirms the format directly.
    if (depth == 16 && !tryDepth(16, D3DFMT_D16)) {
      mvLogPrintf("\tFAILED: Could not support 16-bit depth buffering, switching off depth buffering for next run");
      depth = 0;
      continue;
    }
    confirmed[i] = true;
    ++count;
  }
  return count;
}

bool MvD3DRenDev::DepthAndRenderFormatOK(D3DDeviceInfo& device, uint32_t a, uint32_t d, D3DFORMAT adapterFormat,
                                         D3DFORMAT renderFormat, D3DFORMAT depthFormat) {
  // Checks that the depth format can be used with this display and render format pair.
  if (FAILED(iD3D9->CheckDepthStencilMatch(a, device.deviceType, adapterFormat, renderFormat, depthFormat))) {
    mvLogPrintf(
        "\tFAILED: CheckDepthStencilMatch(...) on adapter #%i, device #%i : 16-bit depth buffering not compatible "
        "with this format (will not be confirmed for use)",
        static_cast<int>(a), static_cast<int>(d));
    return false;
  }
  return true;
}
