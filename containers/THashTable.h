// A table of 97 linked-list buckets keyed by a string hash. Insertion and
// lookup within a bucket are the callers', through the list operations.
#pragma once

#include <cstdint>

#include "containers/TArray.h"
#include "containers/TLinkedList.h"

template <class T>
class THashTable {
public:
  enum { kNumBuckets = 97 };

  THashTable() { buckets.SetSize(kNumBuckets); }
  THashTable(const THashTable&) = default;
  THashTable& operator=(const THashTable&) = default;
  // Held by value and never deleted through a base pointer: no virtual
  // destructor, as the table's one virtual operation is Hash.

  // Bucket index of a name in [0, 96]; the empty name gives 0. For each
  // character c, taken as a signed byte: h = (a * h + c) % 97, then
  // a = (a * 27183) % 96, from h = 0 and a = 31415; a negative h gets 97
  // added at the end.
  //
  // Computed here in an equivalent cheaper form: a runs 31415, 57, 87, 57,
  // 87 ... whatever the name (27183 % 96 = 15), so after the first character
  // each pair of characters c1, c2 gives h = 87 * (57 * h + c1) + c2 =
  // 4959 * h + 87 * c1 + c2. Every remainder keeps h congruent modulo 97,
  // so the reductions can be gathered (every four pairs, which a 64-bit
  // value holds) without changing the final residue.
  virtual int Hash(const char* name) {
    if (!name || !*name) return 0;
    const int64_t m = kNumBuckets;
    const signed char* p = reinterpret_cast<const signed char*>(name);
    int64_t h = *p++;  // a = 31415 multiplies h = 0
    int pairs = 0;
    while (p[0] && p[1]) {
      h = 4959 * h + (87 * p[0] + p[1]);
      p += 2;
      if (++pairs == 4) {
        h %= m;
        pairs = 0;
      }
    }
    if (p[0]) h = 57 * h + p[0];
    h %= m;
    if (h < 0) h += m;
    return static_cast<int>(h);
  }

  // The bucket of a name (an index out of range would be fatal).
  TDLinkedList<T>& GetBucket(const char* name) { return buckets[Hash(name)]; }

  // All buckets in index order, for walks over the whole table.
  TSArray<TDLinkedList<T>>& GetBuckets() { return buckets; }
  const TSArray<TDLinkedList<T>>& GetBuckets() const { return buckets; }

private:
  TSArray<TDLinkedList<T>> buckets;
};
