// Two array templates: TDArray, growable with a count and a capacity, and
// TSArray, of a fixed size chosen at run time. Both own their storage, in
// which every slot holds a live element (unused slots value-initialised),
// and both end the process with exit code 1 when memory runs out, except
// while loading from an archive, which then refuses the load.
#pragma once

#include <climits>
#include <cstdint>
#include <utility>

#include "containers/TStorage.h"
#include "core/mvLog.h"

class MvBin;

template <class T>
class TDArray {
public:
  TDArray() : data(nullptr), capacity(0), count(0) {}

  TDArray(const TDArray& source) : data(nullptr), capacity(0), count(0) {
    bool failed = false;
    data = TSlots<T>::Allocate(source.capacity, failed);
    if (failed) {
      mvLogDebugPrintf(
          "ERROR: Failed to allocate %i elements of size %i bytes each during TDArray copy constructor",
          source.capacity, static_cast<int>(sizeof(T)));
      mvLogFatalExit();
    }
    TSlots<T>::CopyAssign(data, source.data, source.count);
    capacity = source.capacity;
    count = source.count;
  }

  TDArray(TDArray&& source) noexcept
      : data(source.data), capacity(source.capacity), count(source.count) {
    source.data = nullptr;
    source.capacity = 0;
    source.count = 0;
  }

  TDArray& operator=(const TDArray& source) {
    if (this == &source) return *this;
    RemoveAll();
    bool failed = false;
    data = TSlots<T>::Allocate(source.capacity, failed);
    if (failed) {
      mvLogPrintf(
          "WARNING: Failed to allocate %i elements of size %i bytes each during TDArray::operator=(...)",
          source.capacity, static_cast<int>(sizeof(T)));
      mvLogFatalExit();
    }
    TSlots<T>::CopyAssign(data, source.data, source.count);
    capacity = source.capacity;
    count = source.count;
    return *this;
  }

  TDArray& operator=(TDArray&& source) noexcept {
    if (this == &source) return *this;
    RemoveAll();
    data = source.data;
    capacity = source.capacity;
    count = source.count;
    source.data = nullptr;
    source.capacity = 0;
    source.count = 0;
    return *this;
  }

  virtual ~TDArray() { RemoveAll(); }

  // Appends a copy of value and returns its index; a full array first grows
  // by count+1 slots, so the capacity runs 0, 1, 3, 7, 15 ...
  int Add(const T& value) {
    if (count == capacity) {
      Reallocate(count + 1, &value);
    } else {
      data[count] = value;
    }
    return count++;
  }

  // Adds n slots to the capacity (a negative n removes slots), keeping the
  // elements in use.
  void Grow(int n) { Reallocate(n, nullptr); }

  // Shrinks the storage to count slots; the bytes released, or 0.
  int Compact() {
    if (capacity <= count) return 0;
    const int released = (capacity - count) * static_cast<int>(sizeof(T));
    Grow(count - capacity);
    return released;
  }

  // Element i. A bad index logs a warning and yields a reset scratch element.
  T& operator[](int i) {
    if (i < 0 || i >= count) return OutOfBounds(i);
    return data[i];
  }
  const T& operator[](int i) const {
    if (i < 0 || i >= count) return OutOfBounds(i);
    return data[i];
  }

  void RemoveAll() {
    TSlots<T>::Release(data, capacity);
    data = nullptr;
    capacity = 0;
    count = 0;
  }

  int GetCount() const { return count; }
  int GetCapacity() const { return capacity; }

  // Saves or loads the archive form; include core/MvBin.h to use it.
  void Serialize(MvBin& bin);
  // The same; when loading, accept(i, count, element) is asked about each
  // slot i in use (of count) as soon as it is read, and false refuses the
  // array there.
  template <class Accept>
  void Serialize(MvBin& bin, Accept accept);

private:
  T& OutOfBounds(int i) const {
    mvLogPrintf("WARNING: Accessed TDArray out of bounds %i/%i", i, count);
    return mvScratchElement<T>();
  }

  // Moves the elements in use into storage of capacity + n slots; when
  // append is given it is copied into slot count before the old storage
  // goes, so that Add of one of this array's own elements is safe.
  void Reallocate(int n, const T* append) {
    const int64_t wanted = static_cast<int64_t>(capacity) + n;
    bool failed = wanted > INT_MAX || wanted < 0;
    const int newCapacity = failed ? 0 : static_cast<int>(wanted);
    T* fresh = nullptr;
    if (!failed && newCapacity > 0) {
      fresh = static_cast<T*>(mvMalloc(static_cast<size_t>(newCapacity) * sizeof(T)));
      failed = fresh == nullptr;
    }
    if (failed) {
      mvLogPrintf("Failed to allocate %i extra elements of size %i bytes each during TDArray growth", n,
                  static_cast<int>(sizeof(T)));
      mvLogFatalExit();
    }
    const int kept = count < newCapacity ? count : newCapacity;
    int from = kept;
    // The appended value is copied before the elements move: it may be one
    // of them.
    if (append && kept < newCapacity) {
      new (fresh + kept) T(*append);
      ++from;
    }
    TSlots<T>::MoveConstruct(fresh, data, kept);
    TSlots<T>::ValueInit(fresh, from, newCapacity);
    TSlots<T>::Release(data, capacity);
    data = fresh;
    capacity = newCapacity;
    count = kept;
  }

  T* data;
  int32_t capacity;
  int32_t count;
};

template <class T>
class TSArray {
public:
  TSArray() : data(nullptr), size(0) {}
  explicit TSArray(int n) : data(nullptr), size(0) { SetSize(n); }

  TSArray(const TSArray& source) : data(nullptr), size(0) {
    SetSize(source.size);
    TSlots<T>::CopyAssign(data, source.data, size);
  }

  TSArray(TSArray&& source) noexcept : data(source.data), size(source.size) {
    source.data = nullptr;
    source.size = 0;
  }

  // Resized to the source size (contents not kept), then every element copied.
  TSArray& operator=(const TSArray& source) {
    if (this == &source) return *this;
    Free();
    bool failed = false;
    data = TSlots<T>::Allocate(source.size, failed);
    if (failed || source.size < 0) {
      mvLogPrintf(
          "WARNING: Failed to allocate %i elements of size %i bytes each during TSArray::operator=(...)",
          source.size, static_cast<int>(sizeof(T)));
      mvLogFatalExit();
    }
    size = source.size;
    TSlots<T>::CopyAssign(data, source.data, size);
    return *this;
  }

  TSArray& operator=(TSArray&& source) noexcept {
    if (this == &source) return *this;
    Free();
    data = source.data;
    size = source.size;
    source.data = nullptr;
    source.size = 0;
    return *this;
  }

  virtual ~TSArray() { Free(); }

  // Element i; an index outside [0, size-1] is fatal.
  T& operator[](int i) {
    if (i < 0 || i >= size) OutOfBounds(i);
    return data[i];
  }
  const T& operator[](int i) const {
    if (i < 0 || i >= size) OutOfBounds(i);
    return data[i];
  }

  // Releases the storage and allocates n value-initialised elements (none
  // for 0); the contents are not kept.
  void SetSize(int n) {
    Free();
    bool failed = n < 0;
    if (!failed) data = TSlots<T>::Allocate(n, failed);
    if (failed) {
      mvLogPrintf(
          "WARNING: Failed to allocate %i elements of size %i bytes each during TSArray construction", n,
          static_cast<int>(sizeof(T)));
      mvLogFatalExit();
    }
    size = n;
  }

  void Free() {
    TSlots<T>::Release(data, size);
    data = nullptr;
    size = 0;
  }

  int GetSize() const { return size; }

  // Saves or loads the archive form; include core/MvBin.h to use it.
  void Serialize(MvBin& bin);

private:
  [[noreturn]] void OutOfBounds(int i) const {
    mvLogPrintf("WARNING: Accessed array out of bounds: %i/[0-%i]", i, size - 1);
    mvLogFatalExit();
  }

  T* data;
  int32_t size;
};
