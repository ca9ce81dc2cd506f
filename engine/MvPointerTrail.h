// Where the heads-up display's cursor stood as the pointer moved it. Once a
// frame a slide controller reads the pointer's offset from the window's
// centre, moves the cursor by it and the window manager puts the pointer
// back at the centre; the message of a click carries the pointer's motion
// at its button (w32DispatchedMessageMotion). The trail keeps the last
// frames' reads and centrings, so that a click acts where the cursor stood
// when its button changed, however late its message is handled and
// wherever the window went meanwhile.
#pragma once

#include <deque>

#include "platform/win32/win32_input.h"

class MvPointerTrail {
public:
  // The cursor is about to move by the offset read when the pointer's motion
  // stood at readAt; its hot spot stands at (x, y) in pixels before the move.
  void NoteCursorMove(const W32PointerMotion& readAt, double x, double y);
  // The pointer went back to where offsets are measured from, with its
  // motion at at: later movements move the cursor from where it stands.
  void NotePointerCentred(const W32PointerMotion& at);

  // Where the cursor's hot spot moved from, and by how much pointer motion,
  // to stand where it stood at a click whose message carried click:
  // (currentX, currentY), where it stands now, for a click after the last
  // move. False when the pointer was never centred before the click: its
  // offset then measures nothing the cursor knows.
  struct Way {
    double fromX = 0.0;
    double fromY = 0.0;
    int64_t dx = 0;
    int64_t dy = 0;
  };
  bool WayToClick(const W32PointerMotion& click, double currentX, double currentY, Way* way) const;

  // Forgets every move and centring.
  void Clear();

private:
  struct Move {
    W32PointerMotion readAt;
    bool centredBefore = false;
    W32PointerMotion centredAt;  // the last centring before the read
    double x = 0.0;
    double y = 0.0;
  };
  // A few frames' worth is enough: a click's message waits two or three.
  static constexpr std::size_t kMovesKept = 16;
  std::deque<Move> moves;  // the latest last
  bool centred = false;
  W32PointerMotion lastCentre;
};
