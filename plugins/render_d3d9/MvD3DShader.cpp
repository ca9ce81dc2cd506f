// The shader cache of the Direct3D device (one shader and one declaration
// per distinct text), vertex declarations from dcl_ lines and the built-in
// effects every part of the system draws with.
#include "plugins/render_d3d9/MvD3DShader.h"

#include <cstring>

#include "core/MvLogFile.h"
#include "platform/d3d9/d3dx9.h"
#include "plugins/render_d3d9/MvD3DEffector.h"
#include "plugins/render_d3d9/MvD3DRenDev.h"
#include "plugins/render_d3d9/MvD3DTexture.h"
#include "plugins/render_d3d9/MvD3DVertexDecl.h"

// One entry per built-in effect, in the order CreateDefaultShaders registers them; each entry
// becomes one effector with a single pass built from shaderText, carrying passFlags.
const MvD3DDefaultEffect kMvD3DDefaultEffects[MV_D3D_DEFAULT_EFFECTS] = {
    {"ShaderDefault", 0,
     "vs.1.1\ndcl_position v0\ndcl_color0 v1\ndcl_texcoord0 v8\nm4x4 r0, v0, c4\nm4x4 oPos, r0, c0\nmov oD0, "
     "v1\nmov oT0, v8\n"},
    {"Shader3dLine", PASS_AlphaFromDiffuse,
     "vs.1.1\ndcl_position v0\ndcl_color0 v1\nm4x4 oPos, v0, c0\nmov oD0, v1\n"},
    {"Shader2d", 0,
     "vs.1.1\ndcl_position0 v0\ndcl_color0 v1\ndcl_texcoord0 v8\nmov oPos,v0\nmov oD0, v1\nmov oT0, v8\n"},
    {"Shader3d", 0,
     "vs.1.1\ndcl_position v0\ndcl_normal v1\ndcl_color0 v2\ndcl_texcoord0 v8\nm4x4 r0, v0, c4\nm4x4 r1, r0, "
     "c0\nmov oPos, r1\nsub r1.xyz, c9, r0.xyz\ndp3 r1, r1, r1\nrsq r2, r1\nrcp r2, r2\nrcp r3, c10.x\nmul r4, "
     "r2, r3\nmin r5.x, r4.x, c8.x\nsub r5.xyz, c8.x, r5.x\nmul r6.xyz, r5.xyz, c11.xyz\nmov oD0.xyz, "
     "r6.xyz\nmov oD0.w, c8.x\nmov  oT0 , v8\n"},
};

// Cache lookup by whole-text equality: index i of shaderTexts, shaderCache and declCache all
// belong to one text. Any hit returns true, including a text whose earlier assembly failed and
// whose cached shader is null, so callers must test the returned pointers.
bool MvD3DRenDev::CompileShader(MvStringT<char>& source, void** shader, void** declaration) {
  for (int i = 0; i < shaderTexts.GetCount(); ++i) {
    if (shaderTexts[i] == source) {
      *shader = shaderCache[i];
      *declaration = declCache[i];
      return true;
    }
  }
  // A null c_str is treated as empty text, so strlen and the log calls never receive a null
  // pointer.
  const char* text = source.c_str() ? source.c_str() : "";
  bool result = false;
  IDirect3DVertexShader9* made = nullptr;
  ID3DXBuffer* code = nullptr;
  ID3DXBuffer* errors = nullptr;
  // Assembled with no defines, include handler or flags; on failure the errors buffer, when
  // present, carries the assembler's message.
  if (FAILED(D3DXAssembleShader(text, static_cast<UINT>(std::strlen(text)), nullptr, nullptr, 0, &code,
                                &errors))) {
    GLog.DebugPrintf("ERROR: Failed to assemble shader:\n\t%s", text);
    if (errors) GLog.DebugPrintf("ERROR: Failed - %s", static_cast<const char*>(errors->GetBufferPointer()));
  } else if (!iDxRender9 ||
             FAILED(iDxRender9->CreateVertexShader(static_cast<const DWORD*>(code->GetBufferPointer()), &made))) {
    // Reset so that a failed CreateVertexShader stores null in the cache, whatever the call left
    // in the out pointer.
    made = nullptr;
    GLog.DebugPrintf("ERROR: Failed to compile shader:\n\t%s", text);
  } else {
    result = true;
  }
  // Both buffers are released on every path, success or failure.
  if (code) code->Release();
  if (errors) errors->Release();

  // A failed text is cached too (with a null shader), so it is tried once.
  shaderCache.Add(made);
  // The three caches grow together: the shader here, the text next, then CreateVertexDecl appends
  // exactly one declaration. The last declCache element therefore belongs to this text.
  shaderTexts.Add(source);
  // The declaration is built from the text alone, so it is attempted even when the shader failed
  // to assemble.
  CreateVertexDecl(source);
  *shader = made;
  *declaration = declCache[declCache.GetCount() - 1];
  return result;
}

// Appends exactly one declaration (null on failure), keeping the three
// cache arrays in step.
bool MvD3DRenDev::CreateVertexDecl(const MvStringT<char>& text) {
  D3DVERTEXELEMENT9 elements[MV_D3D_MAX_DECL_ELEMENTS];
  MvD3DBuildVertexElements(text.c_str(), elements);
  IDirect3DVertexDeclaration9* declaration = nullptr;
  if (!iDxRender9 || FAILED(iDxRender9->CreateVertexDeclaration(elements, &declaration))) {
    GLog.DebugPrintf("ERROR: CreateVertexDeclaration failed");
    // Null is still appended on failure, so declCache indices stay aligned with shaderTexts.
    declCache.Add(nullptr);
    return false;
  }
  declCache.Add(declaration);
  return true;
}

bool MvD3DRenDev::CreateDefaultShaders() {
  // Without either manager, nothing is registered and the call fails at once.
  if (!textureMgr || !fxMgr) return false;
  // Effects made by this device compile their shaders on it.
  static_cast<MvD3DEffectorMgr*>(fxMgr)->SetDevice(this);
  textureMgr->Load(MvStringT<char>("Textures\\noshader.bmp"));
  for (const MvD3DDefaultEffect& effect : kMvD3DDefaultEffects) {
    // A failure part-way returns false, leaving the effects already added in the manager.
    MvEffector* effector = fxMgr->CreateEffector();
    if (!effector) return false;
    MvRenderPass* pass = effector->AddPass(MvStringT<char>(effect.shaderText));
    if (!pass) {
      // The effector has not yet been given to AddEffector, so it is deleted here to avoid leaking
      // it.
      delete effector;
      return false;
    }
    // Every default pass uses texture 0, with only the flags differing per effect.
    pass->texture = 0;
    pass->flags = effect.passFlags;
    fxMgr->AddEffector(MvStringT<char>(effect.name), effector);
  }
  return true;
}
