// Level changes of the dungeon map: the state the game goes to, the
// world-complete dialog, the level rebuilt and repopulated on the next
// step, and the map's save form (saved and loaded back equal; a grid size
// that disagrees with its cells refused with the running map untouched).
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "core/MvBin.h"
#include "engine/MvMiniMap.h"
#include "engine/ui/MvGUI.h"
#include "engine/ui/MvHUD.h"
#include "engine/ui/MvUIDialog.h"
#include "game/support/KRNWorldTest.h"

namespace {

using krntest::TestMap;

// A persistent object that notes, while it is loaded, which map it finds
// and whether that map says it is loading.
class LoadProbe : public MvGameObj {
  MV_DECLARE_SPAWNABLE(LoadProbe, MvGameObj)

  LoadProbe() { SetPersistent(true); }
  ~LoadProbe() override { LoadProbe::Destroy(); }
  void Serialize(MvBin& bin) override {
    MvGameObj::Serialize(bin);
    if (!bin.IsLoading()) return;
    seenMap = krnMap();
    seenLoading = seenMap && seenMap->IsLoading();
  }

  static MvKRNMap* seenMap;
  static bool seenLoading;
};
MV_IMPLEMENT_SPAWNABLE(LoadProbe, MvGameObj)
MvKRNMap* LoadProbe::seenMap = nullptr;
bool LoadProbe::seenLoading = false;

class LevelChange : public krntest::WorldFixture {
protected:
  void SetUp() override {
    WorldFixture::SetUp();
    WriteMediaFile("Config\\core.cfg",
                   "[Marker]\n"
                   "Type=MvDemoEntity\n"
                   "Rarity=1\n"
                   "Levels=1,16\n");
    TestMap::SetConfigFiles({"Config\\core.cfg"});
    TestMap::SetPicture({"#####",
                         "#.1.#",
                         "#..>#",
                         "#####"});
    TestMap::SetPicture({"###",
                         "#.#",
                         "#2#",
                         "#.#",
                         "###",
                         "###"},
                        2);
    TestMap::SetPlacements({{"Marker", 1, 1}});
  }

  // The valid objects of the running map.
  int ValidObjects() {
    int n = 0;
    for (int id = 0; id < Map()->NumObjects(); ++id) n += Map()->GetObject(id)->IsValid() ? 1 : 0;
    return n;
  }

  MvUIControl* Dialog() { return game->GetHUD()->GetControl(MvStringT<char>("dlg_worldcomplete"), true); }

  std::string SaveBytes() {
    EXPECT_TRUE(game->SaveGame(MvStringT<char>("Saves\\test.gin")));
    std::ifstream in(MediaPath("Saves\\test.gin"), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
};

TEST_F(LevelChange, NewLevelGoesToTheInterludeOrShowsTheWorldCompleteDialog) {
  const struct {
    unsigned level;
    const char* from;  // state the game is in, then the one it was in before
    const char* before;
    bool dialog;
    const char* after;
  } cases[] = {
      {11, "MvKRNGameStatePlaying", nullptr, true, "MvKRNGameStatePlaying"},
      {1, "MvKRNGameStatePlaying", nullptr, true, "MvKRNGameStatePlaying"},
      {12, "MvKRNGameStatePlaying", nullptr, false, "MvKRNGameStateInterlude"},
      {21, "MvKRNGameStatePlaying", nullptr, false, "MvKRNGameStateInterlude"},
      {0, "MvKRNGameStatePlaying", nullptr, false, "MvKRNGameStateInterlude"},
      {11, "MvKRNGameStateLoadGameMenu", nullptr, false, "MvKRNGameStateInterlude"},
      {11, "MvKRNGameStatePlaying", "MvKRNGameStateLoadGameMenu", false, "MvKRNGameStateInterlude"},
  };
  // A user-interface manager, so that the dialog can be the modal control.
  MvGUI gui;
  worldtest::ScopedEngineSlot<MvGUI> useGui(worldtest::WorldEngineSlots::GUISlot(), &gui);
  for (const auto& c : cases) {
    StartGame();
    if (c.before) game->ChangeToState(MvStringT<char>(c.before));
    game->ChangeToState(MvStringT<char>(c.from));
    game->GetMiniMap()->AddActor(0, 1);
    Map()->SetLevel(c.level);
    EXPECT_EQ(c.level, Map()->GetLevel());
    EXPECT_TRUE(Map()->IsChangingLevel());
    EXPECT_EQ(0, game->GetMiniMap()->GetActors().GetCount());
    EXPECT_TRUE(game->IsInState(MvStringT<char>(c.after))) << c.level;
    EXPECT_EQ(c.dialog, Dialog() != nullptr) << c.level;
    if (Dialog()) {
      MvUIDialog* dialog = static_cast<MvUIDialog*>(Dialog()->SafeCast(&MvUIDialog::Type));
      ASSERT_NE(nullptr, dialog);
      EXPECT_STREQ("MvKRNUIDialog", dialog->GetName());
      EXPECT_TRUE(dialog->IsModal());
      EXPECT_EQ(2, dialog->GetNumDialogOptions());
      EXPECT_TRUE(dialog->IsActive());
      gui.SetModalControl(nullptr);
    }
    game->Destroy();
  }
}

TEST_F(LevelChange, WithoutAHeadsUpDisplayTheDialogGivesWayToTheInterlude) {
  StartGame();
  game->ChangeToState(MvStringT<char>("MvKRNGameStatePlaying"));
  game->UseHUD(false);
  Map()->SetLevel(11);
  EXPECT_TRUE(game->IsInState(MvStringT<char>("MvKRNGameStateInterlude")));
  EXPECT_EQ(1, LogCount("ERROR: Could not show the world complete dialog"));
  game->UseHUD(true);

  // Without any application the level is still stored.
  TestMap alone;
  mvtest::ScopedEngineApp noApp(nullptr);
  alone.SetLevel(12);
  EXPECT_EQ(12u, alone.GetLevel());
  EXPECT_TRUE(alone.IsChangingLevel());
}

TEST_F(LevelChange, NextStepUnloadsRegeneratesAndRepopulates) {
  StartGame();
  TestMap* map = Map();
  ASSERT_NE(nullptr, map);
  EXPECT_EQ(1, map->initCalls);
  EXPECT_EQ(1u, map->lastRegeneratedLevel);
  EXPECT_EQ(5, map->GridWidth());
  EXPECT_EQ(6, map->GetNumFloorCells());
  EXPECT_TRUE(map->IsExitHole(3, 2));
  EXPECT_FALSE(map->IsExitHole(1, 2));
  ASSERT_EQ(1, ValidObjects());
  EXPECT_STREQ("Marker", map->GetObject(0)->GetName());
  MvVector oldPlace = map->GetObject(0)->Location();

  map->SetLevel(2);
  EXPECT_EQ(1, map->initCalls);
  map->Step(0.1f);
  EXPECT_EQ(2, map->initCalls);
  EXPECT_FALSE(map->IsChangingLevel());
  EXPECT_EQ(2u, map->GetLevel());
  EXPECT_EQ(2u, map->lastRegeneratedLevel);
  EXPECT_EQ((krntest::Picture{"###", "#.#", "#2#", "#.#", "###", "###"}), map->ToPicture());
  EXPECT_EQ(3, map->GetNumFloorCells());
  EXPECT_EQ(0, map->GetNumExploredCells());
  EXPECT_EQ(2, map->populateCalls);
  // The old marker is gone, a new one stands on the new level.
  ASSERT_EQ(1, ValidObjects());
  MvGameObj* marker = nullptr;
  for (int id = 0; id < map->NumObjects(); ++id) marker = map->GetObject(id)->IsValid() ? map->GetObject(id) : marker;
  ASSERT_NE(nullptr, marker);
  EXPECT_STREQ("Marker", marker->GetName());
  MvVector newPlace;
  map->CellCentre(1, 1, &newPlace);
  EXPECT_FLOAT_EQ(newPlace.x, marker->Location().x);
  EXPECT_NE(oldPlace.z, marker->Location().z);
  EXPECT_GT(map->GetVertices().GetCount(), 0);

  // Steps without a level change rebuild nothing.
  map->Step(0.1f);
  EXPECT_EQ(2, map->initCalls);
}

TEST_F(LevelChange, SavedMapLoadsBackEqual) {
  StartGame(2);
  TestMap* map = Map();
  map->SetLevel(2);
  map->Step(0.1f);
  map->CalcVisibleCells(1, 1, 500.0f);
  ASSERT_GT(map->GetVisibleCells().GetCount(), 0);
  map->GridScale() = 96.0f;
  map->SetCounters(3, 2);
  const std::string bytes = SaveBytes();
  ASSERT_FALSE(bytes.empty());

  krntest::TestGame other;
  mvtest::ScopedEngineApp useOther(&other);
  other.Init();
  ASSERT_TRUE(other.ReadSaveGame(MvStringT<char>("Saves\\test.gin")));
  TestMap* loaded = other.KRNMap();
  ASSERT_NE(nullptr, loaded);
  EXPECT_EQ(3, loaded->GridWidth());
  EXPECT_EQ(6, loaded->GridHeight());
  EXPECT_FLOAT_EQ(96.0f, loaded->GridScale());
  EXPECT_EQ(2u, loaded->GetLevel());
  EXPECT_FALSE(loaded->IsChangingLevel());
  EXPECT_EQ(3, loaded->GetNumFloorCells());
  EXPECT_EQ(2, loaded->GetNumExploredCells());
  ASSERT_EQ(1, loaded->GetConfigFiles().GetCount());
  EXPECT_STREQ("Config\\core.cfg", loaded->GetConfigFiles()[0].c_str());
  // The visible-cell list is read back as saved (every reader checks its
  // indices against the grid).
  ASSERT_EQ(map->GetVisibleCells().GetCount(), loaded->GetVisibleCells().GetCount());
  for (int i = 0; i < map->GetVisibleCells().GetCount(); ++i) {
    EXPECT_EQ(map->GetVisibleCells()[i], loaded->GetVisibleCells()[i]) << i;
  }
  EXPECT_EQ(map->GetVertices().GetCount(), loaded->GetVertices().GetCount());
  // The cells come back in their initial state: the level is built anew.
  for (int i = 0; i < 18; ++i) {
    const MvKRNCell* cell = loaded->GetCellByIndex(i);
    ASSERT_NE(nullptr, cell);
    EXPECT_FALSE(cell->IsOccupied());
    EXPECT_EQ(0, cell->GetTriCount());
  }
  EXPECT_EQ(2, other.getDifficulty());
  other.Destroy();
}

TEST_F(LevelChange, MapPartOfTheSaveEndsWithLevelFilesAndCounters) {
  StartGame();
  Map()->SetCounters(6, 2);
  const std::string bytes = SaveBytes();
  const auto int32At = [&](size_t fromEnd) {
    int32_t value = 0;
    std::memcpy(&value, &bytes[bytes.size() - fromEnd], 4);
    return value;
  };
  // fill column, floor cells, explored cells
  EXPECT_EQ(0, int32At(12));
  EXPECT_EQ(6, int32At(8));
  EXPECT_EQ(2, int32At(4));
  // the file list: capacity, count, length, text and terminator
  EXPECT_EQ(1, int32At(40));
  EXPECT_EQ(1, int32At(36));
  EXPECT_EQ(15, int32At(32));
  EXPECT_EQ(std::string("Config\\core.cfg", 16), bytes.substr(bytes.size() - 28, 16));
  // the skipped floors (none), the changing-level byte, the level
  EXPECT_EQ(0, int32At(44));
  EXPECT_EQ(0, int32At(48));
  EXPECT_EQ(0, bytes[bytes.size() - 49]);
  EXPECT_EQ(1, int32At(53));
}

TEST_F(LevelChange, ObjectsBeingLoadedFindTheLoadingMap) {
  StartGame();
  LoadProbe* probe = static_cast<LoadProbe*>(LoadProbe::Instantiate());
  probe->SetName(MvStringT<char>("LoadProbe"));
  Map()->AddObject(probe);
  SaveBytes();
  EXPECT_FALSE(Map()->IsLoading());

  krntest::TestGame other;
  mvtest::ScopedEngineApp useOther(&other);
  other.Init();
  ASSERT_TRUE(other.ReadSaveGame(MvStringT<char>("Saves\\test.gin")));
  EXPECT_EQ(other.KRNMap(), LoadProbe::seenMap);
  EXPECT_TRUE(LoadProbe::seenLoading);
  // The flag is transient: down again once the map is read.
  EXPECT_FALSE(other.KRNMap()->IsLoading());
  EXPECT_EQ(other.KRNMap(), krnMap());
  other.Destroy();
}

TEST_F(LevelChange, FloorWidgetsHideTheFloorUnderThem) {
  WriteMediaFile("Config\\widgets.cfg",
                 "[Trapdoor]\n"
                 "Type=MvKRNWidget\n"
                 "IsFloor=1\n"
                 "\n"
                 "[Lever]\n"
                 "Type=MvKRNWidget\n");
  TestMap::SetConfigFiles({"Config\\core.cfg", "Config\\widgets.cfg"});
  TestMap::SetPlacements({{"Trapdoor", 2, 1}, {"Lever", 1, 2}});
  StartGame();
  TestMap* map = Map();
  EXPECT_TRUE(map->ShouldSkipFloor(2, 1));
  EXPECT_FALSE(map->ShouldSkipFloor(1, 2));
  EXPECT_EQ(1, map->GetSkippedFloors().GetCount());
  // The trapdoor's cell keeps its one wall (rock above it) but no floor.
  EXPECT_EQ(2, map->GetCell(2, 1)->GetTriCount());
  EXPECT_EQ(6, map->GetCell(1, 1)->GetTriCount());

  // A floor widget off the grid is added without a skipped floor.
  MvDemoEntity* outside = map->SpawnScripted(MvStringT<char>("Trapdoor"));
  ASSERT_NE(nullptr, outside);
  outside->Location() = MvVector(5000.0f, 0.0f, 0.0f);
  EXPECT_GE(map->AddObject(outside), 0);
  EXPECT_EQ(1, map->GetSkippedFloors().GetCount());
}

TEST_F(LevelChange, GridSizeThatDisagreesWithItsCellsIsRefused) {
  StartGame();
  std::string bytes = SaveBytes();
  // width 5, height 4, scale 128.0 follow the cells.
  const int32_t w = 5, h = 4;
  const float s = 128.0f;
  std::string pattern(12, '\0');
  std::memcpy(&pattern[0], &w, 4);
  std::memcpy(&pattern[4], &h, 4);
  std::memcpy(&pattern[8], &s, 4);
  const size_t at = bytes.rfind(pattern);
  ASSERT_NE(std::string::npos, at);

  const int32_t badHeights[] = {5, -4, 0};
  for (int32_t bad : badHeights) {
    std::string damaged = bytes;
    std::memcpy(&damaged[at + 4], &bad, 4);
    WriteMediaFile("Saves\\bad.gin", damaged);
    TestMap* before = Map();
    const int objectsBefore = before->NumObjects();
    EXPECT_FALSE(game->ReadSaveGame(MvStringT<char>("Saves\\bad.gin"))) << bad;
    EXPECT_EQ(before, Map());
    EXPECT_EQ(objectsBefore, before->NumObjects());
    EXPECT_EQ(5, before->GridWidth());
    EXPECT_EQ(4, before->GridHeight());
    EXPECT_TRUE(before->GetCell(1, 1)->IsOccupied());
  }
  EXPECT_EQ(3, LogCount("ERROR: Saved grid of"));

  // Cut short anywhere in the map's own part: refused as well.
  WriteMediaFile("Saves\\cut.gin", bytes.substr(0, at + 6));
  EXPECT_FALSE(game->ReadSaveGame(MvStringT<char>("Saves\\cut.gin")));
  EXPECT_EQ(5, Map()->GridWidth());
}

TEST_F(LevelChange, SavedFileNamesThatLeaveTheMediaFolderAreDropped) {
  StartGame();
  Map()->SetConfigFileList({"", "Config\\core.cfg", "..\\outside.cfg", "C:\\x.cfg", "\\root.cfg"});
  const std::string bytes = SaveBytes();
  krntest::TestGame other;
  mvtest::ScopedEngineApp useOther(&other);
  other.Init();
  ASSERT_TRUE(other.ReadSaveGame(MvStringT<char>("Saves\\test.gin")));
  // An empty name is harmless and stays.
  ASSERT_EQ(2, other.KRNMap()->GetConfigFiles().GetCount());
  EXPECT_EQ(0, other.KRNMap()->GetConfigFiles()[0].GetLength());
  EXPECT_STREQ("Config\\core.cfg", other.KRNMap()->GetConfigFiles()[1].c_str());
  MvDemoEntity* marker = other.KRNMap()->SpawnScripted(MvStringT<char>("Marker"));
  ASSERT_NE(nullptr, marker);
  marker->Destroy();
  delete marker;
  EXPECT_EQ(3, LogCount("WARNING: Dropped the saved configuration file name"));
  other.Destroy();
}

}  // namespace
