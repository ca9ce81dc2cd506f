// The profiler: running average, minimum, maximum and frequency of named,
// nested stretches against a clock the test sets; and the statistics file
// it writes into "Stats" below the working folder.
#include <unistd.h>

#include <string>

#include "engine/MvProfiler.h"
#include "engine_test_support.h"

namespace {

using namespace enginetest;

// The clock every profiler in this file reads through TestClock. Tests set it just before each
// Profile and EndProfile, so every duration is an exact difference of two set values. It is also
// used by the engine-exit test in a child run.
uint32_t gNow = 0;
uint32_t TestClock() { return gNow; }

// Each test gets a fresh MvProfiler whose clock is replaced in SetUp. Profile and EndProfile then
// time against gNow instead of real time.
class EngineProfiler : public ::testing::Test {
protected:
  void SetUp() override { profiler.SetClock(&TestClock); }

  // Opens name at from and closes it at to, giving one sample of to - from clock units when name
  // is not already open.
  void Span(const char* name, uint32_t from, uint32_t to) {
    gNow = from;
    profiler.Profile(name);
    gNow = to;
    profiler.EndProfile(name);
  }

  MvProfiler profiler;
};

// The first sample, 40, is averaged with 0: (0 + 40) / 2 = 20. The second, 60, is averaged with
// the running average: (20 + 60) / 2 = 40. Minimum and maximum use raw samples, and one name gives
// one table entry.
TEST_F(EngineProfiler, FirstSampleIsAveragedWithZeroAndLaterOnesWithTheAverage) {
  Span("A", 1000, 1040);
  const _perfProfile* a = profiler.GetProfile("A");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->frequency, 1u);
  EXPECT_EQ(a->average, 20u);
  EXPECT_EQ(a->minimum, 40u);
  EXPECT_EQ(a->maximum, 40u);
  EXPECT_EQ(a->depth, 0u);

  Span("A", 2000, 2060);
  EXPECT_EQ(a->frequency, 2u);
  EXPECT_EQ(a->average, 40u);
  EXPECT_EQ(a->minimum, 40u);
  EXPECT_EQ(a->maximum, 60u);
  EXPECT_EQ(profiler.GetCount(), 1u);
}

// The inner Profile at 110 only deepens the entry, and the inner EndProfile at 120 only undoes
// that. The sample is taken at the outer end: 150 - 100 = 50, average (0 + 50) / 2 = 25. Until
// then the minimum keeps its 0xFFFFFFFF start value.
TEST_F(EngineProfiler, NestedCallsOfANameGiveOneSampleOverTheOuterPair) {
  gNow = 100;
  profiler.Profile("A");
  gNow = 110;
  profiler.Profile("A");
  gNow = 120;
  profiler.EndProfile("A");
  const _perfProfile* a = profiler.GetProfile("A");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->depth, 1u);
  EXPECT_EQ(a->maximum, 0u) << "no sample before the outer end";
  EXPECT_EQ(a->minimum, 0xFFFFFFFFu);
  gNow = 150;
  profiler.EndProfile("A");
  EXPECT_EQ(a->depth, 0u);
  EXPECT_EQ(a->frequency, 1u);
  EXPECT_EQ(a->maximum, 50u);
  EXPECT_EQ(a->minimum, 50u);
  EXPECT_EQ(a->average, 25u);
}

// An end for a name never opened does not create an entry. Empty and null names are neither timed
// nor counted.
TEST_F(EngineProfiler, UnknownEmptyAndUnbalancedEndsChangeNothing) {
  profiler.EndProfile("never opened");
  EXPECT_EQ(profiler.GetCount(), 0u);
  EXPECT_EQ(profiler.GetProfile("never opened"), nullptr);
  profiler.Profile("");
  profiler.Profile(nullptr);
  profiler.EndProfile(nullptr);
  EXPECT_EQ(profiler.GetCount(), 0u);

  Span("B", 0, 10);
  gNow = 500;
  // The surplus end at 500 adds no sample: depth stays 0 and the maximum stays 10, not 500.
  profiler.EndProfile("B");  // one end too many
  const _perfProfile* b = profiler.GetProfile("B");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->depth, 0u);
  EXPECT_EQ(b->frequency, 1u);
  EXPECT_EQ(b->maximum, 10u);
  // The name keeps working afterwards.
  Span("B", 600, 630);
  // The later pair counts normally: 630 - 600 = 30 is the new maximum.
  EXPECT_EQ(b->frequency, 2u);
  EXPECT_EQ(b->maximum, 30u);
}

TEST_F(EngineProfiler, NamesBeyondTheTableAreNotTimedAndLongNamesAreCut) {
  // Fills the table with kMaxProfiles distinct names. The assertions pin that count to 32, and a
  // 33rd name is neither stored nor timed.
  for (int i = 0; i < MvProfiler::kMaxProfiles; ++i) Span(("N" + std::to_string(i)).c_str(), 0, 1);
  EXPECT_EQ(profiler.GetCount(), 32u);
  Span("one too many", 0, 1);
  EXPECT_EQ(profiler.GetCount(), 32u);
  EXPECT_EQ(profiler.GetProfile("one too many"), nullptr);

  // A second profiler is used because the first one's table is full. The 200-character name is
  // stored as its first 127 characters, and that prefix finds it.
  MvProfiler other;
  const std::string longName(200, 'x');
  other.Profile(longName.c_str());
  const _perfProfile* cut = other.GetProfile(longName.substr(0, 127).c_str());
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(std::string(cut->name).size(), 127u);
}

// Runs in a temporary working folder and restores the old one.
class EngineProfilerFile : public EngineProfiler {
protected:
  // DumpStats writes into Stats below the working folder. Switching to the staged root keeps the
  // files inside the temporary tree. The old folder is saved first so TearDown can return to it.
  void SetUp() override {
    EngineProfiler::SetUp();
    char old[4096] = {};
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    previous = old;
    ASSERT_EQ(chdir(tree.Root().c_str()), 0);
  }
  void TearDown() override {
    // GIsPerformance is global, so the test that sets it must not leak it into later tests.
    GIsPerformance = false;
    EXPECT_EQ(chdir(previous.c_str()), 0);
  }
  // The files of the "Stats" folder.
  std::vector<fs::path> StatsFiles() const {
    std::vector<fs::path> files;
    if (!fs::is_directory(tree.Root() / "Stats")) return files;
    for (const auto& entry : fs::directory_iterator(tree.Root() / "Stats")) files.push_back(entry.path());
    return files;
  }

  StagedTree tree;
  std::string previous;
};

TEST_F(EngineProfilerFile, WithoutRecordsNoFileIsWritten) {
  // With no sample recorded, not even the Stats folder is created.
  profiler.DumpStats("Demo");
  EXPECT_FALSE(fs::exists(tree.Root() / "Stats"));
}

TEST_F(EngineProfilerFile, WritesTheTableUnderTheTitle) {
  // Frame gives 40, so its average is (0 + 40) / 2 = 20. AI gives 7, so its average is (0 + 7) / 2
  // = 3 in integer arithmetic. Names are padded to 16 columns in the table.
  Span("Frame", 1000, 1040);
  Span("AI", 0, 7);
  profiler.DumpStats("Demo");
  const std::vector<fs::path> files = StatsFiles();
  ASSERT_EQ(files.size(), 1u);
  const std::string name = files[0].filename().string();
  EXPECT_EQ(name.rfind("Demo_DEBUG_Profile_", 0), 0u) << name;
  EXPECT_EQ(name.substr(name.size() - 4), ".log");
  EXPECT_GT(name.size(), std::string("Demo_DEBUG_Profile_.log").size()) << "the local time is part of the name";
  const std::string statsPath = profiler.GetStatsPath();
  const std::string tail = "\\Stats\\" + name;
  ASSERT_GT(statsPath.size(), tail.size());
  EXPECT_EQ(statsPath.substr(statsPath.size() - tail.size()), tail);

  const std::vector<std::string> lines = ReadLines(files[0]);
  const std::vector<std::string> expected = {
      "Morvane Technology Performance Profiler Output: Demo",
      "",
      "Running a DEBUG build for development use only",
      "",
      "",
      "\tProfile (ms)\t\t\tAverage\t\tMin\tMax\tFrequency",
      std::string(81, '-'),
      "",
      "",
      "\tFrame           \t20\t\t40\t40\t1",
      "\tAI              \t3\t\t7\t7\t1",
  };
  EXPECT_EQ(lines, expected);
}

TEST_F(EngineProfilerFile, PerformanceBuildsNameTheirFileAndHeaderSo) {
  // With GIsPerformance set, the file name carries PERF instead of DEBUG, and the third header
  // line changes.
  GIsPerformance = true;
  Span("Frame", 0, 4);
  profiler.DumpStats("Demo");
  const std::vector<fs::path> files = StatsFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].filename().string().rfind("Demo_PERF_Profile_", 0), 0u);
  const std::vector<std::string> lines = ReadLines(files[0]);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[2], "Running a PERFORMANCE build for internal release only:");
}

TEST_F(EngineProfilerFile, ATitleCannotLeadOutOfTheStatsFolder) {
  struct TitleCase {
    const char* title;
    const char* prefix;
  };
  // Each backslash, slash, colon and ".." in the title becomes one underscore in the file name.
  // For example, "..\\..\\evil" gives four underscores, one per "..", one per "\\", then "evil".
  // "a..b" gives "a_b".
  const TitleCase cases[] = {{"..\\..\\evil", "____evil_DEBUG_Profile_"},
                             {"../x", "__x_DEBUG_Profile_"},
                             {"C:/x", "C__x_DEBUG_Profile_"},
                             {"a..b", "a_b_DEBUG_Profile_"}};
  Span("Frame", 0, 1);
  for (const TitleCase& titleCase : cases) {
    std::error_code ignored;
    // The folder is emptied before each title so exactly one file is found for it.
    fs::remove_all(tree.Root() / "Stats", ignored);
    profiler.DumpStats(titleCase.title);
    const std::vector<fs::path> files = StatsFiles();
    ASSERT_EQ(files.size(), 1u) << titleCase.title;
    EXPECT_EQ(files[0].filename().string().rfind(titleCase.prefix, 0), 0u)
        << titleCase.title << " gave " << files[0].filename();
    // The header keeps the title as it was given.
    const std::vector<std::string> lines = ReadLines(files[0]);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], std::string("Morvane Technology Performance Profiler Output: ") + titleCase.title);
  }
  // Nothing was written beside the Stats folder.
  size_t entries = 0;
  // Stats is emptied before every title, so only the last statistics file remains beside the three
  // staged libraries.
  for (const auto& entry : fs::recursive_directory_iterator(tree.Root())) {
    if (entry.is_regular_file()) ++entries;
  }
  EXPECT_EQ(entries, 4u) << "three staged libraries and one statistics file";
}

TEST_F(EngineProfilerFile, AWorkingFolderLongerThanAWindowsPathKeepsItsStats) {
  // Three levels of 100 characters: the folder is far beyond 260.
  fs::path deep = tree.Root();
  // Three 100-character levels push the working folder past 300 characters. The stats must still
  // land in Stats under that folder.
  for (char letter : {'a', 'b', 'c'}) deep /= std::string(100, letter);
  ASSERT_TRUE(fs::create_directories(deep));
  ASSERT_GT(deep.string().size(), 300u);
  ASSERT_EQ(chdir(deep.c_str()), 0);
  Span("Frame", 0, 4);
  profiler.DumpStats("Deep");

  ASSERT_TRUE(fs::is_directory(deep / "Stats"));
  size_t files = 0;
  for (const auto& entry : fs::directory_iterator(deep / "Stats")) {
    ++files;
    EXPECT_EQ(entry.path().filename().string().rfind("Deep_DEBUG_Profile_", 0), 0u) << entry.path();
  }
  EXPECT_EQ(files, 1u);
  // The path starts with the whole working folder, not the root folder.
  const std::string statsPath = profiler.GetStatsPath();
  // The reported path is built from the full working folder, joined with backslashes.
  EXPECT_EQ(statsPath.rfind(deep.string() + "\\Stats\\Deep_DEBUG_Profile_", 0), 0u) << statsPath;
}

// The engine writes its profiler's table when it exits, titled [App] Title.
TEST(EngineProfilerStats, EngineExitWritesTheStatisticsFile) {
  StagedTree tree;
  TestConfig config;
  // Slash, "..", slash becomes three underscores: the file name starts with Demo___x, while the
  // header keeps the title unchanged.
  config.title = "Demo/../x";
  tree.WriteConfig(config);
  // The engine starts, times one 40-unit Frame and exits inside RunInChild. The statistics file is
  // checked afterwards from this process, and the run must return 0.
  ASSERT_EQ(RunInChild([&] {
              ASSERT_TRUE(StartEngine(tree));
              Engine().Profiler().SetClock(&TestClock);
              gNow = 1000;
              Engine().Profiler().Profile("Frame");
              gNow = 1040;
              Engine().Profiler().EndProfile("Frame");
              EXPECT_TRUE(Engine().Exit());
            }),
            0);
  // The engine's Stats folder is found under bin.
  ASSERT_TRUE(fs::is_directory(tree.Bin() / "Stats"));
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(tree.Bin() / "Stats")) files.push_back(entry.path());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].filename().string().rfind("Demo___x_DEBUG_Profile_", 0), 0u) << files[0];
  const std::vector<std::string> lines = ReadLines(files[0]);
  // Nine header lines plus one row for Frame.
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0], "Morvane Technology Performance Profiler Output: Demo/../x");
  EXPECT_EQ(lines[9], "\tFrame           \t20\t\t40\t40\t1");
  // The statistics are written before the exit is granted.
  const std::vector<std::string> log = ReadLines(tree.LogPath());
  EXPECT_TRUE(HasExitSequence(log));
}

}  // namespace
