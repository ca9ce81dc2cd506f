// Effectors of the Direct3D device: a render pass carries a texture id,
// flags and the compiled vertex shader with its declaration; an effector is
// an ordered list of passes; the manager creates, copies and registers them
// in the engine's effector table.
#pragma once
#include <cstdint>

#include "containers/MvString.h"
#include "containers/TArray.h"
#include "engine/render/MvEffector.h"

class IDirect3DVertexDeclaration9;
class IDirect3DVertexShader9;
class MvRenderBase;

class MvD3DRenderPass : public MvRenderPass {
public:
  MvD3DRenderPass() : declaration(nullptr), shader(nullptr) {}
  MvD3DRenderPass(const MvD3DRenderPass&) = default;
  MvD3DRenderPass& operator=(const MvD3DRenderPass&) = default;
  ~MvD3DRenderPass() { Destroy(); }

  // Forgets everything the pass names; releases nothing (the shader cache
  // owns the shader and the declaration). The flags stay.
  void Destroy();

  IDirect3DVertexDeclaration9* declaration;  // not owned
  IDirect3DVertexShader9* shader;            // not owned
};

class MvD3DEffector : public MvEffector {
public:
  // compiler: the device that compiles the passes' shader texts; null
  // means the engine's running render device.
  explicit MvD3DEffector(MvRenderBase* passCompiler = nullptr) : compiler(passCompiler) {}
  MvD3DEffector(const MvD3DEffector&) = default;
  MvD3DEffector& operator=(const MvD3DEffector&) = default;
  ~MvD3DEffector() override;

  void Reset() override;
  // Appends a pass compiled from the text by the running render device;
  // null (and no pass) when the text does not compile.
  MvRenderPass* AddPass(const MvStringT<char>& shaderText) override;
  // Null for an index outside the pass list.
  MvRenderPass* GetPass(int index) override;
  bool IsProgrammable() override;

  bool operator==(const MvD3DEffector& other) const;
  int PassCount() const { return passes.GetCount(); }

private:
  TDArray<MvD3DRenderPass> passes;  // pass index = position
  MvRenderBase* compiler;           // not owned
};

class MvD3DEffectorMgr : public MvEffectorMgr {
public:
  MvD3DEffectorMgr() : device(nullptr) {}
  ~MvD3DEffectorMgr() override {}

  // The device whose effects this manager holds: effectors made here
  // compile their passes on it (the device owns the manager, so it
  // outlives every effector registered here).
  void SetDevice(MvRenderBase* owner) { device = owner; }

  // Registers effector under name and returns its id; the manager owns it
  // in every case (a duplicate of the effector already registered under the
  // name is deleted and that id returned).
  int AddEffector(const MvStringT<char>& name, MvEffector* effector) override;
  // Effect scripts are not supported: always -1.
  int AddEffector(const MvStringT<char>& name, const MvStringT<char>& script, eFXRep rep) override;
  // A new copy of the registered effector of that name (unregistered names
  // copy "ShaderDefault"); the caller owns it until it registers it.
  MvEffector* CreateEffector(const MvStringT<char>& baseName) override;
  MvEffector* CreateEffector() override;

protected:
  // A new copy of the effector with that id; null when there is none.
  MvD3DEffector* CloneEffector(int id);

private:
  MvRenderBase* device;  // not owned; null means the engine's render device
};
