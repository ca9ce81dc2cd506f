// A render device for tests: a complete MvRenderBase that draws nothing and
// records every draw call with the vertices it addresses, the effector and
// the effector's texture, plus every 3D line. Its buffers, textures and
// effectors live in memory, so the engine's sprite daemon, fonts, billboards
// and controls run through it exactly as through the render plug-in.
//
//   RecordingRenderDevice device;        // 800 x 600, not started
//   ScopedEngineRender use(&device);     // Engine().Render() is the device
//   ASSERT_TRUE(device.Init());          // managers, built-in effects 0-3
//   ... draw ...
//   device.EndRender();                  // sprites are drawn here
//   device.Draws()[0].effector, .texture, .Vertex<MvSpriteVertex>(i)
//
// Built-in effects as the plug-in registers them: 0 "ShaderDefault",
// 1 "Shader3dLine" (pass flags 4), 2 "Shader2d", 3 "Shader3d", each one pass
// on texture 0. Static texture 0 is "Textures\noshader.bmp".
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/MvARGB.h"
#include "core/MvLogFile.h"
#include "core/MvVector.h"
#include "engine/MvApplication.h"
#include "engine/MvEngine.h"
#include "engine/render/MvEffector.h"
#include "engine/render/MvRenderBase.h"
#include "engine/render/MvSpriteDaemon.h"
#include "engine/render/MvTextureBase.h"

namespace mvtest {

// ---- Buffers -------------------------------------------------------------------

class RecVertexBuffer : public MvVertexBufferBase {
public:
  // The storage starts zero-filled at the requested size, and the vertex format goes to the base
  // class.
  RecVertexBuffer(uint32_t sizeBytes, uint32_t fvf) : MvVertexBufferBase(fvf), bytes(sizeBytes, 0) {}

  // Refuses a range outside the buffer (the device logs it), as a sound
  // device does; otherwise copies and counts vertices.
  bool Populate(uint32_t offsetBytes, const uint8_t* data, uint32_t count) override {
    ++populateCalls;
    // The sum is taken in 64 bits so that a large offset cannot wrap past the check. For example,
    // a 64-byte buffer refuses offset 60 with count 8 because 68 > 64.
    if (failPopulate || !data || released || uint64_t(offsetBytes) + count > bytes.size()) {
      GLog.printf("WARNING: Failed to populate vertex buffer");
      return false;
    }
    std::memcpy(bytes.data() + offsetBytes, data, count);
    // numVertices counts whole vertices from the byte count, so 100 bytes of 24-byte vertices add
    // 4. A zero vertex size adds nothing instead of dividing by zero.
    const uint32_t size = VertexSize(fvfFlags);
    if (size) numVertices += count / size;
    return true;
  }
  // Only flags the buffer; later Populate and Access calls are refused, but the bytes remain.
  void Release() override { released = true; }
  // Hands out a pointer into the storage without tracking a lock; the last parameter is ignored.
  bool Access(uint32_t offsetBytes, uint32_t count, uint8_t** out, uint32_t) override {
    if (!out || released || uint64_t(offsetBytes) + count > bytes.size()) return false;
    *out = bytes.data() + offsetBytes;
    return true;
  }
  void Update() override {}

  std::vector<uint8_t> bytes;
  bool released = false;
  bool failPopulate = false;
  int populateCalls = 0;
};

class RecIndexBuffer : public MvIndexBufferBase {
public:
  RecIndexBuffer(uint32_t sizeBytes, eIDXFormat indexFormat) : bytes(sizeBytes, 0) {
    sizeInBytes = sizeBytes;
    format = indexFormat;
    // A 12-byte buffer holds 3 indices in 32-bit format or 6 in 16-bit format.
    numIndices = indexFormat == IDX_32 ? sizeBytes / 4 : sizeBytes / 2;
  }

  // The plug-in's rules: append behind the last index while it fits, else
  // (or when asked) discard and start at 0.
  eLockResult Populate(const uint8_t* data, uint32_t count, bool discard) override {
    if (failPopulate || !data || count > sizeInBytes || released) {
      GLog.printf("ERROR: MvD3DIndexBuffer::Populate(..) was passed invalid parameters");
      return LR_Failed;
    }
    const uint32_t element = format == IDX_32 ? 4 : 2;
    // Writing resumes one element past lastIndex; std::max turns a lastIndex of -1 into offset 0.
    // With 16-bit indices and lastIndex 5, the offset is 12.
    uint32_t offset = static_cast<uint32_t>(std::max(lastIndex + 1, 0)) * element;
    eLockResult result = LR_Appended;
    // std::min keeps the subtraction from wrapping once the offset reaches the end. With a 24-byte
    // buffer, offset 12 and count 16, 16 > 12, so the data is written at 0 and the result is
    // LR_Discarded.
    if (discard || count > sizeInBytes - std::min(offset, sizeInBytes)) {
      offset = 0;
      lastIndex = -1;
      result = LR_Discarded;
    }
    std::memcpy(bytes.data() + offset, data, count);
    // After a discard lastIndex restarts from -1, so 16 bytes of 16-bit indices leave it at 7.
    lastIndex += static_cast<int32_t>(count / element);
    return result;
  }
  void Release() override { released = true; }

  // Reads without a bounds check; DrawPrimitive tests the range before it calls this.
  uint32_t Index(uint32_t position) const {
    if (format == IDX_32) {
      uint32_t v = 0;
      std::memcpy(&v, bytes.data() + position * 4, 4);
      return v;
    }
    uint16_t v = 0;
    std::memcpy(&v, bytes.data() + position * 2, 2);
    return v;
  }

  std::vector<uint8_t> bytes;
  bool released = false;
  bool failPopulate = false;
};

// ---- Textures ------------------------------------------------------------------

class RecTexture : public MvTextureBase {
public:
  // Zeroed 32-bit texels, w * h of them, with the product taken in size_t.
  RecTexture(uint32_t w, uint32_t h) : pixels(size_t(w) * h, 0) {
    width = w;
    height = h;
  }
  // A second Access before Update returns null, as does a texture with failLock set; lockCount
  // counts only successful locks.
  void* Access(uint32_t) override {
    if (locked || failLock) return nullptr;
    locked = true;
    texels = pixels.data();
    ++lockCount;
    return texels;
  }
  // Unlocks even if the texture was never locked.
  void Update(uint32_t) override {
    locked = false;
    texels = nullptr;
  }

  std::vector<uint32_t> pixels;
  bool failLock = false;
  int lockCount = 0;
};

class RecTextureMgr : public MvTextureMgrBase {
public:
  int CachedTextureCount(eTextureType type) override {
    if (type == TT_Static) return static_cast<int>(statics.size());
    if (type == TT_Dynamic) return static_cast<int>(dynamics.size());
    // Any type other than static or dynamic reports -1.
    return -1;
  }
  // Clearing statics invalidates earlier texture pointers and indices, but the load counts in
  // loads are kept.
  void UnloadCache(eTextureType type) override {
    if (type == TT_Static) {
      statics.clear();
      staticNames.clear();
    }
    if (type == TT_Dynamic) dynamics.clear();
  }
  void ReloadStatics() override {}
  void UnlinkDynamics() override {}
  // Every name loads (as a 64 x 64 texture) unless listed in missing.
  uint32_t Load(const MvStringT<char>& name) override {
    // A name whose c_str is null is treated as the empty name.
    const std::string key = name.c_str() ? name.c_str() : "";
    // Every request is counted, including repeated and missing names.
    ++loads[key];
    if (missing.count(key)) {
      GLog.printf("WARNING: Failed to load %s texture", key.c_str());
      // A missing texture returns index 0, the same index as the first static texture.
      return 0;
    }
    // A name already loaded returns its existing index without making a new texture.
    for (size_t i = 0; i < staticNames.size(); ++i) {
      if (staticNames[i] == key) return static_cast<uint32_t>(i);
    }
    staticNames.push_back(key);
    statics.emplace_back(64, 64);
    return static_cast<uint32_t>(statics.size() - 1);
  }
  // The format and last parameter are ignored; the returned id is the new position in dynamics.
  int CreateTexture(uint32_t w, uint32_t h, eResFormat, uint32_t) override {
    dynamics.emplace_back(w, h);
    return static_cast<int>(dynamics.size() - 1);
  }
  MvTextureBase* GetTexture(int index) override {
    if (index < 0 || index >= static_cast<int>(statics.size())) {
      GLog.printf("RENDER: Failed to get texture %i from cache of %i surfaces", index,
                  static_cast<int>(statics.size()));
      return nullptr;
    }
    return &statics[static_cast<size_t>(index)];
  }
  uint32_t GetTexture(const MvStringT<char>& name) override {
    // An empty name returns 0 without calling Load, so it is not counted.
    if (name.GetLength() == 0) return 0;
    for (size_t i = 0; i < staticNames.size(); ++i) {
      if (staticNames[i] == name.c_str()) return static_cast<uint32_t>(i);
    }
    return Load(name);
  }
  MvTextureBase* GetDynamic(uint32_t id) override {
    // id is unsigned, so only the upper bound needs checking.
    return id < dynamics.size() ? &dynamics[id] : nullptr;
  }
  bool GetDynamic(uint32_t id, int& cacheIndex) override {
    cacheIndex = id < dynamics.size() ? static_cast<int>(id) : -1;
    return cacheIndex >= 0;
  }
  void** GetTextureInterface(int, eTextureType) override { return nullptr; }

  // Times Load was asked for a name.
  int LoadCount(const std::string& name) const {
    auto found = loads.find(name);
    return found == loads.end() ? 0 : found->second;
  }
  int StaticIndex(const std::string& name) const {
    for (size_t i = 0; i < staticNames.size(); ++i) {
      if (staticNames[i] == name) return static_cast<int>(i);
    }
    return -1;
  }

  std::set<std::string> missing;
  std::vector<std::string> staticNames;
  // Deques, so that a texture pointer stays valid while more are loaded.
  std::deque<RecTexture> statics;
  std::deque<RecTexture> dynamics;
  std::map<std::string, int> loads;
};

// ---- Effectors -----------------------------------------------------------------

class RecEffector : public MvEffector {
public:
  // Clears this class's passes and shader texts before the base Reset.
  void Reset() override {
    passes.clear();
    shaders.clear();
    MvEffector::Reset();
  }
  // The shader text is kept only for inspection. The returned pass pointer lasts only until the
  // next AddPass, because the vector may reallocate.
  MvRenderPass* AddPass(const MvStringT<char>& shaderText) override {
    passes.emplace_back();
    shaders.push_back(shaderText.c_str() ? shaderText.c_str() : "");
    return &passes.back();
  }
  MvRenderPass* GetPass(int index) override {
    if (index < 0 || index >= static_cast<int>(passes.size())) {
      GLog.DebugPrintf("ERROR: Requested invalid pass index from effector");
      return nullptr;
    }
    return &passes[static_cast<size_t>(index)];
  }
  bool IsProgrammable() override { return !passes.empty(); }

  // Passes one by one, then the data words.
  bool Equals(const RecEffector& other) const {
    if (passes.size() != other.passes.size()) return false;
    for (size_t i = 0; i < passes.size(); ++i) {
      if (passes[i] != other.passes[i]) return false;
    }
    return MvEffector::operator==(other);
  }

  std::vector<MvRenderPass> passes;
  std::vector<std::string> shaders;
};

class RecEffectorMgr : public MvEffectorMgr {
public:
  // If the name already has a nonzero id whose effector is equal, the new effector is deleted and
  // the existing id is returned, so the caller must not use its pointer afterwards. A name that
  // GetEffector maps to 0 is always appended.
  int AddEffector(const MvStringT<char>& name, MvEffector* effector) override {
    if (!effector) return -1;
    const uint32_t id = GetEffector(name);
    MvEffector** slot = GetEffector(id);
    if (id != 0 && slot && *slot &&
        static_cast<RecEffector*>(*slot)->Equals(*static_cast<RecEffector*>(effector))) {
      delete effector;
      return static_cast<int>(id);
    }
    return static_cast<int>(AppendEffector(name, effector));
  }
  // The script form only logs and always returns -1; it never registers an effector.
  int AddEffector(const MvStringT<char>&, const MvStringT<char>& script, eFXRep rep) override {
    if (script.GetLength() == 0) {
      GLog.DebugPrintf("ERROR: Empty script sent to MvEffectorMgr::AddEffector(...)");
    } else if (rep == FXR_ShaderScript) {
      GLog.DebugPrintf("*** Q3A Shader script:\n\t%s", script.c_str());
    } else {
      GLog.DebugPrintf("ERROR: Unknown script format passed to MvEffectorMgr::AddEffector(...)");
    }
    return -1;
  }
  MvEffector* CreateEffector(const MvStringT<char>& baseName) override {
    uint32_t id = 0;
    // Three built-in names map straight to fixed ids; any other name, "Shader3d" included, is
    // looked up. The result is a new copy that the caller owns, or null when that slot holds
    // nothing.
    if (baseName == MvStringT<char>("ShaderDefault")) {
      id = FX_ShaderDefault;
    } else if (baseName == MvStringT<char>("Shader3dLine")) {
      id = FX_Shader3dLine;
    } else if (baseName == MvStringT<char>("Shader2d")) {
      id = FX_Shader2d;
    } else {
      id = GetEffector(baseName);
    }
    MvEffector** slot = GetEffector(id);
    if (!slot || !*slot) return nullptr;
    return new RecEffector(*static_cast<RecEffector*>(*slot));
  }
  MvEffector* CreateEffector() override { return new RecEffector(); }

  // The effector in slot id as the test class; null for an empty or bad id.
  RecEffector* Get(uint32_t id) {
    MvEffector** slot = GetEffector(id);
    // Both an absent slot and an empty slot give null.
    return slot ? static_cast<RecEffector*>(*slot) : nullptr;
  }
  // Reaches the protected operations for tests.
  void Destroy(uint32_t id) { DestroyEffector(id); }
  bool ShaderName(const char* text) { return IsShaderName(text); }
};

// ---- Recorded calls ------------------------------------------------------------

struct RecordedDraw {
  bool indexed = false;
  uint32_t primType = 0;
  uint32_t effector = 0;  // current effector at the draw
  int32_t texture = -1;   // pass 0 texture of that effector; -1 without one
  uint32_t passFlags = 0;
  uint32_t stride = 0;
  int numVertices = 0;
  int primCount = 0;
  uint32_t baseVertex = 0;
  uint32_t startIndex = 0;
  MvCoords transform;  // world transform in force
  bool identityTransform = true;
  std::vector<uint8_t> vertexBytes;  // the vertices the draw addresses
  std::vector<uint32_t> indices;     // indexed draws: the indices used

  // With a zero stride the draw counts as having no vertices.
  int VertexCount() const { return stride ? static_cast<int>(vertexBytes.size() / stride) : 0; }
  template <class V>
  V Vertex(int i) const {
    V v{};
    // An index out of range, or a V larger than the stride, yields a zero-initialised V.
    if (i >= 0 && i < VertexCount() && sizeof(V) <= stride) {
      std::memcpy(&v, vertexBytes.data() + size_t(i) * stride, sizeof(V));
    }
    return v;
  }
};

struct RecordedLine {
  MvVector from;
  MvVector to;
  MvARGB colour;
};

// ---- The device ----------------------------------------------------------------

class RecordingRenderDevice : public MvRenderBase {
public:
  // The client area matches the size, so window and buffer dimensions agree.
  explicit RecordingRenderDevice(uint32_t w = 800, uint32_t h = 600) : width(w), height(h) {
    windowed = true;
    clientArea = RECT{0, 0, static_cast<LONG>(w), static_cast<LONG>(h)};
  }
  // The exited flag makes Exit run once, even when a test has already called it before
  // destruction.
  ~RecordingRenderDevice() override { RecordingRenderDevice::Exit(); }

  // The plug-in's order: managers, fallback texture 0, built-in effects,
  // then the engine's body (sprite daemon, fonts, lights).
  bool Init() override {
    // The managers are created only if absent, so a second Init reuses them.
    if (!textureMgr) textureMgr = new RecTextureMgr();
    if (!fxMgr) fxMgr = new RecEffectorMgr();
    // This texture is loaded first so that it takes static index 0, the texture every built-in
    // pass points at.
    Textures().Load("Textures\\noshader.bmp");
    const char* builtIns[] = {"ShaderDefault", "Shader3dLine", "Shader2d", "Shader3d"};
    for (int i = 0; i < 4; ++i) {
      MvEffector* effector = fxMgr->CreateEffector();
      MvRenderPass* pass = effector->AddPass(builtIns[i]);
      pass->texture = 0;
      // Only Shader3dLine (i == 1) gets PASS_AlphaFromDiffuse. Appended in array order to an empty
      // manager, the four effects take ids 0 to 3.
      pass->flags = i == 1 ? uint32_t(PASS_AlphaFromDiffuse) : 0u;
      fxMgr->AddEffector(builtIns[i], effector);
    }
    return MvRenderBase::Init();
  }
  bool Exit() override {
    if (exited) return false;
    exited = true;
    // The base Exit runs while both managers still exist. The managers are then deleted as the
    // concrete types they were created as.
    MvRenderBase::Exit();
    delete static_cast<RecEffectorMgr*>(fxMgr);
    fxMgr = nullptr;
    delete static_cast<RecTextureMgr*>(textureMgr);
    textureMgr = nullptr;
    return true;
  }

  MvRenderResult PreRender(ePreRenderClearFlag) override {
    ++preRenders;
    // drawGroundGrid and groundGridColour belong to MvRenderBase; the grid's lines are recorded
    // through Draw3DLine.
    if (drawGroundGrid) MvRenderBase::DrawGroundGrid(groundGridColour);
    return 0;
  }
  MvRenderResult EndRender() override;
  bool InitAPI() override { return true; }
  bool ExitAPI() override { return true; }
  bool Reset() override { return true; }
  bool ToggleFullScreen(bool) override { return true; }
  bool SetAlpha(bool) override { return true; }
  void SaveCurrWinPos() override {}
  bool UpdateDimensions() override { return true; }

  // failBufferCreation lets a test drive the engine's failure path. On success the caller owns the
  // new buffer.
  bool CreateVertexBuffer(MvVertexBufferBase** out, uint32_t sizeBytes, uint32_t fvf, eMemPool,
                          eResUsage) override {
    if (!out || failBufferCreation) {
      GLog.printf("WARNING: Failed to create vertex buffer, size %i bytes", static_cast<int>(sizeBytes));
      return false;
    }
    *out = new RecVertexBuffer(sizeBytes, fvf);
    ++vertexBuffersCreated;
    return true;
  }
  bool CreateIndexBuffer(MvIndexBufferBase** out, uint32_t sizeBytes, eIDXFormat format, eMemPool) override {
    // Only 16-bit and 32-bit index formats are accepted.
    if (!out || failBufferCreation || (format != IDX_16 && format != IDX_32)) {
      GLog.printf("WARNING: Failed to create index buffer, size %i bytes", static_cast<int>(sizeBytes));
      return false;
    }
    *out = new RecIndexBuffer(sizeBytes, format);
    ++indexBuffersCreated;
    return true;
  }

  MvRenderResult DrawPrimitive(uint32_t primType, MvVertexBufferBase* vb, MvIndexBufferBase* ib,
                               uint32_t stride, uint32_t, int numVertices, int primCount, uint32_t baseVertex,
                               uint32_t startIndex) override {
    // A null buffer returns -1 before anything is recorded.
    RecordedDraw draw = NewDraw(primType, stride);
    draw.indexed = true;
    draw.numVertices = numVertices;
    draw.primCount = primCount;
    draw.baseVertex = baseVertex;
    draw.startIndex = startIndex;
    auto* buffer = static_cast<RecVertexBuffer*>(vb);
    auto* indexBuffer = static_cast<RecIndexBuffer*>(ib);
    if (!buffer || !indexBuffer) return -1;
    // The recorded bytes start at the beginning of the buffer, not at baseVertex. A negative
    // vertex count copies nothing.
    CopyVertices(draw, *buffer, numVertices < 0 ? 0 : uint32_t(numVertices));
    const uint32_t used = IndicesPerDraw(primType, primCount);
    const size_t element = indexBuffer->GetFormat() == IDX_32 ? 4 : 2;
    // Indices are read from startIndex for as long as a whole element fits. For a triangle list of
    // 2 primitives, 6 are wanted, but an 8-byte 16-bit buffer yields only 4.
    for (uint32_t i = 0; i < used && (size_t(startIndex) + i + 1) * element <= indexBuffer->bytes.size(); ++i) {
      draw.indices.push_back(indexBuffer->Index(startIndex + i));
    }
    draws.push_back(draw);
    return 0;
  }
  MvRenderResult DrawPrimitive(uint32_t primType, MvVertexBufferBase* vb, uint32_t stride,
                               int primCount) override {
    RecordedDraw draw = NewDraw(primType, stride);
    draw.primCount = primCount;
    auto* buffer = static_cast<RecVertexBuffer*>(vb);
    if (!buffer) return -1;
    // Without indices, the vertex count equals the count IndicesPerDraw gives: a strip of 2
    // triangles records 4 vertices.
    CopyVertices(draw, *buffer, IndicesPerDraw(primType, primCount));
    draws.push_back(draw);
    return 0;
  }
  bool SetTexture(uint32_t, eTextureType, uint32_t) override { return true; }
  bool SetEffector(uint32_t id) override {
    currentEffector = static_cast<int>(id);
    return false;
  }
  void SetTransform(MvCoords* frame) override {
    // A null frame marks the transform as identity but leaves the last stored matrix unchanged.
    identityTransform = frame == nullptr;
    if (frame) transform = *frame;
  }
  void SetView(MvCoords*) override {}
  bool SetStream(uint32_t, uint32_t, MvVertexBufferBase* vb) override { return vb != nullptr; }
  int GetCurrShader() override { return currentEffector; }
  uint32_t GetWidth() override { return width; }
  uint32_t GetHeight() override { return height; }
  // A zero height yields 1 rather than dividing by zero.
  float GetAspectRatio() override { return height ? float(width) / float(height) : 1.0f; }
  float& NearZ() override { return nearDist; }
  float& FarZ() override { return farDist; }
  bool Draw3DLine(MvVector* from, MvVector* to, MvARGB colour) override {
    if (!from || !to) return false;
    lines.push_back(RecordedLine{*from, *to, colour});
    return true;
  }
  // Compiling always succeeds and yields null handles.
  bool CompileShader(MvStringT<char>&, void** shader, void** declaration) override {
    if (shader) *shader = nullptr;
    if (declaration) *declaration = nullptr;
    return true;
  }
  bool SetRenderStates() override { return true; }
  void SetPolyCullMode(ePolyCullMode) override {}
  void NuDiffuse() override {}
  void NuDiffuseTex1() override {}
  void NuDiffuseTex1Unlit() override {}
  void NuRealDiffuseTex1Scroll(float) override {}
  void NuRealDiffuseTex1RotScale() override {}
  void NuRealDiffuseTex2() override {}
  void NuCheatEnvMapping() override {}
  void NuAlphaCheck() override {}
  void NuBumpMapping() override {}

  // ---- For tests -------------------------------------------------------------
  void SetSize(uint32_t w, uint32_t h) {
    width = w;
    height = h;
    clientArea = RECT{0, 0, static_cast<LONG>(w), static_cast<LONG>(h)};
  }
  RecTextureMgr& Textures() { return *static_cast<RecTextureMgr*>(textureMgr); }
  RecEffectorMgr& Effects() { return *static_cast<RecEffectorMgr*>(fxMgr); }
  const std::vector<RecordedDraw>& Draws() const { return draws; }
  const std::vector<RecordedLine>& Lines() const { return lines; }
  // Only the records are cleared; the counters are kept.
  void ClearRecords() {
    draws.clear();
    lines.clear();
  }
  // Registers a copy of "Shader2d" showing a new texture of that name under
  // the effect name; returns its id (the next free one).
  uint32_t AddTestEffect(const char* effectName, const char* textureName) {
    // Copies the built-in Shader2d and reuses its pass 0. GetTexture loads the texture if the name
    // is new. Because AddEffector merges equal effectors, a second call with the same names
    // returns the id from the first call.
    MvEffector* effector = fxMgr->CreateEffector("Shader2d");
    MvRenderPass* pass = effector->GetPass(0);
    pass->texture = static_cast<int32_t>(textureMgr->GetTexture(MvStringT<char>(textureName)));
    pass->flags = PASS_AlphaFromDiffuse;
    return static_cast<uint32_t>(fxMgr->AddEffector(effectName, effector));
  }

  bool failBufferCreation = false;
  int vertexBuffersCreated = 0;
  int indexBuffersCreated = 0;
  int preRenders = 0;
  int endRenders = 0;

private:
  // Line lists use 2 per primitive and strips use count + 2, so 5 strip triangles give 7; any
  // other type uses 3 per primitive. A count of zero or less gives 0.
  static uint32_t IndicesPerDraw(uint32_t primType, int primCount) {
    if (primCount <= 0) return 0;
    if (primType == MVPT_LineList) return uint32_t(primCount) * 2;
    if (primType == MVPT_TriangleStrip) return uint32_t(primCount) + 2;
    return uint32_t(primCount) * 3;
  }
  // Texture and flags come from pass 0 of the current effector; with no effector or no pass, the
  // texture stays -1.
  RecordedDraw NewDraw(uint32_t primType, uint32_t stride) {
    RecordedDraw draw;
    draw.primType = primType;
    draw.stride = stride;
    draw.effector = static_cast<uint32_t>(currentEffector);
    draw.transform = transform;
    draw.identityTransform = identityTransform;
    if (fxMgr) {
      MvEffector** slot = fxMgr->GetEffector(static_cast<uint32_t>(currentEffector));
      if (slot && *slot) {
        if (MvRenderPass* pass = (*slot)->GetPass(0)) {
          draw.texture = pass->texture;
          draw.passFlags = pass->flags;
        }
      }
    }
    return draw;
  }
  // The copy is clamped to the buffer size, so an oversized count records only what the buffer
  // holds.
  static void CopyVertices(RecordedDraw& draw, const RecVertexBuffer& buffer, uint32_t count) {
    const size_t wanted = size_t(count) * draw.stride;
    const size_t n = std::min(wanted, buffer.bytes.size());
    draw.vertexBytes.assign(buffer.bytes.begin(), buffer.bytes.begin() + static_cast<std::ptrdiff_t>(n));
  }

  uint32_t width;
  uint32_t height;
  // Stays -1 until the first SetEffector, so draws made before then record that value.
  int currentEffector = -1;
  MvCoords transform;
  bool identityTransform = true;
  std::vector<RecordedDraw> draws;
  std::vector<RecordedLine> lines;
};

inline MvRenderResult RecordingRenderDevice::EndRender() {
  ++endRenders;
  // spriteDaemon belongs to MvRenderBase; if it is null, EndRender draws nothing and only counts
  // the call.
  if (spriteDaemon) spriteDaemon->DrawAll(this);
  return 0;
}

// ---- Putting the device and an application into the engine -------------------

// The engine's device and application fields, reached through member
// pointers formed in a derived class (the engine offers no setter for a
// device that does not come from a plug-in). Never instantiated.
class EngineSlots : public MvEngine {
public:
  // The member pointer's type names MvEngine's field, so it can be applied to the Engine() object
  // even though that object is not an EngineSlots.
  static MvRenderBase* MvEngine::*RenderSlot() { return &EngineSlots::render; }
  static MvApplication* MvEngine::*AppSlot() { return &EngineSlots::app; }
};

// Makes device the engine's render device for the scope's lifetime; the
// previous device comes back afterwards. The device is not deleted.
class ScopedEngineRender {
public:
  // The previous device is captured in the initializer before it is overwritten.
  explicit ScopedEngineRender(MvRenderBase* device) : previous(Engine().*EngineSlots::RenderSlot()) {
    Engine().*EngineSlots::RenderSlot() = device;
  }
  ~ScopedEngineRender() { Engine().*EngineSlots::RenderSlot() = previous; }
  // Copying is deleted so that the previous device is restored exactly once.
  ScopedEngineRender(const ScopedEngineRender&) = delete;
  ScopedEngineRender& operator=(const ScopedEngineRender&) = delete;

private:
  MvRenderBase* previous;
};

// Makes application the engine's application for the scope's lifetime
// (without SetApp, so without its Init); the previous one comes back
// afterwards. The application is not deleted.
class ScopedEngineApp {
public:
  // The previous application is captured before it is overwritten; copying is deleted, so it is
  // restored once.
  explicit ScopedEngineApp(MvApplication* application) : previous(Engine().*EngineSlots::AppSlot()) {
    Engine().*EngineSlots::AppSlot() = application;
  }
  ~ScopedEngineApp() { Engine().*EngineSlots::AppSlot() = previous; }
  ScopedEngineApp(const ScopedEngineApp&) = delete;
  ScopedEngineApp& operator=(const ScopedEngineApp&) = delete;

private:
  MvApplication* previous;
};

}  // namespace mvtest
