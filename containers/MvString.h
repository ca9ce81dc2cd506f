// The string of the whole system: an explicit length and an owned heap
// buffer of length+1 characters (the last one the terminator 0), no buffer
// at all when empty. Saved as a 32-bit length followed, when the length is
// not 0, by the characters and the terminator.
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>

#include "core/mvLog.h"
#include "core/mvRuntime.h"

class MvBin;

template <class T>
class MvStringT {
public:
  MvStringT() : length(0), data(nullptr) {}

  // A copy of a null-terminated text; null or "" give the empty string.
  MvStringT(const T* text) : length(0), data(nullptr) {
    if (!text) return;
    int n = 0;
    while (text[n] != 0) ++n;
    Assign(text, n);
  }

  MvStringT(const MvStringT& source) : length(0), data(nullptr) {
    if (source.data && source.length > 0) Assign(source.data, source.length);
  }

  MvStringT(MvStringT&& source) noexcept : length(source.length), data(source.data) {
    source.length = 0;
    source.data = nullptr;
  }

  virtual ~MvStringT() { Clear(); }

  MvStringT& operator=(const MvStringT& source) {
    if (this == &source) return *this;
    Clear();
    if (source.data && source.length > 0) Assign(source.data, source.length);
    return *this;
  }

  MvStringT& operator=(MvStringT&& source) noexcept {
    if (this == &source) return *this;
    Clear();
    length = source.length;
    data = source.data;
    source.length = 0;
    source.data = nullptr;
    return *this;
  }

  int GetLength() const { return length; }
  // The buffer; null for the empty string.
  const T* c_str() const { return data; }

  // Equal lengths and equal bytes; two empty strings are equal.
  bool operator==(const MvStringT& other) const {
    if (length != other.length) return false;
    if (length == 0) return true;
    return std::memcmp(data, other.data, static_cast<size_t>(length) * sizeof(T)) == 0;
  }
  bool operator!=(const MvStringT& other) const { return !(*this == other); }

  MvStringT& operator+=(const MvStringT& other) {
    if (other.length <= 0) return *this;
    if (length <= 0) return *this = other;
    const int total = length + other.length;
    const bool appendsItself = other.data == data;
    // Resized to exactly total + 1 characters; the allocator can often extend
    // the buffer in place instead of copying this string's text. For s += s
    // the source is the resized buffer itself.
    data = ResizeText(data, total);
    mvMemCopy(data + length, appendsItself ? data : other.data,
              static_cast<size_t>(other.length) * sizeof(T));
    data[total] = 0;
    length = total;
    return *this;
  }

  MvStringT operator+(const MvStringT& other) const {
    MvStringT result(*this);
    result += other;
    return result;
  }

  // iAbsGrabLen characters from iStartIDX, clipped to the end of the text.
  // A bad start, a negative or a zero length logs a warning and yields "".
  MvStringT operator()(int iStartIDX, int iAbsGrabLen) const {
    MvStringT result;
    if (iStartIDX < 0 || iStartIDX > length - 1) {
      mvLogPrintf(
          "WARNING: MvStringT operator() accessed substring out of bounds: iStartIDX = %i, "
          "iAbsGrabLen = %i, iLen = %i",
          iStartIDX, iAbsGrabLen, length);
      return result;
    }
    if (iAbsGrabLen < 0) {
      mvLogWriteLine("WARNING: MvStringT operator() accessed zero/negative length substring");
      return result;
    }
    if (iAbsGrabLen == 0) {
      mvLogWriteLine("WARNING: Retrieved null substring!");
      return result;
    }
    const int remaining = length - iStartIDX;
    result.Assign(data + iStartIDX, iAbsGrabLen < remaining ? iAbsGrabLen : remaining);
    return result;
  }

  // out = characters from..to inclusive, each taken through operator(), so
  // to == length is accepted and logs one out-of-bounds warning.
  // out is cleared first; it may be this string.
  bool SubString(MvStringT& out, int from, int to) const {
    MvStringT result;
    if (from >= 0 && to <= length) {
      for (int i = from; i <= to; ++i) result += (*this)(i, 1);
    }
    const bool ok = from >= 0 && to <= length;
    out = std::move(result);
    return ok;
  }

  // Index of the first occurrence of sub at or after start; -1 when there
  // is none or start lies outside [0, length]. An empty sub is found at start.
  int Find(const MvStringT& sub, int start = 0) const {
    if (start < 0 || start > length) return -1;
    if (sub.length == 0) return start;
    for (int i = start; i <= length - sub.length; ++i) {
      if (std::memcmp(data + i, sub.data, static_cast<size_t>(sub.length) * sizeof(T)) == 0) return i;
    }
    return -1;
  }

  // out = this text with its first occurrence of find replaced by repl;
  // false (out untouched) when find does not occur. out may be this string.
  bool Replace(const T* find, const T* repl, MvStringT& out) const {
    const MvStringT findText(find);
    const int at = Find(findText, 0);
    if (at < 0) return false;
    const MvStringT replText(repl);
    const int tail = length - at - findText.length;
    const int total = at + replText.length + tail;
    MvStringT result;
    if (total > 0) {
      result.data = AllocateText(total);
      result.length = total;
      mvMemCopy(result.data, data, static_cast<size_t>(at) * sizeof(T));
      mvMemCopy(result.data + at, replText.data, static_cast<size_t>(replText.length) * sizeof(T));
      mvMemCopy(result.data + at + replText.length, data + at + findText.length,
                static_cast<size_t>(tail) * sizeof(T));
      result.data[total] = 0;
    }
    out = std::move(result);
    return true;
  }

  // How many of the length+1 characters (terminator included) equal c.
  int NumOccur(T c) const {
    if (length <= 0) {
      mvLogDebugPrintf("WARNING: MvString::NumOccur(...) called on an empty sring");
      return 0;
    }
    int n = 0;
    for (int i = 0; i <= length; ++i) {
      if (data[i] == c) ++n;
    }
    return n;
  }

  // The same count, only where the bracket depth is 0; each character is
  // tested before it changes the depth. An unbalanced ")" drives the depth
  // negative, and later characters are then not counted.
  int NumOccurOutsideBrackets(T c) const {
    if (length <= 0) {
      mvLogDebugPrintf("WARNING: MvString::NumOccurOutsideBrackets(...) called on an empty sring");
      return 0;
    }
    int n = 0;
    int depth = 0;
    for (int i = 0; i <= length; ++i) {
      if (depth == 0 && data[i] == c) ++n;
      if (data[i] == '(') {
        ++depth;
      } else if (data[i] == ')') {
        --depth;
      }
    }
    return n;
  }

  // First index >= start of a comma at bracket depth 0, the depth counted
  // from the start of the text; -1 when none or start is outside [0, length].
  int FindNextCommaOutsideBrackets(int start) const {
    if (start < 0 || start > length) return -1;
    int depth = 0;
    for (int i = 0; i < length; ++i) {
      if (i >= start && depth == 0 && data[i] == ',') return i;
      if (data[i] == '(') {
        ++depth;
      } else if (data[i] == ')') {
        --depth;
      }
    }
    return -1;
  }

  // Saves or loads the archive form; include core/MvBin.h to use it.
  void Serialize(MvBin& bin);

private:
  // A buffer for n characters and the terminator; the process ends when
  // memory is exhausted.
  static T* AllocateText(int n) {
    T* p = static_cast<T*>(mvMalloc((static_cast<size_t>(n) + 1) * sizeof(T)));
    if (!p) {
      mvLogPrintf("WARNING: Failed to allocate a string of %i characters (inc. one terminator slot)", n);
      mvLogFatalExit();
    }
    return p;
  }

  // The buffer p resized to n characters and the terminator, contents kept;
  // the process ends when memory is exhausted.
  static T* ResizeText(T* p, int n) {
    T* grown = static_cast<T*>(mvRealloc(p, (static_cast<size_t>(n) + 1) * sizeof(T)));
    if (!grown) {
      mvLogPrintf("WARNING: Failed to allocate a string of %i characters (inc. one terminator slot)", n);
      mvLogFatalExit();
    }
    return grown;
  }

  void Assign(const T* text, int n) {
    if (n <= 0) return;
    data = AllocateText(n);
    mvMemCopy(data, text, static_cast<size_t>(n) * sizeof(T));
    data[n] = 0;
    length = n;
  }

  void Clear() {
    mvFree(data);
    data = nullptr;
    length = 0;
  }

  int32_t length;
  T* data;
};

typedef MvStringT<char> MvString;
