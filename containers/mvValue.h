// Smaller, larger and clamped values for integers and floats. On a tie the
// second argument is the result (visible with 0.0f and -0.0f).
#pragma once

template <class T>
inline T mvMin(const T& a, const T& b) {
  return a < b ? a : b;
}

template <class T>
inline T mvMax(const T& a, const T& b) {
  return a > b ? a : b;
}

// The larger of lo and (the smaller of value and hi): lo wins when lo > hi.
template <class T>
inline T mvClamp(const T& value, const T& lo, const T& hi) {
  return mvMax(lo, mvMin(value, hi));
}

// In place: raised to lo first, then lowered to hi, so hi wins when lo > hi.
// A non-const float lvalue selects this form.
inline void mvClamp(float& value, const float& lo, const float& hi) {
  value = mvMax(value, lo);
  value = mvMin(value, hi);
}
