// Configuration file lookups: section and key-line rules, conversions, the
// float scan, lists, line ends, long lines and bounded copies.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "containers/TempLogFixture.h"
#include "core/MvCfgFile.h"

namespace {

class CfgLookup : public TempLogFixture {
protected:
  // Writes text as test.cfg and opens it for reading and writing.
  void OpenText(MvCfgFile& cfg, const std::string& text) {
    WriteFile("test.cfg", text);
    ASSERT_TRUE(cfg.Open("test.cfg", 0x1000001));
  }

  // A string that was never set has a null c_str, which is mapped to "" so it compares as empty.
  static std::string Text(const MvStringT<char>& s) { return s.c_str() ? s.c_str() : ""; }
};

// Each line is a trap for one rule: key names that are prefixes of others, spaces and '#' inside
// values, extra '=' signs, a commented key, an empty value, a value or comment holding "[", a
// section split by another, a repeated header, and a header with trailing text.
const char kSections[] =
    "[Display]\n"
    "WindowWidth=1024\n"
    "Spaced=a b \n"
    "Colour=#fff\n"
    "Double==v\n"
    "Split=a=b\n"
    "#Width=5\n"
    "KeyB=1\n"
    "[App]\n"
    "Launch=\n"
    "Title=[x]\n"
    "After=1\n"
    "[Objects]\n"
    "A=1\n"
    "[Other]\n"
    "B=2\n"
    "[Objects]\n"
    "C=3\n"
    "[Scoped]\n"
    "# see [Other]\n"
    "Lost=1\n"
    "[Dup]\n"
    "X=1\n"
    "[Dup]\n"
    "Y=2\n"
    "[Hdr] extra\n"
    "Z=1\n";

TEST_F(CfgLookup, SectionAndKeyLineRules) {
  MvCfgFile cfg;
  OpenText(cfg, kSections);
  // The value is the run after the key up to the next '=': "Double==v" skips the extra '=' and
  // gives "v", and "Split=a=b" gives "a". Trailing spaces and '#' inside a value are kept, and a
  // line starting with '#' is never a key line.
  const struct {
    const char* section;
    const char* key;
    bool has;
    const char* value;  // null: reads as missing
  } cases[] = {
      {"Display", "WindowWidth", true, "1024"},
      // The first "=" does not stand right after the five characters.
      {"Display", "Width", false, nullptr},
      {"Display", "Key", false, nullptr},
      {"Display", "KeyB", true, "1"},
      {"Display", "Spaced", true, "a b "},
      {"Display", "Colour", true, "#fff"},
      {"Display", "Double", true, "v"},
      {"Display", "Split", true, "a"},
      {"Display", "#Width", false, nullptr},
      {"App", "Launch", true, nullptr},
      // 'Title=[x]' ends the section: neither it nor what follows is found.
      {"App", "Title", false, nullptr},
      {"App", "After", false, nullptr},
      {"Objects", "A", true, "1"},
      {"Objects", "C", true, "3"},
      {"Objects", "B", false, nullptr},
      // A comment holding "[" ends the section too.
      {"Scoped", "Lost", false, nullptr},
      // The header that ended a section is not taken as a header again.
      {"Dup", "X", true, "1"},
      {"Dup", "Y", false, nullptr},
      {"Hdr", "Z", false, nullptr},
      {"Nowhere", "X", false, nullptr},
  };
  // [Objects] shows that a lookup goes on to a later header of the same name, passing over
  // [Other]; "[Hdr] extra" is no header for lookups because of its trailing text.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    EXPECT_EQ(cfg.HasValue(c.section, c.key), c.has);
    char buffer[260] = "untouched";
    MvStringT<char> text("untouched");
    // The char-array overload takes the buffer size from the array type; GetValue fails on an
    // empty value such as Launch even though HasValue finds the key.
    EXPECT_EQ(cfg.GetValue(buffer, c.section, c.key), c.value != nullptr);
    EXPECT_EQ(cfg.GetValue(text, c.section, c.key), c.value != nullptr);
    EXPECT_STREQ(buffer, c.value ? c.value : "untouched");
    EXPECT_EQ(Text(text), c.value ? c.value : "untouched");
  }
}

TEST_F(CfgLookup, MissingValuesLeaveEveryOutputUntouched) {
  MvCfgFile cfg;
  OpenText(cfg, kSections);
  int number = -99;
  float real = -9.5f;
  int count = -1;
  MvStringT<char> items[2] = {"one", "two"};
  int numbers[2] = {-1, -2};
  // Three ways to miss: an empty value, a key cut off by a "[" line, and an absent key. Every
  // getter returns false and writes nothing.
  for (const char* key : {"Launch", "Title", "Missing"}) {
    EXPECT_FALSE(cfg.GetValue(number, "App", key)) << key;
    EXPECT_FALSE(cfg.GetValue(real, "App", key)) << key;
    EXPECT_FALSE(cfg.GetNumValues("App", key, count)) << key;
    EXPECT_FALSE(cfg.GetValues(items, 2, "App", key)) << key;
    EXPECT_FALSE(cfg.GetValues(numbers, 2, "App", key)) << key;
  }
  EXPECT_EQ(number, -99);
  EXPECT_EQ(real, -9.5f);
  EXPECT_EQ(count, -1);
  EXPECT_EQ(Text(items[0]), "one");
  EXPECT_EQ(Text(items[1]), "two");
  EXPECT_EQ(numbers[0], -1);
  EXPECT_EQ(numbers[1], -2);
}

TEST_F(CfgLookup, ClosedFileAnswersNothing) {
  // Nothing is open, so every query fails and no output is written.
  MvCfgFile cfg;
  char buffer[8] = "same";
  int number = 3;
  EXPECT_FALSE(cfg.HasValue("A", "B"));
  EXPECT_FALSE(cfg.GetValue(buffer, "A", "B"));
  EXPECT_FALSE(cfg.GetValue(number, "A", "B"));
  EXPECT_FALSE(cfg.GetNextSection(buffer));
  EXPECT_STREQ(buffer, "same");
  EXPECT_EQ(number, 3);
}

// Leading spaces and a sign are allowed, reading stops at the first non-digit, and out-of-range
// values clamp: 99999999999 becomes INT_MAX. A value with no digits, such as "abc", still succeeds
// with 0.
TEST_F(CfgLookup, IntegersAreLeadingDigitsClampedToInt) {
  MvCfgFile cfg;
  OpenText(cfg,
           "[N]\nPlain=1024\nLead=  -7x\nWord=abc\nBig=99999999999\nSmall=-99999999999\n"
           "Plus=+5\nTwo=12 34\n");
  const struct {
    const char* key;
    int value;
  } cases[] = {
      {"Plain", 1024}, {"Lead", -7},  {"Word", 0},  {"Big", INT_MAX},
      {"Small", INT_MIN}, {"Plus", 5}, {"Two", 12},
  };
  for (const auto& c : cases) {
    int value = -1;
    EXPECT_TRUE(cfg.GetValue(value, "N", c.key)) << c.key;
    EXPECT_EQ(value, c.value) << c.key;
  }
}

// The leading number is read with exponent, leading dot and sign; "1,5" gives 1 because a comma is
// no decimal point, and "abc" succeeds with 0.
TEST_F(CfgLookup, FloatsAreTheLeadingNumber) {
  MvCfgFile cfg;
  OpenText(cfg, "[F]\nHalf=2.5\nExp=1e3\nWord=abc\nDot=.5\nNeg=  -0.25x\nPlus=+1.5\nComma=1,5\n");
  const struct {
    const char* key;
    float value;
  } cases[] = {
      {"Half", 2.5f}, {"Exp", 1000.0f}, {"Word", 0.0f},  {"Dot", 0.5f},
      {"Neg", -0.25f}, {"Plus", 1.5f},  {"Comma", 1.0f},
  };
  for (const auto& c : cases) {
    float value = -1.0f;
    EXPECT_TRUE(cfg.GetValue(value, "F", c.key)) << c.key;
    EXPECT_EQ(value, c.value) << c.key;
  }
}

// The float lookup fails without an exact key line in the section, but its value comes from the
// first later non-comment line that holds the key and a value, even inside a longer name or past
// the next header.
TEST_F(CfgLookup, FloatScanMatchesKeysInsideNamesAndCrossesSections) {
  MvCfgFile cfg;
  OpenText(cfg,
           "[Move]\n#Speed=9\nMaxSpeed=5\nSpeed=3\n"
           "[Empty]\nSpeed=\n"
           "[Later]\nSpeed=7\n"
           "[OnlyMax]\nMaxSpeed=4\n");
  float value = -1.0f;
  // "#Speed=9" is skipped as a comment, and "MaxSpeed=5" is the first line holding Speed with a
  // value, so the float is 5 while the exact integer line gives 3.
  EXPECT_TRUE(cfg.GetValue(value, "Move", "Speed"));
  EXPECT_EQ(value, 5.0f);
  int exact = -1;
  EXPECT_TRUE(cfg.GetValue(exact, "Move", "Speed"));
  EXPECT_EQ(exact, 3);

  // The empty value does not end the scan, nor does the next header.
  EXPECT_TRUE(cfg.GetValue(value, "Empty", "Speed"));
  EXPECT_EQ(value, 7.0f);
  EXPECT_FALSE(cfg.GetValue(exact, "Empty", "Speed"));

  // Without an exact key line there is no float either.
  value = -1.0f;
  // "MaxSpeed=4" alone is not an exact Speed line, so the float lookup fails and leaves value
  // untouched.
  EXPECT_FALSE(cfg.GetValue(value, "OnlyMax", "Speed"));
  EXPECT_EQ(value, -1.0f);
}

// Items split at commas outside parentheses and keep their spaces; GetNumValues counts them.
TEST_F(CfgLookup, ListsSplitAtCommasOutsideParentheses) {
  MvCfgFile cfg;
  OpenText(cfg, "[L]\nMixed=a,b(c,d),e\nSpaced=a, b\nInts=1,,3\nPair=1,2\nOpen=a),b,c\n");
  MvStringT<char> items[4] = {"-", "-", "-", "-"};

  // Three slots for three items all get filled; with four slots the extra one keeps "-".
  EXPECT_TRUE(cfg.GetValues(items, 3, "L", "Mixed"));
  EXPECT_EQ(Text(items[0]), "a");
  EXPECT_EQ(Text(items[1]), "b(c,d)");
  EXPECT_EQ(Text(items[2]), "e");

  MvStringT<char> spare[4] = {"-", "-", "-", "-"};
  EXPECT_TRUE(cfg.GetValues(spare, 4, "L", "Mixed"));
  EXPECT_EQ(Text(spare[2]), "e");
  EXPECT_EQ(Text(spare[3]), "-");

  MvStringT<char> two[2] = {"-", "-"};
  // Fewer slots than items fails and leaves the array as it was, and so do zero slots and a null
  // array; a single slot receives the whole value unsplit.
  EXPECT_FALSE(cfg.GetValues(two, 2, "L", "Mixed"));
  EXPECT_EQ(Text(two[0]), "-");
  EXPECT_FALSE(cfg.GetValues(two, 0, "L", "Mixed"));
  EXPECT_FALSE(cfg.GetValues(static_cast<MvStringT<char>*>(nullptr), 3, "L", "Mixed"));
  EXPECT_TRUE(cfg.GetValues(two, 1, "L", "Mixed"));
  EXPECT_EQ(Text(two[0]), "a,b(c,d),e");
  EXPECT_EQ(Text(two[1]), "-");

  int count = 0;
  EXPECT_TRUE(cfg.GetNumValues("L", "Mixed", count));
  EXPECT_EQ(count, 3);
  EXPECT_TRUE(cfg.GetNumValues("L", "Spaced", count));
  EXPECT_EQ(count, 2);
  EXPECT_TRUE(cfg.GetValues(two, 2, "L", "Spaced"));
  EXPECT_EQ(Text(two[0]), "a");
  EXPECT_EQ(Text(two[1]), " b");

  // An unbalanced ")" stops the counting: the rest is one item.
  EXPECT_TRUE(cfg.GetNumValues("L", "Open", count));
  EXPECT_EQ(count, 1);
  EXPECT_TRUE(cfg.GetValues(two, 2, "L", "Open"));
  EXPECT_EQ(Text(two[0]), "a),b,c");

  int numbers[3] = {-1, -1, -1};
  // "1,,3" has an empty middle item, which reads as 0.
  EXPECT_TRUE(cfg.GetValues(numbers, 3, "L", "Ints"));
  EXPECT_EQ(numbers[0], 1);
  EXPECT_EQ(numbers[1], 0);
  EXPECT_EQ(numbers[2], 3);
  EXPECT_FALSE(cfg.GetValues(numbers, 1, "L", "Nothing"));
  // One slot is filled with 1, and a null array fails.
  EXPECT_TRUE(cfg.GetValues(numbers, 1, "L", "Pair"));
  EXPECT_EQ(numbers[0], 1);
  EXPECT_FALSE(cfg.GetValues(static_cast<int*>(nullptr), 2, "L", "Pair"));
}

TEST_F(CfgLookup, WindowsLineEndsAreRemoved) {
  MvCfgFile cfg;
  // The last line ends in a bare "\r", which the text-mode read keeps.
  OpenText(cfg, "[Display]\r\nWindowWidth=1024\r\nDevice=DxRender\r\n[App]\r\nTitle=Hello World\r\nLast=x\r");
  int width = 0;
  EXPECT_TRUE(cfg.GetValue(width, "Display", "WindowWidth"));
  EXPECT_EQ(width, 1024);
  char text[260];
  EXPECT_TRUE(cfg.GetValue(text, "Display", "Device"));
  EXPECT_STREQ(text, "DxRender");
  EXPECT_TRUE(cfg.GetValue(text, "App", "Title"));
  EXPECT_STREQ(text, "Hello World");
  EXPECT_TRUE(cfg.GetValue(text, "App", "Last"));
  EXPECT_STREQ(text, "x");
  EXPECT_TRUE(cfg.GetNextSection(text));
  EXPECT_STREQ(text, "Display");
  EXPECT_TRUE(cfg.GetNextSection(text));
  EXPECT_STREQ(text, "App");
}

TEST_F(CfgLookup, LongLineIsReadAsTwoLines) {
  MvCfgFile cfg;
  const std::string value(254, 'a');
  // "Long=" and 254 characters fill one read of 259; "Next=5" follows.
  OpenText(cfg, "[S]\nLong=" + value + "Next=5\nEnd=1\n");
  MvStringT<char> text;
  EXPECT_TRUE(cfg.GetValue(text, "S", "Long"));
  EXPECT_EQ(Text(text), value);
  int next = 0;
  EXPECT_TRUE(cfg.GetValue(next, "S", "Next"));
  EXPECT_EQ(next, 5);
  EXPECT_TRUE(cfg.HasValue("S", "End"));
}

TEST_F(CfgLookup, CopiesAreCutToTheCallersBuffer) {
  MvCfgFile cfg;
  OpenText(cfg, "[S]\nKey=abcdefgh\n[LongSectionName]\n");
  char small[4];
  // The copy is cut to size minus one characters plus a terminator: 4 bytes hold "abc".
  EXPECT_TRUE(cfg.GetValue(small, "S", "Key"));
  EXPECT_STREQ(small, "abc");

  char guarded[16];
  std::memset(guarded, '#', sizeof(guarded));
  // Only the first 4 bytes are written, and the '#' bytes after them stay as they were; size 1
  // gives an empty string, while size 0 or a null buffer fails without writing.
  EXPECT_TRUE(cfg.GetValue(guarded, 4, "S", "Key"));
  EXPECT_STREQ(guarded, "abc");
  for (size_t i = 4; i < sizeof(guarded); ++i) EXPECT_EQ(guarded[i], '#') << i;
  EXPECT_TRUE(cfg.GetValue(guarded, 1, "S", "Key"));
  EXPECT_STREQ(guarded, "");
  guarded[0] = '#';
  EXPECT_FALSE(cfg.GetValue(guarded, 0, "S", "Key"));
  EXPECT_EQ(guarded[0], '#');
  EXPECT_FALSE(cfg.GetValue(static_cast<char*>(nullptr), 8, "S", "Key"));

  char name[5];
  std::memset(guarded, '#', sizeof(guarded));
  EXPECT_TRUE(cfg.GetNextSection(name));
  EXPECT_STREQ(name, "S");
  // "LongSectionName" cut to 5 bytes is "Long" with its terminator at index 4, so index 5 keeps
  // '#'.
  EXPECT_TRUE(cfg.GetNextSection(guarded, 5));
  EXPECT_STREQ(guarded, "Long");
  EXPECT_EQ(guarded[5], '#');
  EXPECT_FALSE(cfg.GetNextSection(static_cast<char*>(nullptr), 5));
}

TEST_F(CfgLookup, SectionWalkSkipsCommentsAndSurvivesLookups) {
  MvCfgFile cfg;
  // The walk yields each non-comment line holding "[" with its brackets removed, so "Title=[x]"
  // comes back as "Title=x" and "[B] trailing" as "B trailing".
  OpenText(cfg, "[A]\nx=1\n# [Commented]\nTitle=[x]\n[B] trailing\n[C]\n");
  char name[260];
  ASSERT_TRUE(cfg.GetNextSection(name));
  EXPECT_STREQ(name, "A");
  // A lookup in between leaves the walk where it was.
  int x = 0;
  EXPECT_TRUE(cfg.GetValue(x, "A", "x"));
  EXPECT_EQ(x, 1);
  const char* expected[] = {"Title=x", "B trailing", "C"};
  for (const char* section : expected) {
    ASSERT_TRUE(cfg.GetNextSection(name));
    EXPECT_STREQ(name, section);
  }
  // Once past the last header, the walk returns false.
  EXPECT_FALSE(cfg.GetNextSection(name));
}

}  // namespace
