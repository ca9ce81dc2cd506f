// Scripted entity: reading its section with "Type" inheritance, the
// collide-flag rule, touching, minimap reveal sounds and its saved form.
#include <gtest/gtest.h>

#include <string>

#include "containers/TempLogFixture.h"
#include "core/MvCfgFile.h"
#include "engine/MvApplication.h"
#include "engine/MvDemoEntity.h"
#include "engine/MvScriptDaemon.h"
#include "engine/modules/world/WorldArchive.h"
#include "engine/modules/world/WorldTestSupport.h"
#include "engine/support/RecordingRenderDevice.h"

namespace worldtest {
namespace {

// Seventy characters, so the 63-character cut on the tooltip leaves a visible remainder. SetUp
// appends the "Tooltip" key after the last table line, so it falls inside [Neither].
const std::string kLongTooltip(70, 't');

// Sections read by LoadScript. [Goblin] names [Creature] through "Type", so it takes Size 32,
// Icon, CollideWorld, MinimapScale 25 and RevealFirst from there, and overrides Text. [Small] has
// no "Type", so it keeps the default size of 64. The collide sections each vary one key.
const char* const kObjectConfig[] = {
    "[Creature]",
    "Size=32",
    "Text=A creature",
    "Icon=Textures\\creature.tga",
    "CollideWorld=1",
    "MinimapScale=25",
    "RevealFirst=Sounds\\first.wav",
    "",
    "[Goblin]",
    "Type=Creature",
    "Height=100",
    "Text=Goblin",
    "ShowsOnMinimap=0.9",
    "RevealAll=Sounds\\all.wav",
    "",
    "[Small]",
    "MinimapScale=0.5",
    "FacingIcon=Textures\\face.tga",
    "MinimapIcon=Textures\\dot.tga",
    "",
    "[WorldOnly]",
    "CollideWorld=1",
    "",
    "[OtherNotWorld]",
    "CollideOther=1",
    "CollideWorld=0",
    "",
    "[OtherOnly]",
    "CollideOther=1",
    "",
    "[OtherTwo]",
    "CollideOther=2",
    "",
    "[Neither]",
    "Text=plain",
};

class WorldEntity : public TempLogFixture {
protected:
  // The render device is initialised before any entity loads, because LoadScript creates effects
  // and textures on it. The table is joined with newlines into one file, which stays open through
  // each test.
  void SetUp() override {
    TempLogFixture::SetUp();
    ASSERT_TRUE(device.Init());
    std::string text;
    for (const char* line : kObjectConfig) text += std::string(line) + "\n";
    text += "Tooltip=" + kLongTooltip + "\n";  // in [Neither]
    config = WriteFile("objects.cfg", text);
    ASSERT_TRUE(file.Open(config.c_str(), 0x1000001));
  }
  void TearDown() override {
    file.Close();
    TempLogFixture::TearDown();
  }

  // Looks an effect up by name on the recording device. The tests treat 0 as "no such effect",
  // which is why each lookup is checked against 0 before use.
  uint32_t Effect(const char* name) { return device.Effects().GetEffector(MvStringT<char>(name)); }
  // Returns the texture of the first pass. It returns -1 for an unknown effect or one with no
  // passes, so a missing effect can never equal a real texture index, which the tests assert is
  // above 0.
  int TextureOf(uint32_t effect) {
    mvtest::RecEffector* effector = device.Effects().Get(effect);
    return effector && !effector->passes.empty() ? effector->passes[0].texture : -1;
  }

  // The scoped slot members come after the objects they point to. Members are built in declaration
  // order and destroyed in reverse, so each slot is cleared before its target is destroyed.
  mvtest::RecordingRenderDevice device;
  mvtest::ScopedEngineRender useDevice{&device};
  RecordingAudio audio;
  ScopedEngineSlot<MvAudioMgrBase> useAudio{WorldEngineSlots::AudioSlot(), &audio};
  MvScriptDaemon daemon;
  ScopedEngineSlot<MvScriptDaemon> useDaemon{WorldEngineSlots::ScriptSlot(), &daemon};
  std::string config;
  MvCfgFile file;
};

// Before any script: a 64 × 64 draw scale, a minimap scale of 8 × 64 = 512, and no collide flags.
TEST_F(WorldEntity, ANewEntityHasItsDefaults) {
  MvDemoEntity entity;
  EXPECT_EQ(MvVector(64, 64, 0), entity.GetDrawScale());
  EXPECT_TRUE(entity.GetShowsOnMiniMap());
  EXPECT_FLOAT_EQ(8.0f * 64.0f, entity.GetMiniMapScale());
  EXPECT_TRUE(entity.GetVisible());
  EXPECT_EQ(0u, entity.GetCollideFlags());
  EXPECT_EQ(0u, entity.GetHUDEffector());
  EXPECT_EQ(0, entity.GetTooltip().GetLength());
}

// The draw scale mixes both sections, giving 32 wide from [Creature] and 100 high from [Goblin].
// Minimap scale 25 comes out as 10 × 32, and [Small]'s 0.5 gives 1 × 64, so the factor is held
// between 1 and 10 and multiplied by the width.
TEST_F(WorldEntity, LoadScriptReadsTheSectionAndItsTypeParent) {
  MvDemoEntity goblin;
  goblin.LoadScript("Goblin", &file);

  EXPECT_STREQ("Goblin", goblin.GetName());
  EXPECT_EQ(MvVector(32, 100, 0), goblin.GetDrawScale());
  EXPECT_EQ(MvStringT<char>("Goblin"), goblin.GetText());
  EXPECT_EQ(7u, goblin.GetCollideFlags());
  EXPECT_FLOAT_EQ(10.0f * 32.0f, goblin.GetMiniMapScale());
  EXPECT_FALSE(goblin.GetShowsOnMiniMap());  // 0.9 truncates to 0

  // The inherited icon: the portrait shows it, faces away and follows the
  // entity; the HUD icon is made from it too.
  const int creatureTexture = device.Textures().StaticIndex("Textures\\creature.tga");
  ASSERT_GT(creatureTexture, 0);
  // The portrait effect is named "BB_" followed by the section name.
  const uint32_t portraitEffect = Effect("BB_Goblin");
  ASSERT_NE(0u, portraitEffect);
  EXPECT_EQ(creatureTexture, TextureOf(portraitEffect));
  EXPECT_EQ(portraitEffect, goblin.Portrait().GetCurrentEffector());
  // [Small], which has no "Icon" key, keeps style 3.
  EXPECT_EQ(2u, goblin.Portrait().Style());  // bit 0 flipped from 3
  EXPECT_FLOAT_EQ(32.0f, goblin.Portrait().ScaleX());
  EXPECT_FLOAT_EQ(100.0f, goblin.Portrait().ScaleY());
  // The HUD icon effect is named "HUDICON_" plus the section name. It reuses the inherited icon
  // texture, and its first pass carries flags 4.
  const uint32_t hudEffect = Effect("HUDICON_Goblin");
  ASSERT_NE(0u, hudEffect);
  EXPECT_EQ(hudEffect, goblin.GetHUDEffector());
  EXPECT_EQ(creatureTexture, TextureOf(hudEffect));
  EXPECT_EQ(4u, device.Effects().Get(hudEffect)->passes[0].flags);

  // Without a "MinimapIcon" key: the effect "MapItem".
  const uint32_t mapItem = Effect("MapItem");
  // The default map icon is the shared "MapItem" effect, with its fixed texture path.
  ASSERT_NE(0u, mapItem);
  EXPECT_EQ(mapItem, goblin.GetMinimapIcon());
  EXPECT_EQ(device.Textures().StaticIndex("Textures\\ui\\mapItem.tga"), TextureOf(mapItem));

  // Both reveal sounds, the parent's and the own.
  EXPECT_NE(0, audio.IdOf("Sounds\\first.wav"));
  // Reveal sounds are created at load time; the reveal test counts how often each one plays.
  EXPECT_NE(0, audio.IdOf("Sounds\\all.wav"));
}

// [Small] has no "Type", so its width is the default 64. Its 0.5 minimap factor is raised to 1,
// giving 64.
TEST_F(WorldEntity, FacingIconMakesTheHUDIconAndMinimapScaleIsClampedUp) {
  MvDemoEntity small;
  small.LoadScript("Small", &file);
  EXPECT_FLOAT_EQ(1.0f * 64.0f, small.GetMiniMapScale());
  // "FacingIcon" makes a second billboard effect, "BB_Facing_" plus the name, and the HUD icon is
  // then built from that texture instead of from "Icon".
  const uint32_t facing = Effect("BB_Facing_Small");
  ASSERT_NE(0u, facing);
  EXPECT_EQ(facing, small.Portrait().GetFacingEffector());
  EXPECT_EQ(device.Textures().StaticIndex("Textures\\face.tga"), TextureOf(small.GetHUDEffector()));
  // The "MinimapIcon" value is turned into an effect name by prefixing "Map".
  EXPECT_EQ(Effect("MapTextures\\dot.tga"), small.GetMinimapIcon());
  // Keeps the equality above from passing with both sides 0.
  EXPECT_NE(0u, small.GetMinimapIcon());
  EXPECT_EQ(3u, small.Portrait().Style());  // no "Icon": not flipped
}

// Every loaded section ends with bit value 4 set. WorldOnly and OtherTwo reach 7, OtherOnly
// reaches 5, and an explicit CollideWorld=0 leaves OtherNotWorld at 4, the same as a section with
// no collide keys.
TEST_F(WorldEntity, CollideFlagsFollowTheSharedIntegerRule) {
  struct Case {
    const char* section;
    uint32_t flags;
  };
  const Case cases[] = {
      {"WorldOnly", 7}, {"OtherNotWorld", 4}, {"OtherOnly", 5}, {"OtherTwo", 7}, {"Neither", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    MvDemoEntity entity;
    entity.LoadScript(c.section, &file);
    EXPECT_EQ(c.flags, entity.GetCollideFlags());
  }
}

TEST_F(WorldEntity, ALongTextIsCutTo63Characters) {
  MvDemoEntity entity;
  entity.LoadScript("Neither", &file);
  // Only the first 63 of the 70 characters survive, while "Text" in the same section is read in
  // full.
  EXPECT_EQ(MvStringT<char>(kLongTooltip.substr(0, 63).c_str()), entity.GetTooltip());
  EXPECT_EQ(MvStringT<char>("plain"), entity.GetText());
}

// Either a null file or an empty script slot stops loading right after the name. Draw scale, flags
// and text keep their defaults, and no sound is created.
TEST_F(WorldEntity, WithoutAFileOrDaemonOnlyTheNameIsSet) {
  MvDemoEntity noFile;
  noFile.LoadScript("Goblin", nullptr);
  MvDemoEntity noDaemon;
  {
    // Empties the script slot only for this block; the fixture's daemon is back in place when the
    // block ends.
    ScopedEngineSlot<MvScriptDaemon> without(WorldEngineSlots::ScriptSlot(), nullptr);
    noDaemon.LoadScript("Goblin", &file);
  }
  for (MvDemoEntity* entity : {&noFile, &noDaemon}) {
    EXPECT_STREQ("Goblin", entity->GetName());
    EXPECT_EQ(MvVector(64, 64, 0), entity->GetDrawScale());
    EXPECT_EQ(0u, entity->GetCollideFlags());
    EXPECT_EQ(MvStringT<char>("Unknown"), entity->GetText());
  }
  EXPECT_TRUE(audio.created.empty());
}

// Two entities touch when the distance in x and z is strictly below the sum of their widths. Here
// that is 32 + 32 = 64, so 63.9 touches and 64.0 does not. The diagonal case is sqrt(45.3² +
// 45.3²) ≈ 64.06, which also fails.
TEST_F(WorldEntity, TouchingMeasuresHorizontalDistanceAgainstBothWidths) {
  struct Case {
    MvVector other;
    bool touching;
  };
  const Case cases[] = {
      {MvVector(63.9f, 0, 0), true},
      {MvVector(64.0f, 0, 0), false},
      {MvVector(0, 500, 63.9f), true},  // height does not count
      {MvVector(45.3f, 0, 45.3f), false},  // 64.06 apart
  };
  MvDemoEntity self;
  self.SetDrawScale(MvVector(32, 32, 0));
  for (const Case& c : cases) {
    MvDemoEntity other;
    // The other entity's height of 10 differs from its own 32, so only the widths can matter.
    other.SetDrawScale(MvVector(32, 10, 0));
    other.Location() = c.other;
    EXPECT_EQ(c.touching, self.IsTouching(&other));
  }
  // A null partner is never touching.
  EXPECT_FALSE(self.IsTouching(nullptr));
}

// Two reveals play "first" once and "all" twice, which makes three plays, each placed at the
// entity's location.
TEST_F(WorldEntity, RevealPlaysTheFirstSoundOnceAndTheOtherEachTime) {
  MvDemoEntity goblin;
  goblin.LoadScript("Goblin", &file);
  goblin.Location() = MvVector(1, 2, 3);
  goblin.MiniMapReveal();
  goblin.MiniMapReveal();
  EXPECT_TRUE(goblin.GetRevealed());
  const int first = audio.IdOf("Sounds\\first.wav");
  const int all = audio.IdOf("Sounds\\all.wav");
  EXPECT_EQ(1, audio.PlaysOf(first));
  EXPECT_EQ(2, audio.PlaysOf(all));
  ASSERT_EQ(3u, audio.plays.size());
  for (const RecordingAudio::Play& play : audio.plays) {
    EXPECT_TRUE(play.positioned);
    EXPECT_EQ(MvVector(1, 2, 3), play.position);
  }
}

// Counts the debug and performance drawing that the game-object part runs.
class WorldDrawnEntity : public MvDemoEntity {
public:
  // Counts, then forwards to the base, so the entity's own debug drawing still runs.
  void DebugDraw(MvRenderBase* const render) override {
    ++debugDraws;
    MvDemoEntity::DebugDraw(render);
  }
  // Counts without forwarding.
  void PerfDraw(MvRenderBase* const render) override { ++perfDraws; }
  int debugDraws = 0;
  int perfDraws = 0;
};

TEST_F(WorldEntity, DrawQueuesThePortraitOnlyWhileVisible) {
  MvApplication app;  // its camera is what billboards face
  mvtest::ScopedEngineApp useApp(&app);
  WorldDrawnEntity goblin;
  goblin.LoadScript("Goblin", &file);

  // One billboard is queued while visible. The per-frame count still reads 1 after the hidden
  // draw, so hiding adds nothing, yet debug and perf drawing ran on both calls.
  goblin.Draw(&device);
  EXPECT_EQ(1, device.GetBillboardsThisFrame());
  goblin.SetVisible(false);
  goblin.Draw(&device);
  EXPECT_EQ(1, device.GetBillboardsThisFrame());
  EXPECT_EQ(2, goblin.debugDraws);
  EXPECT_EQ(2, goblin.perfDraws);
}

TEST_F(WorldEntity, SavedEntityReloadsItsScaleFlagsAndRevealState) {
  MvDemoEntity saved;
  saved.LoadScript("Goblin", &file);
  saved.MiniMapReveal();
  // The same Serialize method writes here and reads into a fresh entity below.
  const std::string bytes = SaveToBytes(folder + "/entity.bin", [&](MvBin& bin) { saved.Serialize(bin); });

  MvDemoEntity loaded;
  ASSERT_TRUE(LoadFromBytes(folder + "/load.bin", bytes, [&](MvBin& bin) { loaded.Serialize(bin); }));
  EXPECT_EQ(MvVector(32, 100, 0), loaded.GetDrawScale());
  EXPECT_EQ(7u, loaded.GetCollideFlags());
  // The truncated 0 from "ShowsOnMinimap" is stored as is.
  EXPECT_FALSE(loaded.GetShowsOnMiniMap());
  EXPECT_TRUE(loaded.GetRevealed());
  EXPECT_FLOAT_EQ(10.0f * 32.0f, loaded.GetMiniMapScale());
  EXPECT_EQ(MvStringT<char>("Goblin"), loaded.GetText());
  // Icons are not stored: they come from the script again.
  EXPECT_EQ(0u, loaded.GetHUDEffector());
}

}  // namespace
}  // namespace worldtest
