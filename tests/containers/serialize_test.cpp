/*
 * Checks MvBin's binary form for strings, scalars and the TDArray, TSArray and TDLinkedList
 * containers, both saving and loading. Save runs a writer against a saving stream and returns the
 * file's raw bytes. OpenLoading puts given bytes in a file and opens a loading stream over them.
 * The same operator<< and Serialize calls save or load depending on how the stream was opened, so
 * each test reads back in the order it wrote. Loading tests check exact layouts, the error flag,
 * and that corrupt or cut input leaves every container either empty or whole.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "containers/MvString.h"
#include "containers/TArray.h"
#include "containers/TLinkedList.h"
#include "containers/TempLogFixture.h"
#include "core/MvBin.h"

namespace {

class SerializeTest : public TempLogFixture {
protected:
  // The bytes that write produces through a saving stream.
  template <class Write>
  std::string Save(Write write) {
    MvBin bin;
    // EXPECT is not fatal, so a failed Open is recorded and the writer still runs.
    EXPECT_TRUE(bin.Open("saved.bin", 0x1001010));
    write(bin);
    EXPECT_TRUE(bin.IsOK());
    bin.Close();
    return ReadFile("saved.bin");
  }

  // Opens a loading stream over the given bytes.
  void OpenLoading(MvBin& bin, const std::string& bytes) {
    WriteFile("load.bin", bytes);
    bin.Loading(false);
    ASSERT_TRUE(bin.Open("load.bin", 0x1001010));
    // An ASSERT inside this void helper returns only from the helper. The calling test goes on
    // with the failure recorded.
    ASSERT_EQ(bin.GetVersion(), 262);
  }
};

// Each int is cast to char, so 0xff gives byte 255. A 0 stays an embedded zero, because
// std::string keeps it.
std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

TEST_F(SerializeTest, StringForms) {
  MvString empty;
  MvString abc("abc");
  // An empty string saves as a 4-byte zero length with no characters and no terminator.
  EXPECT_EQ(Save([&](MvBin& b) { b << empty; }), Bytes({0, 0, 0, 0}));
  // A non-empty string saves as its little-endian length, then the characters, then a zero: 4 + 3
  // + 1 = 8 bytes for "abc".
  EXPECT_EQ(Save([&](MvBin& b) { b << abc; }), Bytes({3, 0, 0, 0, 'a', 'b', 'c', 0}));

  MvBin bin;
  OpenLoading(bin, Bytes({0, 0, 0, 0, 3, 0, 0, 0, 'a', 'b', 'c', 0}));
  MvString first("old");
  MvString second;
  // Loading the empty form into "old" clears it to length 0 with no buffer.
  bin << first << second;
  EXPECT_TRUE(bin.IsOK());
  EXPECT_EQ(first.GetLength(), 0);
  EXPECT_EQ(first.c_str(), nullptr);
  ASSERT_EQ(second.GetLength(), 3);
  EXPECT_STREQ(second.c_str(), "abc");
}

TEST_F(SerializeTest, StoredTerminatorIsNotTrusted) {
  MvBin bin;
  // The byte after "hi" is 'X', not zero. Loading still succeeds, and index 2 of the loaded string
  // holds '\0', not the stored 'X'.
  OpenLoading(bin, Bytes({2, 0, 0, 0, 'h', 'i', 'X'}));
  MvString s;
  bin << s;
  EXPECT_TRUE(bin.IsOK());
  ASSERT_EQ(s.GetLength(), 2);
  EXPECT_EQ(s.c_str()[2], '\0');
  EXPECT_STREQ(s.c_str(), "hi");
}

TEST_F(SerializeTest, ScalarRoundTrip) {
  bool yes = true, no = false;
  char c = 'q';
  int8_t i8 = -5;
  uint8_t u8 = 250;
  int16_t i16 = -12345;
  uint16_t u16 = 54321;
  int32_t i32 = -123456789;
  uint32_t u32 = 4000000000u;
  float f = -1.25f;
  const std::string bytes = Save([&](MvBin& b) { b << yes << no << c << i8 << u8 << i16 << u16 << i32 << u32 << f; });
  // Sizes are 1 byte each for bool, char and the 8-bit types, 2 for the 16-bit types, and 4 for
  // the 32-bit types and float: 21 bytes in all.
  EXPECT_EQ(bytes.size(), 1u + 1 + 1 + 1 + 1 + 2 + 2 + 4 + 4 + 4);
  EXPECT_EQ(bytes.substr(0, 2), Bytes({1, 0}));
  // Two bools, the char, int8 and uint8 fill bytes 0-4 and int16 fills 5-6, so uint16 starts at
  // offset 7. 54321 is 0xD431.
  EXPECT_EQ(bytes.substr(7, 2), Bytes({0x31, 0xd4}));  // 54321 little-endian

  MvBin bin;
  OpenLoading(bin, bytes);
  // Each target starts different from the value it should receive, so a load that leaves it
  // untouched fails.
  bool yes2 = false, no2 = true;
  char c2 = 0;
  int8_t i82 = 0;
  uint8_t u82 = 0;
  int16_t i162 = 0;
  uint16_t u162 = 0;
  int32_t i322 = 0;
  uint32_t u322 = 0;
  float f2 = 0;
  bin << yes2 << no2 << c2 << i82 << u82 << i162 << u162 << i322 << u322 << f2;
  EXPECT_TRUE(bin.IsOK());
  EXPECT_TRUE(yes2);
  EXPECT_FALSE(no2);
  EXPECT_EQ(c2, 'q');
  EXPECT_EQ(i82, -5);
  EXPECT_EQ(u82, 250);
  EXPECT_EQ(i162, -12345);
  EXPECT_EQ(u162, 54321);
  EXPECT_EQ(i322, -123456789);
  EXPECT_EQ(u322, 4000000000u);
  EXPECT_EQ(f2, -1.25f);
}

TEST_F(SerializeTest, AnyNonZeroByteReadsAsTrue) {
  MvBin bin;
  // Bytes 7 and 0xff both load as true and 0 loads as false.
  OpenLoading(bin, Bytes({7, 0, 0xff}));
  bool a = false, b = true, c = false;
  bin << a << b << c;
  EXPECT_TRUE(a);
  EXPECT_FALSE(b);
  EXPECT_TRUE(c);
}

TEST_F(SerializeTest, DynamicArrayWritesEveryZeroedSlot) {
  TDArray<int> a;
  a.Add(11);
  a.Add(12);  // capacity 3
  a.Add(13);
  a.Add(14);  // capacity 7
  TDArray<int> one;
  one.Grow(3);
  one.Add(5);
  // The array form is capacity, count, then every slot up to capacity, unused ones as zeros.
  // Grow(3) plus one Add gives 3, 1, 5, 0, 0: 20 bytes.
  EXPECT_EQ(Save([&](MvBin& b) { one.Serialize(b); }), Le32(3) + Le32(1) + Le32(5) + Le32(0) + Le32(0));
  TDArray<int> empty;
  // An empty array saves capacity 0 and count 0: 8 zero bytes.
  EXPECT_EQ(Save([&](MvBin& b) { empty.Serialize(b); }), std::string(8, '\0'));
  const std::string bytes = Save([&](MvBin& b) { a.Serialize(b); });
  // Capacity 7 holds four values and three zero slots, giving 2 + 7 words = 36 bytes.
  EXPECT_EQ(bytes, Le32(7) + Le32(4) + Le32(11) + Le32(12) + Le32(13) + Le32(14) + Le32(0) + Le32(0) + Le32(0));

  MvBin bin;
  // Three archives in a row: the Grow(3) array, the capacity-7 array, then an empty one. Each is
  // loaded into the same array.
  OpenLoading(bin, Le32(3) + Le32(1) + Le32(5) + Le32(0) + Le32(0) + bytes + std::string(8, '\0'));
  TDArray<int> loaded;
  loaded.Add(99);
  loaded.Serialize(bin);
  // Loading replaces the earlier 99 and takes its capacity from the file, not from the count.
  EXPECT_EQ(loaded.GetCapacity(), 3);
  EXPECT_EQ(loaded.GetCount(), 1);
  EXPECT_EQ(loaded[0], 5);
  loaded.Serialize(bin);
  EXPECT_EQ(loaded.GetCapacity(), 7);
  EXPECT_EQ(loaded.GetCount(), 4);
  EXPECT_EQ(loaded[3], 14);
  // The empty archive shrinks the array back to capacity 0.
  loaded.Serialize(bin);
  EXPECT_EQ(loaded.GetCapacity(), 0);
  EXPECT_EQ(loaded.GetCount(), 0);
  EXPECT_TRUE(bin.IsOK());
  // Zero bytes left shows every zero slot was read, not skipped.
  EXPECT_EQ(bin.BytesLeft(), 0);
}

TEST_F(SerializeTest, NestedContainersRoundTrip) {
  TDArray<MvString> names;
  names.Add(MvString("one"));
  names.Add(MvString());
  names.Add(MvString("three"));
  // Slot 1 is never set; the load below expects it back as 0.
  TSArray<float> fixed(3);
  fixed[0] = 1.5f;
  fixed[2] = -2.0f;
  TDLinkedList<int> list;
  list.AddTail(4);
  list.AddTail(-5);
  TDLinkedList<MvString> words;
  words.AddTail(MvString("w"));
  TSArray<bool> flags(2);
  flags[1] = true;

  // A list saves only its count and values, with no capacity: 3 words.
  EXPECT_EQ(Save([&](MvBin& b) { list.Serialize(b); }), Le32(2) + Le32(4) + Le32(-5));
  // A fixed array of 3 floats saves a 4-byte size and three 4-byte values: 16 bytes.
  EXPECT_EQ(Save([&](MvBin& b) { fixed.Serialize(b); }).size(), 16u);
  const std::string bytes = Save([&](MvBin& b) {
    names.Serialize(b);
    fixed.Serialize(b);
    list.Serialize(b);
    words.Serialize(b);
    flags.Serialize(b);
  });

  MvBin bin;
  OpenLoading(bin, bytes);
  TDArray<MvString> names2;
  // The target starts at size 9; loading resizes it to the saved size of 3.
  TSArray<float> fixed2(9);
  TDLinkedList<int> list2;
  // The preloaded 100 must be gone after loading, leaving only the two saved values.
  list2.AddTail(100);
  TDLinkedList<MvString> words2;
  TSArray<bool> flags2;
  names2.Serialize(bin);
  fixed2.Serialize(bin);
  list2.Serialize(bin);
  words2.Serialize(bin);
  flags2.Serialize(bin);
  EXPECT_TRUE(bin.IsOK());
  EXPECT_EQ(bin.BytesLeft(), 0);
  ASSERT_EQ(names2.GetCount(), 3);
  EXPECT_EQ(names2.GetCapacity(), names.GetCapacity());
  EXPECT_EQ(names2[0], MvString("one"));
  // The empty MvString in the middle slot loads with no buffer.
  EXPECT_EQ(names2[1].c_str(), nullptr);
  EXPECT_EQ(names2[2], MvString("three"));
  ASSERT_EQ(fixed2.GetSize(), 3);
  EXPECT_EQ(fixed2[0], 1.5f);
  EXPECT_EQ(fixed2[1], 0.0f);
  EXPECT_EQ(fixed2[2], -2.0f);
  ASSERT_EQ(list2.GetCount(), 2);
  EXPECT_EQ(list2[0], 4);
  EXPECT_EQ(list2[1], -5);
  EXPECT_EQ(list2.GetTail()->value, -5);
  // The tail's prev pointing at the head shows the links are rebuilt, not just the values.
  EXPECT_EQ(list2.GetTail()->prev, list2.GetHead());
  ASSERT_EQ(words2.GetCount(), 1);
  EXPECT_EQ(words2[0], MvString("w"));
  ASSERT_EQ(flags2.GetSize(), 2);
  EXPECT_FALSE(flags2[0]);
  EXPECT_TRUE(flags2[1]);
  EXPECT_TRUE(LogLines().empty());
}

// Containers far longer than a first reservation load whole: storage grows
// with the elements read, and ends at exactly the saved capacity or size.
TEST_F(SerializeTest, LongContainersLoadWhole) {
  TDArray<int32_t> numbers;
  for (int i = 0; i < 100000; ++i) numbers.Add(i * 7 - 3);
  TDArray<MvString> names;
  for (int i = 0; i < 20000; ++i) names.Add(MvString(("n" + std::to_string(i)).c_str()));
  TSArray<uint16_t> shorts(70001);
  shorts[70000] = 65535;
  const std::string longText(200000, 'x');
  MvString text(longText.c_str());
  const std::string bytes = Save([&](MvBin& b) {
    numbers.Serialize(b);
    names.Serialize(b);
    shorts.Serialize(b);
    b << text;
  });

  MvBin bin;
  OpenLoading(bin, bytes);
  TDArray<int32_t> numbers2;
  TDArray<MvString> names2;
  TSArray<uint16_t> shorts2;
  MvString text2;
  numbers2.Serialize(bin);
  names2.Serialize(bin);
  shorts2.Serialize(bin);
  bin << text2;
  EXPECT_TRUE(bin.IsOK());
  EXPECT_EQ(bin.BytesLeft(), 0);
  ASSERT_EQ(numbers2.GetCount(), 100000);
  // Capacity as well as count matches the saved array, so growth while loading ends at the saved
  // size.
  EXPECT_EQ(numbers2.GetCapacity(), numbers.GetCapacity());
  EXPECT_EQ(numbers2[0], -3);
  EXPECT_EQ(numbers2[99999], 99999 * 7 - 3);
  ASSERT_EQ(names2.GetCount(), 20000);
  EXPECT_EQ(names2.GetCapacity(), names.GetCapacity());
  EXPECT_EQ(names2[19999], MvString("n19999"));
  ASSERT_EQ(shorts2.GetSize(), 70001);
  EXPECT_EQ(shorts2[70000], 65535);
  // An unset slot of the fixed array comes back as zero.
  EXPECT_EQ(shorts2[69999], 0);
  EXPECT_EQ(text2, text);
  EXPECT_TRUE(LogLines().empty());
}

// No string of the system holds a zero character: a zero among the stored
// characters means the length lies, as it does where a sparse file's hole
// (read as zeros) lies under it. The string is refused there, after its
// first chunk, whatever the length claims.
TEST_F(SerializeTest, AZeroAmongTheCharactersRefusesTheString) {
  const struct {
    const char* what;
    std::string bytes;
    uintmax_t size;
  } cases[] = {
      {"a zero inside", Le32(5) + "ab" + std::string(1, '\0') + "cd" + std::string(1, '\0'), 0},
      {"a zero first", Le32(2) + std::string(3, '\0'), 0},
      {"a length of 200,000,000 over a hole", Le32(200000000) + "abc", uintmax_t{200000000} + 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile("load.bin", c.bytes);
    // resize_file pads with zeros. The 7-byte file grows to 200000005 bytes: 4 length bytes,
    // 200000000 characters and a terminator. The length therefore fits the data, and only the
    // zeros can refuse it.
    if (c.size > 0) std::filesystem::resize_file("load.bin", c.size);
    MvBin bin;
    bin.Loading(false);
    ASSERT_TRUE(bin.Open("load.bin", 0x1001010));
    MvString s("old");
    bin << s;
    EXPECT_FALSE(bin.IsOK());
    // The refused string is cleared to no buffer, not left as "old".
    EXPECT_EQ(s.GetLength(), 0);
    EXPECT_EQ(s.c_str(), nullptr);
    // Only the first chunk of the hole was read.
    if (c.size > 0) {
      // At most the 4 length bytes and one 64 KiB chunk are consumed: 200000005 - 4 - 65536 =
      // 199934465 bytes must remain.
      EXPECT_GE(bin.BytesLeft(), static_cast<int64_t>(c.size) - 4 - 64 * 1024);
    }
  }
}

struct CorruptCase {
  const char* what;
  std::string bytes;
};

// Each archive holds an impossible length or count; loading it must set the
// error flag, leave the container empty and read nothing more.
TEST_F(SerializeTest, CorruptLengthsAreRefused) {
  // Three known ints follow each bad field, so reading past a refusal would find data.
  const std::string tail = Le32(1) + Le32(2) + Le32(3);
  // Lengths of -1, INT_MAX, 1000 over 3 bytes, and 3 with no terminator byte after the characters.
  const CorruptCase strings[] = {
      {"negative length", Le32(-1) + tail},
      {"length beyond the data", Le32(1000) + "abc"},
      {"largest length", Le32(INT_MAX) + tail},
      {"terminator missing", Le32(3) + "abc"},
  };
  for (const CorruptCase& c : strings) {
    SCOPED_TRACE(c.what);
    MvBin bin;
    OpenLoading(bin, c.bytes);
    MvString s("old");
    bin << s;
    EXPECT_FALSE(bin.IsOK());
    EXPECT_EQ(s.GetLength(), 0);
    EXPECT_EQ(s.c_str(), nullptr);
    int32_t after = 55;
    bin << after;
    // Had reading gone on, after would be 1, the first word of the tail. 0 shows that a read on a
    // failed stream zeroes its target.
    EXPECT_EQ(after, 0);  // nothing more is read after an error
  }

  // Capacity 4 with count 1 needs 4 slots, 16 bytes, but only the 12-byte tail remains.
  const CorruptCase arrays[] = {
      {"negative capacity", Le32(-3) + Le32(0) + tail},
      {"negative count", Le32(3) + Le32(-1) + tail},
      {"count above capacity", Le32(2) + Le32(3) + tail},
      {"huge capacity", Le32(INT_MAX) + Le32(1) + tail},
      {"capacity beyond the data", Le32(4) + Le32(1) + tail},
  };
  for (const CorruptCase& c : arrays) {
    SCOPED_TRACE(c.what);
    MvBin bin;
    OpenLoading(bin, c.bytes);
    TDArray<int> a;
    // The array holds one element beforehand; every refusal must clear it to count and capacity 0.
    a.Add(1);
    a.Serialize(bin);
    EXPECT_FALSE(bin.IsOK());
    EXPECT_EQ(a.GetCount(), 0);
    EXPECT_EQ(a.GetCapacity(), 0);
  }

  // Lists and fixed arrays both start with a count, so the same bytes test both. Count 4 needs 16
  // bytes against the 12-byte tail.
  const CorruptCase counts[] = {
      {"negative count", Le32(-1) + tail},
      {"huge count", Le32(0x40000000) + tail},
      {"count beyond the data", Le32(4) + tail},
  };
  for (const CorruptCase& c : counts) {
    SCOPED_TRACE(c.what);
    {
      MvBin bin;
      OpenLoading(bin, c.bytes);
      TDLinkedList<int> list;
      list.AddTail(1);
      list.Serialize(bin);
      EXPECT_FALSE(bin.IsOK());
      EXPECT_EQ(list.GetCount(), 0);
      EXPECT_EQ(list.GetHead(), nullptr);
    }
    {
      MvBin bin;
      OpenLoading(bin, c.bytes);
      TSArray<int> fixed(2);
      fixed.Serialize(bin);
      EXPECT_FALSE(bin.IsOK());
      EXPECT_EQ(fixed.GetSize(), 0);
    }
  }
  // A list of strings whose count fits the bytes but whose strings do not.
  MvBin bin;
  // Two words are declared. The first, "a", loads, but the second claims 50 characters over "xy".
  // The whole list is emptied, including the word already read.
  OpenLoading(bin, Le32(2) + Le32(1) + "a" + std::string(1, '\0') + Le32(50) + "xy");
  TDLinkedList<MvString> words;
  words.Serialize(bin);
  EXPECT_FALSE(bin.IsOK());
  EXPECT_EQ(words.GetCount(), 0);
}

// A small archive cut after every byte: each prefix must load without a
// crash, report the error and leave every container it reached empty or
// whole.
TEST_F(SerializeTest, ArchiveCutAtEveryByte) {
  MvString text("hello");
  TDArray<int16_t> shorts;
  shorts.Add(1);
  shorts.Add(-2);
  TDLinkedList<MvString> words;
  words.AddTail(MvString("ab"));
  words.AddTail(MvString("c"));
  TSArray<uint8_t> raw(3);
  raw[2] = 9;
  const std::string full = Save([&](MvBin& b) {
    b << text;
    shorts.Serialize(b);
    words.Serialize(b);
    raw.Serialize(b);
  });
  // "hello" is 4 + 5 + 1 = 10. Two int16 at capacity 3 are 4 + 4 + 6 = 14. The words are 4 + (4 +
  // 2 + 1) + (4 + 1 + 1) = 17. The raw bytes are 4 + 3 = 7. Total: 48.
  ASSERT_EQ(full.size(), 10u + 14u + 17u + 7u);

  // Cuts run from 0 to 48 inclusive, 49 prefixes; only the uncut one leaves the stream OK.
  for (size_t cut = 0; cut <= full.size(); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    MvBin bin;
    OpenLoading(bin, full.substr(0, cut));
    MvString text2;
    TDArray<int16_t> shorts2;
    TDLinkedList<MvString> words2;
    TSArray<uint8_t> raw2;
    bin << text2;
    shorts2.Serialize(bin);
    words2.Serialize(bin);
    raw2.Serialize(bin);
    EXPECT_EQ(bin.IsOK(), cut == full.size());
    // Each container must be empty or equal to what was saved, never partly filled.
    EXPECT_TRUE(text2.GetLength() == 0 || text2 == text);
    EXPECT_TRUE(shorts2.GetCount() == 0 || (shorts2.GetCount() == 2 && shorts2[1] == -2));
    EXPECT_TRUE(words2.GetCount() == 0 || (words2.GetCount() == 2 && words2[1] == MvString("c")));
    EXPECT_TRUE(raw2.GetSize() == 0 || (raw2.GetSize() == 3 && raw2[2] == 9));
    if (cut == full.size()) {
      EXPECT_EQ(text2, text);
      EXPECT_EQ(shorts2.GetCount(), 2);
      EXPECT_EQ(words2.GetCount(), 2);
      EXPECT_EQ(raw2.GetSize(), 3);
    }
  }
}

}  // namespace
