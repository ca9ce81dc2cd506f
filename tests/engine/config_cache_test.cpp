// Configuration cache: defaults and rules of the engine keys, typed getters
// and setters, and the failures of reading.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "containers/TempLogFixture.h"
#include "core/MvCfgFile.h"
#include "engine/MvConfigCache.h"

namespace {

// TempLogFixture supplies the temporary folder, WriteFile and the captured LogLines used below.
class ConfigCache : public TempLogFixture {
protected:
  // Reads the text as main.cfg into cache.
  void ReadText(MvConfigCache& cache, const std::string& text) {
    // A fatal ASSERT in this void helper only returns from the helper, so a failed read still lets
    // the calling test go on and fail on its next checks.
    WriteFile("main.cfg", text);
    MvCfgFile file;
    ASSERT_TRUE(file.Open("main.cfg", 0x1000001));
    ASSERT_TRUE(cache.ReadConfigFromFile(&file));
  }

  // The sentinel -12345 shows whether GetInteger touched the output; a missing key also fails the
  // EXPECT inside, and the message names the section and key.
  static int Integer(const MvConfigCache& cache, const char* section, const char* key) {
    int value = -12345;
    EXPECT_TRUE(cache.GetInteger(section, key, value)) << section << " " << key;
    return value;
  }

  // "<untouched>" comes back when GetString leaves the value as it was. The null check keeps the
  // std::string construction from receiving a null pointer.
  static std::string String(const MvConfigCache& cache, const char* section, const char* key) {
    MvStringT<char> value("<untouched>");
    cache.GetString(section, key, value);
    return value.c_str() ? value.c_str() : "";
  }

  // Matches lines by prefix, so a warning's trailing detail, such as ", using 800", does not have
  // to be spelled out.
  bool Logged(const std::string& start) const {
    for (const std::string& line : LogLines()) {
      if (line.compare(0, start.size(), start) == 0) return true;
    }
    return false;
  }
};

// An empty file still fills in all 27 engine keys: the 18 integers below and 9 text keys, with no
// warnings.
TEST_F(ConfigCache, EmptyFileGivesEveryDefault) {
  MvConfigCache cache;
  ReadText(cache, "");
  const struct {
    const char* section;
    const char* key;
    int value;
  } integers[] = {
      {"Engine", "Safe", 1},          {"Render", "UseWBuffer", 0},       {"Render", "UseZBuffer", 1},
      {"Render", "DepthBufferBitDepth", 16}, {"Audio", "Channels", 32},  {"Audio", "Hardware", 0},
      {"Audio", "NoAudio", 0},        {"Audio", "NoMusic", 0},           {"Net", "QueryPort", 24667},
      {"Net", "GamePort", 24666},     {"Display", "WindowWidth", 800},   {"Display", "WindowHeight", 600},
      {"Display", "ScreenWidth", 800}, {"Display", "ScreenHeight", 600}, {"Display", "StartFullScreen", 0},
      {"App", "MouseSpeedX", 50},     {"App", "MouseSpeedY", 50},        {"App", "Hints", 1},
  };
  for (const auto& c : integers) EXPECT_EQ(c.value, Integer(cache, c.section, c.key)) << c.section << " " << c.key;

  // Text keys are stored empty: missing for GetString, 0 for GetInteger.
  const char* const texts[][2] = {{"Engine", "Libs"},  {"Render", "Device"}, {"Audio", "Device"},
                                  {"Net", "Device"},   {"Net", "Master"},    {"App", "Title"},
                                  {"App", "Launch"},   {"App", "Parser"},    {"App", "DefaultFont"}};
  // An empty text value makes GetString fail and leave the sentinel, while GetInteger succeeds and
  // gives 0.
  for (const auto& t : texts) {
    EXPECT_EQ("<untouched>", String(cache, t[0], t[1])) << t[0] << " " << t[1];
    EXPECT_EQ(0, Integer(cache, t[0], t[1])) << t[0] << " " << t[1];
  }
  EXPECT_TRUE(LogLines().empty());
}

// Values that are present replace the defaults. Audio's Device is not taken from Render's Device.
TEST_F(ConfigCache, ValuesFromTheFileWin) {
  MvConfigCache cache;
  ReadText(cache,
           "[Engine]\nSafe=0\nLibs=brannock\n"
           "[Render]\nDevice=DxRender\nUseWBuffer=1\n"
           "[Audio]\nChannels=8\n"
           "[App]\nTitle=Brannock\nHints=0\n");
  EXPECT_EQ(0, Integer(cache, "Engine", "Safe"));
  EXPECT_EQ("brannock", String(cache, "Engine", "Libs"));
  EXPECT_EQ("DxRender", String(cache, "Render", "Device"));
  EXPECT_EQ(1, Integer(cache, "Render", "UseWBuffer"));
  EXPECT_EQ(8, Integer(cache, "Audio", "Channels"));
  EXPECT_EQ("Brannock", String(cache, "App", "Title"));
  EXPECT_EQ(0, Integer(cache, "App", "Hints"));
  // A key read from another section is not confused with its namesake.
  EXPECT_EQ("<untouched>", String(cache, "Audio", "Device"));
}

// Depth at or below 16 becomes 16, 17 to 24 becomes 24, and above 24 becomes 32; the same goes for
// 0 and negatives, so 8, 0 and -5 all give 16. Mouse speed keeps any positive value and turns 0 or
// a negative into 50.
TEST_F(ConfigCache, DepthAndMouseSpeedRules) {
  const struct {
    const char* value;
    int depth;
    int speed;
  } cases[] = {
      {"8", 16, 8}, {"16", 16, 16}, {"17", 24, 17}, {"20", 24, 20}, {"24", 24, 24},
      {"25", 32, 25}, {"33", 32, 33}, {"0", 16, 50}, {"-5", 16, 50}, {"1", 16, 1},
  };
  for (const auto& c : cases) {
    MvConfigCache cache;
    ReadText(cache, std::string("[Render]\nDepthBufferBitDepth=") + c.value + "\n[App]\nMouseSpeedX=" + c.value +
                        "\nMouseSpeedY=" + c.value + "\n");
    EXPECT_EQ(c.depth, Integer(cache, "Render", "DepthBufferBitDepth")) << c.value;
    EXPECT_EQ(c.speed, Integer(cache, "App", "MouseSpeedX")) << c.value;
    EXPECT_EQ(c.speed, Integer(cache, "App", "MouseSpeedY")) << c.value;
  }
}

// Screen sizes that are not in the text keep their defaults of 800 by 600.
TEST_F(ConfigCache, ResolutionRules) {
  const struct {
    const char* text;
    int windowWidth, windowHeight, screenWidth, screenHeight;
  } cases[] = {
      // Negative sizes become positive.
      {"WindowWidth=-1024\nWindowHeight=768\nScreenWidth=1024\nScreenHeight=768\n", 1024, 768, 1024, 768},
      // A pair with a size below 480 snaps onto the ladder.
      {"WindowWidth=1024\nWindowHeight=768\nScreenWidth=400\nScreenHeight=300\n", 1024, 768, 640, 480},
      {"WindowWidth=300\nWindowHeight=1000\nScreenWidth=800\nScreenHeight=600\n", 640, 480, 800, 600},
      // A screen no wider than half the window takes the window two rungs down.
      {"WindowWidth=1600\nWindowHeight=1200\nScreenWidth=800\nScreenHeight=600\n", 1024, 768, 800, 600},
      {"WindowWidth=1600\nWindowHeight=1200\nScreenWidth=801\nScreenHeight=600\n", 1600, 1200, 801, 600},
      // The most negative int does not overflow.
      {"WindowWidth=-2147483648\nWindowHeight=768\n", 640, 480, 800, 600},
      // Odd sizes at or above 480 are kept as they are.
      {"WindowWidth=1000\nWindowHeight=700\nScreenWidth=900\nScreenHeight=500\n", 1000, 700, 900, 500},
  };
  for (const auto& c : cases) {
    MvConfigCache cache;
    ReadText(cache, std::string("[Display]\n") + c.text);
    EXPECT_EQ(c.windowWidth, Integer(cache, "Display", "WindowWidth")) << c.text;
    EXPECT_EQ(c.windowHeight, Integer(cache, "Display", "WindowHeight")) << c.text;
    EXPECT_EQ(c.screenWidth, Integer(cache, "Display", "ScreenWidth")) << c.text;
    EXPECT_EQ(c.screenHeight, Integer(cache, "Display", "ScreenHeight")) << c.text;
  }
}

// "wide" falls back to the default 800 and logs a warning. "768px" gives 768 from its leading
// digits without a warning. Out-of-range numbers clamp to INT_MAX or INT_MIN, also without a
// warning, which leaves exactly one log line.
TEST_F(ConfigCache, UnparsableNumbersTakeTheDefaultAndAreLogged) {
  MvConfigCache cache;
  ReadText(cache,
           "[Display]\nWindowWidth=wide\nWindowHeight=768px\n"
           "[Audio]\nChannels=99999999999\nHardware=-99999999999\n");
  EXPECT_EQ(800, Integer(cache, "Display", "WindowWidth"));
  EXPECT_EQ(768, Integer(cache, "Display", "WindowHeight"));  // leading digits count
  EXPECT_EQ(INT_MAX, Integer(cache, "Audio", "Channels"));
  EXPECT_EQ(INT_MIN, Integer(cache, "Audio", "Hardware"));
  ASSERT_EQ(1u, LogLines().size());
  EXPECT_EQ("WARNING: Setting WindowWidth of section Display is not a number: wide, using 800", LogLines()[0]);
}

// A second read overwrites each setting in place: WindowWidth keeps its index and takes 1280,
// replacing the 640 set in between. Hints stays at 26, the last of 27 engine keys, and a new key
// goes to 27.
TEST_F(ConfigCache, ReadingTwiceKeepsOneSettingPerKey) {
  MvConfigCache cache;
  ReadText(cache, "[Display]\nWindowWidth=1024\nWindowHeight=768\n");
  cache.SetInteger("Display", "WindowWidth", 640);
  int first = -1;
  ASSERT_TRUE(cache.SettingExists("Display", "WindowWidth", first));
  ReadText(cache, "[Display]\nWindowWidth=1280\nWindowHeight=960\n");
  int second = -1;
  ASSERT_TRUE(cache.SettingExists("Display", "WindowWidth", second));
  EXPECT_EQ(first, second);
  EXPECT_EQ(1280, Integer(cache, "Display", "WindowWidth"));
  // The last engine key sits at the same place: nothing was appended.
  int hints = -1;
  ASSERT_TRUE(cache.SettingExists("App", "Hints", hints));
  EXPECT_EQ(26, hints);
  int beyond = -1;
  cache.SetInteger("Extra", "Key", 1);
  ASSERT_TRUE(cache.SettingExists("Extra", "Key", beyond));
  EXPECT_EQ(27, beyond);
}

// A closed file or a null pointer returns false without loading defaults, so the earlier 5
// survives and UseZBuffer is still absent. A miss leaves the index at -1.
TEST_F(ConfigCache, FileThatIsNotOpenLeavesTheCacheUnchanged) {
  MvConfigCache cache;
  cache.SetInteger("Engine", "Safe", 5);
  MvCfgFile closed;
  EXPECT_FALSE(cache.ReadConfigFromFile(&closed));
  EXPECT_FALSE(cache.ReadConfigFromFile(nullptr));
  EXPECT_EQ(5, Integer(cache, "Engine", "Safe"));
  int index = -1;
  EXPECT_FALSE(cache.SettingExists("Render", "UseZBuffer", index));
  EXPECT_EQ(-1, index);
}

// A setter replaces the first setting with the same section and key, or appends a new one. Floats
// are written with six decimals, colours as a,r,g,b, and each CR or LF becomes a space, so "\r\n"
// turns into two spaces.
TEST_F(ConfigCache, SettersReplaceTheFirstSettingOrAppend) {
  MvConfigCache cache;
  cache.SetInteger("A", "x", 1);
  cache.SetInteger("A", "y", 2);
  cache.SetInteger("A", "x", -7);
  int index = -1;
  ASSERT_TRUE(cache.SettingExists("A", "x", index));
  EXPECT_EQ(0, index);
  ASSERT_TRUE(cache.SettingExists("A", "y", index));
  EXPECT_EQ(1, index);
  EXPECT_EQ(-7, Integer(cache, "A", "x"));
  // Sections and keys are case-sensitive.
  EXPECT_FALSE(cache.SettingExists("a", "x", index));
  EXPECT_FALSE(cache.SettingExists("A", "X", index));

  cache.SetFloat("A", "f", 1.5f);
  EXPECT_EQ("1.500000", String(cache, "A", "f"));
  float f = 0.0f;
  ASSERT_TRUE(cache.GetFloat("A", "f", f));
  EXPECT_EQ(1.5f, f);
  cache.SetFloat("A", "f", -0.25f);
  EXPECT_EQ("-0.250000", String(cache, "A", "f"));

  cache.SetColour("A", "c", MvARGB(255, 10, 20, 30));
  EXPECT_EQ("255,10,20,30", String(cache, "A", "c"));
  MvARGB colour(0, 0, 0, 0);
  ASSERT_TRUE(cache.GetColour("A", "c", colour));
  EXPECT_EQ(255, colour.a);
  EXPECT_EQ(10, colour.r);
  EXPECT_EQ(20, colour.g);
  EXPECT_EQ(30, colour.b);

  cache.SetString("A", "s", "two\r\nlines\n");
  EXPECT_EQ("two  lines ", String(cache, "A", "s"));
}

// An empty value makes GetString fail but gives 0 from the number getters. Missing keys make all
// four getters fail, leave their outputs unchanged and log nothing.
TEST_F(ConfigCache, GettersOnMissingOrEmptySettings) {
  MvConfigCache cache;
  cache.SetString("S", "empty", "");
  MvStringT<char> text("kept");
  EXPECT_FALSE(cache.GetString("S", "empty", text));
  EXPECT_STREQ("kept", text.c_str());
  int number = 9;
  EXPECT_TRUE(cache.GetInteger("S", "empty", number));
  EXPECT_EQ(0, number);
  float real = 9.0f;
  EXPECT_TRUE(cache.GetFloat("S", "empty", real));
  EXPECT_EQ(0.0f, real);

  number = 9;
  real = 9.0f;
  MvARGB colour(1, 2, 3, 4);
  EXPECT_FALSE(cache.GetString("S", "missing", text));
  EXPECT_FALSE(cache.GetInteger("S", "missing", number));
  EXPECT_FALSE(cache.GetFloat("S", "missing", real));
  EXPECT_FALSE(cache.GetColour("S", "missing", colour));
  EXPECT_STREQ("kept", text.c_str());
  EXPECT_EQ(9, number);
  EXPECT_EQ(9.0f, real);
  EXPECT_EQ(1, colour.a);
  EXPECT_TRUE(LogLines().empty());
}

// Three warnings are expected: "many" as an integer, "many" as a float, and "nan" as a float.
// Leading spaces and digits are accepted, so "  -12 apples" gives -12.
TEST_F(ConfigCache, NumbersThatDoNotParseAreLoggedAndLeaveTheOutput) {
  MvConfigCache cache;
  cache.SetString("S", "word", "many");
  cache.SetString("S", "lead", "  -12 apples");
  cache.SetString("S", "nan", "nan");
  int number = 9;
  float real = 9.0f;
  EXPECT_FALSE(cache.GetInteger("S", "word", number));
  EXPECT_FALSE(cache.GetFloat("S", "word", real));
  EXPECT_FALSE(cache.GetFloat("S", "nan", real));
  EXPECT_EQ(9, number);
  EXPECT_EQ(9.0f, real);
  EXPECT_TRUE(cache.GetInteger("S", "lead", number));
  EXPECT_EQ(-12, number);
  EXPECT_TRUE(cache.GetFloat("S", "lead", real));
  EXPECT_EQ(-12.0f, real);
  EXPECT_EQ(3u, LogLines().size());
  EXPECT_TRUE(Logged("WARNING: Setting word of section S is not a number: many"));
}

// GetColour succeeds whenever the setting exists, even when it is empty. Only parts that are
// present and numeric overwrite a channel; an empty part gives 0, and spaces around a number are
// allowed. A bracketed part also logs a "not a colour" warning.
TEST_F(ConfigCache, ColourWithMissingOrExtraParts) {
  const struct {
    const char* value;
    int a, r, g, b;
  } cases[] = {
      {"1,2", 1, 2, -3, -4},            // absent parts stay
      {"1,2,3,4,5,6", 1, 2, 3, 4},      // extra parts are ignored
      {"", -1, -2, -3, -4},             // no parts at all
      {"7,,8", 7, 0, 8, -4},            // an empty part is 0
      {"9,(1,2),3,4", 9, -2, 3, 4},     // a bracketed part is one part, not a number
      {" 5, 6 ,x,8", 5, 6, -3, 8},      // a part that is not a number stays
  };
  for (const auto& c : cases) {
    MvConfigCache cache;
    cache.SetString("S", "c", c.value);
    MvARGB colour(-1, -2, -3, -4);
    EXPECT_TRUE(cache.GetColour("S", "c", colour)) << c.value;
    EXPECT_EQ(c.a, colour.a) << c.value;
    EXPECT_EQ(c.r, colour.r) << c.value;
    EXPECT_EQ(c.g, colour.g) << c.value;
    EXPECT_EQ(c.b, colour.b) << c.value;
  }
  EXPECT_TRUE(Logged("WARNING: Setting c of section S is not a colour: 9,(1,2),3,4"));
}

// Checks that the copy constructor and assignment copy the settings rather than share them, that
// self-assignment keeps them, and that Destroy empties only the copy.
TEST_F(ConfigCache, CopyDestroyAndAssignment) {
  MvConfigCache cache;
  cache.SetInteger("A", "x", 3);
  MvConfigCache copy(cache);
  cache.SetInteger("A", "x", 4);
  EXPECT_EQ(3, Integer(copy, "A", "x"));
  copy = cache;
  EXPECT_EQ(4, Integer(copy, "A", "x"));
  const MvConfigCache& alias = copy;
  copy = alias;
  EXPECT_EQ(4, Integer(copy, "A", "x"));
  copy.Destroy();
  int index = -1;
  EXPECT_FALSE(copy.SettingExists("A", "x", index));
  EXPECT_EQ(4, Integer(cache, "A", "x"));
}

}  // namespace
