// Save games: the written frame, a game saved and loaded back equal, the
// replacement of an old save only by a complete new one, and the refusal of
// every damaged, cut, foreign or future file with the running game left as
// it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "containers/TempLogFixture.h"
#include "core/mvRuntime.h"
#include "engine/MvApplication.h"
#include "engine/MvEngine.h"
#include "engine/MvMap.h"
#include "engine/MvMiniMap.h"
#include "engine/modules/world/WorldArchive.h"
#include "engine/modules/world/WorldTestObjects.h"
#include "engine/modules/world/WorldTestSupport.h"
#include "platform/win32/win32_file.h"
#include "support/SmallFileSystem.h"

namespace {

using worldtest::WorldTestObj;

class TestGame : public MvGame {
public:
  using MvGame::ReadSaveGame;
};

std::string Int32Bytes(int32_t value) {
  std::string bytes(4, '\0');
  std::memcpy(&bytes[0], &value, 4);
  return bytes;
}

// The stream form of a string: length, characters, terminator.
std::string StringBytes(const std::string& text) {
  return Int32Bytes(static_cast<int32_t>(text.size())) + text + std::string(1, '\0');
}

class MapSaveGame : public TempLogFixture {
protected:
  void SetUp() override {
    TempLogFixture::SetUp();
    previousMedia = Engine().getMediaDir();
    Engine().setMediaDir(MvStringT<char>(folder.c_str()));
    game.CreateMap();
    ASSERT_NE(nullptr, game.Map());
    running.reset(new worldtest::ScopedRunningObjects(&game.Map()->Objects()));
  }
  void TearDown() override {
    running.reset();
    game.Destroy();
    Engine().setMediaDir(previousMedia);
    TempLogFixture::TearDown();
  }

  // Two persistent objects (the second owned by the first) and one that
  // the save drops.
  void Populate() {
    WorldTestObj* owner = static_cast<WorldTestObj*>(WorldTestObj::Instantiate());
    owner->payload = 1234;
    owner->SetPersistent(true);
    WorldTestObj* owned = static_cast<WorldTestObj*>(WorldTestObj::Instantiate());
    owned->payload = -77;
    WorldTestObj* dropped = static_cast<WorldTestObj*>(WorldTestObj::Instantiate());
    // Saved as the class to spawn again.
    for (WorldTestObj* object : {owner, owned, dropped}) object->SetName("WorldTestObj");
    game.Map()->AddObject(owner);
    game.Map()->AddObject(owned);
    game.Map()->AddObject(dropped);
    ASSERT_TRUE(owned->SetOwner(owner->GetID()));
    game.Map()->ToggleDebugInfo(MvStringT<char>("Grid"));
  }

  // A saved game's bytes.
  std::string SavedBytes() {
    EXPECT_TRUE(game.SaveGame(MvStringT<char>("Saves\\test.gin")));
    return ReadFile("Saves/test.gin");
  }

  // The map body of a save (after the class name).
  static std::string MapBody(const std::string& save) {
    int32_t length = 0;
    std::memcpy(&length, &save[12], 4);
    return save.substr(16 + static_cast<size_t>(length) + 1);
  }

  // Loads bytes into a game that already runs a map with one object; checks
  // the load is refused and that game's map is untouched.
  void ExpectRefused(const std::string& bytes, const std::string& label) {
    WriteFile("bad.gin", bytes);
    TestGame other;
    other.CreateMap();
    MvMap* before = other.Map();
    ASSERT_NE(nullptr, before);
    other.setDifficulty(3);
    other.SetMapType(MvStringT<char>("MvMap"));
    {
      worldtest::ScopedRunningObjects bind(&before->Objects());
      before->AddObject(static_cast<WorldTestObj*>(WorldTestObj::Instantiate()));
    }
    EXPECT_FALSE(other.ReadSaveGame(MvStringT<char>("bad.gin"))) << label;
    EXPECT_EQ(before, other.Map()) << label;
    EXPECT_EQ(1, before->NumObjects()) << label;
    EXPECT_EQ(3, other.getDifficulty()) << label;
    other.Destroy();
  }

  // The names in the save folder, sorted.
  std::vector<std::string> SaveFolder() const { return FolderNames("Saves"); }

  TestGame game;
  MvStringT<char> previousMedia;
  std::unique_ptr<worldtest::ScopedRunningObjects> running;
};

TEST_F(MapSaveGame, WritesTheFrameAndLoadsBackEqual) {
  Populate();
  game.setDifficulty(2);
  const std::string bytes = SavedBytes();
  const unsigned char head[] = {0x47, 0x49, 0x4E, 0x46, 0x0D, 0x01, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00};
  ASSERT_GT(bytes.size(), sizeof head);
  EXPECT_EQ(0, std::memcmp(bytes.data(), head, sizeof head));
  EXPECT_EQ(StringBytes("MvMap"), bytes.substr(12, 10));
  // The unload before writing removed the non-persistent object.
  EXPECT_FALSE(game.Map()->GetObject(2)->IsValid());

  TestGame loaded;
  ASSERT_TRUE(loaded.ReadSaveGame(MvStringT<char>("Saves\\test.gin")));
  ASSERT_NE(nullptr, loaded.Map());
  ASSERT_NE(nullptr, loaded.GetMiniMap());
  EXPECT_EQ(2, loaded.getDifficulty());
  EXPECT_TRUE(loaded.GetMapType() == MvStringT<char>("MvMap"));
  MvMap* map = loaded.Map();
  EXPECT_TRUE(map->IsDebugInfoOn(MvStringT<char>("Grid")));
  auto* owner = static_cast<WorldTestObj*>(map->GetObject(0)->SafeCast(&WorldTestObj::Type));
  auto* owned = static_cast<WorldTestObj*>(map->GetObject(1)->SafeCast(&WorldTestObj::Type));
  ASSERT_NE(nullptr, owner);
  ASSERT_NE(nullptr, owned);
  EXPECT_EQ(1234, owner->payload);
  EXPECT_EQ(-77, owned->payload);
  EXPECT_EQ(0, owned->GetOwner());
  EXPECT_EQ(1, owned->GetID());
  EXPECT_FALSE(map->GetObject(2)->IsValid());
  loaded.Destroy();
}

// A save may name any game-object class, also one whose Destroy keeps the
// object valid; once such an object is no longer persistent, the next
// unload reports it and frees it.
TEST_F(MapSaveGame, AnObjectOfASaveWhoseDestroyKeepsItValidIsFreedAtTheNextUnload) {
  MvGameObj* leaky = Engine().Spawn<MvGameObj>("WorldLeakyObj");
  ASSERT_NE(nullptr, leaky);
  leaky->SetPersistent(true);
  game.Map()->AddObject(leaky);
  SavedBytes();
  const int before = worldtest::WorldLeakyObj::live;

  TestGame loaded;
  ASSERT_TRUE(loaded.ReadSaveGame(MvStringT<char>("Saves\\test.gin")));
  ASSERT_EQ(before + 1, worldtest::WorldLeakyObj::live);
  {
    worldtest::ScopedRunningObjects bind(&loaded.Map()->Objects());
    loaded.Map()->GetObject(0)->SetPersistent(false);
    EXPECT_TRUE(loaded.SaveGame(MvStringT<char>("Saves\\again.gin")));
  }
  EXPECT_NE(std::string::npos, LogText().find("PLEASE REPORT: Memory Leak! Super::Destroy() missed on type WorldLeakyObj"));
  EXPECT_EQ(before, worldtest::WorldLeakyObj::live);
  loaded.Destroy();
}

TEST_F(MapSaveGame, OldVersionsWithoutDifficultyLoadWithDifficultyOne) {
  Populate();
  game.setDifficulty(3);
  const std::string body = MapBody(SavedBytes());
  WriteFile("old.gin", std::string("GINF") + Int32Bytes(266) + StringBytes("MvMap") + body);
  TestGame loaded;
  ASSERT_TRUE(loaded.ReadSaveGame(MvStringT<char>("old.gin")));
  EXPECT_EQ(1, loaded.getDifficulty());
  loaded.Destroy();
}

TEST_F(MapSaveGame, EveryCutOfASaveIsRefusedWithoutTouchingTheGame) {
  Populate();
  const std::string bytes = SavedBytes();
  for (size_t length = 0; length < bytes.size(); ++length) {
    ExpectRefused(bytes.substr(0, length), "cut at " + std::to_string(length));
  }
}

TEST_F(MapSaveGame, ForeignFutureAndImpossibleFilesAreRefused) {
  Populate();
  const std::string bytes = SavedBytes();
  const std::string body = MapBody(bytes);
  // The path-node capacity follows the map's game-object part.
  const std::string objectPart = worldtest::SaveToBytes(
      folder + "/part.bin", [&](MvBin& bin) { game.Map()->MvGameObj::Serialize(bin); });
  const size_t capacityAt = objectPart.size() - 8;
  std::string hugeNodes = body;
  const std::string huge = Int32Bytes(0x7FFFFFFF);
  hugeNodes.replace(capacityAt, 4, huge);
  hugeNodes.replace(capacityAt + 4, 4, huge);
  const std::string frame = std::string("GINF") + Int32Bytes(269) + Int32Bytes(1);

  struct Case {
    const char* label;
    std::string file;
    const char* logged;
  };
  const Case cases[] = {
      {"wrong magic", std::string("GINX") + bytes.substr(4), "is not a save game"},
      {"no magic", std::string("hello world, no save here"), "is not a save game"},
      {"future version", std::string("GINF") + Int32Bytes(270) + bytes.substr(8), "newer than this game's"},
      {"version 0", std::string("GINF") + Int32Bytes(0) + bytes.substr(8), "is not a save game"},
      {"version -1", std::string("GINF") + Int32Bytes(-1) + bytes.substr(8), "is not a save game"},
      {"version INT_MIN", std::string("GINF") + Int32Bytes(INT32_MIN) + bytes.substr(8), "is not a save game"},
      {"unregistered class", frame + StringBytes("NoSuchMapClass") + body, "which is not a registered map"},
      {"class that is no map", frame + StringBytes("MvMiniMap") + body, "which is not a registered map"},
      {"impossible node count", frame + StringBytes("MvMap") + hugeNodes, "impossible path-node count"},
      {"negative name length", frame + Int32Bytes(-5) + body, "damaged or cut short"},
  };
  for (const Case& c : cases) {
    ExpectRefused(c.file, c.label);
    EXPECT_NE(std::string::npos, LogText().find(c.logged)) << c.label;
  }
}

TEST_F(MapSaveGame, AFailedSaveLeavesThePreviousFileIntact) {
  Populate();
  // A name that leaves the folder no room for the new file beside it (a
  // name of the longest length the file system takes): the new save
  // cannot be made.
  const std::string name = std::string(251, 's') + ".gin";
  const std::string first = SavedBytes();
  ASSERT_EQ(0, std::rename((folder + "/Saves/test.gin").c_str(), (folder + "/Saves/" + name).c_str()));
  game.setDifficulty(0);
  EXPECT_FALSE(game.SaveGame(MvStringT<char>(("Saves\\" + name).c_str())));
  EXPECT_EQ(first, ReadFile("Saves/" + name));
  EXPECT_EQ(std::vector<std::string>{name}, SaveFolder());
  EXPECT_NE(std::string::npos, LogText().find("ERROR: Failed to write save game"));
}

TEST_F(MapSaveGame, SavingAgainReplacesTheFileAndLeavesNoTemporary) {
  Populate();
  game.setDifficulty(0);
  const std::string first = SavedBytes();
  game.setDifficulty(3);
  const std::string second = SavedBytes();
  EXPECT_NE(first, second);
  EXPECT_EQ(3, second[8]);
  EXPECT_EQ(std::vector<std::string>{"test.gin"}, SaveFolder());
}

// Every step of writing a save that can fail (the flush, the sync to disk,
// the close, the rename) refuses the save with a line when it fails and
// leaves the previous save byte for byte, with nothing else in the folder.
// Only the folder's sync comes after the rename: the new save then stands,
// and a warning says that its folder could not be synced.
TEST_F(MapSaveGame, AFailingStepLeavesThePreviousSaveByteForByte) {
  Populate();
  game.setDifficulty(0);
  const std::string first = SavedBytes();
  game.setDifficulty(3);
  int refused = 0;
  for (const char* step : {"flush", "sync", "close", "rename"}) {
    SCOPED_TRACE(step);
    w32FailNextReplacementStep(step);
    EXPECT_FALSE(game.SaveGame(MvStringT<char>("Saves\\test.gin")));
    w32FailNextReplacementStep(nullptr);
    EXPECT_EQ(first, ReadFile("Saves/test.gin"));
    EXPECT_EQ(std::vector<std::string>{"test.gin"}, SaveFolder());
    const std::string cause = std::string("Saves\\test.gin: the ") + step + " failed (";
    EXPECT_NE(std::string::npos, LogText().find(cause)) << LogText();
    ++refused;
    EXPECT_EQ(refused, LogCount("ERROR: Failed to write save game "));
  }
  w32FailNextReplacementStep("folder sync");
  EXPECT_TRUE(game.SaveGame(MvStringT<char>("Saves\\test.gin")));
  EXPECT_EQ(3, ReadFile("Saves/test.gin")[8]);
  EXPECT_EQ(1, LogCount("Saves\\test.gin was replaced, but the folder sync failed"));
}

// A save on a full disk (a small file system of its own, filled): refused
// with a line, the previous save byte for byte and no new file left behind.
TEST_F(MapSaveGame, AFullDiskRefusesTheSaveAndKeepsThePreviousOne) {
  ASSERT_EQ(0, mkdir((folder + "/Saves").c_str(), 0755));
  mvtest::SmallFileSystem disk(folder + "/Saves");
  if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
  Populate();
  game.setDifficulty(0);
  const std::string first = SavedBytes();
  ASSERT_TRUE(disk.Fill());
  game.setDifficulty(3);
  EXPECT_FALSE(game.SaveGame(MvStringT<char>("Saves\\test.gin")));
  EXPECT_EQ(first, ReadFile("Saves/test.gin"));
  EXPECT_EQ((std::vector<std::string>{".filler", "test.gin"}), SaveFolder());
  EXPECT_EQ(1, LogCount("ERROR: Failed to write save game "));
}

// The new file of a save that a crash cut short is removed, with a line,
// when a save is written next in that folder, and so is another save's;
// files the player named so (a dated copy, a backup) stay.
TEST_F(MapSaveGame, ANewFileLeftByACrashIsRemovedWhenTheSaveIsWrittenNext) {
  Populate();
  ASSERT_EQ(0, mkdir((folder + "/Saves").c_str(), 0755));
  WriteFile("Saves/test.gin.~mvnew-X7bQ2mZp4kLw", "GINF cut short");
  WriteFile("Saves/other.gin.~mvnew-X7bQ2mZp4kLw", "another save's");
  for (const char* name : {"test.gin.tmp", "test.gin.tmp20261217", "test.gin.tmpBACKUP01"}) {
    WriteFile(std::string("Saves/") + name, "the player's");
  }
  EXPECT_TRUE(game.SaveGame(MvStringT<char>("Saves\\test.gin")));
  EXPECT_EQ((std::vector<std::string>{"test.gin", "test.gin.tmp", "test.gin.tmp20261217", "test.gin.tmpBACKUP01"}),
            SaveFolder());
  EXPECT_EQ(1, LogCount("\\Saves\\test.gin.~mvnew-X7bQ2mZp4kLw: a new file an earlier run left unfinished"));
  EXPECT_EQ(1, LogCount("\\Saves\\other.gin.~mvnew-X7bQ2mZp4kLw: a new file an earlier run left unfinished"));
}

// A save written over an old one keeps the old file's permission bits.
TEST_F(MapSaveGame, AReplacedSaveKeepsItsPermissionBits) {
  Populate();
  ASSERT_EQ(0, mkdir((folder + "/Saves").c_str(), 0755));
  for (const mode_t mode : {0600, 0640, 0660}) {
    SCOPED_TRACE(mode);
    WriteFile("Saves/test.gin", "old");
    ASSERT_EQ(0, chmod((folder + "/Saves/test.gin").c_str(), mode));
    ASSERT_TRUE(game.SaveGame(MvStringT<char>("Saves\\test.gin")));
    struct stat info {};
    ASSERT_EQ(0, stat((folder + "/Saves/test.gin").c_str(), &info));
    EXPECT_EQ(mode, info.st_mode & 07777);
    EXPECT_EQ("GINF", ReadFile("Saves/test.gin").substr(0, 4));
  }
}

// A symbolic link planted where a save's temporary file used to be made,
// or anywhere else in the folder, is never written through: the save goes
// into a file of its own and only then takes the save's name.
TEST_F(MapSaveGame, LinksPlantedInTheSaveFolderAreNeverWrittenThrough) {
  Populate();
  WriteFile("outside.txt", "untouched");
  ASSERT_EQ(0, mkdir((folder + "/Saves").c_str(), 0755));
  for (const char* name : {"test.gin.tmp", "autosave.gin.tmp"}) {
    ASSERT_EQ(0, symlink((folder + "/outside.txt").c_str(), (folder + "/Saves/" + name).c_str())) << name;
  }
  for (const char* name : {"Saves\\test.gin", "Saves\\autosave.gin"}) {
    EXPECT_TRUE(game.SaveGame(MvStringT<char>(name))) << name;
  }
  EXPECT_EQ("untouched", ReadFile("outside.txt"));
  EXPECT_EQ(ReadFile("Saves/test.gin").substr(0, 4), "GINF");
  EXPECT_EQ(ReadFile("Saves/autosave.gin").substr(0, 4), "GINF");
  EXPECT_EQ((std::vector<std::string>{"autosave.gin", "autosave.gin.tmp", "test.gin", "test.gin.tmp"}), SaveFolder());
}

TEST_F(MapSaveGame, AGameWithoutAMapCannotBeSaved) {
  TestGame empty;
  EXPECT_FALSE(empty.SaveGame(MvStringT<char>("Saves\\none.gin")));
  EXPECT_NE(std::string::npos, LogText().find("ERROR: Cannot save a game without a map"));
  struct stat info;
  EXPECT_NE(0, stat((folder + "/Saves/none.gin").c_str(), &info));
}

}  // namespace
