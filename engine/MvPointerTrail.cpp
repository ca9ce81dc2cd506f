#include "engine/MvPointerTrail.h"

void MvPointerTrail::NoteCursorMove(const W32PointerMotion& readAt, double x, double y) {
  Move move;
  move.readAt = readAt;
  move.centredBefore = centred;
  move.centredAt = lastCentre;
  move.x = x;
  move.y = y;
  moves.push_back(move);
  if (moves.size() > kMovesKept) moves.pop_front();
}

void MvPointerTrail::NotePointerCentred(const W32PointerMotion& at) {
  centred = true;
  lastCentre = at;
}

bool MvPointerTrail::WayToClick(const W32PointerMotion& click, double currentX, double currentY, Way* way) const {
  // The frame whose read took in the click's motion: the cursor moved from
  // where it stood before that read, by the motion since the centring
  // before it. A click after every read: from where the cursor stands now.
  bool haveCentre = centred;
  W32PointerMotion centre = lastCentre;
  way->fromX = currentX;
  way->fromY = currentY;
  for (const Move& move : moves) {
    if (click.events > move.readAt.events) continue;
    haveCentre = move.centredBefore;
    centre = move.centredAt;
    way->fromX = move.x;
    way->fromY = move.y;
    break;
  }
  if (!haveCentre) return false;
  // Motion between a read and the centring after it never moved the cursor:
  // a click then stood where that read left it.
  const bool beforeCentre = click.events < centre.events;
  way->dx = beforeCentre ? 0 : click.x - centre.x;
  way->dy = beforeCentre ? 0 : click.y - centre.y;
  return true;
}

void MvPointerTrail::Clear() {
  moves.clear();
  centred = false;
  lastCentre = W32PointerMotion();
}
