// Archive forms of the string and the containers. Included at the end of
// core/MvBin.h, where the stream class is complete; include that header,
// not this one.
//
// Loading checks every length and count against the bytes left in the
// stream before it reads: a negative, inconsistent or oversized value sets
// the stream's error flag and leaves the container empty, and nothing more
// is read. A count that passes is still not trusted with memory: the
// bytes left may be a sparse file's holes, which read as zeros without
// taking any room on disk. So storage is reserved as the elements arrive,
// a first chunk and then twice what holds the elements read so far, never
// more than the count: a count that the file's data does not back is found
// out when the data runs out or fails a check, having cost no more memory
// than the data read. Memory that runs out while loading refuses the load
// (error flag, container empty); it never ends the process.
#pragma once

#include <cstdint>
#include <new>
#include <type_traits>

#include "containers/MvString.h"
#include "containers/TArray.h"
#include "containers/TLinkedList.h"

// The fewest bytes one element of type T occupies in an archive: the bound
// that a count read from a stream is checked against. Scalars take their
// size, strings their length field, any other type at least one byte. A type
// whose archive form can be empty specialises this to 0.
template <class T, class Enable = void>
struct TArchiveMinBytes {
  static constexpr int64_t value = 1;
};
template <class T>
struct TArchiveMinBytes<T, typename std::enable_if<std::is_arithmetic<T>::value>::type> {
  static constexpr int64_t value = static_cast<int64_t>(sizeof(T));
};
template <class T>
struct TArchiveMinBytes<MvStringT<T>> {
  static constexpr int64_t value = 4;
};

// True when count elements of T (plus extra bytes) can still be in the
// stream; otherwise the stream's error flag is set.
template <class T>
inline bool mvArchiveCountFits(MvBin& bin, int32_t count, int64_t extra = 0) {
  if (count < 0 || static_cast<int64_t>(count) * TArchiveMinBytes<T>::value + extra > bin.BytesLeft()) {
    bin.SetError();
    return false;
  }
  return true;
}

// The first reservation of a load, in bytes: what a real file fills at once.
const int64_t kArchiveFirstReserveBytes = 64 * 1024;

// The reservation that follows one of reserved elements (0 at first) of
// elementSize bytes in a load of total elements: the first chunk, then
// twice as many, at most total.
inline int64_t mvArchiveNextReserve(int64_t reserved, int64_t elementSize, int64_t total) {
  const int64_t first = kArchiveFirstReserveBytes / elementSize;
  const int64_t grown = reserved == 0 ? (first > 0 ? first : 1) : 2 * reserved;
  return grown < total ? grown : total;
}

// Element types whose archive form is their raw bytes (the scalar stream
// operators of MvBin.h), so that a run of them is read with one Stream call.
// Not booleans: any byte but 0 reads as true.
template <class T>
struct TArchiveRaw {
  static constexpr bool value = std::is_arithmetic<T>::value && !std::is_same<T, bool>::value && sizeof(T) <= 4;
};

// Reads n elements (0 < n, checked against the stream by the caller) into
// storage of exactly n value-initialised slots, reserved as the elements
// arrive: a first chunk, then twice the slots read, at most n.
// accept(i, checked, element) is asked about each element i below checked
// as soon as it is read; false refuses it. Null, with the stream's error
// flag set, when the stream fails, an element is refused or memory runs out
// (a line names the container).
template <class T, class Accept>
T* mvArchiveLoadSlots(MvBin& bin, int32_t n, int32_t checked, const char* container, Accept accept) {
  T* slots = nullptr;
  int32_t reserved = 0;
  int32_t read = 0;
  while (read < n) {
    if (read == reserved) {
      const int32_t wanted = static_cast<int32_t>(mvArchiveNextReserve(reserved, static_cast<int64_t>(sizeof(T)), n));
      T* grown = nullptr;
      if (static_cast<size_t>(wanted) <= SIZE_MAX / sizeof(T)) {
        grown = static_cast<T*>(mvMalloc(static_cast<size_t>(wanted) * sizeof(T)));
      }
      if (!grown) {
        mvLogPrintf("WARNING: Failed to allocate %i elements of size %i bytes each during %s load from %s binary",
                    wanted, static_cast<int>(sizeof(T)), container, bin.GetFullPath());
        TSlots<T>::Release(slots, reserved);
        bin.SetError();
        return nullptr;
      }
      TSlots<T>::MoveConstruct(grown, slots, read);
      TSlots<T>::ValueInit(grown, read, wanted);
      TSlots<T>::Release(slots, reserved);
      slots = grown;
      reserved = wanted;
    }
    const int32_t from = read;
    if constexpr (TArchiveRaw<T>::value) {
      bin.Stream(slots + read, static_cast<int>(sizeof(T)), reserved - read);
      read = reserved;
    } else {
      bin << slots[read];
      ++read;
    }
    bool accepted = bin.IsOK();
    for (int32_t i = from; accepted && i < read && i < checked; ++i) accepted = accept(i, checked, slots[i]);
    if (!accepted) {
      TSlots<T>::Release(slots, reserved);
      bin.SetError();
      return nullptr;
    }
  }
  return slots;
}

// ---- MvStringT -------------------------------------------------------------
// int32 length, then (length > 0 only) the characters and the terminator.

template <class T>
void MvStringT<T>::Serialize(MvBin& bin) {
  int32_t n = length;
  bin.Stream(&n, 4, 1);
  if (bin.IsSaving()) {
    if (data) bin.Stream(data, static_cast<int>(sizeof(T)), length + 1);
    return;
  }
  Clear();
  if (n == 0 || !bin.IsOK()) return;
  // length+1 characters must follow; a length that cannot is refused.
  if (n < 0 || !mvArchiveCountFits<T>(bin, n, static_cast<int64_t>(sizeof(T)))) {
    bin.SetError();
    return;
  }
  // The characters arrive in chunks, into a buffer grown with them. No
  // string of this system holds a zero character (each is made from
  // zero-terminated text), so a zero among them means that the length
  // lies: a sparse file's holes are refused at their first chunk.
  const int64_t total = static_cast<int64_t>(n) + 1;
  T* text = nullptr;
  int64_t reserved = 0;
  int64_t read = 0;
  while (read < total) {
    if (read == reserved) {
      const int64_t wanted = mvArchiveNextReserve(reserved, static_cast<int64_t>(sizeof(T)), total);
      T* grown = static_cast<T*>(mvRealloc(text, static_cast<size_t>(wanted) * sizeof(T)));
      if (!grown) {
        mvLogPrintf("WARNING: Failed to allocate a string of %i characters (inc. one terminator slot)", n);
        mvFree(text);
        bin.SetError();
        return;
      }
      text = grown;
      reserved = wanted;
    }
    const int64_t from = read;
    bin.Stream(text + read, static_cast<int>(sizeof(T)), static_cast<int>(reserved - read));
    read = reserved;
    // The stored terminator (the last character read) is not trusted.
    const int64_t characters = read < n ? read : n;
    bool zero = false;
    for (int64_t i = from; !zero && i < characters; ++i) zero = text[i] == 0;
    if (!bin.IsOK() || zero) {
      mvFree(text);
      bin.SetError();
      return;
    }
  }
  text[n] = 0;
  data = text;
  length = n;
}

template <class T>
inline MvBin& operator<<(MvBin& bin, MvStringT<T>& value) {
  value.Serialize(bin);
  return bin;
}

// ---- TDArray ---------------------------------------------------------------
// int32 capacity, int32 count, then all capacity slots in order.

template <class T>
template <class Accept>
void TDArray<T>::Serialize(MvBin& bin, Accept accept) {
  static_assert(!std::is_pointer<T>::value, "pointers never go into an archive");
  int32_t savedCapacity = capacity;
  int32_t savedCount = count;
  bin.Stream(&savedCapacity, 4, 1);
  bin.Stream(&savedCount, 4, 1);
  if (bin.IsSaving()) {
    for (int i = 0; i < capacity; ++i) bin << data[i];
    return;
  }
  RemoveAll();
  if (!bin.IsOK()) return;
  if (savedCount < 0 || savedCount > savedCapacity || !mvArchiveCountFits<T>(bin, savedCapacity)) {
    bin.SetError();
    return;
  }
  if (savedCapacity == 0) return;
  T* slots = mvArchiveLoadSlots<T>(bin, savedCapacity, savedCount, "TDArray", accept);
  if (!slots) return;
  data = slots;
  capacity = savedCapacity;
  count = savedCount;
}

template <class T>
void TDArray<T>::Serialize(MvBin& bin) {
  Serialize(bin, [](int, int, const T&) { return true; });
}

// ---- TSArray ---------------------------------------------------------------
// int32 size, then the elements.

template <class T>
void TSArray<T>::Serialize(MvBin& bin) {
  static_assert(!std::is_pointer<T>::value, "pointers never go into an archive");
  int32_t savedSize = size;
  bin.Stream(&savedSize, 4, 1);
  if (bin.IsSaving()) {
    for (int i = 0; i < size; ++i) bin << data[i];
    return;
  }
  Free();
  if (!bin.IsOK()) return;
  if (!mvArchiveCountFits<T>(bin, savedSize)) return;
  if (savedSize == 0) return;
  T* slots = mvArchiveLoadSlots<T>(bin, savedSize, 0, "TSArray", [](int, int, const T&) { return true; });
  if (!slots) return;
  data = slots;
  size = savedSize;
}

// ---- TDLinkedList ----------------------------------------------------------
// int32 count, then the values from head to tail.

template <class T>
void TDLinkedList<T>::Serialize(MvBin& bin) {
  static_assert(!std::is_pointer<T>::value, "pointers never go into an archive");
  if (bin.IsSaving()) {
    int32_t savedCount = count;
    bin.Stream(&savedCount, 4, 1);
    for (Node* node = head; node; node = node->next) bin << node->value;
    return;
  }
  RemoveAll();
  int32_t savedCount = 0;
  bin.Stream(&savedCount, 4, 1);
  if (!bin.IsOK()) return;
  if (!mvArchiveCountFits<T>(bin, savedCount)) return;
  // Each node is made as its value arrives, linked and the value streamed
  // into it; memory that runs out refuses the load.
  for (int i = 0; i < savedCount && bin.IsOK(); ++i) {
    void* memory = mvMalloc(sizeof(Node));
    if (!memory) {
      mvLogPrintf("WARNING: Failed to allocate %i bytes for new node in doubly linked list",
                  static_cast<int>(sizeof(Node)));
      bin.SetError();
      break;
    }
    Link(new (memory) Node());
    bin << tail->value;
  }
  if (!bin.IsOK()) RemoveAll();
}
