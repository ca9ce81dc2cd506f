// Two small value records of the game's passing feedback.
//
// MvKRNPlayerMsg is one line of the player's message list on the heads-up
// display: a text in a colour shown for a number of seconds, or a row of item
// icons followed by an equals sign and the icon of the item they made.
// MvKRNDmgFlyup is one floating damage number that a creature keeps over
// itself. Neither has a base or a virtual table; both are copied by value
// into growable arrays and their creators set the fields directly.
#pragma once

#include <cstdint>

#include "containers/MvString.h"
#include "containers/TArray.h"
#include "core/MvARGB.h"

class MvRenderBase;

class MvKRNPlayerMsg {
public:
  // Timeless (-1.0), empty text, no icons, no result icon, opaque white,
  // not held.
  MvKRNPlayerMsg() : time(-1.0f), resultIcon(0), colour(255, 255, 255, 255), held(false) {}
  MvKRNPlayerMsg(const MvKRNPlayerMsg& other) = default;
  MvKRNPlayerMsg& operator=(const MvKRNPlayerMsg& other) = default;
  ~MvKRNPlayerMsg() = default;

  // Held, time (exactly), result icon and text equal, and as many icons on
  // both sides; the icon values themselves are not compared. The display
  // finds a message again with it.
  bool operator==(const MvKRNPlayerMsg& other) const;

  // Counts the time down by dt unless the message is held.
  void Step(float dt);
  // Draws the message on the line whose top is y. A text message (no
  // icons, or result icon 0) is centred on x in the current font and size,
  // y unchanged. An icon row (icons, "=", result) is centred on the
  // screen's middle one text line higher: y moves up by that line.
  void Draw(MvRenderBase* const render, float x, float& y);

  // True when it is an icon row rather than a text line.
  bool IsIconRow() const { return icons.GetCount() > 0 && resultIcon != 0; }

  // Seconds left on screen; the line shows while it is above 0 or while
  // the message is held. A negative time marks an entry the list may reuse.
  float time;
  MvStringT<char> text;
  // Effector ids of the item icons shown before the equals sign.
  TDArray<int> icons;
  // Effector id of the icon after the equals sign; 0 for a text message.
  int resultIcon;
  MvARGB colour;
  // While set the time does not run down (the low-health and low-oil
  // warnings stay until taken away).
  bool held;

  // Effector of the equals sign, "ShaderEqualsFX"; 0 until the first icon
  // row or message is drawn.
  static int miEqualsFX;
};

class MvKRNDmgFlyup {
public:
  // A miss (0) that is already spent (time 0), empty text, opaque blue.
  MvKRNDmgFlyup() : value(0), time(0.0f), colour(255, 0, 0, 255) {}
  MvKRNDmgFlyup(const MvKRNDmgFlyup& other) = default;
  MvKRNDmgFlyup& operator=(const MvKRNDmgFlyup& other) = default;
  ~MvKRNDmgFlyup() = default;

  // The packet's points times its multiplier, truncated toward zero; 0 is
  // drawn as "MISS".
  int32_t value;
  // Seconds left; a fly-up at or below 0 is spent and its entry reusable.
  float time;
  MvStringT<char> text;
  MvARGB colour;
};

// A 2D effect on one texture with alpha from the diffuse colour, registered
// under effectName (a copy of "Shader2d" whose pass 0 shows the texture);
// the id, or 0 without a render device, its managers or a pass 0. The
// effector manager merges it with an equal effect of that name.
int mvKRNMakeAlpha2DEffect(MvRenderBase* render, const char* effectName, const char* texture);
