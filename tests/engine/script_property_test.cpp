// Script properties: typed reads and lists through the "Type" chain, and
// the bad input of outside configuration text (loops, deep chains, long
// names, numbers that do not parse, list sizes); answers remembered for a
// read-only file are those its lookups give.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "containers/TempLogFixture.h"
#include "core/MvCfgFile.h"
#include "engine/MvScriptDaemon.h"

namespace {

class ScriptProperty : public TempLogFixture {
protected:
  void Open(const std::string& text) {
    WriteFile("objects.cfg", text);
    ASSERT_TRUE(file.Open("objects.cfg", 0x1000001));
  }

  bool Logged(const std::string& start) const {
    for (const std::string& line : LogLines()) {
      if (line.compare(0, start.size(), start) == 0) return true;
    }
    return false;
  }

  // The file written and opened read-only, once it is old enough for its
  // read cache to trust its times (a file changed within the last moments
  // is read again on every lookup, so nothing would be remembered).
  void OpenReadOnly(MvCfgFile& readOnly, const std::string& text) {
    WriteFile("objects.cfg", text);
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    ASSERT_TRUE(readOnly.Open("objects.cfg", MVFILE_READONLY));
  }

  MvCfgFile file;
  MvScriptDaemon daemon;
};

const char kCreatures[] =
    "[Creature]\nHealth=1\nSpeed=2.5\nName=creature\nDrops=Gold,Food\nHits=9\n"
    "[Monster]\nType=Creature\nHealth=10\nHits=1,2,3\n"
    "[Goblin]\nType=Monster\nHealth=\nName=goblin\n"
    "[Chief]\nType=Goblin\nHealth=3\nSpeed=0.0\n"
    "[Loner]\nArmour=4\n";

TEST_F(ScriptProperty, IntegerLookupFollowsTheTypeChain) {
  Open(kCreatures);
  const struct {
    const char* section;
    const char* key;
    bool found;
    int value;
  } cases[] = {
      {"Goblin", "Health", true, 10},   // empty in Goblin: taken from Monster
      {"Chief", "Health", true, 3},     // the first section that has it decides
      {"Monster", "Health", true, 10},
      {"Chief", "Armour", false, -1},   // no section of the chain has it
      {"Loner", "Health", false, -1},   // no key and no "Type"
      {"Nowhere", "Health", false, -1}, // no such section
  };
  for (const auto& c : cases) {
    int value = -1;
    EXPECT_EQ(c.found, daemon.LoadProperty(value, c.section, &file, c.key)) << c.section << " " << c.key;
    EXPECT_EQ(c.value, value) << c.section << " " << c.key;
  }
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(ScriptProperty, FloatAndTextForms) {
  Open(kCreatures);
  float speed = -1.0f;
  ASSERT_TRUE(daemon.LoadProperty(speed, "Goblin", &file, "Speed"));
  EXPECT_EQ(2.5f, speed);
  ASSERT_TRUE(daemon.LoadProperty(speed, "Chief", &file, "Speed"));
  EXPECT_EQ(0.0f, speed);  // a real zero is a value

  char name[260] = "untouched";
  ASSERT_TRUE(daemon.LoadProperty(name, "Chief", &file, "Name"));
  EXPECT_STREQ("goblin", name);
  ASSERT_TRUE(daemon.LoadProperty(name, "Monster", &file, "Name"));
  EXPECT_STREQ("creature", name);
  MvStringT<char> text;
  ASSERT_TRUE(daemon.LoadProperty(text, "Chief", &file, "Drops"));
  EXPECT_STREQ("Gold,Food", text.c_str());
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(ScriptProperty, RefusedArguments) {
  Open(kCreatures);
  int value = -1;
  char buffer[8] = "x";
  EXPECT_FALSE(daemon.LoadProperty(value, "Monster", nullptr, "Health"));
  EXPECT_FALSE(daemon.LoadProperty(value, "", &file, "Health"));
  EXPECT_FALSE(daemon.LoadProperty(value, nullptr, &file, "Health"));
  EXPECT_FALSE(daemon.LoadProperty(value, "Monster", &file, ""));
  EXPECT_FALSE(daemon.LoadProperty(buffer, 0, "Monster", &file, "Health"));
  EXPECT_FALSE(daemon.LoadProperty(static_cast<char*>(nullptr), 8, "Monster", &file, "Health"));
  EXPECT_EQ(-1, value);
  EXPECT_STREQ("x", buffer);
  MvCfgFile closed;
  EXPECT_FALSE(daemon.LoadProperty(value, "Monster", &closed, "Health"));
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(ScriptProperty, TypeChainsThatLoopEndWithALogLine) {
  Open("[Self]\nType=Self\n"
       "[Ping]\nType=Pong\n[Pong]\nType=Ping\n"
       "[Entry]\nType=Ping\n");
  const char* const sections[] = {"Self", "Ping", "Entry"};
  for (const char* section : sections) {
    int value = -1;
    EXPECT_FALSE(daemon.LoadProperty(value, section, &file, "Health")) << section;
    EXPECT_EQ(-1, value);
  }
  const std::vector<std::string> lines = LogLines();
  ASSERT_EQ(3u, lines.size());
  EXPECT_EQ("WARNING: Type chain of section Self loops back to section Self looking up Health", lines[0]);
  EXPECT_EQ("WARNING: Type chain of section Ping loops back to section Ping looking up Health", lines[1]);
  EXPECT_EQ("WARNING: Type chain of section Entry loops back to section Ping looking up Health", lines[2]);
}

TEST_F(ScriptProperty, ChainDepthIsBounded) {
  // S0 -> S1 -> ... -> S39; each S<n> holds Key<n>.
  std::string text;
  for (int i = 0; i < 40; ++i) {
    text += "[S" + std::to_string(i) + "]\nKey" + std::to_string(i) + "=" + std::to_string(i) + "\n";
    if (i < 39) text += "Type=S" + std::to_string(i + 1) + "\n";
  }
  Open(text);
  int value = -1;
  ASSERT_TRUE(daemon.LoadProperty(value, "S0", &file, "Key31"));  // the 32nd section
  EXPECT_EQ(31, value);
  EXPECT_TRUE(LogLines().empty());
  value = -1;
  EXPECT_FALSE(daemon.LoadProperty(value, "S0", &file, "Key32"));
  EXPECT_EQ(-1, value);
  EXPECT_EQ(std::vector<std::string>{"WARNING: Type chain of section S0 is deeper than 32 sections looking up Key32"},
            LogLines());
  ASSERT_TRUE(daemon.LoadProperty(value, "S8", &file, "Key39"));
  EXPECT_EQ(39, value);
}

TEST_F(ScriptProperty, LongNamesNeverOverrunABuffer) {
  // A parent whose name is far longer than 64 characters.
  const std::string parent(200, 'P');
  const std::string tooLongType(300, 'Q');
  Open("[" + parent + "]\nHealth=7\nName=" + std::string(250, 'n') + "\n"
       "[Child]\nType=" + parent + "\n"
       "[Stray]\nType=" + tooLongType + "\n");
  int value = -1;
  ASSERT_TRUE(daemon.LoadProperty(value, "Child", &file, "Health"));
  EXPECT_EQ(7, value);
  ASSERT_TRUE(daemon.LoadProperty(value, parent.c_str(), &file, "Health"));

  // A value longer than the caller's buffer is cut, and that is logged.
  char small[8] = "";
  ASSERT_TRUE(daemon.LoadProperty(small, "Child", &file, "Name"));
  EXPECT_STREQ("nnnnnnn", small);
  EXPECT_EQ(std::vector<std::string>{"WARNING: Property Name of section " + parent + " cut to 7 characters"},
            LogLines());

  // A "Type" value longer than a line names no section.
  value = -1;
  EXPECT_FALSE(daemon.LoadProperty(value, "Stray", &file, "Health"));
  EXPECT_EQ(-1, value);

  // Section and key names longer than any line are refused.
  const std::string hugeName(5000, 'K');
  EXPECT_FALSE(daemon.LoadProperty(value, hugeName.c_str(), &file, "Health"));
  EXPECT_FALSE(daemon.LoadProperty(value, "Child", &file, hugeName.c_str()));
  int count = -1;
  EXPECT_FALSE(daemon.LoadPropertyListSize("Child", &file, hugeName.c_str(), count));
  EXPECT_EQ(-1, value);
  EXPECT_EQ(-1, count);
  EXPECT_EQ(4u, LogLines().size());
  EXPECT_TRUE(Logged("WARNING: Property lookup refused a name longer than 259 characters"));
}

TEST_F(ScriptProperty, NumbersThatDoNotParseFailWithALogLine) {
  Open("[Base]\nHealth=10\nSpeed=1.5\n"
       "[Odd]\nType=Base\nHealth=lots\nSpeed=fast\n"
       "[Lead]\nHealth=12 hp\nSpeed=-0.5x\nBig=99999999999\n"
       "[Inf]\nSpeed=inf\n");
  int health = -1;
  float speed = -1.0f;
  // The section that has the key decides: its junk is not replaced by the
  // parent's value.
  EXPECT_FALSE(daemon.LoadProperty(health, "Odd", &file, "Health"));
  EXPECT_FALSE(daemon.LoadProperty(speed, "Odd", &file, "Speed"));
  EXPECT_FALSE(daemon.LoadProperty(speed, "Inf", &file, "Speed"));
  EXPECT_EQ(-1, health);
  EXPECT_EQ(-1.0f, speed);
  const std::vector<std::string> expected = {
      "WARNING: Property Health of section Odd is not a number: lots",
      "WARNING: Property Speed of section Odd is not a number: fast",
      "WARNING: Property Speed of section Inf is not a number: inf",
  };
  EXPECT_EQ(expected, LogLines());

  // Leading numbers read as the configuration file reads them.
  ASSERT_TRUE(daemon.LoadProperty(health, "Lead", &file, "Health"));
  EXPECT_EQ(12, health);
  ASSERT_TRUE(daemon.LoadProperty(speed, "Lead", &file, "Speed"));
  EXPECT_EQ(-0.5f, speed);
  ASSERT_TRUE(daemon.LoadProperty(health, "Lead", &file, "Big"));
  EXPECT_EQ(2147483647, health);
}

TEST_F(ScriptProperty, ListsAndTheirSize) {
  Open(kCreatures);
  int count = -1;
  ASSERT_TRUE(daemon.LoadPropertyListSize("Goblin", &file, "Drops", count));
  EXPECT_EQ(2, count);
  ASSERT_TRUE(daemon.LoadPropertyListSize("Goblin", &file, "Hits", count));
  EXPECT_EQ(3, count);

  MvStringT<char> drops[2];
  ASSERT_TRUE(daemon.LoadPropertyList(drops, 2, "Goblin", &file, "Drops"));
  EXPECT_STREQ("Gold", drops[0].c_str());
  EXPECT_STREQ("Food", drops[1].c_str());
  MvStringT<char> whole[1];
  ASSERT_TRUE(daemon.LoadPropertyList(whole, 1, "Goblin", &file, "Drops"));
  EXPECT_STREQ("Gold,Food", whole[0].c_str());

  int hits[5] = {-1, -1, -1, -1, -1};
  ASSERT_TRUE(daemon.LoadPropertyList(hits, 5, "Chief", &file, "Hits"));
  EXPECT_EQ(1, hits[0]);
  EXPECT_EQ(2, hits[1]);
  EXPECT_EQ(3, hits[2]);
  EXPECT_EQ(-1, hits[3]);  // only the items present are written
  EXPECT_TRUE(LogLines().empty());

  // More items than the caller's count: the section that has the key
  // decides, the parent's shorter list is not taken.
  int two[2] = {-1, -1};
  EXPECT_FALSE(daemon.LoadPropertyList(two, 2, "Goblin", &file, "Hits"));
  EXPECT_EQ(-1, two[0]);
  EXPECT_EQ(std::vector<std::string>{"WARNING: Property Hits of section Monster has more than 2 items"}, LogLines());
}

TEST_F(ScriptProperty, BadListSizesAndItems) {
  Open("[Base]\nList=1,,x\nNames=a,b\n[Empty]\nList=4,,5\n");
  int numbers[3] = {-1, -1, -1};
  MvStringT<char> names[2];
  const int counts[] = {0, -1, -2147483647 - 1, MvScriptDaemon::kMaxListCount + 1};
  for (int count : counts) {
    EXPECT_FALSE(daemon.LoadPropertyList(numbers, count, "Base", &file, "List")) << count;
    EXPECT_FALSE(daemon.LoadPropertyList(names, count, "Base", &file, "Names")) << count;
  }
  EXPECT_EQ(8u, LogLines().size());
  EXPECT_TRUE(Logged("WARNING: Invalid list size -1 for property List of section Base"));
  EXPECT_TRUE(Logged("WARNING: Invalid list size 4097 for property Names of section Base"));
  EXPECT_FALSE(daemon.LoadPropertyList(static_cast<int*>(nullptr), 3, "Base", &file, "List"));

  // An item that is not a number fails the whole read; an empty one is 0.
  EXPECT_FALSE(daemon.LoadPropertyList(numbers, 3, "Base", &file, "List"));
  EXPECT_EQ(-1, numbers[0]);
  EXPECT_TRUE(Logged("WARNING: Property List of section Base is not a number: x"));
  ASSERT_TRUE(daemon.LoadPropertyList(numbers, 3, "Empty", &file, "List"));
  EXPECT_EQ(4, numbers[0]);
  EXPECT_EQ(0, numbers[1]);
  EXPECT_EQ(5, numbers[2]);
}

// Every operation on a read-only file answers, again and again, what the
// same lookup on a file open for writing (whose answers are never kept)
// answers: the same result, the same output and the same log lines each
// time. The same key is asked in several forms and counts, which must not
// take each other's answers.
TEST_F(ScriptProperty, RememberedAnswersAreTheLookupsOwn) {
  const std::string text = std::string(kCreatures) +
                            "[Odd]\nType=Creature\nHealth=lots\nSpeed=fast\n"
                            "[Lead]\nHealth=12 hp\n"
                            "[Ping]\nType=Pong\n[Pong]\nType=Ping\n";
  MvCfgFile readOnly;
  OpenReadOnly(readOnly, text);
  ASSERT_TRUE(file.Open("objects.cfg", 0x1000001));
  using Operation = std::function<std::string(MvCfgFile*)>;
  auto integer = [this](const char* section, const char* key) -> Operation {
    return [=](MvCfgFile* in) {
      int value = -1;
      const bool found = daemon.LoadProperty(value, section, in, key);
      return std::to_string(found) + " " + std::to_string(value);
    };
  };
  auto number = [this](const char* section, const char* key) -> Operation {
    return [=](MvCfgFile* in) {
      float value = -1.0f;
      const bool found = daemon.LoadProperty(value, section, in, key);
      return std::to_string(found) + " " + std::to_string(value);
    };
  };
  auto chars = [this](const char* section, const char* key, size_t size) -> Operation {
    return [=](MvCfgFile* in) {
      std::vector<char> value(size, 'x');
      value.back() = '\0';
      const bool found = daemon.LoadProperty(value.data(), size, section, in, key);
      return std::to_string(found) + " " + value.data();
    };
  };
  auto string = [this](const char* section, const char* key) -> Operation {
    return [=](MvCfgFile* in) {
      MvStringT<char> value("untouched");
      const bool found = daemon.LoadProperty(value, section, in, key);
      return std::to_string(found) + " " + (value.GetLength() ? value.c_str() : "");
    };
  };
  auto size = [this](const char* section, const char* key) -> Operation {
    return [=](MvCfgFile* in) {
      int count = -1;
      const bool found = daemon.LoadPropertyListSize(section, in, key, count);
      return std::to_string(found) + " " + std::to_string(count);
    };
  };
  auto strings = [this](const char* section, const char* key, int count) -> Operation {
    return [=](MvCfgFile* in) {
      std::vector<MvStringT<char>> values(static_cast<size_t>(count), MvStringT<char>("-"));
      std::string out = std::to_string(daemon.LoadPropertyList(values.data(), count, section, in, key));
      for (const MvStringT<char>& value : values) out += std::string(" ") + (value.GetLength() ? value.c_str() : "");
      return out;
    };
  };
  auto integers = [this](const char* section, const char* key, int count) -> Operation {
    return [=](MvCfgFile* in) {
      std::vector<int> values(static_cast<size_t>(count), -1);
      std::string out = std::to_string(daemon.LoadPropertyList(values.data(), count, section, in, key));
      for (int value : values) out += " " + std::to_string(value);
      return out;
    };
  };
  const Operation operations[] = {
      integer("Chief", "Health"),       integer("Goblin", "Health"),     integer("Chief", "Armour"),
      integer("Nowhere", "Health"),     integer("Odd", "Health"),        integer("Ping", "Health"),
      integer("Lead", "Health"),        number("Lead", "Health"),        number("Goblin", "Speed"),
      number("Chief", "Speed"),         number("Odd", "Speed"),          chars("Chief", "Name", 260),
      chars("Chief", "Name", 4),        chars("Goblin", "Drops", 260),   string("Goblin", "Drops"),
      string("Chief", "Health"),        size("Goblin", "Drops"),         size("Chief", "Hits"),
      strings("Goblin", "Drops", 2),    strings("Goblin", "Drops", 1),   strings("Chief", "Hits", 2),
      integers("Chief", "Hits", 5),     integers("Goblin", "Hits", 2),   integers("Chief", "Hits", 3),
  };
  for (size_t i = 0; i < sizeof operations / sizeof operations[0]; ++i) {
    size_t lines = LogLines().size();
    const std::string looked = operations[i](&file);
    const size_t logged = LogLines().size() - lines;
    for (int round = 0; round < 3; ++round) {
      lines = LogLines().size();
      EXPECT_EQ(looked, operations[i](&readOnly)) << "operation " << i << ", round " << round;
      EXPECT_EQ(logged, LogLines().size() - lines) << "operation " << i << ", round " << round;
    }
  }
  // The lines the refused reads gave, once for the file open for writing
  // and once per round.
  const std::vector<std::string> all = LogLines();
  EXPECT_EQ(4, std::count(all.begin(), all.end(), "WARNING: Property Health of section Odd is not a number: lots"));
}

// An answer belongs to the version of the file it was read from: once the
// file changes, the lookup reads the new text.
TEST_F(ScriptProperty, RememberedAnswersGoWhenTheFileChanges) {
  MvCfgFile readOnly;
  OpenReadOnly(readOnly, kCreatures);
  int health = -1;
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(daemon.LoadProperty(health, "Chief", &readOnly, "Health"));
    EXPECT_EQ(3, health);
  }
  std::string changed = kCreatures;
  changed.replace(changed.find("Health=3"), 8, "Health=33");
  WriteFile("objects.cfg", changed);
  ASSERT_TRUE(daemon.LoadProperty(health, "Chief", &readOnly, "Health"));
  EXPECT_EQ(33, health);
  // Also once the changed file is old enough to be trusted and remembered.
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(daemon.LoadProperty(health, "Chief", &readOnly, "Health"));
    EXPECT_EQ(33, health);
  }
  EXPECT_TRUE(LogLines().empty());
}

}  // namespace