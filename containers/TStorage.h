// Storage helpers shared by the container templates: slot arrays from
// mvMalloc whose every slot holds a live, value-initialised element, and the
// per-type scratch element that out-of-range accessors hand back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

#include "core/mvRuntime.h"

template <class T>
struct TSlots {
  // Plain element types are copied byte for byte; class types are
  // constructed, assigned and destroyed through their own operations.
  static constexpr bool kBitwise = std::is_trivially_copyable<T>::value;

  // n value-initialised slots; null when n <= 0 or memory is exhausted
  // (failed is then set for n > 0).
  static T* Allocate(int n, bool& failed) {
    failed = false;
    if (n <= 0) return nullptr;
    if (static_cast<size_t>(n) > SIZE_MAX / sizeof(T)) {
      failed = true;
      return nullptr;
    }
    T* p = static_cast<T*>(mvMalloc(static_cast<size_t>(n) * sizeof(T)));
    if (!p) {
      failed = true;
      return nullptr;
    }
    ValueInit(p, 0, n);
    return p;
  }

  // Value-initialises slots [from, to) of raw memory.
  static void ValueInit(T* p, int from, int to) {
    if (from >= to) return;
    if (kBitwise && std::is_trivially_default_constructible<T>::value) {
      mvMemset(p + from, 0, static_cast<size_t>(to - from) * sizeof(T));
    } else {
      for (int i = from; i < to; ++i) new (p + i) T();
    }
  }

  // Destroys n live slots and releases the memory.
  static void Release(T* p, int n) {
    if (!p) return;
    if (!std::is_trivially_destructible<T>::value) {
      for (int i = 0; i < n; ++i) p[i].~T();
    }
    mvFree(p);
  }

  // Constructs n elements in raw memory dst by moving them out of src
  // (whose slots stay live, left empty by the move).
  static void MoveConstruct(T* dst, T* src, int n) {
    if (n <= 0) return;
    if (kBitwise) {
      mvMemCopy(dst, src, static_cast<size_t>(n) * sizeof(T));
    } else {
      for (int i = 0; i < n; ++i) new (dst + i) T(std::move(src[i]));
    }
  }

  // Copies n elements over live slots.
  static void CopyAssign(T* dst, const T* src, int n) {
    if (n <= 0) return;
    if (kBitwise) {
      mvMemCopy(dst, src, static_cast<size_t>(n) * sizeof(T));
    } else {
      for (int i = 0; i < n; ++i) dst[i] = src[i];
    }
  }
};

// What an out-of-range accessor returns after its warning: one element per
// type, reset to its default value on every use, so that a bad index never
// reaches memory outside a container's storage.
template <class T>
inline T& mvScratchElement() {
  static T scratch;
  scratch = T();
  return scratch;
}
