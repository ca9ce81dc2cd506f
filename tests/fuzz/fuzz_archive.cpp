// Loads a small object graph from arbitrary bytes through the archive
// stream. A load must never read outside its buffers or allocate more than
// the file can hold; a load that succeeds must save and load again to the
// same bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "containers/MvString.h"
#include "containers/TArray.h"
#include "containers/THashTable.h"
#include "containers/TLinkedList.h"
#include "core/MvARGB.h"
#include "core/MvBin.h"
#include "core/MvObject.h"
#include "core/MvVector.h"
#include "fuzz/FuzzSupport.h"

namespace {

struct Graph {
  MvObject object;
  MvStringT<char> title;
  bool flag = false;
  uint8_t small = 0;
  int16_t offset = 0;
  TDArray<int32_t> numbers;
  TDArray<MvStringT<char>> names;
  TSArray<float> weights;
  TDLinkedList<MvStringT<char>> keys;
  TDLinkedList<int32_t> ids;
  MvVector point;
  MvCoords frame;
  TDArray<MvVector> path;
  MvARGB colour;
  TDArray<MvARGB> palette;

  // Every field in a fixed order, in either direction.
  void Serialize(MvBin& bin) {
    object.Serialize(bin);
    bin << title << flag << small << offset;
    numbers.Serialize(bin);
    names.Serialize(bin);
    weights.Serialize(bin);
    keys.Serialize(bin);
    ids.Serialize(bin);
    bin << point << frame;
    path.Serialize(bin);
    bin << colour;
    palette.Serialize(bin);
  }
};

// Files every key into a hash table by name and checks that each is found
// in the bucket its name leads to.
void FileKeys(TDLinkedList<MvStringT<char>>& keys) {
  THashTable<MvStringT<char>> table;
  for (auto* node = keys.GetHead(); node; node = node->next) {
    table.GetBucket(node->value.c_str()).AddTail(node->value);
  }
  int filed = 0;
  for (int i = 0; i < table.GetBuckets().GetSize(); ++i) filed += table.GetBuckets()[i].GetCount();
  fuzz::Require(filed == keys.GetCount(), "every key is filed once");
  for (auto* node = keys.GetHead(); node; node = node->next) {
    fuzz::Require(table.GetBucket(node->value.c_str()).Contains(node->value), "a key is in its bucket");
  }
}

void Save(Graph& graph, const std::string& path) {
  MvBin out;
  fuzz::Require(out.Open(path.c_str(), 0x1000001), "the save file opens");
  // With the header, the first field can never be taken for one.
  char tag[4] = {'G', 'I', 'N', 'F'};
  int32_t version = out.GetVersion();
  out.Stream(tag, 1, 4);
  out << version;
  graph.Serialize(out);
  fuzz::Require(out.IsOK(), "the save succeeds");
  out.Close();
}

bool Load(Graph& graph, const std::string& path) {
  MvBin in;
  in.Loading(false);
  if (!in.Open(path.c_str(), 0x1000001)) return false;
  graph.Serialize(in);
  return in.IsOK();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input = fuzz::WriteInput(data, size);
  Graph graph;
  if (!Load(graph, input)) return 0;

  FileKeys(graph.keys);
  (void)graph.colour.GetDWORD();
  for (int i = 0; i < graph.palette.GetCount(); ++i) (void)graph.palette[i].GetDWORD();

  // A graph that loaded saves, and its save loads back to the same bytes.
  const std::string first = fuzz::PathOf("first");
  const std::string second = fuzz::PathOf("second");
  Save(graph, first);
  Graph again;
  fuzz::Require(Load(again, first), "a saved graph loads");
  Save(again, second);
  fuzz::Require(fuzz::ReadWhole(first) == fuzz::ReadWhole(second), "save, load, save is stable");
  return 0;
}
