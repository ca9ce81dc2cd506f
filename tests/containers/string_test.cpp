/*
 * Checks MvString's construction, copying, equality, joining, substrings, Find, Replace, character
 * counting and the bracket-aware comma search, along with the exact warning lines some of them
 * log. An empty MvString holds no buffer, so c_str is null, and Text turns that into an empty
 * std::string. Log output comes from the fixture's LogLines and is compared line by line. GIsDebug
 * controls whether counting on an empty string logs.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "containers/MvString.h"
#include "containers/TempLogFixture.h"

namespace {

// Copies GetLength bytes rather than stopping at a terminator. A null buffer maps to "".
std::string Text(const MvString& s) { return s.c_str() ? std::string(s.c_str(), s.GetLength()) : std::string(); }

class StringTest : public TempLogFixture {};

TEST_F(StringTest, ConstructionFromNullOrEmptyTextHasNoBuffer) {
  // nullptr, "" and the default constructor all give length 0 and a null buffer.
  const MvString fromNull(nullptr);
  const MvString fromEmpty("");
  const MvString byDefault;
  for (const MvString* s : {&fromNull, &fromEmpty, &byDefault}) {
    EXPECT_EQ(s->GetLength(), 0);
    EXPECT_EQ(s->c_str(), nullptr);
  }
}

TEST_F(StringTest, CopiesOwnTheirBuffer) {
  MvString source("abc");
  MvString copy(source);
  MvString assigned;
  assigned = source;
  // Distinct pointers show that copying and assigning allocate their own buffers. Reassigning
  // source at the next step leaves both copies as "abc".
  EXPECT_NE(copy.c_str(), source.c_str());
  EXPECT_NE(assigned.c_str(), source.c_str());
  source = MvString("xyz");
  EXPECT_EQ(Text(copy), "abc");
  EXPECT_EQ(Text(assigned), "abc");
  EXPECT_EQ(copy.c_str()[3], '\0');

  MvString self("self");
  const MvString& alias = self;
  // Self-assignment through an alias must keep the content.
  self = alias;
  EXPECT_EQ(Text(self), "self");
}

TEST_F(StringTest, EqualityComparesLengthAndBytes) {
  // Both sides have length 0 and no buffer, so they compare equal. Comparison is case-sensitive,
  // as the last check shows.
  EXPECT_TRUE(MvString() == MvString(""));
  EXPECT_FALSE(MvString("ab") == MvString("abc"));
  EXPECT_TRUE(MvString("ab") != MvString("abc"));
  EXPECT_TRUE(MvString("abc") == MvString("abc"));
  EXPECT_FALSE(MvString("abc") == MvString("abd"));
  EXPECT_FALSE(MvString("Abc") == MvString("abc"));
}

TEST_F(StringTest, JoiningWithEmptySidesAndItself) {
  MvString s;
  s += MvString("ab");
  EXPECT_EQ(Text(s), "ab");
  s += MvString();
  EXPECT_EQ(Text(s), "ab");
  // Appending a string to itself doubles it to "abab", with the terminator at index 4.
  s += s;
  EXPECT_EQ(Text(s), "abab");
  EXPECT_EQ(s.GetLength(), 4);
  EXPECT_EQ(s.c_str()[4], '\0');
  EXPECT_EQ(Text(MvString("x") + MvString("yz")), "xyz");
  EXPECT_EQ(Text(MvString() + MvString("yz")), "yz");
  EXPECT_EQ(Text(MvString("x") + MvString()), "x");
  // Joining two empty strings allocates nothing.
  EXPECT_EQ((MvString() + MvString()).c_str(), nullptr);
}

struct SubstringCase {
  const char* text;
  int start;
  int grab;
  const char* expected;
  const char* logged;  // null: nothing logged
};

TEST_F(StringTest, SubstringOperatorClipsOrWarns) {
  // Grabs past the end are clipped without a warning, for example (1, INT_MAX) on "abc" gives
  // "bc". A start at or past the length, a negative start, or empty text logs an out-of-bounds
  // line. Negative and zero grabs each log their own line.
  const SubstringCase cases[] = {
      {"abc", 0, 5, "abc", nullptr},
      {"abc", 1, 1, "b", nullptr},
      {"abc", 1, INT_MAX, "bc", nullptr},
      {"abc", 3, 1, "",
       "WARNING: MvStringT operator() accessed substring out of bounds: iStartIDX = 3, iAbsGrabLen = 1, iLen = 3"},
      {"abc", -1, 2, "",
       "WARNING: MvStringT operator() accessed substring out of bounds: iStartIDX = -1, iAbsGrabLen = 2, iLen = 3"},
      {"", 0, 1, "",
       "WARNING: MvStringT operator() accessed substring out of bounds: iStartIDX = 0, iAbsGrabLen = 1, iLen = 0"},
      {"abc", 1, -1, "", "WARNING: MvStringT operator() accessed zero/negative length substring"},
      {"abc", 1, 0, "", "WARNING: Retrieved null substring!"},
  };
  for (const SubstringCase& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.start) + " " + std::to_string(c.grab));
    const size_t before = LogLines().size();
    const MvString piece = MvString(c.text)(c.start, c.grab);
    EXPECT_EQ(Text(piece), c.expected);
    const std::vector<std::string> lines = LogLines();
    if (c.logged) {
      ASSERT_EQ(lines.size(), before + 1);
      EXPECT_EQ(lines.back(), c.logged);
      // Every case that warns returns a string with no buffer.
      EXPECT_EQ(piece.c_str(), nullptr);
    } else {
      EXPECT_EQ(lines.size(), before);
    }
  }
}

TEST_F(StringTest, SubStringIsInclusiveAndAcceptsTheTerminatorPosition) {
  const MvString abc("abc");
  MvString out("old");
  // Start and end are inclusive indices; an end below the start yields an empty result and still
  // succeeds.
  EXPECT_TRUE(abc.SubString(out, 1, 0));
  EXPECT_EQ(out.GetLength(), 0);
  EXPECT_TRUE(LogLines().empty());

  out = MvString("old");
  // An end of 4, past the terminator position of "abc", fails and empties out; a negative start
  // also fails.
  EXPECT_FALSE(abc.SubString(out, 0, 4));
  EXPECT_EQ(out.GetLength(), 0);
  EXPECT_FALSE(abc.SubString(out, -1, 1));

  EXPECT_TRUE(abc.SubString(out, 1, 2));
  EXPECT_EQ(Text(out), "bc");
  EXPECT_TRUE(LogLines().empty());

  // End 3 is the terminator position of "abc". It is accepted and gives "abc", yet the operator()
  // out-of-bounds line with start 3 and length 1 is logged.
  EXPECT_TRUE(abc.SubString(out, 0, 3));
  EXPECT_EQ(Text(out), "abc");
  const std::vector<std::string> expected = {
      "WARNING: MvStringT operator() accessed substring out of bounds: iStartIDX = 3, iAbsGrabLen = 1, iLen = 3"};
  EXPECT_EQ(LogLines(), expected);

  MvString self("hello");
  // The source may also be the output: "hello" from 1 to 3 becomes "ell".
  EXPECT_TRUE(self.SubString(self, 1, 3));
  EXPECT_EQ(Text(self), "ell");
}

struct FindCase {
  const char* text;
  const char* sub;
  int start;
  int expected;
};

TEST_F(StringTest, FindTable) {
  // Returns the index of the match or -1. An empty needle matches at the start, even on empty
  // text. A start past the last match position or negative gives -1. Matches may overlap, so "aa"
  // in "aaa" from 1 is found at 1.
  const FindCase cases[] = {
      {"abc", "c", 0, 2},   {"abc", "abcd", 0, -1}, {"abc", "a", 4, -1}, {"abc", "a", -1, -1},
      {"abcabc", "bc", 2, 4}, {"abc", "", 2, 2},    {"", "a", 0, -1},    {"", "", 0, 0},
      {"abc", "abc", 0, 0}, {"abc", "c", 3, -1},   {"aaa", "aa", 1, 1},
  };
  for (const FindCase& c : cases) {
    EXPECT_EQ(MvString(c.text).Find(MvString(c.sub), c.start), c.expected)
        << c.text << " / " << c.sub << " from " << c.start;
  }
}

TEST_F(StringTest, ReplaceChangesOnlyTheFirstOccurrence) {
  MvString out("untouched");
  // Only the first "b" of "abcb" becomes "XY".
  EXPECT_TRUE(MvString("abcb").Replace("b", "XY", out));
  EXPECT_EQ(Text(out), "aXYcb");

  out = MvString("untouched");
  // With no match, Replace returns false and leaves out untouched.
  EXPECT_FALSE(MvString("abcb").Replace("q", "XY", out));
  EXPECT_EQ(Text(out), "untouched");

  // Replacing the whole text with "" gives no buffer.
  EXPECT_TRUE(MvString("abc").Replace("abc", "", out));
  EXPECT_EQ(out.GetLength(), 0);
  EXPECT_EQ(out.c_str(), nullptr);
  EXPECT_TRUE(MvString("abc").Replace("c", "de", out));
  EXPECT_EQ(Text(out), "abde");
  EXPECT_TRUE(LogLines().empty());

  // Callers replace every occurrence by repeating on the same string.
  MvString all("a.b.c");
  // Each call replaces the first remaining '.': "a.b.c" takes two rounds, and the third call
  // returns false.
  int rounds = 0;
  while (all.Replace(".", "\\", all)) ++rounds;
  EXPECT_EQ(rounds, 2);
  EXPECT_EQ(Text(all), "a\\b\\c");
}

TEST_F(StringTest, NumOccurCountsTheTerminatorPosition) {
  EXPECT_EQ(MvString("aa").NumOccur('a'), 2);
  // Counting '\0' on "abc" gives 1 because the scan includes the terminator.
  EXPECT_EQ(MvString("abc").NumOccur('\0'), 1);
  EXPECT_EQ(MvString("abc").NumOccurOutsideBrackets('\0'), 1);
  EXPECT_EQ(MvString("abc").NumOccur('z'), 0);
}

TEST_F(StringTest, CountingOnAnEmptyStringLogsOnlyInDebug) {
  // Outside debug, counting on an empty string returns 0 silently; with GIsDebug set, each call
  // logs one warning.
  EXPECT_EQ(MvString().NumOccur('a'), 0);
  EXPECT_EQ(MvString().NumOccurOutsideBrackets(','), 0);
  EXPECT_TRUE(LogLines().empty());

  GIsDebug = true;
  EXPECT_EQ(MvString().NumOccur('a'), 0);
  EXPECT_EQ(MvString().NumOccurOutsideBrackets(','), 0);
  const std::vector<std::string> expected = {
      "WARNING: MvString::NumOccur(...) called on an empty sring",
      "WARNING: MvString::NumOccurOutsideBrackets(...) called on an empty sring"};
  EXPECT_EQ(LogLines(), expected);
}

TEST_F(StringTest, SeparatorsOutsideBrackets) {
  // The comma at index 3 is inside the brackets; only the one at 6 is at depth 0.
  const MvString list("a(b,c),d");
  EXPECT_EQ(list.NumOccurOutsideBrackets(','), 1);
  EXPECT_EQ(list.FindNextCommaOutsideBrackets(0), 6);
  // The depth is counted from the start of the text, not from start.
  EXPECT_EQ(list.FindNextCommaOutsideBrackets(3), 6);
  EXPECT_EQ(list.FindNextCommaOutsideBrackets(7), -1);
  EXPECT_EQ(MvString("a,b,").FindNextCommaOutsideBrackets(2), 3);
  // A start of -1 or 5, past the length 4 of "a,b,", returns -1.
  EXPECT_EQ(MvString("a,b,").FindNextCommaOutsideBrackets(-1), -1);
  EXPECT_EQ(MvString("a,b,").FindNextCommaOutsideBrackets(5), -1);
  // Adding one to the top-level comma count gives the number of arguments: two here.
  EXPECT_EQ(MvString("Spawn(a,b),c").NumOccurOutsideBrackets(',') + 1, 2);
  // An unbalanced ")" leaves the depth negative: later commas do not count.
  EXPECT_EQ(MvString("a),b,c").NumOccurOutsideBrackets(','), 0);
  EXPECT_EQ(MvString("a),b").FindNextCommaOutsideBrackets(0), -1);
  // A character is tested before it changes the depth.
  EXPECT_EQ(MvString("(a)(b)").NumOccurOutsideBrackets('('), 2);
  EXPECT_EQ(MvString("(a)(b)").NumOccurOutsideBrackets(')'), 0);
}

}  // namespace
