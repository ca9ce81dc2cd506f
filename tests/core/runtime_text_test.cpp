/*
 * Checks the runtime's C-string helpers: integer-to-text in any radix, bounded and unbounded
 * append, bounded formatting, character stripping, search and tokenising, sorting, and parsing of
 * leading numbers. Buffers are prefilled with '#' wherever a test must show that a helper wrote
 * its terminator and left the bytes beyond its limit alone.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "core/mvRuntime.h"

TEST(RuntimeText, ItoAWritesEveryRadix) {
  struct Case {
    int value;
    int radix;
    const char* text;
  };
  // Outside radix 10, negative values are written as their 32-bit two's-complement pattern, so -1
  // in hex is ffffffff. A radix outside 2..36 gives an empty string, as the cases for 1 and 37
  // show. INT_MIN covers the one int value that has no positive counterpart.
  const Case cases[] = {
      {0, 10, "0"},
      {-123, 10, "-123"},
      {INT_MIN, 10, "-2147483648"},
      {INT_MAX, 10, "2147483647"},
      {255, 16, "ff"},
      {-1, 16, "ffffffff"},
      {5, 2, "101"},
      {INT_MIN, 2, "10000000000000000000000000000000"},
      {35, 36, "z"},
      {-8, 8, "37777777770"},
      {7, 1, ""},
      {7, 37, ""},
  };
  for (const Case& c : cases) {
    char buffer[40];
    // The '#' fill makes a missing terminator show up as stray characters in the compared string.
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(mvItoA(c.value, buffer, c.radix), buffer);
    EXPECT_STREQ(buffer, c.text) << c.value << " radix " << c.radix;
  }
}

TEST(RuntimeText, BoundedAppendCutsAndTerminates) {
  // The size counts the terminator, so this 8-byte buffer holds at most 7 characters. Appending
  // fghij to abcde keeps only fg, and a later append to the full buffer changes nothing.
  char buffer[8] = "abc";
  EXPECT_EQ(mvStrcatN(buffer, sizeof buffer, "de"), buffer);
  EXPECT_STREQ(buffer, "abcde");
  mvStrcatN(buffer, sizeof buffer, "fghij");
  EXPECT_STREQ(buffer, "abcdefg");
  mvStrcatN(buffer, sizeof buffer, "x");
  EXPECT_STREQ(buffer, "abcdefg");

  // A buffer without a terminator is ended in its last byte.
  char full[4] = {'w', 'x', 'y', 'z'};
  mvStrcatN(full, sizeof full, "more");
  EXPECT_STREQ(full, "wxy");

  // mvStrcat has no bound; the 16-byte buffer is sized for the 12 characters plus the terminator.
  char plain[16] = "Media";
  EXPECT_EQ(mvStrcat(plain, "\\Config"), plain);
  EXPECT_STREQ(plain, "Media\\Config");
}

TEST(RuntimeText, VarArgsFormatsWithinTheBuffer) {
  char buffer[16];
  mvVARARGS(buffer, sizeof buffer, "%s=%d", "Speed", 42);
  EXPECT_STREQ(buffer, "Speed=42");

  // Cut at size characters including the terminator; nothing beyond.
  char guarded[12];
  std::memset(guarded, '#', sizeof guarded);
  mvVARARGS(guarded, 8, "%s", "0123456789");
  EXPECT_STREQ(guarded, "0123456");
  for (int i = 8; i < 12; ++i) EXPECT_EQ(guarded[i], '#');

  // A size of 1 leaves room only for the terminator, so no digit is written and the next byte is
  // untouched.
  char one[2] = {'#', '#'};
  mvVARARGS(one, 1, "%d", 7);
  EXPECT_EQ(one[0], '\0');
  EXPECT_EQ(one[1], '#');
}

TEST(RuntimeText, StripRemovesEveryOccurrence) {
  struct Case {
    const char* in;
    char c;
    const char* out;
  };
  // The edge cases are runs of the character, a string made only of it, an empty input, and '\0'
  // as the character, which leaves the string as it is.
  const Case cases[] = {
      {"a,b,,c,", ',', "abc"}, {"abc", 'x', "abc"}, {"....", '.', ""}, {"", 'a', ""}, {"keep", '\0', "keep"},
  };
  for (const Case& c : cases) {
    char buffer[16];
    std::strcpy(buffer, c.in);
    mvStrStrip(buffer, c.c);
    EXPECT_STREQ(buffer, c.out) << c.in;
  }
}

TEST(RuntimeText, SearchAndTokens) {
  const char* text = "fire_key_big.shader";
  // The match is case-sensitive and returns a pointer into the searched text, 5 characters in,
  // just past fire_.
  EXPECT_EQ(mvStrstr(text, "key"), text + 5);
  EXPECT_EQ(mvStrstr(text, "KEY"), nullptr);

  char list[] = "Spawn(a,b), Door ;Chest";
  std::string tokens;
  // Delimiters split even inside parentheses, and runs such as ", " and " ;" yield no empty
  // tokens. The first call takes the buffer; later calls pass nullptr to continue.
  for (char* t = mvStrtok(list, ",; "); t; t = mvStrtok(nullptr, ",; ")) tokens += std::string(t) + "|";
  EXPECT_EQ(tokens, "Spawn(a|b)|Door|Chest|");
}

TEST(RuntimeText, QSortOrdersWithTheComparison) {
  int values[] = {5, -3, 9, 0, 5, 2};
  mvQSort(values, 6, sizeof values[0], [](const void* a, const void* b) {
    const int x = *static_cast<const int*>(a);
    const int y = *static_cast<const int*>(b);
    // (x > y) - (x < y) gives -1, 0 or 1 without the overflow that x - y could hit on extreme
    // values; the duplicate 5s cover equal elements.
    return (x > y) - (x < y);
  });
  const int sorted[] = {-3, 0, 2, 5, 5, 9};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(values[i], sorted[i]);
}

TEST(RuntimeText, NumbersReadTheLeadingNumberOrNothing) {
  struct Case {
    const char* text;
    bool isInt;
    int intValue;
    bool isFloat;
    float floatValue;
  };
  // Leading blanks are skipped and trailing text is ignored. Out-of-range integers clamp to
  // INT_MAX or INT_MIN, while 1e50 reads as the integer 1 but fails as a float. A sign with no
  // digits after it fails.
  const Case cases[] = {
      {"42", true, 42, true, 42.0f},
      {"  -7xyz", true, -7, true, -7.0f},
      {"+3.5", true, 3, true, 3.5f},
      {"99999999999", true, INT_MAX, true, 99999999999.0f},
      {"-99999999999", true, INT_MIN, true, -99999999999.0f},
      {"abc", false, 0, false, 0.0f},
      {"", false, 0, false, 0.0f},
      {"-", false, 0, false, 0.0f},
      {"+-1", false, 0, false, 0.0f},
      {"1e50", true, 1, false, 0.0f},  // beyond float range
  };
  for (const Case& c : cases) {
    // The sentinels 1234 and 12.5 show that a failed parse leaves the output untouched.
    int i = 1234;
    float f = 12.5f;
    EXPECT_EQ(mvParseInt(c.text, i), c.isInt) << c.text;
    EXPECT_EQ(i, c.isInt ? c.intValue : 1234) << c.text;
    EXPECT_EQ(mvParseFloat(c.text, f), c.isFloat) << c.text;
    EXPECT_FLOAT_EQ(f, c.isFloat ? c.floatValue : 12.5f) << c.text;
  }
  int i = 0;
  float f = 0.0f;
  EXPECT_FALSE(mvParseInt(nullptr, i));
  EXPECT_FALSE(mvParseFloat(nullptr, f));
}
