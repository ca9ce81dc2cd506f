// The string, growable array and hash table beside std::string, std::vector
// and std::unordered_map doing the same work.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "containers/MvString.h"
#include "containers/TArray.h"
#include "containers/THashTable.h"

namespace {

// Each append adds the 7 characters of the piece, so "Media" grows to 5 + 32 × 7 = 229 characters.
const int kPieces = 32;
// The %03d names run from 000 to 127, so all are distinct. Each compare pass therefore finds
// exactly 128 equal pairs out of 16384.
const int kNames = 128;

// Class-registry-like names.
std::vector<std::string> MakeNames() {
  std::vector<std::string> names;
  char text[64];
  for (int i = 0; i < kNames; ++i) {
    // Each name is 17 characters, well inside the 64-byte buffer.
    std::snprintf(text, sizeof(text), "MvKRNClassName%03d", i);
    names.push_back(text);
  }
  return names;
}

// ---- String append: a path of kPieces parts built piece by piece ----------

void BM_MvStringAppend(benchmark::State& state) {
  const MvString piece("\\Folder");
  for (auto _ : state) {
    // Built fresh every iteration, so the timing includes every reallocation from a short string.
    MvString path("Media");
    for (int i = 0; i < kPieces; ++i) path += piece;
    // Keeps the built string live so the appends are not optimised away.
    benchmark::DoNotOptimize(path.c_str());
  }
}
BENCHMARK(BM_MvStringAppend);

void BM_StdStringAppend(benchmark::State& state) {
  const std::string piece("\\Folder");
  for (auto _ : state) {
    std::string path("Media");
    for (int i = 0; i < kPieces; ++i) path += piece;
    benchmark::DoNotOptimize(path.c_str());
  }
}
BENCHMARK(BM_StdStringAppend);

// ---- String compare: every name against every name --------------------------

void BM_MvStringCompare(benchmark::State& state) {
  std::vector<MvString> names;
  for (const std::string& n : MakeNames()) names.emplace_back(n.c_str());
  for (auto _ : state) {
    int equal = 0;
    for (const MvString& a : names) {
      // Adds the bool result; with distinct names the total is 128 per pass.
      for (const MvString& b : names) equal += a == b;
    }
    benchmark::DoNotOptimize(equal);
  }
}
BENCHMARK(BM_MvStringCompare);

void BM_StdStringCompare(benchmark::State& state) {
  const std::vector<std::string> names = MakeNames();
  for (auto _ : state) {
    int equal = 0;
    for (const std::string& a : names) {
      for (const std::string& b : names) equal += a == b;
    }
    benchmark::DoNotOptimize(equal);
  }
}
BENCHMARK(BM_StdStringCompare);

// ---- Array append -------------------------------------------------------------

// Sizes on both sides of the growth steps (TDArray: 1023, 2047, 4095 ...;
// std::vector: 1024, 2048, 4096 ...).
void BM_TDArrayAppend(benchmark::State& state) {
  const int items = static_cast<int>(state.range(0));
  for (auto _ : state) {
    TDArray<int> a;
    for (int i = 0; i < items; ++i) a.Add(i);
    // Every Arg is positive, so element 0 exists.
    benchmark::DoNotOptimize(&a[0]);
  }
}
BENCHMARK(BM_TDArrayAppend)->Arg(1000)->Arg(4096)->Arg(100000);

void BM_StdVectorAppend(benchmark::State& state) {
  const int items = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::vector<int> a;
    for (int i = 0; i < items; ++i) a.push_back(i);
    benchmark::DoNotOptimize(a.data());
  }
}
BENCHMARK(BM_StdVectorAppend)->Arg(1000)->Arg(4096)->Arg(100000);

// ---- Hash table: a registry of names to ids ----------------------------------

struct Entry {
  // A copy of the key, so that a lookup can tell apart names that share a bucket.
  MvString name;
  int id = 0;
};

// Appends each name at the tail of the bucket picked from its text. Nothing checks for duplicates,
// so a second Fill would add a second entry for every name.
void Fill(THashTable<Entry>& table, const std::vector<MvString>& names) {
  for (int i = 0; i < kNames; ++i) {
    Entry e;
    e.name = names[static_cast<size_t>(i)];
    e.id = i;
    table.GetBucket(names[static_cast<size_t>(i)].c_str()).AddTail(e);
  }
}

std::vector<MvString> MvNames() {
  std::vector<MvString> names;
  for (const std::string& n : MakeNames()) names.emplace_back(n.c_str());
  return names;
}

// The table is made and destroyed each iteration, so bucket setup and teardown are timed along
// with the inserts.
void BM_THashTableInsert(benchmark::State& state) {
  const std::vector<MvString> names = MvNames();
  for (auto _ : state) {
    THashTable<Entry> table;
    Fill(table, names);
    benchmark::DoNotOptimize(&table);
  }
}
BENCHMARK(BM_THashTableInsert);

void BM_UnorderedMapInsert(benchmark::State& state) {
  const std::vector<std::string> names = MakeNames();
  for (auto _ : state) {
    std::unordered_map<std::string, int> table;
    // The names are unique, so every emplace inserts.
    for (int i = 0; i < kNames; ++i) table.emplace(names[static_cast<size_t>(i)], i);
    benchmark::DoNotOptimize(&table);
  }
}
BENCHMARK(BM_UnorderedMapInsert);

void BM_THashTableLookup(benchmark::State& state) {
  const std::vector<MvString> names = MvNames();
  // Filled once, outside the timed loop, so only the lookups are timed.
  THashTable<Entry> table;
  Fill(table, names);
  for (auto _ : state) {
    int sum = 0;
    for (const MvString& name : names) {
      // Walks the bucket's list from its head and stops at the entry with an equal name. With
      // every name present, sum ends at 0 + 1 + … + 127 = 8128.
      for (const TDLinkedListNode<Entry>* node = table.GetBucket(name.c_str()).GetHead(); node;
           node = node->next) {
        if (node->value.name == name) {
          sum += node->value.id;
          break;
        }
      }
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_THashTableLookup);

void BM_UnorderedMapLookup(benchmark::State& state) {
  const std::vector<std::string> names = MakeNames();
  std::unordered_map<std::string, int> table;
  for (int i = 0; i < kNames; ++i) table.emplace(names[static_cast<size_t>(i)], i);
  for (auto _ : state) {
    int sum = 0;
    for (const std::string& name : names) {
      auto found = table.find(name);
      // Always found here, giving the same 8128 as the THashTable lookup.
      if (found != table.end()) sum += found->second;
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_UnorderedMapLookup);

}  // namespace

// Supplies main, which runs every registered benchmark.
BENCHMARK_MAIN();
