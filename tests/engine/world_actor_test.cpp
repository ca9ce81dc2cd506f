// Actor and camera: script keys with their fallbacks, health rules, the
// target object by id, the death sound, the versioned saved form, and the
// camera's controllers chosen by class name.
#include <gtest/gtest.h>

#include <string>

#include "containers/TempLogFixture.h"
#include "core/MvCfgFile.h"
#include "engine/MvActor.h"
#include "engine/MvController.h"
#include "engine/MvObjectMgr.h"
#include "engine/MvScriptDaemon.h"
#include "engine/modules/world/WorldArchive.h"
#include "engine/modules/world/WorldTestSupport.h"

namespace worldtest {
namespace {

// An actor whose target id can be set as the framework's creature does.
class WorldTargetActor : public MvActor {
public:
  // Writes the id straight into targetObj. GetTargetObj resolves that id later through the running
  // object manager, so a value set here is not checked until then.
  void SetTarget(int id) { targetObj = id; }
  int TargetId() const { return targetObj; }
  void SetColour(const MvARGB& colour) { hudColour = colour; }
};

// A controller that counts its activations and live instances.
class WorldCountingCtrl : public MvCameraCtrl {
  // Together with MV_IMPLEMENT_SPAWNABLE below, this makes the class spawnable by its name, which
  // is how camera.SetControllerType("WorldCountingCtrl") finds it.
  MV_DECLARE_SPAWNABLE(WorldCountingCtrl, MvCameraCtrl)

  WorldCountingCtrl() { ++live; }
  // The camera tests compare live before and after each test, so every controller a camera spawns
  // must be destroyed by the camera itself.
  ~WorldCountingCtrl() override { --live; }
  // Counted so the tests can tell a newly made or reselected controller from a repeated request
  // for the active class.
  void OnActivate() override { ++activations; }

  int activations = 0;
  // Shared by every test in the process, so fixtures compare against a snapshot rather than
  // against zero.
  static int live;
};
int WorldCountingCtrl::live = 0;
MV_IMPLEMENT_SPAWNABLE(WorldCountingCtrl, MvCameraCtrl)

class WorldActor : public TempLogFixture {
protected:
  void SetUp() override {
    TempLogFixture::SetUp();
    // Imp takes Beast's keys through Type= and overrides only the death sound. Plain sets none of
    // the keys read here, so it shows the defaults. Health is written as 35.7 and read back as 35.
    const std::string text =
        "[Beast]\n"
        "Health=35.7\n"
        "Speed=120\n"
        "HurtSound=Sounds\\grunt.wav\n"
        "\n"
        "[Imp]\n"
        "Type=Beast\n"
        "DeathSound=Sounds\\pop.wav\n"
        "\n"
        "[Plain]\n"
        "Size=20\n";
    config = WriteFile("actors.cfg", text);
    // Every test reads sections from this file, so a failed open stops the test before any of them
    // runs.
    ASSERT_TRUE(file.Open(config.c_str(), 0x1000001));
  }
  void TearDown() override {
    file.Close();
    TempLogFixture::TearDown();
  }

  RecordingAudio audio;
  // Declared after audio, so this slot is restored before the recording device it points at is
  // destroyed. The same holds for the daemon below.
  ScopedEngineSlot<MvAudioMgrBase> useAudio{WorldEngineSlots::AudioSlot(), &audio};
  MvScriptDaemon daemon;
  ScopedEngineSlot<MvScriptDaemon> useDaemon{WorldEngineSlots::ScriptSlot(), &daemon};
  std::string config;
  MvCfgFile file;
};

// Defaults: ground speed 200, health and maximum 10, no target (-1), a zero path target, and an
// opaque black HUD colour.
TEST_F(WorldActor, ANewActorHasItsDefaults) {
  WorldTargetActor actor;
  EXPECT_FLOAT_EQ(200.0f, actor.GetGroundSpeed());
  EXPECT_EQ(10, actor.GetHealth());
  EXPECT_EQ(10, actor.GetMaxHealth());
  EXPECT_EQ(-1, actor.TargetId());
  EXPECT_EQ(MvVector(0, 0, 0), actor.GetPathTarget());
  EXPECT_FALSE(actor.PathTo(MvVector(1, 0, 0)));
  EXPECT_FALSE(actor.CanSee(&actor));
  const MvARGB colour = actor.getHUDColour();
  EXPECT_EQ(255, colour.a);
  EXPECT_EQ(0, colour.r + colour.g + colour.b);
}

TEST_F(WorldActor, ScriptKeysAreInheritedAndSoundsFallBack) {
  struct Case {
    const char* section;
    int health;
    float speed;
    const char* hurt;
    const char* death;
  };
  // Beast falls back to the default death sound and Plain to both default sounds. Loading creates
  // the hurt sound, then the death sound, which is why the list is cleared for each case.
  const Case cases[] = {
      {"Beast", 35, 120.0f, "Sounds\\grunt.wav", "Sounds\\killed.wav"},
      {"Imp", 35, 120.0f, "Sounds\\grunt.wav", "Sounds\\pop.wav"},
      {"Plain", 10, 200.0f, "Sounds\\hit.wav", "Sounds\\killed.wav"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    audio.created.clear();
    MvActor actor;
    actor.LoadScript(c.section, &file);
    EXPECT_EQ(c.health, actor.GetHealth());
    EXPECT_EQ(c.health, actor.GetMaxHealth());
    EXPECT_FLOAT_EQ(c.speed, actor.GetGroundSpeed());
    ASSERT_EQ(2u, audio.created.size());
    EXPECT_EQ(c.hurt, audio.created[0]);
    EXPECT_EQ(c.death, audio.created[1]);
  }
}

// With the default maximum of 10, setting 50 gives 10 but -5 is kept. Raising the maximum to 80
// leaves -5 as it is, and only then is 50 accepted.
TEST_F(WorldActor, HealthIsCappedByTheMaximumOnlyFromAbove) {
  MvActor actor;
  actor.SetHealth(50);
  EXPECT_EQ(10, actor.GetHealth());
  actor.SetHealth(-5);
  EXPECT_EQ(-5, actor.GetHealth());
  actor.SetMaxHealth(80);
  EXPECT_EQ(-5, actor.GetHealth());
  actor.SetHealth(50);
  EXPECT_EQ(50, actor.GetHealth());
}

TEST_F(WorldActor, StopPathingAimsAtTheCurrentLocation) {
  MvActor actor;
  actor.Location() = MvVector(4, 0, 9);
  actor.StopPathing();
  EXPECT_EQ(MvVector(4, 0, 9), actor.GetPathTarget());
}

TEST_F(WorldActor, KilledPlaysTheDeathSoundAtTheActor) {
  MvActor actor;
  actor.LoadScript("Imp", &file);
  actor.Location() = MvVector(7, 8, 9);
  actor.Killed("a trap");
  ASSERT_EQ(1u, audio.plays.size());
  EXPECT_EQ(audio.IdOf("Sounds\\pop.wav"), audio.plays[0].id);
  EXPECT_TRUE(audio.plays[0].positioned);
  EXPECT_EQ(MvVector(7, 8, 9), audio.plays[0].position);
}

// The ids follow the order of AddObject, so hunter gets 0 and prey gets 1. Ids that are negative,
// unused or out of range all give null. So do a destroyed prey and an engine with no running
// manager.
TEST_F(WorldActor, TheTargetIsFoundByIdOnlyWhileValid) {
  MvObjectMgr manager;
  ScopedRunningObjects running(&manager);
  WorldTargetActor* hunter = new WorldTargetActor();
  MvActor* prey = new MvActor();
  manager.AddObject(hunter);
  manager.AddObject(prey);

  hunter->SetTarget(1);
  EXPECT_EQ(prey, hunter->GetTargetObj());
  for (int stale : {-1, -7, 2, 1000}) {
    hunter->SetTarget(stale);
    EXPECT_EQ(nullptr, hunter->GetTargetObj());
  }
  hunter->SetTarget(1);
  prey->Destroy();
  EXPECT_EQ(nullptr, hunter->GetTargetObj());
  {
    ScopedRunningObjects none(nullptr);
    EXPECT_EQ(nullptr, hunter->GetTargetObj());
  }
  // Neither object is deleted by the test itself; they are handed back through the manager before
  // it goes out of scope.
  manager.DestroyAllObjects();
}

TEST_F(WorldActor, TheHUDColourIsStoredFromVersion268On) {
  WorldTargetActor saved;
  saved.SetGroundSpeed(55.0f);
  saved.SetMaxHealth(40);
  saved.SetHealth(33);
  saved.SetTarget(6);
  saved.SetColour(MvARGB(200, 10, 20, 30));
  saved.Location() = MvVector(2, 0, 2);
  saved.StopPathing();

  struct Case {
    int32_t version;
    bool colour;
  };
  // Version 267 is the last without the colour. At 267 the loaded colour stays the default, so
  // alpha is 255 and blue is 0.
  for (const Case& c : {Case{267, false}, Case{268, true}, Case{269, true}}) {
    SCOPED_TRACE(c.version);
    const std::string bytes = SaveToBytes(
        folder + "/actor.bin", [&](MvBin& bin) { saved.Serialize(bin); }, c.version);
    WorldTargetActor loaded;
    bool whole = false;
    ASSERT_TRUE(LoadFromBytes(folder + "/load.bin", bytes, [&](MvBin& bin) {
      loaded.Serialize(bin);
      whole = bin.BytesLeft() == 0;
    }));
    // Saving at 269 always writes the colour; a 267 reader leaves it unread.
    EXPECT_EQ(c.colour, whole);
    EXPECT_FLOAT_EQ(55.0f, loaded.GetGroundSpeed());
    EXPECT_EQ(33, loaded.GetHealth());
    EXPECT_EQ(40, loaded.GetMaxHealth());
    EXPECT_EQ(6, loaded.TargetId());
    EXPECT_EQ(MvVector(2, 0, 2), loaded.GetPathTarget());
    const MvARGB colour = loaded.getHUDColour();
    EXPECT_EQ(c.colour ? 200 : 255, colour.a);
    EXPECT_EQ(c.colour ? 30 : 0, colour.b);
  }
}

// ---- Camera --------------------------------------------------------------------

class WorldCamera : public TempLogFixture {
protected:
  void SetUp() override {
    TempLogFixture::SetUp();
    // Any count left over from an earlier test is excluded by taking the difference from this
    // value.
    liveAtStart = WorldCountingCtrl::live;
  }
  void TearDown() override {
    EXPECT_EQ(liveAtStart, WorldCountingCtrl::live);
    TempLogFixture::TearDown();
  }
  int liveAtStart = 0;
};

TEST_F(WorldCamera, ANewCameraHasAWideViewAndNoController) {
  MvCamera camera;
  EXPECT_FLOAT_EQ(100.0f, camera.FOV());
  EXPECT_EQ(nullptr, camera.GetController());
}

// The x axis is up crossed with facing: (0,3,0) × (0,0,2) = (3·2 − 0·0, 0, 0) = (6,0,0). Its
// length of 6 shows that no normalising takes place.
TEST_F(WorldCamera, TheFramedConstructorTakesUpCrossFacingUnnormalised) {
  MvCamera camera(MvVector(1, 2, 3), MvVector(0, 0, 2), MvVector(0, 3, 0));
  EXPECT_EQ(MvVector(1, 2, 3), camera.Location());
  EXPECT_EQ(MvVector(0, 0, 2), camera.GetCoords().zAxis);
  EXPECT_EQ(MvVector(0, 3, 0), camera.GetCoords().yAxis);
  EXPECT_EQ(MvVector(6, 0, 0), camera.GetCoords().xAxis);
}

TEST_F(WorldCamera, ControllersAreMadeOncePerClassAndReactivated) {
  MvCamera camera;
  ASSERT_TRUE(camera.Init());
  // Turns on the debug log so that the line checked below is written.
  GIsDebug = true;

  camera.SetControllerType("WorldCountingCtrl");
  auto* counting = static_cast<WorldCountingCtrl*>(camera.GetController());
  ASSERT_NE(nullptr, counting);
  EXPECT_STREQ("WorldCountingCtrl", counting->GetName());
  EXPECT_EQ(&camera, counting->Subject());
  EXPECT_EQ(1, counting->activations);

  // The active class again: only the debug line.
  camera.SetControllerType("WorldCountingCtrl");
  EXPECT_EQ(1, counting->activations);
  EXPECT_EQ("DEBUG: Setting camera's controller type to WorldCountingCtrl", LogLines().back());

  camera.SetControllerType("MvSlideCameraCtrl");
  MvController* slide = camera.GetController();
  ASSERT_NE(nullptr, slide);
  EXPECT_TRUE(slide->IsA(MvSlideCameraCtrl::Type));
  EXPECT_EQ(&camera, slide->Subject());

  // Switching back reuses the instance already made for this class. It is activated a second time,
  // and only one of its class exists.
  camera.SetControllerType("WorldCountingCtrl");
  EXPECT_EQ(counting, camera.GetController());
  EXPECT_EQ(2, counting->activations);
  EXPECT_EQ(1, WorldCountingCtrl::live - liveAtStart);

  // Names that give no controller change nothing.
  for (const char* name : {"WorldNoSuchCtrl", "MvGameObj", ""}) {
    camera.SetControllerType(name);
    EXPECT_EQ(counting, camera.GetController());
  }

  // Init again drops every controller the camera holds, which brings the live count back to the
  // snapshot.
  ASSERT_TRUE(camera.Init());
  EXPECT_EQ(nullptr, camera.GetController());
  EXPECT_EQ(0, WorldCountingCtrl::live - liveAtStart);
}

// The field of view survives the save and load, but the controller does not, so a loaded camera
// needs SetControllerType again.
TEST_F(WorldCamera, SavedCameraKeepsItsFieldOfViewButNoControllers) {
  MvCamera saved;
  saved.FOV() = 75.0f;
  saved.SetControllerType("WorldCountingCtrl");
  const std::string bytes = SaveToBytes(folder + "/camera.bin", [&](MvBin& bin) { saved.Serialize(bin); });
  MvCamera loaded;
  ASSERT_TRUE(LoadFromBytes(folder + "/load.bin", bytes, [&](MvBin& bin) { loaded.Serialize(bin); }));
  EXPECT_FLOAT_EQ(75.0f, loaded.FOV());
  EXPECT_EQ(nullptr, loaded.GetController());
}

}  // namespace
}  // namespace worldtest
