// Saving and loading through the dispatcher, and saves that must be refused
// with the running game left as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/MvEngine.h"
#include "engine/ui/MvGUI.h"
#include "engine/ui/MvHUD.h"
#include "engine/ui/MvUIButtons.h"
#include "frontend/frontend_test_support.h"
#include "game/world/MvKRNItem.h"
#include "game/world/MvKRNPlayer.h"

namespace fronttest {
namespace {

namespace fs = std::filesystem;
using enginetest::RunInChild;

// A missing file gives an empty vector, because the stream yields nothing.
std::vector<char> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& path, const std::vector<char>& bytes) {
  // The file is truncated first, so a short payload fully replaces a longer bad.gin left by an
  // earlier case.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Only entries that are non-null, report IsValid and match the name exactly are counted, so
// invalid entries still in the object table do not count.
int ValidObjectsNamed(MvMap* map, const char* name) {
  int count = 0;
  for (int id = 0; id < map->NumObjects(); ++id) {
    MvGameObj* object = map->GetObject(id);
    if (object && object->IsValid() && std::string(object->GetName()) == name) ++count;
  }
  return count;
}

// Four bytes in host order are overwritten in place; offset 4 is where the tests put the version
// and offset 8 the difficulty.
void PutInt(std::vector<char>& bytes, size_t at, int32_t value) { std::memcpy(&bytes[at], &value, 4); }

// The archive form of a string: its length, the characters and a zero.
std::vector<char> Stored(const std::string& text) {
  // For example, "MvKRNMap" gives 4 length bytes holding 8, then the 8 characters and a zero: 13
  // bytes.
  std::vector<char> bytes(4);
  PutInt(bytes, 0, static_cast<int32_t>(text.size()));
  bytes.insert(bytes.end(), text.begin(), text.end());
  bytes.push_back('\0');
  return bytes;
}

TEST(FrontSave, SaveAndLoadRoundTripThroughTheDispatcher) {
  StagedTree tree;
  ASSERT_EQ(RunInChild([&] {
              MvKRNGame* game = StartGame(tree, Recording());
              ASSERT_NE(game, nullptr);
              // Level 7 is what the load must bring back after the level is moved to 3.
              MvKRNMap* map = CreateTestMap(game, 7);
              ASSERT_NE(map, nullptr);
              game->setDifficulty(2);
              game->ChangeToState(MvStringT<char>("MvKRNGameStateInterlude"));
              // This control's click reports false while it writes the autosave and returns to
              // play.
              EXPECT_FALSE(Click(game, "InterludeMenuAutosave"));
              EXPECT_EQ(State(), "MvKRNGameStatePlaying");
              const fs::path save = tree.Media() / "Saves" / "autosave.gin";
              ASSERT_TRUE(fs::exists(save));
              const std::vector<char> bytes = ReadBytes(save);
              ASSERT_GE(bytes.size(), 12u);
              // The save opens with the four-byte tag; the bad-save test breaks it by replacing
              // its first byte.
              EXPECT_EQ(std::string(bytes.data(), 4), "GINF");

              // The game moves on; loading the save brings level and difficulty back.
              map->SetLevel(3);
              // Clears any modal left from the interlude before the load menu's controls are
              // clicked.
              Engine().GUI()->SetModalControl(nullptr);
              game->setDifficulty(0);
              game->ChangeToState(MvStringT<char>("MvKRNGameStateLoadGameMenu"));
              // The save is picked by its bare file name, as the list shows it.
              AddSelectedListItem(game, "LoadGameListBox", "autosave.gin");
              EXPECT_FALSE(Click(game, "LoadLoadBtn"));
              MvMap* loaded = game->Map();
              ASSERT_NE(loaded, nullptr);
              // Loading replaces the map object rather than refilling the old one.
              EXPECT_NE(loaded, static_cast<MvMap*>(map));
              MvKRNMap* dungeon = static_cast<MvKRNMap*>(loaded->SafeCast(&MvKRNMap::Type));
              ASSERT_NE(dungeon, nullptr);
              // The saved level, difficulty and state come back, not the 3, 0 and load menu set
              // afterwards.
              EXPECT_EQ(dungeon->GetLevel(), 7u);
              EXPECT_EQ(game->getDifficulty(), 2);
              EXPECT_EQ(State(), "MvKRNGameStateInterlude");
            }),
            0);
}

// The staircase's confirmation: one level down, then the autosave.
TEST(FrontSave, NextLevelAdvancesAndSaves) {
  StagedTree tree;
  ASSERT_EQ(RunInChild([&] {
              MvKRNGame* game = StartGame(tree, Recording());
              ASSERT_NE(game, nullptr);
              MvKRNMap* map = CreateTestMap(game, 7);
              // A player carrying one rope, which the way down uses up.
              MvKRNPlayer* player = Engine().Spawn<MvKRNPlayer>("MvKRNPlayer");
              MvKRNItem* rope = Engine().Spawn<MvKRNItem>("MvKRNItem");
              ASSERT_TRUE(player && rope);
              player->Init();
              map->AddObject(player);
              rope->Init();
              rope->SetName(MvStringT<char>("Rope"));
              // Both survive the save's unloading, as the carried rope of a real player does.
              player->SetPersistent(true);
              rope->SetPersistent(true);
              map->AddObject(rope);
              ASSERT_GE(player->AddToInventory(rope->GetID()), 0);
              ASSERT_GE(player->Inventory().ContainsItemOfType(MvStringT<char>("Rope")), 0);
              // Exactly one valid Rope exists before the descent, so the count of 0 afterwards
              // shows that it was used up.
              ASSERT_EQ(ValidObjectsNamed(map, "Rope"), 1);
              game->ChangeToState(MvStringT<char>("MvKRNGameStatePlaying"));
              EXPECT_TRUE(Click(game, "DialogNextLevel"));
              // The same map pointer is still used after the descent, and it now reports level 8
              // with no valid Rope.
              EXPECT_EQ(ValidObjectsNamed(map, "Rope"), 0);
              EXPECT_EQ(map->GetLevel(), 8u);
              EXPECT_EQ(State(), "MvKRNGameStateInterlude");
              EXPECT_TRUE(fs::exists(tree.Media() / "Saves" / "autosave.gin"));
            }),
            0);
}

// The world-complete question's "Continue" and the save panel's "Cancel"
// both write the autosave and go back to play.
TEST(FrontSave, AutosaveAnswersSaveAndPlayOn) {
  StagedTree tree;
  ASSERT_EQ(RunInChild([&] {
              MvKRNGame* game = StartGame(tree, Recording());
              ASSERT_NE(game, nullptr);
              CreateTestMap(game, 11);
              for (const char* id : {"InterludeMenuAutosave", "InterludeMenuSaveCancel"}) {
                SCOPED_TRACE(id);
                // The Saves folder is emptied each round, so the existence check proves that this
                // answer wrote the autosave.
                fs::remove_all(tree.Media() / "Saves");
                game->ChangeToState(MvStringT<char>("MvKRNGameStateInterlude"));
                // Clicked first in each round; its result is not checked.
                Click(game, "IGMenuExitBtn");
                EXPECT_FALSE(Click(game, id));
                EXPECT_EQ(State(), "MvKRNGameStatePlaying");
                // An empty id means no modal question is left over play.
                EXPECT_EQ(ModalId(), "");
                EXPECT_TRUE(fs::exists(tree.Media() / "Saves" / "autosave.gin"));
              }
            }),
            0);
}

// A typed name saves under that name without its line break; a name that is
// empty, still the prompt, or could leave the Saves folder saves as the
// autosave instead.
TEST(FrontSave, TypedSaveNames) {
  // The line break of a typed name is dropped; the prompt text, an empty name and names holding a
  // path separator all fall back to the autosave.
  const struct {
    const char* typed;
    const char* file;
  } cases[] = {{"my game\n", "my game.gin"},
               {"Keep2", "Keep2.gin"},
               {"<click to enter text>\n", "autosave.gin"},
               {"", "autosave.gin"},
               {"..\\..\\x", "autosave.gin"},
               {"a/b", "autosave.gin"}};
  StagedTree tree;
  ASSERT_EQ(RunInChild([&] {
              MvKRNGame* game = StartGame(tree, Recording());
              ASSERT_NE(game, nullptr);
              CreateTestMap(game, 5);
              // A text box with the id the save answer reads is added to the HUD, so each round
              // can set the typed name directly.
              MvUIControlTextBox* box = Engine().Spawn<MvUIControlTextBox>("MvUIControlTextBox");
              ASSERT_NE(box, nullptr);
              box->Init();
              box->SetID(MvStringT<char>("InterludeMenuSaveBox"));
              game->GetHUD()->AddChildControl(box);
              for (const auto& c : cases) {
                SCOPED_TRACE(c.typed);
                fs::remove_all(tree.Media() / "Saves");
                box->SetText(MvStringT<char>(c.typed));
                game->ChangeToState(MvStringT<char>("MvKRNGameStateWorldComplete"));
                EXPECT_FALSE(Click(game, "InterludeMenuSaveSave"));
                EXPECT_EQ(State(), "MvKRNGameStatePlaying");
                std::vector<std::string> files;
                for (const auto& entry : fs::directory_iterator(tree.Media() / "Saves"))
                  files.push_back(entry.path().filename().string());
                // Exactly one file: nothing is written under a rejected name beside the autosave.
                ASSERT_EQ(files.size(), 1u);
                EXPECT_EQ(files[0], c.file);
              }
            }),
            0);
}

// Saves that must not be loaded: each is refused with one error line, the
// running map, level, difficulty and state untouched.
TEST(FrontSave, BadSavesAreRefusedWithTheGameStillRunning) {
  StagedTree tree;
  ASSERT_EQ(RunInChild([&] {
              MvKRNGame* game = StartGame(tree, Recording());
              ASSERT_NE(game, nullptr);
              MvKRNMap* map = CreateTestMap(game, 6);
              game->setDifficulty(2);
              // The running map at level 6 with difficulty 2 is saved; these are the values every
              // refusal must leave standing.
              ASSERT_TRUE(game->SaveGame(MvStringT<char>("Saves\\good.gin")));
              const std::vector<char> good = ReadBytes(tree.Media() / "Saves" / "good.gin");
              // Over 40 bytes, so the header cuts and the offsets used below (up to 29) all lie
              // inside it.
              ASSERT_GT(good.size(), 40u);

              std::vector<std::pair<std::string, std::vector<char>>> bad;
              bad.push_back({"cut short", std::vector<char>(good.begin(), good.begin() + good.size() / 2)});
              // 8 bytes: the tag and the version, with nothing after them.
              bad.push_back({"header only", std::vector<char>(good.begin(), good.begin() + 8)});
              std::vector<char> future = good;
              // Version 270 is written at offset 4.
              PutInt(future, 4, 270);
              bad.push_back({"future version", future});
              std::vector<char> tag = good;
              tag[0] = 'X';
              bad.push_back({"no tag", tag});
              std::vector<char> difficulty = good;
              // The difficulty field at offset 8 is set to 9.
              PutInt(difficulty, 8, 9);
              bad.push_back({"difficulty 9", difficulty});
              // The class name "FrontTestMap" becomes "MvKRNGame": registered, but no map.
              std::vector<char> wrongClass = good;
              // The length at 12 becomes 9; bytes 16 onward are replaced by "MvKRNGame" with its
              // zero (sizeof counts it: 10 bytes), and the 13 bytes of "FrontTestMap" with its
              // zero are skipped.
              PutInt(wrongClass, 12, 9);
              const char appClass[] = "MvKRNGame";
              std::vector<char> renamed(wrongClass.begin(), wrongClass.begin() + 16);
              renamed.insert(renamed.end(), appClass, appClass + sizeof appClass);
              renamed.insert(renamed.end(), wrongClass.begin() + 16 + 13, wrongClass.end());
              bad.push_back({"not a map class", renamed});
              // The framework's own dungeon map: a map class, but not this game's.
              std::vector<char> baseMap(good.begin(), good.begin() + 12);
              const std::vector<char> baseName = Stored("MvKRNMap");
              baseMap.insert(baseMap.end(), baseName.begin(), baseName.end());
              baseMap.insert(baseMap.end(), good.begin() + 16 + 13, good.end());
              bad.push_back({"the framework's map class", baseMap});
              std::vector<char> garbage = good;
              // Every third byte from 29, just past the class name record, is set to 0xFF.
              for (size_t i = 29; i < garbage.size(); i += 3) garbage[i] = static_cast<char>(0xFF);
              bad.push_back({"damaged", garbage});
              // An empty vector that is never written, so the file is absent.
              bad.push_back({"missing", {}});

              game->ChangeToState(MvStringT<char>("MvKRNGameStateLoadGameMenu"));
              for (const auto& b : bad) {
                SCOPED_TRACE(b.first);
                const fs::path path = tree.Media() / "Saves" / "bad.gin";
                // Removed before each case, so "missing" really finds no file.
                fs::remove(path);
                if (b.first != "missing") WriteBytes(path, b.second);
                // The error lines are counted before and after, so each bad save must add exactly
                // one.
                const int errors = LogCount(tree, "ERROR: Cannot load");
                EXPECT_FALSE(game->LoadGame(MvStringT<char>("..\\Media\\Saves\\bad.gin")));
                EXPECT_EQ(LogCount(tree, "ERROR: Cannot load"), errors + 1);
                EXPECT_EQ(game->Map(), static_cast<MvMap*>(map));
                EXPECT_EQ(map->GetLevel(), 6u);
                EXPECT_EQ(game->getDifficulty(), 2);
                EXPECT_EQ(State(), "MvKRNGameStateLoadGameMenu");
                EXPECT_EQ(std::string(game->GetMapType().c_str()), "FrontTestMap");
              }
              // A listed name that is not one file name is refused before loading.
              AddSelectedListItem(game, "LoadGameListBox", "..\\Saves\\good.gin");
              EXPECT_FALSE(Click(game, "LoadLoadBtn"));
              EXPECT_EQ(game->Map(), static_cast<MvMap*>(map));
              EXPECT_EQ(LogCount(tree, "ERROR: Refusing the save game name"), 1);
              // A save of version 266 holds no difficulty: it loads with difficulty 1.
              std::vector<char> old(good.begin(), good.begin() + 8);
              PutInt(old, 4, 266);
              old.insert(old.end(), good.begin() + 12, good.end());
              WriteBytes(tree.Media() / "Saves" / "old.gin", old);
              // The difficulty is set to 3 first, so the 1 read afterwards must come from the
              // load.
              game->setDifficulty(3);
              EXPECT_TRUE(game->LoadGame(MvStringT<char>("..\\Media\\Saves\\old.gin")));
              EXPECT_EQ(game->getDifficulty(), 1);
              // The loaded map is kept, so the last check sees the good save replace it.
              map = static_cast<MvKRNMap*>(game->Map());
              // The good save still loads.
              EXPECT_TRUE(game->LoadGame(MvStringT<char>("..\\Media\\Saves\\good.gin")));
              EXPECT_NE(game->Map(), static_cast<MvMap*>(map));
            }),
            0);
}

}  // namespace
}  // namespace fronttest
