/*
 * Tests of the doubly linked TDLinkedList, of the 97-bucket THashTable built on it, and of
 * mvClamp, mvMin and mvMax. The list tests run in TempLogFixture so that out-of-range warnings can
 * be compared exactly. They walk the links both ways to catch a next or prev pointer left stale
 * after a removal. The hash tests pin the bucket function to hand-worked values and to a
 * step-by-step reference over thousands of generated names.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "containers/MvString.h"
#include "containers/THashTable.h"
#include "containers/TLinkedList.h"
#include "containers/TempLogFixture.h"
#include "containers/mvValue.h"

namespace {

class ListTest : public TempLogFixture {};

std::vector<int> Forward(const TDLinkedList<int>& list) {
  std::vector<int> values;
  for (const TDLinkedListNode<int>* n = list.GetHead(); n; n = n->next) values.push_back(n->value);
  return values;
}

// Walks prev from the tail and inserts each value at the front, so on consistent links it returns
// the same order as Forward. A different result means a prev pointer was not relinked.
std::vector<int> Backward(const TDLinkedList<int>& list) {
  std::vector<int> values;
  for (const TDLinkedListNode<int>* n = list.GetTail(); n; n = n->prev) values.insert(values.begin(), n->value);
  return values;
}

TEST_F(ListTest, RemoveByValueRelinksBothDirections) {
  TDLinkedList<int> list;
  list.AddTail(1);
  list.AddTail(2);
  list.AddTail(3);
  // Removing the middle node must relink both 1's next and 3's prev, and the two walks check both.
  list.Remove(2);
  EXPECT_EQ(list.GetCount(), 2);
  EXPECT_EQ(Forward(list), (std::vector<int>{1, 3}));
  EXPECT_EQ(Backward(list), (std::vector<int>{1, 3}));
  list.Remove(7);  // not present: nothing happens
  EXPECT_EQ(list.GetCount(), 2);
  list.Remove(1);
  EXPECT_EQ(Forward(list), (std::vector<int>{3}));
  // With one node left, head and tail are the same node.
  EXPECT_EQ(list.GetHead(), list.GetTail());
  list.Remove(3);
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(list.GetHead(), nullptr);
  EXPECT_EQ(list.GetTail(), nullptr);
}

TEST_F(ListTest, RemoveByNodeAtHeadMiddleAndTail) {
  TDLinkedList<int> list;
  for (int i = 1; i <= 5; ++i) list.AddTail(i);
  list.Remove(list.GetHead());
  list.Remove(list.GetTail());
  // After removing the head and the tail of 1..5 the list is 2,3,4, so the head's next is the
  // middle value 3.
  list.Remove(list.GetHead()->next);
  EXPECT_EQ(Forward(list), (std::vector<int>{2, 4}));
  EXPECT_EQ(Backward(list), (std::vector<int>{2, 4}));
  EXPECT_TRUE(list.Contains(4));
  EXPECT_FALSE(list.Contains(3));
  list.RemoveAll();
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(list.GetHead(), nullptr);
}

TEST_F(ListTest, RemoveTakesOnlyTheFirstEqualValue) {
  TDLinkedList<MvString> list;
  list.AddTail(MvString("a"));
  list.AddTail(MvString("b"));
  list.AddTail(MvString("a"));
  // Remove by value stops at the first match from the head, leaving the later duplicate in place.
  list.Remove(MvString("a"));
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list[0], MvString("b"));
  EXPECT_EQ(list[1], MvString("a"));
}

TEST_F(ListTest, CopiesAreIndependent) {
  TDLinkedList<int> source;
  source.AddTail(1);
  source.AddTail(2);
  source.AddTail(3);
  {
    TDLinkedList<int> copy(source);
    EXPECT_EQ(copy.GetCount(), 3);
    // Distinct head and tail nodes show that the copy holds its own nodes rather than sharing the
    // source's.
    EXPECT_NE(copy.GetHead(), source.GetHead());
    EXPECT_NE(copy.GetTail(), source.GetTail());
    copy[1] = 20;
    copy.Remove(3);
    TDLinkedList<int> assigned;
    assigned.AddTail(9);
    assigned = copy;
    EXPECT_EQ(Forward(assigned), (std::vector<int>{1, 20}));
    const TDLinkedList<int>& alias = assigned;
    assigned = alias;
    EXPECT_EQ(Forward(assigned), (std::vector<int>{1, 20}));
  }
  EXPECT_EQ(Forward(source), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(Backward(source), (std::vector<int>{1, 2, 3}));
}

TEST_F(ListTest, OutOfRangeIndexNeverLeavesTheList) {
  TDLinkedList<int> list;
  // Indexing an empty list returns the scratch value instead of following a null head. Each
  // out-of-range access logs index/count.
  EXPECT_EQ(list[0], 0);  // empty list: scratch value, no null access
  list.AddTail(5);
  list.AddTail(6);
  EXPECT_EQ(list[-1], 5);  // a negative index yields the head's value
  int& past = list[2];
  EXPECT_EQ(past, 0);  // past the end: scratch, not the tail
  // Writing through the scratch reference leaves the list's nodes unchanged.
  past = 77;
  EXPECT_EQ(Forward(list), (std::vector<int>{5, 6}));
  EXPECT_EQ(list[1], 6);
  const std::vector<std::string> expected = {"WARNING: Accessed TDLinkedList out of bounds 0/0",
                                             "WARNING: Accessed TDLinkedList out of bounds -1/2",
                                             "WARNING: Accessed TDLinkedList out of bounds 2/2"};
  EXPECT_EQ(LogLines(), expected);
}

TEST_F(ListTest, NewNodesHoldAZeroValueAndNullLinks) {
  TDLinkedListNode<int> node;
  EXPECT_EQ(node.value, 0);
  EXPECT_EQ(node.next, nullptr);
  EXPECT_EQ(node.prev, nullptr);
}

TEST(HashTable, BucketsOfNames) {
  THashTable<int> table;
  // The table has 97 buckets, and Hash returns 0 for both an empty name and a null one.
  EXPECT_EQ(table.GetBuckets().GetSize(), 97);
  EXPECT_EQ(table.Hash(""), 0);
  EXPECT_EQ(table.Hash(nullptr), 0);
  EXPECT_EQ(table.Hash("A"), 65);
  // Worked example: 'A' gives h = 65, and the multiplier becomes 31415*27183 mod 96 = 57. Then 'B'
  // gives (57*65 + 66) mod 97 = 3771 mod 97 = 85.
  EXPECT_EQ(table.Hash("AB"), 85);
  EXPECT_EQ(table.Hash("\x80"), 66);  // -128 mod 97 + 97: characters are signed bytes
  EXPECT_EQ(table.Hash("\xff"), 96);
  EXPECT_EQ(table.Hash("a"), 97 % 97);
  // Every character code from a one-letter name, and longer names, stay in range.
  for (int c = 1; c < 256; ++c) {
    const char name[2] = {static_cast<char>(c), 0};
    const int h = table.Hash(name);
    ASSERT_GE(h, 0);
    ASSERT_LT(h, 97);
    const int signedCode = static_cast<signed char>(c);
    // For a one-character name the hash is that signed byte reduced into 0..96, so bytes 128 to
    // 255 map through negative codes.
    EXPECT_EQ(h, ((signedCode % 97) + 97) % 97);
  }
  for (const char* name : {"MvKRNGame", "ShaderDefault", "\xfe\xfd\xfc\x80zz", "MUTPoison(0.5)"}) {
    const int h = table.Hash(name);
    EXPECT_GE(h, 0);
    EXPECT_LT(h, 97);
  }
}

// The bucket hash written out step by step in 32-bit arithmetic.
int ReferenceHash(const std::string& name) {
  // After the first step a stays below 96 and h lies within ±96, so no product overflows int. C++
  // % keeps the sign, so h may be negative part-way through. Only the final value is lifted by 97,
  // and Hash must match that exactly.
  if (name.empty()) return 0;
  const int m = 97;
  int h = 0;
  int a = 31415;
  for (char c : name) {
    h = (a * h + static_cast<signed char>(c)) % m;
    a = (a * 27183) % (m - 1);
  }
  return h < 0 ? h + m : h;
}

TEST(HashTable, MatchesTheStepByStepHashOnManyNames) {
  THashTable<int> table;
  unsigned int seed = 12345;
  for (int n = 0; n < 5000; ++n) {
    std::string name;
    const int length = 1 + n % 40;
    for (int i = 0; i < length; ++i) {
      // A fixed-seed linear congruential step makes the 5000 names, 1 to 40 characters long,
      // identical on every run. Its third byte supplies each character.
      seed = seed * 1103515245u + 12345u;
      char c = static_cast<char>((seed >> 16) & 0xff);
      // A zero byte would end the C string early, so it is replaced to keep name.c_str() and name
      // the same text.
      if (c == 0) c = 'x';
      name.push_back(c);
    }
    ASSERT_EQ(table.Hash(name.c_str()), ReferenceHash(name)) << "name " << n;
  }
  EXPECT_EQ(table.Hash("MvKRNGameStatePlaying"), ReferenceHash("MvKRNGameStatePlaying"));
}

TEST(HashTable, BucketsHoldInsertedEntriesAndCopy) {
  THashTable<MvString> table;
  table.GetBucket("AB").AddTail(MvString("AB"));
  table.GetBucket("A").AddTail(MvString("A"));
  // GetBucket returns the list at index Hash(name), which is 85 for "AB" as worked out above.
  EXPECT_EQ(&table.GetBucket("AB"), &table.GetBuckets()[85]);
  EXPECT_TRUE(table.GetBucket("A").Contains(MvString("A")));
  EXPECT_FALSE(table.GetBucket("A").Contains(MvString("AB")));

  // The copy owns its own bucket lists: clearing one of its buckets leaves the source's intact.
  // Assigning it back then replaces the source's contents.
  THashTable<MvString> copy(table);
  copy.GetBucket("A").RemoveAll();
  EXPECT_EQ(table.GetBucket("A").GetCount(), 1);
  EXPECT_EQ(copy.GetBucket("AB").GetCount(), 1);
  table = copy;
  EXPECT_EQ(table.GetBucket("A").GetCount(), 0);
}

TEST(ValueFunctions, ClampForms) {
  EXPECT_EQ(mvClamp(5, 0, 3), 3);
  EXPECT_EQ(mvClamp(-1, 0, 3), 0);
  EXPECT_EQ(mvClamp(2, 0, 3), 2);
  EXPECT_EQ(mvClamp(2, 3, 0), 3);  // value form: lo wins
  EXPECT_EQ(mvClamp(2.0f, 3.0f, 0.0f), 3.0f);
  float v = 2.0f;
  mvClamp(v, 3.0f, 0.0f);  // in place: hi wins
  EXPECT_EQ(v, 0.0f);
  float w = 7.5f;
  mvClamp(w, 0.1f, 5.0f);
  EXPECT_EQ(w, 5.0f);
}

TEST(ValueFunctions, TiesReturnTheSecondArgument) {
  EXPECT_EQ(mvMin(2, 2), 2);
  // Signed zeros compare equal, so the sign of the result shows which argument a tie returns: the
  // second one, in both mvMin and mvMax.
  EXPECT_TRUE(std::signbit(mvMin(0.0f, -0.0f)));
  EXPECT_FALSE(std::signbit(mvMin(-0.0f, 0.0f)));
  EXPECT_FALSE(std::signbit(mvMax(-0.0f, 0.0f)));
  EXPECT_TRUE(std::signbit(mvMax(0.0f, -0.0f)));
  EXPECT_EQ(mvMin(1, 2), 1);
  EXPECT_EQ(mvMax(1, 2), 2);
  EXPECT_EQ(mvMin(-1.5f, 2.0f), -1.5f);
}

}  // namespace
