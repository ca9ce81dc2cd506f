// A Direct3D device that stands between the render plug-in and the software
// device for one stretch of a test: every call goes through to the real
// device, and the proxy records what the plug-in asked for (each draw with
// the textures bound on every stage, its stream stride and the alpha-blend
// state at that moment, and how often a declaration and a shader were
// bound) and can make the next device resets fail.
//
//   {
//     renderplugintest::ScopedProxyDevice proxy(*device);
//     device->NuAlphaCheck();
//     EXPECT_EQ(proxy->draws.size(), 2u);
//   }  // the plug-in has its own device back
#pragma once

#include <array>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "plugins/render_d3d9/MvD3DRenDev.h"

namespace renderplugintest {

// Stands in for the plug-in's device: every override hands its call to inner, and only the
// texture, stream-source, declaration, shader, reset and draw calls also update the recorded
// fields. AddRef and Release go to inner too, so the reference count is the real device's and the
// proxy's own lifetime is that of whoever holds it by value.
class ProxyDevice final : public IDirect3DDevice9 {
public:
  // Only stages 0 to 3 are tracked; a texture set on stage 4 or higher still reaches the real
  // device but leaves bound untouched.
  static constexpr DWORD kStages = 4;

  struct Draw {
    D3DPRIMITIVETYPE type;
    UINT startVertex;
    UINT primitiveCount;
    UINT stride;  // of stream 0
    // A copy of bound at the moment of the draw: plain pointers, compared by identity; the proxy
    // takes no reference on them.
    std::array<IDirect3DBaseTexture9*, kStages> textures;
    // Read from the real device when the draw is recorded, not tracked through the proxy, so a
    // value set before the proxy was put in front still shows here.
    DWORD alphaBlend;  // D3DRS_ALPHABLENDENABLE
    // Each stage's D3DTSS_COLOROP, also queried from the real device at draw time.
    DWORD colourOp[kStages];
  };

  explicit ProxyDevice(IDirect3DDevice9* device) : inner(device) {}

  IDirect3DDevice9* inner;
  std::vector<Draw> draws;
  // Starts all null: textures the plug-in set before the proxy was installed do not appear here or
  // in any Draw.
  std::array<IDirect3DBaseTexture9*, kStages> bound{};  // as the plug-in set them through the proxy
  // Stays 0 until the plug-in calls SetStreamSource on stream 0 through the proxy.
  UINT stride = 0;
  int declarationSets = 0;  // SetVertexDeclaration calls
  int shaderSets = 0;       // SetVertexShader calls
  int resets = 0;
  // A countdown: with 2 here, three resets give D3DERR_DEVICELOST, D3DERR_DEVICELOST, then the
  // real device's result, and resets ends at 3.
  int failNextResets = 0;  // so many resets fail with D3DERR_DEVICELOST

  ULONG AddRef() override { return inner->AddRef(); }
  ULONG Release() override { return inner->Release(); }
  HRESULT GetDeviceCaps(D3DCAPS9* caps) override { return inner->GetDeviceCaps(caps); }
  HRESULT GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) override {
    return inner->GetDisplayMode(swapChain, mode);
  }
  HRESULT Reset(D3DPRESENT_PARAMETERS* params) override {
    // Counted before the failure check, so refused resets are counted as well.
    ++resets;
    if (failNextResets > 0) {
      --failNextResets;
      return D3DERR_DEVICELOST;
    }
    return inner->Reset(params);
  }
  HRESULT Present(const RECT* source, const RECT* dest, HWND window, const RGNDATA* region) override {
    return inner->Present(source, dest, window, region);
  }
  HRESULT GetBackBuffer(UINT swapChain, UINT backBuffer, D3DBACKBUFFER_TYPE type,
                        IDirect3DSurface9** surface) override {
    return inner->GetBackBuffer(swapChain, backBuffer, type, surface);
  }
  HRESULT GetFrontBufferData(UINT swapChain, IDirect3DSurface9* surface) override {
    return inner->GetFrontBufferData(swapChain, surface);
  }
  HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                        IDirect3DTexture9** texture, HANDLE* shared) override {
    return inner->CreateTexture(width, height, levels, usage, format, pool, texture, shared);
  }
  HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
                             HANDLE* shared) override {
    return inner->CreateVertexBuffer(length, usage, fvf, pool, buffer, shared);
  }
  HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                            IDirect3DIndexBuffer9** buffer, HANDLE* shared) override {
    return inner->CreateIndexBuffer(length, usage, format, pool, buffer, shared);
  }
  HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DSurface9** surface, HANDLE* shared) override {
    return inner->CreateOffscreenPlainSurface(width, height, format, pool, surface, shared);
  }
  HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z, DWORD stencil) override {
    return inner->Clear(count, rects, flags, colour, z, stencil);
  }
  HRESULT BeginScene() override { return inner->BeginScene(); }
  HRESULT EndScene() override { return inner->EndScene(); }
  HRESULT SetViewport(const D3DVIEWPORT9* viewport) override { return inner->SetViewport(viewport); }
  HRESULT GetViewport(D3DVIEWPORT9* viewport) override { return inner->GetViewport(viewport); }
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override {
    return inner->SetTransform(state, matrix);
  }
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override {
    return inner->GetTransform(state, matrix);
  }
  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override {
    return inner->SetRenderState(state, value);
  }
  HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override {
    return inner->GetRenderState(state, value);
  }
  HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override {
    return inner->SetTextureStageState(stage, type, value);
  }
  HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override {
    return inner->GetTextureStageState(stage, type, value);
  }
  HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override {
    return inner->SetSamplerState(sampler, type, value);
  }
  HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override {
    return inner->GetSamplerState(sampler, type, value);
  }
  HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override {
    // Ignores out-of-range stages instead of writing past the array.
    if (stage < kStages) bound[stage] = texture;
    return inner->SetTexture(stage, texture);
  }
  HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                  IDirect3DVertexDeclaration9** declaration) override {
    return inner->CreateVertexDeclaration(elements, declaration);
  }
  HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) override {
    ++declarationSets;
    return inner->SetVertexDeclaration(declaration);
  }
  HRESULT CreateVertexShader(const DWORD* code, IDirect3DVertexShader9** shader) override {
    return inner->CreateVertexShader(code, shader);
  }
  HRESULT SetVertexShader(IDirect3DVertexShader9* shader) override {
    ++shaderSets;
    return inner->SetVertexShader(shader);
  }
  HRESULT SetVertexShaderConstantF(UINT start, const float* data, UINT count) override {
    return inner->SetVertexShaderConstantF(start, data, count);
  }
  HRESULT GetVertexShaderConstantF(UINT start, float* data, UINT count) override {
    return inner->GetVertexShaderConstantF(start, data, count);
  }
  HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT streamStride) override {
    // Strides of other streams pass through without being recorded.
    if (stream == 0) stride = streamStride;
    return inner->SetStreamSource(stream, buffer, offset, streamStride);
  }
  HRESULT SetIndices(IDirect3DIndexBuffer9* buffer) override { return inner->SetIndices(buffer); }
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override {
    Record(type, startVertex, primitiveCount);
    return inner->DrawPrimitive(type, startVertex, primitiveCount);
  }
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT minIndex, UINT numVertices,
                               UINT startIndex, UINT primitiveCount) override {
    // The Draw's startVertex field gets startIndex here; baseVertex, minIndex and numVertices are
    // not recorded.
    Record(type, startIndex, primitiveCount);
    return inner->DrawIndexedPrimitive(type, baseVertex, minIndex, numVertices, startIndex, primitiveCount);
  }

private:
  // Combines the state tracked through the proxy (stride, bound) with render and stage state
  // queried from the real device, and appends one Draw per draw call, in call order.
  void Record(D3DPRIMITIVETYPE type, UINT start, UINT count) {
    // alphaBlend and colourOp start at 0 so every field has a value before the queries below fill
    // them.
    Draw draw{type, start, count, stride, bound, 0, {}};
    // The query's result is not checked; a failed query leaves the 0 set above.
    inner->GetRenderState(D3DRS_ALPHABLENDENABLE, &draw.alphaBlend);
    for (DWORD stage = 0; stage < kStages; ++stage) inner->GetTextureStageState(stage, D3DTSS_COLOROP, &draw.colourOp[stage]);
    draws.push_back(draw);
  }
};

// Puts a proxy in front of the plug-in's device for the object's lifetime.
class ScopedProxyDevice {
public:
  // Members are initialised in declaration order, so proxy and original both take the plug-in's
  // device before the constructor body swaps in the proxy.
  explicit ScopedProxyDevice(MvD3DRenDev& renderDevice)
      : owner(renderDevice), proxy(renderDevice.iDxRender9), original(renderDevice.iDxRender9) {
    owner.iDxRender9 = &proxy;
  }
  ~ScopedProxyDevice() {
    // Restores only while the plug-in still points at this proxy; a device pointer set by
    // something else during the scope is left in place.
    if (owner.iDxRender9 == &proxy) owner.iDxRender9 = original;
  }
  // Not copyable: the destructor compares the plug-in's pointer with &proxy, and a copy would own
  // a proxy at a different address.
  ScopedProxyDevice(const ScopedProxyDevice&) = delete;
  ScopedProxyDevice& operator=(const ScopedProxyDevice&) = delete;

  // Lets a test reach the recorded fields directly, as in proxy->draws.
  ProxyDevice* operator->() { return &proxy; }
  ProxyDevice& Get() { return proxy; }

private:
  MvD3DRenDev& owner;
  ProxyDevice proxy;
  // The device pointer the destructor puts back.
  IDirect3DDevice9* original;
};

}  // namespace renderplugintest
