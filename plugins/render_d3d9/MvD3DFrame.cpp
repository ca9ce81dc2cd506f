// The frame side of the render device: beginning and presenting a frame,
// the camera and object transforms handed to the vertex shaders as
// constants, the fixed render states, the shadowed state setters, culling,
// the current effector and the screenshot.
#include <cerrno>
#include <cmath>
#include <cstring>

#include "core/mvLog.h"
#include "engine/MvActor.h"
#include "engine/MvApplication.h"
#include "engine/MvEngine.h"
#include "engine/render/MvEffector.h"
#include "engine/render/MvLight.h"
#include "engine/render/MvSpriteDaemon.h"
#include "engine/render/MvTextureBase.h"
#include "platform/d3d9/d3dx9.h"
#include "plugins/render_d3d9/MvD3DRenDev.h"

namespace {

// Shader constant registers shared with the built-in shader texts.
enum : UINT {
  // Each matrix takes four registers: the view-projection fills c0 to c3 and the world fills c4 to
  // c7, which is why the single-register values start at 8.
  kRegViewProjection = 0,
  kRegWorld = 4,
  kRegConstants = 8,
  kRegLightPosition = 9,
  kRegLightRange = 10,
  kRegLightColour = 11,
};

// Gives the float's bit pattern as a 32-bit integer, the form in which Direct3D takes a
// float-valued sampler state such as the mip LOD bias; memcpy copies the bytes without breaking
// aliasing rules.
uint32_t FloatBits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof(bits));
  return bits;
}

// The position of a state's record: through the slot table by state number
// when the table has it, otherwise by a search, which then fills the table
// for next time. -1 when the state has no record yet.
template <class Records, class IsRecord>
int FindStateRecord(const Records& records, int* slots, uint32_t slotCount, uint32_t number, IsRecord isRecord) {
  // A slot is used only when it is in range and its record matches, so a stale slot falls through
  // to the search.
  int index = number < slotCount ? slots[number] : -1;
  if (index >= 0 && index < records.GetCount() && isRecord(records[index])) return index;
  for (int i = 0; i < records.GetCount(); ++i) {
    if (isRecord(records[i])) {
      if (number < slotCount) slots[number] = i;
      return i;
    }
  }
  return -1;
}

}  // namespace

MvRenderResult MvD3DRenDev::PreRender(ePreRenderClearFlag flag) {
  // Without a device there is nothing to clear or begin, so the call fails as an invalid call.
  if (!iDxRender9) return static_cast<MvRenderResult>(D3DERR_INVALIDCALL);
  // Each frame binds its first pass's declaration and shader afresh, in
  // case something drove the device directly since the last frame.
  ForgetBoundShader();
  // Runs once per device: it builds the black-back effector before anything can draw with it.
  if (firstFrame) {
    // The black full-screen tile: a copy of "Shader2d" showing the black
    // picture with alpha from the vertex colour.
    MvEffector* blackBack = fxMgr ? fxMgr->CreateEffector("Shader2d") : nullptr;
    if (blackBack) {
      // Without a texture manager the pass gets texture 0.
      const uint32_t texture = textureMgr ? textureMgr->GetTexture(MvStringT<char>("Textures\\ui\\blackback.jpg")) : 0;
      if (MvRenderPass* pass = blackBack->GetPass(0)) {
        pass->texture = static_cast<int32_t>(texture);
        pass->flags |= PASS_AlphaFromDiffuse;
      }
      // fxMgr is known to be non-null here, because blackBack could only come from it.
      fxMgr->AddEffector("ShaderBlackBack", blackBack);
    }
    firstFrame = false;
  }

  // Only a full clear touches the buffers: depth is cleared to 1.0 (the far end) only when a depth
  // buffer is in use, and the target to 0.
  if (flag == PRCF_ClearAll) {
    DWORD targets = D3DCLEAR_TARGET;
    if (useZBuffer || useWBuffer) targets |= D3DCLEAR_ZBUFFER;
    const HRESULT cleared = iDxRender9->Clear(0, nullptr, targets, 0, 1.0f, 0);
    if (FAILED(cleared)) return static_cast<MvRenderResult>(cleared);
  }

  // The view goes through the engine's render device when there is one, so that a device wrapping
  // this one sees the call; otherwise it goes to this device directly.
  if (MvApplication* app = Engine().App()) {
    MvRenderBase* render = Engine().Render();
    (render ? render : this)->SetView(&app->Camera().GetCoords());
  }

  // Register c8 is written every frame, whatever the effector.
  const float constants[4] = {1.0f, 1.0f, 0.0f, 0.5f};
  iDxRender9->SetVertexShaderConstantF(kRegConstants, constants, 1);
  if (lightMgr) {
    // Every light overwrites the one before: the shaders see the last.
    for (int i = 0; i < lightMgr->GetNumLights(); ++i) {
      MvLightBase* light = lightMgr->GetLight(i);
      if (!light) continue;
      const MvVector& position = light->GetPosition();
      const float where[4] = {position.x, position.y, position.z, 0.0f};
      const float range[4] = {light->GetRange(), 0.0f, 0.0f, 0.0f};
      // The light colour is always white; only position and range come from the light.
      const float colour[4] = {1.0f, 1.0f, 1.0f, 0.0f};
      iDxRender9->SetVertexShaderConstantF(kRegLightPosition, where, 1);
      iDxRender9->SetVertexShaderConstantF(kRegLightRange, range, 1);
      iDxRender9->SetVertexShaderConstantF(kRegLightColour, colour, 1);
    }
  }

  // Stage 0 multiplies texture by vertex colour; through the shadowed setter, later frames send
  // nothing unless a draw changed these states.
  SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);

  // The grid is drawn after BeginScene, and the result returned is BeginScene's.
  const HRESULT begun = iDxRender9->BeginScene();
  if (drawGroundGrid) MvRenderBase::DrawGroundGrid(groundGridColour);
  return static_cast<MvRenderResult>(begun);
}

MvRenderResult MvD3DRenDev::EndRender() {
  if (!iDxRender9) return static_cast<MvRenderResult>(D3DERR_INVALIDCALL);
  // Sprites are drawn before EndScene, inside the scene, after everything else drawn this frame.
  if (spriteDaemon) {
    MvRenderBase* render = Engine().Render();
    spriteDaemon->DrawAll(render ? render : this);
  }
  // Present runs only if EndScene succeeded; otherwise EndScene's error is returned.
  const HRESULT ended = iDxRender9->EndScene();
  if (FAILED(ended)) return static_cast<MvRenderResult>(ended);
  return static_cast<MvRenderResult>(iDxRender9->Present(nullptr, nullptr, nullptr, nullptr));
}

// The view matrix is the inverse of the camera frame: the axes go in as columns and the
// translation row is minus the origin dotted with each axis. With identity axes and origin
// (0,0,-5), the translation row is (0,0,5), so the world origin lands 5 units in front of the
// camera.
void MvD3DRenDev::SetView(MvCoords* frame) {
  if (!frame) return;
  const MvVector& a0 = frame->xAxis;
  const MvVector& a1 = frame->yAxis;
  const MvVector& a2 = frame->zAxis;
  const MvVector& p = frame->origin;

  D3DXMATRIX view{};
  const float axes[3][3] = {{a0.x, a0.y, a0.z}, {a1.x, a1.y, a1.z}, {a2.x, a2.y, a2.z}};
  for (int r = 0; r < 3; ++r) {
    view.m[r][0] = axes[0][r];
    view.m[r][1] = axes[1][r];
    view.m[r][2] = axes[2][r];
    view.m[r][3] = 0.0f;
  }
  view.m[3][0] = -(p.x * a0.x + p.y * a0.y + p.z * a0.z);
  view.m[3][1] = -(p.x * a1.x + p.y * a1.y + p.z * a1.z);
  view.m[3][2] = -(p.x * a2.x + p.y * a2.y + p.z * a2.z);
  view.m[3][3] = 1.0f;

  MvApplication* app = Engine().App();
  const float fov = app ? app->Camera().FOV() : 90.0f;
  const float n = nearDist;
  const float f = farDist;
  // Near-plane width from the horizontal FOV in degrees, where /360 times 2π converts to radians.
  // With fov 90 and n 1: tan(45°) is 1, so w is 2.
  const float w = 2.0f * n * std::tan((fov / 2.0f) / 360.0f * 6.2831855f);
  const float width = static_cast<float>(GetWidth());
  const float height = static_cast<float>(GetHeight());
  // A surface without size (a minimised window) keeps the last projection.
  if (width == 0.0f || height == 0.0f) return;
  // The height keeps the surface's proportions: with w 2 at 800 x 600, h is 1.5.
  const float h = w * height / width;

  D3DXMATRIX projection{};
  // A left-handed perspective: m[2][3] copies view z into w, and the z terms map z = n to depth 0
  // and z = f to depth 1. With w 2 and n 1, m[0][0] is 1.
  projection.m[0][0] = 2.0f * n / w;
  projection.m[1][1] = 2.0f * n / h;
  projection.m[2][2] = f / (f - n);
  projection.m[2][3] = 1.0f;
  projection.m[3][2] = -n * f / (f - n);

  // Without a device nothing is sent, and the frustum below stays as it was.
  if (!iDxRender9) return;
  D3DXMATRIX viewProjection;
  D3DXMatrixMultiply(&viewProjection, &view, &projection);
  D3DXMATRIX transposed;
  // Transposed, like the world matrix in SetTransform, before the four registers c0 to c3 are
  // written.
  D3DXMatrixTranspose(&transposed, &viewProjection);
  iDxRender9->SetVertexShaderConstantF(kRegViewProjection, &transposed.m[0][0], 4);

  frustum.nearDist = n;
  frustum.farDist = f;
  frustum.fovH = fov;
  // Vertical FOV back in degrees from the near-plane height: h 1.5 and n 1 give 2·atan(0.75),
  // about 73.7.
  frustum.fovV = 2.0f * std::atan((h / 2.0f) / n) / 6.2831854820251465f * 360.0f;
  frustum.nearWidth = w;
  frustum.nearHeight = h;
  frustum.orientation = MvMatrix3(a0, a1, a2);
  frustum.position = p;
}

void MvD3DRenDev::SetTransform(MvCoords* frame) {
  if (!iDxRender9) return;
  // The shaders read the transpose of the world matrix whose rows are the
  // frame's axes and origin (the identity without a frame), written here
  // directly in its transposed layout.
  float transposed[16];
  if (frame) {
    const MvVector* rows[4] = {&frame->xAxis, &frame->yAxis, &frame->zAxis, &frame->origin};
    for (int r = 0; r < 4; ++r) {
      // Register 0 gets the x of each of the four rows, so with origin (3,4,5) its last component
      // is 3; register 3's components stay 0.
      transposed[r] = rows[r]->x;
      transposed[4 + r] = rows[r]->y;
      transposed[8 + r] = rows[r]->z;
      transposed[12 + r] = 0.0f;
    }
  } else {
    // Indices 0, 5, 10 and 15 are the diagonal.
    for (int i = 0; i < 16; ++i) transposed[i] = i % 5 == 0 ? 1.0f : 0.0f;
  }
  // The frame loop writes 0 at index 15, so the last element is set to 1 afterwards for both
  // branches.
  transposed[15] = 1.0f;
  iDxRender9->SetVertexShaderConstantF(kRegWorld, transposed, 4);
}

bool MvD3DRenDev::SetRenderStates() {
  // No device counts as success, and nothing is recorded.
  if (!iDxRender9) return true;
  SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  SetRenderState(D3DRS_LIGHTING, 0);
  if (useZBuffer) SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  // When both flags are set, the W-buffer wins because it is set last.
  if (useWBuffer) SetRenderState(D3DRS_ZENABLE, D3DZB_USEW);

  bool ok = true;
  // Only samplers 0 and 1 are set. Every call is still attempted after a failure, and any failure
  // makes the result false with a single warning.
  for (DWORD sampler = 0; sampler < 2; ++sampler) {
    if (linearMagFilter && FAILED(iDxRender9->SetSamplerState(sampler, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR))) ok = false;
    if (linearMinFilter && FAILED(iDxRender9->SetSamplerState(sampler, D3DSAMP_MINFILTER, D3DTEXF_LINEAR))) ok = false;
    if (linearMipFilter && FAILED(iDxRender9->SetSamplerState(sampler, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR))) ok = false;
    // The bias of -1 is set whatever the filter flags are.
    if (FAILED(iDxRender9->SetSamplerState(sampler, D3DSAMP_MIPMAPLODBIAS, FloatBits(-1.0f)))) ok = false;
  }
  if (!ok) {
    mvLogDebugPrintf("WARNING: Could not set all render states as required by renderer");
    return false;
  }
  return true;
}

// The shadow is updated even without a device, so the value is recorded for ReapplyShadows. Each
// send bumps stateChanges, which SetAlpha and the pass-state marks compare against.
void MvD3DRenDev::SetRenderState(D3DRENDERSTATETYPE state, uint32_t value) {
  const uint32_t number = static_cast<uint32_t>(state);
  int index = FindStateRecord(renderStateShadow, renderStateSlot, kRenderStateSlots, number,
                              [state](const MvRenderStateShadow& r) { return r.state == state; });
  if (index >= 0) {
    MvRenderStateShadow& shadow = renderStateShadow[index];
    if (shadow.value == value) return;
    shadow.value = value;
    ++stateChanges;
    if (iDxRender9) iDxRender9->SetRenderState(state, value);
    return;
  }
  // A state seen for the first time is appended, and its slot is filled when its number fits the
  // table.
  index = renderStateShadow.Add(MvRenderStateShadow{state, value});
  if (number < kRenderStateSlots) renderStateSlot[number] = index;
  ++stateChanges;
  if (iDxRender9) iDxRender9->SetRenderState(state, value);
}

void MvD3DRenDev::SetTextureStageState(int stage, D3DTEXTURESTAGESTATETYPE type, uint32_t value) {
  // The records hold stages 0 and 1 only; any other stage goes straight to
  // the device.
  if (stage < 0 || stage > 1) {
    // A negative stage is dropped: it is neither recorded nor sent.
    if (iDxRender9 && stage >= 0) iDxRender9->SetTextureStageState(static_cast<DWORD>(stage), type, value);
    return;
  }
  const uint32_t number = static_cast<uint32_t>(type);
  int index = FindStateRecord(stageStateShadow, stageStateSlot, kStageStateSlots, number,
                              [type](const MvStageStateShadow& r) { return r.type == type; });
  if (index >= 0) {
    MvStageStateShadow& record = stageStateShadow[index];
    // One record per state type holds both stages' values.
    uint32_t& recorded = stage == 0 ? record.stage0 : record.stage1;
    if (recorded == value) return;
    recorded = value;
    ++stateChanges;
    if (iDxRender9) iDxRender9->SetTextureStageState(static_cast<DWORD>(stage), type, value);
    return;
  }
  MvStageStateShadow record{MV_STAGE_STATE_UNSET, MV_STAGE_STATE_UNSET, type};
  (stage == 0 ? record.stage0 : record.stage1) = value;
  index = stageStateShadow.Add(record);
  if (number < kStageStateSlots) stageStateSlot[number] = index;
  ++stateChanges;
  if (iDxRender9) iDxRender9->SetTextureStageState(static_cast<DWORD>(stage), type, value);
}

// Any other mode is only logged, and the cull state stays as it was.
void MvD3DRenDev::SetPolyCullMode(ePolyCullMode mode) {
  switch (mode) {
    case PCM_None: SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE); break;
    case PCM_CCW: SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW); break;
    default: mvLogDebugPrintf("ERROR: Invalid poly cull mode"); break;
  }
}

// Only records the id, which GetCurrShader returns; it is -1 from construction until first set.
bool MvD3DRenDev::SetEffector(uint32_t id) {
  currentEffector = static_cast<int>(id);
  return true;
}

int MvD3DRenDev::GetCurrShader() { return currentEffector; }

// GetFrontBufferData needs a system-memory A8R8G8B8 surface as large as the display mode, so the
// surface takes the mode's size and not the back buffer's.
void MvD3DRenDev::takeScreenshot(const MvStringT<char>& path) {
  if (!iDxRender9 || path.GetLength() == 0) return;
  D3DDISPLAYMODE mode{};
  if (FAILED(iDxRender9->GetDisplayMode(0, &mode))) return;
  IDirect3DSurface9* surface = nullptr;
  if (FAILED(iDxRender9->CreateOffscreenPlainSurface(mode.Width, mode.Height, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM,
                                                      &surface, nullptr)) ||
      !surface) {
    return;
  }
  // The surface is released on both the failed-copy path and the normal path.
  if (FAILED(iDxRender9->GetFrontBufferData(0, surface))) {
    surface->Release();
    return;
  }
  if (FAILED(D3DXSaveSurfaceToFileA(path.c_str(), D3DXIFF_BMP, surface, nullptr, nullptr))) {
    GLog.printf("ERROR: Failed to write the screenshot %s (%s)", path.c_str(), std::strerror(errno));
  }
  surface->Release();
}
