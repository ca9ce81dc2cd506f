// Effectors: everything the engine draws, it draws with a named effect of
// one or more render passes, identified by a small integer, the effector
// id, which game objects, fonts, sprites and controls store instead of
// pointers. The render plug-in derives the concrete effector and manager
// classes, creates the manager in its Init (MvRenderBase::FXMgr) and
// registers the built-in effects first:
//   0 "ShaderDefault", 1 "Shader3dLine", 2 "Shader2d", 3 "Shader3d".
//
// Id rules (the plug-in's AddEffector keeps to them):
// - an id is the effector's index in the table, given out in order of
//   registration and never reused (a destroyed effector leaves an empty
//   slot and its name in the cache);
// - an empty or unregistered name looks up as 0;
// - AddEffector(name, effector): when the name's id is not 0 and the
//   registered effector equals the new one, the new one is deleted and the
//   old id returned; otherwise the effector is appended under a new id
//   (lookups by name keep returning the first id). "ShaderDefault" (id 0)
//   never counts as registered.
//
// The order of the virtual operations is a binary contract with the plug-in.
#pragma once

#include <cstdint>

#include "containers/MvString.h"
#include "containers/TArray.h"
#include "containers/THashTable.h"
#include "engine/render/MvRenderBase.h"

// Flags of a render pass.
enum : uint32_t {
  PASS_SecondStage = 1,       // use a second texture stage
  PASS_DynamicTexture = 2,    // the texture is a dynamic texture id
  PASS_AlphaFromDiffuse = 4,  // alpha = vertex colour alpha x texture alpha
};

// Ids of the built-in effects.
enum : uint32_t {
  FX_ShaderDefault = 0,
  FX_Shader3dLine = 1,
  FX_Shader2d = 2,
  FX_Shader3d = 3,
};

// One pass of an effector; the device's pass class adds its shader and
// vertex declaration behind these fields.
class MvRenderPass {
public:
  MvRenderPass() : texture(0), deviceWord(0), flags(0) {}
  MvRenderPass(const MvRenderPass&) = default;
  MvRenderPass& operator=(const MvRenderPass&) = default;

  // All three words equal.
  bool operator==(const MvRenderPass& other) const {
    return texture == other.texture && deviceWord == other.deviceWord && flags == other.flags;
  }
  bool operator!=(const MvRenderPass& other) const { return !(*this == other); }

  // A static texture index, or a dynamic texture id when PASS_DynamicTexture
  // is set; 0 or less means no usable texture.
  int32_t texture;
  // Kept for the device (-1 once the device destroyed the pass).
  int32_t deviceWord;
  // PASS_ bits.
  uint32_t flags;
};

// A named effect; its passes live in the device's subclass.
class MvEffector {
public:
  MvEffector() : data(nullptr) {}
  MvEffector(const MvEffector&) = default;
  MvEffector& operator=(const MvEffector&) = default;

  // Frees nothing of its own.
  virtual ~MvEffector();
  // Clears the data word; the device's version destroys every pass.
  virtual void Reset();
  // Appends a pass whose vertex shader is compiled from shaderText; null
  // when it cannot be made.
  virtual MvRenderPass* AddPass(const MvStringT<char>& shaderText) = 0;
  // Pass index, or null ("ERROR: Requested invalid pass index from
  // effector") at or beyond the pass count.
  virtual MvRenderPass* GetPass(int index) = 0;
  // False here; the device's version: some pass has a vertex shader.
  virtual bool IsProgrammable();

  // The data words are equal (the device's subclass also compares passes).
  bool operator==(const MvEffector& other) const { return data == other.data; }

protected:
  void* data;  // null after construction and Reset
};

// One entry of the effector manager's name cache.
class MvEffectorCacheEntry {
public:
  MvEffectorCacheEntry() : id(0) {}
  MvEffectorCacheEntry(const MvStringT<char>& inName, uint32_t inId) : name(inName), id(inId) {}
  MvEffectorCacheEntry(const MvEffectorCacheEntry&) = default;
  MvEffectorCacheEntry& operator=(const MvEffectorCacheEntry&) = default;
  bool operator==(const MvEffectorCacheEntry& other) const { return id == other.id && name == other.name; }

  MvStringT<char> name;
  uint32_t id;
};

// The effector table and the name cache. The manager owns the effectors in
// its table; the device implements the creating and registering operations.
class MvEffectorMgr {
public:
  MvEffectorMgr() {}
  // A copy would share the effectors that each deletes.
  MvEffectorMgr(const MvEffectorMgr&) = delete;
  MvEffectorMgr& operator=(const MvEffectorMgr&) = delete;

  // With GIsDebug: "DEBUG: Effector manager unloading: logging cache list"
  // and the cache list; then destroys every effector.
  virtual ~MvEffectorMgr();
  // Registers effector under name and returns its id; takes ownership.
  virtual int AddEffector(const MvStringT<char>& name, MvEffector* effector) = 0;
  // An effect described by a script; the id or -1.
  virtual int AddEffector(const MvStringT<char>& name, const MvStringT<char>& script, eFXRep rep) = 0;
  // A new, unregistered effector whose passes copy the effect baseName
  // ("ShaderDefault", "Shader3dLine", "Shader2d" are ids 0, 1, 2; any other
  // name is looked up, so an unregistered one copies "ShaderDefault").
  virtual MvEffector* CreateEffector(const MvStringT<char>& baseName) = 0;
  // A new, unregistered effector without passes.
  virtual MvEffector* CreateEffector() = 0;

  // Id of the first cache entry of exactly that name; 0 for an empty or
  // unregistered name.
  uint32_t GetEffector(const MvStringT<char>& name);
  // Address of table slot id (null inside for a destroyed effector); null
  // for an id at or beyond Num().
  MvEffector** GetEffector(uint32_t id);
  // Number of table slots, empty ones included.
  uint32_t Num() const { return static_cast<uint32_t>(effectors.GetCount()); }
  // A textured 2D effect, made once per name: the id already registered
  // under effectName, else a copy of "Shader2d" whose pass 0 shows texture
  // with flags exactly 4, registered under effectName. 0, with nothing
  // registered, when the texture index is 0 or less or no device exists.
  int LoadIcon(const MvStringT<char>& texture, const MvStringT<char>& effectName);
  // The block of one shader cut out of the shader-script files in
  // application folder + "\Media\Textures\Q3A\scripts\" (the first file,
  // by name, matching "*" + the name's second component + "*.shader"). The
  // block runs from the first line naming the shader to the next shader
  // name at brace level 0. Empty when the name holds neither "textures" nor
  // "shaders", no script file matches, no line names the shader, or the
  // block is broken (unbalanced braces, or longer than any shader; logged).
  MvStringT<char> GetShaderScript(const MvStringT<char>& shaderName);

protected:
  // True when text contains "/" and no ".": a shader name, not a file name.
  bool IsShaderName(const char* text);
  // Resets and deletes the effector in slot id and empties the slot; an id
  // at or beyond the slot count does nothing.
  void DestroyEffector(uint32_t id);
  // Appends effector to the table (its id is the previous slot count),
  // compacts the table and appends (name, id) to the name's bucket; for the
  // device's AddEffector.
  uint32_t AppendEffector(const MvStringT<char>& name, MvEffector* effector);

  TDArray<MvEffector*> effectors;  // owned; index = effector id
  THashTable<MvEffectorCacheEntry> cache;

private:
  // Debug lines: every cache entry by bucket, "Hash %i: %s, IDX %i".
  void LogCacheList();
};
