// The device's nine test routines: each draws one fixed quad with its own
// vs_1_1 shader and texture-stage set-up for one shading technique. Their
// buffers, shaders and declarations are made on the first call and kept;
// they belong to the device that made them, so a second device in the same
// process starts afresh.
#include "plugins/render_d3d9/MvD3DTestQuads.h"

#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "engine/MvApplication.h"
#include "engine/MvEngine.h"
#include "engine/render/MvTextureBase.h"
#include "platform/d3d9/d3dx9.h"
#include "plugins/render_d3d9/MvD3DBuffers.h"
#include "plugins/render_d3d9/MvD3DRenDev.h"

namespace {

// These indices select both the kSpecs entry and the QuadState::quads slot of a routine. The order
// matches the header's 0 NuDiffuse to 8 NuBumpMapping.
enum Routine : int {
  kDiffuse,
  kDiffuseTex1,
  kDiffuseTex1Unlit,
  kTex1Scroll,
  kTex1RotScale,
  kTex2,
  kEnvMapping,
  kAlphaCheck,
  kBumpMapping,
};

// How one routine's quad is built: buffer, quad, word layout of a vertex
// ('p' position, 'c' colour, 't' texture coordinates, 'n' normal (0, 0, -1),
// 'N' normal (0, 1, 1)) and shader text.
struct QuadSpec {
  // Buffer size in bytes is always 4 vertices times stride, e.g. 4 × 36 = 144.
  uint32_t bytes;
  // Passed unchanged to CreateVertexBuffer.
  uint32_t fvf;
  // Bytes per vertex, 4 per layout word: "pctn" is 3 + 1 + 2 + 3 = 9 words, so 36 bytes.
  uint32_t stride;
  // Half the quad's side: the corners are at ±s in x and y.
  float s;
  // Depth of every vertex, except in kDiffuseTex1Unlit, which overrides it per vertex.
  float z;
  const char* layout;
  const char* shader;
};

const char* const kMetalBridge = "Media\\Textures\\gothic_floor\\metalbridge06_pent.jpg";

// One spec per Routine, in Routine order; PrepareQuad builds the buffer from layout and compiles
// shader through the device's shader cache.
const QuadSpec kSpecs[MV_D3D_TEST_QUADS] = {
    {64, 0x42, 16, 100, 0, "pc", "vs_1_1\ndcl_position v0\ndcl_color0 v1\nm4x4 oPos, v0, c0\nmov oD0, v1\n"},
    {96, 0x142, 24, 100, 100, "pct",
     "vs_1_1\ndcl_position v0\ndcl_color0 v1\ndcl_texcoord0 v8\nm4x4 oPos, v0, c0\nmov oD0, v1\nmov oT0, v8\n"},
    {144, 0x152, 36, 100, 100, "pNct",
     "vs_1_1\ndcl_position v0\ndcl_normal v1\ndcl_color0 v2\ndcl_texcoord0 v8\nm4x4 oPos, v0, c0\ndp3  r0, v1, "
     "c11\nmul  oD0, r0.x, v2\nmov oT0, v8\n"},
    {144, 0x152, 36, 100, 200, "pctn",
     "vs_1_1\ndcl_position v0\ndcl_color0 v1\ndcl_normal v2\ndcl_texcoord0 v3\nm4x4 oPos, v0, c0\ndp3  r0, v2, "
     "c12\nmul  r1, r0, c11\nmul r2, r0, v1\nadd oD0, r1, r2\nadd r3, v3, c10\nmov  oT0, r3\n"},
    {144, 0x152, 36, 1000, 300, "pctn",
     "vs_1_1\ndcl_position v0\ndcl_color0 v1\ndcl_normal v2\ndcl_texcoord0 v3\nm4x4 oPos, v0, c0\ndp3  r0, v2, "
     "c12\nmul  r1, r0, c11\nmul r2, r0, v1\nadd oD0, r1, r2\nmul r3, v3, c6\nm4x4 r4, r3, c8\nadd r4, r4, "
     "c7\nmov  oT0, r4\n"},
    {176, 0x252, 44, 100, 400, "pcttn",
     "vs_1_1\ndcl_position v0\ndcl_color0 v1\ndcl_normal v2\ndcl_texcoord0 v3\ndcl_texcoord1 v4\nm4x4 oPos, v0, "
     "c0\ndp3  r0, v2, c12\nmul  r1, r0, c11\nmul r2, r0, v1\nadd oD0, r1, r2\nmov  oT0, v3\nadd r3, v4, "
     "c7\nmov  oT1, r3\n"},
    {144, 0x152, 36, 500, 500, "pctn",
     "vs_1_1\ndcl_position v0\ndcl_color0 v1\ndcl_normal v2\ndcl_texcoord0 v3\nm4x4 oPos, v0, c0\ndp3  r0, v2, "
     "c12\nmul  r1, r0, c11\nmul r2, r0, v1\nadd oD0, r1, r2\nadd r3, v0, -c13\ndp3 r3.w, r3, r3\nrsq r3.w, "
     "r3.w\nmul r3, r3, r3.w\nm4x4 r4, r3, c4\nmov  oT0, v3\nmov  oT1, r4\n"},
    {144, 0x152, 36, 500, 900, "pctn",
     "vs_1_1\ndcl_position v0\ndcl_color0 v1\ndcl_normal v2\ndcl_texcoord0 v3\nm4x4 oPos, v0, c0\ndp3  r0, v2, "
     "c12\nmul  r1, r0, c11\nmul r2, r0, v1\nadd oD0, r1, r2\nadd r3, v0, -c13\ndp3 r3.w, r3, r3\nrsq r3.w, "
     "r3.w\nmul r3, r3, r3.w\nmov  oT0, v3\nmov  oT1, r3\n"},
    {144, 0x152, 36, 500, 1300, "pctn",
     "vs_1_1\ndcl_position v0\ndcl_color0 v1\ndcl_normal v2\ndcl_texcoord0 v3\nm4x4 oPos, v0, c0\ndp3  r0, v2, "
     "c12\nmul  r1, r0, c11\nmul r2, r0, v1\nadd oD0, r1, r2\nmov  oT0, v3\nmov  oT1, v3\nmov  oT2, v3\n"},
};

// The buffer belongs to this state and is deleted by Clear. The shader and declaration are only
// borrowed from the device cache, so Clear just forgets them.
struct QuadStatics {
  MvVertexBufferBase* buffer = nullptr;
  IDirect3DVertexShader9* shader = nullptr;       // owned by the device's shader cache
  IDirect3DVertexDeclaration9* declaration = nullptr;
};

// The statics of every routine and the floats that advance on every call.
struct QuadState {
  // Compared by StateFor on every call to decide whether the kept state still belongs to the
  // caller.
  const MvD3DRenDev* owner = nullptr;
  const MvEffectorMgr* ownerEffects = nullptr;  // tells a new device at a reused address apart
  QuadStatics quads[MV_D3D_TEST_QUADS];
  float scrollA = 0, scrollB = 0;
  float rotScaleR = 0, rotScaleA = 0, rotScaleB = 0;
  float tex2B = 0;
  float envR = 0, envA = 0;

  // Deletes each buffer and nulls every pointer, so the next PrepareQuad recreates all three. The
  // counters restart from zero.
  void Clear() {
    for (QuadStatics& q : quads) {
      mvDeleteBuffer(q.buffer);
      q = QuadStatics();
    }
    scrollA = scrollB = rotScaleR = rotScaleA = rotScaleB = tex2B = envR = envA = 0;
  }
  // The static state is destroyed at process exit, which deletes any buffers still held.
  ~QuadState() { Clear(); }
};

// There is a single process-wide state, holding only the most recently used device. Calling with
// another device, or with the same address but a different effects manager, discards the previous
// buffers and counters. Alternating between two devices therefore rebuilds on every switch.
QuadState& StateFor(const MvD3DRenDev* device) {
  static QuadState state;
  const MvEffectorMgr* effects = device ? const_cast<MvD3DRenDev*>(device)->FXMgr() : nullptr;
  if (state.owner != device || state.ownerEffects != effects) {
    state.Clear();
    state.owner = device;
    state.ownerEffects = effects;
  }
  return state;
}

// Copies the bit pattern with memcpy, avoiding a type-punned read. These bits serve both as vertex
// words and as texture-stage values that take floats in a DWORD.
uint32_t FloatBits(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof(bits));
  return bits;
}

// The four vertices of a quad as 32-bit words in the layout's order.
std::vector<uint32_t> QuadWords(int routine) {
  const QuadSpec& spec = kSpecs[routine];
  const float s = spec.s;
  // The corners are in fan order, so DrawQuad's triangles (0,1,2) and (0,2,3) cover the square.
  const float corners[4][2] = {{-s, -s}, {s, -s}, {s, s}, {-s, s}};
  // v runs opposite to y: the bottom corners (y = -s) get v = 1.
  const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
  const uint32_t grey = 0xFF808080u;
  const uint32_t colours[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
  std::vector<uint32_t> words;
  for (int v = 0; v < 4; ++v) {
    float z = spec.z;
    // The quad is tilted in depth: vertices 0 and 1 sit at z = 100, vertices 2 and 3 at z = -100.
    if (routine == kDiffuseTex1Unlit) z = v < 2 ? 100.0f : -100.0f;
    // Words are appended in layout order, and unknown letters add nothing. E.g. "pc" gives 4 words
    // per vertex and 16 in all, which is 64 bytes, equal to that spec's bytes.
    for (const char* k = spec.layout; *k; ++k) {
      switch (*k) {
        case 'p':
          words.push_back(FloatBits(corners[v][0]));
          words.push_back(FloatBits(corners[v][1]));
          words.push_back(FloatBits(z));
          break;
        case 'c':
          // The bump-mapping quad uses one grey for every vertex, in place of the four corner
          // colours.
          words.push_back(routine == kBumpMapping ? grey : colours[v]);
          break;
        case 't':
          words.push_back(FloatBits(uv[v][0]));
          words.push_back(FloatBits(uv[v][1]));
          break;
        case 'n':
          words.push_back(FloatBits(0.0f));
          words.push_back(FloatBits(0.0f));
          words.push_back(FloatBits(-1.0f));
          break;
        case 'N':
          words.push_back(FloatBits(0.0f));
          words.push_back(FloatBits(1.0f));
          words.push_back(FloatBits(1.0f));
          break;
        default:
          break;
      }
    }
  }
  return words;
}

}  // namespace

MvVertexBufferBase* MvD3DTestQuadBuffer(const MvD3DRenDev* device, int routine) {
  // Indices outside 0 to 8 return null before the state is touched.
  if (routine < 0 || routine >= MV_D3D_TEST_QUADS) return nullptr;
  // This goes through StateFor, so asking about a device other than the last one used clears the
  // kept state.
  return StateFor(device).quads[routine].buffer;
}

namespace {

// First-call creation of a routine's buffer, shader and declaration; true
// when all three exist, so that the routine may draw.
bool PrepareQuad(MvD3DRenDev& device, QuadState& state, int routine) {
  QuadStatics& q = state.quads[routine];
  const QuadSpec& spec = kSpecs[routine];
  if (!q.buffer) {
    MvVertexBufferBase* made = nullptr;
    // The buffer is static and in system memory. If creation fails, q.buffer stays null and
    // creation is retried on the next call.
    if (device.CreateVertexBuffer(&made, spec.bytes, spec.fvf, MP_SystemMem, RU_Static)) {
      q.buffer = made;
      const std::vector<uint32_t> words = QuadWords(routine);
      // For every spec the word count times 4 equals spec.bytes: "pcttn" is 11 words, and 4 × 11 ×
      // 4 = 176.
      std::vector<uint8_t> bytes(words.size() * sizeof(uint32_t));
      std::memcpy(bytes.data(), words.data(), bytes.size());
      q.buffer->Populate(0, bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
  }
  // Tried on each call while the shader is null. CompileShader caches a failed text, so repeats
  // get the cached null without assembling again. The result is ignored, and the pointers are
  // checked below instead.
  if (!q.shader) {
    MvStringT<char> text(spec.shader);
    void* shader = nullptr;
    void* declaration = nullptr;
    device.CompileShader(text, &shader, &declaration);
    q.shader = static_cast<IDirect3DVertexShader9*>(shader);
    q.declaration = static_cast<IDirect3DVertexDeclaration9*>(declaration);
  }
  // The D3D device is required too, because the routines call it directly after a true result.
  return q.buffer && q.shader && q.declaration && device.D3DDevice();
}

// Answers 0 when there is no texture manager. GetTexture by name loads the file on first use.
uint32_t TextureId(MvD3DRenDev& device, const char* name) {
  MvTextureMgrBase* textures = device.TextureMgr();
  return textures ? textures->GetTexture(MvStringT<char>(name)) : 0;
}

// Writes one four-float constant register.
void SetConstant(IDirect3DDevice9* d3d, UINT reg, float x, float y, float z, float w) {
  const float v[4] = {x, y, z, w};
  d3d->SetVertexShaderConstantF(reg, v, 1);
}

// The 4×4 Z rotation fills registers firstReg to firstReg + 3.
void SetRotation(IDirect3DDevice9* d3d, UINT firstReg, float angle) {
  D3DXMATRIX m;
  D3DXMatrixRotationZ(&m, angle);
  d3d->SetVertexShaderConstantF(firstReg, &m.m[0][0], 4);
}

// c13 holds the camera origin. When there is no application, eye keeps its default construction.
void SetCameraConstant(IDirect3DDevice9* d3d) {
  MvVector eye;
  if (MvApplication* app = Engine().App()) eye = app->Camera().GetCoords().origin;
  SetConstant(d3d, 13, eye.x, eye.y, eye.z, 0.0f);
}

// The lighting constants the scrolling routine and its successors share.
void SetLightConstants(IDirect3DDevice9* d3d) {
  // With the 'n' normal (0,0,-1), the shaders' dp3 against c12 gives 1, so oD0 = c11 + vertex
  // colour. For the red corner that is (1,0,0) + (0,0,1) in rgb.
  SetConstant(d3d, 12, 0.0f, 0.0f, -1.0f, 0.0f);
  SetConstant(d3d, 11, 0.0f, 0.0f, 1.0f, 0.0f);
}

// Stream 0 of a routine, set on the device directly, and its shader and
// declaration, bound through the device's record of them.
void BindQuad(MvD3DRenDev& device, const QuadStatics& q, uint32_t stride) {
  // Dereferences the device unchecked, which PrepareQuad's final test allows. The cast relies on
  // the buffer coming from this device's CreateVertexBuffer.
  device.D3DDevice()->SetStreamSource(0, static_cast<MvD3DVertexBuffer*>(q.buffer)->D3DBuffer(), 0, stride);
  device.BindShader(q.declaration, q.shader, false);
}

using StageState = std::pair<D3DTEXTURESTAGESTATETYPE, DWORD>;

// Texture-stage states set on the device directly, in the order given.
void StageStates(IDirect3DDevice9* d3d, DWORD stage, std::initializer_list<StageState> states) {
  // States are applied in list order, one SetTextureStageState call each.
  for (const auto& state : states) d3d->SetTextureStageState(stage, state.first, state.second);
}

// Stage 0 colour = texture x diffuse.
void ModulateStage0(IDirect3DDevice9* d3d) {
  StageStates(d3d, 0,
              {{D3DTSS_COLOROP, D3DTOP_MODULATE}, {D3DTSS_COLORARG1, D3DTA_TEXTURE}, {D3DTSS_COLORARG2, D3DTA_DIFFUSE}});
}

// Stage 0 as ModulateStage0 without alpha, stage 1 texture x current.
void TwoTextureStages(IDirect3DDevice9* d3d) {
  ModulateStage0(d3d);
  StageStates(d3d, 0, {{D3DTSS_ALPHAOP, D3DTOP_DISABLE}});
  StageStates(d3d, 1, {{D3DTSS_COLOROP, D3DTOP_MODULATE},
                       {D3DTSS_COLORARG1, D3DTA_TEXTURE},
                       {D3DTSS_COLORARG2, D3DTA_CURRENT},
                       {D3DTSS_ALPHAOP, D3DTOP_DISABLE}});
}

// Two fan triangles starting at vertex 0 use all four vertices.
void DrawQuad(IDirect3DDevice9* d3d) { d3d->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2); }

}  // namespace

void MvD3DRenDev::NuDiffuse() {
  QuadState& state = StateFor(this);
  // No texture or constants are set here; the shader reads c0 to c3 as the device last left them.
  if (!PrepareQuad(*this, state, kDiffuse)) return;
  BindQuad(*this, state.quads[kDiffuse], kSpecs[kDiffuse].stride);
  DrawQuad(iDxRender9);
}

void MvD3DRenDev::NuDiffuseTex1() {
  QuadState& state = StateFor(this);
  if (!PrepareQuad(*this, state, kDiffuseTex1)) return;
  // Looked up before binding; the first call may load the file from disk.
  const uint32_t texture = TextureId(*this, kMetalBridge);
  BindQuad(*this, state.quads[kDiffuseTex1], kSpecs[kDiffuseTex1].stride);
  SetTexture(texture, TT_Static, 0);
  ModulateStage0(iDxRender9);
  DrawQuad(iDxRender9);
}

void MvD3DRenDev::NuDiffuseTex1Unlit() {
  QuadState& state = StateFor(this);
  if (!PrepareQuad(*this, state, kDiffuseTex1Unlit)) return;
  const uint32_t texture = TextureId(*this, kMetalBridge);
  BindQuad(*this, state.quads[kDiffuseTex1Unlit], kSpecs[kDiffuseTex1Unlit].stride);
  SetTexture(texture, TT_Static, 0);
  ModulateStage0(iDxRender9);
  DrawQuad(iDxRender9);
}

void MvD3DRenDev::NuRealDiffuseTex1Scroll(float offset) {
  (void)offset;  // the scroll advances by itself
  QuadState& state = StateFor(this);
  // The counters advance before PrepareQuad, so they grow even on calls that cannot draw.
  state.scrollA += 0.016f;
  state.scrollB += 0.008f;
  if (!PrepareQuad(*this, state, kTex1Scroll)) return;
  const uint32_t texture = TextureId(*this, kMetalBridge);
  SetLightConstants(iDxRender9);
  // The shader adds c10 to the texture coordinates. After 10 calls, uv (0,1) becomes about (0.16,
  // 1.08).
  SetConstant(iDxRender9, 10, state.scrollA, state.scrollB, 0.0f, 0.0f);
  BindQuad(*this, state.quads[kTex1Scroll], kSpecs[kTex1Scroll].stride);
  SetTexture(texture, TT_Static, 0);
  ModulateStage0(iDxRender9);
  DrawQuad(iDxRender9);
}

void MvD3DRenDev::NuRealDiffuseTex1RotScale() {
  QuadState& state = StateFor(this);
  state.rotScaleR += 0.004f;
  state.rotScaleA += 0.064f;
  state.rotScaleB += 0.008f;
  if (!PrepareQuad(*this, state, kTex1RotScale)) return;
  const uint32_t texture = TextureId(*this, kMetalBridge);
  SetLightConstants(iDxRender9);
  // The shader multiplies the uv by c6 (5.5 repeats), transforms by c8 to c11 and adds c7.
  SetConstant(iDxRender9, 6, 5.5f, 5.5f, 0.0f, 0.0f);
  // The matrix occupies c8 to c11. Coming after SetLightConstants, its last row (0,0,0,1) is what
  // c11 holds when the shader reads it.
  SetRotation(iDxRender9, 8, state.rotScaleR);
  SetConstant(iDxRender9, 7, state.rotScaleA, state.rotScaleB, 0.0f, 0.0f);
  BindQuad(*this, state.quads[kTex1RotScale], kSpecs[kTex1RotScale].stride);
  SetTexture(texture, TT_Static, 0);
  ModulateStage0(iDxRender9);
  DrawQuad(iDxRender9);
}

void MvD3DRenDev::NuRealDiffuseTex2() {
  QuadState& state = StateFor(this);
  state.tex2B += 0.064f;
  if (!PrepareQuad(*this, state, kTex2)) return;
  const uint32_t base = TextureId(*this, kMetalBridge);
  const uint32_t lightMap = TextureId(*this, "C:\\lmap01.tga");
  SetLightConstants(iDxRender9);
  // The shader adds c7 to the second coordinate set only, so just the second layer scrolls in v.
  SetConstant(iDxRender9, 7, 0.0f, state.tex2B, 0.0f, 0.0f);
  BindQuad(*this, state.quads[kTex2], kSpecs[kTex2].stride);
  SetTexture(base, TT_Static, 0);
  SetTexture(lightMap, TT_Static, 1);
  TwoTextureStages(iDxRender9);
  DrawQuad(iDxRender9);
}

void MvD3DRenDev::NuCheatEnvMapping() {
  QuadState& state = StateFor(this);
  state.envR += 0.016f;
  state.envA += 0.016f;
  if (!PrepareQuad(*this, state, kEnvMapping)) return;
  const uint32_t base = TextureId(*this, "Media\\Textures\\base_wall\\bluemetalsupport.jpg");
  const uint32_t env = TextureId(*this, "Media\\Textures\\Q3A\\textures\\effects\\envmapblue.jpg");
  // The shader normalises the vertex position minus c13 and transforms it by c4 to c7 into the
  // second coordinate set.
  SetCameraConstant(iDxRender9);
  SetLightConstants(iDxRender9);
  SetRotation(iDxRender9, 4, state.envR);
  SetConstant(iDxRender9, 8, state.envA, 0.0f, 0.0f, 0.0f);
  BindQuad(*this, state.quads[kEnvMapping], kSpecs[kEnvMapping].stride);
  SetTexture(base, TT_Static, 0);
  SetTexture(env, TT_Static, 1);
  TwoTextureStages(iDxRender9);
  DrawQuad(iDxRender9);
}

void MvD3DRenDev::NuAlphaCheck() {
  QuadState& state = StateFor(this);
  if (!PrepareQuad(*this, state, kAlphaCheck)) return;
  const uint32_t metal = TextureId(*this, "Media\\Textures\\wenlow\\bluemetalsupport3.tga");
  const uint32_t env = TextureId(*this, "Media\\Textures\\Q3A\\textures\\wenlow\\envmapblue.tga");
  const uint32_t lightMap = TextureId(*this, "Media\\Textures\\Q3A\\textures\\wenlow\\lmap.bmp");
  SetCameraConstant(iDxRender9);
  SetLightConstants(iDxRender9);
  // The same stream and shader serve both draws below.
  BindQuad(*this, state.quads[kAlphaCheck], kSpecs[kAlphaCheck].stride);

  // First draw: the light map modulated by the environment map, blended.
  StageStates(iDxRender9, 0, {{D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},
                              {D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
                              {D3DTSS_COLOROP, D3DTOP_MODULATE},
                              {D3DTSS_COLORARG1, D3DTA_TEXTURE},
                              {D3DTSS_COLORARG2, D3DTA_DIFFUSE}});
  StageStates(iDxRender9, 1, {{D3DTSS_COLOROP, D3DTOP_MODULATE},
                              {D3DTSS_COLORARG1, D3DTA_TEXTURE},
                              {D3DTSS_COLORARG2, D3DTA_CURRENT}});
  SetTexture(lightMap, TT_Static, 0);
  SetTexture(env, TT_Static, 1);
  // Blending is switched on for the first draw and is left on for the second draw and after
  // return.
  SetAlpha(true);
  DrawQuad(iDxRender9);

  // Second draw: the metal texture alone.
  SetTexture(metal, TT_Static, 0);
  // Stage 0 now passes the texture alone, ignoring the diffuse colour.
  StageStates(iDxRender9, 0, {{D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},
                              {D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
                              {D3DTSS_COLOROP, D3DTOP_SELECTARG1},
                              {D3DTSS_COLORARG1, D3DTA_TEXTURE}});
  // Stage 1 is disabled so the environment map no longer contributes.
  StageStates(iDxRender9, 1, {{D3DTSS_COLOROP, D3DTOP_DISABLE}, {D3DTSS_ALPHAOP, D3DTOP_DISABLE}});
  DrawQuad(iDxRender9);
}

void MvD3DRenDev::NuBumpMapping() {
  QuadState& state = StateFor(this);
  if (!PrepareQuad(*this, state, kBumpMapping)) return;
  const uint32_t floor = TextureId(*this, "Media\\Textures\\floor.tga");
  const uint32_t normal = TextureId(*this, "C:\\normal.jpg");
  const uint32_t specular = TextureId(*this, "Media\\Textures\\wenlow\\floor_s.tga");
  SetCameraConstant(iDxRender9);
  // With c11 at 0.5 and the grey vertex colour (0x80 ≈ 0.5 per channel), oD0 ≈ 0.5 + 0.5 = 1 per
  // channel.
  SetConstant(iDxRender9, 12, 0.0f, 0.0f, -1.0f, 0.0f);
  SetConstant(iDxRender9, 11, 0.5f, 0.5f, 0.5f, 0.0f);
  BindQuad(*this, state.quads[kBumpMapping], kSpecs[kBumpMapping].stride);
  SetTexture(floor, TT_Static, 0);
  SetTexture(normal, TT_Static, 1);
  SetTexture(specular, TT_Static, 2);
  StageStates(iDxRender9, 0, {{D3DTSS_COLOROP, D3DTOP_MODULATE},
                              {D3DTSS_COLORARG1, D3DTA_TEXTURE},
                              {D3DTSS_COLORARG2, D3DTA_DIFFUSE},
                              {D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},
                              {D3DTSS_ALPHAARG1, D3DTA_TEXTURE}});
  StageStates(iDxRender9, 1, {{D3DTSS_COLOROP, D3DTOP_BUMPENVMAPLUMINANCE},
                              {D3DTSS_COLORARG1, D3DTA_TEXTURE},
                              {D3DTSS_COLORARG2, D3DTA_CURRENT}});
  StageStates(iDxRender9, 2, {{D3DTSS_COLOROP, D3DTOP_ADD},
                              {D3DTSS_COLORARG1, D3DTA_TEXTURE},
                              {D3DTSS_COLORARG2, D3DTA_CURRENT}});
  // These states take floats as DWORD bits, hence FloatBits. The values give an identity bump
  // matrix, luminance scale 0.5 and offset 0.
  StageStates(iDxRender9, 1, {{D3DTSS_BUMPENVMAT00, FloatBits(1.0f)},
                              {D3DTSS_BUMPENVMAT01, FloatBits(0.0f)},
                              {D3DTSS_BUMPENVMAT10, FloatBits(0.0f)},
                              {D3DTSS_BUMPENVMAT11, FloatBits(1.0f)},
                              {D3DTSS_BUMPENVLSCALE, FloatBits(0.5f)},
                              {D3DTSS_BUMPENVLOFFSET, FloatBits(0.0f)}});
  DrawQuad(iDxRender9);
}
