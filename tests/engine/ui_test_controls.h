// Controls used by the user-interface tests.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/ui/MvUIControl.h"

namespace uitest {

inline std::string Str(const MvStringT<char>& text) {
  return text.GetLength() > 0 ? std::string(text.c_str(), static_cast<size_t>(text.GetLength())) : std::string();
}

inline MvStringT<char> Mv(const std::string& text) { return MvStringT<char>(text.c_str()); }

// The root of a test tree, standing in for the game's dispatcher: it records
// every id that reaches it and takes the ids it knows. onLeftClick, when
// set, runs before the id is recorded (a handler that, say, closes the
// dialog the click came from).
class RootDispatcher : public MvUIControl {
public:
  explicit RootDispatcher(const char* rootId = "root") {
    Init();
    SetArea(0.0f, 0.0f, 1.0f, 1.0f);
    SetID(MvStringT<char>(rootId));
  }
  bool ControlLeftClicked(const MvStringT<char>& clicked) override {
    if (onLeftClick) onLeftClick(clicked);
    heard.push_back(Str(clicked));
    return known.count(Str(clicked)) > 0;
  }
  bool ControlRightClicked(const MvStringT<char>& clicked) override {
    rightHeard.push_back(Str(clicked));
    return known.count(Str(clicked)) > 0;
  }

  std::set<std::string> known;
  std::vector<std::string> heard;
  std::vector<std::string> rightHeard;
  std::function<void(const MvStringT<char>&)> onLeftClick;
};

// A plain control that counts the live instances of its class.
class CountedControl : public MvUIControl {
public:
  explicit CountedControl(const char* controlId, float x = 0.0f, float y = 0.0f, float w = 0.1f, float h = 0.1f) {
    ++live;
    Init();
    SetArea(x, y, w, h);
    SetID(MvStringT<char>(controlId));
  }
  ~CountedControl() override { --live; }

  static inline int live = 0;
};

// Gives tests the rollover flag that the cursor sets each frame.
template <class Control>
class Hoverable : public Control {
public:
  void Hover(bool over) { this->rollover = over; }
};

}  // namespace uitest
