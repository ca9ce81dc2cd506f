// Lookups of read-only configuration files, which scan a shared copy of the
// file's lines: a file changed on disk answers its new text, and every
// lookup answers as a scan of a read-write stream of the same file does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>
#include <thread>

#include "containers/TempLogFixture.h"
#include "core/MvCfgFile.h"
#include "core/MvFile.h"

namespace {

class CfgCache : public TempLogFixture {
protected:
  static std::string Value(MvCfgFile& cfg, const char* section, const char* key) {
    MvStringT<char> value;
    if (!cfg.GetValue(value, section, key)) return "<missing>";
    return value.c_str() ? value.c_str() : "";
  }

  // Lets the file's times fall out of the window in which a change could
  // keep them, so that the next read-only lookup keeps its lines.
  static void LetTimesSettle() { std::this_thread::sleep_for(std::chrono::milliseconds(250)); }
};

TEST_F(CfgCache, SameSizeRewriteBetweenLookupsAnswersNewValue) {
  WriteFile("objects.cfg", "[Orc]\nType=Actor\nHealth=10\n");
  LetTimesSettle();
  MvCfgFile cfg;
  ASSERT_TRUE(cfg.Open("objects.cfg", MVFILE_READONLY));
  EXPECT_EQ(Value(cfg, "Orc", "Health"), "10");
  EXPECT_EQ(Value(cfg, "Orc", "Health"), "10");

  // Same size, and the old modification time put back: the change time
  // still tells the versions apart.
  struct stat before {};
  ASSERT_EQ(stat("objects.cfg", &before), 0);
  WriteFile("objects.cfg", "[Orc]\nType=Actor\nHealth=99\n");
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, "objects.cfg", times, 0), 0);

  EXPECT_EQ(Value(cfg, "Orc", "Health"), "99");
  MvCfgFile other;
  ASSERT_TRUE(other.Open("objects.cfg", MVFILE_READONLY));
  EXPECT_EQ(Value(other, "Orc", "Health"), "99");

  // A longer text with a new key, read through the case-insensitive path.
  LetTimesSettle();
  EXPECT_EQ(Value(cfg, "Orc", "Speed"), "<missing>");
  WriteFile("objects.cfg", "[Orc]\nType=Actor\nHealth=7\nSpeed=3\n");
  MvCfgFile upper;
  ASSERT_TRUE(upper.Open("OBJECTS.CFG", MVFILE_READONLY));
  EXPECT_EQ(Value(upper, "Orc", "Speed"), "3");
  EXPECT_EQ(Value(cfg, "Orc", "Health"), "7");
}

TEST_F(CfgCache, ReplacedFileKeepsAnsweringFromTheOpenedOne) {
  WriteFile("objects.cfg", "[Orc]\nHealth=10\n");
  LetTimesSettle();
  MvCfgFile old;
  ASSERT_TRUE(old.Open("objects.cfg", MVFILE_READONLY));
  EXPECT_EQ(Value(old, "Orc", "Health"), "10");

  // A new file renamed over the path: the open stream still reads the old
  // one, a new open the new one.
  WriteFile("next.cfg", "[Orc]\nHealth=55\n");
  ASSERT_EQ(std::rename("next.cfg", "objects.cfg"), 0);
  MvCfgFile fresh;
  ASSERT_TRUE(fresh.Open("objects.cfg", MVFILE_READONLY));
  EXPECT_EQ(Value(fresh, "Orc", "Health"), "55");
  EXPECT_EQ(Value(old, "Orc", "Health"), "10");
}

TEST_F(CfgCache, ReadOnlyLookupsAnswerAsStreamScans) {
  const std::string longLine = "Long=" + std::string(300, 'x') + "\n";
  WriteFile("objects.cfg",
            "# [Comment] header\r\n"
            "[Orc]\r\n"
            "Type=Actor\r\n"
            "MaxSpeed=5.5\r\n"
            "Drops=Coin,Spawn(a,b),Gem\r\n"
            "Empty=\r\n"
            "[Actor]\n"
            "Health=20\n" +
                longLine +
                "[Orc]\n"
                "Later=1\n"
                "[Dup]\n"
                "X=1\n"
                "[Dup]\n"
                "Y=2\n"
                // Headers of odd shapes: brackets anywhere on a line two
                // characters longer than the name, a commented one, one
                // closed by a value holding "[" and opened again.
                "]Odd[\n"
                "K=odd\n"
                "#[Hid]\n"
                "K=hidden\n"
                "[a]]\n"
                "K=bracketed\n"
                "[Shut]\n"
                "Title=[x]\n"
                "K=after\n"
                "x[Shut]\n"
                "K=no\n"
                "[Shut]\n"
                "K=reopened\n"
                "[Tail]\n"
                "Rate=0.25");
  LetTimesSettle();
  MvCfgFile cached;
  MvCfgFile stream;
  ASSERT_TRUE(cached.Open("objects.cfg", MVFILE_READONLY));
  ASSERT_TRUE(stream.Open("objects.cfg", MVFILE_READWRITE));

  const char* const lookups[][2] = {
      {"Orc", "Type"},     {"Orc", "MaxSpeed"}, {"Orc", "Speed"}, {"Orc", "Drops"},  {"Orc", "Empty"},
      {"Orc", "Later"},    {"Actor", "Health"}, {"Actor", "Long"}, {"Dup", "X"},     {"Dup", "Y"},
      {"Tail", "Rate"},    {"Comment", "x"},    {"Missing", "Type"}, {"Odd", "K"},     {"Hid", "K"},
      {"a]", "K"},         {"]]", "K"},         {"Shut", "K"},    {"Shut", "Title"}, {"[Shut", "K"},
      {"Shut]", "K"},      {"Tail", "K"},
  };
  for (const auto& lookup : lookups) {
    SCOPED_TRACE(std::string(lookup[0]) + "." + lookup[1]);
    EXPECT_EQ(Value(cached, lookup[0], lookup[1]), Value(stream, lookup[0], lookup[1]));
    EXPECT_EQ(cached.HasValue(lookup[0], lookup[1]), stream.HasValue(lookup[0], lookup[1]));
    float a = -1.0f;
    float b = -1.0f;
    EXPECT_EQ(cached.GetValue(a, lookup[0], lookup[1]), stream.GetValue(b, lookup[0], lookup[1]));
    EXPECT_EQ(a, b);
    MvStringT<char> itemsA[4];
    MvStringT<char> itemsB[4];
    EXPECT_EQ(cached.GetValues(itemsA, 4, lookup[0], lookup[1]), stream.GetValues(itemsB, 4, lookup[0], lookup[1]));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(std::string(itemsA[i].c_str() ? itemsA[i].c_str() : ""),
                                          std::string(itemsB[i].c_str() ? itemsB[i].c_str() : ""));
  }
  // Spot checks that the comparison covers real answers.
  EXPECT_EQ(Value(cached, "Orc", "Type"), "Actor");
  EXPECT_EQ(Value(cached, "Orc", "Later"), "1");
  EXPECT_EQ(Value(cached, "Dup", "Y"), "<missing>");
  EXPECT_EQ(Value(cached, "Actor", "Long").size(), 254u);
  EXPECT_EQ(Value(cached, "Odd", "K"), "odd");
  EXPECT_EQ(Value(cached, "a]", "K"), "bracketed");
  EXPECT_EQ(Value(cached, "Shut", "K"), "reopened");
  EXPECT_EQ(Value(cached, "Shut]", "K"), "no");
  float speed = 0.0f;
  EXPECT_TRUE(cached.GetValue(speed, "Orc", "MaxSpeed"));
  EXPECT_FLOAT_EQ(speed, 5.5f);

  // The section names of the read copy are those a walk of the stream
  // gives, in order; the file open for writing has no read copy.
  std::vector<std::string> walked;
  char line[MvCfgFile::kLineSize];
  while (stream.GetNextSection(line)) walked.push_back(line);
  ASSERT_EQ(12u, walked.size());
  std::vector<std::string> named;
  EXPECT_TRUE(cached.GetSectionNames(named));
  EXPECT_EQ(walked, named);
  EXPECT_FALSE(stream.GetSectionNames(named));
  EXPECT_TRUE(named.empty());

  // Lookups keep the position of a section walk, and so does the naming of
  // the sections.
  char name[64];
  ASSERT_TRUE(cached.GetNextSection(name));
  EXPECT_STREQ(name, "Orc");
  EXPECT_EQ(Value(cached, "Actor", "Health"), "20");
  EXPECT_TRUE(cached.GetSectionNames(named));
  ASSERT_TRUE(cached.GetNextSection(name));
  EXPECT_STREQ(name, "Actor");
}

TEST_F(CfgCache, BatchReadsOneVersionUntilItEnds) {
  WriteFile("objects.cfg", "[Orc]\nHealth=10\n");
  MvCfgFile cfg;
  ASSERT_TRUE(cfg.Open("objects.cfg", MVFILE_READONLY));
  cfg.BeginBatch();
  EXPECT_EQ(Value(cfg, "Orc", "Health"), "10");
  WriteFile("objects.cfg", "[Orc]\nHealth=20\nSpeed=4\n");
  EXPECT_EQ(Value(cfg, "Orc", "Health"), "10");
  EXPECT_EQ(Value(cfg, "Orc", "Speed"), "<missing>");
  cfg.EndBatch();
  EXPECT_EQ(Value(cfg, "Orc", "Health"), "20");
  EXPECT_EQ(Value(cfg, "Orc", "Speed"), "4");
}

}  // namespace
