// Effector ids, icons, the name cache and the extraction of a shader's block
// from the shader-script files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/render/MvEffector.h"
#include "render_test_support.h"

namespace {

using mvtest::RecEffector;
using mvtest::RecEffectorMgr;

// The engine's application folder, which the script search starts from.
class EngineFolderSlots : public MvEngine {
public:
  static std::string MvEngine::*AppDirSlot() { return &EngineFolderSlots::appDir; }
};

class EffectorTest : public rendertest::RenderFixture {
protected:
  RecEffectorMgr& fx() { return device.Effects(); }
};

TEST_F(EffectorTest, BuiltInIdsAndUnknownNames) {
  const struct {
    const char* name;
    uint32_t id;
  } cases[] = {{"ShaderDefault", 0}, {"Shader3dLine", 1}, {"Shader2d", 2}, {"Shader3d", 3},
               {"", 0},              {"NoSuchEffect", 0}, {"shader2d", 0}, {"Shader2d ", 0}};
  for (const auto& c : cases) EXPECT_EQ(fx().GetEffector(MvStringT<char>(c.name)), c.id) << c.name;
  EXPECT_EQ(fx().Num(), 4u);
  EXPECT_EQ(fx().Get(1)->GetPass(0)->flags, 4u);
}

TEST_F(EffectorTest, IdsFollowRegistrationOrder) {
  for (int i = 4; i <= 6; ++i) device.AddTestEffect(("Fill" + std::to_string(i)).c_str(), "Textures\\a.tga");
  EXPECT_EQ(device.AddTestEffect("Seventh", "Textures\\b.tga"), 7u);
  EXPECT_EQ(fx().GetEffector(MvStringT<char>("Seventh")), 7u);
  EXPECT_EQ(fx().GetEffector(MvStringT<char>("Fill5")), 5u);
  EXPECT_EQ(fx().Num(), 8u);
}

TEST_F(EffectorTest, EqualRegistrationsAreFoldedDifferentOnesGetNewIds) {
  const uint32_t first = device.AddTestEffect("Icon", "Textures\\icon.tga");
  ASSERT_EQ(first, 4u);

  // The same effect under the same name: the old id, the copy is deleted
  // (the leak checker sees it otherwise).
  MvEffector* same = fx().CreateEffector(MvStringT<char>("Icon"));
  ASSERT_NE(same, nullptr);
  EXPECT_EQ(fx().AddEffector(MvStringT<char>("Icon"), same), 4);
  EXPECT_EQ(fx().Num(), 5u);

  // A different effect under that name gets a new id; the name still finds
  // the first.
  MvEffector* other = fx().CreateEffector(MvStringT<char>("Icon"));
  other->GetPass(0)->texture = 99;
  EXPECT_EQ(fx().AddEffector(MvStringT<char>("Icon"), other), 5);
  EXPECT_EQ(fx().GetEffector(MvStringT<char>("Icon")), 4u);

  // "ShaderDefault" never counts as registered: an equal copy is appended.
  MvEffector* defaults = fx().CreateEffector(MvStringT<char>("ShaderDefault"));
  EXPECT_EQ(fx().AddEffector(MvStringT<char>("ShaderDefault"), defaults), 6);
  EXPECT_EQ(fx().GetEffector(MvStringT<char>("ShaderDefault")), 0u);
}

TEST_F(EffectorTest, DestroyedSlotsStayEmptyAndIdsAreNeverReused) {
  const uint32_t id = device.AddTestEffect("Doomed", "Textures\\doomed.tga");
  fx().Destroy(id);
  EXPECT_EQ(fx().Num(), 5u);
  MvEffector** slot = fx().GetEffector(id);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(*slot, nullptr);
  // The name stays in the cache.
  EXPECT_EQ(fx().GetEffector(MvStringT<char>("Doomed")), id);
  // Ids at or beyond the table give no slot at all.
  EXPECT_EQ(fx().GetEffector(5u), nullptr);
  EXPECT_EQ(fx().GetEffector(0xFFFFFFFFu), nullptr);
  fx().Destroy(50);
  EXPECT_EQ(fx().Num(), 5u);
  EXPECT_EQ(device.AddTestEffect("Next", "Textures\\next.tga"), 5u);
}

TEST_F(EffectorTest, LoadIconMakesOneTwoDimensionalEffectPerName) {
  const int id = fx().LoadIcon(MvStringT<char>("Textures\\ui\\sword.tga"), MvStringT<char>("HUDICON_Sword"));
  ASSERT_EQ(id, 4);
  RecEffector* icon = fx().Get(4);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->GetPass(0)->texture, device.Textures().StaticIndex("Textures\\ui\\sword.tga"));
  EXPECT_EQ(icon->GetPass(0)->flags, 4u);
  // A copy of "Shader2d".
  EXPECT_EQ(icon->shaders.at(0), "Shader2d");

  EXPECT_EQ(fx().LoadIcon(MvStringT<char>("Textures\\ui\\sword.tga"), MvStringT<char>("HUDICON_Sword")), 4);
  EXPECT_EQ(device.Textures().LoadCount("Textures\\ui\\sword.tga"), 1);
  EXPECT_EQ(fx().Num(), 5u);
}

TEST_F(EffectorTest, LoadIconWithoutATextureRegistersNothing) {
  device.Textures().missing.insert("Textures\\gone.tga");
  EXPECT_EQ(fx().LoadIcon(MvStringT<char>("Textures\\gone.tga"), MvStringT<char>("Gone")), 0);
  EXPECT_EQ(fx().Num(), 4u);
  EXPECT_EQ(fx().GetEffector(MvStringT<char>("Gone")), 0u);
  // A later call tries the texture again.
  EXPECT_EQ(fx().LoadIcon(MvStringT<char>("Textures\\gone.tga"), MvStringT<char>("Gone")), 0);
  EXPECT_EQ(device.Textures().LoadCount("Textures\\gone.tga"), 2);
  EXPECT_EQ(LogCount("WARNING: Failed to load Textures\\gone.tga texture"), 2);
  // An empty texture name is no texture either.
  EXPECT_EQ(fx().LoadIcon(MvStringT<char>(""), MvStringT<char>("Blank")), 0);
  EXPECT_EQ(fx().Num(), 4u);
}

TEST_F(EffectorTest, ShaderNamesAreSlashedPathsWithoutExtension) {
  const struct {
    const char* text;
    bool shader;
  } cases[] = {{"textures/base/wall", true},
               {"textures/wall.tga", false},
               {"wall", false},
               {"textures/base/wall\n", true},
               {"", false},
               {"{", false}};
  for (const auto& c : cases) EXPECT_EQ(fx().ShaderName(c.text), c.shader) << c.text;
  EXPECT_FALSE(fx().ShaderName(nullptr));
}

TEST_F(EffectorTest, TheCacheListIsLoggedWhenTheManagerUnloadsInDebug) {
  RecEffectorMgr* manager = new RecEffectorMgr();
  MvEffector* a = manager->CreateEffector();
  a->AddPass(MvStringT<char>("x"));
  manager->AddEffector(MvStringT<char>("Alpha"), a);
  manager->AddEffector(MvStringT<char>("Beta"), manager->CreateEffector());
  GIsDebug = true;
  delete manager;
  GIsDebug = false;

  const std::vector<std::string> lines = LogLines();
  ASSERT_GE(lines.size(), 7u);
  const size_t n = lines.size();
  THashTable<MvEffectorCacheEntry> hash;
  const int alpha = hash.Hash("Alpha");
  const int beta = hash.Hash("Beta");
  const std::string alphaLine = "Hash " + std::to_string(alpha) + ": Alpha, IDX 0";
  const std::string betaLine = "Hash " + std::to_string(beta) + ": Beta, IDX 1";
  EXPECT_EQ(lines[n - 7], "DEBUG: Effector manager unloading: logging cache list");
  EXPECT_EQ(lines[n - 6], "-------------------------");
  EXPECT_EQ(lines[n - 5], "FXMGR: Logging cache list");
  EXPECT_EQ(lines[n - 4], "-------------------------");
  // Buckets in index order.
  EXPECT_EQ(lines[n - 3], alpha <= beta ? alphaLine : betaLine);
  EXPECT_EQ(lines[n - 2], alpha <= beta ? betaLine : alphaLine);
  EXPECT_EQ(lines[n - 1], "------------------------------");
}

// ---- Shader-script blocks -----------------------------------------------------

class ShaderScriptTest : public EffectorTest {
protected:
  void SetUp() override {
    EffectorTest::SetUp();
    previousAppDir = Engine().*EngineFolderSlots::AppDirSlot();
    Engine().*EngineFolderSlots::AppDirSlot() = folder;
    std::filesystem::create_directories(folder + "/Media/Textures/Q3A/scripts");
  }
  void TearDown() override {
    Engine().*EngineFolderSlots::AppDirSlot() = previousAppDir;
    EffectorTest::TearDown();
  }
  void Script(const std::string& name, const std::string& text) {
    WriteFile("Media/Textures/Q3A/scripts/" + name, text);
  }
  std::string Block(const char* name) {
    const MvStringT<char> block = fx().GetShaderScript(MvStringT<char>(name));
    return block.c_str() ? block.c_str() : "";
  }

  std::string previousAppDir;
};

const char kWallScript[] =
    "// walls of the base\n"
    "textures/base_wall/pipe\n"
    "{\n"
    "\tqer_editorimage textures/base_wall/pipe.tga\n"
    "\t{\n"
    "\t\tmap textures/base_wall/pipe.tga\n"
    "\t}\n"
    "}\n"
    "\n"
    "textures/base_wall/next\n"
    "{\n"
    "\tsurfaceparm nolightmap\n"
    "}\n";

TEST_F(ShaderScriptTest, ABlockRunsToTheNextShaderNameAtBraceLevelZero) {
  Script("base_wall.shader", kWallScript);
  // The blank line between two shaders stays in the first block.
  EXPECT_EQ(Block("textures/base_wall/pipe"),
            "textures/base_wall/pipe\n{\n\tqer_editorimage textures/base_wall/pipe.tga\n\t{\n"
            "\t\tmap textures/base_wall/pipe.tga\n\t}\n}\n\n");
  // The last block ends with the file.
  EXPECT_EQ(Block("textures/base_wall/next"), "textures/base_wall/next\n{\n\tsurfaceparm nolightmap\n}\n");
}

TEST_F(ShaderScriptTest, ABraceOnTheNameLineOpensTheBlock) {
  Script("gothic.shader",
         "textures/gothic/arch {\n"
         "\tsurfaceparm trans\n"
         "textures/gothic/inner\n"
         "}\n"
         "textures/gothic/floor\n");
  // The inner name line is read while a brace is open, so it stays.
  EXPECT_EQ(Block("textures/gothic/arch"), "textures/gothic/arch\n\tsurfaceparm trans\ntextures/gothic/inner\n}\n");
}

TEST_F(ShaderScriptTest, WindowsLineEndsAreRead) {
  Script("base_wall.shader", "textures/base_wall/pipe\r\n{\r\n\tmap x.tga\r\n}\r\ntextures/base_wall/b\r\n");
  EXPECT_EQ(Block("textures/base_wall/pipe"), "textures/base_wall/pipe\n{\n\tmap x.tga\n}\n");
}

TEST_F(ShaderScriptTest, TheSecondNameComponentPicksTheFirstMatchingFile) {
  Script("zz_base_wall.shader", "textures/base_wall/pipe\n{\n\tfrom zz\n}\n");
  Script("base_wall_a.shader", "textures/base_wall/pipe\n{\n\tfrom a\n}\n");
  Script("other.shader", "textures/base_wall/pipe\n{\n\tfrom other\n}\n");
  // "*base_wall*.shader" matches two files; the first by name is searched.
  EXPECT_EQ(Block("textures/base_wall/pipe"), "textures/base_wall/pipe\n{\n\tfrom a\n}\n");
  // A bare "textures" searches "*.shader": again the first by name.
  EXPECT_EQ(Block("textures"), "textures\n{\n\tfrom a\n}\n");
  // Only that first file is searched.
  EXPECT_EQ(Block("textures/base_wall/elsewhere"), "");
}

TEST_F(ShaderScriptTest, NamesAndFilesThatGiveNothing) {
  Script("base_wall.shader", kWallScript);
  std::filesystem::create_directories(folder + "/Media/Textures/Q3A/scripts/a_sky.shader");
  const char* empty[] = {
      "sky",                        // neither "textures" nor "shaders": at once
      "textures/missing/pipe",      // no "*missing*.shader"
      "textures/sky/stars",         // the first match is a folder
      "textures/base_wall/absent",  // in no line of the file
      "textures/..\\..\\x/pipe",    // a key that leaves the folder
  };
  for (const char* name : empty) EXPECT_EQ(Block(name), "") << name;
  EXPECT_EQ(LogCount("WARNING: Refused shader script key"), 1);
}

TEST_F(ShaderScriptTest, MalformedScriptsGiveNothingAndALogLine) {
  Script("broken.shader",
         "textures/broken/a\n"
         "{\n"
         "}\n"
         "}\n"
         "textures/broken/b\n");
  EXPECT_EQ(Block("textures/broken/a"), "");
  EXPECT_EQ(LogCount("WARNING: Unbalanced braces in shader script broken.shader"), 1);
  // A block still open when the file ends.
  Script("open.shader", "textures/open/a\n{\n\t{\n\tmap x.tga\n}\n");
  EXPECT_EQ(Block("textures/open/a"), "");
  EXPECT_EQ(LogCount("WARNING: Unbalanced braces in shader script open.shader at shader textures/open/a"), 1);

  // A block that never closes stops at a size no shader has.
  std::string huge = "textures/huge/a\n{\n";
  for (int i = 0; i < 5000; ++i) huge += "\tmap textures/huge/layer_of_a_shader.tga\n";
  Script("huge.shader", huge);
  EXPECT_EQ(Block("textures/huge/a"), "");
  EXPECT_EQ(LogCount("WARNING: Shader textures/huge/a in script huge.shader is too long"), 1);

  // A line longer than the reader's line is read in pieces, never beyond.
  Script("long.shader", "textures/long/a\n{\n" + std::string(1000, 'x') + "\n}\n");
  EXPECT_EQ(Block("textures/long/a"), "textures/long/a\n{\n" + std::string(1000, 'x') + "\n}\n");
}

}  // namespace
