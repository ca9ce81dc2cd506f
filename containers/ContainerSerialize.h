// Archive forms of the string and the containers. Included at the end of
// core/MvBin.h, where the stream class is complete; include that header,
// not this one.
//
// Loading checks every length and count against the bytes left in the
// stream before it allocates: a negative, inconsistent or oversized value
// sets the stream's error flag and leaves the container empty, and nothing
// more is read. Allocation failure of an accepted size ends the process.
#pragma once

#include <cstdint>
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
  T* text = static_cast<T*>(mvMalloc((static_cast<size_t>(n) + 1) * sizeof(T)));
  if (!text) {
    mvLogPrintf("WARNING: Failed to allocate a string of %i characters (inc. one terminator slot)", n);
    mvLogFatalExit();
  }
  bin.Stream(text, static_cast<int>(sizeof(T)), n + 1);
  // The stored terminator is not trusted.
  text[n] = 0;
  if (!bin.IsOK()) {
    mvFree(text);
    return;
  }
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
void TDArray<T>::Serialize(MvBin& bin) {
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
  bool failed = false;
  T* slots = TSlots<T>::Allocate(savedCapacity, failed);
  if (failed) {
    mvLogPrintf("WARNING: Failed to allocate %i elements of size %i bytes each during TDArray load from %s binary",
                savedCapacity, static_cast<int>(sizeof(T)), bin.GetFullPath());
    mvLogFatalExit();
  }
  data = slots;
  capacity = savedCapacity;
  count = savedCount;
  for (int i = 0; i < capacity && bin.IsOK(); ++i) bin << data[i];
  if (!bin.IsOK()) RemoveAll();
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
  bool failed = false;
  T* slots = TSlots<T>::Allocate(savedSize, failed);
  if (failed) {
    mvLogPrintf("WARNING: Failed to allocate %i elements of size %i bytes each during TSArray load from %s binary",
                savedSize, static_cast<int>(sizeof(T)), bin.GetFullPath());
    mvLogFatalExit();
  }
  data = slots;
  size = savedSize;
  for (int i = 0; i < size && bin.IsOK(); ++i) bin << data[i];
  if (!bin.IsOK()) Free();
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
  // Each node is linked as it is created and its value streamed into it.
  for (int i = 0; i < savedCount && bin.IsOK(); ++i) {
    Link(NewNode(nullptr));
    bin << tail->value;
  }
  if (!bin.IsOK()) RemoveAll();
}
