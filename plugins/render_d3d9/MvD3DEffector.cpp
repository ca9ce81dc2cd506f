// Effectors, render passes and their manager for the Direct3D device.
#include "plugins/render_d3d9/MvD3DEffector.h"

#include <cstring>
#include <new>

#include "core/MvLogFile.h"
#include "engine/MvEngine.h"
#include "engine/render/MvRenderBase.h"

// ---- MvD3DRenderPass -------------------------------------------------------------

void MvD3DRenderPass::Destroy() {
  // -1 marks the pass as naming no texture and no device word; the destructor also calls this, so
  // it runs whenever a pass goes out of scope.
  texture = -1;
  deviceWord = -1;
  declaration = nullptr;
  shader = nullptr;
}

// ---- MvD3DEffector ---------------------------------------------------------------

MvD3DEffector::~MvD3DEffector() {}

void MvD3DEffector::Reset() {
  // Each pass is destroyed before the list is emptied, so every stored pass has its pointers
  // cleared and its ids set to -1 first.
  for (int i = 0; i < passes.GetCount(); ++i) passes[i].Destroy();
  passes.RemoveAll();
}

MvRenderPass* MvD3DEffector::AddPass(const MvStringT<char>& shaderText) {
  MvD3DRenderPass pass;
  // The effector's own compiler is used when one is set; otherwise the engine's render device
  // compiles the text. With neither, the pass is not added and the error below is logged.
  MvRenderBase* render = compiler ? compiler : Engine().Render();
  MvStringT<char> text = shaderText;
  void* shader = nullptr;
  void* declaration = nullptr;
  if (render && render->CompileShader(text, &shader, &declaration)) {
    pass.shader = static_cast<IDirect3DVertexShader9*>(shader);
    pass.declaration = static_cast<IDirect3DVertexDeclaration9*>(declaration);
    // A pass is appended only after CompileShader succeeds, so a text that fails to compile leaves
    // the pass list unchanged.
    const int index = passes.Add(pass);
    return &passes[index];
  }
  GLog.DebugPrintf("ERROR: Failed to add render pass %s", shaderText.c_str() ? shaderText.c_str() : "");
  return nullptr;
}

MvRenderPass* MvD3DEffector::GetPass(int index) {
  // Valid indices run from 0 to PassCount() - 1; an empty effector rejects every index.
  if (index < 0 || index >= passes.GetCount()) {
    GLog.DebugPrintf("ERROR: Requested invalid pass index from effector");
    return nullptr;
  }
  return &passes[index];
}

// One pass with a vertex shader is enough to make the effector programmable; an empty effector, or
// one whose passes all lack shaders, gives false.
bool MvD3DEffector::IsProgrammable() {
  for (int i = 0; i < passes.GetCount(); ++i) {
    if (passes[i].shader) return true;
  }
  return false;
}

// Passes are compared pairwise in order after the counts match, then the base effector's fields
// are compared; the compiler pointer takes no part.
bool MvD3DEffector::operator==(const MvD3DEffector& other) const {
  if (passes.GetCount() != other.passes.GetCount()) return false;
  for (int i = 0; i < passes.GetCount(); ++i) {
    if (passes[i] != other.passes[i]) return false;
  }
  return MvEffector::operator==(other);
}

// ---- MvD3DEffectorMgr ------------------------------------------------------------

int MvD3DEffectorMgr::AddEffector(const MvStringT<char>& name, MvEffector* effector) {
  // An id of 0, or one at or past Num(), counts as no registered entry, and the new effector is
  // appended.
  const uint32_t id = GetEffector(name);
  if (id != 0 && id < Num() && effectors[static_cast<int>(id)] && effector) {
    // Every effector of this device is an MvD3DEffector.
    const MvD3DEffector* registered = static_cast<const MvD3DEffector*>(effectors[static_cast<int>(id)]);
    // Only an equal effector counts as a duplicate. A different effector under a name already in
    // use is still appended, and so is a null effector.
    if (*registered == *static_cast<const MvD3DEffector*>(effector)) {
      delete effector;
      return static_cast<int>(id);
    }
  }
  return static_cast<int>(AppendEffector(name, effector));
}

int MvD3DEffectorMgr::AddEffector(const MvStringT<char>& name, const MvStringT<char>& script, eFXRep rep) {
  (void)name;
  // A null or empty script is rejected before its format is looked at.
  if (script.c_str() == nullptr || script.c_str()[0] == '\0') {
    GLog.DebugPrintf("ERROR: Empty script sent to MvEffectorMgr::AddEffector(...)");
    return -1;
  }
  // Shader scripts are only written to the log; no effector is built from them.
  if (rep == FXR_ShaderScript) {
    GLog.DebugPrintf("*** Q3A Shader script:\n\t%s", script.c_str());
    return -1;
  }
  GLog.DebugPrintf("ERROR: Unknown script format passed to MvEffectorMgr::AddEffector(...)");
  return -1;
}

MvEffector* MvD3DEffectorMgr::CreateEffector(const MvStringT<char>& baseName) {
  const char* name = baseName.c_str() ? baseName.c_str() : "";
  uint32_t id;
  // Three built-in names map to fixed ids; any other name is looked up in the table, and the entry
  // with that id is cloned.
  if (std::strcmp(name, "ShaderDefault") == 0) {
    id = FX_ShaderDefault;
  } else if (std::strcmp(name, "Shader3dLine") == 0) {
    id = FX_Shader3dLine;
  } else if (std::strcmp(name, "Shader2d") == 0) {
    id = FX_Shader2d;
  } else {
    id = GetEffector(baseName);
  }
  return CloneEffector(static_cast<int>(id));
}

// Returns null when allocation fails. The new effector compiles its passes on the manager's
// device, which is null until SetDevice is called.
MvEffector* MvD3DEffectorMgr::CreateEffector() { return new (std::nothrow) MvD3DEffector(device); }

MvD3DEffector* MvD3DEffectorMgr::CloneEffector(int id) {
  // Negative ids, ids at or past Num(), and empty slots give null. The copy keeps the source's
  // compiler pointer and its pass shader and declaration pointers.
  if (id < 0 || static_cast<uint32_t>(id) >= Num() || !effectors[id]) return nullptr;
  return new (std::nothrow) MvD3DEffector(*static_cast<const MvD3DEffector*>(effectors[id]));
}
