/*
 * Tests of the growable TDArray and the fixed-size TSArray, run inside TempLogFixture so that
 * every warning they log can be compared exactly through LogLines. They pin the growth rule, what
 * Compact frees, that copies are independent, and the scratch element returned for an out-of-range
 * dynamic index. They also pin the lifetimes of class elements, and the process exits of the fixed
 * array and of failed allocations. These exits run as death tests, and their log lines are still
 * found in log.txt afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "containers/MvString.h"
#include "containers/TArray.h"
#include "containers/TempLogFixture.h"

namespace {

class ArrayTest : public TempLogFixture {};

// An element type with a constructor and owned memory, counting live objects.
struct Tracked {
  static int live;
  MvString text;
  Tracked() { ++live; }
  Tracked(const char* t) : text(t) { ++live; }
  Tracked(const Tracked& o) : text(o.text) { ++live; }
  Tracked(Tracked&& o) noexcept : text(std::move(o.text)) { ++live; }
  Tracked& operator=(const Tracked&) = default;
  ~Tracked() { --live; }
};
int Tracked::live = 0;

// Large enough that no allocator can supply 2^30 of them.
struct Huge {
  char bytes[4096];
};

// Capacity grows only when an add finds the array full, to twice the old capacity plus one: 0 to
// 1, 1 to 3, 3 to 7, 7 to 15, 15 to 31. So the 16th add, at index 15, is the first to reach 31.
// Add returns the new element's index.
TEST_F(ArrayTest, GrowthRunsTwiceCapacityPlusOne) {
  TDArray<int> a;
  const int expected[] = {1, 3, 3, 7, 7, 7, 7, 15, 15, 15, 15, 15, 15, 15, 15, 31};
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(a.Add(i * 10), i);
    EXPECT_EQ(a.GetCapacity(), expected[i]) << "after " << i + 1 << " adds";
  }
  EXPECT_EQ(a.GetCount(), 16);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(a[i], i * 10);
}

TEST_F(ArrayTest, CompactReleasesTheUnusedSlots) {
  TDArray<int> a;
  for (int i = 0; i < 5; ++i) a.Add(i);
  EXPECT_EQ(a.GetCount(), 5);
  EXPECT_EQ(a.GetCapacity(), 7);
  // Compact shrinks capacity to the count and returns the bytes released: going from 7 slots to 5
  // frees two ints, 8 bytes with a 4-byte int. A second call has nothing left to free and returns
  // 0.
  EXPECT_EQ(a.Compact(), 2 * static_cast<int>(sizeof(int)));
  EXPECT_EQ(a.GetCapacity(), 5);
  EXPECT_EQ(a.Compact(), 0);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(a[i], i);

  TDArray<int> empty;
  EXPECT_EQ(empty.Compact(), 0);
  empty.Add(1);
  // RemoveAll gives up the storage as well as the elements, so capacity returns to 0 rather than
  // staying at 1.
  empty.RemoveAll();
  EXPECT_EQ(empty.GetCapacity(), 0);
  EXPECT_EQ(empty.GetCount(), 0);
}

TEST_F(ArrayTest, CopiesKeepCapacityAndCountAndAreIndependent) {
  TDArray<int> source;
  for (int i = 0; i < 5; ++i) source.Add(i + 1);
  TDArray<int> copy(source);
  EXPECT_EQ(copy.GetCapacity(), 7);
  EXPECT_EQ(copy.GetCount(), 5);
  copy[0] = 99;
  EXPECT_EQ(source[0], 1);

  TDArray<int> assigned;
  assigned.Add(42);
  assigned = source;
  EXPECT_EQ(assigned.GetCapacity(), 7);
  EXPECT_EQ(assigned.GetCount(), 5);
  EXPECT_EQ(assigned[4], 5);

  // Self-assignment through a const reference must leave count and contents intact, so the storage
  // cannot be freed before it is copied from.
  const TDArray<int>& alias = assigned;
  assigned = alias;
  EXPECT_EQ(assigned.GetCount(), 5);
  EXPECT_EQ(assigned[4], 5);
}

TEST_F(ArrayTest, OutOfRangeIndexWarnsAndYieldsAResetScratchElement) {
  TDArray<int> a;
  for (int i = 0; i < 5; ++i) a.Add(7);
  // The reference is to a scratch element, not to slot 5. Each out-of-range access resets it,
  // which is why a[-1] reads 0 after 1234 was written. Each access logs index/count.
  int& scratch = a[5];
  EXPECT_EQ(scratch, 0);
  scratch = 1234;  // must not land in the array
  EXPECT_EQ(a[-1], 0);
  EXPECT_EQ(a.GetCount(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(a[i], 7);
  const std::vector<std::string> expected = {"WARNING: Accessed TDArray out of bounds 5/5",
                                             "WARNING: Accessed TDArray out of bounds -1/5"};
  EXPECT_EQ(LogLines(), expected);

  TDArray<MvString> names;
  // On an empty array the write lands in the scratch element, and the next access resets it, so
  // the name is lost.
  names[0] = MvString("lost");
  EXPECT_EQ(names[0].GetLength(), 0);
}

TEST_F(ArrayTest, ClassElementsSurviveGrowthCopyAndCompact) {
  Tracked::live = 0;
  {
    TDArray<Tracked> a;
    for (int i = 0; i < 20; ++i) a.Add(Tracked(std::to_string(i).c_str()));
    // Live counts every slot of capacity 31, not only the 20 added ones. The temporaries passed to
    // Add are already destroyed at this point.
    EXPECT_EQ(a.GetCapacity(), 31);
    // Every slot holds a live element.
    EXPECT_EQ(Tracked::live, 31);
    // Appending one of the array's own elements while it grows.
    TDArray<Tracked> b;
    b.Add(Tracked("first"));
    // b[0] refers into b's own storage, which this add reallocates from capacity 1 to 3. The value
    // must survive that move.
    b.Add(b[0]);
    EXPECT_EQ(b.GetCapacity(), 3);
    EXPECT_EQ(b[1].text, MvString("first"));

    TDArray<Tracked> copy(a);
    a[0].text = MvString("changed");
    EXPECT_EQ(copy[0].text, MvString("0"));
    // Compact keeps the 20 used elements and gives up the 11 spare slots, so capacity equals the
    // count.
    copy.Compact();
    EXPECT_EQ(copy.GetCapacity(), 20);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(copy[i].text, MvString(std::to_string(i).c_str()));
  }
  // Zero live objects after the scope shows that every slot of every array, spare ones included,
  // was destroyed.
  EXPECT_EQ(Tracked::live, 0);
}

TEST_F(ArrayTest, FixedArrayBasics) {
  TSArray<int> a(3);
  EXPECT_EQ(a.GetSize(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(a[i], 0);
  a[2] = 5;
  TSArray<int> copy(a);
  copy[2] = 6;
  EXPECT_EQ(a[2], 5);
  TSArray<int> assigned(10);
  assigned = a;
  EXPECT_EQ(assigned.GetSize(), 3);
  EXPECT_EQ(assigned[2], 5);
  // SetSize does not carry contents over, so index 2 reads 0 again instead of 5.
  a.SetSize(4);
  EXPECT_EQ(a.GetSize(), 4);
  EXPECT_EQ(a[2], 0);  // contents are not kept
  a.SetSize(0);
  EXPECT_EQ(a.GetSize(), 0);

  TSArray<MvString> names(2);
  names[1] = MvString("x");
  TSArray<MvString> namesCopy(names);
  EXPECT_EQ(namesCopy[1], MvString("x"));
  EXPECT_TRUE(LogLines().empty());
}

using ArrayDeathTest = ArrayTest;

TEST_F(ArrayDeathTest, FixedArrayIndexOutOfRangeEndsTheProcess) {
  TSArray<int> a(3);
  // Unlike TDArray, an out-of-range TSArray index logs the index and the valid range [0-2], then
  // exits with code 1. EXPECT_EXIT runs each case in a child process, yet both lines end up in
  // log.txt.
  EXPECT_EXIT(a[-1] = 1, ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT(a[3] = 1, ::testing::ExitedWithCode(1), "");
  const std::vector<std::string> expected = {"WARNING: Accessed array out of bounds: -1/[0-2]",
                                             "WARNING: Accessed array out of bounds: 3/[0-2]"};
  EXPECT_EQ(LogLines(), expected);
}

TEST_F(ArrayDeathTest, AllocationFailureEndsTheProcess) {
  // 1<<30 elements of 4096 bytes each is a request for 4 TiB, so the allocation fails. Both arrays
  // log the request and exit with code 1. The TSArray line carries a WARNING prefix that the
  // TDArray growth line lacks.
  EXPECT_EXIT(TSArray<Huge> a(1 << 30), ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT(
      {
        TDArray<Huge> a;
        a.Grow(1 << 30);
      },
      ::testing::ExitedWithCode(1), "");
  const std::vector<std::string> expected = {
      "WARNING: Failed to allocate 1073741824 elements of size 4096 bytes each during TSArray construction",
      "Failed to allocate 1073741824 extra elements of size 4096 bytes each during TDArray growth"};
  EXPECT_EQ(LogLines(), expected);
}

}  // namespace
