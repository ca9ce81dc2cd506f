// Mods through the real host, headless, on a copy of the staged run-time
// tree: what a mod ships leads no read or write out of the mod's folder and
// the player's media folder, while the player's own media folder may still
// link its folders anywhere.
//
// Two mods sit in the program's "Mods" folder and are chosen in the mods
// menu as a player does. "linkedconfig" ships its Config folder as a link
// to a folder outside. "leaky" links its Saves, Screenshots, Maps and Libs
// folders outside, and its Textures, Fonts and Sounds into the player's
// media folder; its Configs list names one of the player's object
// configuration files through "..", a file outside through "..", and
// /etc/passwd through enough ".." to reach the root. Before the mods, the
// player's media folder has its Saves linked elsewhere, and the automatic
// save lands there.
//
// A third mod, "mirror", links its Saves, Config, Screenshots and Maps into
// the player's own media folder: it may read the player's files there, but
// what the game writes while it is loaded (saves, pictures, the settings
// at the end of the run) never lands on them. A fourth, "stray", links its
// Config to a folder of the player's that holds no main.cfg: none is made
// there.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/MvApplication.h"
#include "engine/MvConfigCache.h"
#include "engine/MvEngine.h"
#include "engine/ui/MvGUI.h"
#include "engine/ui/MvHUD.h"
#include "engine/ui/MvUIButtons.h"
#include "engine/ui/MvUIListBox.h"
#include "game/world/MvKRNMap.h"
#include "game/world/MvKRNPlayer.h"
#include "host/MvHost.h"
#include "platform/win32/win32_messages.h"
#include "playthrough/playthrough_driver.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using playthrough::Driver;
using playthrough::ReadText;
using playthrough::WithValue;
typedef MvStringT<char> Str;

const char* const kObjectFiles[] = {"armour", "core", "dungeons", "enemies", "magic", "pickups", "weapons", "widgets"};
const char kSecretConfig[] = "[SecretThing]\nType=Enemy\nRarity=1\nLevels=1,99\n";
const char kOutsideConfig[] = "[App]\nTitle=Outside\n";

void WriteText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// The names in a folder, sorted; empty for a missing one.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Lines of the game's log (in the working folder) that hold all the parts.
int LogLines(const std::vector<std::string>& parts) {
  std::ifstream in("log.txt");
  int count = 0;
  for (std::string line; std::getline(in, line);) {
    bool all = true;
    for (const std::string& part : parts) all = all && line.find(part) != std::string::npos;
    count += all ? 1 : 0;
  }
  return count;
}

int Refusals(const std::string& part) {
  return LogLines({"ERROR: Refused ", part, "it leads outside the mod's folder"});
}

struct Tree {
  fs::path root, outside, mySaves;
  fs::path Mod(const char* name) const { return root / "bin" / "Mods" / name; }
};

// The staged tree copied to root, straight to the main menu; the player's
// Saves linked to mySaves; the two mods and the folders outside.
bool MakeTree(Tree& t) {
  std::error_code error;
  fs::copy(MV_STAGE_DIR, t.root, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
  if (error) return false;
  fs::remove(t.root / "bin" / "log.txt", error);
  const fs::path media = t.root / "Media";
  const std::string mainCfg = WithValue(ReadText(media / "Config" / "main.cfg"), "ShowIntro", "0");
  WriteText(media / "Config" / "main.cfg", mainCfg);
  fs::remove_all(media / "Saves");
  fs::create_directories(t.mySaves);
  fs::create_directory_symlink(t.mySaves, media / "Saves");

  for (const char* folder : {"saves", "shots", "maps", "libs", "config"}) fs::create_directories(t.outside / folder);
  WriteText(t.outside / "config" / "main.cfg", kOutsideConfig);
  WriteText(t.outside / "secret.cfg", kSecretConfig);
  fs::copy_file(media / "Libs" / "brannock.so", t.outside / "libs" / "brannock.so");

  fs::create_directories(t.Mod("linkedconfig"));
  fs::create_directory_symlink(t.outside / "config", t.Mod("linkedconfig") / "Config");

  const fs::path leaky = t.Mod("leaky");
  fs::create_directories(leaky / "Config");
  // Its own copies of the object files but one, which it takes from the
  // player's media folder (a line of the list is read up to 259
  // characters).
  std::string configs = "..\\..\\..\\Media\\Config\\core.cfg";
  for (const char* name : kObjectFiles) {
    if (std::string(name) == "core") continue;
    fs::copy_file(media / "Config" / (std::string(name) + ".cfg"), leaky / "Config" / (std::string(name) + ".cfg"));
    configs += std::string(",Config\\") + name + ".cfg";
  }
  configs += ",..\\..\\..\\outside\\secret.cfg,";
  for (int i = 0; i < 12; ++i) configs += "..\\";
  configs += "etc\\passwd";
  WriteText(leaky / "Config" / "main.cfg", WithValue(mainCfg, "Configs", configs));
  fs::create_directory_symlink(t.outside / "saves", leaky / "Saves");
  fs::create_directory_symlink(t.outside / "shots", leaky / "Screenshots");
  fs::create_directory_symlink(t.outside / "maps", leaky / "Maps");
  fs::create_directory_symlink(t.outside / "libs", leaky / "Libs");
  for (const char* folder : {"Textures", "Fonts", "Sounds"}) {
    fs::create_directory_symlink(media / folder, leaky / folder);
  }
  return true;
}

bool PlayingWithPlayer() { return Driver::State() == "MvKRNGameStatePlaying" && Driver::Player() && Driver::Map(); }

MvGame* Game() { return static_cast<MvGame*>(Engine().App()); }

// A new game on the easy difficulty from the main menu, played.
void NewGame(Driver& d) {
  d.WaitFor([] { return Driver::State() == "MvKRNGameStateMainMenu"; }, 100, "main menu");
  d.ClickControl("MMenuPlayGameBtn");
  d.WaitFor([] { return Driver::FindControl("NewGameEasy") != nullptr; }, 10, "difficulty question");
  d.ClickControl("NewGameEasy");
  d.WaitFor(
      [] {
        if (!Driver::ModalId().empty()) Engine().GUI()->SetModalControl(nullptr);  // a hint
        return PlayingWithPlayer();
      },
      300, "play on level 1");
}

// The automatic save, as the interlude's "continue" makes it.
void AutoSave() { Game()->GetHUD()->ControlLeftClicked(Str("InterludeMenuAutosave")); }

// The number of saves the load menu lists.
int SavesListed(Driver& d) {
  Engine().App()->ChangeToState(Str("MvKRNGameStateLoadGameMenu"));
  d.Frames(2);
  MvUIControlListBox* list = static_cast<MvUIControlListBox*>(Driver::FindControl("LoadGameListBox"));
  d.Require(list != nullptr, "no load list");
  return list->GetNumItems();
}

void Script(Driver& d, const Tree& t) {
  d.Step("the player's Saves linked elsewhere");
  NewGame(d);
  AutoSave();
  d.Require(Names(t.mySaves) == std::vector<std::string>{"autosave.gin"}, "no automatic save in the linked Saves");
  d.Require(SavesListed(d) == 1, "the linked Saves are not listed");
  fs::copy_file(t.mySaves / "autosave.gin", t.outside / "saves" / "planted.gin");
  Engine().App()->ChangeToState(Str("MvKRNGameStateMainMenu"));
  d.Frames(2);

  d.Step("a mod whose Config links out");
  d.LoadModFromMenu("linkedconfig", 2);
  Str title;
  Engine().GetConfig()->GetString("App", "Title", title);
  EXPECT_FALSE(title == Str("Outside"));
  EXPECT_EQ(Refusals("Mods\\linkedconfig\\config\\main.cfg"), 1);
  EXPECT_EQ(Refusals("Mods\\linkedconfig\\Config\\main.cfg"), 1);  // its game libraries' list

  d.Step("a mod whose folders and Configs lead out");
  d.LoadModFromMenu("leaky", 2);
  EXPECT_EQ(LogLines({"Engine: Loaded lib brannock"}), 1);  // the start's only
  EXPECT_EQ(Refusals("Mods\\leaky\\Libs\\brannock.dll"), 1);
  d.Tap("PrintScreen");
  const fs::path shots = t.outside / "shots";
  d.WaitFor([&] { return Refusals("\\Mods\\leaky\\Screenshots\\") == 1 || !Names(shots).empty(); }, 20,
            "the screenshot taken or refused");
  EXPECT_TRUE(Names(shots).empty());
  NewGame(d);
  char parent[64] = {};
  EXPECT_FALSE(Driver::Map()->GetObjCfg().GetParentType("SecretThing", parent, sizeof parent));
  EXPECT_TRUE(Driver::Map()->GetObjCfg().GetParentType("Tollan", parent, sizeof parent));
  EXPECT_GE(Refusals("..\\..\\..\\outside\\secret.cfg"), 1);
  EXPECT_GE(Refusals("etc\\passwd"), 1);
  EXPECT_EQ(Refusals("Media\\Config\\"), 0);
  EXPECT_EQ(Refusals("Textures"), 0);

  AutoSave();
  EXPECT_EQ(LogLines({"ERROR: The game could not be saved as Saves\\autosave.gin"}), 1);
  EXPECT_EQ(Refusals("Mods\\leaky\\Saves\\autosave.gin"), 1);
  EXPECT_EQ(SavesListed(d), 0);  // planted.gin lies outside
  EXPECT_FALSE(Game()->LoadGame(Str("Mods\\leaky\\Saves\\planted.gin")));
  Driver::Map()->ExportTestMap();
  EXPECT_EQ(Refusals("Mods\\leaky\\Maps\\"), 1);

  d.Step("quit");
  d.QuitByClosingTheWindow();
}

TEST(PlayThroughMods, WhatAModShipsLeadsNoReadOrWriteOutOfItsFolder) {
  mvtest::TempFolder temp("mv_mods");
  ASSERT_TRUE(temp.Made());
  Tree t;
  t.root = temp.Path();
  t.outside = t.root / "outside";
  t.mySaves = t.root / "mysaves";
  ASSERT_TRUE(MakeTree(t));

  EXPECT_EQ(0, testsupport::RunBodyInChild(
                   [&] {
                     ASSERT_EQ(chdir((t.root / "bin").c_str()), 0);
                     Driver driver([&](Driver& d) { Script(d, t); });
                     MvHostOptions options;
                     MvHostRun(options, &driver);
                     driver.HostEnded();
                     EXPECT_TRUE(driver.Completed());
                   },
                   900))
      << ReadText(t.root / "bin" / "log.txt");

  // Nothing was written outside, also when the run ended and wrote its
  // settings back.
  EXPECT_EQ(Names(t.outside), (std::vector<std::string>{"config", "libs", "maps", "saves", "secret.cfg", "shots"}));
  EXPECT_EQ(Names(t.outside / "saves"), std::vector<std::string>{"planted.gin"});
  EXPECT_TRUE(Names(t.outside / "shots").empty());
  EXPECT_TRUE(Names(t.outside / "maps").empty());
  EXPECT_EQ(Names(t.outside / "config"), std::vector<std::string>{"main.cfg"});
  EXPECT_EQ(ReadText(t.outside / "config" / "main.cfg"), kOutsideConfig);
  EXPECT_EQ(ReadText(t.outside / "secret.cfg"), kSecretConfig);
}

// ---- A mod linked into the player's media folder ----------------------------------

// Every file and folder below root, by its path relative to root: its
// inode, size and a digest of its bytes, one line each. A file written
// over, replaced, made or removed changes the text.
std::string Inventory(const fs::path& root) {
  std::map<std::string, std::string> lines;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    struct stat info {};
    if (lstat(entry.path().c_str(), &info) != 0) continue;
    uint64_t digest = 0xcbf29ce484222325ull;
    if (S_ISREG(info.st_mode)) {
      for (const char byte : ReadText(entry.path())) {
        digest = (digest ^ static_cast<unsigned char>(byte)) * 0x100000001b3ull;
      }
    }
    std::ostringstream line;
    line << info.st_ino << " " << info.st_size << " " << digest;
    lines[fs::relative(entry.path(), root).string()] = line.str();
  }
  std::string text;
  for (const auto& line : lines) text += line.first + " " + line.second + "\n";
  return text;
}

// The lines of after that are not in before, and the other way round.
std::vector<std::string> Changes(const std::string& before, const std::string& after) {
  auto lines = [](const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  };
  const std::vector<std::string> was = lines(before), is = lines(after);
  std::vector<std::string> changes;
  for (const std::string& line : is) {
    if (std::find(was.begin(), was.end(), line) == was.end()) changes.push_back("now: " + line);
  }
  for (const std::string& line : was) {
    if (std::find(is.begin(), is.end(), line) == is.end()) changes.push_back("was: " + line);
  }
  return changes;
}

// A save under a typed name, as the save panel's "Save" makes it.
void NamedSave(Driver& d, const char* typed) {
  MvUIControl* control = Driver::FindControl("InterludeMenuSaveBox");
  d.Require(control != nullptr, "no save name box");
  static_cast<MvUIControlTextBox*>(control)->SetText(Str((std::string(typed) + "\n").c_str()));
  Game()->GetHUD()->ControlLeftClicked(Str("InterludeMenuSaveSave"));
}

// The staged tree copied to root, straight to the main menu, with the mods
// "mirror" and "stray" whose folders are links into the player's media
// folder.
bool MakeMirrorTree(const fs::path& root) {
  std::error_code error;
  fs::copy(MV_STAGE_DIR, root, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
  if (error) return false;
  fs::remove(root / "bin" / "log.txt", error);
  const fs::path media = root / "Media";
  WriteText(media / "Config" / "main.cfg", WithValue(ReadText(media / "Config" / "main.cfg"), "ShowIntro", "0"));
  const fs::path mirror = root / "bin" / "Mods" / "mirror";
  fs::remove_all(root / "bin" / "Mods", error);
  fs::create_directories(mirror);
  for (const char* folder : {"Saves", "Config", "Screenshots", "Maps", "Textures", "Fonts", "Sounds"}) {
    fs::create_directories(media / folder);
    fs::create_directory_symlink(media / folder, mirror / folder);
  }
  fs::create_directories(root / "bin" / "Mods" / "stray");
  fs::create_directory_symlink(media / "Fonts", root / "bin" / "Mods" / "stray" / "Config");
  return true;
}

void MirrorScript(Driver& d, const fs::path& root) {
  const fs::path media = root / "Media";
  d.Step("the player's own saves");
  NewGame(d);
  AutoSave();
  NamedSave(d, "MINE");
  d.Require(Names(media / "Saves") == (std::vector<std::string>{"MINE.gin", "autosave.gin"}),
            "the player's saves were not made");
  Engine().App()->ChangeToState(Str("MvKRNGameStateMainMenu"));
  d.Frames(2);
  // What the player's media folder holds from here on: nothing may change it.
  WriteText(root / "before.txt", Inventory(media));

  d.Step("the mod");
  d.LoadModFromMenu("mirror", 2);
  // A setting changed while the mod is loaded (as the options make it): the
  // run's end writes the settings back.
  MvConfigCache* config = Engine().GetConfig();
  int hints = 1;
  config->GetInteger("App", "Hints", hints);
  config->SetInteger("App", "Hints", hints == 0 ? 1 : 0);
  NewGame(d);
  AutoSave();
  NamedSave(d, "MINE");
  EXPECT_EQ(Refusals("Mods\\mirror\\Saves\\autosave.gin"), 1);
  EXPECT_EQ(Refusals("Mods\\mirror\\Saves\\MINE.gin"), 1);
  EXPECT_EQ(LogLines({"ERROR: The game could not be saved as Saves\\MINE.gin"}), 1);
  d.Tap("PrintScreen");
  d.WaitFor([&] { return Refusals("\\Mods\\mirror\\Screenshots\\") == 1 || !Names(media / "Screenshots").empty(); },
            20, "the screenshot taken or refused");
  Driver::Map()->ExportTestMap();
  EXPECT_EQ(Refusals("Mods\\mirror\\Maps\\"), 1);

  d.Step("a mod whose Config leads to a folder of the player's without main.cfg");
  d.LoadModFromMenu("stray", 2);

  d.Step("quit");
  d.QuitByClosingTheWindow();
}

TEST(PlayThroughMods, AModLinkedIntoThePlayersMediaFolderWritesNoneOfThePlayersFiles) {
  mvtest::TempFolder temp("mv_mods_mirror");
  ASSERT_TRUE(temp.Made());
  const fs::path root = temp.Path();
  ASSERT_TRUE(MakeMirrorTree(root));

  EXPECT_EQ(0, testsupport::RunBodyInChild(
                   [&] {
                     ASSERT_EQ(chdir((root / "bin").c_str()), 0);
                     Driver driver([&](Driver& d) { MirrorScript(d, root); });
                     MvHostOptions options;
                     MvHostRun(options, &driver);
                     driver.HostEnded();
                     EXPECT_TRUE(driver.Completed());
                     // The settings' write-back at the end was refused, with a line.
                     EXPECT_GE(Refusals("Mods\\mirror\\config\\main.cfg"), 1);
                   },
                   900))
      << ReadText(root / "bin" / "log.txt");

  // The player's saves, settings and pictures are as they were before the
  // mod, also after the run ended and wrote its settings back.
  ASSERT_TRUE(fs::exists(root / "before.txt"));
  EXPECT_EQ(Changes(ReadText(root / "before.txt"), Inventory(root / "Media")), std::vector<std::string>{});
}

}  // namespace
