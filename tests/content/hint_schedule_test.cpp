// The hint timetable of the first dungeon levels: which hint is due when,
// the map's clock asking the application on every frame of a window, and no
// hints at all outside the game's own media folder.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "content/HintSchedule.h"
#include "content/MvRogueMap.h"
#include "engine/MvApplication.h"
#include "engine/MvEngine.h"
#include "engine/support/RecordingRenderDevice.h"

namespace {

// Records the hints the map asks for.
class HintRecorder : public MvGame {
public:
  void ShowHint(MvStringT<char> name) override { asked.push_back(name.GetLength() ? name.c_str() : ""); }
  std::vector<std::string> asked;
};

class ScheduleMap : public MvRogueMap {
public:
  void SetLevelNumber(unsigned number) { level = number; }
};

class HintScheduleTest : public ::testing::Test {
protected:
  void SetUp() override {
    previousMedia = Engine().getMediaDir();
    Engine().setMediaDir(MvStringT<char>("Media"));
  }
  void TearDown() override { Engine().setMediaDir(previousMedia); }

  // The names asked for while the map's clock runs to 62 s in 1/8 s frames,
  // with how often each was asked.
  std::map<std::string, int> Run(unsigned level) {
    ScheduleMap map;
    map.SetLevelNumber(level);
    recorder.asked.clear();
    for (int frame = 0; frame < 496; ++frame) map.StepHints(0.125f);
    std::map<std::string, int> counts;
    for (const std::string& name : recorder.asked) ++counts[name];
    return counts;
  }

  HintRecorder recorder;
  mvtest::ScopedEngineApp useApp{&recorder};
  MvStringT<char> previousMedia;
};

TEST_F(HintScheduleTest, WindowsAreOpenAtBothEnds) {
  struct Case {
    unsigned level;
    float t;
    const char* due;  // null: none
  };
  const Case cases[] = {
      {1, 2.0f, nullptr},          {1, 2.01f, "HintWelcome"},   {1, 4.99f, "HintWelcome"},
      {1, 5.0f, nullptr},          {2, 3.0f, "HintCamera"},     {3, 3.0f, "HintCombat"},
      {4, 3.0f, "HintFliers"},     {5, 3.0f, "HintMap"},        {6, 3.0f, "HintQuickSlots"},
      {7, 3.0f, nullptr},          {1, 30.0f, nullptr},         {1, 30.5f, "HintEscPause"},
      {1, 31.0f, nullptr},         {2, 30.5f, nullptr},         {2, 60.0f, nullptr},
      {2, 60.5f, "HintLantern"},   {2, 61.0f, nullptr},         {3, 60.5f, "HintDropItem"},
      {1, 60.5f, nullptr},         {0, 3.0f, nullptr},
  };
  for (const Case& c : cases) {
    const char* due = mvRogueDueHint(c.level, c.t);
    EXPECT_EQ(due ? std::string(due) : std::string("none"), c.due ? std::string(c.due) : std::string("none"))
        << "level " << c.level << " at " << c.t;
  }
}

TEST_F(HintScheduleTest, TheFirstLevelsAskForTheirHintsOnEveryFrameOfTheirWindows) {
  const std::map<unsigned, std::set<std::string>> expected = {
      {1, {"HintWelcome", "HintEscPause"}}, {2, {"HintCamera", "HintLantern"}}, {3, {"HintCombat", "HintDropItem"}},
      {4, {"HintFliers"}},                  {5, {"HintMap"}},                   {6, {"HintQuickSlots"}},
      {7, {}},
  };
  for (const auto& level : expected) {
    const std::map<std::string, int> counts = Run(level.first);
    std::set<std::string> names;
    for (const auto& entry : counts) names.insert(entry.first);
    EXPECT_EQ(names, level.second) << "level " << level.first;
    // Every frame strictly inside a window: 23 of the three-second ones
    // (2.125 to 4.875 s), 7 of the one-second ones.
    for (const auto& entry : counts) {
      const bool early = entry.first != "HintEscPause" && entry.first != "HintLantern" && entry.first != "HintDropItem";
      EXPECT_EQ(entry.second, early ? 23 : 7) << entry.first;
    }
  }
}

TEST_F(HintScheduleTest, AnotherMediaFolderGetsNoHints) {
  for (const char* media : {"Mods\\dark", "media", "Media\\", "./Media"}) {
    Engine().setMediaDir(MvStringT<char>(media));
    EXPECT_TRUE(Run(1).empty()) << media;
  }
}

TEST_F(HintScheduleTest, TheMapsStepRunsTheClock) {
  ScheduleMap map;
  map.SetLevelNumber(1);
  for (int frame = 0; frame < 30; ++frame) map.Step(0.1f);
  EXPECT_NEAR(map.GetHintTimer(), 3.0f, 1e-4f);
  EXPECT_FALSE(recorder.asked.empty());
  EXPECT_EQ(recorder.asked.front(), "HintWelcome");
}

}  // namespace
