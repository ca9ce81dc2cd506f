// Built-in effects, effector copies and registration, the shader cache and
// vertex declarations derived from shader texts.
#include <gtest/gtest.h>

#include "plugins/render_d3d9/MvD3DEffector.h"
#include "plugins/render_d3d9/MvD3DShader.h"
#include "plugins/render_d3d9/MvD3DVertexDecl.h"
#include "tests/render_plugin/render_plugin_draw_support.h"

namespace renderplugintest {
namespace {

using DrawEffects = DrawFixture;

MvD3DRenderPass* PassOf(MvEffectorMgr* fx, uint32_t id) {
  // This helper returns null when the id has no slot or the slot is empty; otherwise it casts the
  // first pass to the D3D pass type.
  MvEffector** slot = fx->GetEffector(id);
  return slot && *slot ? static_cast<MvD3DRenderPass*>((*slot)->GetPass(0)) : nullptr;
}

TEST_F(DrawEffects, BuiltInEffectsHaveTheirIdsAndTheFallbackIsStaticZero) {
  const char* names[] = {"ShaderDefault", "Shader3dLine", "Shader2d", "Shader3d"};
  // The four built-ins take ids 0 to 3 in this order. Each has texture 0 and a shader, and only
  // Shader3dLine, id 1, has flags 4.
  for (uint32_t id = 0; id < 4; ++id) {
    EXPECT_EQ(fx->GetEffector(MvStringT<char>(names[id])), id) << names[id];
    MvD3DRenderPass* pass = PassOf(fx, id);
    ASSERT_NE(pass, nullptr) << names[id];
    EXPECT_EQ(pass->texture, 0);
    EXPECT_EQ(pass->flags, id == 1 ? 4u : 0u);
    EXPECT_NE(pass->shader, nullptr) << names[id];
    EXPECT_TRUE((*fx->GetEffector(id))->IsProgrammable());
  }
  // There is one cache entry per built-in shader text.
  EXPECT_EQ(device->ShaderCacheCount(), 4);
  MvTextureBase* fallback = textures->GetTexture(0);
  ASSERT_NE(fallback, nullptr);
  EXPECT_EQ(fallback->GetWidth(), 8u);
  // A lookup of noshader.bmp by name gives id 0, the same slot as the fallback texture.
  EXPECT_EQ(textures->GetTexture(MvStringT<char>("Textures\\noshader.bmp")), 0u);
}

TEST_F(DrawEffects, CopiesShareShadersAndEqualCopiesCollapseIntoTheRegisteredId) {
  // CreateEffector returns an unregistered copy whose pass shares the shader and declaration
  // pointers of id 2.
  MvEffector* copy = fx->CreateEffector(MvStringT<char>("Shader2d"));
  ASSERT_NE(copy, nullptr);
  MvD3DRenderPass* pass = static_cast<MvD3DRenderPass*>(copy->GetPass(0));
  ASSERT_NE(pass, nullptr);
  EXPECT_EQ(pass->texture, 0);
  EXPECT_EQ(pass->flags, 0u);
  EXPECT_EQ(pass->shader, PassOf(fx, 2)->shader);
  EXPECT_EQ(pass->declaration, PassOf(fx, 2)->declaration);
  const uint32_t before = fx->Num();
  // Adding an equal copy under an existing name returns the registered id and leaves the count
  // unchanged.
  EXPECT_EQ(fx->AddEffector(MvStringT<char>("Shader2d"), copy), 2);  // copy deleted
  EXPECT_EQ(fx->Num(), before);

  const uint32_t red = textures->GetTexture(MvStringT<char>("Textures\\red.bmp"));
  // red.bmp is the first texture loaded after the fallback, so it takes id 1.
  EXPECT_EQ(red, 1u);
  const uint32_t id = EffectWithTexture("Shader2d", "RedSprite", red);
  // A copy that differs by its texture is new, so it takes the next free id, which equals the
  // earlier count.
  EXPECT_EQ(id, before);
  EXPECT_EQ(fx->GetEffector(MvStringT<char>("RedSprite")), id);
  EXPECT_EQ(device->ShaderCacheCount(), 4);  // no new shader for a copy
}

TEST_F(DrawEffects, UnknownBaseNameCopiesShaderDefaultAndBadRequestsAreRefused) {
  // An unknown base name gives a copy of ShaderDefault's shader.
  MvEffector* copy = fx->CreateEffector(MvStringT<char>("NoSuchEffect"));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(static_cast<MvD3DRenderPass*>(copy->GetPass(0))->shader, PassOf(fx, 0)->shader);
  GIsDebug = true;
  // The copy has a single pass, so indices 1 and -1 give null and log an error.
  EXPECT_EQ(copy->GetPass(1), nullptr);
  EXPECT_EQ(copy->GetPass(-1), nullptr);
  delete copy;

  const uint32_t before = fx->Num();
  // Shader-script requests return -1 and register nothing. A lookup of the name then gives 0, the
  // same id as ShaderDefault.
  EXPECT_EQ(fx->AddEffector(MvStringT<char>("Scripted"), MvStringT<char>("textures/x { }"), FXR_ShaderScript), -1);
  EXPECT_EQ(fx->AddEffector(MvStringT<char>("Scripted"), MvStringT<char>(""), FXR_ShaderScript), -1);
  EXPECT_EQ(fx->Num(), before);
  EXPECT_EQ(fx->GetEffector(MvStringT<char>("Scripted")), 0u);
  EXPECT_TRUE(HasLine("ERROR: Requested invalid pass index from effector"));
  EXPECT_TRUE(HasLine("ERROR: Empty script sent to MvEffectorMgr::AddEffector(...)"));
}

TEST_F(DrawEffects, ShaderCacheKeepsOneEntryPerTextAndCachesFailedTextsAsNull) {
  MvStringT<char> text("vs.1.1\ndcl_position v0\nm4x4 oPos, v0, c0\n");
  void* shaderA = nullptr;
  void* declA = nullptr;
  void* shaderB = nullptr;
  void* declB = nullptr;
  ASSERT_TRUE(device->CompileShader(text, &shaderA, &declA));
  ASSERT_TRUE(device->CompileShader(text, &shaderB, &declB));
  EXPECT_NE(shaderA, nullptr);
  // The second compile of the same text returns the cached pointers. The count goes from the four
  // built-ins to 5.
  EXPECT_EQ(shaderA, shaderB);
  EXPECT_EQ(declA, declB);
  EXPECT_EQ(device->ShaderCacheCount(), 5);

  GIsDebug = true;
  MvStringT<char> broken("vs.1.1\nfrobnicate r0, v0\n");
  void* shader = nullptr;
  void* decl = nullptr;
  EXPECT_FALSE(device->CompileShader(broken, &shader, &decl));
  EXPECT_EQ(shader, nullptr);
  EXPECT_TRUE(HasLine("ERROR: Failed to assemble shader:"));
  // The failure is cached: the second call returns true, but the shader stays null, and the count
  // reaches 6.
  EXPECT_TRUE(device->CompileShader(broken, &shader, &decl));
  EXPECT_EQ(shader, nullptr);
  EXPECT_EQ(device->ShaderCacheCount(), 6);

  // A pass with a text that fails is not added.
  MvEffector* effector = fx->CreateEffector();
  ASSERT_NE(effector, nullptr);
  // AddPass returns null for a text that fails, and the effector stays non-programmable.
  EXPECT_EQ(effector->AddPass(MvStringT<char>("not a shader\n")), nullptr);
  EXPECT_FALSE(effector->IsProgrammable());
  delete effector;
}

// Each case holds the expected element count and the usage and offset of up to six elements.
struct DeclCase {
  const char* text;
  int count;
  BYTE usages[6];
  WORD offsets[6];
};

TEST(DrawVertexDecl, ElementsFollowTheFixedOrderOfTheKeywords) {
  // Elements come out in a fixed keyword order, not in text order. Case one gives POSITIONT, 16
  // bytes, then a colour at 16. Reversed texcoords come out colour, texcoord0, texcoord1 at
  // offsets 0, 4 and 12. A text with no dcl line gives no elements.
  const DeclCase cases[] = {
      // dcl_position0 wins over dcl_position.
      {"dcl_position v1\ndcl_position0 v0\ndcl_color0 v1\n", 2, {D3DDECLUSAGE_POSITIONT, D3DDECLUSAGE_COLOR}, {0, 16}},
      {kMvD3DDefaultEffects[3].shaderText,
       4,
       {D3DDECLUSAGE_POSITION, D3DDECLUSAGE_NORMAL, D3DDECLUSAGE_COLOR, D3DDECLUSAGE_TEXCOORD},
       {0, 12, 24, 28}},
      {"dcl_texcoord1 v4\ndcl_texcoord0 v3\ndcl_color0 v1\n",
       3,
       {D3DDECLUSAGE_COLOR, D3DDECLUSAGE_TEXCOORD, D3DDECLUSAGE_TEXCOORD},
       {0, 4, 12}},
      {"mov oPos, c0\n", 0, {}, {}},
  };
  for (const DeclCase& c : cases) {
    D3DVERTEXELEMENT9 elements[MV_D3D_MAX_DECL_ELEMENTS];
    ASSERT_EQ(MvD3DBuildVertexElements(c.text, elements), c.count) << c.text;
    for (int i = 0; i < c.count; ++i) {
      EXPECT_EQ(elements[i].Usage, c.usages[i]) << c.text << " element " << i;
      EXPECT_EQ(elements[i].Offset, c.offsets[i]) << c.text << " element " << i;
      EXPECT_EQ(elements[i].Stream, 0);
    }
    // A terminator follows the last element (stream 0xFF, type UNUSED), so the array needs count +
    // 1 slots.
    EXPECT_EQ(elements[c.count].Stream, 0xFF);
    EXPECT_EQ(elements[c.count].Type, D3DDECLTYPE_UNUSED);
  }
  D3DVERTEXELEMENT9 elements[MV_D3D_MAX_DECL_ELEMENTS];
  MvD3DBuildVertexElements("dcl_texcoord1 v4\n", elements);
  // UsageIndex is taken from the digit after the texcoord keyword.
  EXPECT_EQ(elements[0].UsageIndex, 1);
}

}  // namespace
}  // namespace renderplugintest
