// A person typing a text on the keyboard, as the key events a window
// receives: keys struck 30 to 150 ms apart and held 40 to 160 ms, so that
// the next key often goes down before the one before it comes up, and the
// keys come up in the order they went down; Shift goes down before a
// capital and up before the next key that is not one; a key struck twice
// comes up before it goes down again. The text holds letters, digits,
// spaces and '\b' for Backspace.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace typist {

struct KeyEvent {
  std::string key;  // the key's SDL name ("A", "7", "Space", "Backspace", "Left Shift")
  int ms;           // when it happens, from the first stroke
  bool down;
};

inline std::string KeyNameOf(char c) {
  if (c == ' ') return "Space";
  if (c == '\b') return "Backspace";
  return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
}

// The events of typing the text, in the order they happen; the seed picks
// the gaps and holds.
inline std::vector<KeyEvent> Type(const std::string& text, uint32_t seed) {
  std::mt19937 random(seed);
  auto between = [&](int low, int high) {
    return low + static_cast<int>(random() % static_cast<uint32_t>(high - low + 1));
  };
  std::vector<KeyEvent> events;
  int press = 0;
  int lastPress = -1;
  int lastRelease = -1;
  std::map<std::string, int> releases;  // of each key struck so far
  bool shift = false;
  for (char c : text) {
    const std::string key = KeyNameOf(c);
    // A key goes down again only after it came up.
    const auto released = releases.find(key);
    if (released != releases.end()) press = std::max(press, released->second + between(5, 30));
    const bool capital = std::isupper(static_cast<unsigned char>(c)) != 0;
    if (capital && !shift) {
      events.push_back({"Left Shift", std::max(lastPress + 1, press - between(10, 40)), true});
      shift = true;
    } else if (!capital && shift) {
      events.push_back({"Left Shift", std::max(lastPress + 1, press - between(5, 25)), false});
      shift = false;
    }
    // Keys come up in the order they went down.
    const int release = std::max(press + between(40, 160), lastRelease + between(5, 30));
    events.push_back({key, press, true});
    events.push_back({key, release, false});
    lastPress = press;
    lastRelease = release;
    releases[key] = release;
    press += between(30, 150);
  }
  if (shift) events.push_back({"Left Shift", lastRelease + between(5, 30), false});
  std::stable_sort(events.begin(), events.end(), [](const KeyEvent& a, const KeyEvent& b) { return a.ms < b.ms; });
  return events;
}

// What an edit box that takes virtual-key codes on release holds after the
// text: capitals, digits and spaces, Backspace taking back the last one.
inline std::string EditBoxText(const std::string& text) {
  std::string typed;
  for (char c : text) {
    if (c == '\b') {
      if (!typed.empty()) typed.pop_back();
    } else {
      typed += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
  }
  return typed;
}

}  // namespace typist
