// Reads the virtual-table slot of a virtual member function from its
// member-pointer form, so that tests can pin the slot order that plug-ins
// and game libraries rely on. Itanium C++ ABI on x86: a pointer to a
// virtual member function holds 1 + the slot's byte offset in the table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace mvtest {

#if defined(__x86_64__) || defined(__i386__)
constexpr bool kCanProbeSlots = true;
#else
constexpr bool kCanProbeSlots = false;
#endif

// The table index of a virtual member function (the first slot is 0; a
// virtual destructor takes two); -1 for a non-virtual one.
template <class MemberFn>
long VirtualSlot(MemberFn fn) {
  struct Representation {
    uintptr_t pointer;
    ptrdiff_t adjustment;
  };
  static_assert(sizeof(MemberFn) == sizeof(Representation), "unexpected member-pointer layout");
  Representation r;
  std::memcpy(&r, &fn, sizeof r);
  if ((r.pointer & 1u) == 0) return -1;
  return static_cast<long>((r.pointer - 1) / sizeof(void*));
}

}  // namespace mvtest
